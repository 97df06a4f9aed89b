#pragma once

#include "core/diagnostics/DiagnosticJournal.h"

#include <QString>
#include <QVariant>

#include <cstdint>

namespace corvane {

// What the application shell does with the journal at launch and at quit.
namespace ApplicationJournal {

// The build number from the application's version entry: a decimal integer
// with an optional sign; 0 when the entry is missing, not text or not an integer.
std::int64_t buildNumber(const QVariant& versionEntry);

// At launch, before any window: journal in "<data folder>/Diagnostics", role
// macApp, then applicationStarted.
void applicationLaunched(const QString& dataFolder, const QVariant& versionEntry,
                         DiagnosticJournal& journal = DiagnosticJournal::shared());

// At quit, once the stores are flushed: applicationStopped, then every event
// of the run is written before this returns.
void applicationTerminating(DiagnosticJournal& journal = DiagnosticJournal::shared());

} // namespace ApplicationJournal

} // namespace corvane
