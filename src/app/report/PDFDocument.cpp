/*
 * Holds report pages with an outline and turns them into the bytes of a PDF file.
 * dataRepresentation() lets QPdfWriter produce the pages first; if there are outline entries,
 * appendOutline() then reads key facts back from those bytes with readWritten() and adds an
 * incremental update: new objects, a replaced catalog, a cross-reference table and a trailer. The
 * update depends on exact byte offsets, so the writer must have finished before it starts. Failure
 * at a checked step gives an empty array, which write() reports without touching the destination.
 */
#include "app/report/PDFDocument.h"

#include "core/util/AtomicFile.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace corvane {

// Outline entries are not renumbered: an entry with pageIndex 2 still means the third page after
// an insertion before it.
void PDFDocument::insertPage(PDFPage page, int index) {
    index = std::clamp(index, 0, pageCount());
    pages_.insert(pages_.begin() + index, std::move(page));
}

// first is clamped before count because the limit of count depends on it: with 5 pages, first 3
// and count 10 move 2 pages. The moved-from elements are then erased here, so the pages change
// owner rather than being copied.
void PDFDocument::movePages(int first, int count, PDFDocument& target, int targetIndex) {
    first = std::clamp(first, 0, pageCount());
    count = std::clamp(count, 0, pageCount() - first);
    targetIndex = std::clamp(targetIndex, 0, target.pageCount());
    const auto begin = pages_.begin() + first;
    target.pages_.insert(target.pages_.begin() + targetIndex, std::make_move_iterator(begin),
                         std::make_move_iterator(begin + count));
    pages_.erase(begin, begin + count);
}

namespace {

// A PDF text string: UTF-16BE with its byte order mark, in hex.
QByteArray pdfText(const QString& text) {
    QByteArray bytes("<FEFF");
    // Goes by UTF-16 code units, four digits each, so "é" becomes 00E9 and a character outside the
    // basic plane becomes its two surrogates. Hex also spares escaping parentheses and backslashes
    // in titles.
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return bytes + '>';
}

// size is the trailer's /Size, one more than the highest object number, and so the first free
// number. infoObject stays -1 when the trailer names none. catalog is the object's body with its
// << >>, and pageObjects is indexed by page.
struct WrittenFile {
    int rootObject = -1;
    int infoObject = -1;
    int size = 0;
    qint64 startXref = -1;
    QByteArray catalog;
    std::vector<int> pageObjects;
};

// Reads back the few facts of the file QPdfWriter has just written that an
// appended update needs.
std::optional<WrittenFile> readWritten(const QByteArray& pdf) {
    WrittenFile out;
    // Searches from the end, where the trailer stands, so the same word earlier in the file is not
    // picked up.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startAt < 0)
        return std::nullopt;
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    const auto info = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    // /Info is optional, but without /Size and /Root no update can be numbered or attached.
    if (!size.hasMatch() || !root.hasMatch())
        return std::nullopt;
    out.size = size.captured(1).toInt();
    out.rootObject = root.captured(1).toInt();
    out.infoObject = info.hasMatch() ? info.captured(1).toInt() : -1;
    bool ok = false;
    // 9 is the length of "startxref"; the number is on the first line after it.
    out.startXref = pdf.mid(startAt + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;

    // Gives the text between "obj" and "endobj", or nothing if the object is not found. The
    // newline before the number matters: a search for "2 0 obj" alone would also match inside "12
    // 0 obj".
    auto objectBody = [&](int number) -> QByteArray {
        const QByteArray head = QByteArray::number(number) + " 0 obj";
        qsizetype at = pdf.startsWith(head) ? 0 : pdf.indexOf('\n' + head);
        if (at < 0)
            return {};
        const qsizetype from = pdf.indexOf("obj", at) + 3;
        const qsizetype to = pdf.indexOf("endobj", from);
        return to < 0 ? QByteArray() : pdf.mid(from, to - from).trimmed();
    };
    out.catalog = objectBody(out.rootObject);
    const auto pagesRef = QRegularExpression(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R"))
                              .match(QString::fromLatin1(out.catalog));
    // The closing >> is required because appendOutline cuts off exactly those two bytes to add its
    // keys.
    if (!out.catalog.endsWith(">>") || !pagesRef.hasMatch())
        return std::nullopt;
    const QString pages = QString::fromLatin1(objectBody(pagesRef.captured(1).toInt()));
    const auto kids = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]")).match(pages);
    if (!kids.hasMatch())
        return std::nullopt;
    // The references are taken in the order of /Kids, which makes the position in pageObjects the
    // page index.
    auto refs = QRegularExpression(QStringLiteral("(\\d+)\\s+0\\s+R")).globalMatch(kids.captured(1));
    while (refs.hasNext())
        out.pageObjects.push_back(refs.next().captured(1).toInt());
    return out;
}

// QPdfWriter writes no outline: it goes in an update appended to the file,
// with a catalog that points at it.
bool appendOutline(QByteArray& pdf, const std::vector<PDFDocument::OutlineItem>& items) {
    const auto written = readWritten(pdf);
    if (!written)
        return false;
    // New objects are numbered from the old /Size. With a size of 20 and three items, the outline
    // root is 20, the items are 21 to 23, and the new trailer says /Size 24.
    const int outlinesObject = written->size;
    const int firstItem = outlinesObject + 1;
    const int count = static_cast<int>(items.size());
    std::vector<std::pair<int, qint64>> offsets;
    if (!pdf.endsWith('\n'))
        pdf += '\n';

    // The offset is taken before the text is appended, so it is the position of the object's first
    // digit, as the cross-reference table needs.
    auto add = [&](int number, const QByteArray& body) {
        offsets.emplace_back(number, pdf.size());
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(outlinesObject, "<< /Type /Outlines /First " + QByteArray::number(firstItem) + " 0 R /Last " +
                            QByteArray::number(firstItem + count - 1) + " 0 R /Count " +
                            QByteArray::number(count) + " >>");
    for (int i = 0; i < count; ++i) {
        // An entry past the last page leads to the last page, and a negative index to the first.
        const int page = std::clamp(items[static_cast<std::size_t>(i)].pageIndex, 0,
                                    static_cast<int>(written->pageObjects.size()) - 1);
        QByteArray body = "<< /Title " + pdfText(items[static_cast<std::size_t>(i)].title) + " /Parent " +
                          QByteArray::number(outlinesObject) + " 0 R";
        // The items form a doubly linked list: the first has no /Prev and the last no /Next.
        if (i > 0)
            body += " /Prev " + QByteArray::number(firstItem + i - 1) + " 0 R";
        if (i + 1 < count)
            body += " /Next " + QByteArray::number(firstItem + i + 1) + " 0 R";
        // The top of the page: PDF space counts up from the bottom.
        body += " /Dest [" + QByteArray::number(written->pageObjects[static_cast<std::size_t>(page)]) +
                " 0 R /XYZ 0 842 0] >>";
        add(firstItem + i, body);
    }
    // The catalog is written again under its own number with two keys added before its end. A
    // reader takes the newest definition of an object, so this one replaces the first while the
    // rest of its entries are kept.
    QByteArray catalog = written->catalog;
    catalog.chop(2);
    add(written->rootObject, catalog.trimmed() + " /Outlines " + QByteArray::number(outlinesObject) +
                                 " 0 R /PageMode /UseOutlines >>");

    // The table is made of sections of consecutive numbers, which the sort brings together:
    // objects 1 and 20 to 23 give the sections "1 1" and "20 4".
    std::sort(offsets.begin(), offsets.end());
    const qint64 xrefAt = pdf.size();
    pdf += "xref\n";
    for (std::size_t i = 0; i < offsets.size();) {
        std::size_t j = i;
        while (j + 1 < offsets.size() && offsets[j + 1].first == offsets[j].first + 1)
            ++j;
        pdf += QByteArray::number(offsets[i].first) + ' ' +
               QByteArray::number(static_cast<qint64>(j - i + 1)) + '\n';
        // Each entry must be exactly 20 bytes long, including the space before the newline,
        // because readers compute positions from that size.
        for (std::size_t k = i; k <= j; ++k)
            pdf += QByteArray::number(offsets[k].second).rightJustified(10, '0') + " 00000 n \n";
        i = j + 1;
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(firstItem + count) + " /Root " +
           QByteArray::number(written->rootObject) + " 0 R";
    if (written->infoObject >= 0)
        pdf += " /Info " + QByteArray::number(written->infoObject) + " 0 R";
    // /Prev leads to the table of the first part, where the unchanged objects are found; startxref
    // gives the new table.
    pdf += " /Prev " + QByteArray::number(written->startXref) + " >>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return true;
}

} // namespace

QByteArray PDFDocument::dataRepresentation() const {
    using namespace ReportPageGeometry;
    QByteArray pdf;
    {
        // The inner block destroys painter, writer and buffer before the outline is appended, so
        // nothing still writes to pdf by then.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Corvane"));
        writer.setPageSize(
            QPageSize(QSizeF(sheetWidth, sheetHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 × scale dots per inch a device unit is 1/scale of a point, so positions in points
        // are multiplied by scale below.
        writer.setResolution(static_cast<int>(72 * scale));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        painter.setRenderHint(QPainter::LosslessImageRendering);
        const QRect sheet(0, 0, static_cast<int>(sheetWidth * scale), static_cast<int>(sheetHeight * scale));
        for (int i = 0; i < pageCount(); ++i) {
            // The writer starts with its first page open, so a new one is asked for only from the
            // second on.
            if (i > 0 && !writer.newPage())
                return {};
            const PDFPage& page = pages_[static_cast<std::size_t>(i)];
            const QImage image = pageImage(page);
            if (image.isNull())
                return {};
            // The texts lie under the picture, which hides them: the page looks
            // as drawn, and a reader still finds its words.
            painter.setPen(Qt::white);
            for (const ReportText::DrawnText& text : page.texts) {
                painter.setFont(text.font);
                painter.drawText(text.baseline * scale, text.text);
            }
            painter.drawImage(sheet, image);
        }
        if (!painter.end())
            return {};
    }
    // If the outline cannot be added, the whole document counts as failed rather than being
    // returned without it.
    if (!outline_.empty() && pageCount() > 0 && !appendOutline(pdf, outline_))
        return {};
    return pdf;
}

// The bytes are complete before the file is touched, so a failure to produce them leaves an
// existing file as it was.
bool PDFDocument::write(const QString& path, QString* error) const {
    const QByteArray bytes = dataRepresentation();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("Le document PDF n'a pas pu être produit.");
        return false;
    }
    return writeFileAtomically(path, bytes, std::nullopt, error);
}

} // namespace corvane
