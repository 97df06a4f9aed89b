/*
 * Checks how the report's opening page and the frame around it turn game data into rows, colours
 * and pixels. Texts and colours are asked of OverviewPage directly, while layout is judged by
 * rendering to a bitmap and inspecting it. Report images hold two pixels per point, so pixels()
 * converts layout rectangles before the search for ink or white. The last test sends a page
 * through PDFDocument and an outside rasteriser at that same scale, so the same conversion serves
 * there.
 */
#include "ReportSupport.h"

#include "app/board/EvalSparklineView.h"
#include "app/look/ReportPalette.h"
#include "app/report/OverviewPage.h"
#include "app/report/PDFDocument.h"
#include "app/report/PDFPageChrome.h"
#include "app/report/ReportPage.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>

#include <limits>

namespace corvane {
namespace {

using namespace test;

QImage framedPage(const PDFPageChrome& chrome) {
    return renderReportImage([&](QPainter& p, const QRectF& r) { chrome.paint(p, r); });
}

// Bitmap pixels of a rectangle in points.
QRect pixels(const QRectF& points) {
    // Two pixels per point, and QRect's corner constructor includes its second corner, hence the
    // -1: points 10 to 20 become pixels 20 to 39, twenty in all.
    return QRect(QPoint(int(points.left() * 2), int(points.top() * 2)),
                 QPoint(int(points.right() * 2) - 1, int(points.bottom() * 2) - 1));
}

TEST(ReportFrame, GoldRuleUnderTheHeaderAndALongPlayersLineStaysOnItsRow) {
    const QRectF frame = ReportPageGeometry::frame;
    PDFReportContext shortNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1-0"),
                                QStringLiteral("2024.01.01"), QStringLiteral("Open")};
    PDFReportContext longNames = shortNames;
    // Two hundred wide letters a side cannot fit across a 595-point sheet, so the header has to
    // shorten its line.
    longNames.whiteName = QString(200, u'W');
    longNames.blackName = QString(200, u'N');
    const PDFPageChrome a(shortNames, 1, 1, {}), b(longNames, 1, 1, {});
    EXPECT_EQ(a.ruleRect(frame), b.ruleRect(frame));
    EXPECT_EQ(a.contentRect(frame), b.contentRect(frame));

    const QImage image = framedPage(b);
    const QRectF rule = b.ruleRect(frame);
    // Column 595 is the middle of the 1190-pixel sheet; the rule's vertical centre is doubled from
    // points to find its row.
    EXPECT_TRUE(near(image.pixelColor(595, int(rule.center().y() * 2)), QColor(231, 211, 145), 4));
    // Nothing between the header row and the rule, nor in the side margins.
    EXPECT_TRUE(allWhite(image, pixels(QRectF(frame.left(), rule.top() - 6, frame.width(), 6))));
    EXPECT_TRUE(allWhite(image, pixels(QRectF(frame.right(), frame.top(), 40, 40))));
    // The cut line leaves the gap after the brand white: a run of at least
    // 11 points of empty columns across the header row.
    const QRect header =
        pixels(QRectF(frame.left() + 28, frame.top(), frame.width() - 28, rule.top() - frame.top()));
    // An inked column sets the run back to zero. Eleven points are 22 pixels, so the bound of 20
    // leaves two for softened glyph edges.
    int run = 0, longest = 0;
    for (int x = header.left(); x <= header.right(); ++x) {
        run = allWhite(image, QRect(x, header.top(), 1, header.height())) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 20);
    // A line that was not drawn at all would also leave a long white run; ink in the row's last
    // pixels shows that the text is there and reaches the right edge.
    EXPECT_FALSE(allWhite(image, QRect(header.right() - 20, header.top(), 20, header.height())));
}

TEST(OverviewPage, ReaderRowAndRatings) {
    OverviewPage page;
    page.whiteName = QStringLiteral("W");
    page.blackName = QStringLiteral("B");
    page.whiteElo = QString();
    page.blackElo = QStringLiteral("2150");
    // Only a side that is one of the user's accounts is marked; neither, none.
    for (const std::optional<chess::Color> user :
         {std::optional(chess::Color::white), std::optional(chess::Color::black),
          std::optional<chess::Color>()}) {
        page.userSide = user;
        const auto rows = page.playerRows();
        EXPECT_EQ(rows[0].label, QStringLiteral("Blancs"));
        EXPECT_EQ(rows[1].label, QStringLiteral("Noirs"));
        // An empty optional equals no colour, so on the third pass both comparisons are false and
        // neither row may be marked.
        EXPECT_EQ(rows[0].isUser, user == chess::Color::white);
        EXPECT_EQ(rows[1].isUser, user == chess::Color::black);
        EXPECT_EQ(rows[0].ratingText, QString());
        EXPECT_EQ(rows[1].ratingText, QStringLiteral("(2150)"));
    }
    page.blackElo.reset();
    EXPECT_EQ(page.playerRows()[1].ratingText, QString());
}

TEST(OverviewPage, FactsInOrderWithOptionalEventAndOpening) {
    using Facts = std::vector<std::pair<QString, QString>>;
    // An event that is "?", empty or absent gives no row, while an unknown date keeps its own,
    // unlike in PDFPageChrome::subtitleLine. The opening row takes whichever of name and code
    // exist, the code in parentheses even when alone, and disappears when both are absent.
    struct Case {
        std::optional<QString> event;
        std::optional<QString> name;
        std::optional<QString> code;
        Facts expected;
    };
    const QString r = QStringLiteral("Résultat"), e = QStringLiteral("Événement"), d = QStringLiteral("Date"),
                  o = QStringLiteral("Ouverture");
    const Case cases[] = {
        {QStringLiteral("?"), std::nullopt, std::nullopt, {{r, "1-0"}, {d, "????.??.??"}}},
        {QString(),
         QStringLiteral("Sicilienne"),
         std::nullopt,
         {{r, "1-0"}, {d, "????.??.??"}, {o, "Sicilienne"}}},
        {QStringLiteral("Open"),
         std::nullopt,
         QStringLiteral("B20"),
         {{r, "1-0"}, {e, "Open"}, {d, "????.??.??"}, {o, "(B20)"}}},
        {std::nullopt,
         QStringLiteral("Sicilienne"),
         QStringLiteral("B20"),
         {{r, "1-0"}, {d, "????.??.??"}, {o, "Sicilienne (B20)"}}},
    };
    for (const Case& c : cases) {
        OverviewPage page;
        page.result = QStringLiteral("1-0");
        page.gameDate = QStringLiteral("????.??.??");
        page.event = c.event;
        page.openingName = c.name;
        page.openingCode = c.code;
        Facts got;
        for (const auto& f : page.facts())
            got.emplace_back(f.caption, f.value);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(OverviewPage, AccuracyColoursFromEightyDown) {
    // Each bound belongs to the band above it: 80 is still green and 79.99 is not, 40 is still
    // brown and 39.99 is red. NaN compares false with any bound and is expected in the lowest
    // band.
    const std::pair<double, QColor> cases[] = {
        {100, QColor(44, 123, 48)},   {80, QColor(44, 123, 48)},
        {79.99, QColor(92, 116, 43)}, {60, QColor(92, 116, 43)},
        {40, QColor(150, 97, 22)},    {39.99, QColor(210, 34, 34)},
        {0, QColor(210, 34, 34)},     {std::numeric_limits<double>::quiet_NaN(), QColor(210, 34, 34)},
    };
    for (const auto& [accuracy, color] : cases)
        EXPECT_EQ(OverviewPage::accuracyColor(accuracy).rgb(), color.rgb()) << accuracy;
    EXPECT_EQ(OverviewPage::accuracyText(87.26), QStringLiteral("87.3%"));
    EXPECT_EQ(OverviewPage::accuracyText(40), QStringLiteral("40.0%"));
}

TEST(OverviewPage, NineClassRowsWithoutBookOrForced) {
    using C = MoveClassification;
    EXPECT_EQ(OverviewPage::listedClasses(),
              (std::vector<C>{C::brilliant, C::excellent, C::best, C::great, C::good, C::inaccuracy,
                              C::mistake, C::missed, C::blunder}));
}

TEST(OverviewPage, SparklineDrawsCurveAndDotsFromTwoValuesOnly) {
    const EvalSparklineView::Colors colors{Qt::black, QColor(255, 0, 255), Qt::white, Qt::gray};
    // The picture has exactly the size of the painted rectangle, at one pixel per unit, so
    // pointAt() for 400 by 84 gives pixel positions directly.
    auto draw = [&](std::vector<double> history) {
        QImage image(400, 84, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        EvalSparklineView::paint(painter, QRectF(0, 0, 400, 84), history, {0, 1}, colors, QFont());
        return image;
    };
    const QRect body(20, 0, 380, 84); // clear of the "+" and "−" marks
    // A curve needs two values: an empty history and a lone 70 must show neither gold nor magenta.
    for (const auto& history : {std::vector<double>{}, std::vector<double>{70}}) {
        const QImage image = draw(history);
        EXPECT_FALSE(anyPixel(image, body, ReportPalette::pdfGold, 40)) << history.size();
        EXPECT_FALSE(anyPixel(image, body, QColor(255, 0, 255), 40)) << history.size();
    }
    const std::vector<double> three{30, 70, 50};
    const QImage drawn = draw(three);
    EXPECT_TRUE(anyPixel(drawn, body, QColor(255, 0, 255), 10));
    // Index 1 is the value 70. Gold must lie exactly there, so paint() and pointAt() have to agree
    // on the geometry.
    EXPECT_TRUE(near(drawn.pixelColor(EvalSparklineView::pointAt(three, 1, 400, 84).toPoint()),
                     ReportPalette::pdfGold, 8));
}

TEST(OverviewPage, FixtureWrittenForReviewers) {
    const OverviewPage overview = sampleOverview();
    const PDFPageChrome chrome(
        {overview.whiteName, overview.blackName, overview.result, overview.gameDate, overview.event}, 1, 5,
        [&](QPainter& p, const QRectF& r) { overview.paint(p, r); });
    PDFDocument document;
    document.insertPage(renderReportPage([&](QPainter& p, const QRectF& r) { chrome.paint(p, r); }), 0);
    const QString pdf = screenshotPath(QStringLiteral("report-overview.pdf"));
    ASSERT_TRUE(document.write(pdf));
    const QString png = screenshotPath(QStringLiteral("report-overview"));
    // 144 dots per inch is two pixels per point, so a 595 by 842 point page comes out at 1190 by
    // 1684 and pixels() still applies. With -singlefile the tool adds .png but no page number to
    // the name it is given.
    ASSERT_TRUE(
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png})
            .ok);
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_EQ(page.size(), QSize(1190, 1684));
    // The accuracy values keep their colours through the PDF.
    const QRect content = pixels(chrome.contentRect(ReportPageGeometry::frame));
    EXPECT_TRUE(anyPixel(page, content, QColor(44, 123, 48), 6));
    EXPECT_TRUE(anyPixel(page, content, QColor(92, 116, 43), 6));
}

} // namespace
} // namespace corvane
