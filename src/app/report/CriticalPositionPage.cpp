/*
 * Draws the report pages about critical moves: stacked blocks with a divider between them, or a
 * centred message when there are none. A block draws its header, then two columns from the same
 * top, the diagram with its legend on the left and the evaluations, best move, engine line and
 * notes on the right, and returns the height it used. The page places the next block from that
 * height, so drawing a block is also how it is measured. dividerTops relies on this by running the
 * real block painting on a scratch image, and its steps must match those of
 * CriticalPositionPage::paint.
 */
#include "app/report/CriticalPositionPage.h"

#include "app/board/MiniBoardView.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/ReportPalette.h"
#include "app/look/SymbolIcons.h"
#include "app/report/ReportText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace corvane {

using namespace ReportPalette;
using ReportText::font;
using ReportText::lineHeight;

namespace {

constexpr double boardSide = 220;
// Applied both above and below a divider, so two blocks stand 18 + 1 + 18 = 37 apart.
constexpr double blockGap = 18;
const QColor dividerColor = QColor::fromRgbF(0, 0, 0, 0.12f);
const QColor noteRuleColor = QColor::fromRgbF(142 / 255.0f, 142 / 255.0f, 147 / 255.0f, 0.3f);

// Takes the colour by value, so the shared palette colour keeps its own alpha.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

double legendHeight() {
    // 10 is the side of the played-move swatch; the row grows when the text is taller.
    return std::max(10.0, lineHeight(font(10)));
}

} // namespace

std::array<CriticalPositionBlock::Figure, 3> CriticalPositionBlock::evaluationFigures(double before,
                                                                                      double after) {
    // The three values are rounded separately, so they may not add up as printed: 62.4 and 35.6
    // give "62%" and "36%", but a difference of "-27%". The + flag gives gains an explicit sign.
    return {Figure{QStringLiteral("Éval. avant"), ReportText::formatted("%.0f%%", before)},
            Figure{QStringLiteral("Éval. après"), ReportText::formatted("%.0f%%", after)},
            Figure{QStringLiteral("\u0394"), ReportText::formatted("%+.0f%%", after - before)}};
}

QString CriticalPositionBlock::badgeText(MoveClassification c) {
    return MoveClassificationInfo::label(c).toUpper();
}

bool CriticalPositionBlock::showsNote() const {
    // An absent note and one of white space alone count the same; paint then draws a thin rule in
    // place of the text.
    return data.coachNote && !data.coachNote->trimmed().isEmpty();
}

QStringList CriticalPositionBlock::legendItems() const {
    // paint writes the same labels from its own literals and tests the same field, so a change
    // here has to be repeated there.
    QStringList items{QStringLiteral("Coup joué")};
    if (data.bestMoveSquares)
        items << QStringLiteral("Meilleur coup");
    return items;
}

double CriticalPositionBlock::paint(QPainter& painter, const QPointF& topLeft, double width,
                                    double maxBottom) const {
    const double left = topLeft.x();
    const double right = left + width;
    double y = topLeft.y();

    // Header.
    const QFont titleFont = font(16, QFont::DemiBold);
    const QFont badgeFont = font(10, QFont::Bold);
    const QFont sideFont = font(11, QFont::Medium);
    const double badgeHeight = lineHeight(badgeFont) + 6;
    // The title, the badge and the side's text share one centre line, so the tallest of them sets
    // the header's height.
    const double headerHeight = std::max({lineHeight(titleFont), badgeHeight, lineHeight(sideFont)});
    const double mid = y + headerHeight / 2;
    double x = left +
               ReportText::drawLine(painter, {left, mid - lineHeight(titleFont) / 2}, data.moveNumberText,
                                    titleFont, textPrimary) +
               12;
    const QString badge = badgeText(data.classification);
    // The badge is 16 wider and 6 taller than its text, which the insets of 8 and 3 below centre
    // in it; a radius of half the height gives round ends.
    const QRectF badgeRect(x, mid - badgeHeight / 2, ReportText::width(badge, badgeFont) + 16, badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(reportColor(data.classification));
    painter.drawRoundedRect(badgeRect, badgeHeight / 2, badgeHeight / 2);
    ReportText::drawLine(painter, {badgeRect.left() + 8, badgeRect.top() + 3}, badge, badgeFont, Qt::white);
    ReportText::drawLineRightAligned(painter, right, mid - lineHeight(sideFont) / 2, data.whoseMove, sideFont,
                                     textSecondary);
    y += headerHeight + 8;

    // Diagram and its legend.
    MiniBoardInputs board;
    board.position = data.positionBefore;
    board.flipped = data.userIsBlack;
    board.lastMove = data.lastMove;
    board.bestMoveArrow = data.bestMoveSquares;
    board.size = boardSide;
    board.showCoordinates = true;
    painter.save();
    // The board is painted without being given a position, so the painter's origin is moved to its
    // corner; the restore undoes this before the legend, which uses page coordinates.
    painter.translate(left, y);
    MiniBoardView::paint(painter, board);
    painter.restore();
    const double legendTop = y + boardSide + 8;
    const QFont legendFont = font(10);
    const double legendMid = legendTop + legendHeight() / 2;
    double lx = left;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(pdfOrange, 0.55));
    painter.drawRoundedRect(QRectF(lx, legendMid - 5, 10, 10), 2, 2);
    lx += 10 + 5;
    lx += ReportText::drawLine(painter, {lx, legendMid - lineHeight(legendFont) / 2},
                               QStringLiteral("Coup joué"), legendFont, textSecondary) +
          14;
    // The legend entry follows bestMoveSquares, like the arrow on the board, while the text in the
    // right column follows bestMoveDisplay. Either can be present without the other.
    if (data.bestMoveSquares) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pdfGreen);
        painter.drawEllipse(QRectF(lx, legendMid - 4, 8, 8));
        lx += 8 + 5;
        ReportText::drawLine(painter, {lx, legendMid - lineHeight(legendFont) / 2},
                             QStringLiteral("Meilleur coup"), legendFont, textSecondary);
    }
    // Where the left column ends, kept for the height returned at the end.
    const double leftBottom = legendTop + legendHeight();

    // Right column.
    const double cx = left + boardSide + 20;
    // The board and its gap take 240, so a narrower block leaves a text width of zero, not a
    // negative one.
    const double cw = std::max(0.0, right - cx);
    double cy = y;
    const QFont captionFont = font(9, QFont::Medium);
    const QFont figureFont = font(12, QFont::DemiBold);
    double fx = cx;
    for (const Figure& f : evaluationFigures(data.winPercentBefore, data.winPercentAfter)) {
        const double w1 = ReportText::drawLine(painter, {fx, cy}, f.caption, captionFont, textSecondary);
        const double w2 = ReportText::drawLine(painter, {fx, cy + lineHeight(captionFont) + 2}, f.value,
                                               figureFont, textPrimary);
        // Steps by the wider of caption and value, so the next figure overlaps neither. cy moves
        // once after the loop because the three figures share a row.
        fx += std::max(w1, w2) + 16;
    }
    cy += lineHeight(captionFont) + 2 + lineHeight(figureFont) + 10;

    const QFont entryFont = font(10, QFont::DemiBold);
    if (data.bestMoveDisplay) {
        // The dot is 7 high, so the row is at least that; the same maximum is used to step past
        // it.
        const double rowMid = cy + std::max(7.0, lineHeight(entryFont)) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(pdfGreen);
        painter.drawEllipse(QRectF(cx, rowMid - 3.5, 7, 7));
        ReportText::drawLine(painter, {cx + 12, rowMid - lineHeight(entryFont) / 2},
                             QStringLiteral("Meilleur coup"), entryFont, textSecondary);
        cy += std::max(7.0, lineHeight(entryFont)) + 2;
        ReportText::drawLine(painter, {cx, cy}, ReportText::elided(*data.bestMoveDisplay, figureFont, cw),
                             figureFont, textPrimary);
        cy += lineHeight(figureFont) + 10;
    }
    if (!data.engineLineDisplay.isEmpty()) {
        ReportText::drawLine(painter, {cx, cy}, QStringLiteral("Suite recommandée"), entryFont,
                             textSecondary);
        cy += lineHeight(entryFont) + 2;
        const QFont lineFont = font(12);
        cy += ReportText::drawWrapped(painter, {cx, cy}, cw, data.engineLineDisplay.join(u' '), lineFont,
                                      textPrimary) +
              10;
    }
    ReportText::drawLine(painter, {cx, cy}, QStringLiteral("Notes"), entryFont, textSecondary);
    cy += lineHeight(entryFont) + 4;
    if (showsNote()) {
        // Never shrunk; what the page cannot hold ends with an ellipsis.
        cy += ReportText::drawWrapped(painter, {cx, cy}, cw, *data.coachNote, font(12), textPrimary, 0,
                                      maxBottom);
    } else {
        // The heading already left 4 below itself, so this puts the rule 8 under it.
        cy += 8 - 4;
        painter.fillRect(QRectF(cx, cy, cw, 0.5), noteRuleColor);
        cy += 0.5;
    }
    // The longer column decides. With little text on the right, the block still reaches the bottom
    // of the legend.
    return std::max(leftBottom, cy) - topLeft.y();
}

std::vector<double> CriticalPositionPage::dividerTops(const QRectF& rect) const {
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    // Painting is done for its return value; the tiny clip keeps it from spending time on pixels.
    painter.setClipRect(QRectF(0, 0, 0.01, 0.01));
    std::vector<double> tops;
    double y = rect.top();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        y += CriticalPositionBlock{blocks[i]}.paint(painter, {rect.left(), y}, rect.width(), rect.bottom());
        // No divider follows the last block. With a top of 40 and a first block 300 high, the
        // divider lies at 40 + 300 + 18 = 358 and the second block starts at 358 + 1 + 18 = 377.
        if (i + 1 < blocks.size()) {
            y += blockGap;
            tops.push_back(y);
            y += 1 + blockGap;
        }
    }
    return tops;
}

void CriticalPositionPage::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    double y = rect.top();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The sheet's bottom is passed as the limit at which a long note is cut short.
        y += CriticalPositionBlock{blocks[i]}.paint(painter, {rect.left(), y}, rect.width(), rect.bottom());
        if (i + 1 < blocks.size()) {
            y += blockGap;
            painter.fillRect(QRectF(rect.left(), y, rect.width(), 1), dividerColor);
            y += 1 + blockGap;
        }
    }
    painter.restore();
}

void EmptyCriticalsPage::paint(QPainter& painter, const QRectF& rect) const {
    const QFont titleFont = font(18, QFont::DemiBold);
    const QFont messageFont = font(13);
    const double symbol = 48;
    const double messageHeight = ReportText::wrappedHeight(message(), messageFont, rect.width());
    // Summed before drawing, so that symbol, title and message can be centred as one group.
    const double total = symbol + 16 + lineHeight(titleFont) + 16 + messageHeight;
    double y = rect.top() + (rect.height() - total) / 2;
    const QPixmap seal = SymbolIcons::pixmap(QStringLiteral("checkmark.seal.fill"), static_cast<int>(symbol),
                                             reportColor(MoveClassification::best), 2);
    // The source is the full pixmap, so it fills the 48-wide square whatever its size in pixels.
    painter.drawPixmap(QRectF(rect.center().x() - symbol / 2, y, symbol, symbol), seal, QRectF(seal.rect()));
    y += symbol + 16;
    const double cx = rect.center().x();
    ReportText::drawLine(painter, {cx - ReportText::width(title(), titleFont) / 2, y}, title(), titleFont,
                         textPrimary);
    y += lineHeight(titleFont) + 16;
    ReportText::drawLine(painter, {cx - ReportText::width(message(), messageFont) / 2, y}, message(),
                         messageFont, textSecondary);
}

} // namespace corvane
