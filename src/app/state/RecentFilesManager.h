#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class GameLibrary;

// Tells the lists of recent items to rebuild; announced on the UI thread
// after the settings were written.
class RecentFilesNotifier : public QObject {
    Q_OBJECT
  signals:
    void changed();
};

// What the user opened recently: PGN files (their absolute paths), library
// games (their ids) and online games (small records), each list in the
// settings, newest first, at most 12.
namespace RecentFilesManager {

inline constexpr int limit = 12;

struct OnlineRecent {
    QString url;
    QString white;
    QString black;
    std::optional<QString> platform;
    // Seconds since 1970.
    double openedAt = 0;

    QJsonObject toJson() const;
    static std::optional<OnlineRecent> fromJson(const QJsonObject& object);
    bool operator==(const OnlineRecent&) const = default;
};

struct RecentFile {
    enum class Kind { fileURL, libraryGame, onlineGame };
    Kind kind = Kind::fileURL;
    QString filePath;
    QUuid gameID;
    OnlineRecent online;
    QString displayName;
    QString displaySubtitle;

    // The path, the game's id or the address.
    QString id() const;
    QString iconName() const;
    std::optional<OnlineRecent> onlineRecent() const;
};

RecentFilesNotifier& notifier();

void recordPGNFile(const QString& path);
void recordLibraryGame(const QUuid& id);
// An address of only blanks is never recorded. Platform: "lichess", "chesscom" or none.
void recordOnlineGame(const QString& url, const QString& white, const QString& black,
                      const std::optional<QString>& platform);
void removePGNFile(const QString& path);
void removeLibraryGame(const QUuid& id);
void removeOnlineGame(const QString& url);

// Empty when absent or when one record does not read.
QList<OnlineRecent> loadOnlineRecents();
// Keeps the first 12; does not announce.
void saveOnlineRecents(const QList<OnlineRecent>& recents);

// The three lists merged, newest first, at most 12. Library games only with a library.
QList<RecentFile> recentFiles(const GameLibrary* library);

void clearAll();
void notifyChanged();

// The file a stored entry names, while it exists; a missing file is hidden, not forgotten.
std::optional<QString> resolveBookmark(const QByteArray& bookmark);
// n dates: the stored one where there is one, else -i for position i.
std::vector<double> storedDates(const QString& key, int n);

struct ReopenResult {
    enum class Kind { opened, offline, failed };
    Kind kind = Kind::failed;
    std::shared_ptr<GameDocument> document;
    QString message;
};

// Offline: the message at once, no request and nothing recorded.
ReopenResult reopenOnlineGame(const OnlineRecent& recent, bool isOnline);

} // namespace RecentFilesManager

} // namespace corvane
