/*
 * Checks the position explorer from its content model up to its widgets, using library and study
 * stores on temporary directories and a Lichess lookup answered by hand. Tests steer it through
 * the shared settings (source, folder filters) and the current node, then read back the model's
 * content or the rows on screen. Library content can be read at once because a helper builds the
 * index first; study content starts as loading and must be waited for; Lichess content stays
 * loading until the test answers. Models and views hold pointers and callbacks into the fixture,
 * so they must be destroyed before it.
 */
#include "app/explorer/ExplorerRowsView.h"
#include "app/explorer/PositionExplorerModel.h"
#include "app/explorer/PositionExplorerView.h"
#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <deque>

namespace corvane {
namespace {

// Compared as exact text with the FEN handed to the Lichess lookup and to the position search, so
// the counters and castling field matter too.
const QString startFEN = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

// The result is passed apart from the PGN text, so a caller must keep the two in step. Each call
// makes a new id, which keeps games with identical text distinct.
LibraryGame gameWithText(const QString& pgn, const QString& result,
                         std::optional<QUuid> folder = std::nullopt) {
    return LibraryGame(QUuid::createUuid(), folder, {}, QStringLiteral("A"), QStringLiteral("B"),
                       std::nullopt, std::nullopt, std::nullopt, result, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, pgn,
                       QDateTime::currentDateTimeUtc(), std::nullopt);
}

// The result goes in twice, as the tag and as the marker ending the moves: "1. Nf3 d5" with "1-0"
// ends in "1. Nf3 d5 1-0". The two-argument arg() replaces both places in one pass, so inserted
// text is not searched for placeholders again.
LibraryGame gameOf(const QString& moves, const QString& result, std::optional<QUuid> folder = std::nullopt) {
    return gameWithText(
        QStringLiteral("[White \"A\"]\n[Black \"B\"]\n[Result \"%1\"]\n\n%2 %1\n").arg(result, moves), result,
        folder);
}

// A game's start node, and a node after some moves.
struct Game {
    // Calls to at() on one Game add to this same tree, so nodes from earlier calls stay in the
    // document.
    std::shared_ptr<GameDocument> doc =
        std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    // An empty list means the start position. Otherwise the moves are played from the root, not
    // from the node of an earlier call, and the node reached is returned.
    MoveNode::Ptr at(const QStringList& moves) {
        return moves.isEmpty() ? doc->root() : doc->addMoves(moves, doc->root());
    }
};

// A Lichess explorer whose answers the test gives, in order, when it chooses.
struct FakeLichess {
    // One unanswered request. The stop token is kept so that a test can see, after the fact,
    // whether the model cancelled the lookup.
    struct Call {
        QString fen;
        LichessExplorerDB db;
        std::stop_token stop;
        std::function<void(ExplorerResult)> done;
    };
    // Unanswered requests, oldest first.
    std::deque<Call> calls;
    // Requests ever made. Unlike calls.size() it does not drop when one is answered, so it shows
    // whether the model asked twice.
    int count = 0;

    // The returned function captures this object's address, so the fake must stay in place for as
    // long as a model may ask.
    auto function() {
        return [this](const QString& fen, LichessExplorerDB db, std::stop_token stop,
                      std::function<void(ExplorerResult)> done) {
            ++count;
            calls.push_back({fen, db, stop, std::move(done)});
        };
    }
    // Needs a waiting call, since front() on an empty deque is undefined. The call leaves the
    // queue before its callback runs, so a callback that asks again finds the queue in order. The
    // stop token is deliberately not consulted, which lets a test deliver an answer to a cancelled
    // lookup.
    void answer(const ExplorerResult& result) {
        Call call = std::move(calls.front());
        calls.pop_front();
        call.done(result);
    }
};

// The total of 30 differs from the sum of the moves (10 for d4, 3 for e4), so a test can tell that
// the shown total comes from totalGames. Only e4 carries a game reference.
ExplorerResult twoMoves() {
    ExplorerPositionStats stats;
    stats.totalGames = 30;
    stats.moves.push_back({"d2d4", "d4", 5, 2, 3, {}});
    stats.moves.push_back({"e2e4", "e4", 1, 1, 1, {ExplorerGameRef{.id = "abcdefgh", .uci = "e2e4"}}});
    return ExplorerResult::success(stats);
}

// Reads the stored SAN, with English piece letters, whatever notation the view displays.
QStringList sans(const ExplorerContent& content) {
    QStringList out;
    for (const ExplorerRow& row : content.rows)
        out << row.san;
    return out;
}

// Members are built in the order they are declared and destroyed in reverse. The scoped settings
// therefore come before anything that uses the settings, and each directory comes before the store
// opened on its path.
class PositionExplorerTest : public ::testing::Test {
  protected:
    // An hour is far longer than a test runs, so delayed saving and reclassifying do not fire in
    // the middle of one.
    void SetUp() override {
        library.setSaveDelay(std::chrono::hours(1));
        library.setReclassifyDelay(std::chrono::hours(1));
    }
    // Writes the raw text without checking it, so a test can also store an unknown source. A
    // living model reacts before this returns, as the Lichess tests rely on.
    void setSource(const QString& raw) { settings.setValue(PositionExplorerModel::sourceKey, raw); }
    // Building the index here, instead of leaving it to run later, lets a test read the model's
    // rows right after the call.
    void fillLibrary(const QList<LibraryGame>& games) {
        library.setGames(games);
        library.ensurePositionIndexNow();
    }
    // A study file whose first game plays `moves`; the store lists it on reload.
    void writeStudy(const QString& title, const QString& moves) {
        QFile file(studiesDir.filePath(title + ".pgn"));
        // A failed ASSERT returns from this helper only; the calling test carries on. The file is
        // closed when the helper ends, so its text is on disk before the store reloads.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Event \"%1\"]\n[Result \"*\"]\n\n%2 *\n").arg(title, moves).toUtf8());
    }
    // Hands out pointers to the fixture's stores and callbacks that capture the fixture, the
    // Lichess one through its fake.
    PositionExplorerServices services() {
        return {.library = &library,
                .studies = &studies,
                .lichessExplorer = lichess.function(),
                .openPositionSearch = [this](const QString& fen) { searched << fen; }};
    }

    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    test::TempDir dir;
    test::TempDir studiesDir;
    GameLibrary library{dir.filePath("Library")};
    StudiesStore studies{studiesDir.path(), true};
    FakeLichess lichess;
    // FENs the explorer asked to open in the position search, in order.
    QStringList searched;
    Game game;
};

TEST_F(PositionExplorerTest, LibraryContent) {
    PositionExplorerModel model(settings, services());
    model.setNode(game.at({}));
    // A fresh id matches no folder, which stands for a folder deleted while it was the chosen
    // filter.
    settings.setValue(PositionExplorerModel::collectionIDKey,
                      QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_EQ(model.content().text, ExplorerTexts::emptyLibrary) << "whatever the folder filter";

    QList<LibraryGame> games;
    // Gives eight games: four with Nf3 (two White wins, two draws) and four with Nc3 (one Black
    // win, three unfinished). Nf3 is added first, so finding Nc3 on top later proves a sort by
    // name and not by insertion.
    for (int i = 0; i < 4; ++i) {
        games << gameOf("1. Nf3 d5", i < 2 ? "1-0" : "1/2-1/2");
        games << gameOf("1. Nc3 d5", i == 0 ? "0-1" : "*");
    }
    fillLibrary(games);
    EXPECT_EQ(model.content().kind, ExplorerContent::Kind::message);
    EXPECT_EQ(model.content().text, ExplorerTexts::notInLibrary) << "a deleted folder still filters";

    // Text that is not a UUID counts as no filter, unlike a valid id of a missing folder, so the
    // eight games come back.
    settings.setValue(PositionExplorerModel::collectionIDKey, "not an id");
    setSource("someday");
    const ExplorerContent content = model.content();
    ASSERT_EQ(content.kind, ExplorerContent::Kind::rows) << "an unknown source reads as the library";
    EXPECT_EQ(content.total, 8);
    EXPECT_EQ(sans(content), QStringList({"Nc3", "Nf3"})) << "equal counts by stored SAN";
    const ExplorerRow& nc3 = content.rows[0];
    EXPECT_EQ(nc3.count, 4);
    EXPECT_EQ(nc3.sources.size(), 4);
    EXPECT_EQ(nc3.blackWins + nc3.whiteWins + nc3.draws, 1) << "unfinished games count only in count";
    EXPECT_EQ(content.rows[1].whiteWins, 2);
    EXPECT_EQ(content.rows[1].draws, 2);

    // Loading takes precedence even though rows were available a moment ago.
    library.setBuildingIndex(true);
    EXPECT_EQ(model.content().kind, ExplorerContent::Kind::loading);
}

TEST_F(PositionExplorerTest, StudiesContentWaitsForTheIndexThenShowsRows) {
    // After 1. e4 e5, Alpha goes on with Nf3 while Gamma, below, stops there. Only Alpha is
    // counted at that position, so the total is 1.
    writeStudy("Alpha", "1. e4 e5 (1... c5 2. Nf3) 2. Nf3");
    writeStudy("Beta", "1. d4 d5");
    writeStudy("Gamma", "1. e4 (1. d4) 1... e5");
    // Two lines reach the same position and play d5 there.
    writeStudy("Delta", "1. Nf3 (1. Nc3 Nf6 2. Nf3 d5) 1... Nf6 2. Nc3 d5");
    studies.reload();
    ASSERT_EQ(studies.entries().size(), 4);
    setSource("studies");
    // Same missing folder as in the library test, with the opposite outcome: here the filter is
    // ignored and nothing is hidden.
    settings.setValue(PositionExplorerModel::studyFolderIDKey,
                      QUuid::createUuid().toString(QUuid::WithoutBraces));

    PositionExplorerModel model(settings, services());
    EXPECT_EQ(model.scopedStudies().size(), 4) << "a deleted folder scopes every study";
    QSignalSpy changed(&model, &PositionExplorerModel::changed);
    model.setNode(game.at({"e4", "e5"}));
    EXPECT_EQ(model.content().kind, ExplorerContent::Kind::loading);
    // The study index is built in the background, so the rows appear only once events have been
    // processed.
    ASSERT_TRUE(test::waitUntil([&] { return model.content().kind == ExplorerContent::Kind::rows; }));
    EXPECT_GT(changed.count(), 1);

    const ExplorerContent afterE5 = model.content();
    EXPECT_EQ(afterE5.total, 1);
    ASSERT_EQ(sans(afterE5), QStringList({"Nf3"}));
    EXPECT_EQ(afterE5.rows[0].count, 1);
    // The studies end in "*", so the row has a count but no results to draw a bar from.
    EXPECT_EQ(afterE5.rows[0].resultsTotal(), 0);

    // 1. Nf3 Nf6 2. Nc3 and 1. Nc3 Nf6 2. Nf3 give the same position, so both lines of Delta are
    // found from this one node.
    model.setNode(game.at({"Nf3", "Nf6", "Nc3"}));
    const ExplorerContent transposed = model.content();
    EXPECT_EQ(transposed.total, 1);
    ASSERT_EQ(sans(transposed), QStringList({"d5"}));
    EXPECT_EQ(transposed.rows[0].count, 1) << "one study, whatever its lines";

    // The rows' counts add up to 6 (2 + 2 + 1 + 1) against a total of 4, because Gamma and Delta
    // each play two different first moves.
    model.setNode(game.at({}));
    const ExplorerContent start = model.content();
    EXPECT_EQ(start.total, 4);
    EXPECT_EQ(sans(start), QStringList({"e4", "d4", "Nf3", "Nc3"})) << "ties keep first appearance";
    EXPECT_EQ(start.rows[0].count, 2);
    EXPECT_EQ(start.rows[1].count, 2);
    ASSERT_EQ(start.rows[0].studyEntries.size(), 2);
    EXPECT_EQ(start.rows[0].studyEntries[0].title, "Alpha");

    const StudyFolder folder = studies.createFolder("Lignes", std::nullopt);
    // The current node is still the start position, which any study contains, so the total of 1
    // below comes from the folder alone.
    studies.moveStudy(folder.id, studies.entries()[1].id);
    settings.setValue(PositionExplorerModel::studyFolderIDKey, folder.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(model.scopedStudies().size(), 1);
    EXPECT_EQ(model.content().total, 1);
    model.setNode(game.at({"a3"}));
    EXPECT_EQ(model.content().text, ExplorerTexts::notInStudies);

    // A scope without studies has its own message, distinct from a scope whose studies do not
    // reach the position.
    const StudyFolder empty = studies.createFolder("Vide", std::nullopt);
    settings.setValue(PositionExplorerModel::studyFolderIDKey, empty.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(model.content().text, ExplorerTexts::emptyScope);
}

TEST_F(PositionExplorerTest, LichessAnswersBecomeRowsOrMessages) {
    // Set before the model exists, so that the first setNode already triggers exactly one lookup.
    setSource("lichessMasters");
    PositionExplorerModel model(settings, services());
    model.setNode(game.at({}));
    ASSERT_EQ(lichess.count, 1);
    EXPECT_EQ(lichess.calls.front().fen, startFEN);
    EXPECT_EQ(lichess.calls.front().db, LichessExplorerDB::masters);
    EXPECT_EQ(model.content().kind, ExplorerContent::Kind::loading);
    lichess.answer(twoMoves());
    const ExplorerContent content = model.content();
    EXPECT_EQ(content.total, 30);
    EXPECT_EQ(sans(content), QStringList({"d4", "e4"})) << "the service's order";
    EXPECT_EQ(content.rows[0].count, 10);
    EXPECT_EQ(content.rows[1].lichessGames.size(), 1u);

    struct Case {
        ExplorerResult result;
        QString text;
    };
    // Success with no moves and "not found" must read the same to the user, while a missing token
    // and a failure each have their own text.
    for (const Case& c : {Case{ExplorerResult::success({}), ExplorerTexts::notInLichess},
                          Case{ExplorerResult::notFound(), ExplorerTexts::notInLichess},
                          Case{ExplorerResult::needsToken(), ExplorerTexts::lichessNeedsToken},
                          Case{ExplorerResult::failed(), ExplorerTexts::lichessFailed}}) {
        // Switching between the two databases changes what is asked for, which forces a new lookup
        // in each pass. The previous one has been answered, so exactly one call waits.
        setSource(model.sourceRaw() == "lichessMasters" ? "lichessAllPlayers" : "lichessMasters");
        ASSERT_EQ(lichess.calls.size(), 1u);
        lichess.answer(c.result);
        EXPECT_EQ(model.content().text, c.text);
    }
    EXPECT_TRUE(ExplorerTexts::lichessNeedsToken.contains("(Ctrl+,)"));
}

TEST_F(PositionExplorerTest, KeyedLichessRuns) {
    setSource("lichessAllPlayers");
    {
        // The inner scope destroys this model before the fake is reset, so it cannot add calls to
        // the counts checked below.
        PositionExplorerModel model(settings, services());
        model.setNode(game.at({}));
        setSource("library");
        EXPECT_TRUE(lichess.calls.front().stop.stop_requested());
        // Answers the cancelled call on purpose: a stop request does not prevent a callback, so
        // the model itself has to reject the result.
        lichess.answer(twoMoves());
        EXPECT_FALSE(model.lichessResult().has_value()) << "a late answer for an older key is dropped";
        EXPECT_FALSE(model.lichessLoading());

        setSource("lichessAllPlayers");
        model.setCollapsed(true);
        ASSERT_EQ(lichess.calls.size(), 1u);
        EXPECT_FALSE(lichess.calls.front().stop.stop_requested()) << "folding keeps the lookup";
        lichess.answer(twoMoves());
        EXPECT_TRUE(model.lichessResult().has_value());
    }
    // Clears the calls and the counter in place. The object keeps its address, so functions
    // already handed out stay valid.
    lichess = {};

    PositionExplorerModel measured(settings, services());
    // Set before the node, since setting a node with a Lichess source would otherwise start a
    // lookup.
    measured.setMeasurementOnly(true);
    measured.setNode(game.at({"e4"}));
    setSource("lichessMasters");
    EXPECT_EQ(lichess.count, 0) << "a measuring copy asks nothing";

    PositionExplorerModel folded(settings, services());
    // The last source set was a Lichess one. Going back to the library first makes the later
    // switch a real change, made while the model is folded.
    setSource("library");
    folded.setCollapsed(true);
    folded.setNode(game.at({"e4"}));
    setSource("lichessMasters");
    EXPECT_EQ(lichess.count, 0);
    // Folding put the lookup off; unfolding catches up with the node and source set in the
    // meantime.
    folded.setCollapsed(false);
    ASSERT_EQ(lichess.count, 1) << "unfolding without a result asks once";
    folded.setCollapsed(true);
    folded.setCollapsed(false);
    EXPECT_EQ(lichess.count, 1) << "a lookup under way is not asked again";
    lichess.answer(twoMoves());
    EXPECT_EQ(folded.content().kind, ExplorerContent::Kind::rows);
}

TEST_F(PositionExplorerTest, RowsModelUnfoldsOneRowWithContent) {
    ExplorerRowsModel model;
    // Verifies the model's signals and indexes during each change below and aborts the test
    // program on the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The three rows cover both kinds of content, library games and studies, and a row that has a
    // count but nothing to unfold.
    ExplorerRow a{.san = "Nf3", .count = 2};
    a.sources.append(MoveSource{gameOf("1. Nf3", "1-0"), 0, std::nullopt});
    ExplorerRow b{.san = "Bc4", .count = 1};
    b.studyEntries.append(StudyEntry());
    const ExplorerRow empty{.san = "e4", .count = 3};
    model.setRows({a, b, empty});
    // French letters are the model's default: the knight is C, so Nf3 shows as Cf3. The SAN role
    // keeps the stored form, which is what identifies the unfolded row.
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), "Cf3");
    EXPECT_EQ(model.data(model.index(0), ExplorerRowsModel::sanRole).toString(), "Nf3");
    model.setFrenchNotation(false);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), "Nf3");

    model.toggle(0);
    EXPECT_EQ(model.expandedMove(), "Nf3");
    model.toggle(1);
    EXPECT_EQ(model.expandedMove(), "Bc4") << "unfolding one folds the other";
    EXPECT_FALSE(model.data(model.index(0), ExplorerRowsModel::expandedRole).toBool());
    model.toggle(2);
    EXPECT_EQ(model.expandedMove(), "Bc4") << "a row without content changes nothing";
    model.toggle(1);
    EXPECT_FALSE(model.expandedMove().has_value());

    model.toggle(0);
    // Nf3 moves from index 0 to index 1, so the unfolded state has to follow the move and not the
    // row number.
    model.setRows({empty, a});
    EXPECT_TRUE(model.data(model.index(1), ExplorerRowsModel::expandedRole).toBool())
        << "a later list with the same move shows it unfolded";
}

// Widths are shares of the full 64: 3 wins and 1 draw give 64 × 3/4 = 48 and 64 × 1/4 = 16. Thirds
// stay unrounded, and no results at all gives three zero widths instead of a division by zero.
TEST(ExplorerResultBar, SegmentWidths) {
    struct Case {
        qint64 w, d, b;
        double white, draws, black;
    };
    for (const Case& c : {Case{3, 1, 0, 48, 16, 0}, Case{1, 0, 0, 64, 0, 0}, Case{0, 0, 0, 0, 0, 0},
                          Case{1, 1, 1, 64.0 / 3, 64.0 / 3, 64.0 / 3}}) {
        const auto s = ExplorerResultBar::segments(c.w, c.d, c.b, 64);
        EXPECT_DOUBLE_EQ(s.white, c.white);
        EXPECT_DOUBLE_EQ(s.draws, c.draws);
        EXPECT_DOUBLE_EQ(s.black, c.black);
    }
}

class PositionExplorerViewTest : public PositionExplorerTest {
  protected:
    // The size is fixed and the view shown because the tests check visibility, send clicks and
    // grab pixels. The caller owns the view and must drop it before the fixture goes, as it points
    // to the tooltips and stores.
    std::unique_ptr<PositionExplorerView> make(const MoveNode::Ptr& node, bool collapsed = false) {
        auto view = std::make_unique<PositionExplorerView>(settings, &tooltips, services());
        view->resize(320, 400);
        view->setInputs({.node = node, .collapsed = collapsed, .openingStats = std::nullopt});
        view->show();
        return view;
    }
    // Base class members are built first, so the settings are ready here.
    AppTooltips tooltips{settings};
};

TEST_F(PositionExplorerViewTest, RowsShowFrenchLettersAndUnfoldByStoredSAN) {
    fillLibrary({gameOf("1. Nf3 d5", "1-0"), gameOf("1. Nf3 Nf6", "1-0"), gameOf("1. Nf3 c5", "1-0"),
                 gameOf("1. Nf3 e5", "1/2-1/2")});
    auto view = make(game.at({}));
    ExplorerRowsView& rows = view->rowsView();
    ASSERT_TRUE(rows.isVisible());
    ASSERT_EQ(rows.moveRows().size(), 1);
    ExplorerMoveRow* row = rows.moveRows()[0];
    EXPECT_EQ(row->displayedSAN(), "Cf3");
    EXPECT_EQ(row->markSymbol(), "chevron.right");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(view->rowsModel().expandedMove(), "Nf3");
    // The row is fetched again after the click, so the check does not depend on the old widget
    // having survived the update.
    EXPECT_EQ(rows.moveRows()[0]->markSymbol(), "chevron.down");

    ExplorerResultBar* bar = rows.moveRows()[0]->resultBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->size(), QSize(64, 8));
    EXPECT_EQ(appTooltipText(bar), "3 victoire(s) Blancs · 1 nulle(s) · 0 victoire(s) Noirs");
    // Three wins and a draw split the 64 wide bar at 48: pixel 47 is the last of the wins, 48 the
    // first of the draws. A grabbed image is in device pixels, so logical positions are multiplied
    // by the ratio.
    const QImage image = bar->grab().toImage();
    const double ratio = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(int(47 * ratio), int(4 * ratio)), Palette::outcomeWin.resolve(bar));
    EXPECT_EQ(image.pixelColor(int(48 * ratio), int(4 * ratio)), Palette::textDisabled.resolve(bar));
    EXPECT_EQ(image.pixelColor(int(63 * ratio), int(4 * ratio)), Palette::textDisabled.resolve(bar));

    setNotationStyle(view.get(), NotationStyle::Style::english);
    EXPECT_EQ(rows.moveRows()[0]->displayedSAN(), "Nf3");
}

TEST_F(PositionExplorerViewTest, RowsWithoutContentAndNoRows) {
    setSource("studies");
    writeStudy("Alpha", "1. e4 e5");
    studies.reload();
    auto view = make(game.at({"e4", "e5"}));
    EXPECT_EQ(view->loadingLabel().text(), "Chargement des études…");
    // The outcome of the wait is not checked here; on a timeout the next line fails and prints the
    // text actually shown.
    test::waitUntil([&] { return view->messageLabel().text() == ExplorerTexts::notInStudies; });
    ASSERT_EQ(view->messageLabel().text(), ExplorerTexts::notInStudies);
    EXPECT_TRUE(view->rowsView().moveRows().isEmpty());
    EXPECT_FALSE(view->rowsView().isVisible()) << "no rows, no list area";

    setSource("lichessMasters");
    // The move has ten games but no game references, so there is nothing to unfold: the mark is a
    // dot and a click leaves the model as it was.
    ExplorerPositionStats stats{10, {{"e2e4", "Nf3", 10, 0, 0, {}}}};
    lichess.answer(ExplorerResult::success(stats));
    ASSERT_EQ(view->rowsView().moveRows().size(), 1);
    ExplorerMoveRow* row = view->rowsView().moveRows()[0];
    EXPECT_EQ(row->markSymbol(), "circle.fill");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(view->rowsModel().expandedMove().has_value());
}

// At a library game's final position, Molinari–Bordais after 5...Nd3#, the
// game counts: one row, after the moves, of the games that end there.
TEST_F(PositionExplorerViewTest, AGameCountsAtItsFinalPosition) {
    const QString path =
        QString::fromStdString(test::sharedDataPath("pgn/python-chess/molinari-bordais-1979.pgn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "cannot read " << path.toStdString();
    const LibraryGame molinari = gameWithText(QString::fromUtf8(file.readAll()), QStringLiteral("0-1"));
    // The second game follows the same moves but stops after 5. g3, one ply before the mate, so it
    // ends at the mate's parent position.
    fillLibrary({molinari, gameOf("1. e4 c5 2. c4 Nc6 3. Ne2 Nf6 4. Nbc3 Nb4 5. g3", "*")});
    const MoveNode::Ptr mate = game.at({"e4", "c5", "c4", "Nc6", "Ne2", "Nf6", "Nbc3", "Nb4", "g3", "Nd3#"});
    ASSERT_EQ(mate->ply(), 10);

    auto view = make(mate);
    ASSERT_EQ(view->rowsView().moveRows().size(), 1);
    EXPECT_EQ(view->rowsView().moveRows()[0]->displayedSAN(), ExplorerTexts::endingRow);
    EXPECT_EQ(view->rowsModel().data(view->rowsModel().index(0), Qt::DisplayRole), ExplorerTexts::endingRow);
    // The ending row is not a move, so the line counts one game and no moves.
    EXPECT_EQ(view->rowsView().summaryLine()->label().text(), "1 partie · 0 coup");
    const ExplorerRow& ending = view->rowsModel().row(0);
    EXPECT_EQ(ending.count, 1);
    EXPECT_EQ(ending.blackWins, 1);
    ASSERT_EQ(ending.sources.size(), 1);
    EXPECT_EQ(ending.sources.gameAt(0).id(), molinari.id());
    EXPECT_EQ(ending.sources.plyAt(0), 10) << "opened at the mate";

    // Before the mate, where the other game stops: the mate, then that game's end.
    auto before = make(mate->parent());
    QStringList shown;
    for (ExplorerMoveRow* row : before->rowsView().moveRows())
        shown << row->displayedSAN();
    // Both rows count one game, yet the ending row comes after the move. The summary still counts
    // it among the games but not among the moves.
    EXPECT_EQ(shown, (QStringList{"Cd3#", ExplorerTexts::endingRow}));
    EXPECT_EQ(before->rowsView().summaryLine()->label().text(), "2 parties · 1 coup");
}

TEST_F(PositionExplorerViewTest, SummaryLineOpensThePositionPlace) {
    fillLibrary({gameOf("1. e4 e5", "1-0"), gameOf("1. d4 d5", "0-1")});
    auto view = make(game.at({}));
    ExplorerSummaryLine* line = view->rowsView().summaryLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->label().text(), "2 parties · 2 coups");
    EXPECT_EQ(line->iconSymbol(), "books.vertical.fill");
    EXPECT_TRUE(line->hasChevron());
    EXPECT_EQ(line->toolTip(), ExplorerSummaryLine::positionTooltip);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(searched, QStringList({startFEN}));

    settings.setValue(AppTooltip::enabledKey, false);
    setSource("lichessAllPlayers");
    lichess.answer(twoMoves());
    // The summary line is fetched anew after each change of source, so that the checks read the
    // current widget.
    line = view->rowsView().summaryLine();
    EXPECT_EQ(line->iconSymbol(), "globe");
    EXPECT_FALSE(line->hasChevron());
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(searched.size(), 1) << "the Lichess line is not a link";

    // With tooltips switched off the hover text goes, but the accessible name keeps the same
    // wording for assistive tools.
    setSource("library");
    line = view->rowsView().summaryLine();
    EXPECT_TRUE(line->toolTip().isEmpty()) << "help off: no hover text";
    EXPECT_EQ(line->accessibleName(), ExplorerSummaryLine::positionTooltip);
}

} // namespace
} // namespace corvane
