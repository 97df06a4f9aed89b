#include "app/report/ReportPage.h"

#include "app/report/ReportError.h"

#include <QPainter>

#include <cstring>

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

PDFPage compressPage(const QImage& picture) {
    // The same picture, not a copy, when it already holds 32-bit pixels.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        throw ReportError::renderingFailed(-1);
    PDFPage out;
    out.size = image.size();
    const qsizetype row = qsizetype(image.width()) * 4;
    if (image.bytesPerLine() == row) {
        out.bytes = qCompress(image.constBits(), int(image.sizeInBytes()), 1);
    } else {
        QByteArray pixels;
        pixels.reserve(row * image.height());
        for (int y = 0; y < image.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
        out.bytes = qCompress(pixels, 1);
    }
    if (out.bytes.isEmpty())
        throw ReportError::renderingFailed(-1);
    return out;
}

PDFPage renderReportPage(const ReportPagePainter& page) {
    return compressPage(renderReportImage(page));
}

QImage pageImage(const PDFPage& page) {
    const QByteArray pixels = qUncompress(page.bytes);
    const qsizetype row = qsizetype(page.size.width()) * 4;
    if (page.size.isEmpty() || pixels.size() != row * page.size.height())
        return {};
    QImage image(page.size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < page.size.height(); ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + row * y, size_t(row));
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

} // namespace corvane
