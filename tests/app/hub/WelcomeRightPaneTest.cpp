/*
 * Tests the hub's right column from two sides: first the plain helpers that turn a recent entry
 * into a source key, an unfinished flag or a pair of accuracies, then the widget itself, reached
 * through a real AppNavigator over a temporary data folder. The fixture swaps the clock, the
 * change notifier and the toast sink for hooks that write into its own members. A recorded recent
 * therefore gets a predictable time and raises the navigator's version, and the pane rebuilds in a
 * later turn of the event loop, so tests record, let events run and then read the widgets.
 */
#include "app/hub/WelcomeRightPane.h"
#include "app/hub/WelcomeRecents.h"
#include "app/hub/WelcomeView.h"
#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"
#include "support/FileDrops.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using WelcomeRecents::AccuracyPair;
using WelcomeRecents::RecentFile;

// A key is the site's prefix and the last path segment: "/abcd1234/black" gives "lichess:black",
// not the game's id. A trailing slash leaves that last segment empty, hence no key for
// "/abcd1234/".
TEST(WelcomeRecentsTest, OnlineSourceKeysComeFromTheTwoSitesOnly) {
    const struct {
        const char* url;
        std::optional<QString> key;
    } cases[] = {
        {"https://lichess.org/abcd1234", QString("lichess:abcd1234")},
        {"https://LICHESS.org/abcd1234/black", QString("lichess:black")},
        {"https://www.chess.com/game/live/987", QString("chesscom:987")},
        {"https://lichess.org/abcd1234/", std::nullopt},
        {"https://example.org/abcd1234", std::nullopt},
        {"file:///tmp/a.pgn", std::nullopt},
    };
    // QUrl lower-cases the host while parsing but keeps the case of the path, so "LICHESS.org" and
    // "lichess.org" are the same host here while ids stay case-sensitive.
    for (const auto& c : cases)
        EXPECT_EQ(WelcomeRecents::onlineSourceKey(QUrl(c.url)), c.key) << c.url;
}

TEST(WelcomeRecentsTest, OnlyAStarResultInTheFirstTagSectionIsUnfinished) {
    // The Result line takes 13 bytes and the start of the White tag 8, so with 4096 letters there
    // are 4117. Trimming to 4095 and adding one byte gives a head of exactly 4096 bytes that stops
    // inside both a tag and a two-byte character.
    QByteArray cut = QByteArray("[Result \"*\"]\n[White \"") + QByteArray(4096, 'a');
    cut.resize(4095);
    cut.append("\xC3"); // the first byte of "é", its second beyond the read
    // A blank line closes the first tag section, so a "*" in a later section does not count,
    // whether or not the first one has a result. A "*" that ends the moves does not count either.
    // Both kinds of line ending are accepted, and the section may end with the data.
    const struct {
        QByteArray head;
        bool unfinished;
    } cases[] = {
        {"[Event \"x\"]\n[Result \"*\"]\n\n1. e4 *", true},
        {"[Event \"x\"]\r\n[Result \"*\"]\r\n", true},
        {"[Result \"1-0\"]\n\n[Result \"*\"]\n", false},
        {"[Event \"x\"]\n\n[Result \"*\"]\n", false},
        {"[Event \"x\"]\n1. e4 *", false},
        {"[Event \"é\"]\n[Result \"*\"]\n", true},
        {cut, false},
    };
    // The failure text shows 40 bytes at most, which keeps the 4096-byte row from flooding the
    // log.
    for (const auto& c : cases)
        EXPECT_EQ(WelcomeRecents::headIsUnfinished(c.head), c.unfinished) << c.head.left(40).constData();
}

TEST(WelcomeRecentsTest, AccuracyIsFoundByTheFirstKeyThatHits) {
    // The game carries its site and page address, which is what links it to the map below: its own
    // id appears nowhere among the map's keys.
    LibraryGame online(QUuid::createUuid(), QUuid(), {}, "A", "B", "*", std::nullopt, std::nullopt,
                       std::nullopt, QString("lichess"), QUrl("https://lichess.org/Zx81abcd"), "1. e4 *",
                       QDateTime::currentDateTimeUtc());
    // One key of each form: site and game id, a local file's URL, and the full address of an
    // online page. Each has its own pair of figures, so a wrong hit shows up as the wrong numbers.
    const QHash<QString, AccuracyPair> map{{"lichess:Zx81abcd", {91, 88}},
                                           {QUrl::fromLocalFile("/tmp/g.pgn").toString(), {70, 60}},
                                           {"https://www.chess.com/game/live/5", {50, 40}}};
    // Wraps a source in a recent entry and looks it up with the same library and map each time,
    // leaving out the stored accuracies that the last two checks add.
    const auto of = [&](std::variant<QString, QUuid, RecentFilesManager::OnlineRecent> source) {
        return WelcomeRecents::recentAccuracy(RecentFile{std::move(source), "n", ""}, {online}, map);
    };
    EXPECT_EQ(of(online.id()), (AccuracyPair{91, 88})) << "a library game stored only under its online key";
    EXPECT_EQ(of(QString("/tmp/g.pgn")), (AccuracyPair{70, 60}));
    // Found by its full address, since the map has no "chesscom:5". The next check is the reverse:
    // that address is not a key, and the entry is found by "lichess:Zx81abcd".
    EXPECT_EQ(of(RecentFilesManager::OnlineRecent{"https://www.chess.com/game/live/5", "A", "B", {}, 0}),
              (AccuracyPair{50, 40}));
    EXPECT_EQ(of(RecentFilesManager::OnlineRecent{"https://lichess.org/Zx81abcd", "A", "B", {}, 0}),
              (AccuracyPair{91, 88}));
    // An id that is not in the library and a path that is not in the map give an empty result
    // rather than a pair of zeros.
    EXPECT_FALSE(of(QUuid::createUuid()));
    EXPECT_FALSE(of(QString("/tmp/other.pgn")));

    // A library game analysed in its window has its stored accuracies, which win.
    const QHash<QUuid, LibraryAnalysisStatus::Accuracy> stored{{online.id(), {89.1, 88.9}}};
    // The map is empty here, so the pair can come from the stored accuracies alone. In the next
    // check the map also offers 91 and 88 for the same game, and 89.1 and 88.9 must still be
    // returned.
    EXPECT_EQ(WelcomeRecents::recentAccuracy(RecentFile{online.id(), "n", ""}, {online}, {}, stored),
              (AccuracyPair{89.1, 88.9}));
    EXPECT_EQ(WelcomeRecents::recentAccuracy(RecentFile{online.id(), "n", ""}, {online}, map, stored),
              (AccuracyPair{89.1, 88.9}));
}

class WelcomeRightPaneTest : public ::testing::Test {
  protected:
    // The services go into the state before any test shows the hub, and the hooks are in place
    // before any recent is recorded.
    void SetUp() override {
        // A quit requested through the navigator runs this empty function, so closing windows
        // cannot end the test process by that route.
        navigator.quitApplication = [] {};
        state.setServices({.settings = &Settings::shared(), .batchQueue = &queue, .network = &network});
        // Each reading is one second after the last, starting at 00:00:01. Entries recorded back
        // to back thus get different times, and newest first is the order of recording, however
        // fast the test runs.
        RecentFilesManager::clock().install(
            [this] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(++tick); });
        RecentFilesManager::changeNotifier().install(
            [this] { navigator.setRecentProjectsVersion(navigator.recentProjectsVersion() + 1); });
        // A toast is kept as "level|icon|seconds|message", for example "0|folder.badge.plus|3|1
        // partie importée". The message is filled in last because chained arg() calls search the
        // text already inserted, and a "%1" inside a message would be replaced.
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts << QStringLiteral("%1|%2|%3|%4").arg(int(level)).arg(icon).arg(seconds).arg(message);
            });
        // With the tour marked as seen, the hub opens on its page and not on the tour.
        Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    }
    // The hooks capture the fixture, so they are removed while it still exists. The rest must also
    // happen here and not in the destructors: the saves have to end while the temporary folder is
    // there, and posted events have to run while the navigator and the state are alive.
    void TearDown() override {
        toastSink().reset();
        RecentFilesManager::changeNotifier().reset();
        RecentFilesManager::clock().reset();
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }
    // Writes a one-move game and returns its path. The result goes both into the tag and after the
    // move, so "*" makes an unfinished game and "1-0" a finished one.
    QString pgnFile(const QString& name, const QString& result) {
        return test::writeTextFile(dir.filePath(name), "[White \"A\"]\n[Black \"B\"]\n[Result \"" + result +
                                                           "\"]\n\n1. e4 " + result + "\n");
    }
    // Shows the hub and returns its right column, or null if the panel holds no welcome view.
    // Recents recorded before the call are already listed when it returns; those recorded later
    // need settle() or a wait.
    WelcomeRightPane* pane() {
        navigator.showHub();
        auto* view = navigator.panel()->findChild<WelcomeView*>();
        return view ? view->rightPane() : nullptr;
    }
    // Lets the pane's coalesced rebuild run.
    void settle() { QApplication::processEvents(); }

    // The order of these members matters, since they are destroyed in reverse: the navigator goes
    // before the state it refers to, the state before the queue and the network monitor it was
    // given, and the data folder before the temporary folder that contains it.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    int tick = 0;
    QStringList toasts;
    NetworkMonitor network;
    BatchAnalysisQueue queue;
    AppState state;
    AppNavigator navigator{state};
};

TEST_F(WelcomeRightPaneTest, BannerTextsAndAbsenceWithAnEmptyQueue) {
    EXPECT_EQ(WelcomeRightPane::bannerTitle(0.427), "Analyse en cours — 42 %");
    // The percentage is cut, not rounded: 99.9 % reads 99, so the title does not announce 100
    // before the work is done.
    EXPECT_EQ(WelcomeRightPane::bannerTitle(0.999), "Analyse en cours — 99 %");
    EXPECT_EQ(WelcomeRightPane::bannerCounts(3, 10), "3 / 10 parties");
    // Thousands are separated by U+202F, the narrow no-break space of French typography. An
    // ordinary space would look much the same and fail the comparison.
    EXPECT_EQ(WelcomeRightPane::bannerCounts(1200, 3400), "1\u202F200 / 3\u202F400 parties");
    WelcomeRightPane* right = pane();
    ASSERT_TRUE(right);
    // isVisibleTo() asks whether the widget would show if the pane did, so the answer does not
    // depend on the hub's window being on screen.
    EXPECT_FALSE(right->banner()->isVisibleTo(right));
    EXPECT_FALSE(right->ratingsSlot()->isVisibleTo(right));
}

TEST_F(WelcomeRightPaneTest, ResumeSlotLooksAtTheNewestRecentOnly) {
    RecentFilesManager::recordPGNFile(pgnFile("open.pgn", "*"));
    // Recorded second, so one tick later: the finished game is the newest and hides the unfinished
    // one behind it.
    RecentFilesManager::recordPGNFile(pgnFile("done.pgn", "1-0"));
    WelcomeRightPane* right = pane();
    EXPECT_FALSE(right->resumeCard()->isVisibleTo(right)) << "an older unfinished recent does not count";

    // Recording the same path again gives it a new time and brings it back to the front, and the
    // card follows.
    RecentFilesManager::recordPGNFile(dir.filePath("open.pgn"));
    settle();
    ASSERT_TRUE(right->resumeCard()->isVisibleTo(right));
    const auto newest = RecentFilesManager::recentFiles(&state.gameLibrary()).front();
    EXPECT_EQ(right->resumeCard()->accessibleName(), newest.displayName);

    // A library game: "*" gives the card, and none once it left the library.
    LibraryGame game(QUuid::createUuid(), QUuid(), {}, "Carl", "Dora", "*", std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, "[Result \"*\"]\n\n1. d4 *",
                     QDateTime::currentDateTimeUtc());
    // The recents receive just the game's id in the next line, so the library must already hold
    // the game for its result to be found.
    state.gameLibrary().addGames({game});
    RecentFilesManager::recordLibraryGame(game.id());
    settle();
    EXPECT_TRUE(right->resumeCard()->isVisibleTo(right));
    state.gameLibrary().setGames({});
    settle();
    // Asked of the helper directly, with an entry built by hand. In the pane the slot could go to
    // open.pgn, which is unfinished too and was recorded before this game.
    EXPECT_EQ(WelcomeRecents::resumeCandidate({RecentFile{game.id(), "x", ""}}, state.gameLibrary().games()),
              std::nullopt);

    // An online game never resumes; a focused session always does.
    RecentFilesManager::recordOnlineGame("https://lichess.org/abcdefgh", "A", "B", QString("lichess"));
    settle();
    EXPECT_FALSE(right->resumeCard()->isVisibleTo(right));
    // The online game is still the last recent this test recorded, so a card that appears now
    // comes from the open session. Its name is then the document's title and not that of a recent.
    state.openDocument(GameDocument::newCasualGame());
    settle();
    ASSERT_TRUE(right->resumeCard()->isVisibleTo(right));
    EXPECT_EQ(right->resumeCard()->accessibleName(),
              state.sessionsStore().focusedSession()->document().title());
}

TEST_F(WelcomeRightPaneTest, RecentsListTwelveNewestFirstAndRemoveOrClear) {
    // Thirteen files, g0 to g12, for a list that keeps twelve: g0 falls out, g12 comes first and
    // g1 last.
    for (int i = 0; i < 13; ++i)
        RecentFilesManager::recordPGNFile(pgnFile(QString("g%1.pgn").arg(i), "1-0"));
    // The batch queue's accuracies are keyed by the file's URL, not by its plain path, which is
    // the form the lookup uses for a PGN file.
    const QString badgeKey = QUrl::fromLocalFile(dir.filePath("g12.pgn")).toString();
    queue.setAccuracy(badgeKey, {91, 88});
    WelcomeRightPane* right = pane();
    QList<QAbstractButton*> rows = right->recentRows();
    ASSERT_EQ(rows.size(), 12);
    EXPECT_TRUE(rows[0]->accessibleName().startsWith("g12")) << rows[0]->accessibleName().toStdString();
    EXPECT_TRUE(rows[11]->accessibleName().startsWith("g1")) << rows[11]->accessibleName().toStdString();
    EXPECT_TRUE(right->clearButton()->isVisibleTo(right));

    // Row to row: the second stays highlighted; the cross shows on the hovered row only.
    auto* cross = rows[0]->findChild<QToolButton*>("corvane.welcome.recent.remove");
    ASSERT_TRUE(cross);
    EXPECT_FALSE(cross->isVisibleTo(rows[0]));
    WelcomeModel& model = navigator.panel()->findChild<WelcomeView*>()->model();
    // The events are sent straight to the rows and handled before sendEvent() returns, so the test
    // needs no real pointer and can read the result on the next line.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows[0], &enter);
    EXPECT_TRUE(cross->isVisibleTo(rows[0]));
    // The second row is entered before the first is left. The late leave must drop the highlight
    // only if it still belongs to the first row.
    QApplication::sendEvent(rows[1], &enter);
    QApplication::sendEvent(rows[0], &leave);
    EXPECT_EQ(model.hoveredCardID(),
              WelcomeRecents::hoverID(RecentFilesManager::recentFiles(&state.gameLibrary())[1]));
    EXPECT_FALSE(cross->isVisibleTo(rows[0]));

    // The context menu's first item removes that entry only.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), rows[2]->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(rows[2], &menuEvent);
    auto* menu = rows[2]->findChild<QMenu*>("corvane.welcome.recent.menu");
    ASSERT_TRUE(menu);
    // The first action removes the entry and the third clears the list; the test relies on these
    // positions.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[2]->text(), "Vider toute la liste");
    // The name is copied before the removal, because the rebuild that follows replaces the row it
    // is read from.
    const QString removed = rows[2]->accessibleName();
    menu->actions()[0]->trigger();
    menu->close();
    // Twelve are stored of each kind: the thirteenth went when recorded.
    ASSERT_TRUE(test::waitUntil([&] { return right->recentRows().size() == 11; }));
    // The rows are fetched again: the earlier list was taken before the rebuild, and its pointers
    // must not be used any more.
    for (QAbstractButton* row : right->recentRows())
        EXPECT_NE(row->accessibleName(), removed);

    // "Vider" empties all three lists.
    RecentFilesManager::recordOnlineGame("https://lichess.org/abcdefgh", "A", "B", QString("lichess"));
    right->clearButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return right->recentRows().isEmpty(); }));
    EXPECT_TRUE(RecentFilesManager::recentFiles(&state.gameLibrary()).empty());
    // The online entries are read from their own store as well, which shows they were erased and
    // not merely left out of the merged list.
    EXPECT_TRUE(RecentFilesManager::loadOnlineRecents().empty());
    EXPECT_FALSE(right->clearButton()->isVisibleTo(right));
    ASSERT_TRUE(right->emptyState()->isVisibleTo(right));
    QStringList texts;
    for (auto* label : right->emptyState()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Aucune partie récente",
                                  "Connectez un compte ou importez un PGN pour commencer."}));
}

TEST_F(WelcomeRightPaneTest, OpeningRowsByKind) {
    const QString path = pgnFile("open.pgn", "*");
    RecentFilesManager::recordPGNFile(path);
    WelcomeRightPane* right = pane();
    ASSERT_EQ(right->recentRows().size(), 1);
    right->recentRows()[0]->click();
    // Opening finishes in a later turn of the event loop, so the session is awaited rather than
    // read after the click.
    ASSERT_TRUE(test::waitUntil([this] { return state.sessionsStore().focusedSession() != nullptr; }));
    EXPECT_TRUE(navigator.panel()) << "opening a recent leaves the hub";
    // The game's explorer may also announce the position index being built for the new game.
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.front(), "0|folder.badge.plus|3|1 partie importée") << "imported as the File menu does";
    // Closing the sessions and emptying the toasts gives the next two cases a clean start: any
    // session or toast found after this is theirs.
    state.closeAllSessions();
    toasts.clear();

    // A library game gone from the library opens nothing and says nothing.
    navigator.openRecent(RecentFile{QUuid::createUuid(), "x", ""});
    EXPECT_FALSE(state.sessionsStore().focusedSession());
    // An online game offline: a warning, nothing opened.
    network.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    // Lets the change of network state be delivered before the online game is asked for.
    QApplication::processEvents();
    navigator.openRecent(RecentFile{RecentFilesManager::OnlineRecent{"https://lichess.org/abcdefgh", "Alix",
                                                                     "Bruno", QString("lichess"), 0},
                                    "Alix vs Bruno", ""});
    EXPECT_FALSE(state.sessionsStore().focusedSession());
    // The toasts were emptied before the missing library game was opened, so a count of one also
    // proves that case silent. Only level, icon and duration are compared below; the wording is
    // free.
    ASSERT_EQ(toasts.size(), 1) << toasts.join('\n').toStdString();
    EXPECT_TRUE(toasts[0].startsWith(QString("%1|wifi.slash|3|").arg(int(ToastLevel::warning))))
        << toasts[0].toStdString();
}

// Follows the focus through the whole hub with key presses alone, then opens a recent game and a
// verb with Return.
TEST_F(WelcomeRightPaneTest, TheHubIsWalkedWithTheKeysAndReturnOpensWhatIsMarked) {
    FocusMarks marks;
    RecentFilesManager::recordPGNFile(pgnFile("open.pgn", "1-0"));
    WelcomeRightPane* right = pane();
    settle();
    ASSERT_EQ(right->recentRows().size(), 1);
    QWidget* hub = navigator.panel();
    // QApplication::focusWidget() is null while no window of the application is active, so every
    // focus check below depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(hub));
    auto* view = hub->findChild<WelcomeView*>();
    ASSERT_EQ(QApplication::focusWidget(), view) << "the page holds the focus as the hub opens";

    // Down goes into the buttons, and Tab through every one of them and round.
    QTest::keyClick(view, Qt::Key_Down);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QAbstractButton*>(first));
    QList<QWidget*> reached{first};
    // Forty steps bound the walk. If the focus never came back to the first button, the loop would
    // end and the assertion after it would fail instead of the test hanging.
    for (int tab = 0; tab < 40; ++tab) {
        // Checked at each stop: the widget that carries the visible mark must be the one that has
        // the focus.
        EXPECT_EQ(marks.markedWidget(), QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        reached << QApplication::focusWidget();
    }
    ASSERT_EQ(QApplication::focusWidget(), first) << "Tab goes round the hub";
    for (const char* name :
         {"corvane.welcome.openGames", "corvane.welcome.verb.new", "corvane.welcome.verb.exercises",
          "corvane.welcome.stats", "corvane.welcome.recent", "corvane.welcome.pgnDrop"})
        EXPECT_TRUE(reached.contains(hub->findChild<QWidget*>(name))) << name;
    // In the order they are seen: the recent games under "Vider", before the drop zone.
    EXPECT_LT(reached.indexOf(right->clearButton()), reached.indexOf(right->recentRows()[0]));
    // Exactly one apart: with a single recent game, nothing may take the focus between its row and
    // the drop zone.
    EXPECT_EQ(reached.indexOf(right->recentRows()[0]) + 1,
              reached.indexOf(hub->findChild<QWidget*>("corvane.welcome.pgnDrop")));

    // Up goes back; Return opens the recent game that has the focus.
    right->recentRows()[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(right->recentRows()[0], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), right->clearButton());
    // Tab from "Vider" comes down to the recent game again, so Return goes to whatever has the
    // focus and not to a widget the test picked.
    QTest::keyClick(right->clearButton(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([this] { return state.sessionsStore().focusedSession() != nullptr; }));
    state.closeAllSessions();

    // And a verb.
    navigator.showHub();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.panel()));
    QWidget* exercises = navigator.panel()->findChild<QWidget*>("corvane.welcome.verb.exercises");
    exercises->setFocus(Qt::TabFocusReason);
    QTest::keyClick(exercises, Qt::Key_Return);
    EXPECT_EQ(navigator.mode(), MainWindowMode::browser(BrowserZone::exercises));
    ASSERT_TRUE(navigator.mainWindow());
    EXPECT_TRUE(navigator.mainWindow()->isVisible());
}

// The return value says that the zone took the drop, not that a file opens: it is true for a text
// file and a folder, which end in an error toast, and false for an empty drop.
TEST_F(WelcomeRightPaneTest, DropZoneTakesTheFirstPGNAndRefusesOtherFiles) {
    WelcomeRightPane* right = pane();
    PGNDropZone* zone = right->dropZone();
    QStringList opened;
    // Replaces the opening of a file by a note of its path, so the paths need not exist.
    zone->openFile = [&](const QString& path) { opened << path; };
    EXPECT_FALSE(zone->handleDrop({}));
    // Two files in one drop open just the first, a.pgn. The next drop shows that the extension is
    // matched without regard to case.
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile("/x/a.pgn"), QUrl::fromLocalFile("/x/b.pgn")}));
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile("/x/GAME.PGN")}));
    EXPECT_TRUE(opened.isEmpty()) << "what a drop does comes after it";
    settle();
    EXPECT_EQ(opened, (QStringList{"/x/a.pgn", "/x/GAME.PGN"}));
    // The folder has to exist on disk to be recognised as one. It is dropped with a trailing
    // slash, and the message must still name it "Parties".
    QDir(dir.path()).mkpath("Parties");
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile("/x/notes.txt")}));
    EXPECT_TRUE(zone->handleDrop({QUrl::fromLocalFile(dir.filePath("Parties") + "/")}));
    settle();
    EXPECT_EQ(opened.size(), 2);
    // Errors stay for 5 seconds under their own icon, against 3 for the offline warning. The order
    // of the list is the order of the drops.
    const QString error = QString("%1|xmark.octagon.fill|5|").arg(int(ToastLevel::error));
    EXPECT_EQ(toasts, (QStringList{error + "Format non supporté — seuls les .pgn sont acceptés ici",
                                   error + "« Parties » est un dossier : un dossier ne peut pas être ouvert "
                                           "ici, seulement un fichier PGN."}));
    EXPECT_TRUE(navigator.panel());
}

// As a file manager drops: the hub and its zone live through the drop event,
// then the hub gives way to the main window and the game opens.
TEST_F(WelcomeRightPaneTest, APGNDroppedFromAFileManagerOpensOnceTheDropHasReturned) {
    WelcomeRightPane* right = pane();
    // QPointer turns null when its widget is deleted, which is how the test can ask after the drop
    // whether the hub and the zone survived it.
    QPointer<AppWindow> hub = navigator.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hub));
    QPointer<PGNDropZone> zone = right->dropZone();
    const QString path = pgnFile("dropped.pgn", "*");
    // A link dragged with the file is passed over: the file is what opens.
    EXPECT_TRUE(test::dropFiles(
        zone, {QUrl(QStringLiteral("https://example.org/dropped.pgn")), QUrl::fromLocalFile(path)}));
    ASSERT_TRUE(hub && zone);
    EXPECT_TRUE(hub->isVisible());
    EXPECT_FALSE(navigator.mainWindow()) << "no window is made inside the drop event";
    // From here the event loop runs, and the opening put off by the drop takes place: the game
    // opens, the hub goes and the main window appears.
    ASSERT_TRUE(test::waitUntil([this] { return state.sessionsStore().focusedSession() != nullptr; }));
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().fileURL(), QUrl::fromLocalFile(path));
    EXPECT_FALSE(navigator.panel());
    EXPECT_TRUE(navigator.mainWindow() && navigator.mainWindow()->isVisible());
}

// The highlight depends on what the drag carries: text, even if it is chess moves, does not light
// the zone, while a file URL does until the drag leaves.
TEST_F(WelcomeRightPaneTest, DropZoneTargetsOnlyFileDragsAndBack) {
    PGNDropZone* zone = pane()->dropZone();
    // A drag event keeps a pointer to its data and does not own it, so the data is a local that
    // outlives the event.
    QMimeData text;
    text.setText("1. e4");
    QDragEnterEvent textDrag(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &textDrag);
    EXPECT_FALSE(zone->isTargeted());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/x/a.pgn")});
    QDragEnterEvent fileDrag(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &fileDrag);
    EXPECT_TRUE(zone->isTargeted());
    EXPECT_EQ(PGNDropZone::text(true), "Relâcher pour importer");
    QDragLeaveEvent leave;
    QApplication::sendEvent(zone, &leave);
    EXPECT_FALSE(zone->isTargeted());
}

TEST_F(WelcomeRightPaneTest, ClickAndCtrlOInTheHubAskForAFileOnce) {
    int asked = 0;
    // Empty stands for a cancelled panel. The replacement below reads it by reference, so setting
    // it later changes what the next call returns.
    std::optional<QString> answer;
    state.panels().openPGN = [&] {
        ++asked;
        return answer;
    };
    WelcomeRightPane* right = pane();
    AppWindow* hub = navigator.panel();
    // Gives the hub its own menu actions, the only source of the open action looked up below.
    MenuBar::install(hub, state, navigator);
    right->dropZone()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(navigator.panel()) << "a cancelled panel leaves the hub";
    auto* open = hub->findChild<QAction*>("corvane.menu.openPGN");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    answer = pgnFile("chosen.pgn", "*");
    open->trigger();
    // Two in all, one for the click and one for the menu action: neither gesture asks twice.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(navigator.panel()) << "the hub's Ctrl+O runs the zone's action";
    ASSERT_TRUE(test::waitUntil([this] { return state.sessionsStore().focusedSession() != nullptr; }));
}

// The hub during a batch, with every item of the column, then its drop zone targeted.
TEST_F(WelcomeRightPaneTest, HubDuringABatchIsGrabbed) {
    // The unfinished game is recorded last so that it is the newest, which the resume card needs.
    // With the two before it, the list has three rows.
    RecentFilesManager::recordOnlineGame("https://lichess.org/abcdefgh", "Alix", "Bruno", QString("lichess"));
    RecentFilesManager::recordPGNFile(pgnFile("Tournoi d'hiver.pgn", "1-0"));
    RecentFilesManager::recordPGNFile(pgnFile("Partie du club.pgn", "*"));
    queue.setAccuracy(QUrl::fromLocalFile(dir.filePath("Tournoi d'hiver.pgn")).toString(), {91, 88});
    queue.setAccuracy(QUrl::fromLocalFile(dir.filePath("Partie du club.pgn")).toString(), {76, 64});
    std::vector<std::shared_ptr<GameDocument>> batch;
    for (const char* white : {"Gamma", "Delta"})
        batch.push_back(PGNDocumentImporter::parse(
            QStringLiteral("[White \"%1\"]\n[Black \"Zeta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n").arg(white)));
    WelcomeRightPane* right = pane();
    queue.enqueueAll(batch, false);
    ASSERT_TRUE(test::waitUntil([&] { return right->banner()->isVisibleTo(right); }));
    ASSERT_TRUE(right->resumeCard()->isVisibleTo(right));
    ASSERT_EQ(right->recentRows().size(), 3);

    AppWindow* hub = navigator.panel();
    // A fixed size keeps the picture's dimensions the same from run to run.
    hub->resize(AppNavigator::hubSize);
    hub->show();
    QApplication::processEvents();
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    // What is checked is that the picture could be written; its content is for the eye and is not
    // compared.
    EXPECT_TRUE(hub->grab().save(shots + "/hub-right-pane.png"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/x/a.pgn")});
    QDragEnterEvent drag(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(right->dropZone(), &drag);
    EXPECT_TRUE(right->dropZone()->grab().save(shots + "/hub-drop-zone-targeted.png"));

    queue.cancelAll();
    ASSERT_TRUE(test::waitUntil([&] { return !right->banner()->isVisibleTo(right); }));
    // The banner leads to the games browser and closes the hub.
    right->banner()->click();
    EXPECT_FALSE(navigator.panel());
    EXPECT_EQ(navigator.mode(), MainWindowMode::browser(BrowserZone::allGames));
}

} // namespace
} // namespace corvane
