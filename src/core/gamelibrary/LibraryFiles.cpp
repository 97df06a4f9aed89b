/*
 * Reads the library folder at start-up and settles what happens when a file is missing, empty,
 * locked or damaged. readFolder gathers contents and findings into a Reading without touching any
 * object; install takes that in on the object, warns the user and has damaged bytes copied aside.
 * After that ensureRecoveryCopy is the gate before a save: it returns false while a copy is still
 * owed, and keeps the bytes for the next try. The date backfill ids and the orphan signature are
 * also written from here.
 */
#include "core/gamelibrary/LibraryFiles.h"

#include "core/library/LibraryGamesJson.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/CountText.h"
#include "core/util/JsonCoding.h"
#include "core/util/SHA256Portable.h"
#include "core/util/ToastSink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace corvane {

namespace {

const QString gamesFileName = QStringLiteral("games.json");
const QString foldersFileName = QStringLiteral("folders.json");
const QString legacyFoldersFileName = QStringLiteral("collections.json");
const QString smartFoldersFileName = QStringLiteral("smartFolders.json");
const QString backfillFileName = QStringLiteral("dateBackfillAttempted.json");
const QString orphanSignatureFileName = QStringLiteral("analysisOrphanSignature.txt");

const QString partialGamesMessage =
    QStringLiteral("Certaines parties sont illisibles. Le fichier original est conservé pour récupération ; "
                   "les parties lisibles restent disponibles.");
const QString unreadableGamesMessage =
    QStringLiteral("Les parties de la bibliothèque sont illisibles. Le fichier original est conservé pour "
                   "récupération.");
const QString gamesFileLockedMessage =
    QStringLiteral("Impossible de lire le fichier des parties. L’enregistrement de la bibliothèque est "
                   "suspendu pour protéger le fichier original.");
const QString recoveryCopyFailedMessage =
    QStringLiteral("Impossible de créer la copie de récupération. L’enregistrement de la bibliothèque est "
                   "suspendu pour protéger le fichier original.");

// Strict: one bad record rejects the whole list, unlike decodeGames, which keeps the records it
// can read.
template <class Record> std::optional<QList<Record>> decodeArray(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Record> records;
    for (const QJsonValue& value : document.array()) {
        auto record = Record::fromJson(value);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

template <class Record> std::optional<QList<Record>> loadArray(const QString& path) {
    return CodableFileStore::load<QList<Record>>(
        path, [](const QByteArray& bytes) { return decodeArray<Record>(bytes); });
}

} // namespace

LibraryFiles::LibraryFiles(std::optional<QString> folder) {
    folder_ = folder ? *folder : QDir(appDataDirectory()).filePath(QStringLiteral("Library"));
    // A folder that cannot be made shows up as the first save's failure.
    QDir().mkpath(folder_);
    removeInterruptedSavesIn(folder_);
}

QString LibraryFiles::filePath(const QString& name) const {
    return QDir(folder_).filePath(name);
}

namespace {

// The backup's games when it reads whole and holds some.
std::optional<QList<LibraryGame>> readBackupGames(const QString& path) {
    QFile file(path + QStringLiteral(".bak"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    LibraryFiles::GamesDecodeOutcome outcome = LibraryFiles::decodeGames(bytes);
    // A partial backup is refused like an empty one, so the library never opens from a copy with
    // games missing from its array.
    if (outcome.kind != LibraryFiles::GamesDecodeKind::intact || outcome.games.isEmpty())
        return std::nullopt;
    return std::move(outcome.games);
}

void readGames(const QString& path, LibraryFiles::Reading& reading) {
    using Fault = LibraryFiles::GamesFileFault;
    // Changes nothing when the backup is of no use: contents.games then stays absent and no backup
    // is announced.
    const auto fromBackup = [&](Fault fault) {
        if (auto games = readBackupGames(path)) {
            // The count is taken before the next line moves the games away.
            reading.gamesFromBackup = LibraryFiles::Reading::BackupOpened{fault, games->size()};
            reading.contents.games = std::move(*games);
        }
    };
    QFile file(path);
    if (!file.exists()) {
        fromBackup(Fault::missing);
        return;
    }
    // False until the decode proves the file whole, so the locked and empty exits below also keep
    // it from being copied over the backup. A missing file leaves it true, having nothing to copy.
    reading.gamesFileWhole = false;
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            bytes.reset();
    }
    if (!bytes) {
        // What the file holds is unknown rather than bad, so the backup is not opened in its
        // place; install suspends saving instead.
        reading.gamesFileLocked = true;
        return;
    }
    // Never written so by a save, which writes "[]" for no games: a write cut short.
    if (bytes->isEmpty()) {
        fromBackup(Fault::empty);
        return;
    }
    LibraryFiles::GamesDecodeOutcome outcome = LibraryFiles::decodeGames(*bytes);
    reading.gamesKind = outcome.kind;
    reading.gamesFileWhole = outcome.kind == LibraryFiles::GamesDecodeKind::intact;
    // Kept for a partial file too, since the next save would drop what could not be read. With 500
    // records of which 3 fail, 497 games are installed and the full original bytes are set aside;
    // the backup is not consulted.
    if (outcome.kind != LibraryFiles::GamesDecodeKind::intact)
        reading.damagedGames = std::move(*bytes);
    if (outcome.kind != LibraryFiles::GamesDecodeKind::unreadable)
        reading.contents.games = std::move(outcome.games);
    else
        fromBackup(Fault::unreadable);
}

void readSmartFolders(const QString& path, LibraryFiles::Reading& reading) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Blank text and damaged text both give no list, but only the damaged kind has bytes worth
    // keeping; a file of spaces counts as absent.
    reading.contents.smartFolders = decodeArray<SmartFolder>(bytes);
    // The next save writes over it: a copy is kept aside first.
    if (!reading.contents.smartFolders && !bytes.trimmed().isEmpty())
        reading.damagedSmartFolders = bytes;
}

} // namespace

LibraryFiles::Reading LibraryFiles::readFolder(const QString& folder) {
    const QDir dir(folder);
    Reading reading;
    reading.contents.folders = loadArray<GameFolder>(dir.filePath(foldersFileName));
    // The older file name is tried only when folders.json gave no list.
    if (!reading.contents.folders)
        reading.contents.folders = loadArray<GameFolder>(dir.filePath(legacyFoldersFileName));
    readGames(dir.filePath(gamesFileName), reading);
    readSmartFolders(dir.filePath(smartFoldersFileName), reading);

    QFile signature(dir.filePath(orphanSignatureFileName));
    // Stays absent when the file cannot be opened, which tells a signature never stored from one
    // that was read.
    if (signature.open(QIODevice::ReadOnly))
        reading.orphanSignature = QString::fromUtf8(signature.readAll()).trimmed();

    const auto attempted = CodableFileStore::load<QSet<QUuid>>(
        dir.filePath(backfillFileName), [](const QByteArray& bytes) -> std::optional<QSet<QUuid>> {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            if (!document.isArray())
                return std::nullopt;
            return json::uuidSetValue(document.array());
        });
    // With nothing readable, no game counts as attempted.
    reading.dateBackfillAttempted = attempted.value_or(QSet<QUuid>());
    return reading;
}

LibraryFiles::Contents LibraryFiles::install(Reading reading) {
    loadedOrphanSignature_ = std::move(reading.orphanSignature);
    dateBackfillAttempted_ = std::move(reading.dateBackfillAttempted);
    if (reading.gamesFileLocked) {
        // Saving stays suspended until retryUnreadableGamesFile either reads the file or finds it
        // gone.
        unreadableGamesFile_ = true;
        toastWarning(gamesFileLockedMessage);
    }
    gamesFileWhole_ = reading.gamesFileWhole;
    if (reading.damagedGames) {
        pendingRecoveryData_ = std::move(reading.damagedGames);
        // The result can be ignored: after a failed copy the bytes stay pending, isSavingSuspended
        // stays true, and the next call tries again.
        ensureRecoveryCopy();
        // When the backup was opened, the message further down already tells of the damage, so the
        // user gets one warning and not two.
        if (!reading.gamesFromBackup)
            toastWarning(reading.gamesKind == GamesDecodeKind::partial ? partialGamesMessage
                                                                       : unreadableGamesMessage);
    }
    // Longer than a warning's 3 s: it names the copy opened and its count, to be read whole.
    if (reading.gamesFromBackup)
        showToast(backupOpenedMessage(reading.gamesFromBackup->fault, reading.gamesFromBackup->games),
                  ToastLevel::warning, QStringLiteral("exclamationmark.triangle.fill"), 6);
    if (reading.damagedSmartFolders) {
        pendingSmartFoldersRecovery_ = std::move(reading.damagedSmartFolders);
        ensureRecoveryCopy();
    }
    return std::move(reading.contents);
}

LibraryFiles::GamesDecodeOutcome LibraryFiles::decodeGames(const QByteArray& bytes) {
    // The whole-file decoder goes first; the slower walk through single records is only needed
    // when it refuses the bytes.
    if (auto games = LibraryGamesJson::decode(bytes))
        return {GamesDecodeKind::intact, std::move(*games)};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The default outcome is unreadable with no games, which sends readGames to the backup.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    const QJsonArray array = document.array();
    GamesDecodeOutcome outcome;
    outcome.games.reserve(array.size());
    for (const QJsonValue& value : array)
        if (auto game = LibraryGame::fromJson(value))
            outcome.games.push_back(std::move(*game));
    // Of 3 records, 3 read give intact, 2 give partial and 0 give unreadable. An empty array
    // compares 0 with 0 and is intact, so a library without games is not taken for a damaged one.
    if (outcome.games.size() == array.size())
        outcome.kind = GamesDecodeKind::intact;
    else
        outcome.kind = outcome.games.isEmpty() ? GamesDecodeKind::unreadable : GamesDecodeKind::partial;
    return outcome;
}

QString LibraryFiles::backupOpenedMessage(GamesFileFault fault, qsizetype games) {
    const QString reason = fault == GamesFileFault::missing ? QStringLiteral("est introuvable")
                           : fault == GamesFileFault::empty ? QStringLiteral("est vide")
                                                            : QStringLiteral("est illisible");
    QString message =
        QStringLiteral("Le fichier des parties « games.json » %1 : la bibliothèque a été ouverte "
                       "depuis sa copie de sauvegarde « games.json.bak » (%2).")
            .arg(reason, countText(games, u"partie", u"parties"));
    // Missing and empty files have no bytes to set aside, so only this fault promises a copy.
    if (fault == GamesFileFault::unreadable)
        message += QStringLiteral(" Le fichier endommagé est conservé pour récupération.");
    return message;
}

QString LibraryFiles::recoveryCopyPath(const QByteArray& bytes) const {
    return damagedCopyPath(filePath(gamesFileName), bytes);
}

// True once the file no longer stands in the way, because it is gone or could be read at last.
// Bytes read here are not decoded; they become pendingRecoveryData_, even if they are whole.
bool LibraryFiles::retryUnreadableGamesFile() {
    QFile file(filePath(gamesFileName));
    if (!file.exists()) {
        unreadableGamesFile_ = false;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    unreadableGamesFile_ = false;
    // Never loaded, so it is kept aside before the library in memory replaces it.
    if (!bytes.isEmpty())
        pendingRecoveryData_ = bytes;
    return true;
}

bool LibraryFiles::ensureRecoveryCopy() {
    // Must come first: a successful retry may fill pendingRecoveryData_, which the last step then
    // copies within the same call. Until it succeeds nothing else is tried and the caller must not
    // write.
    if (unreadableGamesFile_ && !retryUnreadableGamesFile()) {
        toastError(gamesFileLockedMessage);
        return false;
    }
    if (pendingSmartFoldersRecovery_) {
        if (!keepDamagedCopy(filePath(smartFoldersFileName), *pendingSmartFoldersRecovery_)) {
            toastError(recoveryCopyFailedMessage);
            return false;
        }
        // Cleared only after its copy succeeded, so a failure on the games below does not make
        // this one be copied again.
        pendingSmartFoldersRecovery_.reset();
    }
    if (!pendingRecoveryData_)
        return true;
    if (!keepDamagedCopy(filePath(gamesFileName), *pendingRecoveryData_)) {
        toastError(recoveryCopyFailedMessage);
        return false;
    }
    // From here isSavingSuspended is false again, the unread file having been dealt with above.
    pendingRecoveryData_.reset();
    return true;
}

void LibraryFiles::saveDateBackfillAttempted() {
    writeDateBackfillAttempted(folder_, dateBackfillAttempted_);
}

void LibraryFiles::writeDateBackfillAttempted(const QString& folder, const QSet<QUuid>& ids) {
    QJsonArray array;
    // A set has no fixed order, so the ids may be written in a different one each time; readFolder
    // puts them back into a set.
    for (const QUuid& id : ids)
        array.append(json::uuidText(id));
    CodableFileStore::writeAtomically(QDir(folder).filePath(backfillFileName),
                                      QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString LibraryFiles::orphanSignature(const QSet<QString>& keys) {
    // Sorted because a QSet's iteration order can differ between runs; otherwise the same keys
    // could give another signature. The keys b and a are hashed as "a|b" whichever comes out
    // first.
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    return SHA256Portable::hexDigest(sorted.join(u'|').toUtf8()).left(32);
}

void LibraryFiles::storeOrphanSignature(const QString& signature) {
    writeFileAtomically(filePath(orphanSignatureFileName), signature.toUtf8());
    // Kept in step, so loadedOrphanSignature() answers with the latest value and not the one found
    // at start-up.
    loadedOrphanSignature_ = signature;
}

} // namespace corvane
