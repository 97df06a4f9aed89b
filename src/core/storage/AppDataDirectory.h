#pragma once

#include "concurrency/Hook.h"

#include <QString>

#include <optional>

namespace corvane {

// The application decides where its data lives and hands that to the core
// through this hook at launch; core code asks appDataDirectory().
Hook<QString()>& appDataDirectoryProvider();

// The installed provider's folder; standardAppDataDirectory() without one.
QString appDataDirectory();

// When set, this folder is the data folder itself, used unchanged, and no
// legacy folder is ever moved. Meant to be set once, before first use.
void setAppDataDirectoryOverride(std::optional<QString> folder);
std::optional<QString> appDataDirectoryOverride();

// The standard data folder: the override when set; otherwise, after the
// one-time legacy move, "Corvane" under the user's data folder
// (~/.local/share), or under the temporary folder when there is none.
QString standardAppDataDirectory();

// The user's data folder (XDG data home), none when the system gives none.
std::optional<QString> userDataBaseFolder();

// "Corvane" under the base folder, or under the temporary folder without one.
QString dataFolderUnder(const std::optional<QString>& baseFolder);

// Moves a data folder left by an older edition into place, at most once per process.
void migrateLegacyDataFolder();

// The move itself under a base folder: "Ombrevale", else "Tessalt", becomes
// "Corvane" unless that exists. True when a folder was moved.
bool moveLegacyDataFolder(const QString& baseFolder);

} // namespace corvane
