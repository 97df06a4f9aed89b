#include "core/gamelibrary/PositionIndexStore.h"

#include "core/gamelibrary/InOrderWorkers.h"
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
#include <mutex>

#include <malloc.h>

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

// The games parsed on a few threads of their own, their entries appended on
// this one in library order: parsing takes nearly all of a build's time.
void indexGames(const QList<LibraryGame>& games, LibraryPositionIndex& index) {
    constexpr qsizetype slice = 128;
    const int workers = libraryWorkerCount();
    if (workers == 1 || games.size() < 2 * slice) {
        for (const LibraryGame& game : games)
            indexGame(game, index);
        return;
    }
    using Entries = std::vector<std::vector<PositionIndexBuilder::Entry>>;
    // Appended entries go back to the parsing threads to be freed: a move's
    // text was allocated there, and millions of them freed here would hold up the appending.
    std::mutex spentLock;
    std::vector<Entries> spent;
    // A few slices ahead only: the entries of a whole library would not fit in memory at once.
    runInOrder(
        "corvane.library.build", workers, (games.size() + slice - 1) / slice, qsizetype(workers) * 3,
        [&games, &spentLock, &spent](qsizetype k, int) {
            Entries freed;
            {
                const std::lock_guard lock(spentLock);
                if (!spent.empty()) {
                    freed = std::move(spent.back());
                    spent.pop_back();
                }
            }
            freed.clear();
            const qsizetype first = k * slice;
            const qsizetype last = std::min(first + slice, games.size());
            Entries entries;
            entries.reserve(size_t(last - first));
            for (qsizetype i = first; i < last; ++i) {
                const LibraryGame& game = games[i];
                if (const auto document = PGNDocumentImporter::tryParse(game.pgn))
                    entries.push_back(PositionIndexStore::positionsOf(*document, game.id()));
            }
            return entries;
        },
        [&index, &spentLock, &spent](qsizetype, Entries entries) {
            for (const auto& game : entries)
                index.append(game);
            const std::lock_guard lock(spentLock);
            spent.push_back(std::move(entries));
            return true;
        });
}

// The file's index when it was built from these games.
std::optional<LibraryPositionIndex> readIndexFile(const QString& path, const QList<LibraryGame>& games) {
    return PositionIndexFile::readCurrentOf(path, games);
}

std::uint64_t keyOfFEN(const QString& fen) {
    return PositionKey::canonical(fen).zobrist;
}

} // namespace

// Complete before the constructor, whose members' destructors need its size.
struct PositionIndexStore::CachedStats {
    std::uint64_t key = 0;
    std::optional<QUuid> folderID;
    std::optional<QString> player;
    bool playerIsWhite = true;
    qint64 indexRevision = 0;
    qint64 gamesRevision = 0;
    PositionMatches matches;
};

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
    ++indexRevision_;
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
    ++indexRevision_;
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
    ++indexRevision_;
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
    ++indexRevision_;
    // Room for every move at once: a move takes three characters at least, and
    // room never touched costs no memory, while each growth copies the whole index.
    qsizetype characters = 0;
    for (const LibraryGame& game : games_.games())
        characters += game.pgn.size();
    index_.reserve(0, characters / 3);
    indexGames(games_.games(), index_);
    index_.packByKey();
    // The parsing threads' scratch stays in their heaps, tens of megabytes at
    // 100,000 games, until given back.
    malloc_trim(0);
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
    ++indexRevision_;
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
    ++indexRevision_;
}

std::vector<PositionIndexBuilder::Entry> PositionIndexStore::positionsOf(const GameDocument& document,
                                                                         const QUuid& gameID) {
    return PositionIndexBuilder::build(document, gameID, PositionIndexBuilder::KeyForm::hash, entryLimit,
                                       PositionIndexBuilder::FinalPosition::kept)
        .entries;
}

void PositionIndexStore::indexPositions(std::vector<PositionIndexBuilder::Entry> positions) {
    index_.append(positions);
    ++indexRevision_;
    indexDirty_ = true;
}

bool PositionIndexStore::indexDocument(const GameDocument& document, const QUuid& gameID) {
    if (!appendIndexEntries(document, gameID, index_))
        return false;
    ++indexRevision_;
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

namespace {

enum Result : quint8 { unknownRow, otherResult, whiteWon, drawn, blackWon, notInLibrary };

Result resultOf(const LibraryGame& game) {
    if (game.result == u"1-0")
        return whiteWon;
    if (game.result == u"0-1")
        return blackWon;
    if (game.result == u"1/2-1/2")
        return drawn;
    return otherResult;
}

} // namespace

// The index's game numbers turned into library rows and results, worked out
// as the queries meet each game and kept until the games or the index change:
// a frequent position has an occurrence in nearly every game.
struct PositionIndexStore::GameRows {
    qint64 indexRevision = -1;
    qint64 gamesRevision = -1;
    std::shared_ptr<const MoveSources::Games> games;
    std::vector<quint32> rows;
    // Result values, as bytes: the enum is this file's own.
    std::vector<quint8> results;
};

PositionMatches PositionIndexStore::moveStats(const QString& fen, const std::optional<QUuid>& folderID,
                                              const std::optional<QString>& player, bool playerIsWhite) {
    ensurePositionIndex();
    const std::uint64_t key = keyOfFEN(fen);
    const qint64 gamesRevision = games_.contentRevision();
    for (auto it = statsCache_.begin(); it != statsCache_.end(); ++it)
        if (it->key == key && it->folderID == folderID && it->player == player &&
            it->playerIsWhite == playerIsWhite && it->indexRevision == indexRevision_ &&
            it->gamesRevision == gamesRevision) {
            // The most recent first.
            std::rotate(statsCache_.begin(), it, it + 1);
            return statsCache_.front().matches;
        }

    if (!gameRows_)
        gameRows_ = std::make_unique<GameRows>();
    GameRows& known = *gameRows_;
    if (known.indexRevision != indexRevision_ || known.gamesRevision != gamesRevision) {
        known.indexRevision = indexRevision_;
        known.gamesRevision = gamesRevision;
        known.games =
            std::make_shared<const MoveSources::Games>(MoveSources::Games{games_.games(), index_.paths()});
        known.rows.assign(size_t(index_.gameCount()), 0);
        known.results.assign(size_t(index_.gameCount()), unknownRow);
        // A built or freshly read index numbers the games in the library's
        // order: those are matched in one pass through memory, rather than
        // one look-up by id each that the first frequent position would pay.
        const QList<LibraryGame>& games = known.games->games;
        const qsizetype inOrder = std::min(index_.gameCount(), games.size());
        for (qsizetype game = 0; game < inOrder; ++game)
            if (games[game].id() == index_.gameAt(quint32(game))) {
                known.rows[size_t(game)] = quint32(game);
                known.results[size_t(game)] = resultOf(games[game]);
            }
    }
    const QList<LibraryGame>& games = known.games->games;

    // A game's occurrences of one position are side by side, most often just
    // one: the SAN first counted for each game is kept, and only a game with a
    // second, different move goes through the set.
    std::vector<quint32> firstSanOfGame(size_t(index_.gameCount()), LibraryPositionIndex::none);
    QSet<quint64> otherMoves;
    std::vector<qsizetype> statOfSan(size_t(index_.sanCount()), -1);
    struct Move {
        quint32 san;
        std::vector<MoveSources::Ref> refs;
        qint64 results[5] = {0, 0, 0, 0, 0};
    };
    std::vector<Move> moves;
    qint64 totalGames = 0;
    const LibraryPositionIndex::Occurrences found = index_.occurrences(key);
    // Each move's sources sized once, to the most it can get: growing them
    // copies, and copies touch fresh memory, at 100,000 games megabytes.
    std::vector<quint32> occurrencesOfSan(size_t(index_.sanCount()), 0);
    for (auto occurrence = found.begin(); occurrence != found.end(); ++occurrence)
        ++occurrencesOfSan[occurrence.slot().san];
    for (auto occurrence = found.begin(); occurrence != found.end(); ++occurrence) {
        const LibraryPositionIndex::Slot& slot = occurrence.slot();
        quint32& firstSan = firstSanOfGame[slot.game];
        if (firstSan == slot.san)
            continue;
        if (firstSan != LibraryPositionIndex::none &&
            otherMoves.contains(quint64(slot.game) << 32 | slot.san))
            continue;
        quint8& result = known.results[slot.game];
        if (result == unknownRow) {
            const auto position = games_.positionOf(index_.gameAt(slot.game));
            result = position ? resultOf(games[*position]) : notInLibrary;
            known.rows[slot.game] = position ? quint32(*position) : 0;
        }
        if (result == notInLibrary)
            continue;
        const quint32 row = known.rows[slot.game];
        if (folderID || player) {
            const LibraryGame& game = games[row];
            if (folderID && game.folderID != folderID)
                continue;
            if (player &&
                QString::compare(*player, playerIsWhite ? game.white : game.black, Qt::CaseInsensitive) != 0)
                continue;
        }
        if (firstSan == LibraryPositionIndex::none) {
            firstSan = slot.san;
            ++totalGames;
        } else {
            otherMoves.insert(quint64(slot.game) << 32 | slot.san);
        }
        qsizetype& stat = statOfSan[slot.san];
        if (stat < 0) {
            stat = qsizetype(moves.size());
            moves.push_back(Move{slot.san, {}});
            moves.back().refs.reserve(occurrencesOfSan[slot.san]);
        }
        Move& move = moves[size_t(stat)];
        move.refs.push_back(MoveSources::Ref{row, slot.ply, slot.path});
        ++move.results[result];
    }
    PositionMatches matches;
    if (!moves.empty()) {
        matches.totalGames = totalGames;
        matches.moves.reserve(qsizetype(moves.size()));
        for (Move& move : moves) {
            MoveStat stat{index_.sanAt(move.san), MoveSources(known.games, std::move(move.refs)),
                          move.results[whiteWon], move.results[drawn], move.results[blackWon]};
            // A game's final position: counted among the games, not as a move.
            if (stat.san.isEmpty())
                matches.endings = std::move(stat);
            else
                matches.moves.push_back(std::move(stat));
        }
        std::sort(matches.moves.begin(), matches.moves.end(), [](const MoveStat& a, const MoveStat& b) {
            if (a.total() != b.total())
                return a.total() > b.total();
            return a.san < b.san;
        });
    }
    // The answers hold where their sources are, not the games' records: a few
    // of them cost little even for the most frequent positions.
    constexpr size_t cachedAnswers = 16;
    if (statsCache_.size() == cachedAnswers)
        statsCache_.pop_back();
    statsCache_.insert(statsCache_.begin(), CachedStats{key, folderID, player, playerIsWhite, indexRevision_,
                                                        gamesRevision, matches});
    return matches;
}

PositionIndexStore::~PositionIndexStore() = default;

} // namespace corvane
