#pragma once

#include "core/storage/AppDataDirectory.h"

#include <QString>

namespace corvane::test {

// Points the application's data folder at `folder` while it lives.
class ScopedDataFolder {
  public:
    explicit ScopedDataFolder(const QString& folder) {
        appDataDirectoryProvider().install([folder] { return folder; });
    }
    ~ScopedDataFolder() { appDataDirectoryProvider().reset(); }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;
};

} // namespace corvane::test
