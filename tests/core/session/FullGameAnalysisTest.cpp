/*
 * Drives a full-game analysis from request to stored result with a scripted coordinator in the
 * engine's place. A test builds a document and asks the model to analyse it, then runs the posted
 * work, after which the coordinator holds a run. The test plays the engine through that run's
 * handlers and closes it with done and an outcome. It then compares what the model shows with what
 * reached the cache file, the index, the library and the toasts. Order matters: no run can be
 * fetched before the posted work has been run, and results are judged only after done. A few tests
 * call the model's recording and adopting methods directly instead.
 */
#include "core/session/AnalysisViewModel.h"

#include "AnalysisTestSupport.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/gamelibrary/LibraryFileImport.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/AtomicFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cerrno>

namespace corvane {
namespace {

using test::ScriptedCoordinator;

// 40 plies of knights going out and back.
QStringList knightShuffle() {
    QStringList moves;
    // Every round of four plies brings the knights home, so the same four moves are legal again in
    // the next round. Ten rounds of four give 40 plies, the total that the partial run below is
    // measured against.
    for (int i = 0; i < 10; ++i)
        moves << "Nf3"
              << "Nf6"
              << "Ng1"
              << "Ng8";
    return moves;
}

// The percentages belong to the side that made the move, not to White: 70 after a Black move is
// recorded as 30 in the evaluation history. With the usual value of 50 both readings agree, so
// most tests need not care who moved.
BatchMoveResult moveResult(double after, MoveClassification c = MoveClassification::good) {
    BatchMoveResult r;
    r.classification = c;
    r.winPercentBefore = 50;
    r.winPercentAfter = after;
    r.accuracy = 95;
    return r;
}

// googletest builds a new fixture for each test, so toasts, library and recorded runs start empty
// every time. The constructor body runs once all the members exist, which is why the model can be
// handed to the environment there.
class FullGameRun : public ::testing::Test {
  protected:
    FullGameRun() { env.serve(vm); }
    // Starts the run and lets its task reach the coordinator.
    ScriptedCoordinator::Run& start(GameDocument& document, bool force = false) {
        // A request that a stored complete result can answer adds no run, and back() would then
        // give an earlier one. Tests that analyse an already completed game again therefore pass
        // force.
        vm.analyzeFullGame(document, force);
        test::runPostedWork();
        // EXPECT is used because googletest's ASSERT macros need a function returning void, and
        // this one returns a reference.
        EXPECT_FALSE(engine->runs.empty());
        return engine->runs.back();
    }
    // Reports the main-line moves from the first one on.
    void report(ScriptedCoordinator::Run& run, std::size_t count) {
        // The walk follows the model's own index map, so the map must already have been filled by
        // starting the run. Entries past count are passed over without a report, which is how a
        // test leaves a run short: a count of 12 on 40 plies reports the first 12.
        std::size_t sent = 0;
        for (const auto& [index, id] : vm.idByIndex())
            if (sent++ < count)
                run.handlers.onMoveResult(index, moveResult(50));
    }
    // Looks for the file on disk by its name, the cache key plus .json, without going through the
    // cache's loading code. A test can thus tell that nothing was written from a file that merely
    // fails to load.
    bool resultFileExists(const GameDocument& document) const {
        return QFile::exists(env.folder.path() + "/AnalysisCache/" + AnalysisCache::cacheKey(document) +
                             ".json");
    }

    // Members are destroyed in reverse order of declaration, so the model goes first and the
    // environment, with its folder and library, last. Keep env above vm.
    test::AnalysisTestEnvironment env;
    // The model and the test share this object: the model sends its requests to it, and the test
    // reads them back from runs, enrichments, background and stops.
    std::shared_ptr<ScriptedCoordinator> engine = std::make_shared<ScriptedCoordinator>();
    AnalysisViewModel vm{engine};
};

// Not one move came back: no empty result is stored as an analysis, and the
// toast says the engine could not start rather than that it was interrupted.
TEST_F(FullGameRun, AnEngineThatNeverAnsweredStoresNothing) {
    auto document = test::gameWithMoves(knightShuffle());
    auto& run = start(*document);
    run.done(AnalysisCoordinating::GameOutcome::finished, {});

    EXPECT_FALSE(resultFileExists(*document));
    EXPECT_FALSE(AnalysisCache::loadAnalysis(*document));
    EXPECT_TRUE(env.library.games().isEmpty());
    // The queue is refreshed once even though nothing was stored, because the run finished. A
    // cancelled or failed run refreshes nothing, as CancelledOrFailedRuns checks.
    EXPECT_EQ(env.queueRefreshes(*document), 1);
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message, QStringLiteral("Le moteur n'a pas pu démarrer"));
}

// The coordinator reports finished here, yet only 12 of the 40 moves arrived. Whether the result
// is partial thus follows from counting the moves, not from the outcome. A partial result is still
// written, filed in the library and marked there as partial.
TEST_F(FullGameRun, StoppedShortIsPartialAndSaved) {
    auto document = test::gameWithMoves(knightShuffle());
    auto& run = start(*document);
    EXPECT_DOUBLE_EQ(vm.progress(), 0);
    run.handlers.onInitialWinPercent(50);
    report(run, 12);
    run.handlers.onProgress(0.3);
    EXPECT_DOUBLE_EQ(vm.progress(), 0.3);
    // Read after the moves were reported and just before done, so the increase of one checked
    // below belongs to the end of the run alone.
    const qint64 tree = document->treeVersion();
    run.done(AnalysisCoordinating::GameOutcome::finished, {});

    const auto* partial = vm.phase().as<AnalysisPhase::Partial>();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->analyzed, 12);
    EXPECT_EQ(partial->expected, 40);
    EXPECT_TRUE(vm.resultCompletion().as<AnalysisPhase::Partial>());
    EXPECT_EQ(document->treeVersion(), tree + 1);
    // The history holds the value of the starting position followed by one value per reported
    // move: 1 + 12 = 13.
    EXPECT_EQ(vm.evalHistory().size(), 13u);
    const auto stored = AnalysisCache::loadAnalysis(*document);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->annotations.size(), 12);
    EXPECT_FALSE(stored->complete);
    ASSERT_EQ(env.library.games().size(), 1);
    EXPECT_EQ(env.library.games()[0].analysisCacheKey, AnalysisCache::cacheKey(*document));
    EXPECT_TRUE(LibraryAnalysisStatus::shared().partialByGameID().contains(env.library.games()[0].id()));
    EXPECT_EQ(env.queueRefreshes(*document), 1);
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message, QStringLiteral("Analyse incomplète · 12/40 coups — moteur interrompu"));
    EXPECT_EQ(env.toasts[0].level, ToastLevel::warning);
    EXPECT_EQ(env.toasts[0].icon, QStringLiteral("exclamationmark.triangle"));
}

TEST_F(FullGameRun, CompleteRunThenTheStoredShortcut) {
    auto document = test::gameWithMoves({"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"});
    auto& run = start(*document);
    run.handlers.onInitialWinPercent(50);
    report(run, 7);
    // The opening and the verdicts are kept by the model.
    const auto last = std::prev(vm.idByIndex().end());
    // The verdict arrives under a move index but is read back under the node's id, so the model
    // has to translate it through its index map.
    const TablebaseResult verdict{TablebaseCategory::win, 1, 1, QStringLiteral("f7e8")};
    run.handlers.onTablebaseResult(last->first, verdict);
    // Taken after the tablebase verdict, so that the step of one is due to the opening only.
    const qint64 version = vm.resultSourceVersion();
    run.handlers.onOpening(ECOEntry{QStringLiteral("C20"), QStringLiteral("King's Pawn Game")});
    EXPECT_EQ(vm.resultSourceVersion(), version + 1);
    EXPECT_EQ(vm.openingECO()->code, QStringLiteral("C20"));
    EXPECT_EQ(vm.tablebaseResults().value(last->second), verdict);
    run.done(AnalysisCoordinating::GameOutcome::finished, {});
    // Seven results for seven moves: the count matches the main line, so the same finished outcome
    // that gave Partial elsewhere gives Complete here.
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message, QStringLiteral("Analyse terminée · 7 coups classifiés"));
    EXPECT_EQ(env.toasts[0].level, ToastLevel::success);

    // A second model over a fresh parse takes the stored result before returning.
    auto other = std::make_shared<ScriptedCoordinator>();
    AnalysisViewModel second(other);
    env.serve(second);
    // Parsed separately, this document shares no node with the first. The stored result is found
    // because the same moves give the same cache key, and it is then attached to the new nodes.
    auto reparsed = test::gameWithMoves({"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"});
    second.analyzeFullGame(*reparsed, false);
    EXPECT_TRUE(second.phase().as<AnalysisPhase::Complete>());
    EXPECT_EQ(second.annotations().size(), 7);
    EXPECT_EQ(second.evalHistory().size(), 8u);
    // The phase was already checked before this call, so the result cannot have come from a posted
    // task. Running the posted work now shows that no search was queued behind it either.
    test::runPostedWork();
    EXPECT_TRUE(other->runs.empty());
    EXPECT_EQ(env.library.games().size(), 1) << "the same game is filed once";

    // Force searches again; the stored result stays until the new one is complete.
    second.analyzeFullGame(*reparsed, true);
    EXPECT_TRUE(resultFileExists(*reparsed));
    // The shown annotations are cleared within the forced call itself, before its task reaches the
    // coordinator, while the file on disk stays in place.
    EXPECT_TRUE(second.annotations().isEmpty());
    test::runPostedWork();
    ASSERT_EQ(other->runs.size(), 1u);
    EXPECT_TRUE(other->runs[0].force);

    // A call during the run changes nothing.
    second.analyzeFullGame(*reparsed, true);
    // Without this the check below would prove little, since a second task would still be waiting
    // and the count would be one anyway.
    test::runPostedWork();
    EXPECT_EQ(other->runs.size(), 1u);
}

// However a forced run ends, the complete result stored before it survives
// unless the run itself completes.
TEST_F(FullGameRun, AForcedRunReplacesTheStoredResultOnlyWhenComplete) {
    const QStringList moves{"e4", "e5", "Nf3", "Nc6"};
    auto document = test::gameWithMoves(moves);
    auto& first = start(*document);
    first.handlers.onInitialWinPercent(50);
    report(first, 4);
    first.done(AnalysisCoordinating::GameOutcome::finished, {});
    ASSERT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
    const QString key = AnalysisCache::cacheKey(*document);
    // The baseline for the whole test: the file content and the index entry after the first
    // complete run. Every later ending is compared with these two.
    const auto storedFirst = AnalysisCache::readResult(key);
    ASSERT_TRUE(storedFirst && storedFirst->isComplete());
    const auto indexBefore = AnalysisIndex::entry(key);
    ASSERT_TRUE(indexBefore);

    enum class End { shortRun, cancelled, failed };
    for (const End end : {End::shortRun, End::cancelled, End::failed}) {
        SCOPED_TRACE(int(end));
        // The environment keeps adding toasts, so they are cleared on each pass to let the count
        // of one below speak for this ending alone.
        env.toasts.clear();
        auto& run = start(*document, true);
        EXPECT_TRUE(vm.annotations().isEmpty()) << "the run shows its own progress";
        // These values differ from the first run's, 40 against 50 at the start and two moves
        // against four, so a file wrongly overwritten by this run would not compare equal to the
        // baseline.
        run.handlers.onInitialWinPercent(40);
        report(run, 2);
        if (end == End::shortRun)
            run.done(AnalysisCoordinating::GameOutcome::finished, {});
        else if (end == End::cancelled)
            run.done(AnalysisCoordinating::GameOutcome::cancelled, {});
        else
            run.done(AnalysisCoordinating::GameOutcome::failed,
                     QStringLiteral("Le moteur a cessé de répondre."));

        const auto stored = AnalysisCache::readResult(key);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->isComplete());
        EXPECT_EQ(stored->toJson(), storedFirst->toJson()) << "the file is untouched";
        EXPECT_TRUE(AnalysisCache::completionState(key).complete);
        EXPECT_EQ(AnalysisIndex::entry(key), indexBefore);
        EXPECT_TRUE(vm.keptPreviousResult());
        EXPECT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
        // The run had put two annotations on screen. Four again means that the model went back to
        // the stored result and did not keep or mix in the unfinished one.
        EXPECT_EQ(vm.annotations().size(), 4) << "the stored result is shown again";
        if (end == End::shortRun) {
            ASSERT_EQ(env.toasts.size(), 1u);
            EXPECT_EQ(env.toasts[0].message,
                      QStringLiteral("Analyse incomplète · 2/4 coups — l'analyse précédente est conservée"));
        }
    }

    // A forced run that completes replaces the file, the index entry and the row.
    auto& last = start(*document, true);
    last.handlers.onInitialWinPercent(50);
    // Class, percentage and accuracy all differ from the first run, so a replacement shows both in
    // the file and in the index entry. An identical second result could not be told from one that
    // was never written.
    BatchMoveResult worse = moveResult(20, MoveClassification::blunder);
    worse.accuracy = 40;
    for (const auto& [index, id] : vm.idByIndex())
        last.handlers.onMoveResult(index, worse);
    last.done(AnalysisCoordinating::GameOutcome::finished, {});
    EXPECT_FALSE(vm.keptPreviousResult());
    const auto replaced = AnalysisCache::readResult(key);
    ASSERT_TRUE(replaced && replaced->isComplete());
    EXPECT_NE(replaced->toJson(), storedFirst->toJson());
    const auto loaded = AnalysisCache::loadAnalysis(*document);
    ASSERT_TRUE(loaded);
    for (const auto& annotation : loaded->annotations)
        EXPECT_EQ(annotation.classification, MoveClassification::blunder);
    const auto indexAfter = AnalysisIndex::entry(key);
    ASSERT_TRUE(indexAfter);
    EXPECT_NE(indexAfter, indexBefore);
}

// A game opened from the library is that game, however it was edited: its
// analysis files no second record, and the one it has gets the result. A game
// the library never held is filed once.
TEST_F(FullGameRun, AnEditedLibraryGameIsNeverFiledTwice) {
    const QString pgn = QStringLiteral("[White \"Tal\"]\n[Black \"Botvinnik\"]\n[Result \"1-0\"]\n\n"
                                       "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n");
    const QString initial = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const auto stored = env.library.addGames(
        {GameLibrary::makeLibraryGame(*PGNDocumentImporter::parse(pgn), QDateTime::currentDateTime())});
    ASSERT_EQ(stored.size(), 1);
    const QUuid id = stored[0].id();
    // Asks the library afresh on each call, so the same lambda gives the count before the runs and
    // after each of them.
    const auto e4Games = [&] { return env.library.moveStats(initial, std::nullopt, std::nullopt, true); };
    ASSERT_EQ(e4Games().totalGames, 1);

    struct Case {
        const char* name;
        std::optional<QUuid> libraryGame;
        qsizetype gamesAfter;
    };
    // The cases share one library and run in this order. The first must leave the single record
    // alone, giving 1; the second has no library id and adds its own, giving 2. Swapping them
    // would change the expected counts.
    for (const Case& c : {Case{"opened from the library", id, 1}, Case{"from a file", std::nullopt, 2}}) {
        SCOPED_TRACE(c.name);
        auto document = PGNDocumentImporter::parse(pgn);
        document->setLibraryGameID(c.libraryGame);
        // Index 4 is the fifth ply, 3. Bb5. The comment makes the document differ from the record
        // that was filed, so it has to be recognised by its id and not by its content.
        document->setComment(QStringLiteral("La partie espagnole"), document->mainLine()[4]);
        // The second round runs over a game that the first has already filed, so the count must
        // stay the same. Each round is forced, otherwise the stored result would answer and no new
        // run would start.
        for (int round = 0; round < 2; ++round) {
            auto& run = start(*document, true);
            run.handlers.onInitialWinPercent(50);
            report(run, 6);
            run.done(AnalysisCoordinating::GameOutcome::finished, {});
            ASSERT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
            test::runPostedWork();
            EXPECT_EQ(env.library.games().size(), c.gamesAfter);
            EXPECT_EQ(e4Games().totalGames, c.gamesAfter) << "what the explorer counts";
        }
        EXPECT_EQ(env.library.games()[0].id(), id);
        EXPECT_EQ(env.library.games()[0].analysisCacheKey, AnalysisCache::cacheKey(*document));
        EXPECT_TRUE(LibraryAnalysisStatus::shared().analyzedGameIDs().contains(id));
    }
}

// A data folder that takes no file: the run's result is still shown, but the
// user is told in French why it was not kept, never that the analysis ended
// well, and the game is not filed as analysed.
TEST_F(FullGameRun, AnAnalysisThatCannotBeStoredSaysSoWithItsReason) {
    auto document = test::gameWithMoves({"e4", "e5", "Nf3"});
    // Makes the sync step of every file write fail as a refused permission would: -1 with errno
    // set to EACCES. The model's message takes its reason from that errno.
    fileDataSync().install([](int) {
        errno = EACCES;
        return -1;
    });
    auto& run = start(*document);
    run.handlers.onInitialWinPercent(50);
    report(run, 3);
    run.done(AnalysisCoordinating::GameOutcome::finished, {});
    test::runPostedWork();
    // The replacement outlives a single call, so it is removed as soon as the run is over. Doing
    // it before the ASSERT below also keeps a failed check, which leaves the test early, from
    // passing the failing sync on to later tests.
    fileDataSync().reset();

    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Complete>()) << "the moves are classified on screen";
    EXPECT_EQ(vm.saveFailure(), QStringLiteral("permission refusée."));
    EXPECT_FALSE(resultFileExists(*document));
    EXPECT_TRUE(env.library.games().isEmpty()) << "nothing of it is filed";
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message,
              QStringLiteral("L'analyse n'a pas pu être enregistrée : permission refusée."));
    EXPECT_EQ(env.toasts[0].level, ToastLevel::error);

    // Once the folder takes files again, the next run is stored and says so.
    auto& again = start(*document, true);
    again.handlers.onInitialWinPercent(50);
    report(again, 3);
    again.done(AnalysisCoordinating::GameOutcome::finished, {});
    test::runPostedWork();
    // The reason from the failed run is cleared by the next one that is stored. The toasts were
    // not cleared in between, so the new message is the second in the list.
    EXPECT_FALSE(vm.saveFailure());
    EXPECT_TRUE(resultFileExists(*document));
    ASSERT_EQ(env.toasts.size(), 2u);
    EXPECT_EQ(env.toasts[1].message, QStringLiteral("Analyse terminée · 3 coups classifiés"));
}

// A PGN file opened puts its games in the library as they open: a game of it,
// edited and analysed, is that library game and files no second record. Once
// deleted from the library, its analysis files it again, once, however often
// it is run.
TEST_F(FullGameRun, AnEditedGameOpenedFromAFileIsFiledOnce) {
    const QString path = env.folder.path() + QStringLiteral("/deux.pgn");
    {
        // The inner block ends the QFile's life, which closes and flushes it before the import
        // reads the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[White \"Tal\"]\n[Black \"Botvinnik\"]\n[Result \"1-0\"]\n\n"
                   "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
                   "[White \"Petrossian\"]\n[Black \"Spassky\"]\n[Result \"1/2-1/2\"]\n\n"
                   "1. d4 d5 2. c4 e6 1/2-1/2\n");
    }
    LibraryFileImport import(env.library);
    std::vector<LibraryFileImport::Outcome> outcomes;
    // Connected before start, so the signal cannot be missed however early it comes. The wait
    // below runs the event loop until an outcome is there or 60 seconds have passed.
    QObject::connect(&import, &LibraryFileImport::finished,
                     [&](const LibraryFileImport::Outcome& outcome) { outcomes.push_back(outcome); });
    import.start(path, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty(); }, 60000));
    ASSERT_EQ(env.library.games().size(), 2);
    const std::shared_ptr<GameDocument> document = outcomes[0].firstDocument;
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->libraryGameID()) << "the document is the library's game";
    const QUuid id = *document->libraryGameID();
    ASSERT_EQ(outcomes[0].documents.size(), 2u);
    for (const auto& opened : outcomes[0].documents)
        EXPECT_TRUE(opened->libraryGameID() && env.library.containsGame(*opened->libraryGameID()));

    // One whole forced run with all six moves reported, then the posted work, so that whatever the
    // model does after done has happened when the library is counted.
    const auto analyse = [&] {
        auto& run = start(*document, true);
        run.handlers.onInitialWinPercent(50);
        report(run, 6);
        run.done(AnalysisCoordinating::GameOutcome::finished, {});
        test::runPostedWork();
    };
    // Edited after the import, so the document no longer matches its filed record and only the id
    // links the two.
    document->setComment(QStringLiteral("var200 •"), document->mainLine()[2]);
    analyse();
    EXPECT_EQ(env.library.games().size(), 2) << "no second record of the edited game";
    // Searched by id, since the position of a game in the list is not what is being tested.
    const auto filed = std::find_if(env.library.games().cbegin(), env.library.games().cend(),
                                    [&](const LibraryGame& game) { return game.id() == id; });
    ASSERT_NE(filed, env.library.games().cend());
    EXPECT_EQ(filed->analysisCacheKey, AnalysisCache::cacheKey(*document));

    // Deleted from the library since: filed again, and only once.
    env.library.removeGames({id});
    ASSERT_EQ(env.library.games().size(), 1);
    analyse();
    analyse();
    EXPECT_EQ(env.library.games().size(), 2);
}

// With no moves to expect, the missing answers do not count as an engine that failed to start. The
// result is 0 of 0, which is not taken as Complete, yet the toast is the one for a finished
// analysis.
TEST_F(FullGameRun, NoMovesEndsPartialWithTheSuccessToast) {
    auto document = test::gameWithMoves({});
    auto& run = start(*document);
    run.done(AnalysisCoordinating::GameOutcome::finished, {});
    const auto* partial = vm.phase().as<AnalysisPhase::Partial>();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->analyzed, 0);
    EXPECT_EQ(partial->expected, 0);
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message, QStringLiteral("Analyse terminée · 0 coups classifiés"));
}

// The two moves reported before the cancel stay visible in the model, but neither ending writes a
// file, files the game or shows a toast. Only the failed run leaves an error, and its text is the
// coordinator's own.
TEST_F(FullGameRun, CancelledOrFailedRuns) {
    auto document = test::gameWithMoves({"d4", "d5", "c4"});
    auto& cancelled = start(*document);
    report(cancelled, 2);
    cancelled.done(AnalysisCoordinating::GameOutcome::cancelled, {});
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Idle>());
    EXPECT_TRUE(vm.resultCompletion().as<AnalysisPhase::Idle>());
    EXPECT_FALSE(vm.error());
    EXPECT_EQ(vm.annotations().size(), 2);
    EXPECT_TRUE(env.toasts.empty());
    EXPECT_FALSE(resultFileExists(*document));

    auto& failed = start(*document);
    failed.done(AnalysisCoordinating::GameOutcome::failed, QStringLiteral("Le moteur a cessé de répondre."));
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Idle>());
    EXPECT_EQ(vm.error(), QStringLiteral("Le moteur a cessé de répondre."));
    EXPECT_TRUE(env.toasts.empty());
    EXPECT_TRUE(env.library.games().isEmpty());
    EXPECT_EQ(env.queueRefreshes(*document), 0);
}

TEST_F(FullGameRun, LiveAnalysisIsRestoredAtTheCurrentNode) {
    auto document = test::gameWithMoves({"e4", "c5", "Nf3"});
    // Live analysis starts at the root, giving the first enrichment. The run then switches it off
    // and stops the engine once, so the two never search together.
    vm.setLiveAnalysis(true, document->root());
    ASSERT_EQ(engine->enrichments.size(), 1u);
    auto& run = start(*document);
    EXPECT_FALSE(vm.liveAnalysisEnabled());
    EXPECT_FALSE(vm.enrichedNodeID());
    EXPECT_EQ(engine->stops, 1);

    // The current node moves to 1...c5 while the run is going. The second enrichment must
    // therefore be for that node and not for the root where live analysis was switched on.
    document->goTo(document->mainLine()[1]);
    run.done(AnalysisCoordinating::GameOutcome::cancelled, {});
    EXPECT_TRUE(vm.liveAnalysisEnabled());
    ASSERT_EQ(engine->enrichments.size(), 2u);
    EXPECT_EQ(vm.enrichedNodeID(), document->mainLine()[1]->id());
}

// After a whole-game run, a variation move reached without visiting its
// parent is judged by the lines of the position it is played from: those the
// run gave a sibling move, or the parent's own search, never the parent's run
// lines (those of the position before the parent's move, for the other side).
TEST_F(FullGameRun, AVariationMoveIsJudgedByTheLinesOfItsOwnPosition) {
    auto document = test::gameWithMoves({"e4", "e5", "Nf3", "Nc6"});
    const auto& moves = document->mainLine();
    auto& run = start(*document);
    run.handlers.onInitialWinPercent(50);
    // The lines before each move, from its mover's side, as the engine gives them.
    using Line = BatchMoveResult::ParentLine;
    // Entry n holds the lines of the position before ply n, so the signs alternate with the mover:
    // 30 for White before 1. e4 is followed by -30 for Black before 1...e5.
    const std::vector<std::vector<Line>> before = {
        {{{"e2e4", "e7e5"}, 30, std::nullopt}, {{"d2d4", "d7d5"}, 25, std::nullopt}},
        {{{"e7e5", "g1f3"}, -30, std::nullopt}, {{"c7c5", "g1f3"}, -35, std::nullopt}},
        {{{"g1f3", "b8c6"}, 40, std::nullopt}, {{"f1c4", "g8f6"}, 30, std::nullopt}},
        {{{"b8c6", "f1b5"}, -40, std::nullopt}, {{"g8f6", "f3e5"}, -45, std::nullopt}},
    };
    for (std::size_t ply = 0; ply < moves.size(); ++ply) {
        BatchMoveResult result = moveResult(45);
        result.parentMultiPVLines = before[ply];
        run.handlers.onMoveResult(vm.indexByID().value(moves[ply]->id()), result);
    }
    run.done(AnalysisCoordinating::GameOutcome::finished, {});
    ASSERT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
    // The coordinator sends moves as squares, g1f3, and the model stores them in the notation used
    // on screen, Nf3.
    ASSERT_EQ(vm.annotations().value(moves[2]->id()).bestLines.front().moves.first(), QStringLiteral("Nf3"));

    // 2...d6, beside 2...Nc6: not among the run's lines, so scored by its own
    // search (57 for White, -57 for Black) against 2...Nc6's best, -40: a small loss.
    const MoveNode::Ptr d6 = document->addMoves({"d6"}, moves[2]);
    ASSERT_TRUE(d6 && d6->parent() == moves[2]);
    vm.setLiveAnalysis(true, d6);
    ASSERT_FALSE(engine->enrichments.empty());
    // The first reports are shallow, a depth 4 seeing 4.7 for White; each
    // deeper one judges the move again.
    engine->enrichments.back().onUpdate({EngineLine{{"d4", "exd4"}, 470.0, std::nullopt}}, 4);
    ASSERT_TRUE(vm.annotations().contains(d6->id()));
    engine->enrichments.back().onUpdate({EngineLine{{"d4", "exd4"}, 57.0, std::nullopt}}, 18);
    const MoveAnnotation judged = vm.annotations().value(d6->id());
    EXPECT_EQ(judged.classification, MoveClassification::good);
    // The value before 2...d6 comes from the run's result for its parent, 2. Nf3: 45 for White
    // after that move is 100 - 45 = 55 for Black.
    EXPECT_DOUBLE_EQ(judged.winPercentBefore, 55);
    // The search looks at the position after 2...d6, where White is to move, so its percentage is
    // White's and is taken from 100 to give Black's.
    const EngineLine deep{{"d4", "exd4"}, 57.0, std::nullopt};
    EXPECT_NEAR(judged.winPercentAfter, 100 - deep.winPercent(), 1e-9);
    EXPECT_EQ(judged.enrichedDepth, 18);

    // 3.d4, below the last move: no line of its position yet, so no class...
    const MoveNode::Ptr d4 = document->addMoves({"d4"}, moves[3]);
    ASSERT_TRUE(d4 && d4->parent() == moves[3]);
    vm.refreshLiveAnalysis(d4);
    // Black is to move after 3. d4, so -35 means 35 for White. That score alone is not enough for
    // a class, as nothing yet says what White's best move was worth.
    engine->enrichments.back().onUpdate({EngineLine{{"exd4"}, -35.0, std::nullopt}}, 18);
    EXPECT_FALSE(vm.annotations().contains(d4->id()));
    // ...until 2...Nc6 has been searched; then its lines, where 3.d4 scores 35 against 40.
    vm.refreshLiveAnalysis(moves[3]);
    engine->enrichments.back().onUpdate(
        {EngineLine{{"Bb5", "a6"}, 40.0, std::nullopt}, EngineLine{{"d4", "exd4"}, 35.0, std::nullopt}}, 18);
    vm.refreshLiveAnalysis(d4);
    engine->enrichments.back().onUpdate({EngineLine{{"exd4"}, -35.0, std::nullopt}}, 18);
    ASSERT_TRUE(vm.annotations().contains(d4->id()));
    // The lines found while searching 2...Nc6 were kept when the search moved on to 3. d4, which
    // is now measured against 3. Bb5: 35 against 40, a loss of only 5.
    EXPECT_EQ(vm.annotations().value(d4->id()).classification, MoveClassification::great);
}

// After a finished run the weak moves go to a background search, the worst first: the blunder
// 1...e5 comes before the inaccuracy 1. e4 although it was played later. Each item carries the
// position after its move, hence White to move for 1...e5.
TEST_F(FullGameRun, CriticalMovesAreSearchedAgainUnlessBatch) {
    auto document = test::gameWithMoves({"e4", "e5", "Qh5"});
    auto& run = start(*document);
    auto it = vm.idByIndex().begin();
    run.handlers.onMoveResult(it->first, moveResult(50, MoveClassification::inaccuracy));
    run.handlers.onMoveResult((++it)->first, moveResult(50, MoveClassification::blunder));
    run.done(AnalysisCoordinating::GameOutcome::finished, {});
    ASSERT_EQ(engine->background.size(), 1u);
    const auto& items = engine->background[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].index, (chess::MoveIndex{1, chess::Color::black, 0})); // 1...e5, the blunder
    EXPECT_EQ(items[0].position.sideToMove(), chess::Color::white);
    EXPECT_EQ(items[1].index, (chess::MoveIndex{1, chess::Color::white, 0}));
    // A delivered result becomes the move's enriched lines; an unknown index changes nothing.
    const QUuid blunder = document->mainLine()[1]->id();
    engine->background[0].onResult(items[0].index, {EngineLine{{"Nf3"}, 20.0, std::nullopt}}, 22);
    engine->background[0].onResult({7, chess::Color::white, 0}, {EngineLine{{"Nf3"}, 20.0, std::nullopt}},
                                   22);
    ASSERT_TRUE(vm.annotations().value(blunder).enrichedLines);
    EXPECT_EQ(vm.annotations().value(blunder).enrichedDepth, 22);
    EXPECT_EQ(vm.annotations().size(), 2);

    vm.setSkipsPostBatchEnrichment(true);
    auto& batch = start(*document);
    batch.done(AnalysisCoordinating::GameOutcome::finished, {});
    EXPECT_EQ(engine->background.size(), 1u);
}

// Recording one move.

TEST_F(FullGameRun, RecordMoveResult) {
    auto document = test::gameWithMoves({"e4", "e5", "Nf3"});
    // No run is started here, so the test prepares what a run would have: the index and id maps,
    // and a history whose slot 0 is the starting position. Ply n then belongs in slot n.
    vm.rebuildNodeMaps(*document);
    vm.setEvalHistory({50});
    auto index = vm.idByIndex().begin();
    const auto white = index->first;
    const auto black = (++index)->first;
    const QUuid e5 = vm.idByIndex().at(black);

    BatchMoveResult r = moveResult(70);
    r.parentMultiPVLines = {{{"e7e5", "g1f3"}, 20, std::nullopt}, {{"c7c5"}, 30, std::nullopt}};
    // With false the value is added to the history, with true it overwrites the move's own slot.
    // Black's 70 is stored as White's 30, giving 50, 45, 30; recording the same ply later with 60
    // turns the last value into 40.
    vm.recordMoveResult(white, moveResult(45), false);
    vm.recordMoveResult(black, r, false);
    EXPECT_EQ(vm.evalHistory(), (std::vector<double>{50, 45, 30}));
    const MoveAnnotation stored = vm.annotations().value(e5);
    ASSERT_EQ(stored.bestLines.size(), 2u);
    EXPECT_EQ(stored.bestLines[0].moves, QStringList({"e5", "Nf3"}));
    EXPECT_EQ(stored.bestLines[1].moves, QStringList({"c5"}));
    // Squares count from a1 = 0 along the ranks, so e7 is 4 + 6 * 8 = 52 and e5 is 4 + 4 * 8 = 36.
    EXPECT_EQ(stored.bestMoveFromSquare, 52);
    EXPECT_EQ(stored.bestMoveToSquare, 36);

    // An illegal first move drops its line; the squares then come from the best PV.
    BatchMoveResult illegal = moveResult(60);
    illegal.parentMultiPVLines = {{{"e2e4"}, 10, std::nullopt}};
    illegal.bestPVMovesLAN = {"d7d5"};
    // Puts enriched data on the move first, to check that recording it again replaces the ordinary
    // lines but keeps the deeper search's depth.
    MoveAnnotation enriched = stored;
    enriched.enrichedLines = std::vector<EngineLine>{{{"Nf3"}, 12, std::nullopt}};
    enriched.enrichedDepth = 22;
    vm.setAnnotation(e5, enriched);
    vm.recordMoveResult(black, illegal, true);
    const MoveAnnotation replaced = vm.annotations().value(e5);
    EXPECT_TRUE(replaced.bestLines.empty());
    EXPECT_EQ(replaced.bestMoveFromSquare, 51);
    EXPECT_EQ(replaced.bestMoveToSquare, 35);
    EXPECT_EQ(replaced.enrichedDepth, 22);
    EXPECT_EQ(vm.evalHistory(), (std::vector<double>{50, 45, 40}));

    // A ply beyond the history leaves it as it is; an unknown index changes nothing.
    const auto third = (++index)->first;
    // The history has slots 0 to 2 and this is ply 3, so there is nothing to overwrite. The
    // annotation is stored all the same, which makes three in the end.
    vm.recordMoveResult(third, moveResult(55), true);
    EXPECT_EQ(vm.evalHistory().size(), 3u);
    vm.recordMoveResult({40, chess::Color::white, 0}, moveResult(10), false);
    EXPECT_EQ(vm.annotations().size(), 3);
}

// Following another model's run.

TEST_F(FullGameRun, AdoptResults) {
    auto workerDocument = test::gameWithMoves({"e4", "e5", "Nf3", "Nc6"});
    auto& run = start(*workerDocument);
    report(run, 4);
    run.handlers.onSkippedMove(51);

    // One ply shorter than the worker's game and parsed separately, so results cannot be matched
    // by node id. They are carried over by place in the game, and the fourth move, which has no
    // counterpart here, is left out.
    auto sessionDocument = test::gameWithMoves({"e4", "e5", "Nf3"});
    AnalysisViewModel session(std::make_shared<ScriptedCoordinator>());
    session.setPhase(AnalysisPhase::enriching(QUuid::createUuid(), 4));
    session.adoptResults(vm, *sessionDocument);
    EXPECT_EQ(session.currentDocument(), sessionDocument.get());
    EXPECT_EQ(session.annotations().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session.annotations().value(sessionDocument->mainLine()[i]->id()),
                  vm.annotations().value(workerDocument->mainLine()[i]->id()));
    EXPECT_EQ(session.evalHistory(), vm.evalHistory());
    EXPECT_TRUE(session.phase().as<AnalysisPhase::Enriching>());

    // The same document is copied as it is; a complete target is kept.
    AnalysisViewModel same(std::make_shared<ScriptedCoordinator>());
    same.adoptResults(vm, *workerDocument);
    EXPECT_EQ(same.annotations(), vm.annotations());
    // A copy taken before the target is marked complete. Adopting from a different document must
    // then change nothing: not the annotations, the current document or the phase.
    const auto shown = session.annotations();
    session.setPhase(AnalysisPhase::complete());
    session.adoptResults(vm, *workerDocument);
    EXPECT_EQ(session.currentDocument(), sessionDocument.get());
    EXPECT_EQ(session.annotations(), shown);
    EXPECT_TRUE(session.phase().as<AnalysisPhase::Complete>());
}

} // namespace
} // namespace corvane
