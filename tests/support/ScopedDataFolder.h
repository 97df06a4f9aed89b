#pragma once

#include "concurrency/DelayedJob.h"
#include "core/storage/AppDataDirectory.h"

#include <QString>

namespace corvane::test {

// Points the application's data folder at `folder` while it lives. The
// debounced saves its test left due are written before it goes, into that
// folder, rather than into the next test's through its hooks.
class ScopedDataFolder {
  public:
    explicit ScopedDataFolder(const QString& folder) {
        appDataDirectoryProvider().install([folder] { return folder; });
    }
    ~ScopedDataFolder() {
        DelayedJob::flushAll();
        appDataDirectoryProvider().reset();
    }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;
};

} // namespace corvane::test
