/*
 * Finds the studies in which a chess position occurs, from a map of position keys to occurrences
 * held in memory and saved as JSON in the store folder. refresh compares the stamp of each study
 * file with the stored one and reindexes changed studies one by one through the event loop, while
 * update takes a document already parsed. Both remove a study's old entries before adding new
 * ones, and leave the index dirty for a delayed write or a flush. Lookups do not load the file:
 * they find nothing until refresh, update or remove has done so.
 */
#include "core/studies/StudyPositionIndex.h"

#include "core/library/PositionIndexBuilder.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/positions/PositionKey.h"
#include "core/storage/CodableFileStore.h"
#include "core/studies/StudyFolderFiles.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <tuple>

#include <sys/stat.h>

namespace corvane {

namespace {

// The default parser of a study file: games after the first are ignored, and a file that yields no
// game gives null, which indexStudy treats as a failure.
std::shared_ptr<GameDocument> firstGameOf(const QString& file) {
    std::vector<std::shared_ptr<GameDocument>> documents =
        PGNDocumentImporter::importFile(QUrl::fromLocalFile(file));
    return documents.empty() ? nullptr : documents.front();
}

} // namespace

StudyPositionIndex::StudyPositionIndex(QString folder, bool enabled, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), enabled_(enabled), parseFile_(firstGameOf) {
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(defaultWriteDelayMs);
    connect(&writeTimer_, &QTimer::timeout, this, [this] { writeFile(); });
}

QString StudyPositionIndex::filePath() const {
    return QDir(folder_).filePath(QStringLiteral("positions-index.json"));
}

std::optional<QString> StudyPositionIndex::fileStamp(const QString& path) {
    // stat itself, fresh each time: QFileInfo's trip through local time was
    // most of a search's cost over thousands of studies. The same stamp.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 1700000000 s and 123456789 ns with 2048 bytes
    // give "1700000000123-2048". Stored stamps are compared as text, so a change to this form
    // would make refresh reindex the studies already stamped.
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return QString::number(modified) + u'-' + QString::number(std::max<qint64>(info.st_size, 0));
}

void StudyPositionIndex::setBuilding(bool building) {
    if (isBuilding_ == building)
        return;
    isBuilding_ = building;
    emit isBuildingChanged(building);
}

void StudyPositionIndex::setReady() {
    if (isReady_)
        return;
    isReady_ = true;
    emit isReadyChanged(true);
}

// Has to run before any change to the maps, since readFile replaces them whole and would wipe out
// what was added earlier.
void StudyPositionIndex::loadOnce() {
    if (loadedFromDisk_)
        return;
    // A failed read is not tried again: what it left is rebuilt from the studies.
    loadedFromDisk_ = true;
    readFile();
}

void StudyPositionIndex::readFile() {
    const std::optional<QByteArray> bytes = readWholeFile(filePath());
    if (!bytes)
        return;
    std::optional<StudyPositionIndexFile> file = studyfiles::decodePositionIndex(*bytes);
    if (!file)
        return;
    // The three are replaced together and only from a file that decoded, so no stamp vouches for
    // occurrences that were not read. Otherwise the maps stay empty and refresh finds no stamp to
    // match.
    occurrences_ = std::move(file->occurrences);
    stamps_ = std::move(file->stamps);
    truncated_ = std::move(file->truncated);
}

bool StudyPositionIndex::writeFile() {
    // A flush can come while the delayed write is still waiting; stopping the timer keeps the same
    // content from being written twice.
    writeTimer_.stop();
    StudyPositionIndexFile file;
    file.stamps = stamps_;
    file.truncated = truncated_;
    file.occurrences = occurrences_;
    // A failure keeps the index dirty: the next scheduled write or flush tries again.
    if (!CodableFileStore::writeAtomically(filePath(), studyfiles::encodePositionIndex(file)))
        return false;
    dirty_ = false;
    return true;
}

void StudyPositionIndex::scheduleWrite() {
    if (!enabled_ || !dirty_)
        return;
    // Starting a running timer begins its delay again, so a burst of changes ends in one write
    // after the last of them.
    writeTimer_.start();
}

void StudyPositionIndex::flush() {
    if (!enabled_ || !dirty_)
        return;
    writeFile();
}

void StudyPositionIndex::refresh(const QList<StudyEntry>& entries) {
    if (!enabled_) {
        setReady();
        return;
    }
    loadOnce();
    // One build at a time: a call made during a build changes nothing, and its entries wait for a
    // later refresh.
    if (isBuilding_)
        return;
    QSet<QUuid> listed;
    listed.reserve(entries.size());
    for (const StudyEntry& entry : entries)
        listed.insert(entry.id);
    QSet<QUuid> stale;
    // The ids are gathered first because remove erases from stamps_, which must not happen during
    // this walk.
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it)
        if (!listed.contains(it.key()))
            stale.insert(it.key());
    if (!stale.isEmpty())
        remove(stale, true);

    QList<StudyEntry> work;
    for (const StudyEntry& entry : entries) {
        const std::optional<QString> stamp = fileStamp(entry.fileURL);
        // Unreadable attributes: neither indexed nor forgotten.
        if (!stamp)
            continue;
        const auto stored = stamps_.constFind(entry.id);
        // A study is parsed again when it has no stamp or a different one: "1700000000123-2048"
        // against "1700000000123-2050" is enough.
        if (stored == stamps_.cend() || *stored != *stamp)
            work.append(entry);
    }
    if (work.isEmpty()) {
        setReady();
        scheduleWrite();
        return;
    }
    startBuild(std::move(work));
}

void StudyPositionIndex::startBuild(QList<StudyEntry> work) {
    // The number ties the queued steps to this build. The first step is queued too, so refresh
    // returns before any file is parsed.
    const quint64 generation = ++buildGeneration_;
    setBuilding(true);
    QTimer::singleShot(0, this,
                       [this, generation, work = std::move(work)] { buildStep(generation, work, 0); });
}

void StudyPositionIndex::buildStep(quint64 generation, QList<StudyEntry> work, qsizetype next) {
    // A step left over from an earlier build ends here, without touching the index or the building
    // flag.
    if (generation != buildGeneration_)
        return;
    if (next < work.size()) {
        indexStudy(work.at(next));
        // Back to the event loop between studies, so the window stays responsive.
        QTimer::singleShot(0, this, [this, generation, work = std::move(work), next]() mutable {
            buildStep(generation, std::move(work), next + 1);
        });
        return;
    }
    // Building is cleared before ready is announced, so a listener to isReadyChanged already sees
    // the build as over. The write is scheduled once here, since indexStudy asks for none.
    setBuilding(false);
    setReady();
    scheduleWrite();
}

void StudyPositionIndex::indexStudy(const StudyEntry& entry) {
    remove({entry.id}, false);
    std::shared_ptr<GameDocument> document;
    // An exception let through would leave buildStep before it queues the next study, and the
    // index would stay in its building state.
    try {
        document = parseFile_(entry.fileURL);
    } catch (...) {
        document = nullptr;
    }
    // Left without entries or stamp: every later refresh tries it again.
    if (!document)
        return;
    addDocument(*document, entry.id, entry.fileURL);
}

// Appends without looking for earlier entries, so callers remove the study first; otherwise its
// occurrences would be doubled.
void StudyPositionIndex::addDocument(const GameDocument& document, const QUuid& studyID,
                                     const QString& studyFile) {
    const PositionIndexBuilder::Result built =
        PositionIndexBuilder::build(document, studyID, PositionIndexBuilder::KeyForm::zobrist, entryLimit);
    for (const PositionIndexBuilder::Entry& entry : built.entries)
        occurrences_[entry.key].append(entry.occurrence);
    if (built.truncated)
        truncated_.insert(studyID);
    // Without a readable stamp the entries still serve lookups, but the study counts as changed at
    // the next refresh that can read its file.
    if (const std::optional<QString> stamp = fileStamp(studyFile))
        stamps_.insert(studyID, *stamp);
    else
        stamps_.remove(studyID);
    dirty_ = true;
}

// The stamp is read from studyFile, so the file should already hold this document: saving it
// afterwards changes the stamp and makes the next refresh parse the study again.
void StudyPositionIndex::update(const GameDocument& document, const QUuid& studyID,
                                const QString& studyFile) {
    if (!enabled_)
        return;
    loadOnce();
    remove({studyID}, false);
    addDocument(document, studyID, studyFile);
    scheduleWrite();
}

void StudyPositionIndex::remove(const QSet<QUuid>& studyIDs, bool scheduleWriteAfter) {
    if (!enabled_ || studyIDs.isEmpty())
        return;
    loadOnce();
    // Occurrences are grouped by position, not by study, so the whole map is walked whatever the
    // number of ids; passing several ids in one call costs a single walk. Keys left without
    // occurrences are dropped.
    for (auto it = occurrences_.begin(); it != occurrences_.end();) {
        QList<PositionOccurrence>& list = it.value();
        const bool touched =
            std::any_of(list.cbegin(), list.cend(), [&](const PositionOccurrence& occurrence) {
                return studyIDs.contains(occurrence.gameID);
            });
        if (touched)
            list.removeIf(
                [&](const PositionOccurrence& occurrence) { return studyIDs.contains(occurrence.gameID); });
        if (list.isEmpty())
            it = occurrences_.erase(it);
        else
            ++it;
    }
    for (const QUuid& id : studyIDs) {
        stamps_.remove(id);
        truncated_.remove(id);
    }
    dirty_ = true;
    if (scheduleWriteAfter)
        scheduleWrite();
}

// The key must be formed as in addDocument, from the Zobrist value, or nothing matches. The
// pointer leads into occurrences_ and holds only until the index next changes.
const QList<PositionOccurrence>* StudyPositionIndex::listAt(const QString& fen) const {
    if (!enabled_)
        return nullptr;
    const auto found = occurrences_.constFind(PositionKey::hex(PositionKey::canonical(fen).zobrist));
    if (found == occurrences_.cend() || found->isEmpty())
        return nullptr;
    return &*found;
}

QList<StudyPositionIndex::StudyHit> StudyPositionIndex::hits(const QString& fen) const {
    const QList<PositionOccurrence>* list = listAt(fen);
    if (!list)
        return {};
    QHash<QUuid, const PositionOccurrence*> best;
    QList<QUuid> order;
    for (const PositionOccurrence& occurrence : *list) {
        auto kept = best.find(occurrence.gameID);
        if (kept == best.end()) {
            best.insert(occurrence.gameID, &occurrence);
            order.append(occurrence.gameID);
            continue;
        }
        const PositionOccurrence& old = **kept;
        // The main line wins over a variation whatever the ply: ply 20 on the main line replaces
        // ply 8 in a variation. Between two of the same kind the smaller ply wins, and a tie keeps
        // the earlier one.
        const bool better = (occurrence.isMainLine() && !old.isMainLine()) ||
                            (occurrence.isMainLine() == old.isMainLine() && occurrence.ply < old.ply);
        if (better)
            *kept = &occurrence;
    }
    QList<StudyHit> result;
    result.reserve(order.size());
    for (const QUuid& id : order) {
        const PositionOccurrence& occurrence = *best.value(id);
        result.append(StudyHit{occurrence.gameID, occurrence.ply, occurrence.path, occurrence.san});
    }
    return result;
}

QList<std::pair<QString, QString>> StudyPositionIndex::movesInStudies(const QString& fen,
                                                                      const QList<QUuid>& studyIDs) const {
    const QList<PositionOccurrence>* list = listAt(fen);
    if (!list)
        return {};
    QHash<QUuid, qsizetype> place;
    // An id given twice takes its later place.
    for (qsizetype i = 0; i < studyIDs.size(); ++i)
        place.insert(studyIDs.at(i), i);
    std::vector<std::tuple<qsizetype, qint64, const PositionOccurrence*>> found;
    for (const PositionOccurrence& occurrence : *list) {
        const auto at = place.constFind(occurrence.gameID);
        if (at != place.cend())
            found.emplace_back(*at, occurrence.ply, &occurrence);
    }
    // Sorts by the caller's study order, then by ply: for studies B, A with B at plies 12 and 6
    // and A at 4, the result is B 6, B 12, A 4. Unlike hits, a study can appear several times.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    QList<std::pair<QString, QString>> result;
    result.reserve(qsizetype(found.size()));
    for (const auto& [index, ply, occurrence] : found)
        result.append({json::uuidText(occurrence->gameID), occurrence->san});
    return result;
}

std::optional<std::pair<qint64, std::optional<QString>>>
StudyPositionIndex::occurrence(const QString& fen, const QUuid& studyID, const QString& san) const {
    const QList<PositionOccurrence>* list = listAt(fen);
    if (!list)
        return std::nullopt;
    // Takes the first match in stored order, with no preference for the main line or a lower ply.
    for (const PositionOccurrence& occurrence : *list)
        if (occurrence.gameID == studyID && occurrence.san == san)
            return std::pair{occurrence.ply, occurrence.path};
    return std::nullopt;
}

} // namespace corvane
