#include "core/gamelibrary/PositionIndexStore.h"

#include "core/gamelibrary/LibraryGameStore.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/gamelibrary/LibrarySavePipeline.h"
#include "core/library/PositionIndexBuilder.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/positions/PositionKey.h"
#include "core/util/ToastSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <future>

namespace corvane {

namespace {

const QString indexRebuildMessage = QStringLiteral(
    "Index des positions en cours de reconstruction — les recherches seront complètes dans quelques "
    "secondes.");

// A parsed game's entries appended to the index; false when it has none.
bool appendIndexEntries(const GameDocument& document, const QUuid& gameID, LibraryPositionIndex& index) {
    const auto entries = PositionIndexStore::positionsOf(document, gameID);
    index.append(entries);
    return !entries.empty();
}

// A game's entries appended to the index; nothing for a game that does not parse.
void indexGame(const LibraryGame& game, LibraryPositionIndex& index) {
    if (const auto document = PGNDocumentImporter::tryParse(game.pgn))
        appendIndexEntries(*document, game.id(), index);
}

// The file's index when it was built from these games.
std::optional<LibraryPositionIndex> readIndexFile(const QString& path, const QList<LibraryGame>& games) {
    const qsizetype gamesCount = games.size();
    const QByteArray digest = PositionIndexFile::digestOf(games);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Mapped rather than copied: tens of megabytes of fresh memory cost more in
    // page faults than the decoding itself. A save replaces the file by renaming,
    // so the mapped one never changes under the reader.
    if (const qint64 size = file.size(); size > 0) {
        if (const uchar* mapped = file.map(0, size)) {
            auto index =
                PositionIndexFile::decodeCurrent(QByteArrayView(mapped, qsizetype(size)), gamesCount, digest);
            file.unmap(const_cast<uchar*>(mapped));
            return index;
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return PositionIndexFile::decodeCurrent(bytes, gamesCount, digest);
}

std::uint64_t keyOfFEN(const QString& fen) {
    return PositionKey::canonical(fen).zobrist;
}

} // namespace

struct PositionIndexStore::IndexRebuild {
    QList<LibraryGame> games;
    // Of `games`: the rebuild starts over when the library's moves change under it.
    qint64 movesVersion = 0;
    LibraryPositionIndex index;
    qsizetype next = 0;
    bool cancelled = false;
};

struct PositionIndexStore::IndexLoad {
    // The games the file was checked against: a read is of no use once they changed.
    qint64 movesVersion = 0;
    std::future<std::optional<LibraryPositionIndex>> result;
};

PositionIndexStore::PositionIndexStore(QString filePath, const LibraryGameStore& games,
                                       LibrarySavePipeline& saves, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), games_(games), saves_(saves) {}

PositionIndexStore::~PositionIndexStore() = default;

void PositionIndexStore::setBuildingIndex(bool building) {
    if (building == isBuildingIndex_)
        return;
    isBuildingIndex_ = building;
    emit isBuildingIndexChanged();
}

void PositionIndexStore::unload() {
    stopIndexWork();
    indexLoaded_ = false;
    index_.clear();
}

void PositionIndexStore::ensurePositionIndex() {
    if (indexLoaded_ || isBuildingIndex_)
        return;
    // Nothing to read for an empty library, nor when the file is not there.
    if (games_.games().isEmpty()) {
        indexLoaded_ = true;
        return;
    }
    if (QFile::exists(filePath_))
        startIndexLoad();
    else
        startPositionIndexRebuild();
}

void PositionIndexStore::ensurePositionIndexNow() {
    std::shared_ptr<IndexLoad> load = indexLoad_;
    stopIndexWork();
    if (indexLoaded_)
        return;
    indexLoaded_ = true;
    if (load ? installIndexLoad(*load) : loadPositionIndexFile())
        return;
    if (!games_.games().isEmpty()) {
        rebuildPositionIndexNow();
        indexDirty_ = true;
        saves_.scheduleSave();
    }
}

bool PositionIndexStore::loadPositionIndexFile() {
    auto index = readIndexFile(filePath_, games_.games());
    if (!index)
        return false;
    index_ = std::move(*index);
    indexLoaded_ = true;
    return true;
}

void PositionIndexStore::startIndexLoad() {
    setBuildingIndex(true);
    auto load = std::make_shared<IndexLoad>();
    load->movesVersion = games_.movesVersion();
    indexLoad_ = load;
    load->result = LibraryQueues::shared().index().submit([path = filePath_, games = games_.games(),
                                                           store = QPointer(this),
                                                           weak = std::weak_ptr<IndexLoad>(load)] {
        auto index = readIndexFile(path, games);
        // Back on the store's thread; a load dropped meanwhile is ignored there.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [store, weak] {
                    if (store)
                        if (auto load = weak.lock())
                            store->finishIndexLoad(load);
                },
                Qt::QueuedConnection);
        return index;
    });
}

void PositionIndexStore::finishIndexLoad(const std::shared_ptr<IndexLoad>& load) {
    if (load != indexLoad_)
        return;
    indexLoad_.reset();
    if (installIndexLoad(*load)) {
        setBuildingIndex(false);
        return;
    }
    // Unreadable or stale: rebuilt as when it is missing.
    if (games_.games().isEmpty()) {
        indexLoaded_ = true;
        setBuildingIndex(false);
        return;
    }
    startPositionIndexRebuild();
}

bool PositionIndexStore::installIndexLoad(IndexLoad& load) {
    std::optional<LibraryPositionIndex> index;
    try {
        index = load.result.get();
    } catch (const CancelledError&) {
        return false; // the reading thread is shutting down with the process
    }
    // A file that fitted the games of the read's start may not fit those of now,
    // even when their count is the same.
    if (!index || load.movesVersion != games_.movesVersion())
        return false;
    index_ = std::move(*index);
    indexLoaded_ = true;
    return true;
}

void PositionIndexStore::stopIndexWork() {
    if (indexRebuildTask_) {
        indexRebuildTask_->cancelled = true;
        indexRebuildTask_.reset();
    }
    indexLoad_.reset();
    setBuildingIndex(false);
}

void PositionIndexStore::rebuildPositionIndexNow() {
    index_.clear();
    for (const LibraryGame& game : games_.games())
        indexGame(game, index_);
    index_.squeeze();
}

void PositionIndexStore::startPositionIndexRebuild() {
    setBuildingIndex(true);
    showToast(indexRebuildMessage, ToastLevel::info, QStringLiteral("clock.arrow.circlepath"), 3);
    auto rebuild = std::make_shared<IndexRebuild>();
    rebuild->games = games_.games();
    rebuild->movesVersion = games_.movesVersion();
    indexRebuildTask_ = rebuild;
    QTimer::singleShot(0, this, [this, rebuild] { continueIndexRebuild(rebuild); });
}

void PositionIndexStore::continueIndexRebuild(std::shared_ptr<IndexRebuild> rebuild) {
    while (rebuild->next < rebuild->games.size()) {
        if (rebuild->cancelled)
            return;
        const qsizetype position = rebuild->next++;
        indexGame(rebuild->games[position], rebuild->index);
        if ((position + 1) % rebuildSliceGames == 0 && rebuild->next < rebuild->games.size()) {
            QTimer::singleShot(rebuildPause, this, [this, rebuild] { continueIndexRebuild(rebuild); });
            return;
        }
    }
    if (rebuild->cancelled)
        return;
    if (rebuild->movesVersion != games_.movesVersion()) {
        rebuild->games = games_.games();
        rebuild->movesVersion = games_.movesVersion();
        rebuild->index.clear();
        rebuild->next = 0;
        QTimer::singleShot(rebuildPause, this, [this, rebuild] { continueIndexRebuild(rebuild); });
        return;
    }
    index_ = std::move(rebuild->index);
    index_.squeeze();
    indexLoaded_ = true;
    indexRebuildTask_.reset();
    setBuildingIndex(false);
    indexDirty_ = true;
    saves_.scheduleSave();
}

void PositionIndexStore::removeFromPositionIndex(const QSet<QUuid>& gameIDs) {
    ensurePositionIndexNow();
    indexDirty_ = true;
    index_.removeGames(gameIDs);
}

std::vector<PositionIndexBuilder::Entry> PositionIndexStore::positionsOf(const GameDocument& document,
                                                                         const QUuid& gameID) {
    return PositionIndexBuilder::build(document, gameID, PositionIndexBuilder::KeyForm::hash, entryLimit)
        .entries;
}

void PositionIndexStore::indexPositions(std::vector<PositionIndexBuilder::Entry> positions) {
    index_.append(positions);
    indexDirty_ = true;
}

bool PositionIndexStore::indexDocument(const GameDocument& document, const QUuid& gameID) {
    if (!appendIndexEntries(document, gameID, index_))
        return false;
    indexDirty_ = true;
    return true;
}

// ---- Position queries -------------------------------------------------------------

QList<PositionIndexStore::PositionHit> PositionIndexStore::searchPosition(const QString& fen) {
    ensurePositionIndex();
    const QList<PositionOccurrence> found = index_.occurrences(keyOfFEN(fen)).toList();
    QHash<QUuid, const PositionOccurrence*> chosen;
    QList<QUuid> order;
    for (const PositionOccurrence& occurrence : found) {
        if (!games_.containsGame(occurrence.gameID))
            continue;
        auto it = chosen.find(occurrence.gameID);
        if (it == chosen.end()) {
            chosen.insert(occurrence.gameID, &occurrence);
            order.push_back(occurrence.gameID);
            continue;
        }
        const PositionOccurrence& current = **it;
        const bool better = (occurrence.isMainLine() && !current.isMainLine()) ||
                            (occurrence.isMainLine() == current.isMainLine() && occurrence.ply < current.ply);
        if (better)
            *it = &occurrence;
    }
    QList<PositionHit> hits;
    hits.reserve(order.size());
    for (const QUuid& id : order) {
        const PositionOccurrence& occurrence = *chosen.value(id);
        hits.push_back(PositionHit{games_.games()[*games_.positionOf(id)], occurrence.ply, occurrence.path,
                                   occurrence.san});
    }
    return hits;
}

PositionMatches PositionIndexStore::moveStats(const QString& fen, const std::optional<QUuid>& folderID,
                                              const std::optional<QString>& player, bool playerIsWhite) {
    ensurePositionIndex();
    const LibraryPositionIndex::Occurrences found = index_.occurrences(keyOfFEN(fen));
    QSet<std::pair<QUuid, QString>> counted;
    QSet<QUuid> gameIDs;
    QHash<QString, QList<MoveSource>> sourcesBySan;
    for (const PositionOccurrence& occurrence : found) {
        const auto position = games_.positionOf(occurrence.gameID);
        if (!position)
            continue;
        const LibraryGame& game = games_.games()[*position];
        if (folderID && game.folderID != folderID)
            continue;
        if (player &&
            QString::compare(*player, playerIsWhite ? game.white : game.black, Qt::CaseInsensitive) != 0)
            continue;
        const auto pair = std::make_pair(game.id(), occurrence.san);
        if (counted.contains(pair))
            continue;
        counted.insert(pair);
        sourcesBySan[occurrence.san].push_back(MoveSource{game, occurrence.ply, occurrence.path});
        gameIDs.insert(game.id());
    }
    if (sourcesBySan.isEmpty())
        return PositionMatches::empty();
    PositionMatches matches;
    matches.totalGames = gameIDs.size();
    for (auto it = sourcesBySan.begin(); it != sourcesBySan.end(); ++it) {
        MoveStat stat;
        stat.san = it.key();
        for (const MoveSource& source : it.value()) {
            if (source.game.result == u"1-0")
                ++stat.whiteWins;
            else if (source.game.result == u"0-1")
                ++stat.blackWins;
            else if (source.game.result == u"1/2-1/2")
                ++stat.draws;
        }
        stat.sources = std::move(it.value());
        matches.moves.push_back(std::move(stat));
    }
    std::sort(matches.moves.begin(), matches.moves.end(), [](const MoveStat& a, const MoveStat& b) {
        if (a.total() != b.total())
            return a.total() > b.total();
        return a.san < b.san;
    });
    return matches;
}

} // namespace corvane
