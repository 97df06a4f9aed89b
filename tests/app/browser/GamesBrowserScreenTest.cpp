/*
 * Drives a games browser through its accounts, selected month, place and position search, then
 * reads back what the view, its banner and the navigator hold. A search enters through the
 * navigator as a pending query. The shown view takes it up at once, turns it into its place and
 * leaves a result that the banner and the rows reflect. Much of this is expected before the setter
 * returns, so many checks follow without a wait; those on the network state, the study index and
 * window exposure do wait. The fixture's fetch records the months asked and answers on the spot,
 * which makes counting reloads possible.
 */
#include "GamesBrowserFixture.h"
#include "app/board/MiniBoardView.h"
#include "app/board/PositionBuilderSheet.h"
#include "app/browser/positionsearch/PositionSearchBanner.h"
#include "app/look/AppTooltip.h"
#include "app/packs/PackSheets.h"
#include "app/windows/AppNavigator.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace corvane::test {
namespace {

// The position after 1. e4, with Black to move. A game starting 1. e4 passes through it, one
// starting 1. d4 d5 does not.
const PositionQuery e4Query(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
// After 1. e4 e5, its move counters other than the games'.
const PositionQuery
    e4e5Query(QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 7 30"));

// Wraps bare moves in a minimal PGN. The closing "*" is added here, so callers pass moves only,
// variations included.
LibraryGame gameOf(const QString& moves) {
    const QString pgn = QStringLiteral("[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n%1 *\n").arg(moves);
    // A fresh UUID for each call keeps games apart even though they share players and result.
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, QStringLiteral("A"), QStringLiteral("B"),
                       std::nullopt, std::nullopt, std::nullopt, QStringLiteral("*"), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       pgn, QDateTime::currentDateTimeUtc(), std::nullopt);
}

// The first four FEN fields of the position the focused session shows, as a search reads them.
std::string shownPosition(AppState& state) {
    // With no focused session the answer is an empty string, which fails a comparison with a
    // searched position instead of dereferencing null.
    const GameSession* session = state.sessionsStore().focusedSession();
    if (!session)
        return {};
    // The FEN passes through PositionQuery so both sides of a comparison lose their move counters.
    // After 1. e4 e5 a game's FEN ends in "0 2" and e4e5Query's in "7 30", yet their canonical
    // forms are equal.
    const QString fen = QString::fromStdString(session->document().currentNode()->position().fen());
    return PositionQuery(fen).canonicalFEN.toStdString();
}

// The games browser shown, its online games asked of a recording fetch.
class GamesBrowserScreenTest : public GamesBrowserFixture {
  protected:
    // The base SetUp comes first because the navigator is built on *state and the view receives it
    // right after.
    void SetUp() override {
        GamesBrowserFixture::SetUp();
        navigator = std::make_unique<AppNavigator>(*state);
        // Quitting becomes a no-op, so a navigator that asks to quit through this hook does not
        // end the test run.
        navigator->quitApplication = [] {};
        view->setNavigator(navigator.get());
        view->vm().setOnlineSources({.fetch =
                                         [this](OnlinePlatform, const QString&, YearMonth month,
                                                std::function<void(OnlineSources::Answer)> done) {
                                             // Only the month is kept, not the platform or the
                                             // user: two accounts asking for March 2024 leave two
                                             // equal entries.
                                             asked.push_back(month);
                                             // The answer is given before the fetch returns, so a
                                             // test can count requests without waiting.
                                             done({{}, std::nullopt});
                                         },
                                     .accounts = &accounts,
                                     .currentMonth =
                                         [] {
                                             // A fixed month keeps the counts independent of the
                                             // clock; reloads() looks for this same March 2024, so
                                             // the two must change together.
                                             return YearMonth{2024, 3};
                                         }});
    }
    // An installed presenter may capture a test's local variable by reference, so it is removed
    // here, after the test body has ended. The navigator was built on *state and is released
    // before the base tears down.
    void TearDown() override {
        PositionBuilderSheet::presenter().reset();
        navigator.reset();
        GamesBrowserFixture::TearDown();
    }
    // A reload starts again from the current month.
    qsizetype reloads() const { return std::ranges::count(asked, YearMonth{2024, 3}); }

    // Owned here; the view only gets the raw pointer, so whoever replaces the navigator must hand
    // the new one to the view.
    std::unique_ptr<AppNavigator> navigator;
    // Months in the order they were asked, one entry per fetch call.
    std::vector<YearMonth> asked;
};

TEST_F(GamesBrowserScreenTest, AccountChangesWhileShownReloadTheOnlineGamesOnceEach) {
    // Each reload asks the current month once per active account, the months' cache emptied.
    auto& cache = view->vm().monthCache();
    // Adding the first account is itself a change: one active account, one request.
    const OnlineAccount alix = accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("alix"));
    EXPECT_EQ(reloads(), 1);
    cache.clear();
    const OnlineAccount bob = accounts.addAccount(OnlinePlatform::chesscom, QStringLiteral("bob"));
    // The second account makes the reload ask for both alix and bob: 1 + 2 = 3 in total.
    EXPECT_EQ(reloads(), 1 + 2);
    cache.clear();
    accounts.renameAccount(bob.id, QStringLiteral("bobby"));
    EXPECT_EQ(reloads(), 1 + 2 + 2);
    cache.clear();
    accounts.removeAccount(bob.id);
    // Only alix is left to ask for, so the removal adds one request: 5 + 1 = 6.
    EXPECT_EQ(reloads(), 1 + 2 + 2 + 1);
    // Nothing changed, nothing asked.
    cache.clear();
    // The cache is emptied first, so a needless reload would have to fetch and raise the count; it
    // could not hide behind cached months.
    accounts.renameAccount(alix.id, QStringLiteral("alix"));
    EXPECT_EQ(reloads(), 6);
}

TEST_F(GamesBrowserScreenTest, MonthChangesClearTheSelectionAndLoadOnlyAMonth) {
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("alix"));
    // Drops the request caused by adding the account, leaving only what the month changes ask for.
    asked.clear();
    view->setSelectedIDs({QStringLiteral("a")});
    view->vm().setSelectedMonth(YearMonth{2023, 11});
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    // One account and one month give exactly one request, and the current month is not asked
    // again.
    EXPECT_EQ(asked, (std::vector<YearMonth>{{2023, 11}}));

    view->setSelectedIDs({QStringLiteral("a")});
    view->vm().setSelectedMonth(std::nullopt);
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    // The single entry is still the one for November 2023.
    EXPECT_EQ(asked.size(), 1u) << "no month: nothing loaded";
}

TEST_F(GamesBrowserScreenTest, APositionSearchLeftWhileShownRunsAtOnce) {
    view->setSelectedIDs({QStringLiteral("a")});
    navigator->setPendingPositionSearch(e4Query);
    // The shown view has consumed the pending query: it is gone from there and has become the
    // active search.
    EXPECT_FALSE(navigator->pendingPositionSearch());
    EXPECT_EQ(navigator->activePositionSearch(), e4Query);
    EXPECT_EQ(view->place(), BrowserPlace::position(e4Query));
    EXPECT_TRUE(navigator->positionPlaceIsCurrent());
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    ASSERT_TRUE(view->positionResult());
    EXPECT_EQ(view->positionResult()->query, e4Query);

    view->setPlace(BrowserPlace::online());
    EXPECT_FALSE(navigator->positionPlaceIsCurrent());
    // Leaving the position place also puts the online lookup back to idle.
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::idle());

    // A filter left now waits for the next appearance.
    navigator->setPendingAllGamesFilter(SmartFolderCriteria{});
    EXPECT_FALSE(view->externalPrefilter());
    // Hiding and showing the same view counts as a new appearance; no new view is needed for the
    // filter to move from the navigator to the view.
    view->hide();
    view->show();
    EXPECT_TRUE(view->externalPrefilter());
    EXPECT_FALSE(navigator->pendingAllGamesFilter());
}

TEST_F(GamesBrowserScreenTest, ThePositionBannerFollowsThePlaceAndTheSearch) {
    PositionSearchBanner* banner = view->positionSearchBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isHidden());

    // An unknown theme name is stored before the search, so the banner's board has to fall back to
    // brown.
    Settings::shared().setValue(QLatin1String(BoardThemeInfo::settingsKey), QStringLiteral("no-such-theme"));
    navigator->setPendingPositionSearch(e4Query);
    ASSERT_TRUE(view->positionResult());
    EXPECT_FALSE(banner->isHidden());
    // The expected title is computed from the result's own counts, so the check does not depend on
    // how many games or studies the fixture holds.
    EXPECT_EQ(banner->titleLabel()->text(), positionSearchTitle(view->positionResult()->targets.size(),
                                                                view->positionResult()->studies.size()));
    EXPECT_EQ(banner->hintLabel()->text(),
              QStringLiteral("Transpositions comprises — dans votre bibliothèque et vos études"));
    // isVisibleTo() tells whether the strip would show if the banner did, whatever the state of
    // the windows above it.
    EXPECT_FALSE(banner->studiesStrip()->isVisibleTo(banner));
    ASSERT_TRUE(banner->board()->isVisibleTo(banner));
    EXPECT_EQ(banner->board()->inputs().boardTheme, BoardTheme::brown);
    // a5 is an empty dark square of the brown board.
    const QImage board = banner->board()->grab().toImage();
    // The grabbed image is in device pixels while the point is in logical ones. At a ratio of 2,
    // point (3, 24) is read at pixel (6, 48).
    const qreal ratio = board.devicePixelRatio();
    EXPECT_EQ(board.pixelColor(QPoint(3 * ratio, 24 * ratio)),
              BoardThemeInfo::darkSquareColor(BoardTheme::brown));

    view->setPlace(BrowserPlace::online());
    EXPECT_TRUE(banner->isHidden());
    view->setPlace(BrowserPlace::position(e4Query));
    EXPECT_FALSE(banner->isHidden());

    // Unlike a mere change of place, the clear button also ends the active search, and the browser
    // returns to all games.
    banner->clearButton()->click();
    EXPECT_EQ(view->place(), BrowserPlace::all());
    EXPECT_FALSE(navigator->activePositionSearch());
    EXPECT_TRUE(banner->isHidden());

    // A query that is no position still opens the banner, but without a board as there is nothing
    // to draw.
    const PositionQuery unreadable(QStringLiteral("not a position"));
    navigator->setPendingPositionSearch(unreadable);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_FALSE(banner->board()->isVisibleTo(banner));
}

// Works on a banner alone, filled through setContent(), with no browser or navigator behind it.
TEST(PositionSearchBanner, StudyChipsInTitleOrderWithTheirBranch) {
    PositionSearchBanner banner(nullptr);
    // The titles are chosen for their numbers: "Étude 2" is expected before "Étude 10", where a
    // plain text comparison would put "Étude 10" first.
    StudyEntry main, variation;
    main.id = QUuid::createUuid();
    main.title = QStringLiteral("Étude 2");
    variation.id = QUuid::createUuid();
    variation.title = QStringLiteral("Étude 10");
    banner.setContent({.position = chess::Position::standard(),
                       .title = positionSearchTitle(3, 2),
                       .hint = positionSearchHintLine(3, 3, 3),
                       .studies = {{.entry = main, .ply = 4, .path = std::nullopt},
                                   {.entry = variation, .ply = 6, .path = QStringLiteral("2.1")}},
                       .theme = BoardTheme::blue,
                       .pieceStyle = PieceStyle::miravel});
    EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("3 parties · 2 études"));
    EXPECT_TRUE(banner.studiesStrip()->isVisibleTo(&banner));
    EXPECT_EQ(banner.studiesStrip()->height(), 24);
    const QList<StudyMatchChip*> chips = banner.chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Étude 2"));
    EXPECT_EQ(appTooltipText(chips[0]), QStringLiteral("Ouvrir cette étude à cette position"));
    // The tooltip depends on the match's path: none means the main line, while "2.1" adds the
    // mention of a variation.
    EXPECT_EQ(appTooltipText(chips[1]),
              QStringLiteral("Ouvrir cette étude à cette position (dans une variante)"));
    EXPECT_GT(chips[1]->sizeHint().width(), chips[0]->sizeHint().width());

    QList<QUuid> chosen;
    // The signal carries the whole match; the ID is enough to tell which chip was clicked.
    QObject::connect(&banner, &PositionSearchBanner::studyChosen,
                     [&chosen](const StudyMatch& match) { chosen << match.entry.id; });
    chips[1]->click();
    EXPECT_EQ(chosen, QList<QUuid>{variation.id});

    // Setting content replaces what was there: empty content removes the two chips and hides their
    // strip.
    banner.setContent({});
    EXPECT_TRUE(banner.chips().isEmpty());
    EXPECT_FALSE(banner.studiesStrip()->isVisibleTo(&banner));
}

TEST_F(GamesBrowserScreenTest, TheActivePositionSearchedAgainShowsItsResult) {
    navigator->setPendingPositionSearch(e4Query);
    ASSERT_TRUE(view->positionResult());
    const QString key = view->positionSearchTaskID();
    // The key joins five parts with "|": the query, the library's revision, the number of studies,
    // whether the study index is usable, and a last flag that is false here.
    const QStringList parts = key.split(u'|');
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], e4Query.key);
    EXPECT_EQ(parts[1], QString::number(state->gameLibrary().contentRevision()));
    EXPECT_EQ(parts[2], QString::number(state->studiesStore().entries().size()));
    const StudyPositionIndex& index = state->studiesStore().positionIndex();
    // The index may still be building when this runs, so the expected value is read from its
    // current state rather than fixed.
    EXPECT_EQ(parts[3], index.isReady() && !index.isBuilding() ? "true" : "false");
    EXPECT_EQ(parts[4], "false");

    // Nothing else changes: the key stays, the result must come back.
    navigator->setPendingPositionSearch(e4Query);
    // An equal key means that comparing keys alone could not reveal the second search.
    EXPECT_EQ(view->positionSearchTaskID(), key);
    ASSERT_TRUE(view->positionResult());
    EXPECT_EQ(view->positionResult()->query, e4Query);
    EXPECT_EQ(
        view->positionSearchBanner()->titleLabel()->text(),
        positionSearchTitle(view->positionResult()->targets.size(), view->positionResult()->studies.size()));
}

TEST_F(GamesBrowserScreenTest, OfflineTheOnlinePositionGamesFailWithoutAsking) {
    network.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    // The monitor's state is waited for, so the search below is sure to start offline.
    ASSERT_TRUE(test::waitUntil([&] { return !network.isOnline(); }));
    navigator->setPendingPositionSearch(e4Query);
    // Checked with no wait after the search: offline, the lookup goes straight to a finished state
    // marked failed, with no games.
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::ready({OnlinePositionGames::Kind::failed, {}}));
}

TEST_F(GamesBrowserScreenTest, TheSidebarKeepsItsWidth) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view->setParent(&window);
    layout->addWidget(view.get());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // 900 is below the screen's minimum width: the window stops at its narrowest.
    for (int width : {900, 1600}) {
        window.resize(width, 640);
        QApplication::processEvents();
        ASSERT_TRUE(view->sidebar());
        // The message gives the window's real width, which may exceed the one requested.
        EXPECT_EQ(view->sidebar()->width(), 220) << "window of " << window.width();
    }
    // The view is owned by the fixture, but a QWidget deletes its children. Without this line the
    // local window would delete the view at the end of the test, and the fixture would delete it a
    // second time.
    view->setParent(nullptr);
}

TEST_F(GamesBrowserScreenTest, ThePositionPanelsChoicesPersist) {
    EXPECT_TRUE(view->positionOnlineExpanded());
    EXPECT_EQ(view->positionOnlineHeight(), 148);
    view->setPositionOnlineExpanded(false);
    view->setPositionOnlineHeight(220);
    // The keys are written out in full: renaming one in the browser would lose the choices already
    // stored, and fails here.
    EXPECT_EQ(Settings::shared().value(QStringLiteral("position.enLigneDeplie")).toBool(), false);
    EXPECT_EQ(Settings::shared().value(QStringLiteral("position.enLigneHauteur")).toDouble(), 220);
    // A second view on the same state has only the stored settings to go by, which shows that the
    // values outlive the first view.
    AllGamesBrowserView other(*state, [] {});
    EXPECT_FALSE(other.positionOnlineExpanded());
    EXPECT_EQ(other.positionOnlineHeight(), 220);
}

TEST_F(GamesBrowserScreenTest, ThePositionBuilderSearchesFromTheBrowser) {
    view->editPositionQuery();
    EXPECT_FALSE(view->editingPositionQuery()) << "no builder installed: nothing presented";

    std::optional<PositionBuilderRequest> request;
    // The presenter only copies the request, so the test plays the builder's part by calling its
    // callbacks. Each presentation overwrites the previous request.
    PositionBuilderSheet::presenter().install([&request](const PositionBuilderRequest& r) { request = r; });
    view->editPositionQuery();
    ASSERT_TRUE(request);
    EXPECT_TRUE(view->editingPositionQuery());
    EXPECT_EQ(request->searchButtonTitle, QStringLiteral("Rechercher cette position"));
    EXPECT_EQ(request->parent, view->window());
    ASSERT_TRUE(request->onSearch);
    // The builder hands over a position rather than a query. The browser makes its own query from
    // it, which must equal e4Query.
    request->onSearch(*chess::Position::fromFen(e4Query.fen.toStdString()));
    // Searching ends the editing by itself, without a call to onClose.
    EXPECT_FALSE(view->editingPositionQuery());
    EXPECT_EQ(view->place(), BrowserPlace::position(e4Query));
    EXPECT_EQ(navigator->activePositionSearch(), e4Query);

    // Cancelled: neither action runs, the close callback ends the editing.
    view->editPositionQuery();
    EXPECT_TRUE(view->editingPositionQuery());
    ASSERT_TRUE(request->onClose);
    request->onClose();
    EXPECT_FALSE(view->editingPositionQuery());

    EXPECT_TRUE(view->findChild<PackExportSheetModifier*>());
}

TEST_F(GamesBrowserScreenTest, FoundGamesAndStudiesOpenOnTheSearchedPosition) {
    // On the main line, in a variation whose first move leaves the position
    // (a ply before it lies on another line), and through a transposition.
    library().setGames({gameOf("1. e4 e5 2. Nf3 Nc6"), gameOf("1. d4 (1. e4 e5 2. Nf3) 1... d5"),
                        gameOf("1. Nf3 Nf6 2. Ng1 Ng8 3. e4 e5 4. d4")});
    // Indexes the three games before the search, so they can be found by position.
    library().ensurePositionIndexNow();
    StudiesStore& studies = state->studiesStore();
    // The study is written straight into the store's folder; the store learns of it only through
    // reload().
    QFile file(QDir(studies.folder()).filePath("Ouvertes.pgn"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The main line starts 1. c4, so the searched position exists only in the variation, after its
    // second ply.
    file.write("[Event \"Ouvertes\"]\n[Result \"*\"]\n\n1. c4 (1. e4 e5 2. Nf3) 1... e5 *\n");
    file.close();
    studies.reload();
    navigator->setPendingPositionSearch(e4e5Query);
    // The study may join the result some time after the search starts, so the wait covers both a
    // settled index and a result that holds it.
    ASSERT_TRUE(test::waitUntil([&] {
        return studies.positionIndex().isReady() && !studies.positionIndex().isBuilding() &&
               view->positionResult() && view->positionResult()->studies.size() == 1;
    }));
    ASSERT_EQ(view->positionResult()->targets.size(), 3);
    const UnifiedGameList rows = view->displayedItems().items;
    ASSERT_EQ(rows.size(), 3);
    for (const UnifiedGameItem& row : rows) {
        SCOPED_TRACE(row.libraryGame()->pgn.toStdString());
        // Closing the sessions first matters: the previous row's session shows the same position
        // and would satisfy the check even if this row failed to open.
        state->closeAllSessions();
        view->openItem(row);
        EXPECT_EQ(shownPosition(*state), e4e5Query.canonicalFEN.toStdString());
    }
    state->closeAllSessions();
    view->openStudyMatch(view->positionResult()->studies[0]);
    EXPECT_EQ(shownPosition(*state), e4e5Query.canonicalFEN.toStdString());
}

TEST_F(GamesBrowserScreenTest, ARelaunchComesBackOnThePositionPlaceOnlyIfItWasShown) {
    library().setGames({gameOf("1. e4 e5"), gameOf("1. d4 d5")});
    library().ensurePositionIndexNow();
    // Imitates a restart: the view goes before the navigator it points to, then both are built
    // anew on the same state. The new view does not get the recording fetch, so reloads() says
    // nothing after this.
    const auto relaunch = [this] {
        view.reset();
        navigator.reset();
        navigator = std::make_unique<AppNavigator>(*state);
        navigator->quitApplication = [] {};
        view = std::make_unique<AllGamesBrowserView>(*state, [] {});
        view->setNavigator(navigator.get());
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    };
    navigator->setPendingPositionSearch(e4Query);
    ASSERT_TRUE(relaunch());
    EXPECT_EQ(navigator->activePositionSearch(), e4Query);
    EXPECT_EQ(view->place(), BrowserPlace::position(e4Query));
    ASSERT_TRUE(view->positionResult());
    // Of the two games only "1. e4 e5" passes through the searched position.
    EXPECT_EQ(view->positionResult()->targets.size(), 1);
    EXPECT_EQ(view->displayedItems().items.size(), 1);
    EXPECT_NE(view->positionOnline(), PositionOnlineState::idle()) << "the online lookup runs too";

    view->setPlace(BrowserPlace::online());
    ASSERT_TRUE(relaunch());
    // The online place is not restored: a relaunch from there opens on all games.
    EXPECT_EQ(view->place(), BrowserPlace::all());
    EXPECT_EQ(navigator->activePositionSearch(), e4Query) << "still active, not shown";
    EXPECT_FALSE(navigator->positionPlaceIsCurrent());
    EXPECT_EQ(view->positionOnline(), PositionOnlineState::idle());
    EXPECT_FALSE(view->positionSearchBanner()->isVisibleTo(view.get()));
}

} // namespace
} // namespace corvane::test
