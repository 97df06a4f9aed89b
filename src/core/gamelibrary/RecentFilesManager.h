#pragma once

#include "concurrency/Hook.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace corvane {

class GameLibrary;

// What the user opened recently, newest first, 12 of each kind, kept in the
// settings: PGN files by absolute path and library games by id. Online games
// are read for the merged list; they are recorded by the link opener.
namespace RecentFilesManager {

inline constexpr int maxEntries = 12;

struct OnlineRecent {
    QString url;
    QString white;
    QString black;
    std::optional<QString> platform;
    double openedAt = 0;
    friend bool operator==(const OnlineRecent&, const OnlineRecent&) = default;
};

struct RecentFile {
    // A PGN file's path, a library game's id or an online game.
    std::variant<QString, QUuid, OnlineRecent> source;
    QString displayName;
    QString displaySubtitle;
    QString iconName() const;
};

void recordPGNFile(const QString& path);
void recordLibraryGame(const QUuid& id);
void removePGNFile(const QString& path);
void removeLibraryGame(const QUuid& id);
// Empties the three lists and tells the menus.
void clearAll();
std::vector<OnlineRecent> loadOnlineRecents();
// The three lists merged, newest first, at most 12. A file that is gone or a
// game no longer in the library is left out but stays stored.
std::vector<RecentFile> recentFiles(const GameLibrary* library);

// Called after every change, on the caller's thread; the application bumps the
// navigator's counter that the recent menus are rebuilt from.
Hook<void()>& changeNotifier();
// The clock of the recorded dates; tests replace it.
Hook<QDateTime()>& clock();

} // namespace RecentFilesManager

} // namespace corvane
