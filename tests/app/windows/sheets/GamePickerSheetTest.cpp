/*
 * Checks the picker that lists the games of a PGN file, from its row model up to the full path
 * through the application. The model tests read roles without a window; the sheet tests click and
 * type on a real sheet and record the documents it hands to its callback. The scheme test compares
 * palettes and painted pixels in light and dark. The flow tests open files through the application
 * state, wait for the navigator to show the picker, then follow a choice to the session and window
 * it leads to.
 */
#include "app/windows/sheets/GamePickerSheet.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Documents = std::vector<std::shared_ptr<GameDocument>>;

// Only the tags matter to the picker, so no moves are added. The date is PGN text, in which
// question marks stand for unknown parts.
std::shared_ptr<GameDocument> game(const QString& white, const QString& black, const QString& date,
                                   GameResult result) {
    auto document = GameDocument::newCasualGame();
    GameTags tags = document->tags();
    tags.white = white;
    tags.black = black;
    tags.date = date;
    tags.result = result;
    document->setTags(tags);
    return document;
}

// Covers a full date, an unknown one and a year alone, with three different results. Each call
// creates new documents, and shared pointers compare by address, so a test that checks which
// document was picked must keep the list it passed in.
Documents threeGames() {
    return {game("Carlsen", "Caruana", "2024.05.15", GameResult::whiteWins),
            game("Ding", "Nepomniachtchi", "????.??.??", GameResult::ongoing),
            game("Firouzja", "Giri", "2023.??.??", GameResult::draw)};
}

// The rectangle is in viewport coordinates, which is why the tests send their clicks to
// list()->viewport() and not to the list itself.
QRect rowRect(GamePickerSheet& sheet, int row) {
    return sheet.list()->visualRect(sheet.model().index(row));
}

TEST(GamePickerModelTest, RowsAreNumberedWithASeparatorBetweenTwo) {
    struct Case {
        Documents documents;
        QStringList numbers;
        QList<bool> separators;
    };
    // A row has a separator only when another row follows it: three games give two lines, a single
    // game none.
    const std::vector<Case> cases{{threeGames(), {"1", "2", "3"}, {true, true, false}},
                                  {{game("A", "B", "2020.01.01", GameResult::blackWins)}, {"1"}, {false}}};
    for (const Case& c : cases) {
        GamePickerModel model(c.documents);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Fatal on purpose: the loop below indexes the expected lists by row and would read past
        // their end if the model had more rows.
        ASSERT_EQ(model.rowCount(), c.numbers.size());
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.index(row).data(GamePickerModel::numberRole).toString(), c.numbers[row]);
            EXPECT_EQ(GamePickerDelegate::hasSeparatorBelow(model.index(row)), c.separators[row]) << row;
        }
    }
}

TEST(GamePickerModelTest, DatesAndResultsAreShownAsThePGNWritesThem) {
    GamePickerModel model(threeGames());
    auto text = [&](int row, int role) { return model.index(row).data(role).toString(); };
    EXPECT_EQ(text(0, GamePickerModel::playersRole), "Carlsen vs Caruana");
    EXPECT_EQ(text(0, GamePickerModel::dateRole), "2024.05.15");
    EXPECT_EQ(text(1, GamePickerModel::dateRole), "") << "an unknown date is left out";
    EXPECT_EQ(text(2, GamePickerModel::dateRole), "2023.??.??") << "a year alone keeps its question marks";
    EXPECT_EQ(text(0, GamePickerModel::resultRole), "1-0");
    EXPECT_EQ(text(1, GamePickerModel::resultRole), "*");
    EXPECT_EQ(text(2, GamePickerModel::resultRole), "1/2-1/2");
    // The fourth result, which threeGames() does not contain.
    GamePickerModel black({game("A", "B", "?", GameResult::blackWins)});
    EXPECT_EQ(black.index(0).data(GamePickerModel::resultRole).toString(), "0-1");
}

// The callback writes into picked through this, so the sheet is declared last and destroyed first.
// It is built in SetUp() from documents, whose pointers the tests later compare with the picked
// ones.
class GamePickerSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = std::make_unique<GamePickerSheet>(
            documents, [this](const std::shared_ptr<GameDocument>& d) { picked.push_back(d); });
        sheet->show();
        // Row rectangles and clicks depend on a laid-out window, so no test body starts before the
        // sheet is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }

    Documents documents = threeGames();
    Documents picked;
    std::unique_ptr<GamePickerSheet> sheet;
};

TEST_F(GamePickerSheetTest, IsAFixedWindowModalSheetWithItsTitleAndCloseButton) {
    EXPECT_EQ(sheet->size(), QSize(460, 400));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->titleLabel()->text(), "Choisir une partie");
    EXPECT_EQ(sheet->titleLabel()->font().pointSize(), 16);
    EXPECT_EQ(sheet->titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(sheet->closeButton()->accessibleName(), "Fermer");
    EXPECT_GE(sheet->closeButton()->width(), 24);
    EXPECT_GE(sheet->closeButton()->height(), 24);
    // Every row is wholly inside the list, side by side with none cut.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(sheet->list()->viewport()->rect().contains(rowRect(*sheet, row))) << row;
}

// The sheet only reports a choice and stays open; taking it down is left to whoever receives the
// document, as the flow tests show.
TEST_F(GamePickerSheetTest, ClicksHandTheRowsDocumentAndNeverCloseTheSheet) {
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, rowRect(*sheet, 1).center());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], documents[1]);

    // Anywhere in the row: its right end by the chevron too.
    picked.clear();
    // The click point lies 8 pixels inside the right edge of this row, far from the players'
    // names.
    const QRect third = rowRect(*sheet, 2);
    // A double click as the window system delivers it: press, release, double click, release.
    const QPoint end(third.right() - 8, third.center().y());
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, end);
    QTest::mouseDClick(sheet->list()->viewport(), Qt::LeftButton, {}, end);
    QTest::mouseRelease(sheet->list()->viewport(), Qt::LeftButton, {}, end);
    // Each of the two clicks hands over the document, so the receiver must cope with the same game
    // arriving twice in a row.
    EXPECT_EQ(picked, (Documents{documents[2], documents[2]}));
    EXPECT_TRUE(sheet->isVisible());
}

// Closing must hide the sheet without deleting it: the fixture still owns it, and the test shows
// the same object again before trying the button. Neither way of closing hands over a document.
TEST_F(GamePickerSheetTest, EscapeOrTheCloseButtonClosesIt) {
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(picked.empty());
}

TEST_F(GamePickerSheetTest, ArrowsChooseAMarkedRowReturnOpensItAndEscapeCancels) {
    sheet->activateWindow();
    // focusWidget() is null as long as no window of the application is active, so the focus check
    // has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    QListView* list = sheet->list();
    ASSERT_EQ(QApplication::focusWidget(), list);
    const auto chosen = [list] { return list->selectionModel()->selectedRows(); };
    ASSERT_EQ(chosen().size(), 1);
    EXPECT_EQ(chosen().front().row(), 0) << "the first is chosen to begin with";

    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(chosen().size(), 1);
    EXPECT_EQ(chosen().front().row(), 1);
    // The chosen row is drawn apart from the others.
    const QImage shown = list->viewport()->grab().toImage();
    const auto ground = [&](int row) { return shown.pixelColor(4, rowRect(*sheet, row).center().y()); };
    EXPECT_NE(ground(1), ground(0));
    EXPECT_EQ(ground(0), ground(2));

    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(picked, (Documents{documents[1]}));
    // From row 1 the keys go down to 2, then up to 1 and 0. Enter on the keypad is a different key
    // code from Return and has to open the row too.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(picked, (Documents{documents[1], documents[0]}));

    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(picked.size(), 2u) << "Escape opens nothing";
}

TEST(GamePickerSchemeTest, ComesUpInTheSchemeOfTheWindowItOpensOverAndFollowsIt) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::light ? "light" : "dark");
        QWidget host;
        // Set before the sheet is built, so that the sheet has to take the scheme over from its
        // host when it comes up.
        takeColorScheme(&host, scheme);
        host.resize(800, 600);
        host.show();
        GamePickerSheet sheet(threeGames(), {}, &host);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // The palette alone would not prove that the sheet paints with it, so a pixel is read too:
        // mid-width, 30 pixels above the bottom edge, where the plain background is expected.
        const auto expectScheme = [&sheet](ColorScheme expected) {
            EXPECT_EQ(sheet.list()->viewport()->palette().color(QPalette::Base),
                      Palette::background.resolve(expected));
            EXPECT_EQ(sheet.titleLabel()->palette().color(QPalette::WindowText),
                      Palette::textTitle.resolve(expected));
            const QImage shown = sheet.grab().toImage();
            EXPECT_EQ(shown.pixelColor(sheet.width() / 2, sheet.height() - 30),
                      Palette::background.resolve(expected));
        };
        expectScheme(scheme);
        // Saving a pixmap does not create missing folders, so the target folder is made first.
        QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(sheet.grab().save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/game-picker-%1.png")
                                          .arg(scheme == ColorScheme::light ? "light" : "dark")));
        // The scheme changed while it is open, as the appearance setting does.
        const ColorScheme other = scheme == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
        // Applied to the sheet that is already open, which must change its colours without being
        // rebuilt.
        takeColorScheme(&sheet, other);
        expectScheme(other);
    }
}

// The application's road: a file of several games opens its first and offers the others.
class GamePickerFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { settings = std::make_unique<test::ScopedSettings>(); }
    // The order matters: the navigator refers to the state and goes first, then the sessions are
    // closed and the library flushed while the data folder still exists. The events left over are
    // processed before the scoped settings end, so late work does not run against other settings.
    void TearDown() override {
        navigator.reset();
        state.closeAllSessions();
        state.gameLibrary().flush();
        QApplication::processEvents();
        settings.reset();
    }
    // Called once at the start of a test. The services are set before the navigator is built on
    // the state, and the shared settings are fetched after SetUp() has put the scoped ones in
    // place.
    AppNavigator& make() {
        state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
        navigator = std::make_unique<AppNavigator>(state);
        return *navigator;
    }

    // dir comes before dataFolder, whose initializer uses it. The queue and the toasts come before
    // the state that receives pointers to them, so they are destroyed after it.
    test::TempDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    BatchAnalysisQueue batchQueue;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
};

// Draws the sheet where it stands over its window, as the user sees them.
QImage composite(QWidget& host, QWidget& sheet) {
    // The sheet is a window of its own and is missing from a grab of its host, so it is painted on
    // top at the difference of their screen positions. With the host at (100, 100) and the sheet
    // at (420, 140), it is drawn at (320, 40).
    QImage image = host.grab().toImage();
    QPainter painter(&image);
    painter.drawPixmap(sheet.mapToGlobal(QPoint()) - host.mapToGlobal(QPoint()), sheet.grab());
    return image;
}

TEST_F(GamePickerFlowTest, AFileOfSeveralGamesOffersThePickerOverItsFirstGame) {
    AppNavigator& nav = make();
    const QString path =
        QString::fromStdString(test::sharedDataPath("pgn/python-chess/kasparov-deep-blue-1997.pgn"));
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    state.openPGNFile(path);
    // The import finishes later than the call that starts it, so the test waits for the visible
    // picker instead of expecting it at once.
    ASSERT_TRUE(test::waitUntil([&] { return nav.gamePickerSheet() && nav.gamePickerSheet()->isVisible(); }));
    auto* sheet = qobject_cast<GamePickerSheet*>(nav.gamePickerSheet());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(state.sessionsStore().sessions().size(), 1u);
    const QUuid first = state.sessionsStore().sessions().front()->id();
    QWidget* host = sheet->parentWidget();
    ASSERT_TRUE(host);
    EXPECT_EQ(host, nav.sessionWindows().at(first));
    ASSERT_GE(sheet->model().rowCount(), 2);
    // Compares addresses: the first row is the very document of the open session, not a copy. This
    // lets a later choice of that row be recognised as a game already open.
    EXPECT_EQ(sheet->model().document(0).get(), &state.sessionsStore().sessions().front()->document());
    EXPECT_EQ(sheet->model().index(0).data(GamePickerModel::playersRole).toString(),
              state.sessionsStore().sessions().front()->document().tags().white + " vs " +
                  state.sessionsStore().sessions().front()->document().tags().black);

    host->resize(1100, 720);
    QApplication::processEvents();
    // Centred over the host, 40 pixels below its top: (1100 - 460) / 2 gives 320 when the host
    // gets the size asked for.
    sheet->move(host->mapToGlobal(QPoint((host->width() - sheet->width()) / 2, 40)));
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(
        composite(*host, *sheet).save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/game-picker.png")));

    // The first again: its open game comes forward, nothing more opens.
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, rowRect(*sheet, 0).center());
    EXPECT_EQ(state.sessionsStore().sessions().size(), 1u);
    // Once the navigator gives up the picker, the old sheet pointer must not be used again; the
    // second round fetches a new one.
    ASSERT_TRUE(test::waitUntil([&] { return !nav.gamePickerSheet(); }));
    EXPECT_FALSE(state.showGamePicker());

    // Another game of the file opens in its own session.
    state.openPGNFile(path);
    ASSERT_TRUE(test::waitUntil([&] { return nav.gamePickerSheet() && nav.gamePickerSheet()->isVisible(); }));
    sheet = qobject_cast<GamePickerSheet*>(nav.gamePickerSheet());
    // Copied before the click, because the choice takes away the sheet and the model the name is
    // read from.
    const QString white = sheet->model().document(1)->tags().white;
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, rowRect(*sheet, 1).center());
    ASSERT_TRUE(test::waitUntil([&] { return !nav.gamePickerSheet(); }));
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().tags().white, white);
    // Once a choice has been made, no game of the file may stay behind as pending.
    EXPECT_TRUE(state.importFlow().pendingDocuments().empty());
}

// Each game of one file names its window by its players and its place in the
// file, so two games of the same players differ; the first game opened again
// keeps its name, a second window of it told apart by its number.
TEST_F(GamePickerFlowTest, EachGameOfAFileNamesItsWindowByItsGame) {
    AppNavigator& nav = make();
    const QString path = dir.filePath("tournoi.pgn");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Games 1 and 3 have the same players, so only their place in the file can tell their windows
    // apart.
    file.write("[White \"Ana\"]\n[Black \"Bo\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
               "[White \"Cy\"]\n[Black \"Di\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
               "[White \"Ana\"]\n[Black \"Bo\"]\n[Result \"*\"]\n\n1. c4 c5 *\n");
    file.close();
    // Gives an empty title when no session has the focus, so a comparison fails plainly instead of
    // following a null pointer.
    const auto focusedTitle = [&] {
        GameSession* focused = state.sessionsStore().focusedSession();
        return focused ? nav.sessionWindows().at(focused->id())->windowTitle() : QString();
    };
    // The file opens on its first game and offers the others.
    const auto openFile = [&] {
        state.openPGNFile(path);
        return test::waitUntil([&] { return nav.gamePickerSheet() && nav.gamePickerSheet()->isVisible(); });
    };
    // The row counts from 0 and the title from 1, so pick(1) leads to "partie 2". A fatal
    // assertion in here leaves only the lambda; the test itself goes on with the failure recorded.
    const auto pick = [&](int row) {
        auto* sheet = qobject_cast<GamePickerSheet*>(nav.gamePickerSheet());
        ASSERT_TRUE(sheet);
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, rowRect(*sheet, row).center());
        ASSERT_TRUE(test::waitUntil([&] { return !nav.gamePickerSheet(); }));
    };
    ASSERT_TRUE(openFile());
    EXPECT_EQ(focusedTitle(), QStringLiteral("Ana – Bo (tournoi, partie 1)"));
    pick(1);
    EXPECT_EQ(focusedTitle(), QStringLiteral("Cy – Di (tournoi, partie 2)"));
    // Opening the file again puts a second window on its first game while the earlier one is still
    // open, hence the "— 2" after an otherwise equal title.
    ASSERT_TRUE(openFile());
    EXPECT_EQ(focusedTitle(), QStringLiteral("Ana – Bo (tournoi, partie 1) — 2"));
    // No number this time: game 3 has no other window, and its place already sets it apart from
    // game 1.
    pick(2);
    EXPECT_EQ(focusedTitle(), QStringLiteral("Ana – Bo (tournoi, partie 3)"));
}

TEST_F(GamePickerFlowTest, AFileOfOneGameOpensWithoutThePicker) {
    AppNavigator& nav = make();
    state.openPGNFile(
        QString::fromStdString(test::sharedDataPath("pgn/python-chess/nepomniachtchi-liren-game1.pgn")));
    // The absence of the picker means something only after the import has ended and the game has
    // its session. The events are then processed once more, to give a picker that was still on its
    // way the chance to appear.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !state.fileImport().isRunning() && state.sessionsStore().focusedSession(); }));
    QApplication::processEvents();
    EXPECT_FALSE(state.showGamePicker());
    EXPECT_FALSE(nav.gamePickerSheet());
}

} // namespace
} // namespace corvane
