#include "support/TextFit.h"
#include "app/board/PositionBuilderSheet.h"
#include "app/board/ReduceMotion.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/gamewindow/RecapView.h"
#include "app/look/AppStyle.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/positionbuilder/PositionBuilderDialog.h"
#include "app/settings/SettingsWindow.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/InsightsView.h"
#include "app/studies/StudyImportModel.h"
#include "app/studies/StudyImportSheet.h"
#include "app/windows/AppNavigator.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "support/DashboardReport.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QTabWidget>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Every top-level screen and sheet, in both schemes, at the least size its
// window allows: a label or a button whose text does not fit is listed, all
// of them rather than the first, with the screen it stands on.
class TextFitTest : public ::testing::Test {
  protected:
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
        for (const std::string& fault : test::cutTexts(window))
            faults.push_back(scheme.toStdString() + " " + screen.toStdString() + ": " + fault);
        window.grab().save(shots + QStringLiteral("/fit-%1-%2.png").arg(screen, scheme));
    }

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
    accounts.addAccount(OnlinePlatform::lichess, "Alice");
    state.setServices({.settings = &Settings::shared(),
                       .batchQueue = &batchQueue,
                       .onlineAccounts = &accounts,
                       .toasts = &toasts});
    const char* pgn = "[White \"Nepomniachtchi, Ian\"]\n[Black \"Carlsen, Magnus\"]\n[WhiteElo \"2795\"]\n"
                      "[BlackElo \"2830\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2\n";
    GameSession* game = state.openDocument(PGNDocumentImporter::parse(pgn));
    GameSession* gameAtDefault = state.openDocument(PGNDocumentImporter::parse(pgn));
    ASSERT_TRUE(game && gameAtDefault);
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
            main->resize(main->minimumSize());
            main->show();
            // The dashboard with every section, not only its empty state.
            if (zone == BrowserZone::insights) {
                auto* insights = main->findChild<InsightsView*>();
                ASSERT_TRUE(insights);
                insights->model().setBuilder(
                    [](const DashboardModel::Inputs&, std::stop_token) { return test::richReport(); });
                insights->model().startBuild();
                ASSERT_TRUE(test::waitUntil([&] { return insights->model().report().has_value(); }));
                // Page by page: what is scrolled out of the pane is not checked.
                settle();
                QScrollBar* bar = insights->dashboard()->verticalScrollBar();
                for (int page = 0, at = 0;; ++page, at += insights->dashboard()->viewport()->height()) {
                    bar->setValue(at);
                    check(*main, QStringLiteral("statistics-%1").arg(page), scheme);
                    if (at >= bar->maximum())
                        break;
                }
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
            auto* detail = window->findChild<GameDetailView*>();
            ASSERT_TRUE(detail);
            AnalysisViewModel& analysis = session->analysisVM();
            analysis.rebuildNodeMaps(session->document());
            MoveAnnotation annotation;
            annotation.classification = MoveClassification::best;
            annotation.accuracy = 90;
            analysis.setAnnotation(session->document().mainLine().front()->id(), annotation);
            detail->setShowRecap(true);
            RecapView* recap = detail->recapView();
            ASSERT_TRUE(recap);
            // Its entrance played out: sections in, gauges filled.
            recap->appearance()->setCurrentTime(recap->appearance()->duration());
            recap->gaugeFill()->setCurrentTime(recap->gaugeFill()->totalDuration());
            check(*window, name + QStringLiteral("-recap"), scheme);
            detail->setShowRecap(false);
            if (session == game)
                gameWindow = window;
        }

        PositionBuilderRequest request;
        request.start = chess::Position::standard();
        request.onApply = [](const chess::Position&) {};
        // Sheets of the game window, which takes them with it.
        auto* builder = new PositionBuilderDialog(request, PieceStyle{}, nullptr, &toasts, gameWindow);
        builder->show();
        check(*builder, QStringLiteral("position-builder"), scheme);
        builder->hide();

        StudyImportModel importModel(
            std::nullopt, [](const QString&, LichessStudyImporter::FetchDone) {},
            [](const LichessStudyImporter::Preview&, const StudyImportModel::ColorOverrides&) { return 0; });
        importModel.setInput(QStringLiteral("https://lichess.org/study/abcdEFGH"));
        auto* importSheet = new StudyImportSheet(
            importModel, nullptr, [] {}, gameWindow);
        importSheet->show();
        check(*importSheet, QStringLiteral("study-import"), scheme);
        importSheet->hide();

        SettingsView settingsView(
            {.settings = &Settings::shared(), .accounts = &accounts, .shortcuts = &shortcuts});
        WindowAppearance::attach(&settingsView, &Settings::shared());
        settingsView.setFixedSize(SettingsView::fixedSize);
        settingsView.show();
        for (int tab = 0; tab < settingsView.tabs()->count(); ++tab) {
            settingsView.tabs()->setCurrentIndex(tab);
            check(settingsView, QStringLiteral("settings-%1").arg(settingsView.currentTabID()), scheme);
        }
        navigator.reset();
        settle();
    }
    setReduceMotionOverride(std::nullopt);
    QApplication::setStyle(styleBefore);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

} // namespace
} // namespace corvane
