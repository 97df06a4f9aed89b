/*
 * Keeps three lists of recently opened games in the settings (PGN file paths, library game ids and
 * online games) and merges them on demand into one list, newest first. Paths and ids share one
 * storage form, a list of texts beside a list of dates, while online games are one JSON array
 * holding names, platform and date together. Nothing is cached here: a change reads the stored
 * list, edits it, writes it back whole and then calls the change notifier. Reopening an online
 * game resolves its address, parses the PGN and, on success, records the game again.
 */
#include "core/gamelibrary/RecentFilesManager.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace corvane::RecentFilesManager {

namespace {

// The text lists and their date lists run in parallel: the date at index i belongs to the text at
// index i, so both must be edited and written together.
const QString pgnKey = QStringLiteral("recentPGNBookmarks");
const QString pgnDatesKey = QStringLiteral("recentPGNBookmarkDates");
const QString gameKey = QStringLiteral("recentLibraryGameIDs");
const QString gameDatesKey = QStringLiteral("recentLibraryGameDates");
const QString onlineKey = QStringLiteral("recentOnlineGames");

// Seconds since the Unix epoch with milliseconds as the fraction, so 1500 ms reads as 1.5. All
// three lists use this unit, which lets recentFiles compare their dates directly.
double now() {
    const QDateTime time = clock().callOr(QDateTime::currentDateTimeUtc());
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// A list whose elements are not all texts reads as empty, as a whole.
QStringList storedTexts(const QString& key) {
    const QVariant raw = Settings::shared().value(key);
    QStringList texts;
    // Both forms are accepted because paths are stored as UTF-8 bytes and game ids as strings. A
    // missing setting gives an empty list.
    for (const QVariant& v : raw.toList()) {
        if (v.typeId() == QMetaType::QByteArray)
            texts << QString::fromUtf8(v.toByteArray());
        else if (v.typeId() == QMetaType::QString)
            texts << v.toString();
        else
            return {};
    }
    return texts;
}

// Exactly n dates: a missing one at index i reads as -i, after every dated entry.
QList<double> storedDates(const QString& key, qsizetype n) {
    const QVariantList raw = Settings::shared().value(key).toList();
    QList<double> dates;
    for (qsizetype i = 0; i < n; ++i) {
        bool ok = false;
        // With three texts and the single date 1700000000, the result is 1700000000, -1, -2:
        // sorted by falling date, undated entries keep their stored order. Dates beyond n are
        // dropped.
        const double d = i < raw.size() ? raw[i].toDouble(&ok) : 0;
        dates << (ok ? d : -double(i));
    }
    return dates;
}

void store(const QString& key, const QStringList& texts, const QString& datesKey, const QList<double>& dates,
           bool asBytes) {
    QVariantList values;
    for (const QString& t : texts)
        values << (asBytes ? QVariant(t.toUtf8()) : QVariant(t));
    QVariantList dateValues;
    for (double d : dates)
        dateValues << d;
    Settings::shared().setValue(key, values);
    Settings::shared().setValue(datesKey, dateValues);
}

// Records each of `recorded` in turn, the last ending first, with one write.
void record(const QString& key, const QString& datesKey, const QStringList& recorded, bool asBytes,
            bool insert) {
    QStringList texts = storedTexts(key);
    QList<double> dates = storedDates(datesKey, texts.size());
    // One stamp serves the whole batch, so entries recorded together tie on date and keep their
    // list order through the tie-break in recentFiles.
    const double stamp = now();
    for (const QString& text : recorded) {
        // Runs backwards so that a removal does not shift the indexes still to visit. Every
        // duplicate goes, along with its date.
        for (qsizetype i = texts.size() - 1; i >= 0; --i) {
            if (texts[i] == text) {
                texts.removeAt(i);
                dates.removeAt(i);
            }
        }
        // Without insert this is a plain removal. Recording a then b over a stored c gives b, a,
        // c.
        if (insert) {
            texts.prepend(text);
            dates.prepend(stamp);
        }
    }
    if (texts.size() > maxEntries) {
        texts = texts.mid(0, maxEntries);
        dates = dates.mid(0, maxEntries);
    }
    store(key, texts, datesKey, dates, asBytes);
    changeNotifier().notify();
}

void record(const QString& key, const QString& datesKey, const QString& text, bool asBytes, bool insert) {
    record(key, datesKey, QStringList{text}, asBytes, insert);
}

// An empty optional equals neither name, so an absent or unknown platform gives an empty label,
// which callers test for.
QString platformLabel(const std::optional<QString>& platform) {
    if (platform == QStringLiteral("chesscom"))
        return QStringLiteral("Chess.com");
    if (platform == QStringLiteral("lichess"))
        return QStringLiteral("Lichess");
    return {};
}

// Anything but the two known names is dropped before it is stored.
std::optional<QString> knownPlatform(const std::optional<QString>& platform) {
    if (platform == QStringLiteral("lichess") || platform == QStringLiteral("chesscom"))
        return platform;
    return std::nullopt;
}

// Only the first character after a space, or of the text, can change: "foo bar-baz" becomes "Foo
// Bar-baz".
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

} // namespace

QString RecentFile::iconName() const {
    if (std::holds_alternative<QString>(source))
        return QStringLiteral("doc.text");
    if (std::holds_alternative<QUuid>(source))
        return QStringLiteral("trophy.fill");
    // The third alternative of the variant; std::get would throw if a further one were added
    // without a branch above.
    const auto& online = std::get<OnlineRecent>(source);
    if (online.platform == QStringLiteral("chesscom"))
        return QStringLiteral("globe.americas.fill");
    if (online.platform == QStringLiteral("lichess"))
        return QStringLiteral("globe.europe.africa.fill");
    return QStringLiteral("globe");
}

void recordPGNFile(const QString& path) {
    // The absolute path is the entry's identity, so a file opened through a relative path does not
    // appear twice. Symbolic links are not resolved. removePGNFile must build the same text to
    // find the entry.
    record(pgnKey, pgnDatesKey, QFileInfo(path).absoluteFilePath(), true, true);
}

void recordLibraryGame(const QUuid& id) {
    recordLibraryGames({id});
}

void recordLibraryGames(const QList<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    // Only the newest can stay in the list.
    QStringList texts;
    // The last id is the newest: with three ids more than maxEntries the loop starts at index 3.
    // Ids are compared as text, so removeLibraryGame has to use the same upper-case form without
    // braces.
    for (qsizetype i = std::max<qsizetype>(0, ids.size() - maxEntries); i < ids.size(); ++i)
        texts << ids[i].toString(QUuid::WithoutBraces).toUpper();
    record(gameKey, gameDatesKey, texts, false, true);
}

void removePGNFile(const QString& path) {
    record(pgnKey, pgnDatesKey, QFileInfo(path).absoluteFilePath(), true, false);
}

void removeLibraryGame(const QUuid& id) {
    record(gameKey, gameDatesKey, id.toString(QUuid::WithoutBraces).toUpper(), false, false);
}

void recordOnlineGame(const QString& url, const QString& white, const QString& black,
                      const std::optional<QString>& platform) {
    const QString address = url.trimmed();
    if (address.isEmpty())
        return;
    std::vector<OnlineRecent> list = loadOnlineRecents();
    // The trimmed address identifies the game: recording it again replaces the old names, platform
    // and date and moves it to the front.
    std::erase_if(list, [&](const OnlineRecent& r) { return r.url == address; });
    list.insert(list.begin(), OnlineRecent{address, white, black, knownPlatform(platform), now()});
    saveOnlineRecents(list);
    changeNotifier().notify();
}

void removeOnlineGame(const QString& url) {
    std::vector<OnlineRecent> list = loadOnlineRecents();
    // Compares with the stored address exactly, without trimming.
    std::erase_if(list, [&](const OnlineRecent& r) { return r.url == url; });
    saveOnlineRecents(list);
    changeNotifier().notify();
}

void saveOnlineRecents(const std::vector<OnlineRecent>& list) {
    QJsonArray array;
    for (const OnlineRecent& r : list) {
        if (array.size() == maxEntries)
            break;
        // JSON has no number for NaN or infinity, and loadOnlineRecents rejects the whole list
        // when one date is not a number. Giving up here leaves the previously stored list in
        // place.
        if (!std::isfinite(r.openedAt))
            return;
        QJsonObject o{{"url", r.url}, {"white", r.white}, {"black", r.black}, {"openedAt", r.openedAt}};
        if (r.platform)
            o.insert("platform", *r.platform);
        array.append(o);
    }
    Settings::shared().setValue(onlineKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void reopenOnlineGame(const OnlineRecent& recent, bool isOnline,
                      std::function<void(OnlineReopenResult)> done) {
    using Kind = OnlineReopenResult::Kind;
    // Offline, done is called before this function returns; otherwise it is called from the
    // resolver's callback. The stored list is left as it was, so the game can be tried again
    // later.
    if (!isOnline) {
        const QString label = platformLabel(recent.platform);
        done({Kind::offline, nullptr,
              QStringLiteral("« ") + recent.white + QStringLiteral(" vs ") + recent.black +
                  QStringLiteral(" » est une partie ") +
                  (label.isEmpty() ? QStringLiteral("en ligne") : label) +
                  QStringLiteral(" : sans connexion réseau, Corvane ne peut pas aller la rechercher.")});
        return;
    }
    // The entry is captured by copy because the caller's reference may no longer be valid when the
    // answer arrives.
    GameURLResolver::resolve(recent.url, [recent, done = std::move(done)](GameURLResolver::Outcome outcome) {
        if (!outcome.pgn) {
            done({Kind::failed, nullptr,
                  outcome.error ? userText(*outcome.error)
                                : QStringLiteral("Impossible de retrouver cette partie en ligne")});
            return;
        }
        const auto document = PGNDocumentImporter::tryParse(*outcome.pgn);
        if (!document) {
            done({Kind::failed, nullptr, userText(GameURLError::notFound)});
            return;
        }
        document->mutateTags([&](GameTags& tags) { tags.site = recent.url; });
        document->setSourceIdentifier(recent.url);
        // Reached only once the PGN has parsed, so a failed attempt does not move the game up the
        // list. It precedes done, which therefore sees the updated list.
        recordOnlineGame(recent.url, recent.white, recent.black, recent.platform);
        done({Kind::opened, std::move(document), {}});
    });
}

void clearAll() {
    for (const QString& key : {pgnKey, gameKey, pgnDatesKey, gameDatesKey, onlineKey})
        Settings::shared().remove(key);
    changeNotifier().notify();
}

std::vector<OnlineRecent> loadOnlineRecents() {
    const QJsonDocument doc = QJsonDocument::fromJson(Settings::shared().value(onlineKey).toByteArray());
    if (!doc.isArray())
        return {};
    std::vector<OnlineRecent> list;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        // One malformed element empties the whole result; an element that is not an object fails
        // here too, as its values are all undefined. The platform alone is optional.
        if (!o.value("url").isString() || !o.value("white").isString() || !o.value("black").isString() ||
            !o.value("openedAt").isDouble())
            return {};
        OnlineRecent r{o.value("url").toString(), o.value("white").toString(), o.value("black").toString(),
                       std::nullopt, o.value("openedAt").toDouble()};
        if (o.value("platform").isString())
            r.platform = o.value("platform").toString();
        list.push_back(std::move(r));
    }
    return list;
}

std::vector<RecentFile> recentFiles(const GameLibrary* library) {
    struct Entry {
        double date;
        int order;
        RecentFile file;
    };
    std::vector<Entry> entries;
    const auto add = [&](double date, RecentFile file) {
        // The order is the number of entries already added, so equal dates rank files first, then
        // library games, then online games.
        entries.push_back({date, int(entries.size()), std::move(file)});
    };

    const QStringList paths = storedTexts(pgnKey);
    const QList<double> pathDates = storedDates(pgnDatesKey, paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        // A file that is gone is skipped but stays stored, so it shows again if it comes back.
        // Library games not found below are treated likewise.
        if (!info.isFile())
            continue;
        add(pathDates[i], {paths[i], info.completeBaseName(), info.dir().dirName()});
    }

    // Without a library, its games are left out and the other two lists are still merged.
    if (library) {
        const QStringList ids = storedTexts(gameKey);
        const QList<double> idDates = storedDates(gameDatesKey, ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Text that is not a valid id parses to a null id.
            const QUuid id(ids[i]);
            if (id.isNull())
                continue;
            const auto game = library->game(id);
            if (!game)
                continue;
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
            add(idDates[i],
                {id, game->white + QStringLiteral(" vs ") + game->black, parts.join(QStringLiteral(" · "))});
        }
    }

    for (const OnlineRecent& r : loadOnlineRecents()) {
        QStringList parts;
        if (const QString label = platformLabel(r.platform); !label.isEmpty())
            parts << label;
        parts << QStringLiteral("en ligne");
        add(r.openedAt, {r, r.white + QStringLiteral(" vs ") + r.black, parts.join(QStringLiteral(" · "))});
    }

    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.date != b.date ? a.date > b.date : a.order < b.order;
    });
    std::vector<RecentFile> files;
    for (Entry& e : entries) {
        // The limit applies to the merged list, after skipped entries are gone, so those take no
        // room from the others.
        if (int(files.size()) == maxEntries)
            break;
        files.push_back(std::move(e.file));
    }
    return files;
}

// One hook for the whole process, created on first use and returned by reference so that callers
// can install their own function.
Hook<void()>& changeNotifier() {
    static Hook<void()> hook;
    return hook;
}

Hook<QDateTime()>& clock() {
    static Hook<QDateTime()> hook;
    return hook;
}

} // namespace corvane::RecentFilesManager
