/*
 * Checks what report pages share: the header and footer texts, the A4 sheet rendered at two pixels
 * per point, the packed form in which pages are kept, and the PDF file written from them. A page
 * painter goes through renderReportImage() for direct pixel checks, or through renderReportPage()
 * into a PDFDocument, whose file is then read back by pdfinfo, qpdf and a rasteriser. Those
 * command-line tools must be installed for the tests to pass.
 */
#include "ReportSupport.h"

#include "app/board/EvalSparklineView.h"
#include "app/look/ReportPalette.h"
#include "app/report/OverviewPage.h"
#include "app/report/PDFDocument.h"
#include "app/report/PDFPageChrome.h"
#include "app/report/ReportError.h"
#include "app/report/ReportPage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using namespace test;

// Takes the event first although the struct keeps it last; the names are fixed because no expected
// value here depends on them.
PDFReportContext context(std::optional<QString> event, QString result, QString date) {
    return {QStringLiteral("A"), QStringLiteral("B"), std::move(result), std::move(date), std::move(event)};
}

TEST(ReportFrame, SubtitleLineKeepsOnlyKnownFactsInOrder) {
    struct Case {
        std::optional<QString> event;
        QString result;
        QString date;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("?"), QStringLiteral("*"), QStringLiteral("????.??.??"), QString()},
        {QString(), QStringLiteral("1-0"), QStringLiteral("2024.01.02"),
         QStringLiteral("1-0 \u00B7 2024.01.02")},
        {std::nullopt, QStringLiteral("0-1"), QStringLiteral("????.??.??"), QStringLiteral("0-1")},
        {QStringLiteral("Open de Paris"), QStringLiteral("1/2-1/2"), QStringLiteral("2024.05.06"),
         QStringLiteral("Open de Paris \u00B7 1/2-1/2 \u00B7 2024.05.06")},
        // Exact comparisons: a padded "?" is an event.
        {QStringLiteral(" ?"), QString(), QString(), QStringLiteral(" ?")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFPageChrome::subtitleLine(context(c.event, c.result, c.date)), c.expected)
            << c.expected.toStdString();
}

TEST(ReportFrame, FooterShowsPageOfTotalAndTheSite) {
    EXPECT_EQ(PDFPageChrome(context({}, {}, {}), 1, 1, {}).pageNumberText(), QStringLiteral("1 / 1"));
    EXPECT_EQ(PDFPageChrome(context({}, {}, {}), 3, 7, {}).pageNumberText(), QStringLiteral("3 / 7"));
    EXPECT_EQ(PDFPageChrome::webAddress(), QStringLiteral("corvane.fr"));
}

// The test painter: a black 100 × 100 square in the middle of what it is given.
void centredSquare(QPainter& painter, const QRectF& rect) {
    // On the sheet 100 points become 200 pixels: around the centre at 297.5 by 421 points, the
    // square covers columns 495 to 694 and rows 742 to 941.
    painter.fillRect(QRectF(rect.center() - QPointF(50, 50), QSizeF(100, 100)), Qt::black);
}

TEST(ReportPageRendering, SheetIsA4AtTwiceItsPointsWithTheContentCentred) {
    const QImage image = renderReportImage(centredSquare);
    ASSERT_EQ(image.size(), QSize(1190, 1684));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(595, 842), qRgb(0, 0, 0));
    // The square spans 200 pixels around the centre, and no more.
    EXPECT_EQ(image.pixel(496, 744), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(693, 940), qRgb(0, 0, 0));
    // Column 494 lies just left of the square and row 942 just below it.
    EXPECT_EQ(image.pixel(494, 842), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(595, 942), qRgb(255, 255, 255));
    // The frame's corners and the margins are white.
    for (QPoint p : {QPoint(80, 80), QPoint(1109, 80), QPoint(80, 1603), QPoint(1109, 1603), QPoint(0, 0)})
        EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();

    PDFDocument document;
    document.insertPage(renderReportPage(centredSquare), 0);
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("one.pdf"));
    ASSERT_TRUE(document.write(path));
    const ToolRun info = runTool(QStringLiteral("pdfinfo"), {path});
    ASSERT_TRUE(info.ok) << "pdfinfo (poppler-utils) is needed";
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))))
        << info.out.toStdString();
    const std::vector<QImage> pages = rasterise(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), QSize(1190, 1684));
    EXPECT_TRUE(near(pages[0].pixelColor(595, 842), Qt::black));
    EXPECT_TRUE(near(pages[0].pixelColor(80, 80), Qt::white));
}

TEST(ReportPageRendering, DarkApplicationPaletteChangesNothing) {
    const OverviewPage overview = sampleOverview();
    const PDFPageChrome chrome(
        context(QStringLiteral("Open"), QStringLiteral("1-0"), QStringLiteral("2024.01.01")), 1, 4,
        [&](QPainter& p, const QRectF& r) { overview.paint(p, r); });
    const auto page = [&](QPainter& p, const QRectF& r) { chrome.paint(p, r); };
    const QImage light = renderReportImage(page);
    // The application palette is shared by the whole test process, so it is put back before the
    // comparison.
    const QPalette saved = QApplication::palette();
    // This constructor derives the other roles from two colours. The text roles are then set to
    // white, so that a painter reading them would lose its text on the white sheet.
    QPalette dark(QColor(30, 30, 30), QColor(20, 20, 20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    const QImage darkRun = renderReportImage(page);
    QApplication::setPalette(saved);
    EXPECT_TRUE(light == darkRun);
}

TEST(ReportPageRendering, KeptPagesComeBackPixelForPixel) {
    // Runs of every length around the shortest coded one, runs across row ends,
    // lone pixels, a noisy row and a real page.
    QImage mixed(37, 5, QImage::Format_RGB32);
    mixed.fill(Qt::white);
    int x = 0;
    // x counts pixels through the first three rows as one strip of 111, so a run goes on past a
    // row's end: run 9 covers pixels 36 to 44, and the second row starts at 37. Lengths grow by
    // one up to 14, and the fifteenth run is cut to 6.
    for (int length = 1; x < mixed.width() * 3; ++length)
        for (int i = 0; i < length && x < mixed.width() * 3; ++i, ++x)
            mixed.setPixel(x % mixed.width(), x / mixed.width(), length % 2 ? 0xff102030u : 0xff405060u);
    // Row 3 stays white, one long run. In row 4 the wrapping product gives neighbours different
    // colours, and the shift by 8 leaves 24 bits, so the alpha byte stays ff.
    for (int i = 0; i < mixed.width(); ++i)
        mixed.setPixel(i, 4, 0xff000000u | quint32(i * 2654435761u >> 8));
    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(QColor(1, 2, 3));
    const OverviewPage overview = sampleOverview();
    const QImage page = renderReportImage([&](QPainter& p, const QRectF& r) { overview.paint(p, r); });
    for (const QImage& image : {mixed, single, page, mixed.convertToFormat(QImage::Format_ARGB32)}) {
        const QImage back = pageImage(compressPage(image));
        ASSERT_EQ(back.size(), image.size());
        // Pages come back as RGB32 whatever went in, so the ARGB32 copy is converted before
        // comparing; its pixels are opaque and lose no colour.
        EXPECT_TRUE(back == image.convertToFormat(QImage::Format_RGB32));
    }

    // The bytes code 37 x 5 = 185 pixels. A size of 37 x 6 asks for 222 and one of 37 x 4 for 148;
    // either mismatch must give a null image, not a partly filled one.
    PDFPage damaged = compressPage(mixed);
    damaged.size = QSize(37, 6);
    EXPECT_TRUE(pageImage(damaged).isNull()) << "fewer pixels than the page holds";
    damaged.size = QSize(37, 4);
    EXPECT_TRUE(pageImage(damaged).isNull()) << "more pixels than the page holds";
    damaged = compressPage(mixed);
    // Here the size is right but the end of the data is gone, which must be refused as well.
    damaged.bytes.chop(3);
    EXPECT_TRUE(pageImage(damaged).isNull());
}

TEST(ReportPageRendering, FailureCarriesThePageIndexInItsText) {
    // -1 stands for a page not yet known, which buildDocument() replaces later. The index counts
    // from 0 and the message from 1, so index 2 reads as page 3.
    EXPECT_EQ(ReportError::renderingFailed(-1).pageIndex(), -1);
    EXPECT_EQ(ReportError::renderingFailed(2).description(),
              QStringLiteral("Impossible de produire la page 3 du rapport."));
    EXPECT_EQ(ReportError::writeFailed(QStringLiteral("PDFDocument.write retourna false")).description(),
              QStringLiteral("PDFDocument.write retourna false"));
}

// The colour covers the rectangle the painter is given, so the tests sample the middle of the
// sheet, pixel (595, 842).
PDFPage flatPage(QColor color) {
    return renderReportPage([color](QPainter& p, const QRectF& r) { p.fillRect(r, color); });
}

TEST(ReportDocument, WritesPagesAndOutlineThatOtherReadersAccept) {
    PDFDocument document;
    document.insertPage(flatPage(Qt::red), 0);
    document.insertPage(flatPage(Qt::blue), 1);
    document.insertPage(flatPage(Qt::green), 1); // inserted between: green is page 2
    // Outline items name pages by zero-based index, so the second one points at green; qpdf counts
    // from 1 and must report 1 and 2 below.
    document.appendOutlineItem({QStringLiteral("Récapitulatif"), 0});
    document.appendOutlineItem({QStringLiteral("A vs B"), 1});
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(document.write(path));

    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {path})
                    .out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
    // qpdf checks the file's structure, which a tolerant reader may repair without failing.
    const ToolRun check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_TRUE(check.ok) << "qpdf --check: " << check.out.toStdString();
    const ToolRun json =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"),
                                         QStringLiteral("--json-key=pages"), path});
    ASSERT_TRUE(json.ok);
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    const QJsonArray outlines = root.value(QStringLiteral("outlines")).toArray();
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    ASSERT_EQ(outlines.size(), 2);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(outlines[0].toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("Récapitulatif"));
    EXPECT_EQ(outlines[1].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("A vs B"));
    EXPECT_EQ(outlines[0].toObject().value(QStringLiteral("destpageposfrom1")).toInt(), 1);
    EXPECT_EQ(outlines[1].toObject().value(QStringLiteral("destpageposfrom1")).toInt(), 2);

    const std::vector<QImage> images = rasterise(path);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(near(images[0].pixelColor(595, 842), Qt::red));
    EXPECT_TRUE(near(images[1].pixelColor(595, 842), Qt::green));
    EXPECT_TRUE(near(images[2].pixelColor(595, 842), Qt::blue));

    PDFDocument second;
    // Moving takes pages out of the source: red stays behind, and the other two go over with green
    // still first.
    document.movePages(1, 2, second, 0);
    EXPECT_EQ(document.pageCount(), 1);
    ASSERT_EQ(second.pageCount(), 2);
    EXPECT_TRUE(near(pageImage(second.page(0)).pixelColor(595, 842), Qt::green));
}

TEST(ReportDocument, FailedWriteKeepsTheOldFileWholeAndLeavesNoHalfFile) {
    PDFDocument document;
    document.insertPage(flatPage(Qt::red), 0);
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString error;
    {
        // The limit is meant for this block only, so that the checks after it run without it. It
        // must stay below the size of the one-page file, or the write would succeed.
        FileSizeLimit full(1024); // a full disk, which stops root too
        EXPECT_FALSE(document.write(path, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    // Hidden files are listed too, which catches a temporary file left under a dotted name; the
    // only entry must be the old report.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.pdf")});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    // Nor does a folder that is not there get a file.
    EXPECT_FALSE(document.write(dir.filePath(QStringLiteral("missing/report.pdf")), &error));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

} // namespace
} // namespace corvane
