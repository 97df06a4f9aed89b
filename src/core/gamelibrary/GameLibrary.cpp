/*
 * Holds a library of games together: it loads the folder's files, applies changes to the games and
 * has the result saved. The game store, the position index, the smart folders and the maintenance
 * passes are separate members, and the methods here call them in an order that keeps them in step.
 * A change goes to the store and the index first and then schedules a save, for which
 * saveSnapshot() collects the state. A background load reads and prepares on a worker queue, and
 * finishLoading() merges the outcome with whatever was added meanwhile.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningClassifier.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <future>
#include <type_traits>

namespace corvane {

GameLibrary::GameLibrary(std::optional<QString> folder, QObject* parent)
    : QObject(parent), files_(std::move(folder)), saves_(files_, [this] { return saveSnapshot(); }),
      store_(saves_), smartFolderStore_(saves_),
      indexStore_(files_.filePath(QStringLiteral("index.json")), store_, saves_),
      maintenance_(store_, files_, saves_) {
    connect(&store_, &LibraryGameStore::foldersChanged, this, &GameLibrary::foldersChanged);
    connect(&store_, &LibraryGameStore::gamesChanged, this, &GameLibrary::gamesChanged);
    connect(&smartFolderStore_, &SmartFolderStore::smartFoldersChanged, this,
            &GameLibrary::smartFoldersChanged);
    connect(&saves_, &LibrarySavePipeline::revisionChanged, this, &GameLibrary::revisionChanged);
    // Closes the loop with saveSnapshot(): the index goes into a snapshot only while it is dirty,
    // and a finished save is reported back to the index store here.
    connect(&saves_, &LibrarySavePipeline::saved, &indexStore_, &PositionIndexStore::markIndexSaved);
    connect(&indexStore_, &PositionIndexStore::isBuildingIndexChanged, this,
            &GameLibrary::isBuildingIndexChanged);
    connect(&maintenance_, &LibraryMaintenance::reclassificationPaused, this,
            &GameLibrary::reclassificationPaused);
    connect(&maintenance_, &LibraryMaintenance::reclassificationApplied, this,
            &GameLibrary::reclassificationApplied);
    connect(&maintenance_, &LibraryMaintenance::reclassificationFinished, this,
            &GameLibrary::reclassificationFinished);
}

// A deferred save left waiting would write this library's old state later, maybe
// over the files of the next library of the folder: what is pending goes now.
GameLibrary::~GameLibrary() {
    saves_.flush();
}

LibrarySaveSnapshot GameLibrary::saveSnapshot() const {
    LibrarySaveSnapshot snapshot;
    snapshot.folder = files_.folder();
    snapshot.folders = store_.folders();
    snapshot.games = store_.games();
    snapshot.smartFolders = smartFolderStore_.smartFolders();
    // A clean index is left out, so a change that touches only folders does not carry the index
    // along. The revision tells which state of the index was captured.
    if (indexStore_.isIndexDirty()) {
        snapshot.index = indexStore_.positionIndex();
        snapshot.indexRevision = indexStore_.indexRevision();
    }
    return snapshot;
}

// ---- Files ------------------------------------------------------------------------

namespace {

// The records of `current` whose key `keyOf` gives is not among `loaded`'s, after these.
template <class Record, class Key>
QList<Record> mergedAfter(QList<Record> loaded, const QList<Record>& current, Key keyOf) {
    if (current.isEmpty())
        return loaded;
    // Where both lists have a key, the loaded record wins: loaded A, B with current B, C gives A,
    // B, C.
    QSet<std::decay_t<decltype(keyOf(current.front()))>> known;
    for (const Record& record : loaded)
        known.insert(keyOf(record));
    for (const Record& record : current)
        if (!known.contains(keyOf(record)))
            loaded.push_back(record);
    return loaded;
}

} // namespace

// One background load. The object also identifies it: the call queued at the end of the job takes
// the result only if pendingLoad_ still points to this same object.
struct GameLibrary::PendingLoad {
    struct Result {
        LibraryFiles::Reading reading;
        LibraryMaintenance::StartupPasses passes;
        // The games of the reading, with what the store derives from them.
        std::optional<LibraryGameStore::PreparedGames> games{};
    };
    std::future<Result> result;
};

void GameLibrary::load() {
    install(files_.read());
}

void GameLibrary::loadInBackground() {
    if (pendingLoad_)
        return;
    // Until finishLoading() releases them, saves are held: a snapshot taken now would lack
    // everything still being read from the files.
    saves_.hold();
    auto load = std::make_shared<PendingLoad>();
    pendingLoad_ = load;
    // The job runs on another thread, so it gets a copy of the folder and calls static functions
    // instead of using the library's members. The guarded pointer to the library is followed only
    // in the queued call, on the application's thread.
    load->result = LibraryQueues::shared().load().submit(
        [folder = files_.folder(), library = QPointer(this), weak = std::weak_ptr<PendingLoad>(load)] {
            PendingLoad::Result result{LibraryFiles::readFolder(folder), {}};
            // The start-up passes parse games: done here too, on the games as read.
            QList<LibraryGame> none;
            // When no games were read, the passes run on an empty list, so they need no case of
            // their own.
            QList<LibraryGame>& games = result.reading.contents.games ? *result.reading.contents.games : none;
            LibraryMaintenance::reconcileAnalysisKeys(games, result.reading.orphanSignature, result.passes);
            LibraryMaintenance::backfillDates(games, result.reading.dateBackfillAttempted, result.passes);
            if (result.passes.datesAttempted)
                LibraryFiles::writeDateBackfillAttempted(folder, result.reading.dateBackfillAttempted);
            if (result.reading.contents.games) {
                result.games = LibraryGameStore::prepare(std::move(*result.reading.contents.games));
                // The list has been moved from; clearing the optional keeps files_.install() from
                // handing it on as if it were the library's games.
                result.reading.contents.games.reset();
            }
            // The games' arrival fills the analysed-games table from the cached
            // analyses: their database is made here and opens on its own thread,
            // not in that turn of the UI thread.
            if (QFileInfo(AnalysisCache::folder()).isDir())
                AnalysisDB::shared();
            // Back on the library's thread; a load finished meanwhile is not taken twice.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [library, weak] {
                        // The weak pointer no longer leads to the current load if flush() has
                        // already taken the result, and the guarded pointer is null if the library
                        // is gone.
                        const auto load = weak.lock();
                        if (library && load && library->pendingLoad_ == load)
                            library->finishLoading();
                    },
                    Qt::QueuedConnection);
            return result;
        });
}

void GameLibrary::finishLoading() {
    if (!pendingLoad_)
        return;
    // Moving it out empties pendingLoad_, so a second call returns at the top.
    const std::shared_ptr<PendingLoad> load = std::move(pendingLoad_);
    // Waits if the job is still running. That happens when flush() comes early, and briefly when
    // the queued call arrives before the job has returned.
    PendingLoad::Result result = load->result.get();
    LibraryFiles::Contents contents = files_.install(std::move(result.reading));
    // Changes made while the files were read come after what they hold.
    if (contents.folders)
        store_.setFolders(mergedAfter(std::move(*contents.folders), store_.folders(),
                                      [](const GameFolder& f) { return f.id(); }));
    if (result.games) {
        // The prepared data covers only the games that were read, so it can be used as it is only
        // when the store is empty. Otherwise the lists are merged by source key and the derived
        // data is built again: a game imported during the load that is also in the files appears
        // once, as the files have it.
        if (store_.games().isEmpty()) {
            store_.setPreparedGames(std::move(*result.games));
            gamesLoaded();
        } else {
            applyLoadedGames(mergedAfter(std::move(result.games->games), store_.games(),
                                         [](const LibraryGame& game) { return game.sourceKey(); }));
        }
    }
    // An index loaded before this point was made for a different set of games. It is dropped and
    // obtained again when next needed.
    indexStore_.unload();
    if (contents.smartFolders)
        smartFolderStore_.setSmartFolders(mergedAfter(std::move(*contents.smartFolders),
                                                      smartFolderStore_.smartFolders(),
                                                      [](const SmartFolder& f) { return f.id; }));
    if (result.passes.orphanSignature)
        files_.storeOrphanSignature(*result.passes.orphanSignature);
    // Reading alone needs no save. Games added during the load had theirs scheduled when they were
    // added.
    if (result.passes.keysChanged || !result.passes.redated.isEmpty())
        saves_.scheduleSave();
    // Comes after every part has been installed, so a save that was held back writes the merged
    // library and not half of it.
    saves_.release();
    emit loaded();
}

void GameLibrary::flush() {
    // The load is taken in first, because it holds the saves back until it is finished.
    finishLoading();
    saves_.flush();
}

// Replaces what the library holds, unlike finishLoading(), which merges. A part absent from the
// contents leaves the current one as it is.
void GameLibrary::install(LibraryFiles::Contents contents) {
    if (contents.folders)
        store_.setFolders(std::move(*contents.folders));
    if (contents.games)
        applyLoadedGames(std::move(*contents.games));
    indexStore_.unload();
    if (contents.smartFolders)
        smartFolderStore_.setSmartFolders(std::move(*contents.smartFolders));
}

void GameLibrary::applyLoadedGames(QList<LibraryGame> games) {
    store_.setGames(std::move(games));
    // Duplicates are recognised by source key through this index, so it has to follow each
    // wholesale change of the games.
    store_.rebuildDedupeIndex();
    gamesLoaded();
}

// Both ways of loading end here, once the store holds the final list. The progress of the
// reclassification comes back through the signals forwarded in the constructor.
void GameLibrary::gamesLoaded() {
    LibraryAnalysisStatus::shared().refresh(store_.games());
    maintenance_.reclassifyOpenings(store_.games());
}

// ---- Operations on games --------------------------------------------------------------

QList<LibraryGame> GameLibrary::addGames(const QList<LibraryGame>& games) {
    if (games.isEmpty())
        return {};
    // Done while the index still matches the games, so that addPreparedGames() finds it loaded and
    // can extend it instead of leaving a rebuild for later.
    indexStore_.ensurePositionIndexNow();
    std::vector<PreparedGame> prepared;
    for (const LibraryGame& game : games) {
        QString key = game.sourceKey();
        // Spares known games the parsing. Two equal new games in the same call both pass here;
        // addPreparedGames() drops the second.
        if (store_.containsSourceKey(key))
            continue;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        // A game that can't be parsed is left out without an error, so the returned list may be
        // shorter than the one given.
        if (!document)
            continue;
        PreparedGame made{game, PositionIndexStore::positionsOf(*document, game.id()), std::move(key)};
        // A key the game already carries is kept, so analyses stored under it are still found.
        if (!made.game.analysisCacheKey)
            made.game.analysisCacheKey = AnalysisCache::cacheKey(*document);
        // Parsed now: classified now, rather than by the pass at the next launch.
        if (!made.game.hasCurrentOpening())
            if (const auto opening = OpeningClassifier::classify(*document, ECODatabase::shared()))
                made.game.applyOpening(*opening);
        prepared.push_back(std::move(made));
    }
    return addPreparedGames(std::move(prepared));
}

// Does the costly part of an import without using any member of the library: what
// addPreparedGames() needs, positions and source key, is worked out from the document here. The
// positions carry the new game's id, so the game has to be made first.
GameLibrary::PreparedGame GameLibrary::prepareGame(const GameDocument& document, const QDateTime& now) {
    PreparedGame prepared{makeLibraryGame(document, now), {}, {}};
    prepared.game.analysisCacheKey = AnalysisCache::cacheKey(document);
    prepared.positions = PositionIndexStore::positionsOf(document, prepared.game.id());
    prepared.sourceKey = prepared.game.sourceKey();
    return prepared;
}

QList<LibraryGame> GameLibrary::addPreparedGames(std::vector<PreparedGame> games) {
    // An index not read yet no longer matches the games once they grow: it is
    // rebuilt when first used, and a rebuild under way starts over. An empty
    // library's is the empty one, though: its first games are indexed as they
    // come, with no rebuild (nor its notice over the import's own messages).
    if (store_.games().isEmpty() && !pendingLoad_)
        indexStore_.ensurePositionIndex();
    const bool indexed = indexStore_.isIndexLoaded();
    QList<LibraryGame> kept;
    std::vector<std::vector<PositionIndexBuilder::Entry>> positions;
    for (PreparedGame& prepared : games) {
        // A game without a move is not kept.
        if (!PositionIndexBuilder::playsAMove(prepared.positions) ||
            store_.containsSourceKey(prepared.sourceKey))
            continue;
        // Claimed inside the loop, so that a later game of the same batch with the same key is
        // seen as a duplicate.
        store_.claimSourceKey(prepared.sourceKey, prepared.game.id());
        if (indexed)
            positions.push_back(std::move(prepared.positions));
        kept.push_back(std::move(prepared.game));
    }
    if (kept.isEmpty())
        return kept;
    saves_.willChange();
    // Empty when the index was not loaded: the positions were dropped above, and the rebuild will
    // find these games in the store.
    for (auto& entries : positions)
        indexStore_.indexPositions(std::move(entries));
    store_.appendGames(kept);
    saves_.scheduleSave();
    return kept;
}

void GameLibrary::removeGames(const QList<QUuid>& gameIDs) {
    QSet<QUuid> known;
    for (const QUuid& id : gameIDs)
        if (store_.containsGame(id))
            known.insert(id);
    // Unknown ids are filtered out and repeated ones collapse in the set; with none left, neither
    // the index is loaded nor a save scheduled.
    if (known.isEmpty())
        return;
    // The index is made whole while it still matches the games, so that a
    // stored one is taken as it is rather than rebuilt.
    indexStore_.ensurePositionIndexNow();
    store_.removeGames(known);
    store_.evictParsedDocuments(known);
    indexStore_.removeFromPositionIndex(known);
    saves_.scheduleSave();
}

void GameLibrary::moveGames(const QSet<QUuid>& gameIDs, const std::optional<QUuid>& folderID) {
    // An id of a folder that doesn't exist moves nothing, which keeps games from pointing at a
    // missing folder. No id at all is allowed and passes to the store.
    if (folderID && !store_.folderWithID(*folderID))
        return;
    if (store_.moveGames(gameIDs, folderID))
        saves_.scheduleSave();
}

void GameLibrary::replacePGN(const QUuid& gameID, const QString& pgn) {
    const QList<LibraryGame>& all = store_.games();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [&](const LibraryGame& game) { return game.id() == gameID; });
    if (it == all.cend())
        return;
    const qsizetype position = it - all.cbegin();
    LibraryGame game = *it;
    // The source key depends on the PGN, so the old key must be released before the text changes;
    // afterwards it could no longer be computed from this record.
    store_.releaseSourceKey(game.sourceKey(), gameID);
    game.pgn = pgn;
    store_.claimSourceKey(game.sourceKey(), gameID);
    const auto document = PGNDocumentImporter::tryParse(pgn);
    // Text that can't be parsed is still stored, but the game then has no cache key and no
    // positions in the index.
    game.analysisCacheKey =
        document ? std::optional<QString>(AnalysisCache::cacheKey(*document)) : std::nullopt;
    store_.replaceGameAt(position, std::move(game));
    // The cached document and the indexed positions come from the old text. Without this, opening
    // the game or searching a position could still show the former moves.
    store_.evictParsedDocuments({gameID});
    indexStore_.removeFromPositionIndex({gameID});
    if (document)
        indexStore_.indexDocument(*document, gameID);
    // The mark stands for an attempt made on the old text, so it goes with it. The file is written
    // only if the game was marked.
    if (files_.dateBackfillAttempted().remove(gameID))
        files_.saveDateBackfillAttempted();
    saves_.scheduleSave();
}

// Brings a library entry's opening, platform, date and cache key up to date with an open document.
// The entry is found by the source key of the document's URL and exported PGN; with no match
// nothing happens. The stored PGN is not touched, so the position index and the parsed documents
// remain valid.
void GameLibrary::refreshFromDocument(const GameDocument& document) {
    const QString pgn = PGNExporter::exportGame(document, nullptr, false);
    const auto url = documentURL(document);
    const auto found = store_.gameIDForSourceKey(LibraryGame::sourceKey(url, pgn));
    if (!found || !store_.containsGame(*found))
        return;
    const QList<LibraryGame>& all = store_.games();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [&](const LibraryGame& game) { return game.id() == *found; });
    if (it == all.cend())
        return;
    const qsizetype position = it - all.cbegin();

    const auto opening = OpeningClassifier::classify(document, ECODatabase::shared());
    const auto platform = document.tags().platform(url ? url->host().toLower() : QString());
    const auto date = utcDateFromTags(document.tags());
    const QString cacheKey = AnalysisCache::cacheKey(document);

    // Works on a copy, so that the finished record can be compared with the stored one. A date,
    // platform or opening the document doesn't yield leaves the stored value alone.
    LibraryGame game = *it;
    if (game.analysisCacheKey != cacheKey)
        game.analysisCacheKey = cacheKey;
    if (date && shouldReplaceDate(game, *date))
        game.date = *date;
    if (platform && game.platform != platform)
        game.platform = platform;
    if (opening)
        game.applyOpening(*opening);
    // A refresh that changes nothing ends here, without replacing the record or scheduling a save.
    if (game == *it)
        return;
    store_.replaceGameAt(position, std::move(game));
    saves_.scheduleSave();
}

} // namespace corvane
