#include "app/shell/AppDelegate.h"
#include "app/shell/LaunchHooks.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/library/LibraryGame.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/StudiesStore.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace corvane {
namespace {

bool journalHolds(DiagnosticJournal::Kind kind) {
    const auto events = DiagnosticJournal::shared().snapshot().events;
    return std::any_of(events.begin(), events.end(), [kind](const auto& e) { return e.kind == kind; });
}

void seedEvaluationCache(const QString& path, int rows) {
    // The cache makes its own table; the rows go in directly, in one transaction.
    {
        SQLiteEvaluationCache cache(path);
        ASSERT_TRUE(cache.isOpen().get());
        cache.close().get();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO positions VALUES (?, 20, 1, 'x', ?, 'stockfish-19-r6');", -1, &stmt,
                       nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray key = "key-" + QByteArray::number(i);
        sqlite3_bind_text(stmt, 1, key.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 2, 1000.0 + i);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The process's evaluation cache, for one test: the fallback is made once, in
// the first folder asked, and keeps what earlier tests stored. The engine
// drivers made meanwhile hold it, so they go with it.
class OwnEvaluationCache {
  public:
    explicit OwnEvaluationCache(std::optional<QString> path = std::nullopt) : cache_(std::move(path)) {
        SharedEngineDrivers::shutdown();
        SQLiteEvaluationCache::installShared(&cache_);
    }
    ~OwnEvaluationCache() {
        SharedEngineDrivers::shutdown();
        SQLiteEvaluationCache::installShared(nullptr);
    }
    OwnEvaluationCache(const OwnEvaluationCache&) = delete;
    OwnEvaluationCache& operator=(const OwnEvaluationCache&) = delete;

  private:
    SQLiteEvaluationCache cache_;
};

// The whole launch and quit of one process, on a data folder of the test:
// the evaluation cache and the journal are the process's own, made once.
TEST(AppDelegate, LaunchTrimsTheCachesAndQuitFlushesAndRecordsTheStop) {
    test::ScopedSettings settings;
    test::TempDir dir;
    const QString data = dir.filePath("Corvane");
    appDataDirectoryProvider().install([data] { return data; });
    ASSERT_TRUE(QDir().mkpath(data + "/diag-pgn"));
    seedEvaluationCache(data + "/positions.sqlite", 100010);
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    for (int i = 0; i < 45; ++i) {
        QFile copy(data + QString("/diag-pgn/copy-%1.pgn").arg(i, 2, 10, QChar('0')));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("[Event \"?\"]\n\n*\n");
        copy.flush();
        copy.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime);
    }

    // Outlives the state that uses it; made once the delegate named its folder.
    std::optional<OwnEvaluationCache> evaluations;
    AppState state;
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    BatchAnalysisQueue queue;
    evaluations.emplace();
    // The cache opens in the data folder the delegate gave it.
    state.setServices({.settings = &Settings::shared(),
                       .batchQueue = &queue,
                       .evaluationCache = &SQLiteEvaluationCache::shared()});
    EXPECT_TRUE(journalHolds(DiagnosticJournal::Kind::applicationStarted));
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(navigator.panel());
    EXPECT_TRUE(navigator.panel()->isVisible());
    QTest::qWait(20);
    EXPECT_EQ(queue.runServices().library, &state.gameLibrary())
        << "the batch files its games in the application's library";

    EXPECT_EQ(SQLiteEvaluationCache::shared().databasePath(), data + "/positions.sqlite");
    // The cache's queue is serial: its statistics come after the eviction.
    EXPECT_EQ(SQLiteEvaluationCache::shared().stats().get().positionCount, 100000);
    const QStringList kept = QDir(data + "/diag-pgn").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 40);
    EXPECT_EQ(kept.front(), QString("copy-05.pgn"));

    // A pending library change is written at quit, before the journal's last word.
    GameLibrary& library = state.gameLibrary();
    library.setSaveDelay(std::chrono::hours(1));
    LibraryGame game(
        QUuid::createUuid(), std::nullopt, {}, "A", "B", std::nullopt, std::nullopt, std::nullopt, "1-0",
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 1-0\n", QDateTime::currentDateTimeUtc(), std::nullopt);
    ASSERT_EQ(library.addGames({game}).size(), 1);
    ASSERT_TRUE(library.hasPendingChanges());
    // So is the studies' list metadata, whose write waits 400 ms.
    const QUuid study = StudiesStore::studyID("a.pgn");
    for (StudiesStore* store : {&state.studiesStore(), &state.exercisesStore()})
        store->storeMetaRecord({1, 0, {"e4"}, std::nullopt, QDateTime::currentDateTimeUtc(), {}}, study);
    // So are the positions of a study saved just before, whose index waits 2 s.
    const auto saved = PGNDocumentImporter::parse("[Event \"Avant de quitter\"]\n\n1. e4 e5 *\n");
    const QString savedFile = state.studiesStore().save(*saved, false);
    EXPECT_FALSE(journalHolds(DiagnosticJournal::Kind::applicationStopped));
    delegate.applicationWillTerminate();
    QFile positions(data + "/Studies/positions-index.json");
    ASSERT_TRUE(positions.open(QIODevice::ReadOnly));
    const auto index = studyfiles::decodePositionIndex(positions.readAll());
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->stamps.contains(StudiesStore::studyID(QFileInfo(savedFile).fileName())));
    EXPECT_EQ(index->occurrences.size(), 2);
    EXPECT_FALSE(library.hasPendingChanges());
    EXPECT_TRUE(QFileInfo::exists(data + "/Library/games.json"));
    for (const char* folder : {"/Studies/", "/Exercices/"}) {
        QFile meta(data + folder + studyfiles::metaFileName);
        ASSERT_TRUE(meta.open(QIODevice::ReadOnly)) << folder;
        EXPECT_TRUE(studyfiles::decodeMeta(meta.readAll())->contains(study)) << folder;
    }
    EXPECT_TRUE(journalHolds(DiagnosticJournal::Kind::applicationStopped));
    appDataDirectoryProvider().reset();
}

TEST(AppDelegate, ClosingTheLastGameWindowClosesEverySessionAndShowsTheHub) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    delegate.applicationDidFinishLaunching();
    GameSession* first = state.openDocument(GameDocument::newCasualGame());
    GameSession* second = state.openDocument(GameDocument::newCasualGame());
    navigator.dismissHub();
    ASSERT_EQ(state.sessionsStore().sessions().size(), 2u);
    AppWindow* firstWindow = navigator.sessionWindow(first->id());
    AppWindow* secondWindow = navigator.sessionWindow(second->id());
    firstWindow->show();
    secondWindow->show();

    // Another game window stays: only the closed one's session ends.
    firstWindow->close();
    QTest::qWait(10);
    ASSERT_EQ(state.sessionsStore().sessions().size(), 1u);
    EXPECT_FALSE(navigator.panel());

    secondWindow->close();
    QTest::qWait(10);
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    ASSERT_TRUE(navigator.panel());
    EXPECT_TRUE(navigator.panel()->isVisible());

    // Closing the hub, a panel, never closes a session.
    state.openDocument(GameDocument::newCasualGame());
    navigator.showHub();
    navigator.panel()->close();
    QTest::qWait(10);
    EXPECT_EQ(state.sessionsStore().sessions().size(), 1u);
}

// The settings window, a panel opened from the hub, stays in front when the
// user comes back from another program (a browser the sign-in opened).
TEST(AppDelegate, BecomingActiveAgainLeavesAVisiblePanelInFront) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(navigator.panel());
    AppWindow settingsWindow(AppWindow::Kind::panel);
    settingsWindow.setWindowTitle(QStringLiteral("Réglages"));
    settingsWindow.bringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settingsWindow));

    // With the hub still open behind it, then without.
    for (const bool hubOpen : {true, false}) {
        if (!hubOpen)
            navigator.dismissHub();
        delegate.applicationDidBecomeActive();
        QTest::qWait(10);
        EXPECT_EQ(QApplication::activeWindow(), &settingsWindow) << hubOpen;
        EXPECT_EQ(bool(navigator.panel()), hubOpen);
    }

    // With nothing left on screen, the hub comes back.
    settingsWindow.close();
    delegate.applicationDidBecomeActive();
    ASSERT_TRUE(navigator.panel());
    EXPECT_TRUE(navigator.panel()->isVisible());
}

// Menus in each game window act on that window's game, whether or not the
// window manager ever reports the window active.
TEST(AppDelegate, AGameWindowsMenusActOnItsOwnGame) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    delegate.applicationDidFinishLaunching();
    GameSession* analysed =
        state.openDocument(PGNDocumentImporter::parse("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 *\n"));
    AnalysisViewModel::Annotations annotations;
    annotations.insert(analysed->document().mainLine().front()->id(), MoveAnnotation{});
    analysed->analysisVM().setAnnotations(annotations);
    GameSession* fresh = state.openDocument(GameDocument::newCasualGame());
    ASSERT_EQ(state.sessionsStore().focusedSession(), fresh);

    const auto exportPDF = [&](GameSession* session) {
        AppWindow* window = navigator.sessionWindow(session->id());
        QMenu* file = window->findChild<QMenu*>(QStringLiteral("corvane.menu.file"));
        file->popup(window->geometry().topLeft());
        const bool enabled = file->findChild<QAction*>(QStringLiteral("corvane.menu.exportPDF"))->isEnabled();
        file->hide();
        return enabled;
    };
    EXPECT_TRUE(exportPDF(analysed));
    EXPECT_EQ(state.sessionsStore().focusedSession(), analysed);
    EXPECT_FALSE(exportPDF(fresh));
    EXPECT_EQ(state.sessionsStore().focusedSession(), fresh);
}

// The interactive engine starts once the state is built, while the UI thread
// goes on; losing the focus ends its live searches. The engine is the real
// one behind a start that takes two seconds, so that a start made on the UI
// thread could not go unseen.
TEST(AppDelegate, LaunchWarmsTheEngineAndLosingTheFocusEndsItsSearches) {
    const QString stockfish = QStringLiteral("/usr/games/stockfish");
    ASSERT_TRUE(QFileInfo(stockfish).isExecutable());
    test::ScopedSettings settings;
    test::TempDir dir;
    const QString slowStart = dir.filePath("slow-stockfish");
    {
        QFile script(slowStart);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 2\nexec " + stockfish.toUtf8() + "\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    qputenv("CORVANE_STOCKFISH_PATH", slowStart.toUtf8());
    appDataDirectoryProvider().install([data = dir.filePath("Corvane")] { return data; });

    // A driver and a cache of its own: an earlier test of this program may have
    // started the engine, or stored this very position.
    OwnEvaluationCache evaluations(dir.filePath("positions.sqlite"));
    AppState state;
    AppNavigator navigator(state);
    SharedEngineLifecycle engines;
    AppDelegate delegate(state, navigator, &engines);
    delegate.applicationDidFinishLaunching();
    EngineDriver& engine = SharedEngineDrivers::interactive();
    // The UI thread sees the start under way: it was not the one waiting for it.
    EXPECT_TRUE(QTest::qWaitFor([&engine] { return engine.state() == DriverState::starting; }, 1500));
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.state() == DriverState::idle; }, 30000));
    EXPECT_TRUE(engine.processStatus().second);

    EngineJob job{
        QUuid::createUuid(), EngineJobPriority::currentPV, chess::Position::standard(), 1, std::nullopt,
        std::nullopt};
    EngineDriver::UpdateStream stream = engine.submit(job);
    ASSERT_TRUE(stream.receiveFor(std::chrono::seconds(20))) << "the search reports";
    ASSERT_EQ(engine.runningJobID(), job.id);
    delegate.applicationDidResignActive();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stream.isFinished() && std::chrono::steady_clock::now() < deadline)
        stream.receiveFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(stream.isFinished()) << "an unlimited search ended";
    EXPECT_TRUE(QTest::qWaitFor([&engine] { return engine.state() == DriverState::idle; }, 20000));
    EXPECT_FALSE(engine.runningJobID());
    appDataDirectoryProvider().reset();
    qunsetenv("CORVANE_STOCKFISH_PATH");
}

} // namespace
} // namespace corvane
