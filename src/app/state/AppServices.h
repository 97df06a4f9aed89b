#pragma once

#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/state/OnlineExplorerTasks.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/onlineservices/EloRecap.h"
#include "core/onlineservices/OnlinePositionGames.h"
#include "core/openings/ExplorerRecords.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GhostLineScorer.h"
#include "core/session/OnlineAnalysisSummaries.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/studies/TagsStore.h"
#include "core/util/NetworkMonitor.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <stop_token>

class QAbstractButton;
class QWidget;

namespace corvane {

// Named only: they live in the areas above, which read them.
class AboutWindowController;
class BatchPDFExporter;
class ECODatabase;
class ExerciseSessionLog;
class LichessOAuth;
class OnlineGameImporter;
class PolyglotBook;
class SoundService;
class UpdaterManager;

// The process-wide services that the state, its windows, views and menus use,
// handed to them rather than looked up. The application object fills it with
// the ones it owns; a test with its own. An empty one is a feature that does
// nothing (no toast shown, no analysis queued).
struct AppServices {
    QPointer<Settings> settings{};
    QPointer<BatchAnalysisQueue> batchQueue{};
    // Republished as analyses are stored.
    QPointer<LibraryAnalysisStatus> libraryAnalysisStatus{};
    QPointer<OnlineAccountsStore> onlineAccounts{};
    // The ratings of the active accounts, for the hub.
    QPointer<EloRecap> eloRecap{};
    QPointer<ShortcutsStore> shortcuts{};
    QPointer<NetworkMonitor> network{};
    // Per service, until when it refuses our requests.
    QPointer<OnlineRateLimitStatus> onlineRateLimits{};
    // Downloads the accounts' months of games.
    OnlineGameImporter* onlineImporter = nullptr;
    QPointer<ToastCenter> toasts{};
    QPointer<SoundService> sounds{};
    QPointer<UpdaterManager> updater{};
    // What the support report is made of.
    DiagnosticJournal* journal = nullptr;
    // One-off jobs of the windows (a support report), one at a time off the UI thread.
    SerialExecutor* background = nullptr;
    // Hover help of every widget.
    QPointer<AppTooltips> tooltips{};
    // Trimmed at launch, written at quit.
    SQLiteEvaluationCache* evaluationCache = nullptr;
    QPointer<OnlineCacheKeyStore> onlineCacheKeys{};
    // The studies' engine verdicts, kept while the application runs.
    QPointer<StudyAnalysisStore> studyAnalysis{};
    // The named openings, loaded once for the process.
    const ECODatabase* openings = nullptr;
    // The opening book of the ghost lines; none when it could not be read.
    std::shared_ptr<const PolyglotBook> openingBook{};
    // Engine scores of the ghost lines, shared by every window.
    QPointer<GhostLineScorer> ghostScorer{};
    // The analysed games the statistics read; none is an empty database.
    AnalysisDB* analysisDB = nullptr;
    // Publishes the analysis state of listed online games into the batch queue.
    QPointer<OnlineAnalysisSummaries> onlineSummaries{};
    // The one About window, shown from every menu bar.
    QPointer<AboutWindowController> about{};
    // The finished exercise sessions.
    QPointer<ExerciseSessionLog> exerciseLog{};
    // Every tag of the application, for games, studies and exercises.
    QPointer<TagsStore> tags{};
    // Links the Lichess account; the callbacks Corvane is opened with go to it.
    QPointer<LichessOAuth> lichessOAuth{};
    // The games browser's search for a position (FEN), from the windows that
    // cannot reach the navigator.
    std::function<void(const QString& fen)> openPositionSearch{};
    // The application's hub button, for the views built below the windows.
    std::function<QAbstractButton*(std::function<void()> action, const QString& tooltip, QWidget* parent)>
        makeHubButton{};
    // Renders the combined analysis report of several games; none until installed.
    std::shared_ptr<BatchPDFExporter> batchPDFExporter{};
    // The online games that reached a position (FEN), handed to `done` on the UI thread.
    std::function<void(const QString& fen, std::stop_token stop,
                       std::function<void(OnlinePositionGames)> done)>
        onlinePositionGames{};
    // The Lichess explorer's answer for a position (FEN) in one database, handed to `done` on the UI thread.
    std::function<void(const QString& fen, LichessExplorerDB db, std::stop_token stop,
                       std::function<void(ExplorerResult)> done)>
        lichessExplorer{};
    // Opens or imports a game the Lichess explorer lists; empty until installed.
    OnlineExplorerTasks::Services lichessGames{};
};

} // namespace corvane
