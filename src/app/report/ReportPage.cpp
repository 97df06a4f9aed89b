/*
 * Draws a page into a bitmap, packs it into a PDFPage, and unpacks it again. renderReportPage()
 * runs the whole way in: it captures the drawn texts while renderReportImage() paints, then
 * compressPage() codes the pixels as runs and deflates them. pageImage() reverses both steps. The
 * coder and decoder treat the picture as one unbroken array of 32-bit pixels, so their callers
 * check the row length first.
 */
#include "app/report/ReportPage.h"

#include "app/report/ReportError.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace corvane {

QImage renderReportImage(const ReportPagePainter& page) {
    using namespace ReportPageGeometry;
    // 595 × 842 units at scale 2 give 1190 × 1684 pixels.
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
    // An empty painter leaves a blank white sheet.
    if (page)
        page(painter, frame);
    painter.end();
    return image;
}

namespace {

// Runs of one pixel are coded before deflating: a page is mostly long white
// runs, which zlib would otherwise read byte by byte. A word with the high bit
// set is a run of that many copies of the next pixel; otherwise it counts the
// literal pixels that follow.
constexpr quint32 runFlag = 0x80000000u;
// A run costs two words and may force a new header for the literals after it, three in all. Four
// equal pixels are thus the first length sure to save a word.
constexpr qsizetype shortestRun = 4;

// Pixels A B W W W W W C become 2, A, B, runFlag|5, W, 1, C. Shorter runs are left among the
// pending literals, which are flushed before the next long run and at the end.
void encodeRuns(const QImage& image, std::vector<quint32>& out) {
    const auto* pixels = reinterpret_cast<const quint32*>(image.constBits());
    const qsizetype count = qsizetype(image.width()) * image.height();
    out.reserve(size_t(count / 8));
    qsizetype literalsFrom = 0;
    const auto flushLiterals = [&](qsizetype to) {
        if (to > literalsFrom) {
            out.push_back(quint32(to - literalsFrom));
            out.insert(out.end(), pixels + literalsFrom, pixels + to);
        }
    };
    qsizetype i = 0;
    while (i < count) {
        qsizetype end = i + 1;
        while (end < count && pixels[end] == pixels[i])
            ++end;
        if (end - i >= shortestRun) {
            flushLiterals(i);
            out.push_back(runFlag | quint32(end - i));
            out.push_back(pixels[i]);
            literalsFrom = end;
        }
        i = end;
    }
    flushLiterals(count);
}

// Checks each count against the room left in the picture and the words left in the input before
// copying. True only if the words fill the picture exactly and no odd bytes trail.
bool decodeRuns(const QByteArray& coded, QImage& image) {
    const auto* word = reinterpret_cast<const quint32*>(coded.constData());
    const auto* const last = word + coded.size() / qsizetype(sizeof(quint32));
    auto* pixel = reinterpret_cast<quint32*>(image.bits());
    auto* const pixelsEnd = pixel + qsizetype(image.width()) * image.height();
    while (word < last) {
        const quint32 head = *word++;
        const qsizetype n = qsizetype(head & ~runFlag);
        if (n > pixelsEnd - pixel)
            return false;
        if (head & runFlag) {
            if (word == last)
                return false;
            std::fill_n(pixel, n, *word++);
        } else {
            if (n > last - word)
                return false;
            std::copy_n(word, n, pixel);
            word += n;
        }
        pixel += n;
    }
    return pixel == pixelsEnd && coded.size() % qsizetype(sizeof(quint32)) == 0;
}

} // namespace

PDFPage compressPage(const QImage& picture) {
    // The same picture, not a copy, when it already holds 32-bit pixels.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        throw ReportError::renderingFailed(-1);
    if (image.bytesPerLine() != qsizetype(image.width()) * 4)
        image = image.copy(); // rows back to back
    PDFPage out;
    out.size = image.size();
    std::vector<quint32> runs;
    encodeRuns(image, runs);
    out.bytes = qCompress(reinterpret_cast<const uchar*>(runs.data()), int(runs.size() * sizeof(quint32)), 1);
    if (out.bytes.isEmpty())
        throw ReportError::renderingFailed(-1);
    return out;
}

PDFPage renderReportPage(const ReportPagePainter& page) {
    // Must exist before the drawing starts, and takes the painter's own scale so that text
    // positions come back in sheet units.
    ReportText::DrawnTextCapture texts(ReportPageGeometry::scale);
    PDFPage out = compressPage(renderReportImage(page));
    out.texts = texts.take();
    return out;
}

QImage pageImage(const PDFPage& page) {
    if (page.size.isEmpty())
        return {};
    QImage image(page.size, QImage::Format_RGB32);
    // Bytes that fail to inflate come back empty, fill no pixels, and so end here too.
    if (image.isNull() || image.bytesPerLine() != qsizetype(page.size.width()) * 4 ||
        !decodeRuns(qUncompress(page.bytes), image))
        return {};
    // The resolution is not kept in PDFPage, so it is set again to match the rendered image.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

} // namespace corvane
