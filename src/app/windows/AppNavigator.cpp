/*
 * Creates, places, shows and retires the program's windows: the hub, the main window, one window
 * per game session and two pack windows. It also puts sheets and error alerts over a suitable one
 * of them. Requests arrive as direct calls or as signals connected in the constructor; several
 * sheets follow a state flag, which is written back when they end. Windows let go at run time pass
 * through retire(), which leaves the deletion to the event loop, and the destructor deletes what
 * remains. Window geometry and the active position search are kept in Settings.
 */
#include "app/windows/AppNavigator.h"
#include "app/hub/WelcomeView.h"

#include "app/browser/AllGamesBrowserView.h"
#include "app/gamewindow/MainView.h"
#include "app/gamewindow/StatusBarView.h"
#include "app/look/Alert.h"
#include "app/look/Appearance.h"
#include "app/look/MessageWindow.h"
#include "app/look/ToastCenter.h"
#include "app/look/ToastHost.h"
#include "app/packs/PackWindowRoots.h"
#include "app/state/AppState.h"
#include "app/studies/StudyImportSheet.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "app/windows/sheets/BatchProgressSheet.h"
#include "app/windows/sheets/FileImportSheet.h"
#include "app/windows/sheets/GamePickerSheet.h"
#include "app/windows/sheets/StudySnapshotsSheet.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// These strings are the stored names: changing one leaves the values users already have unread.
const char* const positionSearchKey = "parties.recherchePosition";
const char* const positionPlaceKey = "parties.recherchePositionLieu";
const char* const sessionWidthKey = "fenetrePartie.largeur";
const char* const sessionHeightKey = "fenetrePartie.hauteur";
const char* const sessionLeftKey = "fenetrePartie.x";
const char* const sessionTopKey = "fenetrePartie.y";
// Pixels added both right and down for each further session window: after one at (100, 100) comes
// (126, 126).
constexpr int cascadeStep = 26;

// The usable area of the screen holding the point, or of the primary screen when the point lies on
// none. The fixed rectangle at the end gives placement something to work with when there is no
// screen at all.
QRect screenArea(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// Declared ahead because the two depend on each other: this function creates a follower, and the
// follower calls it again once the alert has a new owner.
void keepInSight(QMessageBox* alert);

// An error alert whose window leaves the screen by the program's hand (the hub
// giving way to the main window, or the main window to the hub) is not lost
// with it: it comes back over the window the user sees, once that one is up.
class AlertFollowsTheUser : public QObject {
  public:
    // The follower is a child of the alert and dies with it, so alert_ can be a plain pointer;
    // owner_ clears itself when the window is deleted.
    AlertFollowsTheUser(QMessageBox* alert, QWidget* owner) : QObject(alert), alert_(alert), owner_(owner) {
        owner->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A spontaneous hide comes from the window system, for instance on minimising, and the
        // alert then stays where it is. An alert no longer visible has been answered and must not
        // come back.
        if (watched == owner_ && event->type() == QEvent::Hide && !event->spontaneous() &&
            alert_->isVisible())
            moveOn();
        return QObject::eventFilter(watched, event);
    }

  private:
    void moveOn() {
        // deleteLater() leaves this object alive for a while; without the filter removed, another
        // hide of the same window could start a second move.
        if (owner_)
            owner_->removeEventFilter(this);
        // Copied to a local because the delayed lambda may run after this object is deleted.
        QMessageBox* alert = alert_;
        const Qt::WindowFlags flags = alert->windowFlags();
        // Detached at once, so that deleting the old owner does not delete the alert as its child.
        // Changing the parent hides a widget, and the flags are passed again because the call sets
        // them anew.
        alert->setParent(nullptr, flags);
        // A zero delay lets the current switch finish: showHub(), for example, hides the main
        // window before the hub exists. With the alert as context, the call is dropped if the
        // alert is deleted first.
        QTimer::singleShot(0, alert, [alert, flags] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            const bool anyShown = std::any_of(windows.cbegin(), windows.cend(), [alert](const QWidget* w) {
                return w != alert && w->isVisible() && !qobject_cast<const QMessageBox*>(w);
            });
            // messageWindow() is asked only when some window other than a message box is shown,
            // because its fallback, seenWindow(), would open the hub. With nothing left on screen
            // the alert is closed instead.
            QWidget* over = anyShown ? messageWindow() : nullptr;
            if (!over) {
                alert->close();
                return;
            }
            alert->setParent(over, flags);
            // The new owner may leave the screen in its turn, so a new follower is attached; the
            // old one is already on its way out.
            keepInSight(alert);
            alert->open();
        });
        deleteLater();
    }

    QMessageBox* alert_;
    QPointer<QWidget> owner_;
};

void keepInSight(QMessageBox* alert) {
    // An alert without a parent has no window to follow and gets no follower.
    if (QWidget* over = alert->parentWidget())
        new AlertFollowsTheUser(alert, over->window());
}

} // namespace

AppNavigator::AppNavigator(AppState& appState, QObject* parent) : Navigator(parent), appState_(appState) {
    // Quitting and finding a screen go through these two callables, which can be replaced.
    // quitApplication is tested before use, but availableArea is called unchecked and must stay
    // set.
    quitApplication = [] { QCoreApplication::quit(); };
    availableArea = screenArea;
    // Restored without writing anything back.
    Settings& settings = appState.settings();
    activePositionSearch_ = PositionSearchMemory::restore(settings.string(positionSearchKey));
    // Without a restored search the flag is false whatever was stored, the same rule that
    // setActivePositionSearch() keeps when the search is cleared.
    positionPlaceIsCurrent_ = activePositionSearch_ ? settings.boolean(positionPlaceKey, false) : false;

    connect(&appState, &AppState::sessionWindowRequested, this, &AppNavigator::showSessionWindow);
    connect(&appState, &AppState::sessionWindowDismissed, this, &AppNavigator::closeSessionWindow);
    connect(&appState, &AppState::sourceZoneForgotten, this, &AppNavigator::forgetSourceZone);
    connect(&appState, &AppState::gamesBrowserRequested, this,
            [this] { openMainWindow(MainWindowMode::browser(BrowserZone::allGames)); });
    connect(&appState, &AppState::packInstallWindowRequested, this, &AppNavigator::showPackInstall);
    connect(&appState, &AppState::packComposerCloseRequested, this, &AppNavigator::closePackComposerWindow);
    connect(&appState, &AppState::exercisesBrowserRequested, this,
            [this] { openMainWindow(MainWindowMode::browser(BrowserZone::exercises)); });
    // One signal serves both directions: the slot reads the flag and either opens or closes the
    // sheet.
    connect(&appState.ui(), &UIFlagsStore::showBatchQueueChanged, this, &AppNavigator::presentBatchQueue);
    // Errors are told on the window the user sees, whichever exists: an alert
    // on a hidden window would never be answered and would silence the next.
    connect(&appState.ui(), &UIFlagsStore::showErrorChanged, this, &AppNavigator::presentError);
    // The message can change while the flag is already up, so both signals are needed. When both
    // fire for one error, presentError() finds its text already shown and adds nothing.
    connect(&appState.ui(), &UIFlagsStore::errorMessageChanged, this, &AppNavigator::presentError);
    // The fallback outlives this object's scope, so it holds the navigator weakly and answers null
    // once it is gone.
    messageWindowFallback().install(
        [self = QPointer<AppNavigator>(this)]() -> QWidget* { return self ? self->seenWindow() : nullptr; });
    connect(&appState, &AppState::studySnapshotsEntryChanged, this, &AppNavigator::presentStudySnapshots);
    connect(&appState.importFlow(), &ImportFlowStore::showGamePickerChanged, this,
            &AppNavigator::presentGamePicker);
    // A file read in a moment needs no sheet; a longer one shows its progress.
    importSheetDelay_.setSingleShot(true);
    importSheetDelay_.setInterval(importSheetDelayMs);
    connect(&importSheetDelay_, &QTimer::timeout, this, &AppNavigator::presentFileImport);
    // An import that ends before the delay runs out stops the timer, and no sheet appears.
    connect(&appState.fileImport(), &LibraryFileImport::runningChanged, this, [this] {
        if (appState_.fileImport().isRunning())
            importSheetDelay_.start();
        else
            importSheetDelay_.stop();
    });
}

// Looks for a visible window in a fixed order: hub, main window, then the session windows in map
// order. When none is visible it opens the hub, so a mere question can create a window, and
// callers get one to stand on.
AppWindow* AppNavigator::seenWindow() {
    if (panel_ && panel_->isVisible())
        return panel_;
    if (mainWindow_ && mainWindow_->isVisible())
        return mainWindow_;
    for (const auto& [id, window] : sessionWindows_)
        if (window->isVisible())
            return window;
    showHub();
    return panel_;
}

void AppNavigator::presentError() {
    const UIFlagsStore& ui = appState_.ui();
    // Called for a change of either the flag or the text, so it waits until both are there.
    if (!ui.showError() || !ui.errorMessage())
        return;
    // Alerts with different texts may stand side by side; the same text is not shown twice at
    // once.
    for (const QPointer<QMessageBox>& shown : errorAlerts_)
        if (shown && shown->text() == *ui.errorMessage())
            return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Erreur"), *ui.errorMessage(),
                                  QMessageBox::Ok, messageWindow(ui.errorOrigin()));
    alert->setObjectName(QStringLiteral("corvane.errorAlert"));
    fitAlertTitle(alert);
    keepInSight(alert);
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    errorAlerts_.push_back(alert);
    // Answered once the user closed the last one shown.
    connect(alert, &QMessageBox::finished, this,
            [this, alert, owner = QPointer<QWidget>(alert->parentWidget())] {
                // Drops the alert just answered along with entries whose alert was deleted some
                // other way; such a leftover would keep the list from ever becoming empty.
                errorAlerts_.removeIf(
                    [alert](const QPointer<QMessageBox>& shown) { return !shown || shown == alert; });
                // With two alerts up, closing the first leaves the flag raised and closing the
                // second lowers it. Lowering it calls presentError() again, which returns at its
                // first test.
                if (errorAlerts_.isEmpty())
                    appState_.ui().setShowError(false);
                // The window the alert stood over stays the one in front, whatever the
                // window system would choose.
                if (owner && owner->window()->isVisible()) {
                    owner->window()->raise();
                    owner->window()->activateWindow();
                }
            });
    // open() returns at once, unlike exec(), so the answer is handled in the finished connection
    // above.
    alert->open();
}

void AppNavigator::presentFileImport() {
    // The state is read again because the import may have ended, or a sheet may already be up,
    // when the timer fires.
    if (importSheet_ || !appState_.fileImport().isRunning())
        return;
    QWidget* host = QApplication::activeWindow();
    // A dialog is refused as host: the sheet would be its child and would be deleted with it.
    if (!host || !host->isVisible() || qobject_cast<QDialog*>(host)) {
        host = ensureMainWindow();
        host->show();
    }
    auto* sheet = new FileImportSheet(appState_.fileImport(), &appState_.settings(), host);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    importSheet_ = sheet;
    sheet->open();
}

void AppNavigator::presentGamePicker() {
    // The same slot serves both values of the flag: lowered, it closes the sheet if one is up.
    if (!appState_.showGamePicker()) {
        if (pickerSheet_)
            pickerSheet_->close();
        return;
    }
    if (pickerSheet_)
        return;
    // Over the game just opened, else the window in front.
    QWidget* host = nullptr;
    if (const auto& focused = appState_.sessionsStore().focusedSessionID())
        if (const auto it = sessionWindows_.find(*focused); it != sessionWindows_.end())
            host = it->second;
    if (!host || !host->isVisible())
        host = QApplication::activeWindow();
    if (!host || !host->isVisible() || qobject_cast<QDialog*>(host)) {
        host = ensureMainWindow();
        host->show();
    }
    auto* sheet = new GamePickerSheet(
        appState_.importFlow().pendingDocuments(),
        [state = &appState_](const std::shared_ptr<GameDocument>& document) { state->pickGame(document); },
        host);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Runs however the sheet ends, by a choice or by cancelling. The flag and the pending
    // documents are cleared together, so the next request brings its own list.
    connect(sheet, &QDialog::finished, this, [this] {
        appState_.setShowGamePicker(false);
        appState_.importFlow().setPendingDocuments({});
    });
    pickerSheet_ = sheet;
    sheet->open();
}

StudySnapshotsSheet* AppNavigator::studySnapshotsSheet() const {
    return qobject_cast<StudySnapshotsSheet*>(snapshotsSheet_.data());
}

void AppNavigator::presentStudySnapshots() {
    const std::optional<StudyEntry>& entry = appState_.studySnapshotsEntry();
    // A sheet for another study, or for none, is taken down first. With study A shown and B asked
    // for, A's sheet goes and the code below opens B's; asking for A again changes nothing.
    if (StudySnapshotsSheet* shown = studySnapshotsSheet();
        shown && (!entry || !(shown->entry() == *entry))) {
        shown->hide();
        shown->deleteLater();
        snapshotsSheet_ = nullptr;
    }
    if (!entry || snapshotsSheet_)
        return;
    // Over the game that asked for it, when it shows that study.
    QWidget* host = nullptr;
    // A focused game showing another file is not used as host; the main window then takes the
    // sheet.
    if (const GameSession* focused = appState_.sessionsStore().focusedSession())
        if (showsFile(focused->document(), entry->fileURL))
            if (const auto it = sessionWindows_.find(focused->id()); it != sessionWindows_.end())
                host = it->second;
    if (!host || !host->isVisible()) {
        host = ensureMainWindow();
        host->show();
    }
    // A copy, because the reference points into AppState, where closing the sheet empties the
    // entry while the callbacks still need the study.
    const StudyEntry study = *entry;
    auto* sheet = new StudySnapshotsSheet(study, appState_.services().tooltips, host);
    sheet->setOnRestoring([this, study] { appState_.saveStudyBeforeRestore(study); });
    sheet->setOnRestored([this, study] {
        // The count decides the message: 2 reports the restored study alone, while 0 also tells
        // the user to open it again to see the result.
        const int shown = appState_.takeRestoredStudy(study);
        if (ToastCenter* toasts = appState_.services().toasts)
            toasts->show(shown > 0 ? QStringLiteral("Étude restaurée")
                                   : QStringLiteral("Étude restaurée — ré-ouvrez-la pour voir l'état"),
                         Toast::Level::success, QStringLiteral("clock.arrow.circlepath"), 3);
    });
    // Clearing the entry leads back to this method, whose first branch hides and deletes the
    // sheet; the sheet therefore needs no delete-on-close attribute.
    sheet->setOnClose([this] { appState_.setStudySnapshotsEntry(std::nullopt); });
    // Gone with its window: the next ask for the same study shows it again.
    // By now the sheet is only a QObject, so it is compared as one: a cast
    // back to the sheet would name an object that no longer is one.
    connect(sheet, &QObject::destroyed, this, [this](QObject* gone) {
        // When A's sheet was replaced by B's, A's late destruction finds the field holding B and
        // leaves the entry alone. Clearing it there would close B's sheet.
        if (snapshotsSheet_.isNull() || snapshotsSheet_ == gone)
            appState_.setStudySnapshotsEntry(std::nullopt);
    });
    snapshotsSheet_ = sheet;
    sheet->open();
}

AppNavigator::~AppNavigator() {
    messageWindowFallback().reset();
    // Cut before the windows are deleted, so that a signal AppState sends during the teardown does
    // not reach the slots here.
    appState_.disconnect(this);
    // A window closed at quit has had no event loop to delete it; its views
    // must not outlive the services they read.
    for (const QPointer<AppWindow>& window : std::exchange(retiring_, {}))
        delete window.data();
    for (auto& [id, window] : sessionWindows_)
        delete window;
    delete packComposerWindow_;
    delete packInstallWindow_;
    delete panel_;
    delete mainWindow_;
}

void AppNavigator::setMode(const MainWindowMode& mode) {
    // This setter and those that follow return early on an unchanged value, so their signals mean
    // a real change and a listener that sets the same value again does not loop.
    if (mode == mode_)
        return;
    mode_ = mode;
    // Before the main window exists only the mode is kept; ensureMainWindow() takes its title from
    // it.
    if (mainWindow_)
        mainWindow_->setWindowTitle(mainWindowTitle(mode_));
    emit modeChanged();
}

QString AppNavigator::mainWindowTitle(const MainWindowMode& mode) {
    if (mode.kind == MainWindowMode::Kind::board)
        return QStringLiteral("Corvane");
    // There is no default case, so a compiler can warn when a zone is added without a title; the
    // return after the switch covers values outside the enumerators.
    switch (mode.zone) {
    case BrowserZone::allGames:
        return QStringLiteral("Toutes les parties");
    case BrowserZone::myStudies:
        return QStringLiteral("Mes études");
    case BrowserZone::insights:
        return QStringLiteral("Statistiques");
    case BrowserZone::exercises:
        return QStringLiteral("Exercices");
    }
    return QStringLiteral("Corvane");
}

void AppNavigator::setPendingAllGamesFilter(const std::optional<SmartFolderCriteria>& criteria) {
    if (criteria == pendingAllGamesFilter_)
        return;
    pendingAllGamesFilter_ = criteria;
    emit pendingAllGamesFilterChanged();
}

void AppNavigator::setPendingPositionSearch(const std::optional<PositionQuery>& query) {
    if (query == pendingPositionSearch_)
        return;
    pendingPositionSearch_ = query;
    emit pendingPositionSearchChanged();
}

void AppNavigator::setActivePositionSearch(const std::optional<PositionQuery>& query) {
    if (query == activePositionSearch_)
        return;
    activePositionSearch_ = query;
    appState_.settings().setValue(positionSearchKey, query ? query->fen : QString());
    emit activePositionSearchChanged();
    // The place cannot be current without a search, so the flag falls with it. This comes after
    // the search's own signal, whose listeners still see the old flag.
    if (!query)
        setPositionPlaceIsCurrent(false);
}

void AppNavigator::setPositionPlaceIsCurrent(bool current) {
    if (current == positionPlaceIsCurrent_)
        return;
    positionPlaceIsCurrent_ = current;
    appState_.settings().setValue(positionPlaceKey, current);
    emit positionPlaceIsCurrentChanged();
}

void AppNavigator::setRecentProjectsVersion(int version) {
    if (version == recentProjectsVersion_)
        return;
    recentProjectsVersion_ = version;
    emit recentProjectsVersionChanged();
}

void AppNavigator::setShowOnboardingTour(bool show) {
    if (show == showOnboardingTour_)
        return;
    showOnboardingTour_ = show;
    emit showOnboardingTourChanged();
}

void AppNavigator::showHub() {
    if (panel_ && panel_->isVisible()) {
        panel_->bringToFront();
        return;
    }
    // The hub and the main window take turns on screen: the main window is only hidden here, and
    // keeps its contents for the next time.
    if (mainWindow_)
        mainWindow_->orderOut();
    // A hub that exists but is hidden is not shown again; it is retired and a new one is built.
    if (panel_) {
        retire(panel_);
        panel_ = nullptr;
    }
    auto* hub = new AppWindow(AppWindow::Kind::panel);
    hub->setObjectName(QStringLiteral("corvane.hubWindow"));
    hub->setWindowTitle(QString::fromUtf8(hubTitle));
    WelcomeSeams seams;
    seams.chooseStudyFileToImport = [this] { appState_.chooseStudyFileToImport(); };
    seams.promptOpenGameURL = [this] { promptOpenGameURL(); };
    seams.choosePackToInstall = [this] { appState_.openPackPanel(); };
    seams.importLichessStudySheet = [this](QWidget* parent,
                                           const LichessStudyImporter::Preview* preview) -> QWidget* {
        // The main window presents them while it is in front, or over another window that asked.
        if (!panel_ || !panel_->isVisible())
            return nullptr;
        if (QWidget* asker = studyImportAsker(); asker && asker != panel_)
            return nullptr;
        return StudyImportSheet::make(appState_, lichessStudyFetcher,
                                      preview ? std::optional(*preview) : std::nullopt, parent, {});
    };
    // Runs after the defaults are filled in and before the view receives them, so it can replace
    // any of them.
    if (welcomeSeams)
        welcomeSeams(seams);
    hub->setCentralWidget(new WelcomeView(appState_, *this, std::move(seams), hub));
    if (ToastCenter* toasts = appState_.services().toasts)
        new ToastHost(*toasts, hub->centralWidget());
    WindowAppearance::attach(hub, nullptr, WindowAppearance::Mode::alwaysDark);
    // Linux has no dock to bring the application back from: closing the hub
    // with nothing else open quits.
    hub->shouldClose = [this, hub] {
        // Queued so that the hub's close event has finished before the program quits. The hub
        // itself closes in either case, as the callable returns true.
        if (!AppWindow::anyOtherOrdinaryWindowVisible(hub) && quitApplication)
            QMetaObject::invokeMethod(
                this, [this] { quitApplication(); }, Qt::QueuedConnection);
        return true;
    };
    // Announced before the size is fixed: a listener can still add a menu bar, whose height the
    // size hint below then includes.
    emit windowCreated(hub);
    // The menu bar takes its share of the height; the content keeps its size.
    hub->centralWidget()->setFixedSize(hubSize);
    hub->setFixedSize(hub->sizeHint());
    fitInside(hub, std::nullopt);
    panel_ = hub;
    hub->bringToFront();
    emit panelChanged();
}

void AppNavigator::dismissHub() {
    if (!panel_)
        return;
    AppWindow* hub = panel_;
    // Cleared before the window closes, so that code reacting to the close already finds no hub.
    panel_ = nullptr;
    hub->closeWithoutAsking();
    retire(hub);
    emit panelChanged();
}

// Tries the source's three forms in turn: a file path, the id of a library game, then an online
// game.
void AppNavigator::openRecent(const RecentFilesManager::RecentFile& file) {
    if (const auto* path = std::get_if<QString>(&file.source)) {
        appState_.openPGNFile(*path);
        return;
    }
    if (const auto* id = std::get_if<QUuid>(&file.source)) {
        for (const LibraryGame& game : appState_.gameLibrary().games())
            if (game.id() == *id) {
                appState_.openLibraryGame(game);
                // Returns straight after opening, so the loop does not go on over a list that
                // opening a game may have changed.
                return;
            }
        // An id no longer in the library opens nothing and says nothing.
        return;
    }
    const auto& online = std::get<RecentFilesManager::OnlineRecent>(file.source);
    NetworkMonitor* network = appState_.services().network;
    // The answer may come late, so the callback holds AppState weakly and does not use this
    // object. A missing network monitor counts as offline.
    RecentFilesManager::reopenOnlineGame(
        online, network && network->isOnline(),
        [state = QPointer<AppState>(&appState_)](RecentFilesManager::OnlineReopenResult result) {
            if (!state)
                return;
            using Kind = RecentFilesManager::OnlineReopenResult::Kind;
            if (result.kind == Kind::opened) {
                state->openDocument(result.document);
                return;
            }
            if (result.kind == Kind::offline)
                showToast(result.message, ToastLevel::warning, QStringLiteral("wifi.slash"), 3);
            else
                toastError(result.message);
        });
}

void AppNavigator::openPGNFileWithPanel() {
    // An unset chooser is treated like a cancelled panel: nothing opens and the hub stays.
    const auto& choose = appState_.panels().openPGN;
    if (const auto path = choose ? choose() : std::nullopt)
        openPGNFileFromHub(*path);
}

void AppNavigator::openPGNFileFromHub(const QString& path) {
    // The main window is in front before the file is read, so an error has a visible window to
    // stand on and does not bring the hub back through seenWindow().
    dismissHub();
    ensureMainWindow()->bringToFront();
    appState_.openPGNFile(path);
}

void AppNavigator::showBatchQueue(QWidget* from) {
    // The flag carries no window, so the asking one is left here for presentBatchQueue() to pick
    // up.
    batchSheetHost_ = from ? from->window() : nullptr;
    if (appState_.ui().showBatchQueue() && batchSheet_) {
        batchSheet_->raise();
        batchSheet_->activateWindow();
        return;
    }
    appState_.ui().setShowBatchQueue(true);
}

void AppNavigator::presentBatchQueue() {
    if (!appState_.ui().showBatchQueue()) {
        if (batchSheet_)
            batchSheet_->close();
        return;
    }
    if (batchSheet_)
        return;
    QWidget* host = batchSheetHost_.data();
    // Used once only: a later request that names no window must not inherit this one.
    batchSheetHost_ = nullptr;
    if (!host || !host->isVisible()) {
        host = ensureMainWindow();
        host->show();
    }
    BatchAnalysisQueue* queue = appState_.services().batchQueue;
    if (!queue) {
        // Lowered again because nothing will be shown; left up, the next request would change
        // nothing and send no signal.
        appState_.ui().setShowBatchQueue(false);
        return;
    }
    auto* sheet = new BatchProgressSheet(*queue, &appState_.settings(), host);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The flag follows the sheet down however it ends, so that raising it again counts as a
    // change.
    connect(sheet, &QDialog::finished, this, [this] { appState_.ui().setShowBatchQueue(false); });
    batchSheet_ = sheet;
    sheet->open();
}

// Builds the main window on first use and leaves it hidden; callers show it or bring it to the
// front themselves.
AppWindow* AppNavigator::ensureMainWindow() {
    if (mainWindow_)
        return mainWindow_;
    auto* window = new AppWindow(AppWindow::Kind::ordinary);
    window->setObjectName(QStringLiteral("corvane.mainWindow"));
    window->setWindowTitle(mainWindowTitle(mode_));
    window->setCentralWidget(new MainWindowRoot(appState_, *this, window));
    WindowAppearance::attach(window, &appState_.settings());
    window->setMinimumSize(mainWindowMinimumSize);
    window->shouldClose = [this] { return mainWindowShouldClose(); };
    emit windowCreated(window);

    // A saved frame comes back when it meets the minimum, inside the screen
    // it was on or, gone, the main one; otherwise the default size, raised to
    // the minimum, centred.
    const QRect saved = AppWindow::savedFrame(appState_.settings(), mainWindowAutosaveName);
    if (saved.isValid() && saved.width() >= mainWindowMinimumSize.width() &&
        saved.height() >= mainWindowMinimumSize.height()) {
        window->resize(saved.size());
        fitInside(window, saved.topLeft());
    } else {
        window->resize(mainWindowDefaultSize.expandedTo(mainWindowMinimumSize));
        fitInside(window, std::nullopt);
    }
    window->setFrameAutosaveName(mainWindowAutosaveName, &appState_.settings());
    // Set last: a listener of windowCreated that called this method again would still find no main
    // window and build a second one.
    mainWindow_ = window;
    return window;
}

// Closing only hides the window: the false answer refuses the real close, so its contents survive.
// The hub takes over when no other ordinary window is visible.
bool AppNavigator::mainWindowShouldClose() {
    AppWindow* window = mainWindow_;
    window->orderOut();
    if (!AppWindow::anyOtherOrdinaryWindowVisible(window))
        showHub();
    return false;
}

void AppNavigator::openMainWindow(const MainWindowMode& mode) {
    dismissHub();
    AppWindow* window = ensureMainWindow();
    window->bringToFront();
    setMode(mode);
    window->setWindowOpacity(1.0);
    // Raised a second time because the listeners of the mode change have run in between.
    window->bringToFront();
}

void AppNavigator::openPositionSearch(const QString& fen) {
    // The query is set before the window opens, so a browser built along the way can already read
    // it.
    setPendingPositionSearch(PositionQuery(fen));
    openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
}

void AppNavigator::returnToPositionSearch() {
    if (!activePositionSearch_)
        return;
    // Allowed only because a search is active, as tested above; the flag never stands without one.
    setPositionPlaceIsCurrent(true);
    setPendingPositionSearch(activePositionSearch_);
    openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
}

void AppNavigator::promptOpenGameURL() {
    dismissHub();
    ensureMainWindow()->bringToFront();
    appState_.ui().setShowOpenGameURL(true);
}

void AppNavigator::showKeyboardShortcuts() {
    ensureMainWindow()->bringToFront();
    appState_.ui().setShowKeyboardShortcuts(true);
}

void AppNavigator::promptNewStudy() {
    dismissHub();
    ensureMainWindow()->bringToFront();
    appState_.ui().setShowNewStudyPrompt(true);
}

void AppNavigator::resumeFocusedSession() {
    GameSession* focused = appState_.sessionsStore().focusedSession();
    if (!focused)
        return;
    dismissHub();
    ensureMainWindow()->bringToFront();
    showSessionWindow(focused->id());
}

QSize AppNavigator::storedSessionWindowSize(const Settings& settings) {
    // A missing value reads as 0 and gives the default size. Otherwise each side is raised to the
    // minimum on its own: a stored width of 10 becomes the minimum width while a large enough
    // height is kept.
    const double w = settings.number(sessionWidthKey, 0);
    const double h = settings.number(sessionHeightKey, 0);
    if (w > 0 && h > 0)
        return QSize(std::max(int(w), sessionWindowMinimumSize.width()),
                     std::max(int(h), sessionWindowMinimumSize.height()));
    return sessionWindowDefaultSize;
}

std::optional<QPoint> AppNavigator::storedSessionWindowPlace(const Settings& settings) {
    // Presence is tested rather than the value, because 0 is a valid coordinate; one key alone
    // does not make a place.
    if (!settings.contains(sessionLeftKey) || !settings.contains(sessionTopKey))
        return std::nullopt;
    return QPoint(int(settings.number(sessionLeftKey, 0)), int(settings.number(sessionTopKey, 0)));
}

void AppNavigator::saveSessionWindowPlace(Settings& settings, QPoint topLeft) {
    settings.setValue(sessionLeftKey, double(topLeft.x()));
    settings.setValue(sessionTopKey, double(topLeft.y()));
}

void AppNavigator::saveSessionWindowSize(Settings& settings, QSize size) {
    // A size below the minimum on either side is not written, and the previous one stays stored.
    if (size.width() < sessionWindowMinimumSize.width() || size.height() < sessionWindowMinimumSize.height())
        return;
    settings.setValue(sessionWidthKey, double(size.width()));
    settings.setValue(sessionHeightKey, double(size.height()));
}

void AppNavigator::showPackComposer() {
    // Built on first use; later calls only raise the same window until it is closed.
    if (!packComposerWindow_) {
        packComposerWindow_ = makePackWindow(packComposerKind, new PackComposerWindowRoot(appState_, *this));
        emit packComposerWindowChanged();
    }
    packComposerWindow_->bringToFront();
}

void AppNavigator::showPackInstall() {
    if (!packInstallWindow_) {
        packInstallWindow_ = makePackWindow(packInstallKind, new PackInstallWindowRoot(appState_, *this));
        emit packInstallWindowChanged();
    }
    packInstallWindow_->bringToFront();
}

AppWindow* AppNavigator::makePackWindow(const PackWindowKind& kind, QWidget* root) {
    auto* window = new AppWindow(AppWindow::Kind::ordinary);
    window->setObjectName(QLatin1String(kind.autosaveName));
    window->setWindowTitle(QString::fromUtf8(kind.title));
    window->setCentralWidget(root);
    WindowAppearance::attach(window, &appState_.settings());
    emit windowCreated(window);
    // The sizes are the content's: the menu bar comes on top of them.
    const QSize chrome(0, window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0);
    window->setMinimumSize(kind.minimumContentSize + chrome);
    // The saved size comes back, never below the minimum; the place is always the centre.
    const QRect saved = AppWindow::savedFrame(appState_.settings(), QLatin1String(kind.autosaveName));
    window->resize(saved.isValid() ? saved.size().expandedTo(window->minimumSize())
                                   : kind.contentSize + chrome);
    fitInside(window, std::nullopt);
    window->setFrameAutosaveName(QLatin1String(kind.autosaveName), &appState_.settings());
    return window;
}

void AppNavigator::closePackComposerWindow() {
    closePackWindow(packComposerWindow_, &AppNavigator::packComposerWindowChanged);
}

void AppNavigator::closePackInstallWindow() {
    closePackWindow(packInstallWindow_, &AppNavigator::packInstallWindowChanged);
}

// Shared by both pack windows: the caller passes the field to empty and the signal to send. The
// field is a reference, so a change made during close() is seen by the second test.
void AppNavigator::closePackWindow(QPointer<AppWindow>& field, void (AppNavigator::*changed)()) {
    if (AppWindow* window = field)
        window->close();
    // The close request may already have replaced or forgotten it.
    if (AppWindow* window = field) {
        field = nullptr;
        retire(window);
        emit(this->*changed)();
    }
}

// Returns the session's window, building and placing it on first use but not showing it.
AppWindow* AppNavigator::sessionWindow(const QUuid& id) {
    if (auto it = sessionWindows_.find(id); it != sessionWindows_.end())
        return it->second;
    auto* window = new AppWindow(AppWindow::Kind::ordinary);
    window->setObjectName(QStringLiteral("corvane.sessionWindow"));
    auto* root = new SessionWindowRoot(
        appState_, id, [this] { showHub(); }, window);
    // The bar's queue button opens the progress over its own window, as the game menus do.
    root->mainView().statusBar().setOnShowBatchQueue([this](QWidget* from) { showBatchQueue(from); });
    window->setCentralWidget(root);
    WindowAppearance::attach(window, &appState_.settings());
    // A second window of a game already open is told apart by its number.
    GameSession* session = appState_.sessionsStore().session(id);
    if (session) {
        int ordinal = 1;
        for (const auto& [otherID, other] : sessionWindows_) {
            const GameSession* shown = appState_.sessionsStore().session(otherID);
            auto* otherRoot = qobject_cast<SessionWindowRoot*>(other->centralWidget());
            if (shown && otherRoot &&
                MainView::gameName(shown->document()) == MainView::gameName(session->document()))
                ordinal = std::max(ordinal, otherRoot->mainView().titleOrdinal() + 1);
        }
        root->mainView().setTitleOrdinal(ordinal);
    }
    // Set here at once; the game view keeps it current later.
    window->setWindowTitle(session ? root->mainView().windowTitle() : QStringLiteral("Corvane"));
    window->setMinimumSize(sessionWindowMinimumSize);
    connect(window, &AppWindow::becameKey, this, [this, id] { appState_.focusSession(id); });
    // The session windows share one stored size and one stored place, so the last one the user
    // changed decides for the next.
    connect(window, &AppWindow::userResized, this,
            [this](QSize size) { saveSessionWindowSize(appState_.settings(), size); });
    connect(window, &AppWindow::userMoved, this,
            [this](QPoint topLeft) { saveSessionWindowPlace(appState_.settings(), topLeft); });
    // The window never closes by itself: the session decides, asking first when unsaved.
    window->shouldClose = [this, id] {
        // The actual closing arrives through closeSessionWindow(), connected to
        // sessionWindowDismissed.
        appState_.requestCloseSession(id);
        return false;
    };
    emit windowCreated(window);
    // A window's own menus act on its game even where the window manager never
    // reports the window active (no manager, some focus-follows-mouse setups).
    if (auto* bar = qobject_cast<QMenuBar*>(window->menuWidget()))
        for (QMenu* menu : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            connect(menu, &QMenu::aboutToShow, this, [this, id] { appState_.focusSession(id); });
    window->resize(storedSessionWindowSize(appState_.settings()));
    // Placed after the resize, because the fit depends on the size, and before the window enters
    // the map, because an empty map marks the first window.
    placeSessionWindow(window);
    sessionWindows_[id] = window;
    emit sessionWindowsChanged();
    return window;
}

void AppNavigator::placeSessionWindow(AppWindow* window) {
    // The first where the user last left one, else centred; the others in a
    // cascade from it that starts again from the top or the left rather than
    // running off the screen.
    if (sessionWindows_.empty()) {
        fitInside(window, storedSessionWindowPlace(appState_.settings()));
        // The place actually obtained is kept, not the one asked for, so the cascade goes on from
        // where the window stands.
        cascadePoint_ = window->pos();
        return;
    }
    QPoint next = cascadePoint_ + QPoint(cascadeStep, cascadeStep);
    const QRect area = availableArea(next);
    // Each axis wraps on its own. In an area from 0 to 1000, a window 950 high asked for at 52
    // would end at 1002, so its top returns to 0 while its left edge keeps its step.
    const QSize outer = window->size().grownBy(shownFrameMargins());
    if (next.y() + outer.height() > area.top() + area.height())
        next.setY(area.top());
    if (next.x() + outer.width() > area.left() + area.width())
        next.setX(area.left());
    fitInside(window, next);
    cascadePoint_ = window->pos();
}

void AppNavigator::fitInside(AppWindow* window, std::optional<QPoint> topLeft) {
    const QMargins frame = shownFrameMargins();
    // No place given: the centre of the main screen.
    if (!topLeft) {
        // The frame is centred along with the content. In an area of 1920 by 1080 at the origin,
        // an unframed window of 800 by 600 lands at (560, 240).
        QRect outer(QPoint(), window->size().grownBy(frame));
        outer.moveCenter(availableArea(QPoint()).center());
        topLeft = outer.topLeft();
    }
    const QRect fit =
        AppWindow::fitted(*topLeft, window->size(), window->minimumSize(), availableArea(*topLeft), frame);
    // A function is handed over rather than a rectangle, so the area can be looked up for whatever
    // point the window is at later.
    window->keepInside([this](QPoint at) { return availableArea(at); });
    window->placeAt(fit.topLeft(), fit.size());
}

QMargins AppNavigator::shownFrameMargins() {
    // Known only once a window is framed; a window not shown yet has none.
    for (AppWindow* shown : AppWindow::shownWindows())
        if (const QMargins margins = shown->frameMargins(); !margins.isNull())
            return margins;
    return {};
}

void AppNavigator::showSessionWindow(const QUuid& id) {
    // In board mode there is no zone to record, and one noted earlier for this session is kept.
    if (mode_.kind == MainWindowMode::Kind::browser) {
        sourceZoneBySession_[id] = mode_.zone;
        emit sourceZoneBySessionChanged();
    }
    sessionWindow(id)->bringToFront();
}

void AppNavigator::retire(AppWindow* window) {
    // Windows the event loop has since deleted are dropped here, so the list does not grow with
    // each one closed.
    std::erase_if(retiring_, [](const QPointer<AppWindow>& gone) { return gone.isNull(); });
    // Remembered weakly until deleteLater() takes effect; the destructor deletes those whose turn
    // never came.
    retiring_.emplace_back(window);
    window->deleteLater();
}

void AppNavigator::closeSessionWindow(const QUuid& id) {
    auto it = sessionWindows_.find(id);
    if (it == sessionWindows_.end())
        return;
    AppWindow* window = it->second;
    // Out of the map before the close, so that code it triggers no longer finds this window.
    sessionWindows_.erase(it);
    // The usual callable would ask the session again and refuse the close.
    window->shouldClose = nullptr;
    // Stops the window's last focus, move or resize signals from focusing a dismissed session or
    // overwriting the stored geometry.
    window->disconnect(this);
    window->closeWithoutAsking();
    retire(window);
    emit sessionWindowsChanged();
}

void AppNavigator::forgetSourceZone(const QUuid& id) {
    // erase() returns how many entries went, so forgetting an unknown session sends no signal.
    if (sourceZoneBySession_.erase(id))
        emit sourceZoneBySessionChanged();
}

} // namespace corvane
