#include "app/shell/CorvaneApp.h"
#include "app/look/ToastCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/state/AppState.h"
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/online/GameURLResolver.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/session/GhostLineScorer.h"
#include "core/storage/CoreResourceLocator.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/FakeKeychain.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace corvane {
namespace {

// The stores' files in the data folder, each with its size and last write:
// not the journal, nor the SQLite databases, which the engines and their
// caches write at any time.
QString storeFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.filePath().contains(QStringLiteral("/Diagnostics/")) ||
            info.fileName().contains(QStringLiteral(".sqlite")))
            continue;
        files << QDir(folder).relativeFilePath(info.filePath()) + QLatin1Char(' ') +
                     QString::number(info.size()) + QLatin1Char('@') +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files.join(QLatin1Char('\n'));
}

int journalCount(DiagnosticJournal::Kind kind) {
    const auto events = DiagnosticJournal::shared().snapshot().events;
    return int(std::count_if(events.begin(), events.end(), [kind](const auto& e) { return e.kind == kind; }));
}

// One launch and quit with a game window open: the services come up in
// dependency order and go in the reverse one, every store is written by the
// quit path and by nothing after it, and the journal holds one start and one stop.
TEST(CorvaneApp, BuildsTheServicesInOrderAndQuitsInReverseWritingEachStoreOnce) {
    test::ScopedSettings settings;
    test::TempDir dir;
    const QString data = dir.filePath("Corvane");
    test::ScopedDataFolder dataFolder(data);
    const QString pgn = dir.filePath("partie.pgn");
    {
        QFile file(pgn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n");
    }

    // Each service after those it uses.
    const QStringList order{"settings",
                            "mainThreadPoster",
                            "workspaceOpener",
                            "journal",
                            "missingResources",
                            "announcer",
                            "toasts",
                            "evaluationCache",
                            "openings",
                            "engineDrivers",
                            "engineLifecycle",
                            "thermalGovernor",
                            "studyAnalysis",
                            "delayedJobs",
                            "analysisDB",
                            "onlineCacheKeys",
                            "libraryAnalysisStatus",
                            "moveCounts",
                            "shortcuts",
                            "network",
                            "networkThread",
                            "onlineRateLimits",
                            "onlineImporter",
                            "lichessCache",
                            "lichessService",
                            "gameLinks",
                            "batchQueue",
                            "onlineSummaries",
                            "keychain",
                            "onlineAccounts",
                            "lichessOAuth",
                            "eloRecap",
                            "tooltips",
                            "popupAppearance",
                            "focusMarks",
                            "sounds",
                            "updater",
                            "about",
                            "background",
                            "drillState",
                            "openingBook",
                            "ghostScorer",
                            "exerciseLog",
                            "tags",
                            "libraryQueues",
                            "appState",
                            "navigator",
                            "settingsWindow",
                            "shortcutMonitor",
                            "delegate",
                            "qtTranslations"};
    QStringList events;
    QString afterQuitPath;
    {
        CorvaneApp::Options options;
        options.useInstanceChannel = false;
        test::FakeKeychain* keychain = nullptr;
        options.makeKeychain = [&keychain] {
            auto made = std::make_unique<test::FakeKeychain>();
            keychain = made.get();
            return made;
        };
        options.trace = [&events](const QString& event) { events << event; };
        CorvaneApp app(options);
        EXPECT_EQ(CorvaneApp::instance(), &app);
        ASSERT_TRUE(app.start({pgn}));
        EXPECT_EQ(&AppStateHolder::shared().appState(), &app.appState());
        EXPECT_EQ(&LibraryQueues::shared(), &app.libraryQueues());
        // Both studies stores share the application's drill states, kept in the data folder.
        EXPECT_EQ(&RepertoirePerformance::shared(), &app.drillState());
        EXPECT_EQ(&app.appState().studiesStore().drillState(), &app.drillState());
        EXPECT_EQ(&app.appState().exercisesStore().drillState(), &app.drillState());
        EXPECT_EQ(app.drillState().stateRoot(), data + "/Studies/.drill-state");
        EXPECT_TRUE(QFileInfo(app.drillState().stateRoot()).isDir());
        // Game windows take the ghost lines' book and scorer from the services.
        EXPECT_TRUE(app.appState().services().openingBook);
        EXPECT_TRUE(app.appState().services().ghostScorer);
        // The file is read off the UI thread.
        ASSERT_TRUE(
            test::waitUntil([&] { return app.appState().sessionsStore().focusedSession() != nullptr; }));
        GameSession* session = app.appState().sessionsStore().focusedSession();
        ASSERT_TRUE(session) << "the file opened in a game window";
        ASSERT_TRUE(app.navigator().sessionWindow(session->id()));
        EXPECT_EQ(session->document().tags().white, QString("Alpha"));
        QTest::qWait(20);

        // A data file the install lacks is noted in the journal, once.
        EXPECT_EQ(journalCount(DiagnosticJournal::Kind::resourceMissing), 0) << "the build's data is whole";
        CoreResourceLocator::reportMissing("Probe/absent.dat");
        CoreResourceLocator::reportMissing("Probe/absent.dat");
        EXPECT_TRUE(
            test::waitUntil([] { return journalCount(DiagnosticJournal::Kind::resourceMissing) == 1; }));

        QStringList built;
        for (const QString& name : order)
            built << "+" + name;
        EXPECT_EQ(events, built);

        // Pasted and recent links reach the online clients while the application runs.
        EXPECT_TRUE(GameURLResolver::implementation().get());

        // The state reads the one accounts store; a token the keychain refuses is told to the user.
        EXPECT_EQ(app.appState().services().onlineAccounts, &app.onlineAccounts());
        EXPECT_TRUE(app.appState().services().lichessOAuth);
        ASSERT_TRUE(keychain);
        keychain->refusing = true;
        app.onlineAccounts().saveLichessToken("lip_test");
        ASSERT_TRUE(app.toasts().current());
        EXPECT_EQ(app.toasts().current()->message, OnlineAccountsStore::tokenNotKeptMessage);
        EXPECT_EQ(app.toasts().current()->level, Toast::Level::warning);

        // A change the library has not written yet goes to disk at quit.
        GameLibrary& library = app.appState().gameLibrary();
        library.setSaveDelay(std::chrono::hours(1));
        library.scheduleSave();
        ASSERT_TRUE(library.hasPendingChanges());
        EXPECT_EQ(journalCount(DiagnosticJournal::Kind::applicationStopped), 0);
        // What the end of the event loop runs (QCoreApplication::aboutToQuit).
        app.delegate().applicationWillTerminate();
        EXPECT_FALSE(library.hasPendingChanges());
        // Read while the application's journal lives: it goes with the other services.
        EXPECT_EQ(journalCount(DiagnosticJournal::Kind::applicationStarted), 1);
        EXPECT_EQ(journalCount(DiagnosticJournal::Kind::applicationStopped), 1);
        afterQuitPath = storeFiles(data);
        events.clear();
    }
    EXPECT_EQ(CorvaneApp::instance(), nullptr);
    EXPECT_FALSE(GameURLResolver::implementation().get()) << "the resolver left with the application";
    EXPECT_TRUE(QFileInfo::exists(data + "/Library/games.json"));
    EXPECT_FALSE(afterQuitPath.isEmpty());
    EXPECT_EQ(storeFiles(data).toStdString(), afterQuitPath.toStdString())
        << "nothing written after the quit path";

    QStringList destroyed;
    for (const QString& name : order)
        destroyed.prepend("-" + name);
    EXPECT_EQ(events, destroyed) << "the reverse order";
}

// Quitting in the middle of the work: a whole-game analysis of the open game
// and a batch of three more, both on the real engines. The quit path writes
// every store, nothing is written after it, and the services go, each joining
// its threads, without waiting for the engines to finish. The time the quit
// takes is printed, not asserted: it is measured under the sanitizers.
TEST(CorvaneApp, QuitsWhileAWholeGameAnalysisAndABatchRun) {
    test::ScopedSettings settings;
    test::TempDir dir;
    const QString data = dir.filePath("Corvane");
    test::ScopedDataFolder dataFolder(data);
    const QString game = QStringLiteral(
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 "
        "10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 16. Bh4 c5 *");
    const QString pgn = dir.filePath("partie.pgn");
    {
        QFile file(pgn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[White \"Alpha\"]\n[Black \"Beta\"]\n\n" + game + "\n").toUtf8());
    }
    QString afterQuitPath;
    std::chrono::steady_clock::duration quitTook{};
    {
        CorvaneApp::Options options;
        options.useInstanceChannel = false;
        options.makeKeychain = [] { return std::make_unique<test::FakeKeychain>(); };
        auto app = std::make_unique<CorvaneApp>(options);
        ASSERT_TRUE(app->start({pgn}));
        ASSERT_TRUE(
            test::waitUntil([&] { return app->appState().sessionsStore().focusedSession() != nullptr; }));
        GameSession* session = app->appState().sessionsStore().focusedSession();
        ASSERT_TRUE(session);
        AnalysisViewModel& analysis = session->analysisVM();
        analysis.analyzeFullGame(session->document(), false);
        std::vector<std::shared_ptr<GameDocument>> batch;
        for (const char* white : {"Gamma", "Delta", "Epsilon"}) {
            batch.push_back(PGNDocumentImporter::tryParse(
                QStringLiteral("[White \"%1\"]\n[Black \"Zeta\"]\n\n").arg(QLatin1String(white)) + game));
            ASSERT_TRUE(batch.back());
        }
        BatchAnalysisQueue& queue = app->batchQueue();
        queue.enqueueAll(batch, false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto* running = analysis.phase().as<AnalysisPhase::Batch>();
                return running && running->progress > 0 && queue.currentProgress() > 0;
            },
            120000))
            << "both analyses under way";

        const QPointer<AppWindow> window = app->navigator().sessionWindows().at(session->id());
        const auto start = std::chrono::steady_clock::now();
        // What the end of the event loop runs (QCoreApplication::aboutToQuit).
        app->delegate().applicationWillTerminate();
        afterQuitPath = storeFiles(data);
        app.reset();
        // Closed at quit with no event loop left: still deleted before the
        // services its status bar reads are gone.
        EXPECT_TRUE(window.isNull());
        quitTook = std::chrono::steady_clock::now() - start;
    }
    EXPECT_EQ(storeFiles(data).toStdString(), afterQuitPath.toStdString())
        << "nothing written after the quit path";
    std::printf(
        "quit with both analyses running: %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(quitTook).count()));
}

} // namespace
} // namespace corvane
