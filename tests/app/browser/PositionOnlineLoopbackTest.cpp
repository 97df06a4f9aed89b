/*
 * Drives the browser's online position section end to end, from a pending search to the widgets
 * that show its answer. The search reaches the view through the navigator, the view calls the
 * lookup service, the real client asks a loopback server from a background executor, and the
 * answer returns as a queued call on the main thread. A test therefore registers its routes first,
 * sets the search next, and waits for the ready state before it reads the widgets. The fixture
 * records lookups, resolved addresses and toasts, so tests can also check what was asked. The
 * hooks it installs are process-wide and are reset after each test.
 */
#include "GamesBrowserFixture.h"
#include "app/browser/positionsearch/PositionOnlineSection.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/windows/AppNavigator.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/session/GameSession.h"
#include "core/util/ToastSink.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using Answer = OnlinePositionGames::Kind;

// The positions after 1. e4 and 1. d4, Black to move. The same FEN text feeds both the search and
// the server route, so the two must agree for an answer to be found.
const PositionQuery e4Query(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
const PositionQuery d4Query(QStringLiteral("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"));

QByteArray recorded(const char* name) {
    return QByteArray::fromStdString(readFile(testDataPath(std::string("online/") + name)));
}

// A successful reply with no game lists at all. The tests expect it to count as nothing found,
// which is a different state from a failed request.
const QByteArray noGames = R"({"white":0,"draws":0,"black":0,"moves":[]})";
// The installed resolver hands this text back. Its Site differs from the loopback page address
// that the import test looks for, so the two can be told apart.
const QString lichessPGN =
    QStringLiteral("[Event \"Rated blitz\"]\n[Site \"https://lichess.org/abcd1234\"]\n"
                   "[White \"anna\"]\n[Black \"ben\"]\n[Result \"0-1\"]\n\n1. e4 e5 2. Nf3 0-1\n");
const QString mastersPGN =
    QStringLiteral("[Event \"Tata Steel\"]\n[White \"Carlsen, Magnus\"]\n"
                   "[Black \"Giri, Anish\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n");

// The games browser over the real Lichess client, its hosts a loopback server
// with recorded answers, its answers coming back through Qt's event loop.
class PositionOnlineLoopbackTest : public GamesBrowserFixture {
  protected:
    // The hooks go in before the base SetUp runs. The services, the navigator and the view are
    // handled after it, since state and view are used only from there on.
    void SetUp() override {
        // Queued, so a worker's answer runs on the application's thread in a later turn of the
        // event loop. A test that never turns the loop never sees an answer, which is why the
        // tests wait instead of reading the result at once.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        toastSink().install([this](const QString& message, ToastLevel, const QString&, double seconds) {
            toastsShown.push_back({message, seconds});
        });
        LichessService::onlineCheck().reset();
        // The client has a token in every test here. The cases without one come from a 401 sent by
        // the server.
        LichessService::accessTokenProvider().install([] { return std::optional<QString>("tok"); });
        // The path is captured by value. Each test has its own fixture and so its own temporary
        // folder, which keeps one test's cached answers out of the next.
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
        GamesBrowserFixture::SetUp();
        // Both hosts lead to the same loopback server, so only the request path, /masters or
        // /lichess, tells the two databases apart.
        for (OnlineHost host : {OnlineHost::lichessExplorer, OnlineHost::lichessSite})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
        AppServices services = state->services();
        services.onlinePositionGames = [this](const QString& fen, std::stop_token stop,
                                              std::function<void(OnlinePositionGames)> done) {
            // Noted before the work is posted, so a lookup is counted as soon as it is asked for,
            // even if its answer is later dropped.
            lookups << fen;
            // The request runs off the main thread and only its result is posted back. The task
            // holds a raw pointer to the fixture, so the executor has to be shut down before the
            // members go.
            background.post([this, fen, stop, done = std::move(done)] {
                OnlinePositionGames games = lichess.positionGames(fen, stop);
                postToMainThread([done, games = std::move(games)] { done(games); });
            });
        };
        // Row actions share the client and the executor with the lookups, so their work queues
        // behind any lookup still running.
        services.lichessGames = OnlineExplorerTasks::lichessServices(lichess, background);
        state->setServices(services);
        navigator = std::make_unique<AppNavigator>(*state);
        navigator->quitApplication = [] {};
        // Counts the requests for the settings window instead of opening one.
        navigator->openSettingsWindow = [this] { ++settingsOpened; };
        view->setNavigator(navigator.get());
        // Completes before it returns, so a test may look at the focused session right after the
        // click, without waiting.
        GameURLResolver::implementation().install(
            [this](const QString& url, GameURLResolver::Completion done) {
                resolved << url;
                done({lichessPGN, std::nullopt});
            });
    }
    void TearDown() override {
        // The order matters. The executor stops first, then the calls already queued run while the
        // view still exists. The view goes before the navigator because it was given a raw pointer
        // to it. The hooks go last; several of them capture the fixture and must not outlive it.
        background.shutdown();
        QApplication::processEvents();
        view.reset();
        navigator.reset();
        GamesBrowserFixture::TearDown();
        GameURLResolver::implementation().reset();
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().reset();
        toastSink().reset();
        mainThreadPoster().reset();
    }
    // Registers one answer per database for one position. The last argument of each route is the
    // query string the client is expected to send: the encoded FEN, then 15 top games for the
    // masters, or 4 top and 4 recent games for Lichess. A change to the client's parameters has to
    // be made here too.
    void answer(const PositionQuery& query, HttpAnswer masters, HttpAnswer lichessAnswer) {
        const QByteArray fen = "fen=" + LichessService::encodedFEN(query.fen).toLatin1();
        server.route("GET", "/masters", {std::move(masters)}, fen + "&moves=15&topGames=15");
        server.route("GET", "/lichess", {std::move(lichessAnswer)},
                     fen + "&moves=15&topGames=4&recentGames=4");
    }
    // Dereferences without a check, so the view must already have its section.
    PositionOnlineSection& section() { return *view->positionOnlineSection(); }
    // Ready also covers a failed or an empty answer, so true does not mean that games were found.
    // It can be used again after a new search because setting one turns the state to loading at
    // once.
    bool settled() {
        return waitUntil([&] { return view->positionOnline().kind == PositionOnlineState::Kind::ready; });
    }
    // The lookup's games, from the recorded answers of both databases.
    void searchWithGames() {
        answer(e4Query, HttpAnswer::withStatus(200, recorded("explorer-masters.json")),
               HttpAnswer::withStatus(200, recorded("explorer-lichess.json")));
        navigator->setPendingPositionSearch(e4Query);
        ASSERT_TRUE(settled());
        // The masters recording gives two rows by itself, as the first test shows, and the Lichess
        // one adds the third. A fatal assertion here leaves only this helper; the calling test
        // goes on.
        ASSERT_EQ(section().model()->rowCount(), 3);
    }
    // May be null, so tests check it before they read the document.
    GameSession* focused() { return state->sessionsStore().focusedSession(); }

    TempDir cacheRoot;
    LoopbackHttpServer server;
    FakeClock clock;
    NetworkThread networkThread;
    LichessCache cache;
    // Holds pointers to the members declared above it. Members are destroyed in reverse order, so
    // those must stay declared first, and the executor that uses the client after it.
    LichessService lichess{
        {.network = &networkThread, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
    SerialExecutor background{"positionOnline"};
    std::unique_ptr<AppNavigator> navigator;
    QStringList lookups;
    QStringList resolved;
    int settingsOpened = 0;
    std::vector<std::pair<QString, double>> toastsShown;
};

// The table pairs the two databases' answers with the one content they produce. Games from one
// side win over a refusal from the other, two errors give the failure text, a 401 beside an empty
// answer gives the token hint, and two empty answers give the empty text.
TEST_F(PositionOnlineLoopbackTest, TheSectionShowsWhatLichessAnswers) {
    // These two differ only in the rook's square, h1 or g1. That is enough for separate routes, so
    // no case is answered with another's reply.
    const PositionQuery other(QStringLiteral("8/8/8/8/8/8/k6K/7R w - - 0 1"));
    const PositionQuery third(QStringLiteral("8/8/8/8/8/8/k6K/6R1 w - - 0 1"));
    const struct {
        const char* name;
        PositionQuery query;
        HttpAnswer masters;
        HttpAnswer lichess;
        PositionOnlineContent content;
    } cases[] = {
        {"masters' games, no token for Lichess",
         e4Query,
         HttpAnswer::withStatus(200, recorded("explorer-masters.json")),
         HttpAnswer::withStatus(401),
         {PositionOnlineContent::Kind::games, {}}},
        {"both fail",
         d4Query,
         HttpAnswer::withStatus(500),
         HttpAnswer::withStatus(500),
         {PositionOnlineContent::Kind::message, PositionOnlineTexts::failed}},
        {"no token, nothing found",
         other,
         HttpAnswer::withStatus(401),
         HttpAnswer::withStatus(200, noGames),
         {PositionOnlineContent::Kind::tokenHint, {}}},
        {"nothing anywhere",
         third,
         HttpAnswer::withStatus(200, noGames),
         HttpAnswer::withStatus(200, noGames),
         {PositionOnlineContent::Kind::message, PositionOnlineTexts::empty}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.query, c.masters, c.lichess);
        navigator->setPendingPositionSearch(c.query);
        // Read before the event loop turns, so the queued answer cannot have arrived and the
        // loading state must still stand.
        EXPECT_EQ(view->positionOnline(), PositionOnlineState::loading());
        EXPECT_TRUE(section().header()->spinner()->isVisible());
        ASSERT_TRUE(settled());
        EXPECT_FALSE(section().header()->spinner()->isVisible());
        EXPECT_TRUE(section().isVisible());
        EXPECT_EQ(PositionOnlineContent::of(view->positionOnline()), c.content);
        // The stacked widget's page index is the enum value itself, so the pages must be added in
        // the order of the kinds.
        EXPECT_EQ(section().content()->currentIndex(), int(c.content.kind));
    }
    // The first case's two masters games, best rated first, and no failure.
    answer(e4Query, HttpAnswer::withStatus(200, recorded("explorer-masters.json")),
           HttpAnswer::withStatus(401));
    navigator->setPendingPositionSearch(e4Query);
    ASSERT_TRUE(settled());
    const PositionOnlineGamesModel& model = *section().model();
    ASSERT_EQ(model.rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(model.index(row).data(PositionOnlineGamesModel::databaseRole).toString(), "Maîtres");
    EXPECT_EQ(model.hits()[0].game.id, "Xy12AbCd");
    EXPECT_EQ(model.index(1).data(Qt::ToolTipRole).toString(), PositionOnlineTexts::noIdentifierTooltip);
    EXPECT_EQ(model.index(1).data(PositionOnlineGamesModel::resultRole).toString(), "½-½");
    EXPECT_EQ(section().header()->countLabel()->text(), "2 parties");
    // Refusals and errors of a lookup are shown in the section itself and never as a toast, even
    // after the 401 and 500 cases above.
    EXPECT_TRUE(toastsShown.empty());

    // "Connecter Lichess": the accounts tab, then the settings window.
    navigator->setPendingPositionSearch(other);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(section().connectButton()->isVisible());
    section().connectButton()->click();
    EXPECT_EQ(Settings::shared().value(QStringLiteral("settingsActiveTab")).toString(), "accounts");
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(PositionOnlineLoopbackTest, OfflineOnEntryFailsAtOnceWithoutAsking) {
    network.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    // The path change may take effect later than the call, so the test waits for it before
    // searching.
    ASSERT_TRUE(waitUntil([&] { return !network.isOnline(); }));
    navigator->setPendingPositionSearch(e4Query);
    // Checked without waiting: when offline, the failure is set within the call and the loading
    // state is skipped.
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::ready({Answer::failed, {}}));
    EXPECT_EQ(section().messageLabel()->text(), PositionOnlineTexts::failed);
    EXPECT_FALSE(section().header()->spinner()->isVisible());
    EXPECT_TRUE(lookups.isEmpty());
    // Back online, nothing runs until the key changes.
    network.pathUpdated(NetworkMonitor::PathStatus::satisfied);
    ASSERT_TRUE(waitUntil([&] { return network.isOnline(); }));
    EXPECT_TRUE(lookups.isEmpty());
    EXPECT_TRUE(server.log().empty());
}

TEST_F(PositionOnlineLoopbackTest, AnAnswerForAnEarlierPositionNeverShows) {
    HttpAnswer late = HttpAnswer::withStatus(200, recorded("explorer-masters.json"));
    // The delay keeps the first lookup in flight while the position changes.
    late.delay = 300ms;
    answer(e4Query, late, HttpAnswer::withStatus(200, recorded("explorer-lichess.json")));
    answer(d4Query, HttpAnswer::withStatus(200, noGames), HttpAnswer::withStatus(200, noGames));
    navigator->setPendingPositionSearch(e4Query);
    // Makes sure the first lookup has really reached the server. Without this, the search could
    // change before anything had been asked, and there would be no late answer to ignore.
    ASSERT_TRUE(server.waitForRequests(1));
    navigator->setPendingPositionSearch(d4Query);
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::loading());
    // The lookups run one after the other: the first one's answer has come and gone before the second's.
    ASSERT_TRUE(settled());
    // The first position's recordings hold games, so any row here would have come from the wrong
    // lookup.
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::ready({Answer::empty, {}}));
    EXPECT_EQ(section().model()->rowCount(), 0);
    EXPECT_EQ(lookups, (QStringList{e4Query.fen, d4Query.fen}));
}

TEST_F(PositionOnlineLoopbackTest, FoldingKeepsTheLookupAndThePlaceEnteredAgainAsksOnce) {
    searchWithGames();
    const PositionOnlineState found = view->positionOnline();
    section().header()->click();
    EXPECT_FALSE(view->positionOnlineExpanded());
    EXPECT_FALSE(section().content()->isVisible());
    // The header keeps its count while the rows are folded away.
    EXPECT_EQ(section().header()->countLabel()->text(), "3 parties");
    section().header()->click();
    EXPECT_TRUE(section().content()->isVisible());
    EXPECT_EQ(view->positionOnline(), found);
    EXPECT_EQ(lookups.size(), 1);

    view->setPlace(BrowserPlace::all());
    // Leaving the place drops the result. Coming back therefore asks again, unlike unfolding,
    // which reuses what is there.
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::idle());
    EXPECT_FALSE(section().isVisible());
    view->setPlace(BrowserPlace::position(e4Query));
    EXPECT_TRUE(section().isVisible());
    // Can be checked at once because the lookup is noted before its work is posted.
    EXPECT_EQ(lookups.size(), 2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(view->positionOnline(), found);
}

TEST_F(PositionOnlineLoopbackTest, HeightAndFoldingAreSharedByEveryWindowAndKept) {
    searchWithGames();
    // Three rows need 60: the section takes that, whatever its stored height.
    EXPECT_EQ(section().content()->height(), 60);
    PanelResizeHandle* grip = section().handle();
    const QPoint middle = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, middle);
    QTest::mouseMove(grip, middle + QPoint(0, -300));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, middle + QPoint(0, -300));
    // The result is not 60 + 300 = 360, so the drag does not simply add to the height shown on
    // screen.
    EXPECT_EQ(view->positionOnlineHeight(), 448);

    // Another window, and the one of the next launch, read the same choices.
    AllGamesBrowserView other(*state, [] {});
    other.setNavigator(navigator.get());
    other.setPlace(BrowserPlace::position(e4Query));
    ASSERT_TRUE(other.positionOnlineSection());
    EXPECT_EQ(other.positionOnlineHeight(), 448);
    section().header()->click();
    // The second window is never shown, so isVisible() would be false for all its widgets.
    // isVisibleTo() asks whether the widget would show if its window did.
    EXPECT_FALSE(other.positionOnlineSection()->content()->isVisibleTo(&other));
    EXPECT_TRUE(other.positionOnlineSection()->divider()->isVisibleTo(&other));
}

TEST_F(PositionOnlineLoopbackTest, ListedGamesOpenOrJoinTheLibrary) {
    const QString page = server.url().toString() + "/abcd1234";
    // Two answers for one address, used in turn: the first request opens the game, the second is
    // the later attempt to add it and must fail. Another request for this PGN in between would
    // shift them.
    server.route("GET", "/masters/pgn/Xy12AbCd",
                 {HttpAnswer::withStatus(200, mastersPGN.toUtf8()), HttpAnswer::withStatus(500)});
    searchWithGames();
    const PositionOnlineGamesModel& model = *section().model();
    QListView* list = section().list();
    // Finds a row by game id, so the test does not depend on how the two databases' games are
    // sorted. An unknown id gives an invalid index.
    const auto rowOf = [&](const QString& id) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.hits()[size_t(row)].game.id == id)
                return model.index(row);
        return QModelIndex();
    };
    // Sent to the viewport, which receives an item view's mouse events and whose coordinates
    // visualRect() uses.
    const auto click = [&](const QModelIndex& index) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    };

    // A Lichess game opens as its page would.
    click(rowOf("abcd1234"));
    EXPECT_EQ(resolved, QStringList{page});
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->document().tags().white, "anna");

    // A masters game opens from the explorer's PGN address, out of the library.
    click(rowOf("Xy12AbCd"));
    // The previous game's session is already focused, so waiting for any session would end too
    // early. The White tag tells the new one apart.
    ASSERT_TRUE(
        waitUntil([&] { return focused() && focused()->document().tags().white == "Carlsen, Magnus"; }));
    EXPECT_EQ(focused()->document().sourceIdentifier(), server.url().toString() + "/masters/pgn/Xy12AbCd");
    EXPECT_TRUE(library().games().isEmpty());

    // A game without an id does nothing.
    const size_t sessions = state->sessionsStore().sessions().size();
    click(rowOf("ab/cd"));
    EXPECT_EQ(state->sessionsStore().sessions().size(), sessions);
    // One search sends two requests, one per database, and the masters PGN makes the third. The
    // Lichess game went through the installed resolver and adds none.
    EXPECT_EQ(server.log().size(), 3u) << "two lookups and one PGN";

    // Added: imported with its page as its Site.
    std::unique_ptr<QMenu> lichessMenu(section().rowMenu(rowOf("abcd1234")));
    ASSERT_TRUE(lichessMenu);
    // The add action is found by its place, second in the menu, so reordering the menu breaks this
    // test.
    lichessMenu->actions()[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return library().games().size() == 1; }));
    EXPECT_TRUE(library().games()[0].pgn.contains("[Site \"" + page + "\"]"));
    for (const auto& [message, seconds] : toastsShown)
        EXPECT_NE(message, OnlineExplorerTasks::failureMessage());
    toastsShown.clear();

    // The masters PGN refused: the toast, five seconds, and nothing added.
    std::unique_ptr<QMenu> mastersMenu(section().rowMenu(rowOf("Xy12AbCd")));
    mastersMenu->actions()[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return !toastsShown.empty(); }));
    EXPECT_EQ(toastsShown.back(),
              (std::pair<QString, double>{"Impossible de récupérer cette partie depuis Lichess.", 5}));
    EXPECT_EQ(library().games().size(), 1);
}

TEST_F(PositionOnlineLoopbackTest, ThePlaceWithItsGamesAndWithTheTokenHintInBothAppearances) {
    answer(e4Query, HttpAnswer::withStatus(200, recorded("explorer-masters.json")),
           HttpAnswer::withStatus(200, recorded("explorer-lichess.json")));
    answer(d4Query, HttpAnswer::withStatus(401), HttpAnswer::withStatus(401));
    // Ties the view to the appearance setting, so that writing the setting in the loop restyles
    // it.
    WindowAppearance::attach(view.get(), &Settings::shared());
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        Settings::shared().setValue(Appearance::settingKey, appearance);
        const ColorScheme scheme = std::string(appearance) == "dark" ? ColorScheme::dark : ColorScheme::light;
        for (const auto& [query, name] : {std::pair{e4Query, "games"}, {d4Query, "token-hint"}}) {
            navigator->setPendingPositionSearch(query);
            ASSERT_TRUE(settled());
            // Lets pending style and layout events run before the picture is taken.
            QApplication::processEvents();
            const QImage shot = view->grab().toImage();
            EXPECT_TRUE(
                shot.save(QStringLiteral("%1/position-online-%2-%3.png").arg(shots, name, appearance)));
            // The header's empty end shows the section's fill.
            PositionOnlineHeader* header = section().header();
            const QPoint end = header->mapTo(view.get(), QPoint(header->width() - 4, header->height() / 2));
            // mapTo() gives logical coordinates while the image counts device pixels. At a ratio
            // of 2, the point (100, 20) is read at (200, 40).
            EXPECT_EQ(shot.pixelColor(end * shot.devicePixelRatio()), Palette::surface.resolve(scheme));
            // The banner above follows the appearance too.
            EXPECT_EQ(view->positionSearchBanner()->titleLabel()->palette().color(QPalette::WindowText),
                      Palette::textTitle.resolve(scheme));
        }
    }
}

} // namespace
} // namespace corvane::test
