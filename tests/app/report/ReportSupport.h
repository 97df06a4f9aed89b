#pragma once

#include "app/report/OverviewPage.h"
#include "app/report/PDFDocument.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace corvane::test {

// Runs a command-line tool of poppler or qpdf; its standard output, and
// whether it ran and exited 0.
struct ToolRun {
    bool ok = false;
    QString out;
};
ToolRun runTool(const QString& program, const QStringList& arguments);

// Every page of a written PDF rasterised at 144 dpi.
std::vector<QImage> rasterise(const QString& pdfPath);

bool near(const QColor& a, const QColor& b, int tolerance = 3);
// True when every pixel of the rectangle (bitmap pixels) is white.
bool allWhite(const QImage& image, const QRect& rect);
// True when some pixel of the rectangle is within `tolerance` of `color`.
bool anyPixel(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 3);
// The bounding box of the pixels that are not white.
QRect inkBox(const QImage& image, const QRect& within);

OverviewPage sampleOverview();

// Where reviewers look at the pages: build/screenshots.
QString screenshotPath(const QString& name);

} // namespace corvane::test
