#pragma once

#include "app/report/PDFPageChrome.h"
#include "app/report/ReportText.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <vector>

namespace corvane {

// One page of a report document: its picture, kept compressed so that a long
// batch holds bytes, not bitmaps. The pixels are coded as runs, then deflated
// at zlib's fastest level: PNG's row filters cost several times more on these
// mostly white pages, and the PDF writer wants the pixels back anyway. The
// texts drawn on it go into the file under the picture, for readers to find
// and copy.
struct PDFPage {
    QByteArray bytes;
    QSize size;
    std::vector<ReportText::DrawnText> texts;
};

namespace ReportPageGeometry {
inline constexpr double sheetWidth = 595;
inline constexpr double sheetHeight = 842;
inline constexpr double margin = 40;
inline constexpr double scale = 2;
// The content frame, 515 × 762, centred on the sheet.
inline constexpr QRectF frame{margin, margin, sheetWidth - 2 * margin, sheetHeight - 2 * margin};
} // namespace ReportPageGeometry

// The A4 sheet at twice its size in points, white, with `page` drawn in the
// content frame. Throws ReportError::renderingFailed(-1) when no bitmap can be had.
QImage renderReportImage(const ReportPagePainter& page);
// The same, made into a document page.
PDFPage renderReportPage(const ReportPagePainter& page);
// A rendered picture made into a document page.
PDFPage compressPage(const QImage& image);

// The picture back from a page; null when its bytes do not decode.
QImage pageImage(const PDFPage& page);

} // namespace corvane
