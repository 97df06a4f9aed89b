/*
 * Works out what the hub needs to know about a recent entry, whose source is a file path, a
 * library game's id or an online game. Each function branches on that source: to find an accuracy,
 * to decide whether the newest game can be resumed, to name the entry for hovering or to remove
 * it. No state is kept here; callers pass in the games and accuracies.
 */
#include "app/hub/WelcomeRecents.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace corvane::WelcomeRecents {

// The key is the site and the last path segment: "/game/live/123" on chess.com gives
// "chesscom:123". The query isn't part of the path and is left out. A path ending in a slash has
// no last segment and gives no key.
std::optional<QString> onlineSourceKey(const QUrl& url) {
    const QString host = url.host().toLower();
    const QString path = url.path();
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    if (last.isEmpty())
        return std::nullopt;
    if (host.contains(QLatin1String("lichess.org")))
        return QStringLiteral("lichess:") + last;
    if (host.contains(QLatin1String("chess.com")))
        return QStringLiteral("chesscom:") + last;
    return std::nullopt;
}

// Collects the keys an accuracy may be stored under, the preferred one first, and returns the
// first hit.
std::optional<AccuracyPair>
recentAccuracy(const RecentFile& file, const QList<LibraryGame>& games,
               const QHash<QString, AccuracyPair>& accuracyBySourceID,
               const QHash<QUuid, LibraryAnalysisStatus::Accuracy>& storedByGameID) {
    QStringList keys;
    if (const auto* path = std::get_if<QString>(&file.source)) {
        keys << QUrl::fromLocalFile(*path).toString();
    } else if (const auto* id = std::get_if<QUuid>(&file.source)) {
        // An accuracy stored for the game itself wins, and no key is tried.
        if (const auto stored = storedByGameID.constFind(*id); stored != storedByGameID.cend())
            return AccuracyPair{stored->white, stored->black};
        for (const LibraryGame& game : games) {
            if (game.id() != *id)
                continue;
            if (game.url) {
                keys << game.url->toString();
                if (const auto key = onlineSourceKey(*game.url))
                    keys << *key;
            }
            break;
        }
        // Last resort, after the game's address, and still tried when the game is no longer in the
        // list.
        keys << id->toString(QUuid::WithoutBraces).toUpper();
    } else {
        const auto& online = std::get<RecentFilesManager::OnlineRecent>(file.source);
        keys << online.url;
        const QUrl url(online.url, QUrl::StrictMode);
        // A relative address has no host to tell the site by, so only its raw text is looked up.
        if (url.isValid() && !url.isRelative())
            if (const auto key = onlineSourceKey(url))
                keys << *key;
    }
    for (const QString& key : keys)
        if (const auto it = accuracyBySourceID.constFind(key); it != accuracyBySourceID.cend())
            return *it;
    return std::nullopt;
}

// Text that doesn't decode as UTF-8 answers false, so it is never offered for resuming.
bool headIsUnfinished(const QByteArray& head) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(head);
    if (decoder.hasError())
        return false;
    // Cutting at the first blank line keeps the moves and later games of the file out of the
    // search.
    if (const qsizetype blank = text.indexOf(QLatin1String("\n\n")); blank >= 0)
        text.truncate(blank);
    static const QRegularExpression newline(QStringLiteral("\\R"));
    for (const QString& line : text.split(newline)) {
        // The first result line decides: [Result "*"] is unfinished, [Result "1-0"] is not.
        if (line.contains(QLatin1String("[Result")))
            return line.contains(QLatin1String("\"*\""));
    }
    return false;
}

// Looks at the newest entry alone: if it is finished, online, unreadable or no longer in the
// library, older ones aren't tried.
std::optional<RecentFile> resumeCandidate(const std::vector<RecentFile>& recents,
                                          const QList<LibraryGame>& games) {
    if (recents.empty())
        return std::nullopt;
    const RecentFile& newest = recents.front();
    if (const auto* path = std::get_if<QString>(&newest.source)) {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Reads at most headBytes, so a large file costs no more than a small one.
        return headIsUnfinished(file.read(headBytes)) ? std::optional(newest) : std::nullopt;
    }
    if (const auto* id = std::get_if<QUuid>(&newest.source)) {
        for (const LibraryGame& game : games)
            if (game.id() == *id)
                return game.result == QLatin1String("*") ? std::optional(newest) : std::nullopt;
    }
    return std::nullopt;
}

QString sourceText(const RecentFile& file) {
    if (const auto* path = std::get_if<QString>(&file.source))
        return *path;
    if (const auto* id = std::get_if<QUuid>(&file.source))
        return id->toString(QUuid::WithoutBraces).toUpper();
    return std::get<RecentFilesManager::OnlineRecent>(file.source).url;
}

// Hashes the source text, so the same entry gets the same id each time the list is built.
QString hoverID(const RecentFile& file) {
    return QStringLiteral("recent-") + QString::number(qHash(sourceText(file)));
}

// Each kind of source has its own removal call; the final branch takes the online entries.
void remove(const RecentFile& file) {
    if (const auto* path = std::get_if<QString>(&file.source))
        RecentFilesManager::removePGNFile(*path);
    else if (const auto* id = std::get_if<QUuid>(&file.source))
        RecentFilesManager::removeLibraryGame(*id);
    else
        RecentFilesManager::removeOnlineGame(std::get<RecentFilesManager::OnlineRecent>(file.source).url);
}

} // namespace corvane::WelcomeRecents
