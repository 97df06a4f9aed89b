/*
 * Builds the contents of the main window and of a game window. MainWindowRoot rebuilds its single
 * browser screen whenever the navigator's mode changes, and opens or closes its sheets as flags in
 * the shared UI store change. Most sheets do not close themselves: their callback lowers the flag,
 * the store's signal comes back to the matching present method, and that method hides and discards
 * the sheet. Each present method therefore reads the current flags rather than trusting the
 * signal, and may be called again at any moment. SessionWindowRoot only hosts one game view with
 * its toasts.
 */
#include "app/windows/MainWindowRoot.h"

#include "app/browser/AllGamesBrowserView.h"
#include "app/exercises/ExercisesBrowserView.h"
#include "app/gamewindow/MainView.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/ToastCenter.h"
#include "app/look/ToastHost.h"
#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"
#include "app/statistics/InsightsView.h"
#include "app/studies/MyStudiesBrowserScreen.h"
#include "app/studies/RepertoireStatsModel.h"
#include "app/studies/RepertoireStatsView.h"
#include "app/studies/StudyImportSheet.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/sheets/NewStudyPrompt.h"

#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvane {

MainWindowRoot::MainWindowRoot(AppState& appState, AppNavigator& navigator, QWidget* parent)
    : QWidget(parent), appState_(appState), navigator_(navigator) {
    setObjectName(QStringLiteral("corvane.mainWindowRoot"));
    stack_ = new QStackedLayout(this);
    connect(&navigator, &AppNavigator::modeChanged, this, &MainWindowRoot::showMode);
    connect(&appState.ui(), &UIFlagsStore::showNewStudyPromptChanged, this,
            &MainWindowRoot::presentNewStudyPrompt);
    connect(&appState.ui(), &UIFlagsStore::showOpenGameURLChanged, this, &MainWindowRoot::presentOpenGameURL);
    connect(&appState.ui(), &UIFlagsStore::showKeyboardShortcutsChanged, this,
            &MainWindowRoot::presentKeyboardShortcuts);
    connect(&appState.ui(), &UIFlagsStore::showRepertoireStatsChanged, this,
            &MainWindowRoot::presentRepertoireStats);
    connect(&appState.ui(), &UIFlagsStore::repertoireStatsEntryChanged, this,
            &MainWindowRoot::presentRepertoireStats);
    connect(&appState.ui(), &UIFlagsStore::showImportLichessStudyChanged, this,
            &MainWindowRoot::presentStudyImports);
    connect(&appState.ui(), &UIFlagsStore::studyFileImportPreviewChanged, this,
            &MainWindowRoot::presentStudyImports);
    showMode();
    if (ToastCenter* toasts = appState.services().toasts)
        new ToastHost(*toasts, this);
    // Raised before this window was made.
    if (appState.ui().showNewStudyPrompt())
        QMetaObject::invokeMethod(this, &MainWindowRoot::presentNewStudyPrompt, Qt::QueuedConnection);
    // Queued, so that the sheets open from the event loop, after the code building this root has
    // returned: they take window() as their parent. Each method reads its flag again, so a request
    // withdrawn in the meantime opens nothing.
    if (appState.ui().showOpenGameURL())
        QMetaObject::invokeMethod(this, &MainWindowRoot::presentOpenGameURL, Qt::QueuedConnection);
    if (appState.ui().showKeyboardShortcuts())
        QMetaObject::invokeMethod(this, &MainWindowRoot::presentKeyboardShortcuts, Qt::QueuedConnection);
    if (appState.ui().showRepertoireStats())
        QMetaObject::invokeMethod(this, &MainWindowRoot::presentRepertoireStats, Qt::QueuedConnection);
    if (appState.ui().showImportLichessStudy() || appState.ui().studyFileImportPreview())
        QMetaObject::invokeMethod(this, &MainWindowRoot::presentStudyImports, Qt::QueuedConnection);
}

void MainWindowRoot::showMode() {
    // A browser starts afresh each time it is shown; its settings persist.
    if (content_) {
        // The mode can change from within a callback of the old screen, such as showGames below,
        // so the screen leaves the stack now but is deleted only on a later turn of the event
        // loop.
        stack_->removeWidget(content_);
        content_->deleteLater();
    }
    auto returnToHub = [nav = &navigator_] { nav->showHub(); };
    const MainWindowMode mode = navigator_.mode();
    // A board mode has no screen of its own here: it shows the list of all games, whatever its
    // zone says.
    switch (mode.kind == MainWindowMode::Kind::board ? BrowserZone::allGames : mode.zone) {
    case BrowserZone::allGames: {
        auto* games = new AllGamesBrowserView(appState_, returnToHub, this);
        games->setNavigator(&navigator_);
        content_ = games;
        break;
    }
    case BrowserZone::myStudies:
        content_ = makeMyStudiesBrowserView(appState_, returnToHub, this);
        break;
    case BrowserZone::insights:
        content_ =
            new InsightsView(appState_, returnToHub,
                             {.openSettings = navigator_.openSettingsWindow,
                              .showGames =
                                  [nav = &navigator_](const SmartFolderCriteria& criteria) {
                                      // Set before the mode changes, so that the filter is already
                                      // waiting when the games browser is built.
                                      nav->setPendingAllGamesFilter(criteria);
                                      nav->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
                                  }},
                             this);
        break;
    case BrowserZone::exercises:
        content_ = new ExercisesBrowserView(appState_, returnToHub, this);
        break;
    }
    stack_->addWidget(content_);
    stack_->setCurrentWidget(content_);
    // The screen just added is a younger sibling and would cover the toasts. On the constructor's
    // own call there is no host yet; it is made right after and so starts on top.
    if (auto* host = findChild<ToastHost*>())
        host->raise();
}

void MainWindowRoot::presentNewStudyPrompt() {
    // A lowered flag rejects the open prompt, which also clears the typed title through the
    // rejected handler.
    if (!appState_.ui().showNewStudyPrompt()) {
        if (newStudyPrompt_)
            newStudyPrompt_->reject();
        return;
    }
    if (newStudyPrompt_) {
        newStudyPrompt_->raise();
        newStudyPrompt_->activateWindow();
        return;
    }
    auto* prompt = new NewStudyPrompt(&appState_.settings(), window());
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    // Filled before textChanged is connected, so this does not write the title back. From then on
    // each edit is copied to newStudyTitle_, and createStudy reads that copy instead of the
    // prompt.
    prompt->titleField()->setText(newStudyTitle_);
    connect(prompt->titleField(), &QLineEdit::textChanged, this,
            [this](const QString& text) { newStudyTitle_ = text; });
    connect(prompt, &QDialog::accepted, this, &MainWindowRoot::createStudy);
    connect(prompt, &QDialog::rejected, this, [this] { newStudyTitle_.clear(); });
    connect(prompt, &QDialog::finished, this, [this] {
        // Cleared before the flag is lowered: lowering it leads back into presentNewStudyPrompt,
        // which would otherwise reject the same prompt again.
        newStudyPrompt_ = nullptr;
        appState_.ui().setShowNewStudyPrompt(false);
    });
    newStudyPrompt_ = prompt;
    prompt->open();
}

void MainWindowRoot::presentOpenGameURL() {
    if (!appState_.ui().showOpenGameURL()) {
        if (openGameURLSheet_) {
            openGameURLSheet_->hide();
            // Deferred because the flag is often lowered by the sheet's own callback, with the
            // sheet's code still on the stack.
            openGameURLSheet_->deleteLater();
            // The pointer would stay set until the deferred deletion, and a new request before
            // then would raise the hidden sheet instead of building one.
            openGameURLSheet_ = nullptr;
        }
        return;
    }
    if (openGameURLSheet_) {
        openGameURLSheet_->raise();
        openGameURLSheet_->activateWindow();
        return;
    }
    // Built afresh each time: an empty field and no error.
    auto* sheet = new OpenGameURLSheet(
        appState_,
        [state = QPointer<AppState>(&appState_)] {
            if (state)
                state->ui().setShowOpenGameURL(false);
        },
        window());
    openGameURLSheet_ = sheet;
    sheet->open();
}

void MainWindowRoot::presentKeyboardShortcuts() {
    if (!appState_.ui().showKeyboardShortcuts()) {
        if (keyboardShortcutsSheet_) {
            keyboardShortcutsSheet_->hide();
            keyboardShortcutsSheet_->deleteLater();
            keyboardShortcutsSheet_ = nullptr;
        }
        return;
    }
    // The constructor's queued call can arrive after a signal has already opened the sheet; the
    // sheet is then brought forward, not doubled.
    if (keyboardShortcutsSheet_) {
        keyboardShortcutsSheet_->raise();
        keyboardShortcutsSheet_->activateWindow();
        return;
    }
    auto* sheet = new KeyboardShortcutsSheet(
        appState_.services().shortcuts, &appState_.settings(),
        [state = QPointer<AppState>(&appState_)] {
            if (state)
                state->ui().setShowKeyboardShortcuts(false);
        },
        window());
    keyboardShortcutsSheet_ = sheet;
    sheet->open();
}

void MainWindowRoot::presentRepertoireStats() {
    UIFlagsStore& ui = appState_.ui();
    const std::optional<StudyEntry>& entry = ui.repertoireStatsEntry();
    const bool wanted = ui.showRepertoireStats() && entry;
    // A sheet on another study is discarded as well, even though the flag is still raised, so that
    // the code below builds a new one for the study now named.
    if (repertoireStatsView_ && (!wanted || !(repertoireStatsView_->model().study() == *entry))) {
        repertoireStatsView_->hide();
        repertoireStatsView_->deleteLater();
        repertoireStatsView_ = nullptr;
    }
    if (!wanted) {
        // A flag without a study shows nothing and must not stay raised.
        if (ui.showRepertoireStats())
            ui.setShowRepertoireStats(false);
        return;
    }
    if (repertoireStatsView_) {
        repertoireStatsView_->raise();
        repertoireStatsView_->activateWindow();
        return;
    }
    // A copy, as the training callback empties the store's entry before it uses the study.
    const StudyEntry study = *entry;
    std::shared_ptr<GameDocument> document;
    try {
        document = appState_.studiesStore().document(study);
    } catch (...) {
    }
    // A load that threw and one that gave nothing end alike. The flag is lowered so that the next
    // request changes it again and is signalled.
    if (!document) {
        ui.setShowRepertoireStats(false);
        return;
    }
    auto* model = new RepertoireStatsModel(study, document, appState_.studiesStore().drillState());
    QPointer<AppState> state(&appState_);
    auto* sheet = new RepertoireStatsView(
        *model, &appState_.settings(),
        [state, study, document](const QUuid& nodeID) {
            if (!state)
                return;
            // This leads back into presentRepertoireStats, which hides the sheet but deletes it
            // later, so this callback and the study and document it holds last through
            // startTraining.
            state->ui().setShowRepertoireStats(false);
            state->ui().setRepertoireStatsEntry(std::nullopt);
            TrainingLaunchers::startTraining(*state, study, document, TrainingMode::all, nodeID);
        },
        [state] {
            if (state)
                state->ui().setShowRepertoireStats(false);
        },
        window());
    // The view needs the model in its constructor, so the model gets its owner only now; from here
    // on it is deleted with the sheet.
    model->setParent(sheet);
    repertoireStatsView_ = sheet;
    // The run belongs to the state: closing the sheet does not stop it.
    model->start(appState_, RepertoireIngestion::sourcesOf(appState_));
    sheet->open();
}

void MainWindowRoot::presentStudyImports() {
    UIFlagsStore& ui = appState_.ui();
    const auto drop = [](QPointer<StudyImportSheet>& sheet) {
        if (!sheet)
            return;
        sheet->hide();
        sheet->deleteLater();
        sheet = nullptr;
    };
    // Done before the early return below, so that a lowered flag closes a sheet of this root even
    // while the hub is the one presenting.
    if (!ui.showImportLichessStudy())
        drop(lichessImportSheet_);
    if (!ui.studyFileImportPreview())
        drop(fileImportSheet_);
    // Over the window that asked; without one the hub presents them while it is on screen.
    QWidget* asker = navigator_.studyImportAsker();
    // With the hub on screen, a request without an asker or from the hub itself is left to the
    // hub, while one from a game window is still presented here, over that window.
    if (AppWindow* hub = navigator_.panel(); hub && hub->isVisible() && (!asker || asker == hub))
        return;
    QWidget* host = asker ? asker : window();
    QPointer<AppState> state(&appState_);
    if (ui.showImportLichessStudy()) {
        // A sheet already open stays over the window it was made for, even if another window asks
        // now.
        if (lichessImportSheet_) {
            lichessImportSheet_->raise();
        } else {
            lichessImportSheet_ = StudyImportSheet::make(appState_, navigator_.lichessStudyFetcher,
                                                         std::nullopt, host, [state] {
                                                             if (state)
                                                                 state->ui().setShowImportLichessStudy(false);
                                                         });
            lichessImportSheet_->open();
        }
    }
    if (ui.studyFileImportPreview()) {
        if (fileImportSheet_) {
            fileImportSheet_->raise();
        } else {
            fileImportSheet_ = StudyImportSheet::make(
                appState_, navigator_.lichessStudyFetcher, ui.studyFileImportPreview(), host, [state] {
                    if (state)
                        state->ui().setStudyFileImportPreview(std::nullopt);
                });
            fileImportSheet_->open();
        }
    }
}

void MainWindowRoot::createStudy() {
    // "  Sicilienne " becomes "Sicilienne", and a title of spaces alone counts as empty and gets
    // the default name.
    QString title = newStudyTitle_.trimmed();
    // Emptied once copied, so that the next prompt opens with a blank field.
    newStudyTitle_.clear();
    if (title.isEmpty())
        title = untitledStudyTitle();
    appState_.createStudy(title);
}

SessionWindowRoot::SessionWindowRoot(AppState& appState, const QUuid& sessionID,
                                     std::function<void()> showHub, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.sessionWindowRoot"));
    followStoredNotationStyle(this, appState.settings());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainView_ = new MainView(appState, sessionID, std::move(showHub), this);
    layout->addWidget(mainView_);
    // Made after the view so that it lies above it. The view is not replaced during the root's
    // life, so the host needs no raising later, unlike in MainWindowRoot.
    if (ToastCenter* toasts = appState.services().toasts)
        new ToastHost(*toasts, this);
}

} // namespace corvane
