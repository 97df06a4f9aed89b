/*
 * Lays out and draws the opening pages of a report: on the first page the opening's diagram, name
 * and first moves, then the move list in three columns, then a legend if the page has a critical
 * move. One function, draw, does both jobs: with a null painter it only advances the positions and
 * fills the Layout, with a painter it also draws. layout and paint are thin wrappers around it, so
 * measured and drawn positions come from the same arithmetic. A step that moves a position must
 * therefore stay outside the tests on the painter.
 */
#include "app/report/OpeningPage.h"

#include "app/board/MiniBoardView.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/ReportPalette.h"
#include "app/report/ReportNotation.h"
#include "app/report/ReportText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace ReportPalette;
using ReportText::font;
using ReportText::lineHeight;

namespace {

constexpr double blockGap = 14;
constexpr double diagramSide = 180;
constexpr double columnGap = 18;
constexpr double lineGap = 3;
constexpr double numberWidth = 22;

const QColor dividerColor = QColor::fromRgbF(0, 0, 0, 0.12f);

// Shared by drawCell and listLineHeight, so that the row height follows the font the moves are
// drawn in.
QFont moveFont() {
    return ReportText::monoFont(11);
}

double listLineHeight() {
    // The three fonts of a row: the moves, their number and the page reference.
    return std::max(
        {lineHeight(moveFont()), lineHeight(ReportText::monoFont(11, QFont::Medium)), lineHeight(font(9))});
}

// A move cell from `x`, vertically centred on `mid`.
void drawCell(QPainter& painter, double x, double mid, double width, std::optional<MoveClassification> c,
              const std::optional<QString>& san, std::optional<int> page) {
    // Leaves before the painter's state is saved, so the save and restore below stay paired.
    if (!san) {
        const QFont dash = ReportText::monoFont(11);
        ReportText::drawLine(painter, {x, mid - lineHeight(dash) / 2}, QStringLiteral("\u2014"), dash,
                             textTertiary);
        return;
    }
    const double cellRight = x + width;
    painter.save();
    // Keeps a long move out of the neighbouring cell. The band of 20 above and below the centre is
    // there for the clip, not the row's height.
    painter.setClipRect(QRectF(x, mid - 20, width, 40), Qt::IntersectClip);
    // The dot dereferences c, so isCritical has to be false for a move without a classification.
    // Without a dot, the move starts at the cell's left edge.
    if (ReportNotation::isCritical(c)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportColor(*c));
        painter.drawEllipse(QRectF(x, mid - 2.5, 5, 5));
        x += 5 + 3;
    }
    x += ReportText::drawLine(painter, {x, mid - lineHeight(moveFont()) / 2}, ReportNotation::display(*san),
                              moveFont(), textPrimary);
    if (page) {
        // A long move with a long reference gives way with an ellipsis, never cut through.
        const QFont small = font(9);
        ReportText::drawLine(
            painter, {x + 3, mid - lineHeight(small) / 2},
            ReportText::elided(QStringLiteral("p.%1").arg(*page), small, cellRight - (x + 3)), small,
            textSecondary);
    }
    painter.restore();
}

} // namespace

QString OpeningPage::openingLineText() const {
    QString line;
    if (!openingMovesSAN)
        return line;
    // Plies count from 1, and DocumentPly derives number and colour from the ply and the origin,
    // so a game may start at another move or with Black to move.
    std::int64_t ply = 1;
    for (const QString& san : *openingMovesSAN) {
        const QString shown = ReportNotation::display(san);
        const auto number = DocumentPly::moveNumber(ply, origin);
        if (DocumentPly::moverColor(ply, origin) == chess::Color::white) {
            if (!line.isEmpty())
                line += u' ';
            // White's moves carry the number and Black's replies follow bare: "1. e4 e5 2. d4".
            line += QStringLiteral("%1. %2").arg(number).arg(shown);
        } else if (line.isEmpty()) {
            // Reached when the line opens with Black; from move 12 it reads "12... e5 13. d4".
            line = QStringLiteral("%1... %2").arg(number).arg(shown);
        } else {
            line += u' ' + shown;
        }
        ++ply;
    }
    return line;
}

bool OpeningPage::hasCriticalMove() const {
    // Looks at this page's pairs alone, so a page without a marked move has no legend even if
    // another page has one.
    return std::any_of(pairs.begin(), pairs.end(), [](const MoveListPair& p) {
        return ReportNotation::isCritical(p.whiteClassification) ||
               ReportNotation::isCritical(p.blackClassification);
    });
}

QString OpeningPage::pageCounter() const {
    // A single page needs no counter; callers take the empty string as nothing to draw.
    return pageTotal >= 2 ? QStringLiteral("Page %1 / %2").arg(pageNumber).arg(pageTotal) : QString();
}

QString OpeningPage::listHeading() const {
    return isFirstPage ? QStringLiteral("Tous les coups") : QStringLiteral("Tous les coups (suite)");
}

std::array<std::pair<int, int>, 3> OpeningPage::columnRanges(int n) {
    // Rounding up fills the columns from the left, and the last ones take the shortfall. Ten pairs
    // give k = 4 and the half-open ranges 0-4, 4-8 and 8-10.
    const int k = static_cast<int>(std::ceil(n / 3.0));
    std::array<std::pair<int, int>, 3> out;
    for (int i = 0; i < 3; ++i) {
        // Both ends are capped at n, so a column with nothing left gets an empty range: four pairs
        // give 0-2, 2-4 and 4-4.
        const int begin = std::min(i * k, n);
        out[static_cast<std::size_t>(i)] = {begin, std::min((i + 1) * k, n)};
    }
    return out;
}

OpeningPage::Layout OpeningPage::layout(const QRectF& rect) const {
    // The null painter makes draw measure without drawing.
    return draw(nullptr, rect);
}

void OpeningPage::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    // The clip belongs to paint, not draw; positions in the Layout are not limited by it.
    painter.setClipRect(rect, Qt::IntersectClip);
    draw(&painter, rect);
    painter.restore();
}

OpeningPage::Layout OpeningPage::draw(QPainter* painter, const QRectF& rect) const {
    Layout out;
    const double left = rect.left();
    const double width = rect.width();
    double y = rect.top();

    if (isFirstPage) {
        const QFont titleFont = font(22, QFont::Bold);
        const QFont counterFont = font(11);
        // The counter shares the title's first baseline.
        if (painter) {
            ReportText::drawLine(*painter, {left, y}, QStringLiteral("Ouverture"), titleFont, textPrimary);
            const QString counter = pageCounter();
            if (!counter.isEmpty())
                ReportText::drawLineRightAligned(*painter, rect.right(),
                                                 y + ReportText::metrics(titleFont).ascent() -
                                                     ReportText::metrics(counterFont).ascent(),
                                                 counter, counterFont, textSecondary);
        }
        y += lineHeight(titleFont) + blockGap;

        if (painter) {
            MiniBoardInputs board;
            board.position = diagramPosition;
            board.flipped = userIsBlack;
            board.size = diagramSide;
            board.showCoordinates = true;
            painter->save();
            painter->translate(left, y);
            MiniBoardView::paint(*painter, board);
            painter->restore();
        }
        const double x = left + diagramSide + 24;
        // Stays at zero when the page is narrower than the diagram and its gap.
        const double descWidth = std::max(0.0, rect.right() - x);
        double dy = y;
        if (eco) {
            const QFont nameFont = font(16, QFont::DemiBold);
            // Both branches must get the same text, font, width and limit of 2, or the measured
            // layout would part from the drawn one.
            dy += painter ? ReportText::drawWrapped(*painter, {x, dy}, descWidth, eco->name, nameFont,
                                                    textPrimary, 2)
                          : ReportText::wrappedHeight(eco->name, nameFont, descWidth, 2);
            dy += 8;
            const QFont codeFont = font(11);
            if (painter)
                ReportText::drawLine(*painter, {x, dy}, QStringLiteral("Code ECO ") + eco->code, codeFont,
                                     textSecondary);
            dy += lineHeight(codeFont);
        } else {
            const QFont none = font(14, QFont::DemiBold);
            if (painter)
                ReportText::drawLine(*painter, {x, dy}, QStringLiteral("Ouverture hors répertoire"), none,
                                     textSecondary);
            dy += lineHeight(none);
        }
        // Tests for an empty list as well as an absent one, so the caption never stands above a
        // blank line.
        if (openingMovesSAN && !openingMovesSAN->isEmpty()) {
            const QFont caption = font(10, QFont::DemiBold);
            dy += 8 + 4;
            if (painter)
                ReportText::drawLine(*painter, {x, dy}, QStringLiteral("Premiers coups"), caption,
                                     textSecondary);
            dy += lineHeight(caption) + 8;
            const QFont lineFont = font(12);
            const QString text = openingLineText();
            dy += painter ? ReportText::drawWrapped(*painter, {x, dy}, descWidth, text, lineFont, textPrimary)
                          : ReportText::wrappedHeight(text, lineFont, descWidth);
        }
        // The text beside the diagram may run lower than the board, so the divider goes under
        // whichever ends last.
        y = std::max(y + diagramSide, dy);
        // Taken before the gap and the divider. It stands if the page has no pairs; otherwise the
        // move list replaces it further down.
        out.contentBottom = y;
        y += blockGap;
        if (painter)
            painter->fillRect(QRectF(left, y, width, 1), dividerColor);
        y += 1 + blockGap;
    }

    if (!pairs.empty()) {
        const QFont titleFont = font(14, QFont::DemiBold);
        const QFont counterFont = font(10);
        if (painter) {
            ReportText::drawLine(*painter, {left, y}, listHeading(), titleFont, textSecondary);
            const QString counter = pageCounter();
            // On the first page the counter is already beside the main title, so the list heading
            // shows it on later pages alone.
            if (!isFirstPage && !counter.isEmpty())
                ReportText::drawLineRightAligned(*painter, rect.right(),
                                                 y + ReportText::metrics(titleFont).ascent() -
                                                     ReportText::metrics(counterFont).ascent(),
                                                 counter, counterFont, textSecondary);
        }
        y += lineHeight(titleFont) + blockGap;

        // Three columns have two gaps between them: a width of 525 gives (525 - 36) / 3 = 163
        // each.
        const double columnWidth = (width - 2 * columnGap) / 3;
        const double step = listLineHeight();
        const QFont numberFont = ReportText::monoFont(11, QFont::Medium);
        // Wide enough for the page's longest number, so "421." keeps its first digit.
        double numbers = numberWidth;
        // Runs over all pairs before the first is drawn, so the three columns share one number
        // width and their moves line up.
        for (const MoveListPair& pair : pairs)
            numbers =
                std::max(numbers, ReportText::width(QStringLiteral("%1.").arg(pair.moveNumber), numberFont));
        double bottom = y;
        const auto ranges = columnRanges(static_cast<int>(pairs.size()));
        for (int column = 0; column < 3; ++column) {
            const double cx = left + column * (columnWidth + columnGap);
            double ly = y;
            for (int i = ranges[static_cast<std::size_t>(column)].first;
                 i < ranges[static_cast<std::size_t>(column)].second; ++i) {
                const MoveListPair& pair = pairs[static_cast<std::size_t>(i)];
                const double mid = ly + step / 2;
                if (painter) {
                    ReportText::drawLineRightAligned(*painter, cx + numbers, mid - lineHeight(numberFont) / 2,
                                                     QStringLiteral("%1.").arg(pair.moveNumber), numberFont,
                                                     textSecondary);
                    // The two gaps of 4 lie between number and White's cell and between the two
                    // cells. In a column of 163 with numbers of 22, each cell is 66.5 wide:
                    // White's spans 26 to 92.5 and Black's 96.5 to 163, the column's right edge.
                    const double half = (columnWidth - numbers - 2 * 4) / 2;
                    const double wx = cx + numbers + 4;
                    drawCell(*painter, wx, mid, half, pair.whiteClassification, pair.whiteSAN,
                             pair.whiteCriticalPage);
                    drawCell(*painter, wx + half + 4, mid, half, pair.blackClassification, pair.blackSAN,
                             pair.blackCriticalPage);
                }
                // Outside the painter test because the measuring pass needs the same row
                // positions.
                ly += step + lineGap;
            }
            // Takes back the gap added after the last row. For an empty column this falls above y,
            // and the maximum keeps the earlier value.
            bottom = std::max(bottom, ly - lineGap);
        }
        out.contentBottom = bottom;
        y = bottom;
    }

    if (hasCriticalMove()) {
        const QFont legendFont = font(9);
        const double height = std::max(6.0, lineHeight(legendFont));
        // The legend sits at the foot of the page unless the list comes too close, and then goes 6
        // below it. With a page bottom of 800 and a height of 11, a list ending at 700 gives 789,
        // one ending at 790 gives 796.
        const double top = std::max(y + 6, rect.bottom() - height);
        // Set only when the page has a critical move; otherwise the Layout keeps its initial
        // value.
        out.legendTop = top;
        if (painter) {
            const double mid = top + height / 2;
            double x = left;
            // Shows the critical classes in their fixed order, whether or not each occurs on this
            // page. Each entry starts 14 after the end of the previous label, since label widths
            // differ.
            for (MoveClassification c : ReportNotation::criticalClassificationOrder) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(reportColor(c));
                painter->drawEllipse(QRectF(x, mid - 3, 6, 6));
                x += 6 + 4;
                x += ReportText::drawLine(*painter, {x, mid - lineHeight(legendFont) / 2},
                                          MoveClassificationInfo::label(c), legendFont, textSecondary) +
                     14;
            }
            ReportText::drawLineRightAligned(
                *painter, rect.right(), mid - lineHeight(legendFont) / 2,
                QStringLiteral("\u00AB p.N \u00BB renvoie au diagramme d'analyse du coup"), legendFont,
                textSecondary);
        }
    }
    return out;
}

} // namespace corvane
