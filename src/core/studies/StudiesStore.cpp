/*
 * Presents a folder of PGN files as a list of studies, whose folders, tags and order live in side
 * files beside them. A study's id is derived from its file name, so renaming a file means carrying
 * what is stored under the old id to the new one. `list` builds a listing from a snapshot of the
 * store's state and `adopt` shows it, unless the generation counter, which changes to the study
 * files advance, has moved in between. An ordinary `adopt` also reads the side files back, and a
 * damaged one is copied aside before it is written again. Filing records left on disk are worked
 * off when the store is built.
 */
#include "core/studies/StudiesStore.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/StudySnapshotStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/CountText.h"
#include "core/util/Graphemes.h"
#include "core/util/SystemErrorText.h"
#include "core/util/ToastSink.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// First bytes of a file that `readHeader` looks at; a header that does not end within them costs a
// read of the whole file.
constexpr qint64 headerLimit = 8192;
constexpr int metaWriteDelayMs = 400;

void toastFoldersNotSaved(const QString& reason) {
    toastError(QStringLiteral("Dossiers d'études NON enregistrés : ") + reason);
}

void toastIndexNotSaved(const QString& reason) {
    toastError(QStringLiteral("Organisation des études NON enregistrée : ") + reason);
}

// What was found in a damaged file, where its copy is kept, and whether the
// file could be written again with what was kept.
QString damageNote(const QString& path, const QString& found, const std::optional<QString>& copy,
                   const QString& copyError, const QString& rewriteError = {}) {
    const QFileInfo info(path);
    QString note =
        QStringLiteral("« %1/%2 » était endommagé : %3.").arg(info.dir().dirName(), info.fileName(), found);
    // Without a copy no rewrite was attempted, so the note ends on `copyError` and `rewriteError`
    // is not looked at.
    if (!copy)
        return note + QStringLiteral(" Il ne sera pas remplacé tant qu'il n'aura pas été mis de côté : %1.")
                          .arg(copyError);
    note +=
        QStringLiteral(" Le fichier endommagé est conservé sous « %1 ».").arg(QFileInfo(*copy).fileName());
    if (!rewriteError.isEmpty())
        note += QStringLiteral(" Il n'a pas pu être réécrit : %1.").arg(rewriteError);
    return note;
}

// The record file is read, changed and written whole: one change at a time,
// whichever thread makes it.
std::mutex& pendingFilingMutex() {
    // One lock serves all folders. It is not recursive: code that holds it must not call
    // `replacePendingFiling`, which takes it again.
    static std::mutex mutex;
    return mutex;
}

// One invalid sequence rejects the whole text, so callers get correct UTF-8 or nothing, not a text
// with replacement characters.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> wholeFile(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeFile(path);
    return bytes ? decodeUtf8(*bytes) : std::nullopt;
}

QString beforeBlankLine(const QString& text) {
    const qsizetype blank = text.indexOf(QStringLiteral("\n\n"));
    // A text without a blank line counts as header to its end.
    return blank < 0 ? text : text.left(blank);
}

QString trimSpacesAndTabs(QStringView line) {
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start).toString();
}

// The text between the first and the last double quote, when they differ.
std::optional<QString> quoted(const QString& line) {
    // Taking the outermost quotes keeps inner ones: `[Event "My "best" lines"]` gives `My "best"
    // lines`. A line with a single quote has first equal to last and gives nothing.
    const qsizetype first = line.indexOf(u'"');
    const qsizetype last = line.lastIndexOf(u'"');
    if (first < 0 || last <= first)
        return std::nullopt;
    return line.mid(first + 1, last - first - 1);
}

// Works on the text of the path: relative parts and ".." are resolved, symbolic links are not
// followed.
QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b) {
    return cleanAbsolute(a) == cleanAbsolute(b);
}

qint64 modifiedMSecsOf(const struct stat& info) {
    // Nanoseconds are cut down to whole milliseconds, the precision of QDateTime: 5 s and 1 999
    // 999 ns give 5001. Every stamp comes through here, so two stamps of an untouched file compare
    // equal.
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

QDateTime utcFromMSecs(qint64 msecs) {
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
}

// Every field alike, in the same order: entries compare by id alone.
bool sameListing(const QList<StudyEntry>& a, const QList<StudyEntry>& b) {
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const StudyEntry& x, const StudyEntry& y) {
            return x.id == y.id && x.title == y.title && x.fileURL == y.fileURL &&
                   x.modifiedAt == y.modifiedAt && x.folderID == y.folderID && x.tagIDs == y.tagIDs &&
                   x.studyColor == y.studyColor && x.sortIndex == y.sortIndex;
        });
}

struct FolderFile {
    QString name;
    qint64 modifiedMSecs = 0;
    qint64 size = 0;
};

// The visible ".pgn" files of the folder (a link to a file counts), by name.
// One pass over the folder, each status looked up beside its entry: listing
// first and then stating each path cost most of a reload over thousands of files.
std::vector<FolderFile> studyFilesIn(const QString& folder) {
    std::vector<FolderFile> files;
    // A folder that cannot be opened lists as empty, the same as one without studies.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    while (const dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        QString name = QFile::decodeName(item->d_name);
        if (!name.endsWith(QLatin1String(".pgn"), Qt::CaseInsensitive))
            continue;
        struct stat info {};
        // Flag 0 follows links, and the type test then drops folders that happen to end in ".pgn".
        // An entry deleted since `readdir` returned it fails the call and is skipped as well.
        if (::fstatat(::dirfd(dir), item->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        files.push_back({std::move(name), modifiedMSecsOf(info), qint64(info.st_size)});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
    return files;
}

} // namespace

// `filePath` and the position index use `folder_` while the members are still being built, and
// members are built in the order of their declaration, so `folder_` must be declared before them.
// The constructor itself lists no studies; that takes a `reload` or an adopted listing.
StudiesStore::StudiesStore(std::optional<QString> folder, bool positionIndexEnabled, QObject* parent)
    : QObject(parent),
      folder_(folder ? *folder : QDir(appDataDirectory()).filePath(QStringLiteral("Studies"))),
      drillState_(&RepertoirePerformance::shared()), positionIndex_(folder_, positionIndexEnabled),
      indexFile_(filePath(studyfiles::indexFileName)), foldersFile_(filePath(studyfiles::foldersFileName)) {
    ensureFolder();
    removeInterruptedSavesIn(folder_);
    // Read now, so that a damaged file is kept aside before anything may write over it.
    loadIndex();
    loadFolders();
    // Files studies into both folders and index, so both must be loaded by now. The damage notes
    // of all three steps are then told together.
    completePendingFiling();
    tellDamage();
}

void StudiesStore::tellDamage() {
    // Notes pile up in `damageNotes_` while files are loaded and leave as one message; clearing
    // them afterwards keeps the next listing from telling them again.
    if (damageNotes_.isEmpty())
        return;
    // Long enough to be read: it names the files.
    showToast(damageNotes_.join(u' '), ToastLevel::warning, QStringLiteral("exclamationmark.triangle.fill"),
              8);
    damageNotes_.clear();
}

void StudiesStore::setEntries(QList<StudyEntry> entries) {
    // Moving the generation makes `adopt` refuse any listing begun before this call, which would
    // otherwise bring the old entries back.
    ++generation_;
    // Entries compare by id, so this means the same studies in the same order. It must be worked
    // out before the move below replaces the old list.
    const bool same = entries == entries_;
    // Kept even when the same studies come back: their titles may have changed.
    entries_ = std::move(entries);
    if (!same)
        emit entriesChanged();
}

QString StudiesStore::filePath(const QString& name) const {
    return QDir(folder_).filePath(name);
}

void StudiesStore::ensureFolder() {
    QDir().mkpath(folder_);
}

void StudiesStore::reload() {
    // The two halves run back to back here. A caller that separates them may come back with a
    // stale listing, which `adopt` answers by calling this.
    adopt(list(listingBase()));
}

Hook<void(const QString& folder)>& StudiesStore::listingStarted() {
    static Hook<void(const QString& folder)> hook;
    return hook;
}

// Works from `base` alone and touches no member, so a listing can be prepared apart from the
// entries on show. Only files that are new, or whose date or size differs from `base.listed`, have
// their header read; the others reuse their entry.
StudiesStore::Listing StudiesStore::list(const ListingBase& base) {
    listingStarted().notify(base.folder);
    const std::vector<FolderFile> files = studyFilesIn(base.folder);
    // A file's date moves in coarse steps: one changed within a step of its
    // listing could keep its date, so only files older than that are trusted.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-2);
    Listing listing;
    listing.generation = base.generation;
    listing.listed.reserve(qsizetype(files.size()));
    listing.entries.reserve(qsizetype(files.size()));
    for (const FolderFile& file : files) {
        const FileStamp stamp{utcFromMSecs(file.modifiedMSecs), file.size};
        const auto known = base.listed.constFind(file.name);
        // Both must match: a file rewritten within one step of its date is still noticed when its
        // length differs.
        const bool same = known != base.listed.cend() && known->entry.modifiedAt == stamp.modifiedAt &&
                          known->size == stamp.size;
        StudyEntry entry = same ? known->entry : entryFor(base.folder, file.name, stamp);
        // Stays set once one file was read, and makes `adopt` signal a change even when the
        // entries look the same.
        listing.reread = listing.reread || !same;
        // A file dated 10:00:00 and listed at 10:00:01 is shown but not remembered, so the next
        // listing reads it again. Listed at 10:00:03 it is older than the two seconds and is kept.
        if (entry.modifiedAt < settled)
            listing.listed.insert(file.name, {stamp.size, entry});
        listing.entries.push_back(std::move(entry));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort must be stable: studies with equal titles keep the file-name order they arrived in,
    // and `replaceEntry` places a renamed study by that same rule.
    std::stable_sort(
        listing.entries.begin(), listing.entries.end(),
        [&](const StudyEntry& a, const StudyEntry& b) { return collator.compare(a.title, b.title) < 0; });
    return listing;
}

void StudiesStore::adopt(Listing listing) {
    // The studies changed after this listing was begun, so it may show a deleted file or an old
    // title. It is thrown away and a new one is made on the spot.
    if (listing.generation != generation_) {
        reload();
        return;
    }
    // A second listing begun from the same base is now out of date and will be refused.
    ++generation_;
    listed_ = std::move(listing.listed);
    // Filed before they are shown: listeners see each study in its folder,
    // and are told once. A file read again may hold anything new (its theme,
    // its moves) under the same date, so it counts as a change.
    loadIndex();
    // Entries come out of `list` without folder, tags or order. Compared with `entries_` before
    // this step, every filed study would look changed.
    applyIndexTo(listing.entries);
    const bool changed = listing.reread || !sameListing(listing.entries, entries_);
    entries_ = std::move(listing.entries);
    if (changed)
        emit entriesChanged();
    loadFolders();
    tellDamage();
}

StudiesStore::FileStamp StudiesStore::fileStamp(const QString& path) {
    // stat itself: QFileInfo's date goes through local time, most of a
    // listing's cost over thousands of files. The same instant.
    struct stat info {};
    // A file that cannot be examined gets an empty stamp, whose invalid date `entryFor` replaces
    // with the current time.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {utcFromMSecs(modifiedMSecsOf(info)), qint64(info.st_size)};
}

StudyEntry StudiesStore::entryForFile(const QString& path) const {
    const QFileInfo info(path);
    // The id depends on the file name only, so a file read outside the folder gets the id it would
    // have inside it.
    StudyEntry entry = entryFor(info.absolutePath(), info.fileName(), fileStamp(path));
    // Named as this store names its files, wherever the file lies.
    entry.fileURL = filePath(info.fileName());
    return entry;
}

StudyEntry StudiesStore::entryFor(const QString& folder, const QString& fileName, const FileStamp& stamp) {
    StudyEntry entry;
    const QDateTime& modified = stamp.modifiedAt;
    entry.modifiedAt = modified.isValid() ? modified : QDateTime::currentDateTimeUtc();
    entry.fileURL = QDir(folder).filePath(fileName);
    const std::optional<QString> header = readHeader(entry.fileURL);
    std::optional<QString> title = header ? headerTitle(*header) : std::nullopt;
    // An Event tag that is absent or empty falls back to the file name up to its last dot:
    // "Lines.v2.pgn" becomes "Lines.v2".
    entry.title = title && !title->isEmpty() ? *title : fileName.left(fileName.lastIndexOf(u'.'));
    if (header)
        entry.studyColor = headerStudyColor(*header);
    entry.id = studyID(fileName);
    return entry;
}

bool StudiesStore::holdsFile(const QString& path) const {
    // Only files directly in the folder count: one in a subfolder has another parent and is
    // treated as foreign. Whether the file exists is not checked.
    return cleanAbsolute(QFileInfo(path).absolutePath()) == cleanAbsolute(folder_);
}

std::shared_ptr<GameDocument> StudiesStore::parseStudyFile(const StudyEntry& entry) const {
    return readStudyFile(entry.fileURL);
}

std::shared_ptr<GameDocument> StudiesStore::readStudyFile(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(path);
    std::vector<std::shared_ptr<GameDocument>> documents = PGNDocumentImporter::importFile(url);
    // A file without any game throws rather than giving null. From a file of several games only
    // the first is used.
    if (documents.empty())
        throw PGNDocumentImportError::emptyFile();
    std::shared_ptr<GameDocument> document = documents.front();
    document->setFileURL(url);
    document->markClean();
    return document;
}

std::shared_ptr<GameDocument> StudiesStore::document(const StudyEntry& entry) {
    const auto found = readCache_.constFind(entry.id);
    // A cached document serves as long as it was read at the entry's date or later; moving
    // `modifiedAt` forward is what makes it stale. Callers share the one object, so a change made
    // by one is seen by the others.
    if (found != readCache_.cend() && found->modifiedAt >= entry.modifiedAt)
        return found->document;
    std::shared_ptr<GameDocument> parsed = parseStudyFile(entry);
    readCache_.insert(entry.id, {entry.modifiedAt, parsed});
    return parsed;
}

void StudiesStore::keepDocument(const StudyEntry& entry, std::shared_ptr<GameDocument> document) {
    // Stored under the entry's present date, so `document` hands this object out without parsing
    // until that date moves on.
    readCache_.insert(entry.id, {entry.modifiedAt, std::move(document)});
}

void StudiesStore::writeStudyFile(const QString& path, const GameDocument& document) {
    const QByteArray bytes = PGNExporter::exportGame(document).toUtf8();
    AtomicFileWriter file(path);
    // The first step that fails ends the chain and throws. A failure that left no error number is
    // reported as EIO, so the message always names a cause.
    if (!file.open() || !file.write(bytes) || !file.commit())
        throw PGNFileError(frenchSystemErrorText(file.errorNumber() != 0 ? file.errorNumber() : EIO));
}

QString StudiesStore::save(GameDocument& document, bool reloadAll) {
    // Moved before the file is written, so a listing that read the folder earlier cannot be
    // adopted over this save.
    ++generation_;
    QString target;
    const std::optional<QUrl>& url = document.fileURL();
    if (url && url->isLocalFile() && holdsFile(url->toLocalFile())) {
        // Rebuilt from the file name, so the path is spelled as the store spells it even when the
        // document's URL reaches the folder another way.
        target = filePath(QFileInfo(url->toLocalFile()).fileName());
    } else {
        // A document that is new, or opened from elsewhere, becomes a new study named after its
        // event. Its URL is changed to that file, so the next save goes there too.
        target = uniqueFileURL(document.event());
        document.setFileURL(QUrl::fromLocalFile(target));
    }
    writeStudyFile(target, document);
    // A file's date moves in coarse steps: a copy read within the same step would pass for current.
    readCache_.remove(studyID(QFileInfo(target).fileName()));
    document.markClean();
    const auto listed = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const StudyEntry& e) { return samePath(e.fileURL, target); });
    // A study not yet on the list has no entry to date, so it needs the full listing even when the
    // caller asked for none.
    if (reloadAll || listed == entries_.end()) {
        reload();
    } else {
        // Title and colour wait for the next listing; the date makes cached copies stale now.
        listed->modifiedAt = QDateTime::currentDateTimeUtc();
        emit entriesChanged();
    }
    positionIndex_.update(document, studyID(QFileInfo(target).fileName()), target);
    return target;
}

void StudiesStore::deleteStudy(const StudyEntry& entry) {
    ++generation_;
    // The file goes first: when it cannot be removed, the throw leaves index entry, snapshots and
    // drill state in place for the study that still exists.
    if (::unlink(QFile::encodeName(entry.fileURL).constData()) != 0)
        throw PGNFileError(errno == ENOENT ? QStringLiteral("ce fichier n'existe pas.")
                                           : frenchSystemErrorText(errno));
    // The index file is rewritten only when the study had an entry in it.
    if (indexCache_.remove(entry.id) > 0)
        saveIndex();
    StudySnapshotStore::deleteAllSnapshots(entry.fileURL);
    drillState_->deleteState(entry.id);
    positionIndex_.remove({entry.id}, true);
    if (entries_.removeIf([&](const StudyEntry& e) { return e.id == entry.id; }) > 0)
        emit entriesChanged();
}

// The title is written both into the Event tag and into the file name. The new file is complete
// before the old one is removed, so a write that throws leaves the study under its old name.
void StudiesStore::renameStudy(const StudyEntry& entry, const QString& title) {
    ++generation_;
    std::shared_ptr<GameDocument> document = parseStudyFile(entry);
    document->setEvent(title);
    // Passing its own path lets the study keep its name. Retitling "Najdorf.pgn" to "Najdorf/"
    // gives the stem "Najdorf" again, so the file is rewritten in place and the id does not
    // change.
    const QString target = uniqueFileURL(title, entry.fileURL);
    writeStudyFile(target, *document);
    if (!samePath(target, entry.fileURL)) {
        document->setFileURL(QUrl::fromLocalFile(target));
        QFile::remove(entry.fileURL);
        // A new file name is a new id. Index entry, snapshots and drill state are all stored under
        // the old one and must be carried over here, or the study would lose its folder, tags and
        // training; the position index just drops the old id.
        const QUuid newID = studyID(QFileInfo(target).fileName());
        if (newID != entry.id) {
            const auto found = indexCache_.constFind(entry.id);
            if (found != indexCache_.cend()) {
                // Copied first, because erasing invalidates `found`.
                IndexEntry moved = *found;
                indexCache_.erase(found);
                indexCache_.insert(newID, std::move(moved));
                saveIndex();
            }
        }
        StudySnapshotStore::moveSnapshotsFolder(entry.fileURL, target);
        drillState_->moveState(entry.id, newID);
        positionIndex_.remove({entry.id}, true);
    }
    replaceEntry(entry.fileURL, target);
}

void StudiesStore::replaceEntry(const QString& oldPath, const QString& path) {
    // Only this study changed: a listing of the whole folder would also read
    // every file changed since the last one, thousands while a pack installs.
    const QString name = QFileInfo(path).fileName();
    const QUuid oldID = studyID(QFileInfo(oldPath).fileName());
    const QUuid id = studyID(name);
    // Both ids go: the old name is replaced, and the new one may already be listed. When the name
    // did not change, the two are the same and the entry is simply rebuilt.
    entries_.removeIf([&](const StudyEntry& e) { return e.id == oldID || e.id == id; });
    // Neither name may stay remembered, or the next listing could reuse an entry read before the
    // rename.
    listed_.remove(QFileInfo(oldPath).fileName());
    listed_.remove(name);
    QList<StudyEntry> renamed{entryFor(folder_, name, fileStamp(path))};
    applyIndexTo(renamed);
    // Where a listing would put it: by title, then by file name.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A binary search, right only while `entries_` stands in that order. With two studies titled
    // "Italian" in a.pgn and c.pgn, a third in b.pgn lands between them.
    const auto at = std::partition_point(entries_.begin(), entries_.end(), [&](const StudyEntry& e) {
        const int order = collator.compare(e.title, renamed[0].title);
        return order < 0 || (order == 0 && QFileInfo(e.fileURL).fileName() < name);
    });
    entries_.insert(at, renamed[0]);
    emit entriesChanged();
}

// The colour lives in the PGN file as a StudyColor tag, so the whole study is parsed and rewritten
// to change it; no colour removes the tag.
void StudiesStore::setStudyColor(std::optional<chess::Color> color, const StudyEntry& entry) {
    ++generation_;
    std::shared_ptr<GameDocument> document = parseStudyFile(entry);
    document->mutateTags([&](GameTags& tags) {
        const QString key = QStringLiteral("StudyColor");
        if (!color)
            tags.other.remove(key);
        else
            tags.other.insert(key, *color == chess::Color::white ? QStringLiteral("White")
                                                                 : QStringLiteral("Black"));
    });
    writeStudyFile(entry.fileURL, *document);
    // Both caches are emptied by hand rather than left to their date tests, which a write within
    // the same step of the clock could pass.
    readCache_.remove(entry.id);
    metaCache_.remove(entry.id);
    const auto listed =
        std::find_if(entries_.begin(), entries_.end(), [&](const StudyEntry& e) { return e.id == entry.id; });
    // A study not on the list has its file changed all the same; there is just no entry to update
    // or to signal.
    if (listed == entries_.end())
        return;
    listed->studyColor = color;
    listed->modifiedAt = QDateTime::currentDateTimeUtc();
    emit entriesChanged();
}

// Makes one safe-to-store stem in fixed steps. "..Sicilian: Najdorf?" first loses ":" and "?" to
// spaces, then the end is trimmed and the leading dots become "__", giving "__Sicilian  Najdorf".
QString StudiesStore::sanitizedFileName(const QString& title) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name = title;
    for (QChar& c : name) {
        if (refused.contains(c))
            c = u' ';
    }
    // Trimmed before the dots are looked at: " .a" would otherwise keep its dot behind the space
    // and end up as the hidden name ".a", which listings skip.
    name = name.trimmed();
    for (qsizetype i = 0; i < name.size() && name[i] == u'.'; ++i)
        name[i] = u'_';
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = u'_';
    }
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

namespace {

// The stem cut at a whole character so that the name with its ending fits
// the file system's 255 bytes; the title inside the file stays whole.
QString fittedName(const QString& stem, const QString& ending) {
    // Counted in UTF-8 bytes, not characters: ".pgn" leaves 251, which holds 125 letters "é" of
    // two bytes each, and " 12.pgn" leaves 248.
    const qsizetype room = 255 - ending.toUtf8().size();
    qsizetype cut = 0;
    qsizetype bytes = 0;
    qsizetype start = 0;
    for (const qsizetype end : text::graphemeEnds(stem)) {
        bytes += QStringView(stem).mid(start, end - start).toUtf8().size();
        if (bytes > room)
            break;
        // Advances only after a grapheme has fitted entirely, so breaking out above leaves `cut`
        // at the end of the last one that did.
        cut = start = end;
    }
    return stem.left(cut) + ending;
}

} // namespace

// Tries "Plan.pgn", then "Plan 2.pgn", "Plan 3.pgn" and so on until a name is free or is `ownFile`
// itself. The name is only looked up, not reserved.
QString StudiesStore::uniqueFileURL(const QString& title, const std::optional<QString>& ownFile) const {
    const QString stem = sanitizedFileName(title);
    QString candidate = filePath(fittedName(stem, QStringLiteral(".pgn")));
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        if (ownFile && candidate == *ownFile)
            break;
        // The number belongs to the ending, so a long title gives up letters of its stem and not
        // the number that makes the name unique.
        candidate = filePath(fittedName(stem, u' ' + QString::number(n) + QStringLiteral(".pgn")));
    }
    return candidate;
}

void StudiesStore::setStudyFolders(QList<StudyFolder> folders) {
    // Each ordinary listing loads the folders again; equal ones must not make the screens rebuild.
    if (folders == studyFolders_)
        return;
    studyFolders_ = std::move(folders);
    emit studyFoldersChanged();
}

void StudiesStore::loadFolders() {
    // A write still to land: the file is older than the folders in memory.
    if (foldersFile_.writePending())
        return;
    const std::optional<QByteArray> bytes = foldersFile_.read();
    std::optional<QList<StudyFolder>> folders = bytes ? studyfiles::decodeFolders(*bytes) : std::nullopt;
    // A file that is absent or empty means no folders, not damage, and empties the list in memory.
    // Only bytes that are there and do not decode go on to the repair below.
    if (folders || !bytes || bytes->isEmpty()) {
        foldersFile_.setDamaged(false);
        setStudyFolders(folders ? std::move(*folders) : QList<StudyFolder>());
        return;
    }
    QString copyError;
    const std::optional<QString> copy = foldersFile_.setAside(*bytes, &copyError);
    studyfiles::Salvaged<QList<StudyFolder>> salvaged = studyfiles::salvageFolders(*bytes);
    QString found;
    // At launch nothing is in memory, so whatever can be salvaged is taken. Later the folders in
    // memory are preferred to a partial reading of the file.
    if (studyFolders_.isEmpty()) {
        found = salvaged.value.isEmpty() ? QStringLiteral("aucun dossier n'a pu en être relu")
                                         : countText(salvaged.value.size(), u"dossier a pu être relu",
                                                     u"dossiers ont pu être relus");
        setStudyFolders(std::move(salvaged.value));
    } else {
        found = QStringLiteral("les dossiers en cours sont gardés");
    }
    QString rewriteError;
    // The file is rewritten only once its damaged bytes are kept elsewhere. The reason for a
    // failure goes into the note instead of a message of its own.
    if (copy)
        saveFolders(&rewriteError);
    damageNotes_ << damageNote(foldersFile_.path(), found, copy, copyError, rewriteError);
}

bool StudiesStore::saveFolders(QString* error) {
    return writeFolders(studyfiles::encodeFolders(studyFolders_), error);
}

// Takes bytes already encoded, so that a plan prepared earlier can be written as it is. With
// `error` the caller does the telling; without it the failure is shown here.
bool StudiesStore::writeFolders(const QByteArray& bytes, QString* error) {
    QString reason;
    if (foldersFile_.write(bytes, &reason))
        return true;
    if (error)
        *error = reason;
    else
        toastFoldersNotSaved(reason);
    return false;
}

// ---- Folder tree -----------------------------------------------------------------------

namespace {

// The pointer leads into the list and is good only until the list changes; a caller that needs the
// folder after that must copy it first.
const StudyFolder* findFolder(const QList<StudyFolder>& folders, const QUuid& id) {
    const auto found =
        std::find_if(folders.cbegin(), folders.cend(), [&](const StudyFolder& f) { return f.id == id; });
    return found == folders.cend() ? nullptr : &*found;
}

} // namespace

// Whether or not the system's collation knows a numeric mode.
int compareAsFileBrowsers(const QCollator& collator, QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype endA = i, endB = j;
        while (endA < a.size() && a[endA].isDigit() == digitA)
            ++endA;
        while (endB < b.size() && b[endB].isDigit() == digitB)
            ++endB;
        QStringView runA = a.mid(i, endA - i), runB = b.mid(j, endB - j);
        int order = 0;
        if (digitA && digitB) {
            // One digit always remains, so "000" is compared as "0", and "07" equals "7".
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. Nothing is converted to an integer, so no run of digits is too long.
            order = runA.size() != runB.size() ? (runA.size() < runB.size() ? -1 : 1) : runA.compare(runB);
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    // All shared runs were equal, so the name with characters left comes second: for "Plan" and
    // "Plan 2" this is 0 − 1 = −1.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

QList<StudyFolder> StudiesStore::childFolders(const std::optional<QUuid>& parentID) const {
    QSet<QUuid> ids;
    for (const StudyFolder& folder : studyFolders_)
        ids.insert(folder.id);
    QList<StudyFolder> children;
    for (const StudyFolder& folder : studyFolders_) {
        // A folder whose parent is not in the list counts as a root folder, so it stays reachable
        // instead of vanishing with its parent.
        const std::optional<QUuid> parent =
            folder.parentID && ids.contains(*folder.parentID) ? folder.parentID : std::nullopt;
        if (parent == parentID)
            children.append(folder);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(children.begin(), children.end(), [&](const StudyFolder& a, const StudyFolder& b) {
        // Folders placed by hand come first, by their index; those without one follow by name.
        // Indices 1, none, 0 therefore come out as 0, 1, none.
        if (a.sortIndex != b.sortIndex) {
            if (a.sortIndex && b.sortIndex)
                return *a.sortIndex < *b.sortIndex;
            return a.sortIndex.has_value();
        }
        return compareAsFileBrowsers(collator, a.name, b.name) < 0;
    });
    return children;
}

StudyFolder StudiesStore::createFolder(const QString& name, const std::optional<QUuid>& parentID) {
    const QString trimmed = name.trimmed();
    StudyFolder folder;
    folder.id = QUuid::createUuid();
    folder.name = trimmed.isEmpty() ? QStringLiteral("Sans titre") : trimmed;
    // An unknown parent is dropped and the folder is made at the root.
    if (parentID && findFolder(studyFolders_, *parentID))
        folder.parentID = parentID;
    studyFolders_.append(folder);
    emit studyFoldersChanged();
    saveFolders();
    return folder;
}

std::optional<QUuid> StudiesStore::ensureFolderPath(const QStringList& names,
                                                    const std::optional<QUuid>& parentID) {
    // One path in gives one result out, so `front` has an element even when the path is empty.
    return ensureFolderPaths({names}, parentID).front();
}

namespace {

// ensureFolderPaths on a list of folders: true when some folder was made.
bool addFolderPaths(QList<StudyFolder>& folders, const QList<QStringList>& paths,
                    const std::optional<QUuid>& parentID, QList<std::optional<QUuid>>& found) {
    // The first folder of each name under each parent, as a walk of the list would find it.
    QHash<std::pair<QUuid, QString>, QUuid> children;
    children.reserve(folders.size());
    for (const StudyFolder& folder : std::as_const(folders)) {
        const std::pair<QUuid, QString> key{folder.parentID.value_or(QUuid()), folder.name};
        // When two folders of one parent share a name, the earlier in the list is the one that
        // paths resolve to.
        if (!children.contains(key))
            children.insert(key, folder.id);
    }
    const std::optional<QUuid> start = parentID && findFolder(folders, *parentID) ? parentID : std::nullopt;
    bool created = false;
    found.reserve(paths.size());
    for (const QStringList& names : paths) {
        // Starts at the parent asked for even when it is unknown. Folders made under it are stored
        // at the root but keyed by that id, so a second path of the same call finds them instead
        // of making them twice.
        std::optional<QUuid> current = parentID;
        for (const QString& raw : names) {
            const QString name = raw.trimmed();
            // Blank names are skipped, so a path of blanks leads to the parent itself.
            if (name.isEmpty())
                continue;
            const std::pair<QUuid, QString> key{current.value_or(QUuid()), name};
            if (const auto it = children.constFind(key); it != children.constEnd()) {
                current = *it;
                continue;
            }
            StudyFolder folder;
            folder.id = QUuid::createUuid();
            folder.name = name;
            // An unknown parent makes a root folder, as createFolder does.
            folder.parentID = current == parentID ? start : current;
            folders.append(folder);
            // Entered at once, so later paths share it: A/B and A/C make three folders, with A
            // made once.
            children.insert(key, folder.id);
            current = folder.id;
            created = true;
        }
        // One result per path, in the order of `paths`; callers pair the two lists by position.
        found.append(current);
    }
    return created;
}

} // namespace

QList<std::optional<QUuid>> StudiesStore::ensureFolderPaths(const QList<QStringList>& paths,
                                                            const std::optional<QUuid>& parentID) {
    return ensureFolderPaths(paths, parentID, nullptr);
}

QList<std::optional<QUuid>> StudiesStore::ensureFolderPaths(const QList<QStringList>& paths,
                                                            const std::optional<QUuid>& parentID,
                                                            QString* error) {
    QList<std::optional<QUuid>> found;
    // However many paths there are, new folders cause one signal and one write, and none when
    // every path already existed.
    if (addFolderPaths(studyFolders_, paths, parentID, found)) {
        emit studyFoldersChanged();
        saveFolders(error);
    }
    return found;
}

// Does all the work on a copy, encoding included, so that taking the plan over later is little
// more than a swap. `base` travels with it to show whether the folders have changed since.
StudiesStore::FolderPathsPlan StudiesStore::planFolderPaths(QList<StudyFolder> base,
                                                            QList<QStringList> paths) {
    FolderPathsPlan plan{base, std::move(paths), base, {}, false, {}};
    plan.created = addFolderPaths(plan.folders, plan.paths, std::nullopt, plan.found);
    if (plan.created)
        plan.bytes = studyfiles::encodeFolders(plan.folders);
    return plan;
}

QList<std::optional<QUuid>> StudiesStore::ensureFolderPaths(FolderPathsPlan plan, QString* error) {
    // The folders changed after the plan was made, and its list would undo that change. Its paths
    // are resolved again on the present folders, and the ids it had given out are dropped.
    if (studyFolders_ != plan.base)
        return ensureFolderPaths(plan.paths, std::nullopt, error);
    if (plan.created) {
        studyFolders_ = std::move(plan.folders);
        emit studyFoldersChanged();
        writeFolders(plan.bytes, error);
    }
    return plan.found;
}

void StudiesStore::renameFolder(const QUuid& folderID, const QString& name) {
    const QString trimmed = name.trimmed();
    const auto found = std::find_if(studyFolders_.begin(), studyFolders_.end(),
                                    [&](const StudyFolder& f) { return f.id == folderID; });
    // A blank name or an unknown folder changes nothing and signals nothing.
    if (trimmed.isEmpty() || found == studyFolders_.end())
        return;
    found->name = trimmed;
    emit studyFoldersChanged();
    saveFolders();
}

void StudiesStore::moveFolder(const QUuid& folderID, const std::optional<QUuid>& parentID) {
    const auto found = std::find_if(studyFolders_.begin(), studyFolders_.end(),
                                    [&](const StudyFolder& f) { return f.id == folderID; });
    if (found == studyFolders_.end())
        return;
    // A folder cannot go into itself or below itself: moving A into its child B would make each
    // the other's parent and cut both off from the root. Without a parent the folder moves to the
    // root.
    if (parentID && (*parentID == folderID || descendants(folderID).contains(*parentID) ||
                     !findFolder(studyFolders_, *parentID)))
        return;
    found->parentID = parentID;
    emit studyFoldersChanged();
    saveFolders();
}

void StudiesStore::deleteFolder(const QUuid& folderID) {
    const StudyFolder* deleted = findFolder(studyFolders_, folderID);
    // Copied out now, since `deleted` points into the list that the next line changes.
    const std::optional<QUuid> parent = deleted ? deleted->parentID : std::nullopt;
    studyFolders_.removeIf([&](const StudyFolder& f) { return f.id == folderID; });
    // Subfolders and studies move up to the deleted folder's parent, or to the root when it had
    // none; no study file is touched.
    for (StudyFolder& folder : studyFolders_) {
        if (folder.parentID == folderID)
            folder.parentID = parent;
    }
    for (IndexEntry& entry : indexCache_) {
        if (entry.folderID == folderID)
            entry.folderID = parent;
    }
    emit studyFoldersChanged();
    saveFolders();
    saveIndex();
    applyIndex();
}

void StudiesStore::setFolderOrder(const QList<QUuid>& folderIDs) {
    QHash<QUuid, int> positions;
    // An id given twice takes its last position.
    for (qsizetype i = 0; i < folderIDs.size(); ++i)
        positions.insert(folderIDs[i], int(i));
    bool changed = false;
    for (StudyFolder& folder : studyFolders_) {
        const auto position = positions.constFind(folder.id);
        // Folders not named in `folderIDs` keep the index they have, and those already in place do
        // not count as a change.
        if (position == positions.cend() || folder.sortIndex == *position)
            continue;
        folder.sortIndex = *position;
        changed = true;
    }
    if (!changed)
        return;
    emit studyFoldersChanged();
    saveFolders();
}

QSet<QUuid> StudiesStore::descendants(const QUuid& folderID) const {
    QSet<QUuid> result;
    QList<QUuid> stack{folderID};
    while (!stack.isEmpty()) {
        const QUuid id = stack.takeLast();
        for (const StudyFolder& folder : studyFolders_) {
            // Each folder enters the result once, so the walk ends even if the stored parents form
            // a loop. The starting folder is left out; callers that want it add it themselves.
            if (folder.parentID != id || folder.id == folderID || result.contains(folder.id))
                continue;
            result.insert(folder.id);
            stack.append(folder.id);
        }
    }
    return result;
}

std::vector<StudyEntry> StudiesStore::studiesInFolderTree(const QUuid& folderID) const {
    QSet<QUuid> ids = descendants(folderID);
    ids.insert(folderID);
    std::vector<StudyEntry> studies;
    for (const StudyEntry& entry : entries_) {
        if (entry.folderID && ids.contains(*entry.folderID))
            studies.push_back(entry);
    }
    return studies;
}

QString StudiesStore::folderPath(const std::optional<QUuid>& folderID) const {
    QStringList names;
    QSet<QUuid> visited;
    std::optional<QUuid> current = folderID;
    // Climbs from the folder to the root, putting each name in front. A parent that is not found,
    // or one already visited, ends the path with the names gathered so far.
    while (current && !visited.contains(*current)) {
        const StudyFolder* folder = findFolder(studyFolders_, *current);
        if (!folder)
            break;
        visited.insert(*current);
        names.prepend(folder->name);
        current = folder->parentID;
    }
    return names.join(QStringLiteral(" / "));
}

QString StudiesStore::relativeFolderPath(const QUuid& folderID, const QUuid& ancestorID) const {
    QStringList names;
    QSet<QUuid> visited;
    std::optional<QUuid> current = folderID;
    // Stops below the ancestor, whose name is not part of the path; the ancestor itself gives an
    // empty text. A folder that does not lie under it yields its path from the root.
    while (current && *current != ancestorID && !visited.contains(*current)) {
        const StudyFolder* folder = findFolder(studyFolders_, *current);
        if (!folder)
            break;
        visited.insert(*current);
        QString name = folder->name;
        // A slash in a name would make two levels: "e4/d4" becomes "e4-d4".
        name.replace(u'/', u'-');
        // The path names folders on disk: it must never climb out of the export.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            name = QStringLiteral("_");
        names.prepend(name);
        current = folder->parentID;
    }
    return names.join(u'/');
}

std::optional<QString> StudiesStore::folderName(const QUuid& folderID) const {
    const StudyFolder* folder = findFolder(studyFolders_, folderID);
    return folder ? std::optional<QString>(folder->name) : std::nullopt;
}

void StudiesStore::loadIndex() {
    // A write still to land: the file is older than the index in memory.
    if (indexFile_.writePending())
        return;
    const std::optional<QByteArray> bytes = indexFile_.read();
    // No file means that no study is filed, so the cache is emptied too.
    if (!bytes) {
        indexFile_.setDamaged(false);
        indexCache_.clear();
        indexBytes_.reset();
        return;
    }
    // Decoding thousands of entries at every listing would give what the cache holds.
    if (indexBytes_ && *indexBytes_ == *bytes) {
        indexFile_.setDamaged(false);
        return;
    }
    std::optional<QHash<QUuid, IndexEntry>> index = studyfiles::decodeIndex(*bytes);
    if (index || bytes->isEmpty()) {
        indexFile_.setDamaged(false);
        // An empty file that does not decode is not taken for damage, and the cache stays as it
        // was.
        if (index) {
            indexCache_ = std::move(*index);
            // Held only while the cache is exactly what these bytes decode to. Left in place
            // beside another cache, they would make the next listing skip a read it needs.
            indexBytes_ = *bytes;
        }
        return;
    }
    QString copyError;
    const std::optional<QString> copy = indexFile_.setAside(*bytes, &copyError);
    studyfiles::Salvaged<QHash<QUuid, IndexEntry>> salvaged = studyfiles::salvageIndex(*bytes);
    QString found;
    if (indexCache_.isEmpty()) {
        found = salvaged.value.isEmpty()
                    ? QStringLiteral("rien n'a pu en être relu")
                    : QStringLiteral("le dossier et les étiquettes de %1 ont pu être relus")
                          .arg(countText(salvaged.value.size(), u"élément", u"éléments"));
        indexCache_ = std::move(salvaged.value);
    } else {
        found = QStringLiteral("l'organisation en cours est gardée");
    }
    QString rewriteError;
    if (copy)
        saveIndex(&rewriteError);
    damageNotes_ << damageNote(indexFile_.path(), found, copy, copyError, rewriteError);
}

bool StudiesStore::saveIndex(QString* error) {
    QByteArray bytes = studyfiles::encodeIndex(indexCache_);
    QString reason;
    // Once on disk, the next listing need not decode them again.
    if (indexFile_.write(bytes, &reason)) {
        indexBytes_ = std::move(bytes);
        return true;
    }
    // The cache changed in memory: the file no longer tells it.
    indexBytes_.reset();
    if (error)
        *error = reason;
    else
        toastIndexNotSaved(reason);
    return false;
}

void StudiesStore::applyIndex() {
    if (applyIndexTo(entries_))
        emit entriesChanged();
}

bool StudiesStore::applyIndexTo(QList<StudyEntry>& entries) const {
    bool changed = false;
    for (StudyEntry& entry : entries) {
        const auto found = indexCache_.constFind(entry.id);
        std::optional<QUuid> folderID;
        QList<QUuid> tagIDs;
        std::optional<int> sortIndex;
        // A study without an index entry keeps the empty values above, which also clears a folder
        // or tags it showed before.
        if (found != indexCache_.cend()) {
            folderID = found->folderID;
            for (const QUuid& tag : found->tagIDs) {
                if (!tagIDs.contains(tag))
                    tagIDs.append(tag);
            }
            sortIndex = found->sortIndex;
        }
        // Compared after repeated tags are dropped, so a tag stored twice in the index does not
        // count as a change on every pass.
        if (entry.folderID == folderID && entry.tagIDs == tagIDs && entry.sortIndex == sortIndex)
            continue;
        entry.folderID = folderID;
        entry.tagIDs = std::move(tagIDs);
        entry.sortIndex = sortIndex;
        changed = true;
    }
    return changed;
}

void StudiesStore::storeIndexEntry(const QUuid& studyID, IndexEntry entry) {
    indexCache_.insert(studyID, std::move(entry));
}

void StudiesStore::moveStudy(const std::optional<QUuid>& folderID, const QUuid& studyID) {
    // `value` gives a blank entry for a study not filed yet and otherwise the present one, so tags
    // and order survive the move.
    IndexEntry entry = indexCache_.value(studyID);
    entry.folderID = folderID;
    storeIndexEntry(studyID, std::move(entry));
    saveIndex();
    applyIndex();
}

void StudiesStore::setStudyOrder(const QList<QUuid>& studyIDs) {
    // Studies are numbered from 0 in the order given; those not named keep their number. The index
    // is saved once, after the loop.
    for (qsizetype position = 0; position < studyIDs.size(); ++position) {
        IndexEntry entry = indexCache_.value(studyIDs[position]);
        entry.sortIndex = int(position);
        storeIndexEntry(studyIDs[position], std::move(entry));
    }
    saveIndex();
    applyIndex();
}

void StudiesStore::addTag(const QUuid& tagID, const QUuid& studyID) {
    IndexEntry entry = indexCache_.value(studyID);
    QList<QUuid> tags;
    // Repeats already in the entry are dropped along the way, and a tag the study has keeps its
    // place.
    for (const QUuid& tag : std::as_const(entry.tagIDs)) {
        if (!tags.contains(tag))
            tags.append(tag);
    }
    if (!tags.contains(tagID))
        tags.append(tagID);
    entry.tagIDs = std::move(tags);
    storeIndexEntry(studyID, std::move(entry));
    saveIndex();
    applyIndex();
}

namespace {

// fileStudies on an index: true when some entry changed.
bool fileInto(QHash<QUuid, StudyIndexEntry>& index, const QList<StudiesStore::StudyFiling>& filings) {
    bool changed = false;
    for (const StudiesStore::StudyFiling& filing : filings) {
        const auto found = index.constFind(filing.studyID);
        StudyIndexEntry entry = found != index.cend() ? *found : StudyIndexEntry{};
        // Without `moves` the folder stays as it is and only tags are added. With `moves` and no
        // folder, the study goes to the root.
        if (filing.moves)
            entry.folderID = filing.folderID;
        QList<QUuid> tags;
        for (const QUuid& tag : std::as_const(entry.tagIDs))
            if (!tags.contains(tag))
                tags.append(tag);
        for (const QUuid& tag : filing.tagIDs)
            if (!tags.contains(tag))
                tags.append(tag);
        entry.tagIDs = std::move(tags);
        // Thousands of studies filed nowhere would otherwise rewrite the index unchanged.
        if (found != index.cend() ? *found == entry : entry == StudyIndexEntry{})
            continue;
        index.insert(filing.studyID, std::move(entry));
        changed = true;
    }
    return changed;
}

// Each record's study into the folder found for its path, or into its own
// folder while `existing` holds it, with its tags; a record cut from its lot files nothing.
QList<StudiesStore::StudyFiling> filingsOf(const QList<PendingFiling>& records,
                                           const QList<QStringList>& paths,
                                           const QList<std::optional<QUuid>>& found,
                                           const QList<StudyFolder>& existing) {
    // `found[i]` belongs to `paths[i]`, so the two lists must have the same length.
    QHash<QStringList, std::optional<QUuid>> folders;
    for (qsizetype i = 0; i < paths.size(); ++i)
        folders.insert(paths[i], found[i]);
    QList<StudiesStore::StudyFiling> filings;
    filings.reserve(records.size());
    for (const PendingFiling& record : records) {
        // Whatever stands under its name was not written for it.
        if (record.cut)
            continue;
        StudiesStore::StudyFiling filing{StudiesStore::studyID(record.fileName), false, std::nullopt,
                                         record.tagIDs};
        // A path, when there is one, decides alone; the record's own folder id counts only without
        // it and while that folder exists. Otherwise `moves` stays false and the study keeps its
        // place, gaining only the tags.
        if (record.folderPath) {
            if (const std::optional<QUuid> local = folders.value(*record.folderPath)) {
                filing.moves = true;
                filing.folderID = local;
            }
        } else if (record.folderID && findFolder(existing, *record.folderID)) {
            filing.moves = true;
            filing.folderID = record.folderID;
        }
        filings.append(std::move(filing));
    }
    return filings;
}

QString pendingFilingPath(const QString& folder) {
    return QDir(folder).filePath(studyfiles::pendingFilingFileName);
}

// Writes the records, or removes the file when none is left.
bool writePendingFiling(const QString& folder, const QList<PendingFiling>& records, QString& error) {
    if (records.isEmpty()) {
        const QString path = pendingFilingPath(folder);
        // A file that was already gone is the result wanted, so ENOENT counts as success.
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return true;
        error = QStringLiteral("« %1 » n'a pas pu être supprimé (%2)")
                    .arg(studyfiles::pendingFilingFileName, frenchSystemErrorText(errno));
        return false;
    }
    return GuardedStudyFile(pendingFilingPath(folder))
        .write(studyfiles::encodePendingFiling(records), &error);
}

// Keeps a damaged record file aside before it is written again: false, with
// the reason, when the copy could not be made.
bool setPendingFilingAside(const QString& folder, const StudiesStore::PendingFilingFile& file, QString& error,
                           QString* note) {
    if (!file.damaged)
        return true;
    GuardedStudyFile guarded(pendingFilingPath(folder));
    // Copies the very bytes that failed to decode, not a second reading of the file.
    const std::optional<QString> copy = guarded.setAside(*file.damaged, &error);
    if (copy && note)
        *note = damageNote(
            guarded.path(),
            countText(file.records.size(), u"enregistrement a pu être relu",
                      u"enregistrements ont pu être relus") +
                QStringLiteral(", ") +
                countText(file.unreadable, u"illisible est mis de côté", u"illisibles sont mis de côté"),
            copy, {});
    return copy.has_value();
}

} // namespace

bool StudiesStore::fileStudies(const QList<StudyFiling>& filings, QString* error) {
    if (!fileInto(indexCache_, filings))
        return true;
    // The entries are updated even when the save fails: the filing holds in memory, and the return
    // value tells that it is not on disk.
    const bool saved = saveIndex(error);
    applyIndex();
    return saved;
}

StudiesStore::PendingFilingFile StudiesStore::readPendingFiling(const QString& folder) {
    PendingFilingFile file;
    std::optional<QByteArray> bytes = readWholeFile(pendingFilingPath(folder));
    // No file, or an empty one, means that nothing waits; it is not damage.
    if (!bytes || bytes->isEmpty())
        return file;
    if (std::optional<QList<PendingFiling>> records = studyfiles::decodePendingFiling(*bytes)) {
        file.records = std::move(*records);
        return file;
    }
    // Read one by one: a bad record, or a cut tail, costs only itself.
    studyfiles::Salvaged<QList<PendingFiling>> salvaged = studyfiles::salvagePendingFiling(*bytes);
    file.records = std::move(salvaged.value);
    // The file as a whole did not decode, so at least one unreadable record is reported even when
    // the salvage counted none.
    file.unreadable = std::max<qsizetype>(salvaged.unreadable, 1);
    file.damaged = std::move(bytes);
    return file;
}

QList<PendingFiling> StudiesStore::pendingFiling(const QString& folder) {
    return readPendingFiling(folder).records;
}

bool StudiesStore::replacePendingFiling(const QString& folder, const QList<PendingFiling>& drop,
                                        const QList<PendingFiling>& add, QString& error,
                                        QList<PendingFiling>* waiting, QString* setAside) {
    // Held from the read to the write. Two callers that both read first would otherwise each write
    // a list without the other's change.
    const std::lock_guard lock(pendingFilingMutex());
    const PendingFilingFile file = readPendingFiling(folder);
    // The records as they were read, before anything is dropped or added.
    if (waiting)
        *waiting = file.records;
    // By name: thousands of records taken out one by one from a list would grow with their square.
    QHash<QString, QList<PendingFiling>> dropped;
    for (const PendingFiling& record : drop)
        dropped[record.fileName].append(record);
    QList<PendingFiling> kept;
    kept.reserve(file.records.size() + add.size());
    for (const PendingFiling& record : file.records) {
        const auto same = dropped.find(record.fileName);
        // Each dropped record takes out one equal record only: of two identical ones in the file,
        // a single drop leaves one.
        if (same == dropped.end() || !same->removeOne(record))
            kept.append(record);
    }
    // Nothing to change means no write, except for a damaged file, which goes on to be copied
    // aside and rewritten with what was readable.
    if (kept.size() == file.records.size() && add.isEmpty() && !file.damaged)
        return true;
    // The copy must succeed before the write: when it fails, the damaged file stays as it is and
    // `error` says why.
    return setPendingFilingAside(folder, file, error, setAside) &&
           writePendingFiling(folder, kept + add, error);
}

QList<QStringList> StudiesStore::folderPathsOf(const QList<PendingFiling>& records) {
    QList<QStringList> paths;
    QSet<QStringList> seen;
    for (const PendingFiling& record : records)
        if (record.folderPath && !seen.contains(*record.folderPath)) {
            // Each path is kept once, in order of first appearance, so many studies of one folder
            // ask for it a single time.
            seen.insert(*record.folderPath);
            paths.append(*record.folderPath);
        }
    return paths;
}

bool StudiesStore::fileRecords(const QList<PendingFiling>& records, QString* error) {
    const QList<QStringList> paths = folderPathsOf(records);
    QString foldersError;
    // Folders before filings: the filings need the ids found here, and `studyFolders_` then holds
    // the new folders too.
    const QList<std::optional<QUuid>> found = ensureFolderPaths(paths, std::nullopt, &foldersError);
    QString indexError;
    // The index is updated even when the folders could not be written. Both must reach the disk
    // for true, and of two errors the one about the folders is reported.
    if (fileStudies(filingsOf(records, paths, found, studyFolders_), &indexError) && foldersError.isEmpty())
        return true;
    if (error)
        *error = foldersError.isEmpty() ? indexError : foldersError;
    else if (!foldersError.isEmpty())
        toastFoldersNotSaved(foldersError);
    else
        toastIndexNotSaved(indexError);
    return false;
}

// The same work as `fileRecords`, done on copies and without writing or signalling, for `adopt` to
// take over.
StudiesStore::FilingPlan StudiesStore::planFiling(Organisation base, const QList<PendingFiling>& records) {
    FilingPlan plan;
    plan.folders = planFolderPaths(base.folders, folderPathsOf(records));
    // A shared copy: changing `plan.index` separates that one only, while `base.index` goes on
    // sharing its data with the store's cache. `isCurrent` tests exactly this sharing.
    plan.index = base.index;
    plan.indexChanged = fileInto(
        plan.index, filingsOf(records, plan.folders.paths, plan.folders.found, plan.folders.folders));
    if (plan.indexChanged)
        plan.indexBytes = studyfiles::encodeIndex(plan.index);
    plan.base = std::move(base);
    return plan;
}

bool StudiesStore::isCurrent(const FilingPlan& plan) const {
    // Any change of the index parts it from the copy the plan started from.
    return studyFolders_ == plan.base.folders && indexCache_.isSharedWith(plan.base.index);
}

StudiesStore::OrganisationWrites StudiesStore::adopt(Listing listing, FilingPlan filing) {
    // When either part is out of date the plan is dropped entirely: the listing is adopted the
    // ordinary way and the empty result holds no folder or index write, so nothing was filed.
    if (!isCurrent(listing) || !isCurrent(filing)) {
        adopt(std::move(listing));
        return {};
    }
    ++generation_;
    OrganisationWrites writes;
    // The replaced containers leave in `writes` and are destroyed with it, not here.
    writes.replacedListing = std::exchange(listed_, std::move(listing.listed));
    if (filing.folders.created) {
        studyFolders_ = std::move(filing.folders.folders);
        // Only reserved here and written by `run`. Until then the file is older than the folders
        // in memory, which is the case `loadFolders` looks for before reading.
        writes.folders.emplace(foldersFile_.reserve(std::move(filing.folders.bytes)));
    }
    if (filing.indexChanged) {
        writes.replacedIndex = std::exchange(indexCache_, std::move(filing.index));
        // Copied before the bytes are moved into the reservation on the next line.
        indexBytes_ = filing.indexBytes;
        writes.index.emplace(indexFile_.reserve(std::move(filing.indexBytes)));
    }
    applyIndexTo(listing.entries);
    const bool changed = listing.reread || !sameListing(listing.entries, entries_);
    writes.replacedEntries = std::exchange(entries_, std::move(listing.entries));
    // Signalled only now that folders, index and entries are all in place, so no listener sees
    // studies filed in folders it cannot find.
    if (filing.folders.created)
        emit studyFoldersChanged();
    if (changed)
        emit entriesChanged();
    return writes;
}

bool StudiesStore::OrganisationWrites::run(QString& error) {
    // The folders first: an index naming a folder the file lacks would file the study nowhere.
    if (folders && !folders->run(&error))
        return false;
    return !index || index->run(&error);
}

// Sorts the waiting records in three: those whose file exists are filed, those of an interrupted
// lot whose folder still exists go on waiting, and the rest are dropped. Needs the folders and the
// index loaded.
void StudiesStore::completePendingFiling() {
    const PendingFilingFile file = readPendingFiling(folder_);
    if (file.records.isEmpty() && !file.damaged)
        return;
    QList<PendingFiling> written;
    QList<PendingFiling> kept;
    QList<InterruptedLot> lots;
    for (PendingFiling record : file.records) {
        if (!record.cut && QFileInfo::exists(filePath(record.fileName))) {
            written.append(record);
            continue;
        }
        // A file that was never written has nothing to file: its install or import failed or
        // stopped before it. The rest of a lot waits, while the lot is there, for its source again.
        if (!record.importedFrom || !record.folderID || !findFolder(studyFolders_, *record.folderID))
            continue;
        // Only a record cut just now is counted as missing. One already marked at an earlier start
        // goes on waiting without being announced again.
        if (!record.cut) {
            record.cut = true;
            const auto lot = std::find_if(lots.begin(), lots.end(), [&](const InterruptedLot& l) {
                return l.folderID == *record.folderID;
            });
            if (lot == lots.end())
                lots.append({*record.folderID, 0, 1});
            else
                ++lot->missing;
        }
        kept.append(record);
    }
    // Counted after the loop, since files of a lot may come after its first missing one.
    for (InterruptedLot& lot : lots)
        lot.filed = int(std::count_if(written.cbegin(), written.cend(),
                                      [&](const PendingFiling& r) { return r.folderID == lot.folderID; }));
    QString error;
    // Filed before the records are removed. If the program stops in between, the next start files
    // them again, which changes nothing the second time.
    const bool filed = fileRecords(written, &error);
    if (filed)
        interruptedLots_ = lots;
    else
        damageNotes_ << QStringLiteral("Dossiers et étiquettes des éléments en attente NON enregistrés : ") +
                            error + QStringLiteral(". Corvane réessaiera au prochain lancement.");
    // Filed, the records give way to what still waits; not filed, they all wait for the next
    // start, the lots told again then. A damaged file loses only what could not be read, kept aside.
    QString note;
    QString replaceError;
    // Only the records read above are dropped, so any added since stay in the file. The call with
    // two empty lists writes nothing unless the file is damaged, which is then kept aside and
    // rewritten.
    const bool replaced =
        filed ? replacePendingFiling(folder_, file.records, kept, replaceError, nullptr, &note)
              : replacePendingFiling(folder_, {}, {}, replaceError, nullptr, &note);
    if (!replaced && file.damaged)
        damageNotes_ << damageNote(pendingFilingPath(folder_),
                                   countText(file.records.size(), u"enregistrement a pu être relu",
                                             u"enregistrements ont pu être relus"),
                                   std::nullopt, replaceError);
    if (!note.isEmpty())
        damageNotes_ << note;
}

void StudiesStore::removeTagFromStudies(const QUuid& tagID) {
    bool changed = false;
    // Removes every occurrence of the tag; when no study had it, nothing is written or signalled.
    for (IndexEntry& entry : indexCache_) {
        if (entry.tagIDs.removeAll(tagID) > 0)
            changed = true;
    }
    if (!changed)
        return;
    saveIndex();
    applyIndex();
}

std::optional<StudiesStore::StudyMetaRecord> StudiesStore::metaRecord(const StudyEntry& entry) {
    if (!metaLoaded_) {
        // Set before the read, so a file that is absent or does not decode is not tried again at
        // every request.
        metaLoaded_ = true;
        if (const auto bytes = readWholeFile(filePath(studyfiles::metaFileName))) {
            if (auto records = studyfiles::decodeMeta(*bytes))
                metaCache_ = std::move(*records);
        }
    }
    const auto found = metaCache_.constFind(entry.id);
    // A record computed before the study's last change is stale and counts as none; one of exactly
    // the same instant is accepted.
    if (found == metaCache_.cend() || found->computedAt < entry.modifiedAt)
        return std::nullopt;
    return *found;
}

void StudiesStore::storeMetaRecord(StudyMetaRecord record, const QUuid& studyID) {
    metaCache_.insert(studyID, std::move(record));
    // A write is already on its way and will take this record along, since it encodes the whole
    // cache when it runs.
    if (metaSaveScheduled_)
        return;
    metaSaveScheduled_ = true;
    // From the first record of a burst, so that a list filling hundreds of
    // records writes once and soon.
    QTimer::singleShot(metaWriteDelayMs, [store = QPointer<StudiesStore>(this)] {
        // Nothing left when flushMeta wrote in the meantime.
        if (!store || !store->metaSaveScheduled_)
            return;
        store->metaSaveScheduled_ = false;
        store->writeMeta();
    });
}

void StudiesStore::writeMeta() {
    const std::optional<QByteArray> bytes = studyfiles::encodeMeta(metaCache_);
    if (bytes && writeFileAtomically(filePath(studyfiles::metaFileName), *bytes)) {
        // A write that succeeds rearms the message. While writes go on failing it is shown once,
        // not after each burst of records.
        metaWriteFailureReported_ = false;
        return;
    }
    if (metaWriteFailureReported_)
        return;
    metaWriteFailureReported_ = true;
    toastError(QStringLiteral("Les réglages des études n'ont pas pu être enregistrés"));
}

void StudiesStore::flushMeta() {
    if (!metaSaveScheduled_)
        return;
    // Lowered before writing, so that the timer still running finds nothing to do.
    metaSaveScheduled_ = false;
    writeMeta();
}

QUuid StudiesStore::studyID(const QString& fileName) {
    // The first 16 of SHA-1's 20 bytes make the id, so one file name gives the same id at every
    // start with nothing stored. A name that differs only in case is another study.
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1);
    return QUuid::fromRfc4122(digest.left(16));
}

std::optional<QString> StudiesStore::readHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wholeFile(path);
    const QByteArray bytes = file.read(headerLimit);
    file.close();
    std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        return wholeFile(path);
    // Enough when the header ends within the chunk, or when fewer bytes came than were asked for,
    // as the file is then complete. Otherwise the header runs on and the whole file is read.
    if (text->contains(QStringLiteral("\n\n")) || bytes.size() < headerLimit)
        return text;
    return wholeFile(path);
}

std::optional<QString> StudiesStore::headerTitle(const QString& header) {
    for (const QString& piece : beforeBlankLine(header).split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimSpacesAndTabs(piece);
        // A matching line without two quotes is passed over. An empty value is returned as it is,
        // and `entryFor` then uses the file name.
        if (!line.startsWith(QLatin1String("[Event")))
            continue;
        if (auto value = quoted(line))
            return value;
    }
    return std::nullopt;
}

std::optional<chess::Color> StudiesStore::headerStudyColor(const QString& header) {
    QString text = beforeBlankLine(header);
    // Other line separators become newlines only after the header was cut off, so the empty lines
    // that "\r\n" turns into cannot end it early; the split then skips them.
    for (QChar separator :
         {QChar(u'\r'), QChar(0x2028), QChar(0x2029), QChar(0x85), QChar(0x0B), QChar(0x0C)})
        text.replace(separator, u'\n');
    for (const QString& piece : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimSpacesAndTabs(piece);
        if (!line.startsWith(QLatin1String("[StudyColor")))
            continue;
        const std::optional<QString> value = quoted(line);
        if (!value)
            continue;
        // Only the first letter counts, in either case: "White" and "w" both mean white. Any other
        // value is ignored and the search goes on with the next line.
        const QString lower = value->toLower();
        if (lower.startsWith(u'w'))
            return chess::Color::white;
        if (lower.startsWith(u'b'))
            return chess::Color::black;
    }
    return std::nullopt;
}

} // namespace corvane
