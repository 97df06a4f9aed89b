#pragma once

#include "concurrency/Hook.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyFolderFiles.h"
#include "core/studies/StudyPositionIndex.h"

#include <QByteArray>
#include <QCollator>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class QFileInfo;

namespace corvane {

class GameDocument;

// Names as file browsers order them: digit runs by their value, "Dossier 2"
// before "dossier 10"; the rest by the collator (case-insensitive where the callers set it).
int compareAsFileBrowsers(const QCollator& collator, QStringView a, QStringView b);

// The study files of one folder, one PGN file per study, listed as entries,
// with their organisation (folder, tags, manual order) and the list metadata
// kept in JSON files beside them. Main thread only.
class StudiesStore : public QObject {
    Q_OBJECT
  public:
    using IndexEntry = StudyIndexEntry;
    using StudyMetaRecord = ::corvane::StudyMetaRecord;
    using PendingFiling = ::corvane::PendingFiling;

    // The given folder, else "Studies" in the data folder; the folder is made
    // when it can be, and the studies an interrupted install left waiting are
    // filed. A damaged organisation file is kept aside at once, what it still
    // holds is kept and the user is told, in one toast.
    StudiesStore(std::optional<QString> folder, bool positionIndexEnabled, QObject* parent = nullptr);

    const QString& folder() const { return folder_; }
    RepertoirePerformance& drillState() { return *drillState_; }
    StudyPositionIndex& positionIndex() { return positionIndex_; }

    // A write of a list with the same studies notifies nobody.
    const QList<StudyEntry>& entries() const { return entries_; }
    void setEntries(QList<StudyEntry> entries);

    // Makes the folder and its parents; a failure is ignored (later reads and writes report it).
    void ensureFolder();
    // Lists the folder again (every visible ".pgn" file, by title), then
    // reads the organisation and the folder list and applies them.
    void reload();

    // What a file gave at the last listing (title and colour from its header,
    // id, path, date), kept while its date and size hold.
    struct ListedFile {
        qint64 size = 0;
        StudyEntry entry;
    };
    // The store as a listing made on another thread starts from.
    struct ListingBase {
        QString folder;
        QHash<QString, ListedFile> listed;
        quint64 generation = 0;
    };
    // The folder's files as reload reads them, sorted by title, not yet filed.
    struct Listing {
        QList<StudyEntry> entries;
        QHash<QString, ListedFile> listed;
        bool reread = false;
        quint64 generation = 0;
    };
    ListingBase listingBase() const { return {folder_, listed_, generation_}; }
    // Reads files only: safe on any thread, so thousands of new files need not
    // be read on the UI thread.
    static Listing list(const ListingBase& base);
    // Called with the folder as each listing begins, on the thread that makes
    // it. Tests install one to see where listings run.
    static Hook<void(const QString& folder)>& listingStarted();
    // Ends a reload with a listing made elsewhere; when the store's studies
    // changed since its base was taken, lists again here instead.
    void adopt(Listing listing);
    StudyEntry entryForFile(const QString& path) const;
    // Whether adopt would take the listing as it is, rather than list again here.
    bool isCurrent(const Listing& listing) const { return listing.generation == generation_; }

    // ---- Study files ------------------------------------------------------
    // Failures throw what the PGN reader throws, or PGNFileError with the
    // system's text; the lists and caches stay as they were.

    // The first game of the study's file, read afresh, clean, tied to the entry's file.
    std::shared_ptr<GameDocument> parseStudyFile(const StudyEntry& entry) const;
    // The same from a file's path: safe on any thread.
    static std::shared_ptr<GameDocument> readStudyFile(const QString& path);
    // The same object while the file has not changed since it was read.
    std::shared_ptr<GameDocument> document(const StudyEntry& entry);
    // Keeps a document read elsewhere (readStudyFile, moved to this thread)
    // as the entry's, so that what is read on another thread is not read again here.
    void keepDocument(const StudyEntry& entry, std::shared_ptr<GameDocument> document);
    // Writes the study into the folder: over its own file when that lies
    // there, else under a free name from its title. The document is then
    // clean and tied to the file written, whose path is returned.
    QString save(GameDocument& document, bool reloadAll);
    // The file first; only once it is gone, its index entry, snapshots,
    // drill state and indexed positions.
    void deleteStudy(const StudyEntry& entry);
    // A new title and the file name it gives; what is keyed by the study follows the new name.
    void renameStudy(const StudyEntry& entry, const QString& title);
    // Rewrites the "StudyColor" header; none removes it.
    void setStudyColor(std::optional<chess::Color> color, const StudyEntry& entry);
    // The file lies directly in this store's folder.
    bool holdsFile(const QString& path) const;

    // A file stem from a title: the nine characters file systems refuse
    // become spaces, the ends are trimmed, then leading dots (a hidden file
    // would drop out of the list) and control characters become "_".
    static QString sanitizedFileName(const QString& title);
    // The first free "<stem>.pgn", "<stem> 2.pgn"… in the folder; the
    // study's own file counts as free.
    QString uniqueFileURL(const QString& title, const std::optional<QString>& ownFile = std::nullopt) const;

    // The folder tree as read from "study-folders.json"; operations on it write the file.
    const QList<StudyFolder>& studyFolders() const { return studyFolders_; }
    void setStudyFolders(QList<StudyFolder> folders);
    // A failure is shown as a toast, or given to `error`; the folders stay in memory.
    bool saveFolders(QString* error = nullptr);

    // ---- Folder tree --------------------------------------------------------
    // A parent naming no folder lists its folder at the root. Walks stop on a
    // cycle, so a hand-edited file cannot hang them. Each change writes the file.

    // By manual position, then by name as file browsers sort (digit runs by value).
    QList<StudyFolder> childFolders(const std::optional<QUuid>& parentID) const;
    // A blank name becomes "Sans titre"; an unknown parent makes a root folder.
    StudyFolder createFolder(const QString& name, const std::optional<QUuid>& parentID);
    // Reuses a folder of exactly that name under the same parent, else makes
    // it; blank names are skipped. Gives the deepest folder, or `parentID`.
    std::optional<QUuid> ensureFolderPath(const QStringList& names, const std::optional<QUuid>& parentID);
    // ensureFolderPath for each path, in order, with one write of the folder
    // file and one announcement: a write per folder grows with the square of the folders.
    QList<std::optional<QUuid>> ensureFolderPaths(const QList<QStringList>& paths,
                                                  const std::optional<QUuid>& parentID);
    // ensureFolderPaths from the root worked out on another thread, from the
    // folders as they were then, the folder file encoded there too: thousands
    // of folders take longer to encode than a turn of the UI thread may.
    struct FolderPathsPlan {
        QList<StudyFolder> base;
        QList<QStringList> paths;
        QList<StudyFolder> folders;
        QList<std::optional<QUuid>> found;
        bool created = false;
        QByteArray bytes;
    };
    static FolderPathsPlan planFolderPaths(QList<StudyFolder> base, QList<QStringList> paths);
    // The plan's work when the folders are still those it started from, else
    // ensureFolderPaths(plan.paths) done here. A write failure goes to `error`
    // when given, else to a toast.
    QList<std::optional<QUuid>> ensureFolderPaths(FolderPathsPlan plan, QString* error = nullptr);
    // A blank name changes nothing.
    void renameFolder(const QUuid& folderID, const QString& name);
    // Refused into itself or below itself.
    void moveFolder(const QUuid& folderID, const std::optional<QUuid>& parentID);
    // Its sub-folders and studies move up one level; no study file is removed.
    void deleteFolder(const QUuid& folderID);
    // Positions from 0, a repeated id taking its last; writes only on a change.
    void setFolderOrder(const QList<QUuid>& folderIDs);
    // Never holds the folder itself.
    QSet<QUuid> descendants(const QUuid& folderID) const;
    std::vector<StudyEntry> studiesInFolderTree(const QUuid& folderID) const;
    // "A / B / C", root first; "" for none.
    QString folderPath(const std::optional<QUuid>& folderID) const;
    // "B/C" below the ancestor, for the folders of an export: a "/" in a name
    // becomes "-", and a name that would climb out ("." or "..") becomes "_".
    QString relativeFolderPath(const QUuid& folderID, const QUuid& ancestorID) const;
    std::optional<QString> folderName(const QUuid& folderID) const;

    // Organisation index: study id → folder, tags and manual position. An
    // entry whose file has gone is kept. Every change is written at once and
    // copied into `entries` without reordering them.
    const QHash<QUuid, IndexEntry>& indexCache() const { return indexCache_; }
    // A missing or unreadable file empties the index. A damaged one is kept
    // aside and told; its readable entries become the index when it held
    // none, else the index stays as it is and is written over the file.
    void loadIndex();
    // A failure is shown as a toast, or given to `error`; the change stays in memory.
    bool saveIndex(QString* error = nullptr);
    void applyIndex();
    // None takes the study out of any folder; the folder id is not checked.
    void moveStudy(const std::optional<QUuid>& folderID, const QUuid& studyID);
    // Positions from 0 in list order, a repeated id ending at its last one;
    // studies not listed keep theirs.
    void setStudyOrder(const QList<QUuid>& studyIDs);
    void addTag(const QUuid& tagID, const QUuid& studyID);
    struct StudyFiling {
        QUuid studyID;
        bool moves = false;
        std::optional<QUuid> folderID;
        QList<QUuid> tagIDs;
    };
    // moveStudy (when `moves`) and addTag for each, with one write of the
    // index, none when nothing changes: a write per study grows with the store.
    // False when the write failed; its reason goes to `error` when given, else to a toast.
    bool fileStudies(const QList<StudyFiling>& filings, QString* error = nullptr);

    // ---- Studies waiting for their folder and tags ----------------------------
    // Long work (a pack install) records what it is to file before it writes
    // the files; the store files what was written whenever it opens. Every
    // function here that reads or writes the record file is safe on any thread.

    // A store folder's record file, read record by record.
    struct PendingFilingFile {
        // The records that can be read, in file order.
        QList<PendingFiling> records;
        // The file's bytes, when some of it could not be read: they are kept
        // aside before the file is written again.
        std::optional<QByteArray> damaged;
        qsizetype unreadable = 0;
    };
    static PendingFilingFile readPendingFiling(const QString& folder);
    // The records that can be read; none when there is no record file.
    static QList<PendingFiling> pendingFiling(const QString& folder);
    // Takes `drop` out of the records waiting and puts `add` after the rest, in
    // one synced write, the file removed when nothing is left; records another
    // work added meanwhile stay. False, with the French reason in `error`, when
    // it could not be written. `waiting`, when given, receives the records as
    // they were. A damaged file is kept aside first, and `setAside` then tells of it.
    static bool replacePendingFiling(const QString& folder, const QList<PendingFiling>& drop,
                                     const QList<PendingFiling>& add, QString& error,
                                     QList<PendingFiling>* waiting = nullptr, QString* setAside = nullptr);
    // The records' folder paths, each once, in the order their first records
    // give: the paths a FolderPathsPlan for them is made of.
    static QList<QStringList> folderPathsOf(const QList<PendingFiling>& records);
    // Each record's study goes into the folder its path names (made from the
    // root as needed; a record without a path, into its folder while that is
    // there) and gets its tags, with one write of each organisation file. A
    // record cut from its lot files nothing. False when one could not be
    // written: its reason goes to `error` when given, else to a toast.
    bool fileRecords(const QList<PendingFiling>& records, QString* error = nullptr);
    // A lot whose import was cut, as the store found it when it opened: its
    // exercises written were filed, the others wait for the source to be imported again.
    struct InterruptedLot {
        QUuid folderID;
        int filed = 0;
        int missing = 0;
    };
    const QList<InterruptedLot>& interruptedLots() const { return interruptedLots_; }

    // fileRecords worked out on another thread, from the folders and the index
    // as they were, the files encoded there too: filing and encoding thousands
    // of studies take longer than a turn of the UI thread may.
    struct Organisation {
        QList<StudyFolder> folders;
        QHash<QUuid, IndexEntry> index;
    };
    Organisation organisation() const { return {studyFolders_, indexCache_}; }
    struct FilingPlan {
        Organisation base;
        FolderPathsPlan folders;
        QHash<QUuid, IndexEntry> index;
        bool indexChanged = false;
        QByteArray indexBytes;
    };
    static FilingPlan planFiling(Organisation base, const QList<PendingFiling>& records);
    // Neither the folders nor the index changed since the plan's base was taken.
    bool isCurrent(const FilingPlan& plan) const;
    // The writes of the organisation files that a filing taken in memory still
    // needs, to be run on any thread; what the store let go of is freed with them.
    struct OrganisationWrites {
        std::optional<GuardedStudyFile::Write> folders;
        std::optional<GuardedStudyFile::Write> index;
        // False when one could not be written, with its French reason.
        bool run(QString& error);
        QHash<QUuid, IndexEntry> replacedIndex;
        QList<StudyEntry> replacedEntries;
        QHash<QString, ListedFile> replacedListing;
    };
    // Ends a reload with a listing and a filing made elsewhere, both current
    // (adopt and isCurrent tell): listeners see each study in its folder, told
    // once, and the files follow through the writes given back.
    OrganisationWrites adopt(Listing listing, FilingPlan filing);
    // Writes only when some study carried the tag.
    void removeTagFromStudies(const QUuid& tagID);

    // The study's list metadata when computed at or after its file's date;
    // the first call reads "studies-meta.json", once for the store's life.
    std::optional<StudyMetaRecord> metaRecord(const StudyEntry& entry);
    // Keeps the record; the file is written once, 400 ms after the first
    // record of a burst.
    void storeMetaRecord(StudyMetaRecord record, const QUuid& studyID);
    bool metaSaveScheduled() const { return metaSaveScheduled_; }
    // The first failure is shown, further ones only after a write succeeded.
    void writeMeta();
    // Writes a pending metadata write now; the application quits without waiting for it.
    void flushMeta();

    // The first 16 bytes of the SHA-1 of the file name's UTF-8 bytes.
    static QUuid studyID(const QString& fileName);
    // The leading header of a study file; none when it cannot be read as UTF-8.
    static std::optional<QString> readHeader(const QString& path);
    static std::optional<QString> headerTitle(const QString& header);
    static std::optional<chess::Color> headerStudyColor(const QString& header);

  signals:
    void entriesChanged();
    void studyFoldersChanged();

  private:
    QString filePath(const QString& name) const;
    void loadFolders();
    // One toast for what the store found damaged since it last told.
    void tellDamage();
    bool writeFolders(const QByteArray& bytes, QString* error);
    QList<std::optional<QUuid>> ensureFolderPaths(const QList<QStringList>& paths,
                                                  const std::optional<QUuid>& parentID, QString* error);
    // The files an interrupted install wrote get their folder and tags; run once, as the store opens.
    void completePendingFiling();
    // The renamed study's file takes its old file's entry's place, in title order.
    void replaceEntry(const QString& oldPath, const QString& path);
    void storeIndexEntry(const QUuid& studyID, IndexEntry entry);
    // True when some entry changed.
    bool applyIndexTo(QList<StudyEntry>& entries) const;
    static void writeStudyFile(const QString& path, const GameDocument& document);

    struct CachedDocument {
        QDateTime modifiedAt;
        std::shared_ptr<GameDocument> document;
    };
    struct FileStamp {
        // Invalid when the file could not be read.
        QDateTime modifiedAt;
        qint64 size = 0;
    };
    static FileStamp fileStamp(const QString& path);
    static StudyEntry entryFor(const QString& folder, const QString& fileName, const FileStamp& stamp);

    QString folder_;
    RepertoirePerformance* drillState_;
    StudyPositionIndex positionIndex_;
    QList<StudyEntry> entries_;
    QList<StudyFolder> studyFolders_;
    QHash<QUuid, IndexEntry> indexCache_;
    GuardedStudyFile indexFile_;
    // The bytes `indexCache_` was decoded from or last written as, while nothing changed it since.
    std::optional<QByteArray> indexBytes_;
    GuardedStudyFile foldersFile_;
    QStringList damageNotes_;
    QHash<QUuid, StudyMetaRecord> metaCache_;
    bool metaLoaded_ = false;
    bool metaSaveScheduled_ = false;
    bool metaWriteFailureReported_ = false;
    QHash<QUuid, CachedDocument> readCache_;
    QList<InterruptedLot> interruptedLots_;
    // By file name; a reload opens only the files changed since.
    QHash<QString, ListedFile> listed_;
    // Moves whenever the studies or their files change here: a listing from
    // an older base may miss what changed.
    quint64 generation_ = 0;
};

} // namespace corvane
