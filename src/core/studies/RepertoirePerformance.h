#pragma once

#include "concurrency/Hook.h"

#include <QString>

namespace corvane {

// The drill states of the studies, one per study, kept below the storage
// root in "Studies/.drill-state". Both study stores share the one instance.
// Drills are not there yet: the store only knows where its files go.
class RepertoirePerformance {
  public:
    static RepertoirePerformance& shared();
    // The application's data folder, installed at launch.
    static Hook<QString()>& storageRoot();

    // "Studies/.drill-state" below the storage root; empty without one.
    static QString stateFolder();
};

} // namespace corvane
