/*
 * Turns a written PDF into bitmaps by way of an external command-line tool and measures their
 * pixels, so that tests can judge what was drawn. rasterise goes through runTool and hands back
 * images; the pixel helpers then take one image and a rectangle counted in its own pixels. The
 * calls share no state. A fixed sample page and a folder for screenshots complete the set.
 */
#include "ReportSupport.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace corvane::test {

ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The tool gets 10 s to start and 60 s to finish. If it is missing or too slow, the caller
    // gets a default ToolRun: ok false and no output.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// An empty result means that the tool failed. The pictures are loaded into memory here, before the
// temporary folder goes out of scope.
std::vector<QImage> rasterise(const QString& pdfPath) {
    TempDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"), pdfPath, prefix})
             .ok)
        return {};
    std::vector<QImage> pages;
    // pdftoppm pads its page numbers with zeros to one width, so order by name is page order:
    // page-02 comes before page-10.
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        pages.emplace_back(dir.filePath(f));
    return pages;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// QRect::bottom() and right() are the last row and column inside the rectangle, hence <=. A
// rectangle without pixels counts as white.
bool allWhite(const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

bool anyPixel(const QImage& image, const QRect& rect, const QColor& color, int tolerance) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                return true;
    return false;
}

// The box starts null, and uniting a null rectangle with a pixel gives just that pixel. Without
// ink it stays null.
QRect inkBox(const QImage& image, const QRect& within) {
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

OverviewPage sampleOverview() {
    OverviewPage page;
    page.whiteName = QStringLiteral("Carlsen, Magnus");
    page.blackName = QStringLiteral("Nepomniachtchi, Ian");
    page.whiteElo = QStringLiteral("2855");
    page.blackElo = QStringLiteral("2782");
    page.result = QStringLiteral("1-0");
    page.gameDate = QStringLiteral("2021.12.03");
    page.event = QStringLiteral("Championnat du monde");
    page.openingName = QStringLiteral("Partie espagnole, défense Berlinoise");
    page.openingCode = QStringLiteral("C67");
    page.whiteAccuracy = 91.4;
    page.blackAccuracy = 63.25;
    page.whiteCounts = {{MoveClassification::best, 18}, {MoveClassification::excellent, 9},
                        {MoveClassification::good, 4},  {MoveClassification::inaccuracy, 2},
                        {MoveClassification::book, 6},  {MoveClassification::brilliant, 1}};
    page.blackCounts = {{MoveClassification::best, 12},   {MoveClassification::good, 7},
                        {MoveClassification::mistake, 2}, {MoveClassification::blunder, 1},
                        {MoveClassification::missed, 1},  {MoveClassification::great, 2}};
    page.evalHistory = {50, 53, 51, 56, 55, 58, 62, 60, 57, 66, 71, 69, 64, 78, 82, 80, 91, 95};
    // Each is below 18, the number of entries in evalHistory, so it stays in range as an index
    // into it.
    page.criticalPlies = {8, 12, 15};
    return page;
}

QString screenshotPath(const QString& name) {
    const QString folder = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

} // namespace corvane::test
