/*
 * Checks the opening explorer from its texts to the games it opens. The first tests ask for badge,
 * popover and item lines directly; the panel tests then show real views and click them, with
 * temporary library and study folders behind. The source and the filters live in the settings, so
 * the tests write a key and read the same model or view again, without rebuilding it. What a click
 * asks for is either recorded as text or, in the last fixture, carried out by the Lichess client
 * against a loopback server, with results coming back through the main thread's event loop.
 */
#include "app/board/ReduceMotion.h"
#include "app/explorer/ExplorerChoices.h"
#include "app/explorer/ExplorerFrameViews.h"
#include "app/explorer/ExplorerRowsView.h"
#include "app/explorer/PositionExplorerView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/state/OnlineExplorerTasks.h"
#include "app/state/StateFixture.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/JsonCoding.h"

#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using Line = ExplorerChoices::PickerLine;

// A finished game between Ana and Ben in which only the folder and the moves vary; nullopt leaves
// it outside any folder. The names and the result are given twice, in the PGN tags and as fields,
// and the two must agree.
LibraryGame gameIn(std::optional<QUuid> folder, const QString& moves = QStringLiteral("1. e4 e5")) {
    const QString pgn =
        QStringLiteral("[White \"Ana\"]\n[Black \"Ben\"]\n[Result \"1-0\"]\n\n%1 1-0\n").arg(moves);
    // The arguments go by position, so the run of nullopt has to keep its length: one more or one
    // less would shift the PGN and the date that follow it.
    return LibraryGame(QUuid::createUuid(), folder, {}, QStringLiteral("Ana"), QStringLiteral("Ben"),
                       std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1-0"), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       pgn, QDateTime::currentDateTimeUtc(), std::nullopt);
}

// Turns the popover's lines into plain strings for comparison: a separator becomes "—" and a
// checked line gets a star, as in "Club (2)*". One comparison thus covers titles, order and
// selection.
QStringList titles(const QList<Line>& lines) {
    QStringList out;
    for (const Line& line : lines)
        out << (line.kind == Line::Kind::separator ? QStringLiteral("—")
                                                   : line.title + (line.selected ? "*" : ""));
    return out;
}

TEST(ExplorerChoicesText, OpeningStatsLine) {
    struct Case {
        // In the cases below, the first number is the count of games, the fifth the rank of the
        // move and the sixth its share in percent.
        OpeningStats stats;
        QString text;
    };
    // 12345 gets a narrow no-break space between thousands, while 7 needs none. Rank 1 reads "1er"
    // and the others "3e" and "12e". Shares are rounded to whole percents: 45.6 gives 46, 0.4
    // gives 0 and 99.5 gives 100.
    for (const Case& c : {Case{{12345, 1, 1, 1, 1, 45.6},
                               QStringLiteral("12\u202F345 parties · 1er coup le plus joué (46%)")},
                          Case{{7, 0, 0, 0, 3, 0.4}, QStringLiteral("7 parties · 3e coup le plus joué (0%)")},
                          Case{{1000, 0, 0, 0, 12, 99.5},
                               QStringLiteral("1\u202F000 parties · 12e coup le plus joué (100%)")}})
        EXPECT_EQ(ExplorerChoices::openingStatsText(c.stats), c.text);
}

// A library and a study store on temporary folders, plus the settings the explorer reads. Tests
// fill them and then ask for texts or items, with no widget needed.
class ExplorerFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With an hour's delay neither the save nor the reclassification comes due during a test,
        // so they cannot change the library between two checks.
        library.setSaveDelay(std::chrono::hours(1));
        library.setReclassifyDelay(std::chrono::hours(1));
        setReduceMotionOverride(true);
    }
    // The override is set through a free function and would outlive this fixture, so it is cleared
    // for the tests that follow.
    void TearDown() override { setReduceMotionOverride(std::nullopt); }
    // Writes the file straight into the folder, behind the store's back, so the tests call
    // studies.reload() before they read the entries. The title serves both as file name and as
    // Event tag.
    void writeStudy(const QString& title, const QString& moves) {
        QFile file(studiesDir.filePath(title + ".pgn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Event \"%1\"]\n[Result \"*\"]\n\n%2 *\n").arg(title, moves).toUtf8());
    }
    void set(const char* key, const QString& value) { settings.setValue(QString::fromLatin1(key), value); }
    PositionExplorerServices services() { return {.library = &library, .studies = &studies}; }

    // Members are built in this order and destroyed in reverse, so the scoped settings are in
    // place before the stores below are built and until they are gone. The two folders likewise
    // come before the stores that use their paths.
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    test::TempDir dir;
    test::TempDir studiesDir;
    GameLibrary library{dir.filePath("Library")};
    // The flag turns the store on; StudyItemsOpenAtTheFirstOccurrence builds a second one with
    // false to get it disabled.
    StudiesStore studies{studiesDir.path(), true};
};

// One model lives through the whole test while the settings change under it, so the checks also
// prove that nothing is kept from an earlier choice. The order matters: the sections on
// collections and folders build on what came before.
TEST_F(ExplorerFrameTest, BadgeAndPopoverLines) {
    PositionExplorerModel model(settings, services());
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Bibliothèque");
    EXPECT_EQ(titles(ExplorerChoices::pickerLines(model)),
              QStringList({"SOURCE", "Ma bibliothèque*", "Mes études", "Lichess — maîtres",
                           "Lichess — tous joueurs"}))
        << "no folder, no filter section";
    set(PositionExplorerModel::sourceKey, "studies");
    // One heading and four sources make five lines. Without any study folder, the studies source
    // gets no filter section either.
    EXPECT_EQ(ExplorerChoices::pickerLines(model).size(), 5);

    const GameFolder club = library.createFolder("Club");
    const GameFolder sub = library.createFolder("Club B");
    // Two games in "Club", one in "Club B" and one in no folder. The last one appears in neither
    // count, only under the line for the whole library.
    library.setGames({gameIn(club.id()), gameIn(club.id()), gameIn(sub.id()), gameIn(std::nullopt)});
    set(PositionExplorerModel::sourceKey, "library");
    set(PositionExplorerModel::collectionIDKey, json::uuidText(club.id()));
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Club");
    // The first five lines are the heading and the sources, tested above; mid(5) starts at the
    // separator that opens the filter section.
    EXPECT_EQ(titles(ExplorerChoices::pickerLines(model)).mid(5),
              QStringList({"—", "COLLECTION", "Toutes les collections", "Club (2)*", "Club B (1)"}));
    set(PositionExplorerModel::collectionIDKey, json::uuidText(QUuid::createUuid()));
    // The stored id names no collection, as after a deletion: the badge falls back to the whole
    // library instead of staying empty.
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Bibliothèque") << "a deleted collection";
    EXPECT_FALSE(titles(ExplorerChoices::pickerLines(model)).join(",").contains("*,—"));

    set(PositionExplorerModel::sourceKey, "nowhere");
    const QList<Line> unknown = ExplorerChoices::pickerLines(model);
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Bibliothèque");
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(unknown[i].selected) << "no source row checked for an unknown source";
    EXPECT_TRUE(titles(unknown).contains("COLLECTION"));

    set(PositionExplorerModel::sourceKey, "lichessMasters");
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Maîtres");
    // Collections exist by now, and still there are only five lines: a Lichess source has no
    // filter section.
    EXPECT_EQ(ExplorerChoices::pickerLines(model).size(), 5);
    set(PositionExplorerModel::sourceKey, "lichessAllPlayers");
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Lichess");

    writeStudy("A", "1. e4");
    writeStudy("B", "1. d4");
    writeStudy("C", "1. c4");
    // The three files were written outside the store, so it has to read its folder again before
    // entries() can be indexed.
    studies.reload();
    const StudyFolder ten = studies.createFolder("Lignes 10", std::nullopt);
    const StudyFolder two = studies.createFolder("Lignes 2", std::nullopt);
    const StudyFolder inner = studies.createFolder("Sous", two.id);
    // One study goes into "Lignes 2" and another into its subfolder, while the third stays
    // outside. A folder counts its subfolders' studies too, hence "Lignes 2 (2)" beside "Lignes 2
    // / Sous (1)".
    studies.moveStudy(two.id, studies.entries()[0].id);
    studies.moveStudy(inner.id, studies.entries()[1].id);
    const QString kept = settings.string(PositionExplorerModel::collectionIDKey);
    ExplorerChoices::choose(settings, ExplorerChoices::pickerLines(model)[2]);
    EXPECT_EQ(model.sourceRaw(), "studies");
    EXPECT_EQ(settings.string(PositionExplorerModel::collectionIDKey), kept) << "the collection choice stays";
    set(PositionExplorerModel::studyFolderIDKey, json::uuidText(two.id));
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Lignes 2");
    // "Lignes 2" comes before "Lignes 10": the numbers in the names are compared as numbers,
    // whereas plain text order would put 10 first. The subfolder follows its parent.
    EXPECT_EQ(titles(ExplorerChoices::pickerLines(model)).mid(5),
              QStringList({"—", "DOSSIER", "Toutes les études", "Lignes 2 (2)*", "Lignes 2 / Sous (1)",
                           "Lignes 10 (0)"}));
    (void)ten;
    set(PositionExplorerModel::studyFolderIDKey, json::uuidText(QUuid::createUuid()));
    EXPECT_EQ(ExplorerChoices::sourceBadgeText(model), "Études");
    // Keeps only the starred lines, so the test would also fail if "Toutes les études" were
    // checked in place of the deleted folder.
    EXPECT_EQ(titles(ExplorerChoices::pickerLines(model)).filter("*"), QStringList({"Mes études*"}))
        << "a deleted folder checks no folder row";
}

// Adds shown panels to the fixture. The views of one test share its settings and stores, as
// several open panels do.
class ExplorerPanelTest : public ExplorerFrameTest {
  protected:
    // Returns a panel that is already visible, at a fixed size. The caller owns it and may change
    // its inputs later.
    std::unique_ptr<PositionExplorerView> make(const PositionExplorerInputs& inputs) {
        auto view = std::make_unique<PositionExplorerView>(settings, &tooltips, services());
        view->resize(320, 420);
        view->setInputs(inputs);
        // The panel reports a fold through this callback and receives the new state back as
        // inputs, which is the part its host plays. The raw pointer stays valid when the
        // unique_ptr is returned, as the view itself does not move.
        view->setOnCollapsedChange([raw = view.get()](bool collapsed) {
            // The current inputs are copied and only the fold changed, so the node and the
            // statistics survive a click.
            PositionExplorerInputs in = raw->inputs();
            in.collapsed = collapsed;
            raw->setInputs(in);
        });
        view->show();
        return view;
    }
    AppTooltips tooltips{settings};
    // The panels are given this document's root node, so the document is a member and stays alive
    // through the test body.
    std::shared_ptr<GameDocument> doc =
        std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
};

// Walks one panel through three states: folded, unfolded without statistics, and unfolded with
// them. The divider of the statistics must come and go with its block, while the main one stays as
// long as the panel is unfolded.
TEST_F(ExplorerPanelTest, StructureFollowsCollapseAndStatistics) {
    auto view = make({.node = doc->root(), .collapsed = true, .openingStats = std::nullopt});
    EXPECT_FALSE(view->body().isVisible()) << "the header alone";
    EXPECT_EQ(view->collapseButton().property("symbolName").toString(), "chevron.right");
    EXPECT_EQ(view->collapseButton().accessibleName(), "Déplier l'explorateur");

    // The click goes through the callback set in make(), which hands the unfolded state back to
    // the panel.
    view->collapseButton().click();
    ASSERT_TRUE(view->body().isVisible());
    EXPECT_EQ(view->collapseButton().accessibleName(), "Replier l'explorateur");
    EXPECT_FALSE(view->statsDivider().isVisible());
    EXPECT_FALSE(view->statsBlock().isVisible());
    EXPECT_TRUE(view->mainDivider().isVisible());
    // The fixture's library holds no game, so the unfolded body has a message to show instead of
    // moves.
    EXPECT_EQ(view->messageLabel().text(), ExplorerTexts::emptyLibrary);

    // The three zeros are the results, so the bar has nothing to draw although the line above it
    // reads 10 games, rank 3 and 20 %.
    view->setInputs(
        {.node = doc->root(), .collapsed = false, .openingStats = OpeningStats{10, 0, 0, 0, 3, 20}});
    EXPECT_TRUE(view->statsDivider().isVisible());
    EXPECT_TRUE(view->statsBlock().isVisible());
    EXPECT_TRUE(view->mainDivider().isVisible());
    EXPECT_EQ(view->summaryLabel().text(), "10 parties · 3e coup le plus joué (20%)");
    // No result: the bar's place shows the panel's ground only.
    const QImage image = view->grab().toImage();
    // Widget positions are in logical pixels and the image is in device pixels, so coordinates are
    // multiplied by the ratio: at 2, x = 100 is read at column 200.
    const double ratio = image.devicePixelRatio();
    const QRect bar(view->statsBar().mapTo(view.get(), QPoint(0, 0)), view->statsBar().size());
    const QColor ground = Palette::backgroundAlt.resolve(view.get());
    // Samples one pixel in seven along the middle of the bar. A segment drawn by mistake for a
    // zero count would differ from the panel's ground.
    for (int x = bar.left(); x <= bar.right(); x += 7)
        EXPECT_EQ(image.pixelColor(int(x * ratio), int(bar.center().y() * ratio)), ground) << x;
}

TEST_F(ExplorerPanelTest, WaitingLinesBySource) {
    library.setGames({gameIn(std::nullopt)});
    // Sets the flag by hand, with no build that could finish, so the waiting line is still there
    // when it is checked.
    library.setBuildingIndex(true);
    auto view = make({.node = doc->root(), .collapsed = false, .openingStats = std::nullopt});
    EXPECT_EQ(view->loadingLabel().text(), "Reconstruction de l'index de la bibliothèque…");
    EXPECT_TRUE(view->loadingRow().isVisible());
    set(PositionExplorerModel::sourceKey, "lichessAllPlayers");
    // Only the source key was written since the last check; the same panel has to change its line
    // by itself.
    EXPECT_EQ(view->loadingLabel().text(), "Consultation de Lichess…");
    // The store gets a study and nothing waits for its index here, so the panel is read while the
    // studies are still loading.
    writeStudy("A", "1. e4");
    studies.reload();
    set(PositionExplorerModel::sourceKey, "studies");
    EXPECT_EQ(view->loadingLabel().text(), "Chargement des études…");
}

// The choice travels through the settings: a click in the first panel's popover must change the
// badge of the second, which is folded and was never touched.
TEST_F(ExplorerPanelTest, PopoverChoiceReachesEveryPanel) {
    auto one = make({.node = doc->root(), .collapsed = false, .openingStats = std::nullopt});
    auto two = make({.node = doc->root(), .collapsed = true, .openingStats = std::nullopt});
    EXPECT_EQ(one->sourceButton().badge(), "Bibliothèque");
    EXPECT_EQ(one->sourceButton().chevronSymbol(), "chevron.down");
    QTest::mouseClick(&one->sourceButton(), Qt::LeftButton);
    ASSERT_TRUE(one->sourcePickerVisible());
    ExplorerSourcePopover* popover = one->sourcePopover();
    EXPECT_GE(popover->width(), ExplorerSourcePopover::minimumWidth);
    EXPECT_LE(popover->height(), ExplorerSourcePopover::maximumHeight);
    EXPECT_EQ(one->sourceButton().chevronSymbol(), "chevron.up");
    ASSERT_EQ(popover->choiceRows().size(), 4);
    QTest::mouseClick(popover->choiceRows()[2], Qt::LeftButton);
    EXPECT_EQ(settings.string(PositionExplorerModel::sourceKey), "lichessMasters");
    // The popover closes some time after the click, so the chevron is read only once it has gone.
    ASSERT_TRUE(test::waitUntil([&] { return !one->sourcePickerVisible(); }));
    EXPECT_EQ(one->sourceButton().chevronSymbol(), "chevron.down");
    EXPECT_EQ(two->sourceButton().badge(), "Maîtres") << "every panel follows";

    QTest::mouseClick(&two->sourceButton(), Qt::LeftButton);
    ASSERT_TRUE(two->sourcePickerVisible()) << "available while folded";
    // Closed directly and not by the source button, so the panel has to notice it: a flag left
    // behind would still claim an open popover.
    two->sourcePopover()->close();
    EXPECT_FALSE(two->sourcePickerVisible()) << "closing by other means clears the flag";
}

// The actions an item's click asks for, recorded.
struct Recorder {
    QStringList calls;
    // The lambdas write into this recorder through `this`, so it must outlive the actions it
    // returns. A missing ply or path is written as "-": a game at ply 5 on the main line gives
    // "game Ana 5 -".
    ExplorerItemActions actions() {
        return {
            .openLibraryGame =
                [this](const LibraryGame& game, int ply, const std::optional<QString>& path) {
                    calls << QStringLiteral("game %1 %2 %3").arg(game.white).arg(ply).arg(path.value_or("-"));
                },
            .openStudy =
                [this](const StudyEntry& study, std::optional<qint64> ply,
                       const std::optional<QString>& path) {
                    calls << QStringLiteral("study %1 %2 %3")
                                 .arg(study.title, ply ? QString::number(*ply) : "-", path.value_or("-"));
                },
            .openGamePage = [this](const QString& url) { calls << "page " + url; },
            .openMastersGame = [this](const OnlineGameHit&,
                                      const OnlineGamePGNSource& source) { calls << "masters " + source.id; },
            .addGameToLibrary = [this](const OnlineGamePGNSource& source) { calls << "add " + source.id; },
            .lichessSiteRoot = "https://site.test"};
    }
};

// One row carries two local games and two Lichess games, and is read for different sources: the
// source decides which items appear and where a click on them leads.
TEST_F(ExplorerFrameTest, ItemsAndWhatTheyOpen) {
    ExplorerRow row{.san = "Nf3", .count = 2};
    // The first game reaches the position inside a variation and carries a path, the second on the
    // main line without one. This alone gives them different icons and tooltips.
    row.sources.append(MoveSource{gameIn(std::nullopt), 3, QStringLiteral("2.1")});
    row.sources.append(MoveSource{gameIn(std::nullopt), 5, std::nullopt});
    // "abc" is not accepted as a game identifier while "abcd1234" is. The item is still listed,
    // but dimmed, without a menu and with a tooltip that says why.
    ExplorerGameRef unusable{.id = "abc", .uci = "g1f3", .white = {"X", 2100}, .black = {"Y", std::nullopt}};
    ExplorerGameRef usable{
        .id = "abcd1234", .uci = "g1f3", .white = {"P", std::nullopt}, .black = {"Q", std::nullopt}};
    // With "black" as winner the detail reads "0-1"; the other game has no winner set and reads
    // "½-½".
    usable.winner = "black";
    usable.year = 2019;
    row.lichessGames = {unusable, usable};

    const QList<ExplorerItem> local = ExplorerItems::itemsOf(row, ExplorerSource::library, &studies);
    ASSERT_EQ(local.size(), 2) << "Lichess games show only for the Lichess sources";
    EXPECT_EQ(local[0].icon, "arrow.triangle.branch");
    EXPECT_EQ(local[0].tooltip, ExplorerItems::variationTooltip);
    EXPECT_EQ(local[0].title, "Ana – Ben");
    EXPECT_EQ(local[0].detail, "1-0");
    EXPECT_EQ(local[1].icon, "arrow.right.circle");
    EXPECT_TRUE(local[1].tooltip.isEmpty());

    const QList<ExplorerItem> online = ExplorerItems::itemsOf(row, ExplorerSource::lichessMasters, &studies);
    // The two local games come first and the Lichess games after them, so index 2 is the unusable
    // one and index 3 the usable one.
    ASSERT_EQ(online.size(), 4);
    // A rating is added in brackets only where there is one: 2100 for X, nothing for Y.
    EXPECT_EQ(online[2].title, "X (2100) – Y");
    EXPECT_TRUE(online[2].dimmed);
    EXPECT_FALSE(online[2].clickable);
    EXPECT_FALSE(online[2].hasMenu);
    EXPECT_EQ(online[2].tooltip, ExplorerItems::noIdentifierTooltip);
    EXPECT_EQ(online[2].detail, "½-½");
    EXPECT_TRUE(online[2].year.isEmpty());
    EXPECT_EQ(online[3].detail, "0-1");
    EXPECT_EQ(online[3].year, "2019");
    EXPECT_EQ(online[3].tooltip, ExplorerItems::openOnlineTooltip);

    Recorder rec;
    const QString fen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Activates the unusable item along with the others, on purpose: it must add no call, so the
    // four masters items give three.
    for (const ExplorerItem& item : online)
        ExplorerItems::activate(row, item, ExplorerSource::lichessMasters, fen, &studies, rec.actions());
    for (const ExplorerItem& item : ExplorerItems::itemsOf(row, ExplorerSource::lichessAllPlayers, &studies))
        ExplorerItems::activate(row, item, ExplorerSource::lichessAllPlayers, fen, &studies, rec.actions());
    // The unusable game is refused here too, though the call bypasses the menu that its item does
    // not offer.
    ExplorerItems::addToLibrary(row, online[2], ExplorerSource::lichessMasters, rec.actions());
    ExplorerItems::addToLibrary(row, online[3], ExplorerSource::lichessAllPlayers, rec.actions());
    // Seven calls: three from the masters source, three from all players, then one addition. The
    // same online game opens as a masters game in the first case and as a page in the second,
    // whose address is the site root, a slash and the identifier.
    EXPECT_EQ(rec.calls, QStringList({"game Ana 3 2.1", "game Ana 5 -", "masters abcd1234", "game Ana 3 2.1",
                                      "game Ana 5 -", "page https://site.test/abcd1234", "add abcd1234"}));
}

// A result, year or path with room enough reads whole; only one too long for its room is cut.
TEST(ExplorerItemText, WholeWhenItFits) {
    const QFont mono = Typography::sized(9, QFont::Normal, true);
    for (const QString& text : {QStringLiteral("1/2-1/2"), QStringLiteral("½-½"), QStringLiteral("2019"),
                                QStringLiteral("Ouvertures / Siciliennes")}) {
        // Its width as the metrics give it, in whole pixels.
        const int full = QFontMetrics(mono).horizontalAdvance(text);
        // The tight case: a text given exactly its own width must not lose its end to an ellipsis,
        // as it would if the comparison were strict or a margin were taken off.
        EXPECT_EQ(ExplorerItemsView::fittedText(text, mono, full), text) << text.toStdString();
        EXPECT_EQ(ExplorerItemsView::fittedText(text, mono, 400), text) << text.toStdString();
    }
    // 40 pixels cannot hold this path in the same font, so it is cut and the cut is marked.
    EXPECT_TRUE(
        ExplorerItemsView::fittedText(QStringLiteral("Ouvertures / Siciliennes"), mono, 40).endsWith(u'…'));
}

TEST_F(ExplorerFrameTest, StudyItemsOpenAtTheFirstOccurrence) {
    // The position after 1. e4 e5 is followed by Nf3 twice: in the main line and after a detour.
    writeStudy("Racine", "1. e4 e5 2. Nf3 (2. Nc3 Nc6 3. Nf3) 2... Nc6");
    writeStudy("Libre", "1. e4 e5 2. Nf3");
    studies.reload();
    // The folder bears the same name as one of the studies. The item's title comes from the study
    // and its detail from the folder path, so a mix-up would show.
    const StudyFolder root = studies.createFolder("Racine", std::nullopt);
    const StudyFolder inner = studies.createFolder("Sous-dossier", root.id);
    // Entry 0 is "Libre" and entry 1 is "Racine", which goes into the subfolder while "Libre"
    // stays outside.
    studies.moveStudy(inner.id, studies.entries()[1].id);
    studies.positionIndex().refresh(studies.entries());
    // The index is built in the background, and activate() below needs it to find the ply. Ready
    // alone is not enough: a build still running could hold older entries.
    ASSERT_TRUE(test::waitUntil(
        [&] { return studies.positionIndex().isReady() && !studies.positionIndex().isBuilding(); }));

    ExplorerRow row{.san = "Nf3", .count = 2};
    row.studyEntries = studies.entries();
    const QList<ExplorerItem> items = ExplorerItems::itemsOf(row, ExplorerSource::studies, &studies);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, "Libre");
    EXPECT_TRUE(items[0].detail.isEmpty()) << "outside any folder";
    EXPECT_EQ(items[1].detail, "Racine / Sous-dossier");

    Recorder rec;
    const QString afterE5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    ExplorerItems::activate(row, items[1], ExplorerSource::studies, afterE5, &studies, rec.actions());
    // Counted in half-moves, e4 is 1, e5 is 2 and Nf3 is 3. After the detour 2. Nc3 Nc6 the same
    // move would be ply 5 and carry a path; "-" shows that the main line was taken.
    EXPECT_EQ(rec.calls, QStringList({"study Racine 3 -"})) << "the main line, not the detour";

    // The same folder with the store turned off: there is no index to ask, so the study must still
    // open, only without a ply or a path.
    StudiesStore disabled{studiesDir.path(), false};
    disabled.reload();
    ExplorerItems::activate(row, items[1], ExplorerSource::studies, afterE5, &disabled, rec.actions());
    EXPECT_EQ(rec.calls.last(), "study Racine - -");
}

// Goes through the whole path of a click: the index gives the move row, the row unfolds into its
// games, and a game opens at its ply.
TEST_F(ExplorerPanelTest, UnfoldedRowListsItsItemsInAListView) {
    library.setGames({gameIn(std::nullopt, "1. e4 e5"), gameIn(std::nullopt, "1. e4 c5")});
    // Builds the index on the spot, so the panel has its rows as soon as it is made and nothing
    // needs waiting for.
    library.ensurePositionIndexNow();
    QStringList opened;
    auto view = make({.node = doc->root(), .collapsed = false, .openingStats = std::nullopt});
    view->setOnOpenLibraryGame([&opened](const LibraryGame& game, int ply, const std::optional<QString>&) {
        opened << game.white + QString::number(ply);
    });
    // Both games begin with 1. e4, so they share one row although Black's replies differ.
    ASSERT_EQ(view->rowsView().moveRows().size(), 1);
    EXPECT_EQ(view->rowsView().detail(), nullptr) << "nothing built before the row unfolds";
    QTest::mouseClick(view->rowsView().moveRows()[0], Qt::LeftButton);
    auto* items = qobject_cast<ExplorerItemsView*>(view->rowsView().detail());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->model()->rowCount(), 2);
    // The list is as tall as its items together, two here, so neither of them is hidden behind a
    // scroll.
    EXPECT_EQ(items->height(), 2 * ExplorerItemsView::itemHeight);
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                      items->visualRect(items->model()->index(1, 0)).center());
    EXPECT_EQ(opened, QStringList({"Ana1"})) << "the second game, at the ply the index gives";
}

// The Lichess client and the application state over a loopback server.
class LichessItemsTest : public test::StateFixture {
  protected:
    void SetUp() override {
        // The base fixture comes first, since the lines below add to the application it sets up.
        // Queued delivery then means that posted work runs only while the test waits in the event
        // loop.
        StateFixture::SetUp();
        // As the application does: without it, work posted from the client's
        // thread would run on that thread, beside the test's.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().install([] { return std::optional<QString>("lip_test"); });
        // The path is copied into the lambda, so the provider holds no reference to the fixture. A
        // fresh folder keeps answers cached elsewhere from replacing the server's.
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
        // Both hosts point at the loopback server, so the client's requests end there and a path
        // without a route is no real page.
        for (OnlineHost host : {OnlineHost::lichessSite, OnlineHost::lichessExplorer})
            Settings::shared().setValue(settingsKey(host), server.url().toString());
        lichessGames = OnlineExplorerTasks::lichessServices(lichess, background);
        // As the application's link resolver does: a Lichess page is read through the Lichess client.
        GameURLResolver::implementation().install(
            [this](const QString& url, GameURLResolver::Completion done) {
                (void)background.submit(
                    [this, id = QUrl(url).path().section('/', -1), done](std::stop_token token) {
                        // Runs on the background executor because the call waits for the network.
                        // The id is the last part of the path: ".../abcd1234" gives "abcd1234".
                        // The answer is posted back, so `done` is called on the main thread.
                        std::optional<QString> pgn = lichess.gamePGN(id, false, token);
                        postToMainThread([done, pgn] { done({pgn, std::nullopt}); });
                    });
            });
    }
    // The resolver and the providers are installed globally, and the resolver captures this
    // fixture, so they go before it does. The main thread poster is removed last, as the base
    // fixture's teardown may still post work.
    void TearDown() override {
        GameURLResolver::implementation().reset();
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().reset();
        StateFixture::TearDown();
        mainThreadPoster().reset();
    }
    // Where Recorder notes the calls, these actions run the real tasks on the application state.
    // Local games and studies get no action, so rows used with them hold Lichess games only.
    ExplorerItemActions actions() {
        return {.openGamePage =
                    [this](const QString& url) { OnlineExplorerTasks::openOnlineGamePage(state, url); },
                .openMastersGame =
                    [this](const OnlineGameHit& hit, const OnlineGamePGNSource& source) {
                        OnlineExplorerTasks::openOnlineMastersGame(state, lichessGames, hit, source);
                    },
                .addGameToLibrary =
                    [this](const OnlineGamePGNSource& source) {
                        OnlineExplorerTasks::addOnlineGameToLibrary(state, lichessGames, source);
                    },
                .lichessSiteRoot = lichessGames.siteRoot};
    }

    // The order of the members matters at the end, when they are destroyed in reverse: the
    // executor goes before the client its work uses, and the client before the network thread, the
    // clock and the cache it points to.
    test::TempDir cacheRoot;
    LichessCache cache;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    LichessService lichess{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
    SerialExecutor background{"explorer-test"};
    OnlineExplorerTasks::Services lichessGames;
};

// Three games, three outcomes: one opens in a session, one is added to the library, and one fails
// with a message and leaves the library as it was.
TEST_F(LichessItemsTest, MastersOpenAndLichessAddThroughTheClient) {
    server.route("GET", "/masters/pgn/Xy12AbCd",
                 {test::HttpAnswer::withStatus(
                     200, "[White \"Giri\"]\n[Black \"Carlsen\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n")});
    // The answer carries a Site tag of "x", which the addition has to replace with the game's own
    // page.
    server.route(
        "GET", "/game/export/abcd1234.pgn",
        {test::HttpAnswer::withStatus(
            200, "[Site \"x\"]\n[White \"anna\"]\n[Black \"ben\"]\n[Result \"1-0\"]\n\n1. d4 1-0\n")});
    // The failing case: the server answers with status 500, so no PGN comes back.
    server.route("GET", "/game/export/broken12.pgn", {test::HttpAnswer::withStatus(500)});
    ExplorerRow row{.san = "e4", .count = 1};
    row.lichessGames = {ExplorerGameRef{.id = "Xy12AbCd", .uci = "e2e4"},
                        ExplorerGameRef{.id = "abcd1234", .uci = "e2e4"},
                        ExplorerGameRef{.id = "broken12", .uci = "e2e4"}};
    // The row has no local games, so the item indexes match those of lichessGames. No study store
    // is needed either, hence the null pointers.
    const QList<ExplorerItem> masters = ExplorerItems::itemsOf(row, ExplorerSource::lichessMasters, nullptr);
    ExplorerItems::activate(row, masters[0], ExplorerSource::lichessMasters, QString(), nullptr, actions());
    // The game is fetched off the main thread, so the session appears only after some turns of the
    // event loop.
    ASSERT_TRUE(test::waitUntil([&] { return state.sessionsStore().focusedSession() != nullptr; }));
    // The opened document remembers the address it was fetched from, here the loopback server's
    // masters path and not a public one.
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().sourceIdentifier(),
              std::optional<QString>(server.url("/masters/pgn/Xy12AbCd").toString()));

    const QList<ExplorerItem> all = ExplorerItems::itemsOf(row, ExplorerSource::lichessAllPlayers, nullptr);
    ExplorerItems::addToLibrary(row, all[1], ExplorerSource::lichessAllPlayers, actions());
    // The result of the wait is left unused: the ASSERT below fails in its place and reports the
    // actual count, and it also guards the access to games()[0].
    test::waitUntil([&] { return state.gameLibrary().games().size() == 1; });
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    // Looks for the full tag, so both the site root and the identifier are checked; the "x" sent
    // by the server must be gone.
    EXPECT_TRUE(
        state.gameLibrary().games()[0].pgn.contains("[Site \"" + lichessGames.siteRoot + "/abcd1234\"]"))
        << state.gameLibrary().games()[0].pgn.toStdString();

    // The import's own toast may still be on its way: wait for the failure's.
    ExplorerItems::addToLibrary(row, all[2], ExplorerSource::lichessAllPlayers, actions());
    const auto failure = test::failure("Impossible de récupérer cette partie depuis Lichess.");
    // Searches the whole list of toasts instead of reading the last one, because the order in
    // which they arrive is not fixed.
    EXPECT_TRUE(
        test::waitUntil([&] { return std::find(toasts.begin(), toasts.end(), failure) != toasts.end(); }));
    // Still the one game added before: the failed request must not leave an empty entry behind.
    EXPECT_EQ(state.gameLibrary().games().size(), 1);
}

} // namespace
} // namespace corvane
