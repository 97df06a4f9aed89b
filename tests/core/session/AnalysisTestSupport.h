/*
 * Lets a test play the engine's part and keeps the files and toasts of an analysis inside the
 * test. A request from the model lands in a list together with its callbacks; the test later picks
 * the entry and calls them when and as often as it likes, even after the search was stopped. The
 * environment points the app data folder and the toast sink at itself in its constructor and gives
 * both back in its destructor, so two of them must not be alive at once.
 */
#pragma once

#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/session/AnalysisRunServices.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <memory>

namespace corvane::test {

// A coordinator driven by the test: it keeps the handlers of each request
// and calls nothing by itself but the engine start.
class ScriptedCoordinator : public AnalysisCoordinating {
  public:
    struct Enrichment {
        chess::Position position;
        int multiPV = 0;
        std::function<void(const std::vector<EngineLine>&, int)> onUpdate;
        std::function<void(bool)> onFinish;
    };
    struct Run {
        chess::GameRecord game;
        bool force = false;
        GameAnalysisCallbacks handlers;
        GameDone done;
    };
    struct Deepening {
        chess::MoveIndex index;
        std::optional<int> depth;
        double previousLoss = 0;
        DeepenDone done;
    };
    struct Background {
        std::vector<EnrichmentItem> items;
        EnrichmentResult onResult;
    };

    // The continuation runs before this returns, so work that waits for the engine start is
    // requested within the same call and needs no event loop. It is called unchecked and has to
    // hold a function.
    void ensureEngineStarted(std::function<void()> done) override { done(); }
    // The two unnamed options are dropped: a test can check the position and the line count of a
    // search, but not these.
    void startLiveAnalysis(const chess::Position& position, int multiPV, std::optional<int>,
                           std::optional<QStringList>, LiveUpdate onUpdate,
                           std::function<void(bool)> onFinish) override {
        enrichments.push_back({position, multiPV, std::move(onUpdate), std::move(onFinish)});
    }
    // Counts the stop and leaves the recorded searches with their callbacks in place, so a test
    // can still send an update from a stopped search.
    void stopEnrichment(std::function<void()> done) override {
        ++stops;
        if (done)
            done();
    }
    void stopLiveAnalysis() override {}
    void analyzeGame(const chess::GameRecord& game, bool force, GameAnalysisCallbacks handlers,
                     GameDone done) override {
        runs.push_back({game, force, std::move(handlers), std::move(done)});
    }
    void cancelBatch() override { ++cancels; }
    void startBackgroundEnrichment(std::vector<EnrichmentItem> items, EnrichmentResult onResult) override {
        background.push_back({std::move(items), std::move(onResult)});
    }
    void deepenMove(const chess::MoveIndex& index, const chess::GameRecord&, std::optional<int> depth,
                    double previousLoss, DeepenDone done) override {
        deepenings.push_back({index, depth, previousLoss, std::move(done)});
    }

    // Entries stay in request order. A further request can reallocate the list, so a test that
    // uses an entry across requests copies it first.
    std::vector<Enrichment> enrichments;
    std::vector<Run> runs;
    std::vector<Background> background;
    std::vector<Deepening> deepenings;
    int stops = 0;
    int cancels = 0;
};

// A private data folder with the application's library in it, the queue's
// refreshes counted and a record of the toasts shown.
class AnalysisTestEnvironment {
  public:
    struct Toast {
        QString message;
        ToastLevel level;
        QString icon;
        double seconds = 0;
    };
    AnalysisTestEnvironment() {
        setAppDataDirectoryOverride(folder.path());
        // The handler holds this object, which is why the destructor has to reset the sink.
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts.push_back({message, level, icon, seconds});
            });
        queue.setRunServices({.library = &library, .status = &LibraryAnalysisStatus::shared()});
    }
    ~AnalysisTestEnvironment() {
        // Written now, into this folder, rather than by a timer racing its removal.
        AnalysisIndex::flushNow();
        toastSink().reset();
        setAppDataDirectoryOverride(std::nullopt);
    }
    // The model files its results in this library and tells this queue.
    void serve(AnalysisViewModel& vm) { vm.setRunServices(queue.runServices()); }
    // How many times the queue was told about the game.
    int queueRefreshes(const GameDocument& document) const {
        int count = 0;
        // The first signal argument is compared with the game's cache key, so refreshes of other
        // games are not counted.
        for (const auto& call : queueTold)
            count += call.at(0).toString() == AnalysisCache::cacheKey(document) ? 1 : 0;
        return count;
    }

    // Declared first because the library's path is built from it, and therefore destroyed last,
    // after the library and the queue.
    TempDir folder;
    GameLibrary library{QDir(folder.path()).filePath(QStringLiteral("Library"))};
    BatchAnalysisQueue queue;
    QSignalSpy queueTold{&queue, &BatchAnalysisQueue::statusRefreshed};
    std::vector<Toast> toasts;
};

// An empty list gives the bare new game. The cursor is put back at the start, wherever adding the
// moves left it.
inline std::unique_ptr<GameDocument> gameWithMoves(const QStringList& sans) {
    auto document = GameDocument::newCasualGame();
    if (!sans.isEmpty())
        document->addMoves(sans, document->root());
    document->goToStart();
    return document;
}

// The second pass is for work still queued when the first one ends.
inline void runPostedWork() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace corvane::test
