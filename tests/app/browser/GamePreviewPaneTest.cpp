/*
 * Tests the pane that previews a selected game: its final board, accuracy card, evaluation curve
 * and table of move classes. The plain rules are called directly, without a widget; the other
 * tests build a real pane in a fixture, give it an item and wait for the game to be read and
 * published back on the main thread. What the pane shows comes from sources the tests fill
 * separately: the library's analysis status, the batch queue, and an analysis record stored on
 * disk under a key made from the game. A record is written before its game is given to the pane.
 */
#include "app/browser/GamePreviewPane.h"
#include "app/board/EvalSparklineView.h"
#include "app/board/MiniBoardView.h"
#include "app/browser/GamesTableRows.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "concurrency/MainThread.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"

#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using Pane = GamePreviewPane;

// Four half-moves, so a record stored for this text needs four classes, and the move to Nc6 is the
// one the board marks as last.
const QString analysedPGN = QStringLiteral("[White \"White\"]\n[Black \"Black\"]\n[Result \"1-0\"]\n\n"
                                           "1. e4 e5 2. Nf3 Nc6 1-0\n");

// Each call draws a new UUID, so two games made from the same text still have different ids. Names
// and result are fixed here and are not taken from the text.
LibraryGame libraryGame(const QString& pgn, std::optional<QUrl> url = std::nullopt) {
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, "White", "Black", std::nullopt, std::nullopt,
                       std::nullopt, "1-0", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::move(url), pgn, QDateTime::currentDateTimeUtc(),
                       std::nullopt);
}

// Names and result are set on the game itself and may differ from the tags in the text, which lets
// a test see where the header takes them from. No address is set.
UnifiedGameItem onlineItem(const QString& id, const QString& pgn) {
    OnlineGame game;
    game.id = id;
    game.white = "Alice";
    game.black = "Bob";
    game.result = "0-1";
    game.pgn = pgn;
    return UnifiedGameItem::online(game, "alice");
}

// The stored analysis of `pgn`: every move analysed, with these classes.
void storeRecord(const QString& pgn, const std::vector<MoveClassification>& classes,
                 std::vector<double> history) {
    // The text has to parse, and has to be the same as the previewed game's, because the file's
    // location is derived from the parsed document.
    const auto document = PGNDocumentImporter::parse(pgn);
    QStringList sans;
    std::vector<CachedAnalysis::CachedEntry> entries;
    for (const MoveNode::Ptr& node : document->mainLine()) {
        sans << *node->san();
        MoveAnnotation annotation;
        // The current move has already been added to sans, so its index is the size minus one. The
        // classes must therefore hold at least one value per main-line move.
        annotation.classification = classes[std::size_t(sans.size() - 1)];
        // An entry is keyed by all the moves that lead to it, not by the move alone: after 1. e4
        // e5 the second key is "e4 e5".
        entries.push_back({sans.join(' '), annotation});
    }
    const QString path = AnalysisCache::resultPath(AnalysisCache::cacheKey(*document));
    // Opening a QFile for writing does not create missing directories, so the parent comes first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failure here leaves only this helper; the calling test goes on, without a record.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*CachedAnalysis(entries, std::move(history), qint64(entries.size()), std::nullopt).toJson());
}

// The two sources are given different numbers for the same game, so an expected value also tells
// which source was read. The known game has 87.46 and 64 in the status but 10 and 20 in the queue,
// and the first pair has to win.
TEST(GamePreviewRules, WhichItemAndWhichFigures) {
    test::TempDir dir;
    LibraryAnalysisStatus status(dir.filePath("keys.json"));
    BatchAnalysisQueue queue;
    const LibraryGame known = libraryGame("1. e4 *", QUrl("https://lichess.org/abc"));
    const LibraryGame queued = libraryGame("1. d4 *");
    const UnifiedGameItem knownItem = UnifiedGameItem::local(known);
    const UnifiedGameItem queuedItem = UnifiedGameItem::local(queued);
    const UnifiedGameItem online = onlineItem("xyz", "1. c4 *");

    // One selected id picks its item, by its id or by the library's UUID text.
    const QList<UnifiedGameItem> items{knownItem, queuedItem, online};
    EXPECT_EQ(Pane::previewedItem(items, {online.id()})->id(), online.id());
    EXPECT_EQ(Pane::previewedItem(items, {json::uuidText(queued.id())})->id(), queuedItem.id());
    // No id, two ids and an unknown id all give no item: the pane previews a single game or
    // nothing.
    EXPECT_FALSE(Pane::previewedItem(items, {}));
    EXPECT_FALSE(Pane::previewedItem(items, {online.id(), knownItem.id()}));
    EXPECT_FALSE(Pane::previewedItem(items, {"absent"}));

    // The status files its figures under the library game's id, while the queue files them under
    // the item's source identifier.
    LibraryAnalysisStatus::KnownKeysScan scan;
    scan.working.accuracy.insert(known.id(), {87.46, 64.0});
    scan.working.specials.insert(known.id(), {2, 0});
    status.publishKnownKeys(scan);
    queue.setAccuracy(knownItem.sourceIdentifier(), {10, 20});
    queue.setAccuracy(queuedItem.sourceIdentifier(), {71, 72});
    queue.setSpecialCounts(queuedItem.sourceIdentifier(), AnalysisCache::SpecialCounts{1, 1});
    queue.setAccuracy(online.sourceIdentifier(), {55, 45});
    queue.setSpecialCounts(online.sourceIdentifier(), AnalysisCache::SpecialCounts{0, 3});

    // Library game: its status first, then the queue; the counts from its status only.
    EXPECT_EQ(rowAccuracy(knownItem, {&queue, &status}), (Pane::Accuracy{87.46, 64.0}));
    EXPECT_EQ(rowAccuracy(queuedItem, {&queue, &status}), (Pane::Accuracy{71, 72}));
    EXPECT_EQ(rowSpecialCounts(knownItem, {&queue, &status})->brilliant, 2);
    // The queue does hold counts of 1 and 1 for this game, so an empty answer proves that they are
    // ignored for a library game.
    EXPECT_FALSE(rowSpecialCounts(queuedItem, {&queue, &status}));
    // Online game: the queue only.
    EXPECT_EQ(rowAccuracy(online, {&queue, &status}), (Pane::Accuracy{55, 45}));
    EXPECT_EQ(rowSpecialCounts(online, {&queue, &status})->excellent, 3);
    // A null queue is accepted, and the status is not used in its place for an online game.
    EXPECT_FALSE(rowAccuracy(online, {nullptr, &status}));

    // One decimal, rounded: 87.46 gives 87.5. A zero accuracy is shown as a dash, not as a
    // percentage.
    EXPECT_EQ(Pane::accuracyText(87.46), "87.5 %");
    EXPECT_EQ(Pane::accuracyText(0), "—") << "a side that never moved";
    // A count of zero uses the short dash, not the long one that stands for a missing accuracy.
    EXPECT_EQ(Pane::countText(0), "–");
    EXPECT_EQ(Pane::countText(12), "12");
    EXPECT_EQ(Pane::classSymbol(MoveClassification::good), "•");
    EXPECT_EQ(Pane::classSymbol(MoveClassification::blunder), "??");
}

// Owns what the pane points to, so the pane has to go before the other members do. Tests call
// make() once their settings are in place, then either show(), which waits for the result, or
// setItem, to look at the moment before it arrives.
class PreviewPaneFixture : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    test::TempDir dir;
    LibraryAnalysisStatus status{dir.filePath("keys.json")};
    BatchAnalysisQueue queue;
    AppTooltips tooltips{settings};
    // Counted on the pane's reading thread.
    std::atomic<int> reads = 0;
    // Null until make() runs; show() uses it without a check, so make() has to come first.
    std::unique_ptr<Pane> pane;

    void SetUp() override {
        // Results travel to the main thread through this poster. A queued call runs when the event
        // loop turns, so nothing is published inside setItem itself, and a test has to wait or
        // process events to see it.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
    }
    void TearDown() override {
        // The loader captures the fixture and the services point at its members, so the pane is
        // destroyed while these and the poster still exist.
        pane.reset();
        mainThreadPoster().reset();
    }

    Pane& make() {
        pane = std::make_unique<Pane>(settings,
                                      Pane::Services{.tooltips = &tooltips,
                                                     .analysisStatus = &status,
                                                     .batchQueue = &queue,
                                                     .loader = [this](const QString& id, const QString& pgn) {
                                                         // Wraps the real loader with a counter, so that a
                                                         // test can tell a new read from a reused result.
                                                         ++reads;
                                                         return GamePreviewLoader::load(id, pgn);
                                                     }});
        pane->resize(280, 700);
        // Children of a hidden window report themselves as not visible, so the visibility checks
        // need the pane shown.
        pane->show();
        return *pane;
    }
    void show(const UnifiedGameItem& item) {
        // Compares with the count before the call instead of looking for a preview, so the wait
        // also ends for a game that cannot be read.
        const int before = pane->publishCount();
        pane->setItem(item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->publishCount() > before; }));
    }
    void giveAccuracy(const LibraryGame& game, Pane::Accuracy accuracy,
                      std::optional<AnalysisCache::SpecialCounts> specials = std::nullopt) {
        LibraryAnalysisStatus::KnownKeysScan scan;
        scan.working.accuracy.insert(game.id(), {accuracy.white, accuracy.black});
        // Without counts the game gets no entry, which is not the same as an entry of zeros.
        if (specials)
            scan.working.specials.insert(game.id(), *specials);
        status.publishKnownKeys(scan);
    }
    static QStringList texts(const QList<QLabel*>& labels) {
        QStringList out;
        for (const QLabel* l : labels)
            out << l->text();
        return out;
    }
};

TEST_F(PreviewPaneFixture, AnAnalysedGameShowsBoardCardCurveAndTable) {
    const QString pgn = analysedPGN;
    // The classes follow the moves: e4 best, e5 blunder, Nf3 best, Nc6 good. White thus has two
    // best moves, Black one blunder and one good move.
    storeRecord(pgn,
                {MoveClassification::best, MoveClassification::blunder, MoveClassification::best,
                 MoveClassification::good},
                {50, 55, 30, 62, 60});
    const LibraryGame game = libraryGame(pgn);
    giveAccuracy(game, {87.5, 41.25});
    Pane& p = make();
    p.setItem(UnifiedGameItem::local(game));
    // The header at once, the board once read.
    EXPECT_EQ(p.namesLabel().text(), "White — Black");
    EXPECT_EQ(p.resultLabel().text(), "1-0");
    // This does not race with the reader: no event has been processed since setItem, so a finished
    // read could not have been published yet.
    EXPECT_TRUE(p.placeholder().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.showsPreview(); }));
    EXPECT_FALSE(p.placeholder().isVisible());
    EXPECT_TRUE(p.board().isVisible());
    EXPECT_EQ(p.board().width(), p.board().height());
    // The 280 pixels given in make() less 24 leave a board of 256.
    EXPECT_EQ(p.board().width(), 280 - 24);
    // The caption counts full moves: four half-moves make two.
    EXPECT_EQ(p.captionLabel().text(), "Position finale — 2 coups");
    ASSERT_TRUE(p.board().inputs().lastMove);
    // Squares are numbered from a1 = 0, rank by rank: c6 is 5 * 8 + 2 = 42.
    EXPECT_EQ(p.board().inputs().lastMove->second, 42); // c6
    EXPECT_EQ(p.board().inputs().boardTheme, BoardTheme::brown);

    ASSERT_TRUE(p.card().isVisible());
    EXPECT_EQ(p.whiteAccuracy().text(), "87.5 %");
    // 41.25 lies exactly between two decimals and goes up to 41.3.
    EXPECT_EQ(p.blackAccuracy().text(), "41.3 %");
    ASSERT_TRUE(p.curve());
    EXPECT_EQ(p.curve()->height(), 46);
    // Only the classes played, in display order; "–" for a side without one.
    const auto rows = p.classRows();
    ASSERT_EQ(rows.size(), 3);
    // A row holds the symbol, the name, White's count and Black's count.
    EXPECT_EQ(texts(rows[0]), QStringList({"★", "Meilleur", "2", "–"}));
    EXPECT_EQ(texts(rows[1]), QStringList({"•", "Bon", "–", "1"}));
    EXPECT_EQ(texts(rows[2]), QStringList({"??", "Gaffe", "–", "1"}));
    EXPECT_FALSE(p.specialChips().isVisible());

    // Re-selecting the game reads nothing.
    EXPECT_EQ(reads, 1);
    // A new item built from the same game: the pane has to recognise the game, not the object.
    p.setItem(UnifiedGameItem::local(game));
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.showsPreview());
    EXPECT_EQ(reads, 1);
}

// The header reads on the pane in either scheme, through a switch both ways.
TEST_F(PreviewPaneFixture, TheHeaderReadsInBothSchemesAndFollowsASwitch) {
    Pane& p = make();
    LibraryGame game(QUuid::createUuid(), std::nullopt, {}, "Ding, Liren", "Anastasian, Ashot", std::nullopt,
                     std::nullopt, std::nullopt, "1-0", std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, "1. e4 *",
                     QDateTime::currentDateTimeUtc(), std::nullopt);
    show(UnifiedGameItem::local(game));
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
        takeColorScheme(&p, scheme);
        QCoreApplication::processEvents();
        // The contrast is measured on the pixels really painted, so a label that kept its old
        // colour after a switch is caught. Label positions are mapped to the pane because the
        // picture covers all of it.
        const QImage shot = p.grab().toImage();
        for (QLabel* label : {&p.namesLabel(), &p.resultLabel()})
            EXPECT_GE(test::inkContrast(shot, QRect(label->mapTo(&p, QPoint()), label->size()),
                                        Palette::surface.resolve(scheme)),
                      4.5)
                << (scheme == ColorScheme::light ? "light " : "dark ") << label->text().toStdString();
    }
}

// All the steps use one pane, so each also checks that what the previous game showed has been
// taken away.
TEST_F(PreviewPaneFixture, TheCardNeedsAFigureAndTheTableACompleteRecord) {
    Pane& p = make();
    // Unanalysed: no card at all.
    const LibraryGame plain = libraryGame("[White \"White\"]\n[Black \"Black\"]\n\n1. d4 d5 *");
    show(UnifiedGameItem::local(plain));
    EXPECT_TRUE(p.showsPreview());
    EXPECT_FALSE(p.card().isVisible());

    // Known to the stores without a stored record: the figures and the chips only.
    giveAccuracy(plain, {90, 80}, AnalysisCache::SpecialCounts{2, 0});
    // No item is set again: publishing the new status is enough to bring up the card of the game
    // already shown.
    EXPECT_TRUE(p.card().isVisible());
    EXPECT_TRUE(p.accuracyRow().isVisible());
    EXPECT_FALSE(p.curve());
    EXPECT_FALSE(p.classTable().isVisible());
    EXPECT_TRUE(p.specialChips().isVisible());
    const auto chips = p.specialChips().findChildren<QLabel*>();
    // Both chips exist whatever the counts are. With 2 and 0 the first is visible and the second
    // hidden.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0]->isVisible());
    EXPECT_TRUE(chips[0]->text().contains("‼"));
    EXPECT_FALSE(chips[1]->isVisible());

    // A one-value history draws no curve.
    const QString pgn = "[White \"A\"]\n[Black \"B\"]\n\n1. c4 *";
    storeRecord(pgn, {MoveClassification::book}, {50});
    const UnifiedGameItem online = onlineItem("o1", pgn);
    queue.setAccuracy(online.sourceIdentifier(), {70, 60});
    show(online);
    EXPECT_TRUE(p.card().isVisible());
    EXPECT_FALSE(p.curve());
    EXPECT_TRUE(p.classTable().isVisible());
    // The names come from the item, not from the tags A and B in its text.
    EXPECT_EQ(p.namesLabel().text(), "Alice — Bob");

    // Unreadable: header and placeholder only.
    show(onlineItem("broken", "[White \"x\"\n1. Zz9 {"));
    // A failed read is published too, otherwise show() would have timed out.
    EXPECT_FALSE(p.showsPreview());
    EXPECT_TRUE(p.placeholder().isVisible());
    EXPECT_FALSE(p.card().isVisible());
}

TEST_F(PreviewPaneFixture, QuickSelectionsPublishOnlyTheLast) {
    Pane& p = make();
    const LibraryGame first = libraryGame("1. e4 *");
    const LibraryGame second = libraryGame("1. d4 Nf6 *");
    p.setItem(UnifiedGameItem::local(first));
    p.setItem(UnifiedGameItem::local(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.publishCount() == 1; }));
    // The first game was not even read, as opposed to being read and then thrown away.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(p.loaded()->apercu.id, UnifiedGameItem::local(second).id());
    EXPECT_EQ(p.captionLabel().text(), "Position finale — 1 coup");
    // Clearing the item takes effect at once; no event is processed before the checks.
    p.setItem(std::nullopt);
    EXPECT_TRUE(p.namesLabel().text().isEmpty());
    EXPECT_FALSE(p.board().isVisible());
}

TEST_F(PreviewPaneFixture, FlipButtonTurnsEveryBoardOver) {
    // A stored theme name that matches nothing falls back to the brown board.
    settings.setValue("tessalt.board.theme", "no such theme");
    Pane& p = make();
    show(UnifiedGameItem::local(libraryGame("1. e4 *")));
    EXPECT_EQ(p.board().inputs().boardTheme, BoardTheme::brown);
    QToolButton& flip = p.flipButton();
    EXPECT_EQ(flip.accessibleName(), "Retourner l'échiquier (Noirs en bas)");
    EXPECT_FALSE(p.board().inputs().flipped);
    QTest::mouseClick(&flip, Qt::LeftButton);
    // The click is kept in the settings, not only in the pane, and the board follows.
    EXPECT_TRUE(settings.boolean("parties.apercuRetourne", false));
    EXPECT_TRUE(p.board().inputs().flipped);
    EXPECT_EQ(flip.accessibleName(), "Remettre les Blancs en bas");
    // The next game shows flipped too.
    show(UnifiedGameItem::local(libraryGame("1. c4 *")));
    EXPECT_TRUE(p.board().inputs().flipped);
    // A theme change reaches the board already shown, without a new item.
    settings.setValue("tessalt.board.theme", "marble");
    EXPECT_EQ(p.board().inputs().boardTheme, BoardTheme::marble);
}

} // namespace
} // namespace corvane
