#include "app/report/ReportPage.h"

#include "app/report/ReportError.h"

#include <QBuffer>
#include <QPainter>

namespace corvane {

QImage renderReportImage(const ReportPagePainter& page) {
    using namespace ReportPageGeometry;
    QImage image(static_cast<int>(sheetWidth * scale), static_cast<int>(sheetHeight * scale),
                 QImage::Format_RGB32);
    if (image.isNull())
        throw ReportError::renderingFailed(-1);
    // 72 dpi: fonts given in points take one unit per point.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!painter.isActive())
        throw ReportError::renderingFailed(-1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, sheetWidth, sheetHeight));
    if (page)
        page(painter, frame);
    painter.end();
    return image;
}

PDFPage renderReportPage(const ReportPagePainter& page) {
    const QImage image = renderReportImage(page);
    PDFPage out;
    QBuffer buffer(&out.png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw ReportError::renderingFailed(-1);
    return out;
}

QImage pageImage(const PDFPage& page) {
    return QImage::fromData(page.png, "PNG");
}

} // namespace corvane
