#pragma once

#include "app/state/LichessStudyDownload.h"
#include "app/state/MainWindowMode.h"
#include "app/state/Navigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/sheets/StudySnapshotsSheet.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/positions/PositionQuery.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

class AppState;
class Settings;
struct WelcomeSeams;

// Owns and routes every window: the main window, the hub panel and one window
// per game session. It is also where the menus, the hub and the dashboards
// leave one-shot requests for the games browser. Main thread only.
class AppNavigator : public Navigator {
    Q_OBJECT
  public:
    // Tests make their own on their own state.
    explicit AppNavigator(AppState& appState, QObject* parent = nullptr);
    ~AppNavigator() override;

    static constexpr QSize mainWindowDefaultSize{1200, 760};
    static constexpr QSize mainWindowMinimumSize{1240, 600};
    static constexpr QSize hubSize{1000, 700};
    static constexpr QSize sessionWindowDefaultSize{1360, 800};
    static constexpr QSize sessionWindowMinimumSize{570, 600};
    static constexpr const char* mainWindowAutosaveName = "CorvaneMainWindow";

    // What tells the two pack windows apart.
    struct PackWindowKind {
        QSize contentSize;
        QSize minimumContentSize;
        const char* title;
        const char* autosaveName;
    };
    static constexpr PackWindowKind packComposerKind{
        {900, 660}, {720, 480}, "Composer un paquet", "corvane.packComposer"};
    static constexpr PackWindowKind packInstallKind{
        {640, 680}, {520, 480}, "Installer un paquet", "corvane.packInstall"};

    const MainWindowMode& mode() const { return mode_; }
    void setMode(const MainWindowMode& mode);
    const std::optional<SmartFolderCriteria>& pendingAllGamesFilter() const override {
        return pendingAllGamesFilter_;
    }
    void setPendingAllGamesFilter(const std::optional<SmartFolderCriteria>& criteria) override;
    const std::optional<PositionQuery>& pendingPositionSearch() const override {
        return pendingPositionSearch_;
    }
    void setPendingPositionSearch(const std::optional<PositionQuery>& query) override;
    const std::optional<PositionQuery>& activePositionSearch() const override {
        return activePositionSearch_;
    }
    void setActivePositionSearch(const std::optional<PositionQuery>& query) override;
    bool positionPlaceIsCurrent() const override { return positionPlaceIsCurrent_; }
    void setPositionPlaceIsCurrent(bool current) override;
    int recentProjectsVersion() const override { return recentProjectsVersion_; }
    void setRecentProjectsVersion(int version) override;
    bool showOnboardingTour() const override { return showOnboardingTour_; }
    void setShowOnboardingTour(bool show) override;
    const std::map<QUuid, BrowserZone>& sourceZoneBySession() const { return sourceZoneBySession_; }

    AppWindow* panel() const { return panel_; }
    AppWindow* mainWindow() const { return mainWindow_; }
    const std::map<QUuid, AppWindow*>& sessionWindows() const { return sessionWindows_; }

    void showHub() override;
    void dismissHub();
    AppWindow* ensureMainWindow();
    void openMainWindow(const MainWindowMode& mode) override;
    void openPositionSearch(const QString& fen);
    void returnToPositionSearch();
    void promptOpenGameURL();
    // The shortcuts reference, over the main window.
    void showKeyboardShortcuts();
    // Brings the main window forward and raises its new-study prompt.
    void promptNewStudy();
    void resumeFocusedSession() override;
    // Raises the batch queue sheet, on `from`'s window when given, else on the main window.
    void showBatchQueue(QWidget* from);
    QDialog* batchQueueSheet() const { return batchSheet_; }
    // Shown when a PGN file takes longer than this to read.
    static constexpr int importSheetDelayMs = 300;
    QDialog* fileImportSheet() const { return importSheet_; }
    void setImportSheetDelay(int ms) { importSheetDelay_.setInterval(ms); }
    // The picker of a file's games while it is shown.
    QDialog* gamePickerSheet() const { return pickerSheet_; }
    // The study's snapshots sheet while the state names a study: over the
    // game window showing it when that window asked, else over the main window.
    StudySnapshotsSheet* studySnapshotsSheet() const;
    // The window whose menu asks for a study import, for as long as the ask
    // runs: its sheet shows over it. Without one, the hub shows the sheet
    // while it is on screen, else the main window.
    void setStudyImportAsker(QWidget* window) { studyImportAsker_ = window; }
    QWidget* studyImportAsker() const {
        return studyImportAsker_ && studyImportAsker_->isVisible() ? studyImportAsker_.data() : nullptr;
    }

    // The pack windows: made on the first request, then brought forward as
    // the user left them (their close button only hides them) until their
    // closer forgets them. Each is centred whenever it is made.
    AppWindow* packComposerWindow() const { return packComposerWindow_; }
    AppWindow* packInstallWindow() const { return packInstallWindow_; }
    void showPackComposer();
    void showPackInstall();
    // Sends the window its close request, then forgets it: the next request makes a new one.
    void closePackComposerWindow() override;
    void closePackInstallWindow() override;

    AppWindow* sessionWindow(const QUuid& id);
    void showSessionWindow(const QUuid& id);
    void closeSessionWindow(const QUuid& id);
    void forgetSourceZone(const QUuid& id);

    // A recent item, by its kind: a file as "Ouvrir", a library game still
    // there, an online game fetched again (a toast when offline or failed).
    // The hub stays: the game's own window comes forward.
    void openRecent(const RecentFilesManager::RecentFile& file) override;
    // The open panel; a chosen file closes the hub and opens in front of the main window.
    void openPGNFileWithPanel() override;
    // A file dropped or chosen: the hub gives way to the main window.
    void openPGNFileFromHub(const QString& path) override;

    // The stored size of the next game window, and the rule that keeps a user's resize.
    static QSize storedSessionWindowSize(const Settings& settings);
    static void saveSessionWindowSize(Settings& settings, QSize size);
    // Where the user last moved a game window: the first of the next ones opens there.
    static std::optional<QPoint> storedSessionWindowPlace(const Settings& settings);
    static void saveSessionWindowPlace(Settings& settings, QPoint topLeft);

    // The title of the main window while it shows `mode`.
    static QString mainWindowTitle(const MainWindowMode& mode);
    static constexpr const char* hubTitle = "Accueil";

    // Runs when the user closes the hub with no other window left; the
    // application's normal quit unless replaced.
    std::function<void()> quitApplication;
    // The part of the screen under a point that windows may take, without
    // panels and docks; the desktop's screens unless replaced.
    std::function<QRect(QPoint)> availableArea;
    // Lets the screens built later, and tests, fill what the hub's verbs lead to.
    std::function<void(WelcomeSeams&)> welcomeSeams;
    // Downloads a Lichess study for the import sheets; none until the application installs it.
    LichessStudyImporter::Fetcher lichessStudyFetcher;

    // The window alerts and toasts go to when none is active: the hub, the
    // main window or a game window on screen, else the hub, shown.
    AppWindow* seenWindow();
    // The application-wide error alerts while they are shown.
    const QList<QPointer<QMessageBox>>& errorAlerts() const { return errorAlerts_; }

  signals:
    void modeChanged();
    void sourceZoneBySessionChanged();
    void panelChanged();
    void sessionWindowsChanged();
    void packComposerWindowChanged();
    void packInstallWindowChanged();
    // Every top-level window, once made; the shell gives it its menu bar.
    void windowCreated(AppWindow* window);

  private:
    void presentError();
    bool mainWindowShouldClose();
    void presentBatchQueue();
    void presentFileImport();
    void presentGamePicker();
    void presentStudySnapshots();
    void placeSessionWindow(AppWindow* window);
    // Moves, and if need be shrinks, a window into the available area.
    // None: centred on the main screen.
    void fitInside(AppWindow* window, std::optional<QPoint> topLeft);
    // What the window manager's frames add to a window, read from one on screen.
    static QMargins shownFrameMargins();
    AppWindow* makePackWindow(const PackWindowKind& kind, QWidget* root);
    void closePackWindow(QPointer<AppWindow>& field, void (AppNavigator::*changed)());
    // Deletes a closed window on the next turn of the event loop, or with the navigator.
    void retire(AppWindow* window);

    AppState& appState_;
    MainWindowMode mode_ = MainWindowMode::browser(BrowserZone::allGames);
    std::optional<SmartFolderCriteria> pendingAllGamesFilter_;
    std::optional<PositionQuery> pendingPositionSearch_;
    std::optional<PositionQuery> activePositionSearch_;
    bool positionPlaceIsCurrent_ = false;
    std::map<QUuid, BrowserZone> sourceZoneBySession_;
    int recentProjectsVersion_ = 0;
    bool showOnboardingTour_ = false;
    QPointer<AppWindow> panel_;
    QPointer<AppWindow> mainWindow_;
    std::map<QUuid, AppWindow*> sessionWindows_;
    QPointer<AppWindow> packComposerWindow_;
    QPointer<AppWindow> packInstallWindow_;
    // Windows closed and awaiting their deferred deletion.
    std::vector<QPointer<AppWindow>> retiring_;
    QPoint cascadePoint_;
    QPointer<QWidget> batchSheetHost_;
    QPointer<QDialog> batchSheet_;
    QTimer importSheetDelay_;
    QPointer<QDialog> importSheet_;
    QPointer<QDialog> pickerSheet_;
    // Held as a QObject: its `destroyed` handler compares it after the
    // sheet's own destructor has run.
    QPointer<QObject> snapshotsSheet_;
    QPointer<QWidget> studyImportAsker_;
    QList<QPointer<QMessageBox>> errorAlerts_;
};

} // namespace corvane
