/*
 * Shows the application's windows, sheets and alerts in the light and dark schemes and reports the
 * texts that do not fit. A test prepares documents or studies in a shared state, builds a
 * navigator for one scheme, brings up a screen, lets its layout settle and then measures it.
 * Faults are gathered in a list and reported at teardown, so one run tells about many screens;
 * pictures are saved for the eye. Between schemes the navigator is destroyed and the event loop
 * turned, so that the next windows are built afresh under the new setting.
 */
#include "support/TextFit.h"
#include "app/board/PositionBuilderSheet.h"
#include "app/board/ReduceMotion.h"
#include "app/browser/GamePreviewPane.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/gamewindow/MainView.h"
#include "app/gamewindow/PlayerInfoBar.h"
#include "app/gamewindow/RecapView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/AnalysisPanelView.h"
#include "app/look/Alert.h"
#include "app/look/AppStyle.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/positionbuilder/PositionBuilderDialog.h"
#include "app/settings/AccountsSettingsTab.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/ShortcutsSettingsTab.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/state/PackFlow.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/InsightsView.h"
#include "app/studies/RepertoireStatsModel.h"
#include "app/studies/RepertoireStatsView.h"
#include "app/studies/StudyFolderSidebar.h"
#include "app/studies/StudyImportModel.h"
#include "app/studies/StudyImportSheet.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "app/windows/sheets/KeyboardShortcutsSheet.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/packs/PackInstallPlan.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutBinding.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/DashboardReport.h"
#include "support/FileDrops.h"
#include "support/PGNFixtures.h"
#include "support/PackSamples.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QTabWidget>
#include <QToolButton>

#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace corvane {
namespace {

// The recap of the session's window, its first move annotated and its
// entrance played out (sections in, gauges filled); null without one.
RecapView* showRecap(GameSession& session, QWidget& window) {
    auto* detail = window.findChild<GameDetailView*>();
    if (!detail)
        return nullptr;
    // The node maps are rebuilt before annotating because annotations are attached by node id. The
    // main line must hold at least one move, since its first node is taken without a check.
    AnalysisViewModel& analysis = session.analysisVM();
    analysis.rebuildNodeMaps(session.document());
    MoveAnnotation annotation;
    annotation.classification = MoveClassification::best;
    annotation.accuracy = 90;
    analysis.setAnnotation(session.document().mainLine().front()->id(), annotation);
    detail->setShowRecap(true);
    RecapView* recap = detail->recapView();
    if (recap) {
        // Both animations are moved straight to their end instead of being waited for. Measured
        // earlier, sections still entering or gauges half filled would not be in their final
        // state.
        recap->appearance()->setCurrentTime(recap->appearance()->duration());
        recap->gaugeFill()->setCurrentTime(recap->gaugeFill()->totalDuration());
    }
    return recap;
}

// Every top-level screen and sheet, in both schemes, at the least size its
// window allows: a label or a button whose text does not fit is listed, all
// of them rather than the first, with the screen it stands on.
template <class Tab> Tab* shownTab(QWidget* page) {
    // The page may be the tab itself or a container around it, so both are tried. Null means that
    // the page holds some other tab, which the callers use to choose the checks that apply.
    auto* tab = qobject_cast<Tab*>(page);
    return tab ? tab : page->findChild<Tab*>();
}

class TextFitTest : public ::testing::Test {
  protected:
    // Several turns are needed because one layout pass may post another. `qWait` also delivers
    // deferred deletions, which `processEvents` alone can leave pending. The number of turns is
    // fixed, so a screen that keeps repainting cannot hold the test here.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QTest::qWait(0);
        }
    }
    void check(QWidget& window, const QString& screen, const QString& scheme) {
        settle();
        // A live text (the engine's depth) may have changed in the last turn with its
        // layout still queued: lay out what is queued, and nothing else, before reading.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Each fault is stored with its scheme and screen, and the test goes on. The picture is
        // taken after the reading and named after both, so two checks that share a screen name and
        // a scheme overwrite each other's picture.
        for (const std::string& fault : test::cutTexts(window))
            faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": " + fault);
        window.grab().save(shots + QStringLiteral("/fit-%1-%2.png").arg(screen, scheme));
    }

    // Pane by pane: what is scrolled out of a pane is not checked.
    void checkScrolled(QWidget& window, QScrollBar* bar, int page, const QString& screen,
                       const QString& scheme) {
        settle();
        // Steps by one page until the end is reached, and the scroll bar clamps the last step.
        // With a maximum of 250 and a page of 100 the positions are 0, 100, 200 and 250, the last
        // pane overlapping the one before. A maximum of 0 gives a single pane. The page must be
        // positive or the loop would not advance.
        for (int at = 0, n = 0;; ++n, at += page) {
            bar->setValue(at);
            check(window, screen + QStringLiteral("-%1").arg(n), scheme);
            if (at >= bar->maximum())
                break;
        }
    }
    // A window manager draws the alert's title in bold beside its icon and
    // its three buttons, about 100 pixels under openbox: the alert leaves them room.
    void checkAlert(QMessageBox* alert, const QString& screen, const QString& scheme) {
        // A missing alert is recorded as a fault instead of being dereferenced, so callers can
        // pass the result of a search directly.
        if (!alert) {
            faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": no alert");
            return;
        }
        alert->show();
        check(*alert, screen, scheme);
        // The title is drawn outside Qt, so its width is estimated with the font Qt keeps for
        // subwindow title bars, made bold. A title measured at 310 pixels asks for an alert at
        // least 410 wide.
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(alert->windowTitle());
        if (alert->width() < title + 100)
            faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": title cut \"" +
                             alert->windowTitle().toStdString() + "\" " + std::to_string(alert->width()) +
                             " < " + std::to_string(title + 100));
        // The width is compared with the area left free on the alert's own screen, and the
        // comparison is skipped when it has none.
        if (const QScreen* on = alert->screen(); on && alert->width() > on->availableGeometry().width())
            faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": wider than the screen");
        // Closing is part of the check: callers that follow the navigator's list of alerts wait
        // for it to empty afterwards.
        alert->close();
    }

    // Every text found cut, all of them rather than the first.
    void TearDown() override {
        // Done at teardown so that the faults already gathered are still reported when a fatal
        // assertion ended the test body early.
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
    }
    // The window of the session, shown at the size a new one opens at or at its narrowest.
    AppWindow* showGame(AppNavigator& navigator, GameSession& session, bool narrowest = false) {
        navigator.showSessionWindow(session.id());
        // `at` throws if the navigator made no window for this session, so the pointer is valid
        // from here on.
        AppWindow* window = navigator.sessionWindows().at(session.id());
        // Resized before it is shown, so the first layout is already the narrow one.
        if (narrowest)
            window->resize(window->minimumSize());
        window->show();
        settle();
        return window;
    }
    // The main window on that zone, at the size it opens at.
    AppWindow* showMain(AppNavigator& navigator, BrowserZone zone) {
        navigator.openMainWindow(MainWindowMode::browser(zone));
        AppWindow* main = navigator.mainWindow();
        if (main)
            main->show();
        settle();
        return main;
    }
    // The application's windows in that scheme, on a desktop's screen.
    std::unique_ptr<AppNavigator> navigatorIn(const QString& scheme) {
        // The scheme is written before the navigator exists, so that its windows are built under
        // it.
        Settings::shared().setValue(QLatin1String(Appearance::settingKey), scheme);
        auto navigator = std::make_unique<AppNavigator>(state);
        navigator->quitApplication = [] {};
        // A fixed area of 1600 by 1000 stands for the screen. The default window size then does
        // not depend on the machine that runs the tests.
        navigator->availableArea = [](QPoint) { return QRect(0, 0, 1600, 1000); };
        return navigator;
    }

    // The batch queue, toasts and accounts are lent to the state by pointer through `setServices`,
    // so they are declared before it and outlive it. `dir` likewise precedes the data folder
    // placed inside it.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    BatchAnalysisQueue batchQueue;
    ToastCenter toasts;
    // As the application: menus and sheets take the scheme of their window.
    PopupAppearance popups{&Settings::shared()};
    ShortcutsStore shortcuts;
    OnlineAccountsStore accounts{Settings::shared(), OnlineAccountsStore::Services{}};
    AppState state;
    std::vector<std::string> faults;
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
};

TEST_F(TextFitTest, EveryScreenShowsItsTextsWholeAtItsNarrowest) {
    QDir().mkpath(shots);
    // The application's style: it marks the chosen segments.
    const QString styleBefore = QApplication::style()->name();
    AppStyle::install();
    // A pseudo, so the accounts tab and the statistics read as for a user who set one.
    accounts.setPrimary(accounts.addAccount(OnlinePlatform::lichess, "Alice").id);
    // Rows that are not the primary one, one of them renamed to a long pseudo.
    accounts.addAccount(OnlinePlatform::lichess, "Bob");
    accounts.renameAccount(accounts.addAccount(OnlinePlatform::chesscom, "hikaru").id,
                           "Hikaru_Nakamura_Fan_Club_2024");
    state.setServices({.settings = &Settings::shared(),
                       .batchQueue = &batchQueue,
                       .onlineAccounts = &accounts,
                       .toasts = &toasts});
    const char* pgn = "[White \"Nepomniachtchi, Ian\"]\n[Black \"Carlsen, Magnus\"]\n[WhiteElo \"2795\"]\n"
                      "[BlackElo \"2830\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2\n";
    // The same game is opened twice to obtain two sessions, each with its own window: one is
    // checked at its narrowest, the other at the size a new window takes.
    GameSession* game = state.openDocument(PGNDocumentImporter::parse(pgn));
    GameSession* gameAtDefault = state.openDocument(PGNDocumentImporter::parse(pgn));
    // 500 plies of knights going out and back.
    QString shuffles = QStringLiteral("[Result \"*\"]\n\n");
    // Odd moves bring the knights out and even ones take them back: "1. Nf3 Nf6 2. Ng1 Ng8". The
    // position therefore repeats and the moves stay legal however long the game is. 250 moves give
    // the 500 plies asserted below.
    for (int move = 1; move <= 250; ++move)
        shuffles +=
            move % 2 ? QStringLiteral("%1. Nf3 Nf6 ").arg(move) : QStringLiteral("%1. Ng1 Ng8 ").arg(move);
    GameSession* longGame = state.openDocument(PGNDocumentImporter::parse(shuffles + QStringLiteral("*\n")));
    ASSERT_TRUE(game && gameAtDefault && longGame);
    ASSERT_EQ(longGame->document().mainLine().size(), 500u);
    // Also global to the process, and lifted at the end of the test. It keeps moving transitions
    // from being measured halfway.
    setReduceMotionOverride(true);
    for (const char* schemeName : {"light", "dark"}) {
        const QString scheme = QString::fromLatin1(schemeName);
        Settings::shared().setValue(QLatin1String(Appearance::settingKey), scheme);
        auto navigator = std::make_unique<AppNavigator>(state);
        navigator->quitApplication = [] {};

        const std::pair<BrowserZone, const char*> zones[] = {{BrowserZone::allGames, "games"},
                                                             {BrowserZone::myStudies, "studies"},
                                                             {BrowserZone::insights, "statistics"},
                                                             {BrowserZone::exercises, "exercises"}};
        for (const auto& [zone, name] : zones) {
            navigator->openMainWindow(MainWindowMode::browser(zone));
            AppWindow* main = navigator->mainWindow();
            ASSERT_TRUE(main);
            // The least size the window itself declares, hence the hardest case it can be put in
            // by resizing.
            main->resize(main->minimumSize());
            main->show();
            // The dashboard with every section, not only its empty state.
            if (zone == BrowserZone::insights) {
                auto* insights = main->findChild<InsightsView*>();
                ASSERT_TRUE(insights);
                // The builder is replaced before the build starts, so the dashboard receives a
                // prepared report instead of statistics computed from the empty library. The build
                // still runs its usual course, so its result has to be awaited.
                insights->model().setBuilder(
                    [](const DashboardModel::Inputs&, std::stop_token) { return test::richReport(); });
                insights->model().startBuild();
                ASSERT_TRUE(test::waitUntil([&] { return insights->model().report().has_value(); }));
                // Page by page: what is scrolled out of the pane is not checked.
                settle();
                QScrollBar* bar = insights->dashboard()->verticalScrollBar();
                // Advances by the height of the viewport and stops once the position reaches the
                // scroll bar's maximum, so the bottom is always read. When everything fits, the
                // maximum is 0 and page 0 is the only one.
                for (int page = 0, at = 0;; ++page, at += insights->dashboard()->viewport()->height()) {
                    bar->setValue(at);
                    check(*main, QStringLiteral("statistics-%1").arg(page), scheme);
                    if (at >= bar->maximum())
                        break;
                }
                // The pages have been checked one by one, so the single check below is skipped for
                // this zone.
                continue;
            }
            check(*main, QString::fromLatin1(name), scheme);
        }

        // At its narrowest, and the other at the size a new window opens at.
        AppWindow* gameWindow = nullptr;
        for (GameSession* session : {game, gameAtDefault}) {
            const QString name = session == game ? QStringLiteral("game") : QStringLiteral("game-default");
            navigator->showSessionWindow(session->id());
            AppWindow* window = navigator->sessionWindows().at(session->id());
            if (session == game)
                window->resize(window->minimumSize());
            window->show();
            check(*window, name, scheme);
            // The board is checked before the recap is shown, since the recap changes what the
            // same window displays. It is hidden again afterwards, leaving the window as it was.
            RecapView* recap = showRecap(*session, *window);
            ASSERT_TRUE(recap);
            auto* detail = window->findChild<GameDetailView*>();
            check(*window, name + QStringLiteral("-recap"), scheme);
            detail->setShowRecap(false);
            // The narrow window is kept as the parent of the sheets and alerts opened further
            // down.
            if (session == game)
                gameWindow = window;
        }

        // A long game's summary: three-digit counts beside their bars.
        {
            navigator->showSessionWindow(longGame->id());
            AppWindow* window = navigator->sessionWindows().at(longGame->id());
            window->resize(window->minimumSize());
            window->show();
            auto* detail = window->findChild<GameDetailView*>();
            ASSERT_TRUE(detail);
            AnalysisViewModel& analysis = longGame->analysisVM();
            analysis.rebuildNodeMaps(longGame->document());
            const auto& line = longGame->document().mainLine();
            // Even plies are White's, all in one class: 250. Black's are odd: those from 1 to 347
            // fall under 348 and make 174, those from 349 to 499 make the other 76. Three-digit
            // and two-digit counts thus stand in the same table.
            for (size_t ply = 0; ply < line.size(); ++ply) {
                MoveAnnotation annotation;
                // 250 of one class for White; 174 and 76 for Black.
                annotation.classification = ply % 2 == 0      ? MoveClassification::best
                                            : ply % 500 < 348 ? MoveClassification::good
                                                              : MoveClassification::inaccuracy;
                annotation.accuracy = 90;
                analysis.setAnnotation(line[ply]->id(), annotation);
            }
            detail->setShowRecap(true);
            RecapView* recap = detail->recapView();
            ASSERT_TRUE(recap);
            // The entrance and the gauges are again put at their end before the counts are
            // measured.
            recap->appearance()->setCurrentTime(recap->appearance()->duration());
            recap->gaugeFill()->setCurrentTime(recap->gaugeFill()->totalDuration());
            check(*window, QStringLiteral("long-game-recap"), scheme);
            detail->setShowRecap(false);
        }

        PositionBuilderRequest request;
        request.start = chess::Position::standard();
        request.onApply = [](const chess::Position&) {};
        // Sheets of the game window, which takes them with it.
        auto* builder = new PositionBuilderDialog(request, PieceStyle{}, nullptr, &toasts, gameWindow);
        builder->show();
        check(*builder, QStringLiteral("position-builder"), scheme);
        // Hidden, not deleted: the dialog has the game window as its parent and is destroyed with
        // it.
        builder->hide();

        // The fetch never answers and the import reports nothing added, so the sheet is measured
        // in the state it has before any study is loaded. The model is a local of this loop turn
        // and outlives the navigator's reset at the end of the turn, when the sheet's parent
        // window goes.
        StudyImportModel importModel(
            std::nullopt, [](const QString&, LichessStudyImporter::FetchDone) {},
            [](const LichessStudyImporter::Preview&, const StudyImportModel::ColorOverrides&) { return 0; });
        importModel.setInput(QStringLiteral("https://lichess.org/study/abcdEFGH"));
        auto* importSheet = new StudyImportSheet(
            importModel, nullptr, [] {}, gameWindow);
        importSheet->show();
        check(*importSheet, QStringLiteral("study-import"), scheme);
        importSheet->hide();

        // Its longest error, whole under the field, the intro still whole above it.
        StudyImportModel failingModel(
            std::nullopt,
            [](const QString&, LichessStudyImporter::FetchDone done) {
                // The answer is given at once, inside the call. That is why the error message can
                // be asserted right after `loadStudy`, without waiting.
                done(std::nullopt, LichessStudyImporter::ImportError(
                                       LichessStudyImporter::ImportError::Kind::privateStudyTokenRejected)
                                       .description());
            },
            [](const LichessStudyImporter::Preview&, const StudyImportModel::ColorOverrides&) { return 0; });
        failingModel.setInput(QStringLiteral("https://lichess.org/study/abcdEFGH"));
        auto* failingSheet = new StudyImportSheet(
            failingModel, nullptr, [] {}, gameWindow);
        failingSheet->show();
        // Loaded after the sheet is shown, so the message arrives in a sheet already laid out,
        // which has to make room for it.
        failingModel.loadStudy();
        ASSERT_TRUE(failingModel.errorMessage());
        check(*failingSheet, QStringLiteral("study-import-error"), scheme);
        failingSheet->hide();

        // Every row of the reference, the longest descriptions among them.
        auto* reference = new KeyboardShortcutsSheet(
            &shortcuts, &Settings::shared(), [] {}, gameWindow);
        reference->show();
        auto* referenceScroll = reference->findChild<QScrollArea*>();
        ASSERT_TRUE(referenceScroll);
        // One viewport per step, so that each row of the list comes into view at some point.
        checkScrolled(*reference, referenceScroll->verticalScrollBar(), referenceScroll->viewport()->height(),
                      QStringLiteral("shortcuts-reference"), scheme);
        reference->hide();

        // The confirmations, their titles as long as the product writes them.
        const std::pair<const char*, const char*> confirmations[] = {
            {"Restaurer cet instantané ?", "L'étude actuelle sera remplacée. Un instantané de l'état courant "
                                           "est créé automatiquement avant — rien n'est perdu."},
            {"Supprimer l'étude « Défense française » ?", "Cette action est irréversible."},
            {"Supprimer cet instantané ?", ""}};
        for (const auto& [title, message] : confirmations) {
            QMessageBox* alert =
                makeAlert(gameWindow, {.objectName = QStringLiteral("corvane.test.confirm"),
                                       .message = QString::fromUtf8(title),
                                       .informativeText = QString::fromUtf8(message),
                                       .field = std::nullopt,
                                       .buttons = {QStringLiteral("Supprimer"), QStringLiteral("Annuler")},
                                       .warning = true});
            // Twelve characters are enough to keep the picture names apart: "Restaurer ce",
            // "Supprimer l'" and "Supprimer ce".
            checkAlert(alert, QStringLiteral("alert-") + QString::fromUtf8(title).left(12), scheme);
        }

        SettingsView settingsView(
            {.settings = &Settings::shared(), .accounts = &accounts, .shortcuts = &shortcuts});
        // This view is built directly, not by the navigator, so the scheme has to be attached to
        // it by hand.
        WindowAppearance::attach(&settingsView, &Settings::shared());
        settingsView.setFixedSize(SettingsView::fixedSize);
        settingsView.show();
        // Tabs are selected one after another because a page is measured only while it is the
        // current one. The picture is named by the tab's identifier, not by its position.
        for (int tab = 0; tab < settingsView.tabs()->count(); ++tab) {
            settingsView.tabs()->setCurrentIndex(tab);
            const QString tabName = QStringLiteral("settings-%1").arg(settingsView.currentTabID());
            check(settingsView, tabName, scheme);
            QWidget* page = settingsView.tabs()->currentWidget();
            if (auto* accountsTab = shownTab<AccountsSettingsTab>(page)) {
                // Each row's columns stand where the other rows' do.
                std::set<int> mineColumn;
                for (const AccountsSettingsTab::Row& row : accountsTab->rows()) {
                    // Positions are mapped to the settings view, a common ancestor, before they
                    // are compared; coordinates relative to each row would be equal even if the
                    // rows themselves were offset. A set that ends with one value means one
                    // column.
                    mineColumn.insert(row.mineBox->mapTo(&settingsView, QPoint(0, 0)).x());
                    // The part of the button really on show must equal its full rectangle;
                    // anything less means that the list clips it.
                    if (test::shownPart(*row.deleteButton) != row.deleteButton->rect())
                        faults.push_back(scheme.toStdString() + " " + tabName.toStdString() +
                                         ": the row's buttons run out of the list");
                }
                if (mineColumn.size() != 1)
                    faults.push_back(scheme.toStdString() + " " + tabName.toStdString() +
                                     ": \"Inclure dans mes stats\" not in one column");
                // The last row is an added account, one with a long name among them being
                // possible. The click only raises the confirmation, which the check then closes
                // without choosing to delete.
                accountsTab->rows().back().deleteButton->click();
                checkAlert(accountsTab->prompt(), tabName + QStringLiteral("-delete"), scheme);
            }
            if (auto* shortcutsTab = shownTab<ShortcutsSettingsTab>(page)) {
                shortcutsTab->resetButton()->click();
                checkAlert(shortcutsTab->findChild<QMessageBox*>(
                               QStringLiteral("corvane.shortcuts.resetConfirmation")),
                           tabName + QStringLiteral("-reset"), scheme);
            }
        }
        // Destroys this scheme's windows, with their sheets, before the next turn changes the
        // setting. The turns of the loop after it let pending deletions happen while the models
        // above still exist.
        navigator.reset();
        settle();
    }
    setReduceMotionOverride(std::nullopt);
    QApplication::setStyle(styleBefore);
}

// Players' names of a usual length show whole at the size a game window opens
// at on a desktop's screen: in the bars by the board and, on two lines if they
// must, in the recap.
TEST_F(TextFitTest, PlayersNamesShowWholeAtTheDefaultWindow) {
    QDir().mkpath(shots);
    state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
    setReduceMotionOverride(true);
    const std::pair<const char*, const char*> games[] = {{"Blanc, Alain", "Noir, Bruno"},
                                                         {"Bagirov, Vladimir K", "Muratov Vladimir"},
                                                         {"Barden, Leonard", "Anastasian, Ashot"}};
    for (const char* schemeName : {"light", "dark"}) {
        const QString scheme = QString::fromLatin1(schemeName);
        auto navigator = navigatorIn(scheme);
        for (const auto& [white, black] : games) {
            const QString pgn =
                QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n[WhiteElo \"2450\"]\n[BlackElo "
                               "\"2400\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n")
                    .arg(QString::fromUtf8(white), QString::fromUtf8(black));
            GameSession* session = state.openDocument(PGNDocumentImporter::parse(pgn));
            ASSERT_TRUE(session);
            AppWindow* window = showGame(*navigator, *session);
            const QString where = scheme + QStringLiteral(" ") + QString::fromUtf8(white);
            // The bar reports both the name it was given and the one it draws; they differ as soon
            // as the name is shortened. Hidden bars are left out, since their width says nothing
            // about the screen.
            for (PlayerInfoBar* bar : window->findChildren<PlayerInfoBar*>())
                if (bar->isVisible() && bar->shownName() != bar->inputs().name)
                    faults.push_back(where.toStdString() + " player bar: \"" +
                                     bar->shownName().toStdString() + "\"");
            // The part before the comma names the picture: "Blanc, Alain" gives "Blanc".
            const QString shot = QString::fromUtf8(white).section(u',', 0, 0);
            window->grab().save(shots + QStringLiteral("/fit-names-%1-%2-board.png").arg(scheme, shot));
            RecapView* recap = showRecap(*session, *window);
            ASSERT_TRUE(recap);
            auto* detail = window->findChild<GameDetailView*>();
            settle();
            for (const char* name : {"corvane.recap.whiteName", "corvane.recap.blackName"}) {
                auto* text = recap->findChild<RecapText*>(QString::fromLatin1(name));
                ASSERT_TRUE(text);
                // In the recap a name may wrap, so line breaks are turned back into spaces first:
                // "Bagirov,\nVladimir K" counts as whole, while a shortened name still differs.
                QString shown = text->shownText();
                shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (shown != text->text())
                    faults.push_back(where.toStdString() + " recap: \"" + text->shownText().toStdString() +
                                     "\"");
            }
            // Its cards hold in the pane: none is wider than what the pane shows.
            const QScrollArea& scroll = recap->scrollArea();
            // Content wider than its viewport means that the pane would scroll sideways. The fault
            // then lists the least width each section asks for, which points to the one that is
            // too wide.
            if (scroll.widget()->width() > scroll.viewport()->width()) {
                std::string widths;
                for (const QWidget* section : recap->sections())
                    widths += " " + section->objectName().toStdString() + " " +
                              std::to_string(section->minimumSizeHint().width());
                faults.push_back(where.toStdString() +
                                 " recap scrolls sideways: " + std::to_string(scroll.widget()->width()) +
                                 " in " + std::to_string(scroll.viewport()->width()) + widths);
            }
            window->grab().save(shots + QStringLiteral("/fit-names-%1-%2.png")
                                            .arg(scheme, QString::fromUtf8(white).section(u',', 0, 0)));
            detail->setShowRecap(false);
        }
        navigator.reset();
        settle();
    }
    setReduceMotionOverride(std::nullopt);
}

// The inspector's header at the split a new game window opens with, at the
// window's default size and at its narrowest, where the inspector has only its
// least width: a long verdict, its accuracy and a loss show whole once the move
// is analysed, though the window opened on a move that was not.
TEST_F(TextFitTest, InspectorHeaderShowsItsVerdictWholeAtTheSplitAWindowOpensWith) {
    QDir().mkpath(shots);
    state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
    for (const char* schemeName : {"light", "dark"})
        for (const bool narrowest : {false, true}) {
            const QString scheme = QString::fromLatin1(schemeName);
            const QString screen = narrowest ? QStringLiteral("inspector-header-narrowest")
                                             : QStringLiteral("inspector-header-default");
            // Each of the four combinations gets a new navigator and a new document, so the window
            // always opens on a game without annotations.
            auto navigator = navigatorIn(scheme);
            GameSession* session = state.openDocument(
                PGNDocumentImporter::parse("[Result \"*\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 *\n"));
            ASSERT_TRUE(session);
            AppWindow* window = showGame(*navigator, *session, narrowest);
            auto* detail = window->findChild<GameDetailView*>();
            ASSERT_TRUE(detail);
            AnalysisPanelView& header = detail->inspector().headerPanel();
            // Confirms the starting point: the header shows its empty row. The test is about the
            // change from that row to the verdict, after the split has already been set.
            ASSERT_TRUE(header.emptyRow()->isVisible());

            AnalysisViewModel& analysis = session->analysisVM();
            analysis.rebuildNodeMaps(session->document());
            const auto& line = session->document().mainLine();
            AnalysisViewModel::Annotations annotations;
            // All the moves of the line get the same annotation, so the result does not depend on
            // which one is shown. The win percentage falls from 53.4 to 52.5, a difference of 0.9,
            // and the loss box must then be visible.
            for (const MoveNode::Ptr& node : line) {
                MoveAnnotation annotation;
                annotation.classification = MoveClassification::book;
                annotation.accuracy = 97.2;
                annotation.winPercentBefore = 53.4;
                annotation.winPercentAfter = 52.5;
                annotations.insert(node->id(), annotation);
            }
            analysis.setAnnotations(annotations);
            // Index 2 is the third ply, White's second move, 2. c4.
            session->gameVM().goToNode(line[2]);
            // The header follows the session with a delay. Waiting for both the node and the
            // summary row avoids measuring the row of an earlier move.
            ASSERT_TRUE(test::waitUntil(
                [&] { return header.inputs().currentNode == line[2] && header.summaryRow()->isVisible(); }));
            ASSERT_TRUE(header.lossBox()->isVisible());
            // Beside the verdict at the default size, beneath it at the narrowest: the arrangement
            // itself is checked, not only that the texts fit.
            EXPECT_EQ(header.lossBesideVerdict(), !narrowest)
                << "the loss goes under the texts only when narrow";
            check(header, screen, scheme);
            const QWidget& row = *header.summaryRow();
            // A row lower than its layout's minimum height is being squeezed from above, which can
            // crop the lines without shortening their text.
            if (row.layout()->minimumSize().height() > row.height())
                faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": the verdict row is " +
                                 std::to_string(row.height()) + " high for " +
                                 std::to_string(row.layout()->minimumSize().height()));
            window->grab().save(shots + QStringLiteral("/fit-%1-%2-window.png").arg(screen, scheme));
            // The navigator goes before the session it displays is closed, so no window is left
            // showing a session that has ended.
            navigator.reset();
            state.closeSession(session->id());
            settle();
        }
}

// The alerts that tell what went wrong, each raised as the user meets it and
// on the window it is told on: a pack cut short (opened from a game window,
// from the hub, from a second launch), a pipe named as a pack, drops of a text
// and of a folder on a game window, a PGN of 587 MB, a full disk while a pack
// installs, and a key another action uses. Each is wide enough for its title,
// shows its message whole, on one line or wrapped, and stands within its screen.
TEST_F(TextFitTest, AlertsShowTheirMessagesWholeWithinTheScreen) {
    QDir().mkpath(shots);
    // A pack installs off this thread, as in the application.
    SerialExecutor background{"text-fit"};
    // Work finished on the background executor is posted to the main thread through this hook. It
    // is queued on the application object, so it runs when the event loop turns, as it does during
    // the waits below.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
    });
    // The order counts: the worker stops first, the results it had already posted are then
    // delivered, and only after that is the hook removed. As a guard it also runs when a fatal
    // assertion leaves the test early.
    const auto endBackground = qScopeGuard([&] {
        background.shutdown();
        QCoreApplication::processEvents();
        mainThreadPoster().reset();
    });
    state.setServices({.settings = &Settings::shared(),
                       .batchQueue = &batchQueue,
                       .toasts = &toasts,
                       .background = &background});
    const PackFolder openings{QUuid::createUuid(), QStringLiteral("Ouvertures"), std::nullopt,
                              PackItemKind::study};
    QList<PackItem> items;
    for (const char* title : {"Défense française, variante Winawer", "Défense Caro-Kann, variante d'avance"})
        items << test::sampleItem(PackItemKind::study, QString::fromUtf8(title),
                                  test::samplePGN(QString::fromUtf8(title)), openings.id);
    const CorvanePack pack = test::samplePack(items, {openings});
    const QString cut = dir.filePath("Ouvertures du club.corvane");
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = pack.encode();
        // The first half of a valid pack: the file starts as it should and ends too soon.
        file.write(bytes.left(bytes.size() / 2));
    }
    const QString pipe = dir.filePath("x.corvane");
    // A named pipe with no writer: opening one to read would normally block, so the alert has to
    // come without the reader waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString notes = test::writeTextFile(dir.filePath("notes.pgn"), "Ceci n'est pas une partie.\n");
    const QString folder = dir.filePath("Parties de la saison 2024-2025");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString big = dir.filePath("base.pgn");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: the size is read, never the bytes.
        ASSERT_TRUE(file.resize(587'000'000));
    }

    for (const char* schemeName : {"light", "dark"}) {
        const QString scheme = QString::fromLatin1(schemeName);
        auto navigator = navigatorIn(scheme);
        GameSession* session = state.openDocument(PGNDocumentImporter::parse("[Result \"*\"]\n\n1. e4 *\n"));
        ASSERT_TRUE(session);
        AppWindow* window = showGame(*navigator, *session);
        auto* mainView = window->findChild<MainView*>();
        ASSERT_TRUE(mainView);
        // Runs one action, waits up to a minute for the navigator to list an alert, and checks its
        // words when a text to find is given. A missing alert is noted as a fault and the
        // remaining situations still run.
        const auto told = [&](const QString& screen, const std::function<void()>& act,
                              const QString& telling = {}) {
            act();
            if (!test::waitUntil([&] { return !navigator->errorAlerts().isEmpty(); }, 60000)) {
                faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": no alert");
                return;
            }
            if (const QString said = navigator->errorAlerts().front()->text(); !said.contains(telling))
                faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": \"" +
                                 said.toStdString() + "\"");
            checkAlert(navigator->errorAlerts().front(), screen, scheme);
            // The alert just closed must have left the list first; otherwise the next situation
            // would find it at the front and take it for its own.
            EXPECT_TRUE(test::waitUntil([&] { return navigator->errorAlerts().isEmpty(); }));
        };
        const QUrl cutURL = QUrl::fromLocalFile(cut);
        told(QStringLiteral("alert-pack-game"), [&] { state.readPackFile(cutURL, window); });
        told(QStringLiteral("alert-pipe"), [&] { state.readPackFile(QUrl::fromLocalFile(pipe), window); });
        told(QStringLiteral("alert-drop-text"),
             [&] { test::dropFiles(mainView, {QUrl::fromLocalFile(notes)}); });
        told(QStringLiteral("alert-drop-folder"),
             [&] { test::dropFiles(mainView, {QUrl::fromLocalFile(folder)}); });
        told(QStringLiteral("alert-pgn-too-big"), [&] { state.openPGNFile(big, window); });
        {
            // The disk fills up after the filing record and the first study's file.
            test::fillDiskAfter(state.studiesStore().folder(), 2);
            // The hook is restored at the end of this block, even after a failure, so the
            // simulated full disk does not reach the situations that follow.
            const auto restoreSync = qScopeGuard([] { fileDataSync().reset(); });
            // Shared and atomic because the writer that counts with it is handed to an
            // installation running on another thread, which may keep its copy of the lambda beyond
            // this call.
            auto written = std::make_shared<std::atomic<int>>(0);
            told(
                QStringLiteral("alert-disk-full"),
                [&] {
                    // The plan is worked out when the action runs, from the local state of that
                    // moment, so the second scheme plans against what the first one left behind.
                    installPack(state, PackInstallPlanner::plan(pack, state.collectPackLocalState()),
                                [written](const QString& path, const QByteArray& bytes) {
                                    // The first call really writes the file and returns its
                                    // result; from the second on, the call returns the system's
                                    // "no space left" error without touching the disk.
                                    return ++*written > 1 ? ENOSPC : writePackFileAtomically(path, bytes);
                                });
                },
                QStringLiteral("Dossiers et étiquettes des éléments installés NON enregistrés"));
        }
        navigator->showHub();
        settle();
        // The hub is now the window the alert belongs to. The case after it names no window at
        // all, as when the file comes from another launch, and the router has to find one.
        told(QStringLiteral("alert-pack-hub"), [&] { state.readPackFile(cutURL, navigator->panel()); });
        told(QStringLiteral("alert-pack-launch"),
             [&] { OpenedURLRouter::route({cutURL}, state, *navigator, nullptr); });

        SettingsView settingsView({.settings = &Settings::shared(), .shortcuts = &shortcuts});
        WindowAppearance::attach(&settingsView, &Settings::shared());
        settingsView.setFixedSize(SettingsView::fixedSize);
        settingsView.show();
        auto* shortcutsTab = settingsView.findChild<ShortcutsSettingsTab*>();
        ASSERT_TRUE(shortcutsTab);
        // "↑" goes to the previous variation.
        shortcutsTab->model().startRecording(ShortcutAction::jumpNextMistake);
        // That key already belongs to another action, so recording it must raise the conflict
        // alert instead of being accepted. The value 0 means no modifier.
        shortcutsTab->model().applyRecorded(ShortcutBinding(QStringLiteral("up"), 0));
        ASSERT_TRUE(shortcutsTab->conflictAlert());
        ASSERT_TRUE(test::waitUntil([&] { return shortcutsTab->conflictAlert()->isVisible(); }));
        checkAlert(shortcutsTab->conflictAlert(), QStringLiteral("alert-shortcut-conflict"), scheme);
        // Ends the recording that the conflict left open before the view and its model go.
        shortcutsTab->model().cancelRecording();

        navigator.reset();
        state.closeSession(session->id());
        settle();
    }
}

// The statistics sheet of a repertoire, its study titled at length: the sheet's
// title shows whole, on more lines when it must.
TEST_F(TextFitTest, RepertoireStatisticsShowItsTitleWhole) {
    QDir().mkpath(shots);
    state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
    StudiesStore& store = state.studiesStore();
    // The folder must exist before files are written into it directly, and the store learns about
    // them only through the reload below.
    store.ensureFolder();
    const char* titles[] = {"Répertoire Blancs 1. e4 e5 2. Cf3 Cc6 3. Fb5 a6 4. Fa4 Cf6 5. O-O",
                            "Grand arbre 320 lignes de la Najdorf et de la Scheveningen"};
    // The full title goes into the Event tag, while the file name keeps its first twenty
    // characters, which are enough to tell the two studies apart.
    for (const char* title : titles)
        ASSERT_TRUE(
            writeFileAtomically(QDir(store.folder()).filePath(QString::fromUtf8(title).left(20) + ".pgn"),
                                QStringLiteral("[Event \"%1\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n")
                                    .arg(QString::fromUtf8(title))
                                    .toUtf8()));
    store.reload();
    ASSERT_EQ(store.entries().size(), 2);
    for (const char* schemeName : {"light", "dark"}) {
        const QString scheme = QString::fromLatin1(schemeName);
        auto navigator = navigatorIn(scheme);
        AppWindow* main = showMain(*navigator, BrowserZone::myStudies);
        ASSERT_TRUE(main);
        auto* root = qobject_cast<MainWindowRoot*>(main->centralWidget());
        ASSERT_TRUE(root);
        for (const StudyEntry& study : store.entries()) {
            // The entry is set before the flag that shows the sheet, so the sheet opens on the
            // right study.
            state.ui().setRepertoireStatsEntry(study);
            state.ui().setShowRepertoireStats(true);
            RepertoireStatsView* sheet = root->repertoireStatsView();
            ASSERT_TRUE(sheet);
            // The statistics are computed after the sheet opens; it is measured once they have
            // arrived, with its figures in place.
            ASSERT_TRUE(test::waitUntil([&] { return sheet->model().stats().has_value(); }));
            check(*sheet, QStringLiteral("repertoire-stats-") + study.title.left(5), scheme);
            // Closed between studies, and the loop turned, so the next study opens its own sheet.
            state.ui().setShowRepertoireStats(false);
            settle();
        }
        navigator.reset();
        settle();
    }
}

// "Mes études" at the size the main window opens at, its sidebar scrolling:
// a thousand folders of a study each, and twenty folders of 1 015 studies, so
// that "Toutes les études" counts 20 300. The places' names show whole beside
// their counts.
TEST_F(TextFitTest, MyStudiesWithManyFoldersAndStudiesShowsItsPlacesWhole) {
    QDir().mkpath(shots);
    state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
    struct Case {
        int folders;
        int studiesPerFolder;
    };
    // The two cases load the sidebar differently: many places with a count of 1, then few places
    // with four-digit counts and a five-digit total, 20 times 1015 being 20300.
    for (const Case c : {Case{1000, 1}, Case{20, 1015}}) {
        QList<StudyFolder> folders;
        for (int i = 0; i < c.folders; ++i)
            folders.push_back(
                {QUuid::createUuid(), QStringLiteral("Dossier %1").arg(i + 1), std::nullopt, i});
        // Folders and entries are put straight into the store. The paths given to the studies are
        // never written, since the sidebar needs only names and counts.
        state.studiesStore().setStudyFolders(folders);
        QList<StudyEntry> studies;
        for (const StudyFolder& folder : folders)
            for (int i = 0; i < c.studiesPerFolder; ++i)
                studies.push_back(StudyEntry(QUuid::createUuid(), folder.name,
                                             dir.filePath(folder.name + QString::number(i) + ".pgn"),
                                             QDateTime::currentDateTimeUtc(), folder.id, {}, std::nullopt));
        state.studiesStore().setEntries(studies);
        const QString name = QStringLiteral("%1x%2").arg(c.folders).arg(c.studiesPerFolder);
        for (const char* schemeName : {"light", "dark"}) {
            const QString scheme = QString::fromLatin1(schemeName);
            auto navigator = navigatorIn(scheme);
            AppWindow* main = showMain(*navigator, BrowserZone::myStudies);
            ASSERT_TRUE(main);
            auto* sidebar = main->findChild<StudyFolderSidebar*>();
            ASSERT_TRUE(sidebar);
            auto* scroll = sidebar->findChild<QScrollArea*>();
            // A visible scroll bar takes width away from the rows, so without it the test would
            // measure an easier case.
            ASSERT_TRUE(scroll && scroll->verticalScrollBar()->isVisible()) << "the sidebar scrolls";
            int read = 0;
            for (StudyPlaceRow* row : sidebar->rows()) {
                // `isVisible` stays true for a row scrolled out of the pane, so the visible region
                // is tested too; only rows at least partly on screen are read.
                if (!row->isVisible() || row->visibleRegion().isEmpty())
                    continue;
                ++read;
                if (row->shownTitle() != row->place().title)
                    faults.push_back(scheme.toStdString() + " Mes études " + name.toStdString() + ": \"" +
                                     row->shownTitle().toStdString() + "\"");
            }
            // Guards against a loop that skipped every row and so found no fault.
            EXPECT_GT(read, 10) << "the places on screen are read";
            main->grab().save(shots + QStringLiteral("/fit-studies-%1-%2.png").arg(name, scheme));
            navigator.reset();
            settle();
        }
    }
}

// The games table with long names at the size the main window opens at: the
// players' names show whole; with the detail pane open beside the table, a
// short one still does and a long one keeps most of its start.
TEST_F(TextFitTest, GamesTableShowsLongNamesWholeAtTheDefaultWindow) {
    QDir().mkpath(shots);
    state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
    // Each of the three names stands once as White and once as Black, so both columns meet the
    // short name and the two long ones.
    const std::pair<const char*, const char*> players[] = {{"Nepomniachtchi, Ian", "Ding, Liren"},
                                                           {"Anastasian, Ashot", "Nepomniachtchi, Ian"},
                                                           {"Ding, Liren", "Anastasian, Ashot"}};
    QList<LibraryGame> games;
    for (const auto& [white, black] : players)
        games.push_back(LibraryGame(QUuid::createUuid(), std::nullopt, {}, QString::fromUtf8(white),
                                    QString::fromUtf8(black), 2795, 2780, std::nullopt, "1/2-1/2",
                                    QDateTime::currentDateTimeUtc(), "C84", "Ruy Lopez, Closed", std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt,
                                    test::pgnGame(QString::fromUtf8(white), QString::fromUtf8(black)),
                                    QDateTime::currentDateTimeUtc(), std::nullopt));
    state.gameLibrary().addGames(games);
    for (const char* schemeName : {"light", "dark"}) {
        const QString scheme = QString::fromLatin1(schemeName);
        auto navigator = navigatorIn(scheme);
        AppWindow* main = showMain(*navigator, BrowserZone::allGames);
        ASSERT_TRUE(main);
        auto* table = main->findChild<GameTableView*>();
        ASSERT_TRUE(table);
        // The order matters: the table is read alone first, then the click on its first row opens
        // the detail pane, which stays open and narrows the table.
        for (const char* pane : {"", "-detail"}) {
            if (*pane) {
                // The click goes to the middle of the first cell, in viewport coordinates, as a
                // user's would; the pane then appears by the usual path.
                const QRect first = table->table()->view()->visualRect(table->table()->model()->index(0, 0));
                QTest::mouseClick(table->table()->view()->viewport(), Qt::LeftButton, {}, first.center());
                auto* preview = main->findChild<GamePreviewPane*>();
                ASSERT_TRUE(preview);
                ASSERT_TRUE(test::waitUntil([&] { return preview->isVisible(); }));
                settle();
            }
            ASSERT_EQ(table->table()->model()->rowCount(), 3);
            for (int row = 0; row < 3; ++row)
                for (const auto column : {GameTableColumns::Column::white, GameTableColumns::Column::black}) {
                    const QStringList shown = table->shownTexts(row, column);
                    // The expected name comes from the item the model holds at that row, so the
                    // test does not depend on how the table sorts its games.
                    const DisplayableGame* game = table->table()->model()->itemAt(row);
                    const QString name =
                        column == GameTableColumns::Column::white ? game->white() : game->black();
                    // Beside the detail pane a long name may be cut, at its end and to its room.
                    const QString kept = shown.value(0).chopped(1);
                    // Beside the pane a name over 12 characters may end in an ellipsis if at least
                    // 8 of its first characters remain. For "Nepomniachtchi, Ian", "Nepomniach…"
                    // keeps 10 and is accepted, while "Nepomni…" keeps 7 and is a fault. "Ding,
                    // Liren" has 11 characters and must show whole in both passes.
                    const bool cut = *pane && name.size() > 12 && shown.value(0).endsWith(u'…') &&
                                     name.startsWith(kept) && kept.size() >= 8;
                    if (shown.value(0) != name && !cut)
                        faults.push_back(scheme.toStdString() + pane + " games table: \"" +
                                         shown.value(0).toStdString() + "\" for \"" + name.toStdString() +
                                         "\"");
                }
            main->grab().save(shots + QStringLiteral("/fit-games-names-%1%2.png").arg(scheme, pane));
        }
        navigator.reset();
        settle();
    }
}

} // namespace
} // namespace corvane
