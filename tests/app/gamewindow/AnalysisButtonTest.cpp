/*
 * Checks the analysis button from its pure logic up to the toolbar that holds it. The first two
 * tests feed plain inputs to the functions that choose state, label, tooltip and enabled flag. The
 * others use a fixture in which the batch queue is filled by hand and its engine does nothing,
 * while the study store runs a scripted engine that a gate can hold mid-search. Queue states can
 * thus be set at will, and a branch analysis can be frozen while the button, its menu or a
 * StudyAnalysisWatcher is examined.
 */
#include "support/BatchQueueTesting.h"

#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/GameDetailToolbarAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/studies/ScriptedBatchEngine.h"
#include "core/studies/StudyTreeFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {

namespace {

using Etat = AnalyseBoutonLibelle::Etat;
using Phase = StudyAnalysisStore::Phase;
namespace A = GameDetailToolbarAnalysis;

struct StateCase {
    const char* name;
    AnalysisButtonInputs in;
    Etat etat;
    const char* longText;
    const char* shortText;
    const char* help;
    bool enabled;
};

AnalysisButtonInputs make(std::function<void(AnalysisButtonInputs&)> fill) {
    AnalysisButtonInputs in;
    fill(in);
    return in;
}

TEST(AnalysisButtonState, StateLabelTooltipAndEnabledFollowTheFirstRuleThatHolds) {
    const char* idleHelp = "Analyser la partie";
    const StateCase cases[] = {
        {"queue analyses it", make([](auto& in) { in.progress = 0.42; }), Etat::file(42),
         "Analyse en file · 42 %", "42 %",
         "La file d'analyse traite cette partie (42 %). Les annotations apparaîtront automatiquement à la "
         "fin.",
         false},
        {"almost done", make([](auto& in) { in.progress = 0.999; }), Etat::file(99), "Analyse en file · 99 %",
         "99 %",
         "La file d'analyse traite cette partie (99 %). Les annotations apparaîtront automatiquement à la "
         "fin.",
         false},
        {"queue wins over the session", make([](auto& in) {
             in.progress = 0.1;
             in.localRunning = true;
             in.localProgress = 0.8;
         }),
         Etat::file(10), "Analyse en file · 10 %", "10 %",
         "La file d'analyse traite cette partie (10 %). Les annotations apparaîtront automatiquement à la "
         "fin.",
         false},
        {"waiting second", make([](auto& in) { in.position = 1; }), Etat::attente(2), "En file · #2", "",
         "Cette partie est en attente dans la file d'analyse (position 2).", true},
        {"session's own run", make([](auto& in) {
             in.localRunning = true;
             in.localProgress = 0.257;
         }),
         Etat::local(25), "25 %", "25 %", idleHelp, false},
        {"branches just started", make([](auto& in) {
             in.branchRunning = true;
             in.branchPhase = Phase::running(0, 0);
         }),
         Etat::branches(std::nullopt), "Branches…", "…", idleHelp, true},
        {"branches key set, phase idle", make([](auto& in) { in.branchRunning = true; }),
         Etat::branches(std::nullopt), "Branches…", "…", idleHelp, true},
        {"branches 3 of 8", make([](auto& in) {
             in.branchRunning = true;
             in.branchPhase = Phase::running(3, 8);
         }),
         Etat::branches(37), "Branches · 37 %", "37 %", idleHelp, true},
        {"another study's branches", make([](auto& in) { in.branchPhase = Phase::running(3, 8); }),
         Etat::repos(), "Analyser", "", idleHelp, true},
        {"idle", make([](auto&) {}), Etat::repos(), "Analyser", "", idleHelp, true},
        {"analysed", make([](auto& in) { in.hasAnnotations = true; }), Etat::repos(), "Analyser", "",
         "Re-analyser la partie de zéro (purge le cache d'analyse)", true},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(A::analysisEtat(c.in), c.etat) << c.name;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((AnalyseBoutonLibelle{c.etat, true}.text()), QString::fromUtf8(c.longText)) << c.name;
        EXPECT_EQ((AnalyseBoutonLibelle{c.etat, false}.text()), QString::fromUtf8(c.shortText)) << c.name;
        EXPECT_EQ(A::analysisHelp(c.in), QString::fromUtf8(c.help)) << c.name;
        EXPECT_EQ(A::analysisEnabled(c.in), c.enabled) << c.name;
    }
    // Symbols: the hourglass and the processor, alone in the short form; a spinner otherwise.
    EXPECT_EQ(AnalyseBoutonLibelle{Etat::repos()}.symbol(), "cpu");
    EXPECT_EQ(AnalyseBoutonLibelle{Etat::attente(2)}.symbol(), "hourglass");
    EXPECT_FALSE(AnalyseBoutonLibelle{Etat::file(3)}.symbol());
    EXPECT_TRUE(AnalyseBoutonLibelle{Etat::local(3)}.showsSpinner());
    EXPECT_FALSE(AnalyseBoutonLibelle{Etat::attente(3)}.showsSpinner());
    // `branches` without a figure equals only itself.
    EXPECT_NE(Etat::branches(std::nullopt), Etat::branches(0));
}

// The button reserves room for a wide figure rather than the present one, so 7 % is laid out as
// 100 % and #3 as #99, and the width stays put as the number grows. Branches without a figure yet
// reserve the percentage as well, so the first number to arrive does not widen the button.
TEST(AnalysisButtonState, NumbersReserveTheWidthOfTheWidestValue) {
    struct Case {
        Etat etat;
        bool libelle;
        const char* reserved;
    };
    for (const Case& c :
         {Case{Etat::file(7), true, "Analyse en file · 100 %"}, Case{Etat::file(7), false, "100 %"},
          Case{Etat::attente(3), true, "En file · #99"}, Case{Etat::local(5), true, "100 %"},
          Case{Etat::branches(5), true, "Branches · 100 %"},
          Case{Etat::branches(std::nullopt), true, "Branches · 100 %"},
          Case{Etat::branches(std::nullopt), false, "100 %"}})
        EXPECT_EQ((AnalyseBoutonLibelle{c.etat, c.libelle}.reservedText()), QString::fromUtf8(c.reserved))
            << c.reserved;
}

// Plays SAN moves from the root of a new casual game. They must be separated by single spaces,
// since a double one would yield an empty move.
std::shared_ptr<GameDocument> gameOf(const char* moves) {
    std::shared_ptr<GameDocument> document = GameDocument::newCasualGame();
    document->addMoves(QString::fromLatin1(moves).split(u' '), document->root());
    return document;
}

QStringList actionTexts(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

// Returns null when no entry has exactly this text. The callers here trigger the result without a
// test, so the entry must be in the menu.
QAction* action(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// One game's button over a queue that never starts its engine and a study
// store over a scripted one.
class AnalysisButtonTest : public ::testing::Test {
  protected:
    // The coordinator factory returns null and `start` drops its task, so queued games stay where
    // a test puts them and progress changes when a test sets it.
    void SetUp() override {
        queue.setEngine({.makeCoordinator = [] { return std::shared_ptr<AnalysisCoordinating>(); },
                         .start = [](std::function<void()>) {}});
    }
    void TearDown() override {
        // The gate opens first, so that a search still held by holdFirstSearch() can end before
        // the store is shut down. The button goes before the session it was built on.
        gate.open();
        button.reset();
        session.reset();
        store.shutdown();
    }
    // The returned reference points into the `button` member, so it dies with the next call to
    // show() or with TearDown().
    AnalysisButton& show(std::shared_ptr<GameDocument> document) {
        session = std::make_unique<GameSession>(std::move(document));
        button = std::make_unique<AnalysisButton>(*session);
        button->setServices({.queue = &queue, .studyAnalysis = &store});
        button->show();
        return *button;
    }
    QStringList menuTexts() {
        QMenu menu;
        button->fillMenu(menu);
        return actionTexts(menu);
    }
    void holdFirstSearch() {
        // Blocks the first search alone, call number 0, until the gate opens; later searches run
        // straight through. It must be set before the run starts to have an effect on it.
        engine.duringSearch = [this](int call) {
            if (call == 0)
                gate.wait();
        };
    }

    // The declaration order matters, because members are built from top to bottom and destroyed in
    // reverse: `dataFolder` needs the path of `dir`, and `store` is built on `engine`. The gate
    // also precedes the store, so it outlives it.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    test::QueuedMainThread mainThread;
    BatchAnalysisQueue queue;
    test::ScriptedBatchEngine engine;
    test::TableCache cache;
    test::Gate gate;
    StudyAnalysisStore store{engine};
    std::unique_ptr<GameSession> session;
    std::unique_ptr<AnalysisButton> button;
};

TEST_F(AnalysisButtonTest, PrimaryActionMovesAWaitingGameUpOrQueuesItAfresh) {
    const auto a = gameOf("e4"), b = gameOf("d4"), c = gameOf("c4");
    const auto game = gameOf("Nf3 d5 g3");
    AnalysisButton& bt = show(game);
    EXPECT_EQ(bt.label().etat, Etat::repos());

    // The first game in the list is the one under analysis, at 30 %. This game has index 3, hence
    // the shown position 4.
    BatchAnalysisQueueTesting::fill(queue, {a, b, c, game}, 0.3);
    EXPECT_EQ(bt.label().etat, Etat::attente(4));
    EXPECT_TRUE(bt.isEnabled());
    QTest::mouseClick(&bt, Qt::LeftButton, {}, QPoint(10, bt.height() / 2));
    // The click moves the game from index 3 to index 1, right behind the running one, since the
    // game under analysis keeps its place.
    EXPECT_EQ(queue.queuePosition(*game), 1);
    EXPECT_EQ(bt.label().etat, Etat::attente(2));
    EXPECT_EQ(bt.accessibleName(), "Cette partie est en attente dans la file d'analyse (position 2).");
    // Waiting games move up without losing their stored result.
    EXPECT_FALSE(queue.forcedReanalysisKeys().contains(AnalysisCache::cacheKey(*game)));
    bt.runPrimaryAction();
    EXPECT_EQ(queue.pending(), (std::vector<std::shared_ptr<GameDocument>>{a, game, b, c}));

    // Not queued: purged, then queued right behind the game being analysed.
    BatchAnalysisQueueTesting::fill(queue, {a}, 0.3);
    bt.runPrimaryAction();
    EXPECT_TRUE(queue.forcedReanalysisKeys().contains(AnalysisCache::cacheKey(*game)));
    EXPECT_EQ(queue.queuePosition(*game), 1);

    // Being analysed: disabled, and a click does nothing.
    BatchAnalysisQueueTesting::fill(queue, {game, a}, 0.42);
    EXPECT_EQ(bt.label().etat, Etat::file(42));
    EXPECT_FALSE(bt.isEnabled());
    EXPECT_EQ(menuTexts(), QStringList({"Analyser la partie (ligne principale)"}));
    QMenu menu;
    bt.fillMenu(menu);
    EXPECT_FALSE(menu.actions().front()->isEnabled());
    // A direct call goes past the widget's disabled state, so this checks that the action itself
    // refuses to run.
    bt.runPrimaryAction();
    EXPECT_EQ(queue.pending(), (std::vector<std::shared_ptr<GameDocument>>{game, a}));
}

TEST_F(AnalysisButtonTest, ASpinnerTurnsOnlyWhileSomethingRunsAndTheButtonIsShown) {
    const auto game = gameOf("e4 e5");
    AnalysisButton& bt = show(game);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bt));
    EXPECT_FALSE(bt.spinnerRunning());
    BatchAnalysisQueueTesting::fill(queue, {game}, 0.5);
    EXPECT_TRUE(bt.spinnerRunning());
    const QSize running = bt.sizeHint();
    BatchAnalysisQueueTesting::fill(queue, {game}, 0.07);
    EXPECT_EQ(bt.sizeHint(), running) << "the number keeps its room";
    bt.hide();
    EXPECT_FALSE(bt.spinnerRunning());
    bt.show();
    EXPECT_TRUE(bt.spinnerRunning());
    // The short form is narrower, and still a spinner with its number.
    bt.setLibelle(false);
    EXPECT_LT(bt.sizeHint().width(), running.width());
    EXPECT_EQ(bt.label().text(), "7 %");
}

TEST_F(AnalysisButtonTest, MenuOfAStudyOffersItsBranches) {
    // The comma operator builds the button first and then reads its menu, so both steps fit in one
    // expression.
    EXPECT_EQ((show(gameOf("e4 e5")), menuTexts()), QStringList({"Analyser la partie (ligne principale)"}));

    const auto study = test::studyOf(QStringLiteral("1. e4 e5 2. Nf3 Nc6 *"));
    show(study);
    EXPECT_EQ(menuTexts(),
              QStringList({"Analyser la partie (ligne principale)", "|", "Analyser toutes les branches"}));

    holdFirstSearch();
    {
        QMenu menu;
        button->fillMenu(menu);
        action(menu, "Analyser toutes les branches")->trigger();
    }
    EXPECT_EQ(store.runningKey(), StudyAnalysisStore::storageKey(*study));
    EXPECT_EQ(button->label().etat, Etat::branches(std::nullopt));
    EXPECT_EQ(button->label().text(), "Branches…");
    EXPECT_EQ(menuTexts(),
              QStringList({"Analyser la partie (ligne principale)", "|", "Arrêter l'analyse des branches"}));
    {
        QMenu menu;
        button->fillMenu(menu);
        action(menu, "Arrêter l'analyse des branches")->trigger();
    }
    // Stopping clears the running key at once, while the gate is still closed. The task itself
    // ends later, which is why the gate is opened and its end awaited before the next run.
    EXPECT_FALSE(store.runningKey());
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !store.task(); }, 60000));
    // A cancelled run leaves no verdicts to redo.
    EXPECT_FALSE(menuTexts().contains("Ré-analyser les branches à neuf"));

    // A finished run offers a fresh one.
    store.start(*study, std::nullopt, false);
    // The end of the task alone would also fit a cancelled run, so the wait asks for a stored
    // analysis as well.
    ASSERT_TRUE(test::waitUntil([&] { return !store.task() && store.currentAnalysis(*study); }, 60000));
    EXPECT_EQ(menuTexts(), QStringList({"Analyser la partie (ligne principale)", "|",
                                        "Analyser toutes les branches", "Ré-analyser les branches à neuf"}));
    // Once the tree changes shape the analysis is stale, and nothing is offered to redo.
    study->addMoves({QStringLiteral("Bb5")}, test::nodeAt(*study, {"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_FALSE(menuTexts().contains("Ré-analyser les branches à neuf"));
}

TEST_F(AnalysisButtonTest, OpeningAStudyBuildsItsTreeAnalysisFromTheCacheOnce) {
    const auto game = gameOf("e4 e5");
    StudyAnalysisWatcher plain(*game, store, nullptr, cache);
    EXPECT_EQ(plain.runs(), 0);

    const auto study = test::studyOf(QStringLiteral("1. e4 e5 2. Nf3 *"));
    study->setFileURL(QUrl::fromLocalFile(dir.filePath("a.pgn")));
    StudyAnalysisWatcher watcher(*study, store, nullptr, cache);
    // The run is counted as soon as the watcher is built, but its result arrives later, hence the
    // wait. The reads counted on the cache show that the evaluations were looked up there.
    EXPECT_EQ(watcher.runs(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return store.currentAnalysis(*study).has_value(); }, 60000));
    const int reads = cache.reads();
    EXPECT_GT(reads, 0);

    // The same path again changes nothing; a new one runs again.
    study->setFileURL(QUrl::fromLocalFile(dir.filePath("a.pgn")));
    EXPECT_EQ(watcher.runs(), 1);
    study->setFileURL(QUrl::fromLocalFile(dir.filePath("b.pgn")));
    EXPECT_EQ(watcher.runs(), 2);
}

TEST_F(AnalysisButtonTest, ASecondWindowOnAStudyUnderAnalysisStartsNothingNew) {
    const auto study = test::studyOf(QStringLiteral("1. e4 e5 2. Nf3 *"));
    study->setFileURL(QUrl::fromLocalFile(dir.filePath("c.pgn")));
    holdFirstSearch();
    store.start(*study, std::nullopt, false);
    // The engine must be inside its held search before the second watcher is built; otherwise the
    // test might not meet a run in progress.
    ASSERT_TRUE(test::waitUntil([&] { return gate.waiting() == 1; }, 60000));
    StudyAnalysisWatcher second(*study, store, nullptr, cache);
    // runs() counts the attempt, even though the store is busy with this study. The cache staying
    // unread below is what shows that no second analysis began.
    EXPECT_EQ(second.runs(), 1);
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !store.task(); }, 60000));
    // The engine's run stored its analysis; the cache was never read for it.
    EXPECT_EQ(cache.reads(), 0);
}

TEST_F(AnalysisButtonTest, TheToolbarHoldsTheButtonAndShortensItWhenCompact) {
    const auto game = gameOf("e4 e5");
    session = std::make_unique<GameSession>(game);
    // Local to the test, so the toolbar is destroyed before TearDown() resets the session it
    // refers to.
    GameDetailToolbar toolbar(*session, {});
    toolbar.setServices({.batchQueue = &queue, .studyAnalysis = &store, .evaluationCache = &cache});
    ASSERT_TRUE(toolbar.analysisButton());
    EXPECT_EQ(toolbar.slotWidget(GameDetailToolbar::Slot::analysis), toolbar.analysisButton());
    toolbar.resize(toolbar.idealWidth(ToolbarDensity::full), 40);
    toolbar.show();
    EXPECT_EQ(toolbar.analysisButton()->label().text(), "Analyser");
    toolbar.resize(toolbar.idealWidth(ToolbarDensity::reduced) - 1, 40);
    EXPECT_EQ(toolbar.density(), ToolbarDensity::compact);
    EXPECT_EQ(toolbar.analysisButton()->label().text(), "");
    // The study watcher is there for a study only to act on.
    ASSERT_TRUE(toolbar.studyAnalysisWatcher());
    EXPECT_EQ(toolbar.studyAnalysisWatcher()->runs(), 0);
}

} // namespace
} // namespace corvane
