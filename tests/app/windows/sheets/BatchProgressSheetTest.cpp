/*
 * Exercises the sheet that shows a batch analysis: the rows and figures it derives from the queue,
 * its cancel and close paths, and the window it appears on. The fixture tests publish a ready-made
 * queue state, open the sheet over a host window, then read its labels, model roles and buttons; a
 * second publish while it is open shows that it follows the queue. The row figures and overall
 * progress are also checked directly through static functions of the model. The last test uses no
 * fixture: it raises the flag in the application state and lets the navigator create the sheet.
 */
#include "app/windows/sheets/BatchProgressSheet.h"

#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/BatchProgressModel.h"
#include "support/BatchQueueTesting.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {

namespace {

using Entry = BatchAnalysisQueue::CompletedEntry;

// tags() is read into a local copy, so the names reach the document only through setTags().
std::shared_ptr<GameDocument> game(const QString& white, const QString& black, const QStringList& moves) {
    std::shared_ptr<GameDocument> document = GameDocument::newCasualGame();
    document->addMoves(moves, document->root());
    GameTags tags = document->tags();
    tags.white = white;
    tags.black = black;
    document->setTags(tags);
    return document;
}

// Two finished, one being analysed, two waiting: five in all.
void fillHalfway(BatchAnalysisQueue& queue) {
    // The total of 5 is the two completed entries plus the three pending ones. The first pending
    // game is the one being analysed, and 0.999 is how far it has got. The second entry has both a
    // figure and a partial coverage, so the tests can tell which of them is shown.
    BatchAnalysisQueueTesting::publish(
        queue,
        {Entry{QUuid::createUuid(), "Carlsen vs Caruana", 87.9, true, std::nullopt, std::nullopt},
         Entry{QUuid::createUuid(), "Nakamura vs So", 64.0, false, AnalysisCache::PartialCoverage{31, 40},
               std::nullopt}},
        {game("Ding", "Nepomniachtchi", {"e4"}), game("Firouzja", "Giri", {"d4"}),
         game("Aronian", "Vachier-Lagrave", {"c4"})},
        5, 0.999);
}

// A row without a value for the role yields an empty string, so the result keeps one element per
// row and can be compared position by position.
std::vector<QString> texts(const BatchProgressModel& model, int role = Qt::DisplayRole) {
    std::vector<QString> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.index(row).data(role).toString());
    return out;
}

// Members are destroyed in reverse order: the host goes first, with the sheet parented to it,
// while the queue the sheet was given still exists. The scoped settings outlive both.
class BatchSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queue keeps what the test puts in it: its worker never gets an engine.
        queue.setEngine({[] { return nullptr; }, [](std::function<void()>) {}});
        host.resize(800, 600);
        host.show();
    }
    // The model tester is a child of the sheet and lives as long as it does; in Fatal mode an
    // inconsistent model signal aborts the run. Events are processed before returning so that
    // callers read a sheet that is already shown.
    BatchProgressSheet* open() {
        auto* sheet = new BatchProgressSheet(queue, nullptr, &host);
        // Every change the model announces is checked as the queue moves.
        new QAbstractItemModelTester(&sheet->model(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     sheet);
        sheet->open();
        QApplication::processEvents();
        return sheet;
    }

    std::unique_ptr<test::ScopedSettings> settings = std::make_unique<test::ScopedSettings>();
    BatchAnalysisQueue queue;
    QWidget host;
};

TEST_F(BatchSheet, HalfwayThroughABatch) {
    fillHalfway(queue);
    BatchProgressSheet* sheet = open();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->statusLabel()->text(), QStringLiteral("2 / 5"));
    // The bar counts in thousandths: 2.999 / 5 is 0.5998, or 599.8, which must be rounded to give
    // 600.
    EXPECT_TRUE(sheet->progressBar()->isVisible());
    // (2 + 0.999) / 5
    EXPECT_EQ(sheet->progressBar()->value(), 600);
    EXPECT_TRUE(sheet->cancelButton()->isVisible());
    // Section headings are rows of their own, so five games make eight rows. The waiting count is
    // 2, not 3, because the current game is still among the pending ones but has its own section.
    EXPECT_EQ(texts(sheet->model()),
              (std::vector<QString>{"TERMINÉES", "Carlsen vs Caruana", "Nakamura vs So", "EN COURS",
                                    "Ding vs Nepomniachtchi", "EN ATTENTE (2)", "Firouzja vs Giri",
                                    "Aronian vs Vachier-Lagrave"}));
    // Row percentages are cut, not rounded: 87.9 gives 87 and 99.9 gives 99. The partial coverage
    // takes the place of the 64.0 that its entry also holds.
    EXPECT_EQ(texts(sheet->model(), BatchProgressModel::TrailingRole),
              (std::vector<QString>{"", "87 %", "Partielle · 31/40", "", "99 %", "", "", ""}));
    EXPECT_EQ(texts(sheet->model(), BatchProgressModel::SymbolRole),
              (std::vector<QString>{"", "checkmark.circle.fill", "exclamationmark.triangle.fill", "", "", "",
                                    "pause.circle", "pause.circle"}));

    // The current row follows the progress without the list being rebuilt.
    BatchAnalysisQueueTesting::publish(queue, queue.completed(), queue.pending(), 5, 0.5);
    // Row 4 is the current game, after a heading, two finished games and a second heading. With
    // 0.5 the bar stands at (2 + 0.5) / 5, which is 500 thousandths.
    EXPECT_EQ(sheet->model().index(4).data(BatchProgressModel::TrailingRole).toString(),
              QStringLiteral("50 %"));
    EXPECT_EQ(sheet->progressBar()->value(), 500);
}

TEST_F(BatchSheet, FiguresOfTheRows) {
    struct Case {
        Entry entry;
        QString trailing;
        QString symbol;
    };
    // Precedence of the figures: a coverage hides even a 99.0, and a failure to save hides the
    // dash. Without a percentage the text is a dash either way, and the symbol alone tells success
    // from failure.
    const Case cases[] = {
        {{{}, "a", 87.9, true, std::nullopt, std::nullopt}, "87 %", "checkmark.circle.fill"},
        {{{}, "b", std::nullopt, true, std::nullopt, std::nullopt}, "—", "checkmark.circle.fill"},
        {{{}, "c", std::nullopt, false, std::nullopt, std::nullopt}, "—", "xmark.circle.fill"},
        {{{}, "d", 99.0, false, AnalysisCache::PartialCoverage{3, 9}, std::nullopt},
         "Partielle · 3/9",
         "exclamationmark.triangle.fill"},
        {{{}, "e", std::nullopt, false, std::nullopt, QStringLiteral("permission refusée.")},
         "Non enregistrée",
         "xmark.circle.fill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchProgressModel::finishedTrailing(c.entry), c.trailing) << c.entry.name.toStdString();
        EXPECT_EQ(BatchProgressModel::finishedSymbol(c.entry), c.symbol) << c.entry.name.toStdString();
    }
    // In doubles 0.29 * 100 falls just under 29, so bare truncation would show 28; 99.9 on the
    // other hand must not become 100. The conversion has to absorb the tiny error and still cut.
    EXPECT_EQ(BatchProgressModel::percentText(0.29 * 100), QStringLiteral("29 %"));
    EXPECT_EQ(BatchProgressModel::percentText(0.999 * 100), QStringLiteral("99 %"));

    // Four in all, one done, the current one half way: 0.375; never above 1.
    BatchAnalysisQueueTesting::publish(queue, {Entry{}}, {game("A", "B", {"e4"})}, 4, 0.5);
    EXPECT_DOUBLE_EQ(BatchProgressModel::overallProgress(queue), 0.375);
    // Two done out of two with another still running would be 2.9 / 2 = 1.45, hence the cap.
    BatchAnalysisQueueTesting::publish(queue, {Entry{}, Entry{}}, {game("A", "B", {"e4"})}, 2, 0.9);
    EXPECT_DOUBLE_EQ(BatchProgressModel::overallProgress(queue), 1.0);
}

// isVisible() is also false for a child of a hidden window. The visible close button proves that
// the sheet is up, so the bar and the cancel button are hidden in their own right.
TEST_F(BatchSheet, AnIdleQueueOffersOnlyClosing) {
    BatchProgressSheet* sheet = open();
    EXPECT_EQ(sheet->statusLabel()->text(), QStringLiteral("Aucune analyse en cours"));
    EXPECT_FALSE(sheet->progressBar()->isVisible());
    EXPECT_FALSE(sheet->cancelButton()->isVisible());
    EXPECT_TRUE(sheet->closeButton()->isVisible());
    EXPECT_EQ(sheet->model().rowCount(), 0);
}

TEST_F(BatchSheet, CancellingAsksFirst) {
    fillHalfway(queue);
    BatchProgressSheet* sheet = open();
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // The click returns with the question still open, so the test can press its buttons itself.
    // They are found by object name, independently of their French captions.
    QMessageBox* alert = sheet->confirmation();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Annuler toute la file ?"));
    EXPECT_EQ(
        alert->informativeText(),
        QStringLiteral(
            "La partie en cours d'analyse sera abandonnée. Les coups déjà classifiés restent en cache."));

    // "Continuer" keeps everything as it was.
    QTest::mouseClick(alert->findChild<QPushButton*>("corvane.batchCancelKeep"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    // Three, since the game being analysed counts as pending until it finishes.
    EXPECT_EQ(queue.pending().size(), 3u);
    EXPECT_EQ(queue.total(), 5);

    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->confirmation());
    QTest::mouseClick(sheet->confirmation()->findChild<QPushButton*>("corvane.batchCancelConfirm"),
                      Qt::LeftButton);
    QApplication::processEvents();
    // Confirming empties the whole queue, finished entries included, and closes the sheet as well.
    EXPECT_TRUE(queue.pending().empty());
    EXPECT_EQ(queue.total(), 0);
    EXPECT_TRUE(queue.completed().empty());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(BatchSheet, ControlReturnClosesAndKeepsTheQueue) {
    fillHalfway(queue);
    BatchProgressSheet* sheet = open();
    // Qt delivers shortcuts to the active window, so the sheet is activated before the key is
    // sent.
    sheet->activateWindow();
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(queue.pending().size(), 3u);
    EXPECT_EQ(queue.total(), 5);
}

// The state holds a plain pointer to the queue and the navigator a reference to the state, so they
// are declared in that order and destroyed in reverse.
TEST(BatchSheetOnWindows, TheFlagPresentsItOnTheWindowItCameFrom) {
    test::ScopedSettings settings;
    BatchAnalysisQueue queue;
    AppState state;
    state.setServices({.batchQueue = &queue});
    AppNavigator navigator(state);
    // Connected before the first window is created, because the menu action looked up further down
    // exists only in windows that went through this handler.
    QObject::connect(&navigator, &AppNavigator::windowCreated,
                     [&](AppWindow* window) { MenuBar::install(window, state, navigator); });
    // Raised elsewhere: the main window shows it, and closing it lowers the flag.
    state.ui().setShowBatchQueue(true);
    QApplication::processEvents();
    ASSERT_TRUE(navigator.batchQueueSheet());
    EXPECT_EQ(navigator.batchQueueSheet()->parentWidget(), navigator.mainWindow());
    auto* sheet = static_cast<BatchProgressSheet*>(navigator.batchQueueSheet());
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(state.ui().showBatchQueue());

    // "File d'analyse…" of a game window's menu bar shows it on that window.
    GameSession* session = state.openDocument(game("Carlsen", "Caruana", {"e4"}));
    AppWindow* window = navigator.sessionWindow(session->id());
    ASSERT_TRUE(window);
    window->show();
    QAction* item = window->menuBar()->findChild<QAction*>("corvane.menu.analysisQueue");
    ASSERT_TRUE(item);
    // Enabled although no batch has been queued here: the sheet can be opened on an idle queue.
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(navigator.batchQueueSheet());
    // The same flag is raised as before, but the sheet now belongs to the game window whose menu
    // was used, not to the main window.
    EXPECT_EQ(navigator.batchQueueSheet()->parentWidget(), window);
    EXPECT_TRUE(state.ui().showBatchQueue());
    state.closeAllSessions();
}

} // namespace
} // namespace corvane
