/*
 * Follows a game link from the hub or the File menu through the sheet to an opened session. The
 * sheet names the kind of link while it is edited, then moves from idle to loading, and from there
 * either closes with the game open or shows an error under the field. One test fetches from a
 * local link server, while another installs its own resolver and holds the answer back to decide
 * when it arrives. As the resolver is shared by the whole process, it is reset after each test.
 * Link detection and the clock refresh action are checked without opening the sheet.
 */
#include "app/windows/sheets/OpenGameURLSheet.h"
#include "app/hub/WelcomeModel.h"
#include "app/menus/MenuBar.h"
#include "app/state/LinkServerFixture.h"
#include "app/state/StateFixture.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/online/GameURLResolver.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = OpenGameURLSheet::LinkKind;
using Phase = OpenGameURLSheet::Phase;
using test::HttpAnswer;

class OpenGameURLSheetTest : public test::StateFixture {
  protected:
    void SetUp() override {
        StateFixture::SetUp();
        // Marks onboarding as seen before a test shows the hub.
        Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
        navigator.quitApplication = [] {};
        // Has to be connected before the first window exists, or the File menu actions looked up
        // below would be missing from it.
        QObject::connect(&navigator, &AppNavigator::windowCreated,
                         [this](AppWindow* window) { MenuBar::install(window, state, navigator); });
    }
    void TearDown() override {
        // Reset before the base fixture is torn down: a test may have installed a resolver that
        // refers to its own local variables, which are gone by now.
        GameURLResolver::implementation().reset();
        StateFixture::TearDown();
    }
    OpenGameURLSheet* sheet() {
        // Pending events run first, so a sheet just opened or closed is seen in its new state. The
        // result is null when there is no main window or no sheet.
        QApplication::processEvents();
        auto* root = navigator.mainWindow()
                         ? qobject_cast<MainWindowRoot*>(navigator.mainWindow()->centralWidget())
                         : nullptr;
        return root ? root->openGameURLSheet() : nullptr;
    }
    // The sheet from the File menu of the window in front.
    OpenGameURLSheet* askFromMenu(QWidget* from) {
        QAction* item = from->findChild<QAction*>("corvane.menu.openURL");
        // Non-fatal because the function returns a value, hence the guard before the trigger.
        EXPECT_TRUE(item && item->isEnabled());
        if (item)
            item->trigger();
        return sheet();
    }
    QString status(OpenGameURLSheet* s) { return s->statusLabel()->text(); }

    // Declared before the navigator, so the server outlives the windows that may still be using
    // it.
    test::LinkServer links;
    AppNavigator navigator{state};
};

TEST_F(OpenGameURLSheetTest, TheHubsLinkVerbOpensTheSheetWhichOpensTheServedGame) {
    // The served game carries no Site tag, so the site checked at the end can only come from the
    // link.
    links.server.route("GET", "/game/export/AbCd1234.pgn",
                       {HttpAnswer::withStatus(200, "[White \"Anna\"]\n[Black \"Lee\"]\n\n1. e4 c5 *\n")});
    navigator.showHub();
    auto* verb = navigator.panel()->findChild<QAbstractButton*>("corvane.welcome.verb.openURL");
    ASSERT_TRUE(verb && verb->isEnabled());
    QTest::mouseClick(verb, Qt::LeftButton);
    OpenGameURLSheet* s = sheet();
    ASSERT_TRUE(s);
    EXPECT_FALSE(navigator.panel()) << "the hub gives way to the main window";
    EXPECT_EQ(s->parentWidget(), navigator.mainWindow());
    EXPECT_TRUE(s->isVisible());
    // An empty field offers nothing to open.
    EXPECT_FALSE(s->openButton()->isEnabled());

    // The spaces around the link are deliberate: detection must see past them, and the recorded
    // site must not contain them.
    QTest::keyClicks(s->field(), " https://lichess.org/AbCd1234 ");
    EXPECT_EQ(status(s), "Lichess détecté");
    QTest::mouseClick(s->openButton(), Qt::LeftButton);
    EXPECT_EQ(s->phase(), Phase::loading);
    EXPECT_EQ(status(s), "Récupération de la partie…");
    EXPECT_FALSE(s->openButton()->isEnabled());
    // The flag clears when the fetch succeeds, so waiting on it covers both the answer and the
    // closing of the sheet.
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().showOpenGameURL(); }));
    EXPECT_FALSE(sheet());
    GameSession* opened = state.sessionsStore().focusedSession();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->document().tags().white, "Anna");
    EXPECT_EQ(opened->document().tags().site, "https://lichess.org/AbCd1234") << "the sheet sends it trimmed";
}

TEST_F(OpenGameURLSheetTest, AFailureStaysUnderTheFieldUntilTheTextChanges) {
    navigator.showHub();
    OpenGameURLSheet* s = askFromMenu(navigator.panel());
    ASSERT_TRUE(s);
    // The badge goes by the .pgn ending and accepts this link, although its scheme is refused once
    // it is submitted.
    s->field()->setText("http://example.test/partie.pgn");
    EXPECT_EQ(status(s), "Fichier PGN détecté");
    QTest::keyClick(s->field(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return s->phase() == Phase::error; }));
    EXPECT_EQ(status(s), "Seules les adresses https sont acceptées");
    EXPECT_TRUE(s->openButton()->isEnabled()) << "an error does not block a new try";
    // A refused link opens no session, and the text stays in the field so that it can be
    // corrected.
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    EXPECT_EQ(s->field()->text(), "http://example.test/partie.pgn");

    // The sheet over the main window, as the user sees it.
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(s->grab().save(shots + "/open-game-url-error.png"));

    // Pasting the same text is no edit; another text clears the error.
    QApplication::clipboard()->setText("  http://example.test/partie.pgn\n");
    // Pasting trims the clipboard, which gives exactly the text already in the field. Nothing
    // changes, so the error stays.
    QTest::mouseClick(s->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(s->phase(), Phase::error);
    QApplication::clipboard()->setText("\thttps://www.chess.com/game/live/12 ");
    QTest::mouseClick(s->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(s->field()->text(), "https://www.chess.com/game/live/12");
    EXPECT_EQ(s->phase(), Phase::idle);
    EXPECT_EQ(status(s), "Chess.com détecté");
    EXPECT_TRUE(s->field()->hasFocus());

    // Closed, then asked again: afresh.
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(state.ui().showOpenGameURL());
    EXPECT_FALSE(sheet());
    // The new sheet must keep neither the text nor the status of the one just closed.
    OpenGameURLSheet* again = askFromMenu(navigator.mainWindow());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->field()->text(), "");
    EXPECT_EQ(again->phase(), Phase::idle);
    EXPECT_EQ(status(again), "");
}

TEST_F(OpenGameURLSheetTest, WhileLoadingTheSheetRefusesASecondFetchButMayClose) {
    // Holds the requests that reached the resolver, with the completions still to be called.
    std::vector<std::pair<QString, GameURLResolver::Completion>> held;
    // Records the call and never answers by itself, so the sheet stays in loading until the test
    // calls the completion.
    GameURLResolver::implementation().install([&](const QString& url, GameURLResolver::Completion done) {
        held.emplace_back(url, std::move(done));
    });
    navigator.showHub();
    OpenGameURLSheet* s = askFromMenu(navigator.panel());
    ASSERT_TRUE(s);
    // Whitespace is trimmed away to nothing, so neither the button's condition nor the Return key
    // may start a fetch.
    s->field()->setText(" \n ");
    EXPECT_FALSE(s->canOpen());
    QTest::keyClick(s->field(), Qt::Key_Return);
    EXPECT_TRUE(held.empty()) << "nothing to open";

    s->field()->setText("https://www.chess.com/game/live/12");
    s->submit();
    // The second call comes while the first is loading and must not reach the resolver; one held
    // request proves it.
    s->submit();
    ASSERT_EQ(held.size(), 1u);
    // The text changes, but unlike after an error this does not bring the sheet back to idle,
    // which would allow a second fetch.
    QTest::keyClicks(s->field(), "3");
    EXPECT_EQ(s->phase(), Phase::loading) << "typing leaves the spinner";
    EXPECT_FALSE(s->openButton()->isEnabled());
    QTest::keyClick(s, Qt::Key_Escape);
    EXPECT_FALSE(sheet()) << "closed at once";

    // The fetch that outlived the sheet still opens its game.
    held[0].second({QString("[White \"Ann\"]\n\n1. d4 *\n"), std::nullopt});
    // The completion runs after its sheet was closed, so opening the game must not depend on the
    // sheet, nor raise its flag again.
    ASSERT_EQ(state.sessionsStore().sessions().size(), 1u);
    EXPECT_FALSE(state.ui().showOpenGameURL());
}

TEST_F(OpenGameURLSheetTest, TheBadgeNamesTheLinkKind) {
    // Case and surrounding spaces do not matter, and a host is recognised without a scheme. A text
    // naming both sites counts as Lichess. The file kind needs .pgn at the very end, so
    // "games.pgn?dl=1" has none.
    const std::pair<const char*, std::optional<Kind>> cases[] = {
        {"https://LICHESS.org/AbCd1234", Kind::lichessGame},
        {"lichess.org/x chess.com/y", Kind::lichessGame},
        {"www.Chess.com/game/live/1", Kind::chessComGame},
        {"  https://example.test/Games.PGN\n", Kind::pgnFileLink},
        {"https://example.test/games.pgn?dl=1", std::nullopt},
        {"bonjour", std::nullopt},
        {" \n", std::nullopt},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(OpenGameURLSheet::detectedKind(QString::fromUtf8(text)), kind) << text;
}

TEST_F(OpenGameURLSheetTest, TheFileMenuRefreshesClocksOfAChessComGameOnly) {
    navigator.showHub();
    auto* refresh = navigator.panel()->findChild<QAction*>("corvane.menu.refreshClocks");
    ASSERT_TRUE(refresh);
    // Without an open document there is no game to refresh.
    EXPECT_FALSE(refresh->isEnabled());
    state.openDocument(PGNDocumentImporter::parse("[Site \"https://www.chess.com/game/live/9\"]\n\n1. e4 *"));
    EXPECT_TRUE(refresh->isEnabled());
    // The same action is read again: opening a Lichess game after the Chess.com one must disable
    // it, so its state follows the document opened last.
    state.openDocument(PGNDocumentImporter::parse("[Site \"https://lichess.org/AbCd1234\"]\n\n1. e4 *"));
    EXPECT_FALSE(refresh->isEnabled());
}

} // namespace
} // namespace corvane
