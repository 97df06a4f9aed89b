/*
 * Tests the report's opening and move list pages, its critical position pages and the page shown
 * when there are none. Pure results such as numbering, column ranges and captions are compared
 * directly. Layout is checked by painting a page inside its PDFPageChrome and probing pixels at
 * places worked out from the same content rectangle, with pixels() turning points into image
 * coordinates. The last test sends all three kinds of page through a real PDF and keeps the output
 * for people to look at.
 */
#include "ReportSupport.h"

#include "app/board/MiniBoardView.h"
#include "app/look/MoveClassificationColors.h"
#include "app/report/CriticalPositionPage.h"
#include "app/report/OpeningPage.h"
#include "app/report/PDFDocument.h"
#include "app/report/PDFPageChrome.h"
#include "app/report/ReportPage.h"
#include "app/report/ReportText.h"
#include "core/model/NotationStyle.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace corvane {
namespace {

using namespace test;
using C = MoveClassification;

// For valid names only: the result of the parse is dereferenced without a check.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// No value removes the key, which is how a case asks for the default notation. This changes the
// shared settings, so the calling test holds a ScopedSettings.
void setNotation(const std::optional<QString>& value) {
    const QString key = QString::fromLatin1(NotationStyle::settingsKey);
    if (value)
        Settings::shared().setValue(key, *value);
    else
        Settings::shared().remove(key);
}

PDFReportContext sampleContext() {
    return {QStringLiteral("Kasparov, Garry"), QStringLiteral("Topalov, Veselin"), QStringLiteral("1-0"),
            QStringLiteral("1999.01.20"), QStringLiteral("Hoogovens")};
}

// Paints the content as it appears in a report, within header and footer, so that ink spilling out
// of the content area shows up in the image.
QImage framed(const ReportPagePainter& content, int number = 1, int total = 1) {
    const PDFPageChrome chrome(sampleContext(), number, total, content);
    return renderReportImage([&](QPainter& p, const QRectF& r) { chrome.paint(p, r); });
}

// The area framed() hands to its content, taken from the same chrome and context; positions
// computed from it therefore line up with the rendered image.
QRectF contentRect() {
    return PDFPageChrome(sampleContext(), 1, 1, {}).contentRect(ReportPageGeometry::frame);
}

// The images have two pixels to the point. QRect's corners are both inside it, hence the - 1:
// points 10 to 20 become pixels 20 to 39, which is 20 pixels wide.
QRect pixels(const QRectF& points) {
    return QRect(QPoint(int(points.left() * 2), int(points.top() * 2)),
                 QPoint(int(points.right() * 2) - 1, int(points.bottom() * 2) - 1));
}

TEST(OpeningPage, OpeningLineNumbersFromTheOriginInTheChosenLetters) {
    ScopedSettings scoped;
    struct Case {
        std::optional<QString> setting;
        DocumentPly::Origin origin;
        QStringList moves;
        QString expected;
    };
    const QStringList ruyLopez{"e4", "e5", "Nf3", "Nc6", "Bb5"};
    // The cases cover the letters and the numbering. Without a setting, or with an unknown one,
    // French letters are used (N becomes C, B becomes F, Q becomes D), and a promotion is
    // translated as well, d8=Q to d8=D. A line that starts with Black at move 12 opens with
    // "12..." and goes on to 13 for White. No moves give an empty text.
    const Case cases[] = {
        {std::nullopt, {}, ruyLopez, QStringLiteral("1. e4 e5 2. Cf3 Cc6 3. Fb5")},
        {QStringLiteral("english"), {}, ruyLopez, QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5")},
        {QStringLiteral("french"),
         {chess::Color::black, 12},
         {"Nf6", "Bb5"},
         QStringLiteral("12... Cf6 13. Fb5")},
        {QStringLiteral("klingon"),
         {},
         {"e4", "d5", "exd5", "Qxd5", "d8=Q"},
         QStringLiteral("1. e4 d5 2. exd5 Dxd5 3. d8=D")},
        {std::nullopt, {}, {}, QString()},
    };
    for (const Case& c : cases) {
        setNotation(c.setting);
        OpeningPage page;
        page.origin = c.origin;
        page.openingMovesSAN = c.moves;
        EXPECT_EQ(page.openingLineText(), c.expected);
    }
}

TEST(OpeningPage, ThreeColumnsOfCeilingThirds) {
    using R = std::array<std::pair<int, int>, 3>;
    // Half-open ranges, each column taking the count divided by three and rounded up, and stopping
    // at the end of the list. 61 pairs give 21, 21 and 19; 4 pairs give 2, 2 and an empty third
    // column, so short lists fill from the left.
    const std::pair<int, R> cases[] = {
        {60, R{{{0, 20}, {20, 40}, {40, 60}}}}, {61, R{{{0, 21}, {21, 42}, {42, 61}}}},
        {4, R{{{0, 2}, {2, 4}, {4, 4}}}},       {1, R{{{0, 1}, {1, 1}, {1, 1}}}},
        {0, R{{{0, 0}, {0, 0}, {0, 0}}}},
    };
    for (const auto& [n, ranges] : cases)
        EXPECT_EQ(OpeningPage::columnRanges(n), ranges) << n;
}

TEST(OpeningPage, CountersHeadingsAndLegendFollowThePage) {
    OpeningPage page;
    EXPECT_FALSE(page.hasCriticalMove());
    EXPECT_EQ(page.pageCounter(), QString());
    page.pairs = {{1, "e4", C::best, "e5", C::book, {}, {}},
                  {2, "Nf3", C::excellent, std::nullopt, {}, {}, {}}};
    EXPECT_FALSE(page.hasCriticalMove()); // good classes make no dot, nor a legend
    EXPECT_FALSE(page.layout(contentRect()).legendTop);
    // One inaccuracy by either side is enough: the page now counts as having a critical move, and
    // the layout reserves a place for the legend.
    page.pairs[1].whiteClassification = C::inaccuracy;
    EXPECT_TRUE(page.hasCriticalMove());
    EXPECT_TRUE(page.layout(contentRect()).legendTop);
    page.pageNumber = 2;
    page.pageTotal = 2;
    page.isFirstPage = false;
    EXPECT_EQ(page.pageCounter(), QStringLiteral("Page 2 / 2"));
    EXPECT_EQ(page.listHeading(), QStringLiteral("Tous les coups (suite)"));
}

// Fills a list with wide moves. Black's are all mistakes, so any non-empty list brings out the
// legend, while White has a blunder on the first pair and every seventh after it and no class
// elsewhere. firstNumber lets a later page continue the numbering.
std::vector<MoveListPair> manyPairs(int n, int firstNumber = 1) {
    std::vector<MoveListPair> pairs;
    for (int i = 0; i < n; ++i)
        pairs.push_back({firstNumber + i, "Qxh7+", i % 7 == 0 ? std::optional(C::blunder) : std::nullopt,
                         "Kxh7", C::mistake, i % 7 == 0 ? std::optional(118) : std::nullopt,
                         std::optional(119)});
    return pairs;
}

// Compares a continuation page of 120 pairs, 40 to a column, with a first page whose 60 pairs, 20
// to a column, share the space with the opening block. Both carry a legend, which makes them the
// tightest cases.
TEST(OpeningPage, FullPagesStayInsideTheContentArea) {
    const QRectF rect = contentRect();
    OpeningPage later;
    later.isFirstPage = false;
    later.pageNumber = 2;
    later.pageTotal = 3;
    later.pairs = manyPairs(120, 61);
    OpeningPage first;
    first.pageTotal = 3;
    // Each of the twelve spaces is replaced once, giving the name twelve times in a row, far
    // longer than the block can show.
    first.eco = ECOEntry{QStringLiteral("C65"),
                         QString(12, u' ').replace(u' ', QStringLiteral("Défense Berlinoise "))};
    first.openingMovesSAN = QStringList{"e4",   "e5", "Nf3", "Nc6",  "Bb5",  "Nf6",  "O-O",
                                        "Nxe4", "d4", "Nd6", "Bxc6", "dxc6", "dxe5", "Nf5"};
    first.pairs = manyPairs(60);
    for (const OpeningPage* page : {&later, &first}) {
        const OpeningPage::Layout layout = page->layout(rect);
        ASSERT_TRUE(layout.legendTop);
        // At least 6 points stay free between the list and the legend. The 0.01 only absorbs
        // floating-point rounding.
        EXPECT_LE(layout.contentBottom + 6, *layout.legendTop + 0.01);
        EXPECT_LE(*layout.legendTop + ReportText::lineHeight(ReportText::font(9)), rect.bottom() + 0.01);
    }
    // The long name is held to two lines: the opening block ends with the diagram.
    OpeningPage onlyOpening = first;
    // With no pairs, contentBottom is the end of the opening block: the title's line, a gap of 14
    // and 180 more. A name running on past the diagram would push it lower.
    onlyOpening.pairs.clear();
    EXPECT_DOUBLE_EQ(onlyOpening.layout(rect).contentBottom,
                     rect.top() + ReportText::lineHeight(ReportText::font(22, QFont::Bold)) + 14 + 180);
}

// A critical position with every part filled in; tests copy it and take away what they want
// absent. Ply 23 goes with move 12 for White, since 11 full moves make 22 plies.
CriticalPositionData blunder() {
    CriticalPositionData d;
    d.ply = 23;
    d.moveNumberText = QStringLiteral("12. Cf3");
    d.classification = C::blunder;
    // The position before the move, so the knight still stands on g1 and f3 is empty although
    // lastMove ends there.
    d.positionBefore =
        *chess::Position::fromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 4 4");
    d.lastMove = {{sq("g1"), sq("f3")}};
    d.winPercentBefore = 72.4;
    d.winPercentAfter = 31.6;
    d.bestMoveDisplay = QStringLiteral("Dh5");
    d.bestMoveSquares = {{sq("d1"), sq("h5")}};
    d.engineLineDisplay = {"Dh5", "Cxh5", "Fxf7+", "Re7", "Fxc6"};
    d.whoseMove = QStringLiteral("Blancs");
    d.isUserMove = true;
    return d;
}

TEST(CriticalPositionPage, FiguresBadgeLegendAndNotes) {
    auto texts = [](double before, double after) {
        QStringList out;
        for (const auto& f : CriticalPositionBlock::evaluationFigures(before, after))
            out << f.caption + u'=' + f.value;
        return out;
    };
    // The difference is rounded after subtracting: 31.6 - 72.4 = -40.8 gives -41, although the two
    // rounded figures, 72 and 32, are 40 apart. A zero change carries a plus sign.
    EXPECT_EQ(texts(72.4, 31.6), (QStringList{"Éval. avant=72%", "Éval. après=32%", "\u0394=-41%"}));
    EXPECT_EQ(texts(50, 50).last(), QStringLiteral("\u0394=+0%"));
    EXPECT_EQ(CriticalPositionBlock::badgeText(C::blunder), QStringLiteral("GAFFE"));
    EXPECT_EQ(CriticalPositionBlock::badgeText(C::inaccuracy), QStringLiteral("IMPRÉCISION"));

    CriticalPositionBlock block{blunder()};
    EXPECT_EQ(block.legendItems(), (QStringList{"Coup joué", "Meilleur coup"}));
    // Without squares for the best move there is no arrow to explain, so its legend item goes too.
    block.data.bestMoveSquares.reset();
    EXPECT_EQ(block.legendItems(), QStringList{"Coup joué"});
    // A note of nothing but spaces, tabs and line breaks counts as no note; line breaks around
    // real text do not hide it.
    const std::pair<std::optional<QString>, bool> notes[] = {{std::nullopt, false},
                                                             {QString(), false},
                                                             {QStringLiteral("  \n\t\n "), false},
                                                             {QStringLiteral("\nFort.\n"), true}};
    for (const auto& [note, shown] : notes) {
        block.data.coachNote = note;
        EXPECT_EQ(block.showsNote(), shown);
    }
}

TEST(CriticalPositionPage, OneDividerBetweenTwoBlocksAndMarksOnTheBoard) {
    const QRectF rect = contentRect();
    EXPECT_TRUE(CriticalPositionPage{{blunder()}}.dividerTops(rect).empty());
    CriticalPositionData second = blunder();
    second.classification = C::mistake;
    second.bestMoveSquares.reset();
    const CriticalPositionPage page{{blunder(), second}};
    ASSERT_EQ(page.dividerTops(rect).size(), 1u);

    const QImage image = framed([&](QPainter& p, const QRectF& r) { page.paint(p, r); });
    // The badge's colour in the first header.
    EXPECT_TRUE(anyPixel(image, pixels(QRectF(rect.left(), rect.top(), rect.width(), 20)),
                         reportColor(C::blunder), 2));
    // The best move's arrow crosses the way from d1 to h5 in green.
    const double headerHeight = 8 + std::max(ReportText::lineHeight(ReportText::font(16, QFont::DemiBold)),
                                             ReportText::lineHeight(ReportText::font(10, QFont::Bold)) + 6);
    const QPointF boardOrigin(rect.left(), rect.top() + headerHeight);
    const QPointF from = MiniBoardView::squareCenter(sq("d1"), false, 220);
    const QPointF to = MiniBoardView::squareCenter(sq("h5"), false, 220);
    // Halfway from d1 to h5 is the centre of f3, an empty square where the played move also ends.
    // Green there shows that the best move's arrow is visible over whatever marks that move.
    const QColor arrow = image.pixelColor(((boardOrigin + (from + to) / 2) * 2).toPoint());
    // Asking green to exceed both other channels rules out white, grey and black, which a simple
    // brightness test would let through.
    EXPECT_GT(arrow.green(), arrow.red() + 40);
    EXPECT_GT(arrow.green(), arrow.blue() + 40);
    // The divider lies across the page, between the blocks.
    const double divider = page.dividerTops(rect).front();
    // A probe one pixel wide and two high, one point of the page, at the middle of its width where
    // a full-width line must pass.
    EXPECT_FALSE(allWhite(image, QRect(int(rect.center().x() * 2), int(divider * 2), 1, 2)));
}

// Two blocks each with a note of 2000 characters or more cannot fit, so the text has to be cut at
// the content's bottom.
TEST(CriticalPositionPage, LongNoteStopsAboveTheFooter) {
    CriticalPositionData d = blunder();
    QString note;
    while (note.size() < 2000)
        note += QStringLiteral("Le cavalier abandonne la défense de h7 et la dame blanche entre en jeu. ");
    d.coachNote = note;
    const CriticalPositionPage page{{d, d}};
    const QImage image = framed([&](QPainter& p, const QRectF& r) { page.paint(p, r); });
    const QRectF rect = contentRect();
    // Between the content's bottom and the footer's rule: 14 points of white.
    EXPECT_TRUE(allWhite(image, pixels(QRectF(rect.left(), rect.bottom() + 1, rect.width(), 12))));
    // The other half of the check: to the right of the 220-point board, with 20 points to spare,
    // there must be ink in the last 40 points. A note dropped altogether would pass the first
    // check but not this one.
    EXPECT_FALSE(
        allWhite(image, pixels(QRectF(rect.left() + 240, rect.bottom() - 40, rect.width() - 240, 40))));
}

TEST(EmptyCriticalsPage, MessageCentredInTheContent) {
    const QRectF rect = contentRect();
    const QImage image = framed([](QPainter& p, const QRectF& r) { EmptyCriticalsPage{}.paint(p, r); });
    // One point is trimmed at top and bottom so that ink lying on the content's edges does not
    // stretch the box. What remains is the message and its seal, whose centre is halved back into
    // points for the comparison.
    const QRect ink = inkBox(image, pixels(rect.adjusted(0, 1, 0, -1)));
    ASSERT_TRUE(ink.isValid());
    EXPECT_NEAR(ink.center().x() / 2.0, rect.center().x(), 2);
    EXPECT_NEAR(ink.center().y() / 2.0, rect.center().y(), 2);
    // The seal in the colour of a best move.
    EXPECT_TRUE(anyPixel(image, ink, QColor(61, 121, 46), 3));
}

TEST(ReportPages, ListAndCriticalPagesWrittenForReviewers) {
    ScopedSettings scoped;
    OpeningPage first;
    first.eco = ECOEntry{QStringLiteral("C65"), QStringLiteral("Partie espagnole, défense Berlinoise")};
    first.openingMovesSAN = QStringList{"e4",   "e5", "Nf3", "Nc6",  "Bb5",  "Nf6",  "O-O",
                                        "Nxe4", "d4", "Nd6", "Bxc6", "dxc6", "dxe5", "Nf5"};
    first.diagramPosition =
        *chess::Position::fromFen("r1bqkb1r/ppp2ppp/2p5/4Pn2/8/5N2/PPP2PPP/RNBQ1RK1 w kq - 1 8");
    first.pageTotal = 2;
    first.pairs = manyPairs(60);
    // Replaces the blunder of the first pair with book moves; others remain further down, at pairs
    // 8, 15 and so on, so the page keeps its legend. The last pair then loses Black's move, as in
    // a game that ends on White's.
    first.pairs[0] = {1, "e4", C::book, "e5", C::book, {}, {}};
    first.pairs[59].blackSAN.reset();
    OpeningPage second = first;
    second.isFirstPage = false;
    second.pageNumber = 2;
    second.openingMovesSAN.reset();
    // Only good classes here, so this page has no legend. The blank foot checked at the end
    // depends on it.
    second.pairs = {{61, "Kg2", C::best, "Rd8", C::good, {}, {}},
                    {62, "h4", C::excellent, std::nullopt, {}, {}, {}}};
    CriticalPositionData note = blunder();
    note.coachNote = QStringLiteral("Cf3 laisse h7 sans défense : Dh5 gagnait du matériel.");
    CriticalPositionData black = blunder();
    black.moveNumberText = QStringLiteral("14... Txe4");
    black.classification = C::missed;
    black.whoseMove = QStringLiteral("Noirs");
    black.bestMoveSquares.reset();
    black.engineLineDisplay.clear();

    const PDFReportContext context = sampleContext();
    // The painters refer to the pages above by reference, so those must not go away before the
    // loop below has drawn them.
    std::vector<ReportPagePainter> contents = {
        [&](QPainter& p, const QRectF& r) { first.paint(p, r); },
        [&](QPainter& p, const QRectF& r) { second.paint(p, r); },
        [&](QPainter& p, const QRectF& r) {
            CriticalPositionPage{{note, black}}.paint(p, r);
        },
        [](QPainter& p, const QRectF& r) { EmptyCriticalsPage{}.paint(p, r); },
    };
    PDFDocument document;
    for (int i = 0; i < int(contents.size()); ++i) {
        // Numbered 2 to 5 of 5, as if a first page came before them, while the insertion index
        // still starts at 0.
        const PDFPageChrome chrome(context, i + 2, 5, contents[std::size_t(i)]);
        document.insertPage(renderReportPage([&](QPainter& p, const QRectF& r) { chrome.paint(p, r); }), i);
    }
    const QString pdf = screenshotPath(QStringLiteral("report-pages.pdf"));
    ASSERT_TRUE(document.write(pdf));
    // 144 dots per inch is two pixels to the point, the scale pixels() assumes. These images stay
    // on disk for reviewers; the checks below use their own rasterised copies.
    ASSERT_TRUE(runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"), pdf,
                         screenshotPath(QStringLiteral("report-pages"))})
                    .ok);
    const std::vector<QImage> pages = rasterise(pdf);
    ASSERT_EQ(pages.size(), 4u);
    // The first list page's legend carries the blunder's colour at its foot.
    const QRectF rect = contentRect();
    EXPECT_TRUE(anyPixel(pages[0], pixels(QRectF(rect.left(), rect.bottom() - 12, 100, 12)),
                         reportColor(C::blunder), 6));
    EXPECT_TRUE(allWhite(pages[1], pixels(QRectF(rect.left(), rect.bottom() - 12, rect.width(), 12))));
}

} // namespace
} // namespace corvane
