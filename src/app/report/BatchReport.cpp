/*
 * Lays out the cover page of a batch PDF and assembles the whole PDF: the cover first, then the
 * pages of each game in the order of the entries. combinedDocument turns the tags of each entry
 * into a cover row, renders the cover through the stored page renderer, then builds one game at a
 * time and moves its pages to the end of the combined document. buildDocument wraps that call and
 * turns a ReportError or empty output into a Failure. The vertical steps in rowsTop repeat those
 * of paint, so the two must change together.
 */
#include "app/report/BatchReport.h"

#include "app/look/ReportPalette.h"
#include "app/report/ReportError.h"
#include "app/report/ReportText.h"
#include "core/model/GameDocument.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace corvane {

using namespace ReportPalette;
using ReportText::font;
using ReportText::lineHeight;

namespace {

// Separates the title, the export line, the divider and the heading; rowGap follows the heading
// and separates the rows.
constexpr double partGap = 24;
constexpr double rowGap = 8;

// The tallest of the fonts paint uses in a row: 12 medium for number and result, 13 for players,
// 11 for the date. A font changed there must change here too, or rowsShown miscounts.
double rowHeight() {
    return std::max({lineHeight(font(12, QFont::Medium)), lineHeight(font(13)), lineHeight(font(11))});
}

// Top of the first row.
double rowsTop(const QRectF& rect) {
    // The lone 1 is the thickness of the divider between the export line and the heading.
    return rect.top() + lineHeight(font(28, QFont::Bold)) + partGap + lineHeight(font(13)) + partGap + 1 +
           partGap + lineHeight(font(16, QFont::DemiBold)) + rowGap;
}

} // namespace

// Counts all the entries, including those rowsShown leaves off the cover.
QString BatchCoverPage::title() const {
    return QStringLiteral("Rapport d'analyse \u2014 %1 parties").arg(entries.size());
}

QString BatchCoverPage::exportedLine() const {
    // The locale is fixed so that the month name is French whatever the system's language; the
    // quotes keep "à" as literal text.
    return QStringLiteral("Exporté le ") + QLocale(QLocale::French, QLocale::France)
                                               .toString(exportedAt, QStringLiteral("d MMMM yyyy 'à' HH:mm"));
}

int BatchCoverPage::rowsShown(const QRectF& rect) const {
    const double room = rect.bottom() - rowsTop(rect);
    // n rows need n heights but n - 1 gaps, hence the gap added to the room. With rows of 16 and a
    // room of 100, 108 / 24 gives 4: four rows take 88, five would take 112.
    const int fit = static_cast<int>((room + rowGap) / (rowHeight() + rowGap));
    // A sheet too short for its heading gives a negative room, which the clamp turns into no rows.
    return std::clamp(fit, 0, static_cast<int>(entries.size()));
}

void BatchCoverPage::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const double left = rect.left();
    double y = rect.top();
    const QFont titleFont = font(28, QFont::Bold);
    ReportText::drawLine(painter, {left, y}, ReportText::elided(title(), titleFont, rect.width()), titleFont,
                         textPrimary);
    y += lineHeight(titleFont) + partGap;
    ReportText::drawLine(painter, {left, y}, exportedLine(), font(13), textSecondary);
    y += lineHeight(font(13)) + partGap;
    painter.fillRect(QRectF(left, y, rect.width(), 1), QColor::fromRgbF(0, 0, 0, 0.12f));
    y += 1 + partGap;
    ReportText::drawLine(painter, {left, y}, QStringLiteral("Sommaire"), font(16, QFont::DemiBold),
                         textSecondary);
    y += lineHeight(font(16, QFont::DemiBold)) + rowGap;

    const QFont numberFont = font(12, QFont::Medium);
    const QFont playersFont = font(13);
    const QFont dateFont = font(11);
    const QFont resultFont = font(12, QFont::Medium);
    const double h = rowHeight();
    const int shown = rowsShown(rect);
    for (int i = 0; i < shown; ++i) {
        const EntryRow& row = entries[static_cast<std::size_t>(i)];
        // Texts of different heights are each centred on this line, not aligned by their tops.
        const double mid = y + h / 2;
        ReportText::drawLineRightAligned(painter, left + 24, mid - lineHeight(numberFont) / 2,
                                         QStringLiteral("%1.").arg(i + 1), numberFont, textTertiary);
        const double resultRight = rect.right();
        // Keeps 40 for the result and a gap of 8, so the dates end at the same place in all rows.
        const double dateRight = resultRight - 40 - 8;
        const double dateWidth = ReportText::width(row.date, dateFont);
        ReportText::drawLineRightAligned(painter, resultRight, mid - lineHeight(resultFont) / 2, row.result,
                                         resultFont, textPrimary);
        ReportText::drawLineRightAligned(painter, dateRight, mid - lineHeight(dateFont) / 2, row.date,
                                         dateFont, textSecondary);
        const double playersLeft = left + 24 + 8;
        const QString players = row.white + QStringLiteral(" vs ") + row.black;
        // The players get what this row's date leaves free, less a gap of 8, which is why the date
        // is measured first.
        ReportText::drawLine(
            painter, {playersLeft, mid - lineHeight(playersFont) / 2},
            ReportText::elided(players, playersFont, dateRight - dateWidth - 8 - playersLeft), playersFont,
            textPrimary);
        y += h + rowGap;
    }
    painter.restore();
}

ReportBatchExporter::ReportBatchExporter(ReportBuilder::PageRenderer render) : render_(std::move(render)) {}

PDFDocument ReportBatchExporter::combinedDocument(const std::vector<Entry>& entries,
                                                  const QDateTime& exportedAt) const {
    if (entries.empty())
        throw ReportError::emptyBatch();
    BatchCoverPage cover;
    cover.exportedAt = exportedAt;
    for (const Entry& entry : entries) {
        const GameTags& tags = entry.session->document().tags();
        cover.entries.push_back(
            {QUuid::createUuid(), tags.white, tags.black, tags.date, ReportBuilder::resultText(tags.result)});
    }
    PDFDocument combined;
    try {
        // The cover fills the whole sheet: its own margins are the frame's.
        combined.insertPage(render_([&](QPainter& p, const QRectF& r) { cover.paint(p, r); }), 0);
    } catch (const ReportError&) {
        // Replaces whatever ReportError the cover raised; one raised while a game is built passes
        // through unchanged.
        throw ReportError::renderingFailed(0);
    }
    combined.appendOutlineItem({QStringLiteral("Récapitulatif"), 0});
    for (const Entry& entry : entries) {
        const GameDocument& document = entry.session->document();
        // Only this game's compressed pages live until they are moved.
        PDFDocument game =
            ReportBuilder::buildDocument(document, entry.analysis, entry.userColor, entry.userSide, render_);
        // Must be read before the move: the page count so far is the zero-based index the game's
        // first page is about to take.
        const int first = combined.pageCount();
        const int count = game.pageCount();
        game.movePages(0, count, combined, first);
        // A game without pages gets no outline item, since its index would point at the next game
        // or past the end.
        if (count > 0)
            combined.appendOutlineItem(
                {document.tags().white + QStringLiteral(" vs ") + document.tags().black, first});
    }
    return combined;
}

BatchPDFExporter::Outcome ReportBatchExporter::buildDocument(const std::vector<Entry>& entries,
                                                             const QDateTime& exportedAt) {
    try {
        const QByteArray bytes = combinedDocument(entries, exportedAt).dataRepresentation();
        if (bytes.isEmpty())
            return Failure{QStringLiteral("Le document PDF n'a pas pu être produit.")};
        return bytes;
    } catch (const ReportError& error) {
        // Also covers the empty batch refused by combinedDocument; exceptions of other types go on
        // to the caller.
        return Failure{error.description()};
    }
}

} // namespace corvane
