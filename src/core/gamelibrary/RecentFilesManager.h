#pragma once

#include "concurrency/Hook.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

class GameDocument;
class GameLibrary;

// What the user opened recently, newest first, 12 of each kind, kept in the
// settings: PGN files by absolute path, library games by id and online games
// as small records.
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
// As recordLibraryGame for each in turn, with one write and one notification.
void recordLibraryGames(const QList<QUuid>& ids);
void removePGNFile(const QString& path);
void removeLibraryGame(const QUuid& id);
// Remembers an online game just opened from its address, trimmed; an address
// of only spaces records nothing. The platform is kept only when it is
// "lichess" or "chesscom".
void recordOnlineGame(const QString& url, const QString& white, const QString& black,
                      const std::optional<QString>& platform);
void removeOnlineGame(const QString& url);
// Empties the three lists and tells the menus.
void clearAll();
std::vector<OnlineRecent> loadOnlineRecents();
// Keeps the first 12, as JSON; a record that cannot be encoded leaves the stored
// list as it was. Does not notify: callers do.
void saveOnlineRecents(const std::vector<OnlineRecent>& list);
// The three lists merged, newest first, at most 12. A file that is gone or a
// game no longer in the library is left out but stays stored.
std::vector<RecentFile> recentFiles(const GameLibrary* library);

struct OnlineReopenResult {
    enum class Kind { opened, offline, failed };
    Kind kind = Kind::failed;
    // When opened: the game, its Site and source set to the recent's address.
    std::shared_ptr<GameDocument> document;
    // When offline or failed: what to tell the user.
    QString message;
};
// Fetches an online recent again and records it anew on success. Offline, it
// answers at once with the French message, makes no request and records
// nothing. `done` runs once, on the UI thread.
void reopenOnlineGame(const OnlineRecent& recent, bool isOnline,
                      std::function<void(OnlineReopenResult)> done);

// Called after every change, on the caller's thread; the application bumps the
// navigator's counter that the recent menus are rebuilt from.
Hook<void()>& changeNotifier();
// The clock of the recorded dates; tests replace it.
Hook<QDateTime()>& clock();

} // namespace RecentFilesManager

} // namespace corvane
