/*
 * Keeps dated copies of study files, each operation deriving a folder from the study's base name
 * and reading that folder's metadata afresh. The directory listing decides which snapshots exist;
 * the metadata merely adds label, move count and date, so a lost record does not hide a copy.
 * Creating copies the file before recording it, and deleting removes the file before the record.
 * Restoring goes through creation first, so the current study is kept as a snapshot before it is
 * replaced. Errors in creating, restoring or deleting a copy are thrown through fail, while
 * metadata writes fail silently.
 */
#include "core/studies/StudySnapshotStore.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/StudyFolderFiles.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace corvane::StudySnapshotStore {

namespace {

const QString metaFileName = QStringLiteral("meta.json");
// Zero-padded with the largest unit first, so the ids sort by local time as plain text. The
// resolution is one second, which is why createSnapshot has to handle collisions.
const QString stampFormat = QStringLiteral("yyyy-MM-dd_HHmmss");

struct SnapshotMeta {
    std::optional<QString> label{};
    int moveCount = 0;
    QDateTime createdAt;
};
using MetaMap = QHash<QString, SnapshotMeta>;

[[noreturn]] void fail(const QString& message) {
    throw PGNFileError(message);
}

QString requireFolder(const QString& studyFile) {
    const std::optional<QString> folder = snapshotsFolder(studyFile);
    if (!folder)
        fail(QStringLiteral("Le nom de fichier « %1 » ne permet pas d'instantané.")
                 .arg(QFileInfo(studyFile).fileName()));
    return *folder;
}

// Nothing when a record lacks a member or any value has the wrong type.
std::optional<MetaMap> decodeMeta(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    MetaMap map;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject record = it->toObject();
        const std::optional<int> moveCount =
            json::integerValue<int>(record.value(QStringLiteral("moveCount")));
        const std::optional<double> createdAt = json::doubleValue(record.value(QStringLiteral("createdAt")));
        if (!moveCount || !createdAt || !std::isfinite(*createdAt))
            return std::nullopt;
        SnapshotMeta meta{.moveCount = *moveCount, .createdAt = json::dateFromReferenceSeconds(*createdAt)};
        const QJsonValue label = record.value(QStringLiteral("label"));
        // An absent label and a null one both mean unlabelled; a label of another type rejects the
        // whole map.
        if (!label.isUndefined() && !label.isNull()) {
            if (!label.isString())
                return std::nullopt;
            meta.label = label.toString();
        }
        map.insert(it.key(), std::move(meta));
    }
    return map;
}

// Dates are written as seconds from the reference date and an unset label is left out; decodeMeta
// relies on both, so the two functions must change together.
QByteArray encodeMeta(const MetaMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        QJsonObject record;
        if (it->label)
            record.insert(QStringLiteral("label"), *it->label);
        record.insert(QStringLiteral("moveCount"), it->moveCount);
        record.insert(QStringLiteral("createdAt"), json::secondsSinceReferenceDate(it->createdAt));
        object.insert(it.key(), record);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The metadata file of one study's folder, read once per operation; a damaged
// one reads as empty and is copied aside before it is written over.
class MetaFile {
  public:
    explicit MetaFile(const QString& folder) : file_(QDir(folder).filePath(metaFileName)) {
        const std::optional<QByteArray> bytes = file_.read();
        std::optional<MetaMap> decoded = bytes ? decodeMeta(*bytes) : std::nullopt;
        // An absent, unreadable or empty file just gives an empty map. Non-empty bytes that do not
        // decode also give an empty map but mark the file as damaged, which has to happen before
        // write() replaces it.
        file_.setDamaged(bytes && !bytes->isEmpty() && !decoded);
        if (decoded)
            map_ = std::move(*decoded);
    }
    MetaMap& map() { return map_; }
    // Failures are ignored: the copies stay listed without their records.
    void write() { file_.write(encodeMeta(map_), nullptr); }

  private:
    GuardedStudyFile file_;
    MetaMap map_;
};

// Counts the first game only. A file that cannot be imported gives 0 like an empty one, so a study
// with broken PGN can still be copied.
int mainLineLength(const QString& path) {
    try {
        const auto documents = PGNDocumentImporter::importFile(QUrl::fromLocalFile(path));
        return documents.empty() ? 0 : int(documents.front()->mainLine().size());
    } catch (const std::exception&) {
        return 0;
    }
}

QDateTime now() {
    return clock().callOr(QDateTime::currentDateTime());
}

} // namespace

// The function-local static is built on first use, so callers do not depend on initialisation
// order, and the returned reference stays valid for later replacement.
Hook<QDateTime()>& clock() {
    static Hook<QDateTime()> hook;
    return hook;
}

QString snapshotsRoot() {
    return QDir(appDataDirectory()).filePath(QStringLiteral("Studies/.snapshots"));
}

std::optional<QString> snapshotsFolder(const QString& studyFile) {
    // "Sicilienne.Najdorf.pgn" keeps its inner dot.
    const QString base = QFileInfo(studyFile).completeBaseName();
    // File names made mostly of dots end up here: ".pgn" has the base name "", "..pgn" has "." and
    // "...pgn" has "..".
    if (base.isEmpty() || base == u"." || base == u"..")
        return std::nullopt;
    return QDir(snapshotsRoot()).filePath(base);
}

StudySnapshot createSnapshot(const StudyEntry& entry, const std::optional<QString>& label) {
    const QString folder = requireFolder(entry.fileURL);
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Le dossier des instantanés n'a pas pu être créé : ") + folder);
    const QDateTime instant = now();
    const QString stamp = instant.toLocalTime().toString(stampFormat);
    // A second snapshot within the second (a restore takes one) is named after the first: "…-2".
    QString id = stamp;
    QString copy;
    // Tries the plain stamp, then "-2", "-3" and so on until a name is free. exists() follows
    // links and reports a dangling one as missing, hence the separate link test.
    for (int n = 2;; ++n) {
        copy = QDir(folder).filePath(id + QStringLiteral(".pgn"));
        if (!QFileInfo::exists(copy) && !QFileInfo(copy).isSymLink())
            break;
        id = stamp + QStringLiteral("-%1").arg(n);
    }
    QFile source(entry.fileURL);
    if (!source.copy(copy))
        fail(QStringLiteral("Copie de l'étude impossible : ") + source.errorString());
    // Counted on the copy rather than the study, so the number describes the file that was stored.
    const int moveCount = mainLineLength(copy);
    MetaFile meta(folder);
    // Inserting replaces a record left under the same id, for instance by a copy that was removed
    // by hand.
    meta.map().insert(id, SnapshotMeta{label, moveCount, instant});
    meta.write();
    return {id, copy, instant, label, moveCount};
}

QList<StudySnapshot> listSnapshots(const StudyEntry& entry) {
    const std::optional<QString> folder = snapshotsFolder(entry.fileURL);
    if (!folder)
        return {};
    MetaFile meta(*folder);
    const QFileInfoList files =
        QDir(*folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QList<StudySnapshot> snapshots;
    for (const QFileInfo& info : files) {
        // Compared in lower case so that ".PGN" copies are listed too; this test also leaves out
        // meta.json.
        if (info.suffix().toLower() != u"pgn")
            continue;
        StudySnapshot snapshot{.id = info.completeBaseName(), .fileURL = info.filePath()};
        const auto record = meta.map().constFind(snapshot.id);
        if (record != meta.map().cend()) {
            snapshot.label = record->label;
            snapshot.moveCount = record->moveCount;
            snapshot.createdAt = record->createdAt;
        } else {
            // Some file systems record no birth time; such a copy is dated now and so sorts near
            // the top.
            const QDateTime born = info.birthTime();
            snapshot.createdAt = born.isValid() ? born : now();
        }
        snapshots.push_back(std::move(snapshot));
    }
    // Snapshots with equal dates keep the name order of the directory listing.
    std::stable_sort(snapshots.begin(), snapshots.end(), [](const StudySnapshot& a, const StudySnapshot& b) {
        return a.createdAt > b.createdAt;
    });
    return snapshots;
}

void restoreSnapshot(const StudySnapshot& snapshot, const StudyEntry& entry) {
    // This copy takes a free name, so it cannot overwrite the snapshot being restored. It stays in
    // place even if a later step throws.
    createSnapshot(entry, restoreLabel);
    const std::optional<QByteArray> bytes = readWholeFile(snapshot.fileURL);
    if (!bytes)
        fail(QStringLiteral("L'instantané « %1 » ne peut pas être lu.").arg(snapshot.id));
    // Written beside the study, then renamed over it: the study is never missing.
    QString error;
    if (!writeFileAtomically(entry.fileURL, *bytes, std::nullopt, &error))
        fail(QStringLiteral("Restauration impossible : ") + error);
}

void deleteSnapshot(const StudySnapshot& snapshot, const StudyEntry& entry) {
    QFile file(snapshot.fileURL);
    if (!file.remove())
        fail(QStringLiteral("Suppression de l'instantané impossible : ") + file.errorString());
    const std::optional<QString> folder = snapshotsFolder(entry.fileURL);
    if (!folder)
        return;
    MetaFile meta(*folder);
    meta.map().remove(snapshot.id);
    meta.write();
}

void deleteAllSnapshots(const QString& studyFile) {
    if (const std::optional<QString> folder = snapshotsFolder(studyFile))
        QDir(*folder).removeRecursively();
}

void moveSnapshotsFolder(const QString& oldStudyFile, const QString& newStudyFile) {
    const std::optional<QString> from = snapshotsFolder(oldStudyFile);
    const std::optional<QString> to = snapshotsFolder(newStudyFile);
    // Equal folders mean that the base name did not change, as when a study only moves to another
    // directory, so there is nothing to rename.
    if (!from || !to || *from == *to || !QFileInfo(*from).isDir() || QFileInfo::exists(*to))
        return;
    QDir().rename(*from, *to);
}

} // namespace corvane::StudySnapshotStore
