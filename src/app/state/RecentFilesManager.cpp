/*
 * Keeps three recent lists in the settings and merges them into one list for display when asked. A
 * record or remove call reads the stored list, edits it in memory, writes it back whole and then
 * queues the change signal. For PGN files and library games the entries and their dates sit under
 * two keys and are matched by position, so whatever is inserted, erased or cut in one list must be
 * done to the other. Online games carry their date inside their own JSON record. No list is cached
 * between calls, so the settings are the one source of truth.
 */
#include "app/state/RecentFilesManager.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace corvane::RecentFilesManager {

namespace {

const QString bookmarksKey = QStringLiteral("recentPGNBookmarks");
const QString bookmarkDatesKey = QStringLiteral("recentPGNBookmarkDates");
const QString gameIDsKey = QStringLiteral("recentLibraryGameIDs");
const QString gameDatesKey = QStringLiteral("recentLibraryGameDates");
const QString onlineKey = QStringLiteral("recentOnlineGames");

// Fractional seconds since 1970, so 1500 ms gives 1.5. OnlineRecent::openedAt uses the same unit,
// which lets recentFiles compare dates across the three lists.
double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// A list whose elements are not all of the kind reads as empty, as a whole.
QList<QByteArray> loadBookmarks() {
    QList<QByteArray> bookmarks;
    for (const QVariant& v : Settings::shared().value(bookmarksKey).toList()) {
        // One entry of another type empties the result, and the next record call then stores a
        // list holding just its new entry.
        if (v.typeId() != QMetaType::QByteArray)
            return {};
        bookmarks.push_back(v.toByteArray());
    }
    return bookmarks;
}

QStringList loadGameIDs() {
    QStringList ids;
    const QVariant stored = Settings::shared().value(gameIDsKey);
    // A lone string counts as a list of one id. This test has to come before the toList loop,
    // which handles real lists.
    if (stored.typeId() == QMetaType::QString)
        return {stored.toString()};
    for (const QVariant& v : stored.toList()) {
        if (v.typeId() != QMetaType::QString)
            return {};
        ids.push_back(v.toString());
    }
    return ids;
}

QVariantList toVariants(const std::vector<double>& dates) {
    QVariantList list;
    for (double d : dates)
        list.push_back(d);
    return list;
}

// Both lists must have the same length, because position i in the dates belongs to position i in
// the bookmarks. The dates are written by a second call, after the entries.
void storeBookmarks(const QList<QByteArray>& bookmarks, const std::vector<double>& dates) {
    QVariantList list;
    for (const QByteArray& b : bookmarks)
        list.push_back(b);
    Settings::shared().setValue(bookmarksKey, list);
    Settings::shared().setValue(bookmarkDatesKey, toVariants(dates));
}

void storeGameIDs(const QStringList& ids, const std::vector<double>& dates) {
    QVariantList list;
    for (const QString& id : ids)
        list.push_back(id);
    Settings::shared().setValue(gameIDsKey, list);
    Settings::shared().setValue(gameDatesKey, toVariants(dates));
}

// Recording and removing both go through this form so that paths can be compared as text. A
// relative path is taken from the current directory, the file need not exist, and symbolic links
// are not followed.
QString pathOf(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Erases the entries that resolve to the path, together with their dates. The path must already be
// in the form pathOf gives. The walk runs from the back so that an erasure does not shift the
// positions still to be visited. An entry whose file is missing resolves to nothing and stays.
void dropPGNFile(QList<QByteArray>& bookmarks, std::vector<double>& dates, const QString& path) {
    for (qsizetype i = bookmarks.size() - 1; i >= 0; --i) {
        const std::optional<QString> resolved = resolveBookmark(bookmarks[i]);
        if (resolved && *resolved == path) {
            bookmarks.removeAt(i);
            dates.erase(dates.begin() + i);
        }
    }
}

// Compares exact text, so the caller passes the uuidText form, the same one that recordLibraryGame
// stores.
void dropGameID(QStringList& ids, std::vector<double>& dates, const QString& text) {
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        if (ids[i] == text) {
            ids.removeAt(i);
            dates.erase(dates.begin() + i);
        }
    }
}

// An empty result stands for no platform or an unknown one; callers test for it and choose their
// own wording.
QString platformLabel(const std::optional<QString>& platform) {
    if (platform == QStringLiteral("chesscom"))
        return QStringLiteral("Chess.com");
    if (platform == QStringLiteral("lichess"))
        return QStringLiteral("Lichess");
    return {};
}

// Raises a letter at the start or right after white space and leaves the others as they are: "over
// the board" becomes "Over The Board", while "one-two" becomes "One-two".
QString capitalisedWords(const QString& text) {
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

// Ids are stored and compared as text, so there has to be one spelling: upper case, without
// braces. Changing it would stop new ids from matching those already stored.
QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

QJsonObject OnlineRecent::toJson() const {
    QJsonObject object{{QStringLiteral("url"), url},
                       {QStringLiteral("white"), white},
                       {QStringLiteral("black"), black},
                       {QStringLiteral("openedAt"), openedAt}};
    // Without a platform the key is left out, which fromJson reads back as no platform.
    if (platform)
        object.insert(QStringLiteral("platform"), *platform);
    return object;
}

// The four required fields must be present with the right type, or the record is refused. Platform
// may be absent or null, but a number there refuses the record as well.
std::optional<OnlineRecent> OnlineRecent::fromJson(const QJsonObject& object) {
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue white = object.value(QStringLiteral("white"));
    const QJsonValue black = object.value(QStringLiteral("black"));
    const QJsonValue openedAt = object.value(QStringLiteral("openedAt"));
    const QJsonValue platform = object.value(QStringLiteral("platform"));
    if (!url.isString() || !white.isString() || !black.isString() || !openedAt.isDouble())
        return std::nullopt;
    if (!platform.isUndefined() && !platform.isNull() && !platform.isString())
        return std::nullopt;
    OnlineRecent recent{url.toString(), white.toString(), black.toString(), std::nullopt, openedAt.toDouble()};
    if (platform.isString())
        recent.platform = platform.toString();
    return recent;
}

QString RecentFile::id() const {
    switch (kind) {
    case Kind::fileURL:
        return filePath;
    case Kind::libraryGame:
        return uuidText(gameID);
    case Kind::onlineGame:
        return online.url;
    }
    return {};
}

QString RecentFile::iconName() const {
    switch (kind) {
    case Kind::fileURL:
        return QStringLiteral("doc.text");
    case Kind::libraryGame:
        return QStringLiteral("trophy.fill");
    case Kind::onlineGame:
        // An online game with no platform, or with one not named here, falls through to the plain
        // globe.
        if (online.platform == QStringLiteral("chesscom"))
            return QStringLiteral("globe.americas.fill");
        if (online.platform == QStringLiteral("lichess"))
            return QStringLiteral("globe.europe.africa.fill");
        return QStringLiteral("globe");
    }
    return {};
}

std::optional<OnlineRecent> RecentFile::onlineRecent() const {
    if (kind != Kind::onlineGame)
        return std::nullopt;
    return online;
}

// Created on first use and owned by the thread that makes that first call. notifyChanged delivers
// on that thread, so the first call has to come from the UI thread for the signal to be emitted
// there.
RecentFilesNotifier& notifier() {
    static RecentFilesNotifier instance;
    return instance;
}

// The queued call emits from the event loop, after the caller has returned, so a listener that
// reads or changes the lists does not run inside a record call. Two changes in a row give two
// signals.
void notifyChanged() {
    QMetaObject::invokeMethod(&notifier(), [] { emit notifier().changed(); }, Qt::QueuedConnection);
}

// An entry is the UTF-8 text of an absolute path. Empty or relative text and folders give nothing.
// The path comes back as stored, which dropPGNFile relies on for its comparison.
std::optional<QString> resolveBookmark(const QByteArray& bookmark) {
    const QString path = QString::fromUtf8(bookmark);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

std::vector<double> storedDates(const QString& key, int n) {
    std::vector<double> dates;
    const QVariantList stored = Settings::shared().value(key).toList();
    bool valid = true;
    for (const QVariant& v : stored) {
        bool ok = false;
        v.toDouble(&ok);
        valid = valid && ok;
    }
    for (int i = 0; i < n; ++i)
        dates.push_back(valid && i < stored.size() ? stored[i].toDouble() : -double(i));
    return dates;
}

void recordPGNFile(const QString& file) {
    const QString path = pathOf(file);
    QList<QByteArray> bookmarks = loadBookmarks();
    std::vector<double> dates = storedDates(bookmarkDatesKey, int(bookmarks.size()));
    // Dropping the old entry before prepending moves a reopened file to the front with a new date
    // instead of listing it twice.
    dropPGNFile(bookmarks, dates, path);
    bookmarks.prepend(path.toUtf8());
    dates.insert(dates.begin(), now());
    // With 12 entries and a new file the list grows to 13, and the oldest falls off the end along
    // with its date.
    if (bookmarks.size() > limit) {
        bookmarks.resize(limit);
        dates.resize(limit);
    }
    storeBookmarks(bookmarks, dates);
    notifyChanged();
}

// The lists are written and the change announced even when no entry matched.
void removePGNFile(const QString& file) {
    QList<QByteArray> bookmarks = loadBookmarks();
    std::vector<double> dates = storedDates(bookmarkDatesKey, int(bookmarks.size()));
    dropPGNFile(bookmarks, dates, pathOf(file));
    storeBookmarks(bookmarks, dates);
    notifyChanged();
}

// Follows the same steps as recordPGNFile, with the id's text as the key. The id is not looked up
// in a library here; recentFiles does that when it lists the games.
void recordLibraryGame(const QUuid& id) {
    QStringList ids = loadGameIDs();
    std::vector<double> dates = storedDates(gameDatesKey, int(ids.size()));
    dropGameID(ids, dates, uuidText(id));
    ids.prepend(uuidText(id));
    dates.insert(dates.begin(), now());
    if (ids.size() > limit) {
        ids.resize(limit);
        dates.resize(limit);
    }
    storeGameIDs(ids, dates);
    notifyChanged();
}

void removeLibraryGame(const QUuid& id) {
    QStringList ids = loadGameIDs();
    std::vector<double> dates = storedDates(gameDatesKey, int(ids.size()));
    dropGameID(ids, dates, uuidText(id));
    storeGameIDs(ids, dates);
    notifyChanged();
}

// A missing key or bytes that do not parse give a document that is no array, hence an empty list.
QList<OnlineRecent> loadOnlineRecents() {
    const QJsonDocument doc = QJsonDocument::fromJson(Settings::shared().value(onlineKey).toByteArray());
    if (!doc.isArray())
        return {};
    QList<OnlineRecent> recents;
    for (const QJsonValue& v : doc.array()) {
        std::optional<OnlineRecent> recent = OnlineRecent::fromJson(v.toObject());
        if (!v.isObject() || !recent)
            return {};
        recents.push_back(*recent);
    }
    return recents;
}

// The cut to the limit happens here, so recordOnlineGame can prepend without counting.
void saveOnlineRecents(const QList<OnlineRecent>& recents) {
    QJsonArray array;
    for (const OnlineRecent& r : recents.mid(0, limit))
        array.append(r.toJson());
    Settings::shared().setValue(onlineKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void recordOnlineGame(const QString& url, const QString& white, const QString& black,
                      const std::optional<QString>& platform) {
    // Trimmed before both the comparison and the storing, so the same address with blanks around
    // it replaces the earlier entry.
    const QString address = url.trimmed();
    if (address.isEmpty())
        return;
    QList<OnlineRecent> recents = loadOnlineRecents();
    recents.removeIf([&](const OnlineRecent& r) { return r.url == address; });
    recents.prepend(OnlineRecent{address, white, black, platform, now()});
    saveOnlineRecents(recents);
    notifyChanged();
}

// The address is compared as given, so it has to be the stored, already trimmed one.
void removeOnlineGame(const QString& url) {
    QList<OnlineRecent> recents = loadOnlineRecents();
    recents.removeIf([&](const OnlineRecent& r) { return r.url == url; });
    saveOnlineRecents(recents);
    notifyChanged();
}

// Gathers rows from the three lists, sorts them together and cuts to the limit last; cutting
// earlier could drop a newer game from a list read later. Entries that cannot be shown are skipped
// here but stay in the settings.
QList<RecentFile> recentFiles(const GameLibrary* library) {
    struct Row {
        double date;
        int order;
        RecentFile file;
    };
    std::vector<Row> rows;
    const auto add = [&rows](double date, RecentFile file) {
        // The order is the row count before the insertion: 0, 1, 2 and so on across the lists.
        rows.push_back({date, int(rows.size()), std::move(file)});
    };

    const QList<QByteArray> bookmarks = loadBookmarks();
    const std::vector<double> bookmarkDates = storedDates(bookmarkDatesKey, int(bookmarks.size()));
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        const std::optional<QString> path = resolveBookmark(bookmarks[i]);
        // Skipping must not renumber the others: i still points at the date of the same stored
        // entry.
        if (!path)
            continue;
        RecentFile file;
        file.kind = RecentFile::Kind::fileURL;
        file.filePath = *path;
        const QFileInfo info(*path);
        // For /chess/club/final.round.pgn the title is "final.round" and the subtitle "club".
        file.displayName = info.completeBaseName();
        file.displaySubtitle = info.absoluteDir().dirName();
        add(bookmarkDates[i], file);
    }

    if (library) {
        const QStringList ids = loadGameIDs();
        const std::vector<double> gameDates = storedDates(gameDatesKey, int(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QUuid id(ids[i]);
            // Text that is not a UUID parses to the null id, so a malformed entry is passed over
            // before the library is asked.
            if (id.isNull())
                continue;
            const std::optional<LibraryGame> game = library->game(id);
            if (!game)
                continue;
            // Folder name first, then platform, each where there is one, such as "Club · Lichess".
            // With neither, the subtitle is empty.
            QStringList parts;
            if (game->folderID) {
                for (const GameFolder& folder : library->folders()) {
                    if (folder.id() == *game->folderID) {
                        parts << folder.name;
                        break;
                    }
                }
            }
            if (game->platform)
                parts << capitalisedWords(*game->platform);
            RecentFile file;
            file.kind = RecentFile::Kind::libraryGame;
            file.gameID = id;
            file.displayName = game->white + QStringLiteral(" vs ") + game->black;
            file.displaySubtitle = parts.join(QStringLiteral(" · "));
            add(gameDates[i], file);
        }
    }

    for (const OnlineRecent& recent : loadOnlineRecents()) {
        QStringList parts;
        if (const QString label = platformLabel(recent.platform); !label.isEmpty())
            parts << label;
        // Gives "Lichess · en ligne" for a known platform and just "en ligne" otherwise.
        parts << QStringLiteral("en ligne");
        RecentFile file;
        file.kind = RecentFile::Kind::onlineGame;
        file.online = recent;
        file.displayName = recent.white + QStringLiteral(" vs ") + recent.black;
        file.displaySubtitle = parts.join(QStringLiteral(" · "));
        add(recent.openedAt, file);
    }

    // Equal dates fall back to the order of insertion. An undated PGN file and an undated library
    // game, both first in their lists, each have date 0, and the file comes first because its list
    // was read first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.date != b.date ? a.date > b.date : a.order < b.order;
    });
    QList<RecentFile> out;
    for (const Row& row : rows) {
        if (out.size() == limit)
            break;
        out.push_back(row.file);
    }
    return out;
}

// The date keys go together with their entries, and one signal covers the five removals.
void clearAll() {
    for (const QString& key : {bookmarksKey, gameIDsKey, bookmarkDatesKey, gameDatesKey, onlineKey})
        Settings::shared().remove(key);
    notifyChanged();
}

ReopenResult reopenOnlineGame(const OnlineRecent& recent, bool isOnline) {
    ReopenResult result;
    if (!isOnline) {
        // The label completes the sentence below, so an unknown platform reads "une partie en
        // ligne" and a known one "une partie Lichess".
        QString label = platformLabel(recent.platform);
        if (label.isEmpty())
            label = QStringLiteral("en ligne");
        result.kind = ReopenResult::Kind::offline;
        result.message = QStringLiteral("« ") + recent.white + QStringLiteral(" vs ") + recent.black +
                         QStringLiteral(" » est une partie ") + label +
                         QStringLiteral(" : sans connexion réseau, Corvane ne peut pas aller la rechercher.");
        return result;
    }
    // Fetching a game from its address arrives with the online services.
    result.kind = ReopenResult::Kind::failed;
    result.message = QStringLiteral("Impossible de retrouver cette partie en ligne");
    return result;
}

} // namespace corvane::RecentFilesManager
