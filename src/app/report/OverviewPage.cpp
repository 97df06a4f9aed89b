/*
 * Draws a game summary as one column of sections, from the title down to the evaluation graph.
 * paint() keeps a running y: each section draws at y, then advances it by its own height and a
 * gap, so the order of the blocks is the order on the page. The small data methods (playerRows,
 * facts, listedClasses, the accuracy helpers) decide what is shown, and paint() and paintCounts
 * only place it. The analysed flag switches the accuracy, counts and evaluation sections between
 * figures and a fixed text. Nothing flows on to a further page; what passes the bottom of the
 * rectangle is clipped.
 */
#include "app/report/OverviewPage.h"

#include "app/board/EvalSparklineView.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/look/ReportPalette.h"
#include "app/report/ReportText.h"
#include "core/analysis/GameClassificationBreakdown.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace ReportPalette;
using ReportText::font;
using ReportText::lineHeight;

namespace {

// Space left between sections. A block whose last row already added a smaller gap adds only the
// difference, as in sectionGap - 10 after the players.
constexpr double sectionGap = 18;

// A missing and an empty rating both give an empty string, which paint() tests to leave out the
// rating together with the gap before it.
QString ratingText(const std::optional<QString>& elo) {
    return elo && !elo->isEmpty() ? QStringLiteral("(%1)").arg(*elo) : QString();
}

QFont headingFont() {
    return font(11, QFont::DemiBold, 0.5);
}

// A class missing from the map counts as 0, so the maps need no entry for classes that never
// occurred.
int countOf(const std::map<MoveClassification, int>& counts, MoveClassification c) {
    const auto it = counts.find(c);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

// An empty userSide compares unequal to both colours, so neither row is marked as the user's.
std::array<OverviewPage::PlayerRow, 2> OverviewPage::playerRows() const {
    return {
        PlayerRow{QStringLiteral("Blancs"), whiteName, ratingText(whiteElo), userSide == chess::Color::white},
        PlayerRow{QStringLiteral("Noirs"), blackName, ratingText(blackElo), userSide == chess::Color::black}};
}

// Result and date are always listed, even when empty, while event and opening appear only when
// known. "?" is PGN's mark for an unknown event and is treated as none.
std::vector<OverviewPage::Fact> OverviewPage::facts() const {
    std::vector<Fact> out{{QStringLiteral("Résultat"), result}};
    if (event && !event->isEmpty() && *event != QStringLiteral("?"))
        out.push_back({QStringLiteral("Événement"), *event});
    out.push_back({QStringLiteral("Date"), gameDate});
    if (openingName || openingCode) {
        // Name and code are joined with a space: "Sicilienne" and "B20" give "Sicilienne (B20)",
        // and a code alone gives "(B20)".
        QStringList parts;
        if (openingName)
            parts << *openingName;
        if (openingCode)
            parts << QStringLiteral("(%1)").arg(*openingCode);
        out.push_back({QStringLiteral("Ouverture"), parts.join(u' ')});
    }
    return out;
}

// Keeps the order of displayOrder but drops book and forced, so moves of those two classes are not
// counted anywhere in the table.
std::vector<MoveClassification> OverviewPage::listedClasses() {
    std::vector<MoveClassification> out;
    for (MoveClassification c : GameClassificationBreakdown::displayOrder)
        if (c != MoveClassification::book && c != MoveClassification::forced)
            out.push_back(c);
    return out;
}

// Thresholds are inclusive and tested from the highest down, so each test can rely on the ones
// before it having failed: 80 takes the first colour, 79.9 the second and 39.9 the last.
QColor OverviewPage::accuracyColor(double accuracy) {
    if (accuracy >= 80)
        return Palette::scoreHighPrint;
    if (accuracy >= 60)
        return Palette::scoreGoodPrint;
    if (accuracy >= 40)
        return Palette::scoreFairPrint;
    return Palette::scoreLowPrint; // NaN fails every comparison above
}

QString OverviewPage::accuracyText(double accuracy) {
    return ReportText::formatted("%.1f%%", accuracy);
}

// The dereferenced value is a plain double, so the call inside picks the overload above and does
// not recurse.
QString OverviewPage::accuracyText(std::optional<double> accuracy) {
    return accuracy ? accuracyText(*accuracy) : QStringLiteral("—");
}

// Returns a height to add to y, unlike paintCounts, which returns the new y itself.
double OverviewPage::paintNotAnalysed(QPainter& painter, const QPointF& at) {
    const QFont text = font(12);
    ReportText::drawLine(painter, at, QStringLiteral("Partie ") + notAnalysedText, text, textTertiary);
    return lineHeight(text) + 6;
}

// The number columns are right-aligned at left + 230 for White and left + 310 for Black. The heads
// use the same offsets as the rows below, so they must be changed together.
double OverviewPage::paintCounts(QPainter& painter, double left, double y, double width) const {
    const QFont sideFont = font(11, QFont::DemiBold);
    ReportText::drawLineRightAligned(painter, left + 150 + 80, y, QStringLiteral("Blancs"), sideFont,
                                     textSecondary);
    ReportText::drawLineRightAligned(painter, left + 150 + 160, y, QStringLiteral("Noirs"), sideFont,
                                     textSecondary);
    y += lineHeight(sideFont) + 6;
    painter.fillRect(QRectF(left, y, width, 0.5), pdfHairline);
    y += 0.5 + 6;
    const QFont rowFont = font(12);
    // A row is never lower than the 8-unit dot drawn in it.
    const double rowHeight = std::max(8.0, lineHeight(rowFont));
    for (MoveClassification c : listedClasses()) {
        // Each row has 1.5 of padding above and below, and 6 separates it from the next. That is
        // why y advances by rowHeight + 3 + 6 at the end of the loop.
        const double top = y + 1.5;
        const double mid = top + rowHeight / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(reportColor(c));
        painter.drawEllipse(QRectF(left, mid - 4, 8, 8));
        ReportText::drawLine(painter, {left + 16, top}, MoveClassificationInfo::label(c), rowFont,
                             textPrimary);
        const int counts[2] = {countOf(whiteCounts, c), countOf(blackCounts, c)};
        // Side 0 ends at left + 230 and side 1 at left + 310; a zero is drawn in the paler colour
        // so that the classes that occurred stand out.
        for (int side = 0; side < 2; ++side)
            ReportText::drawLineRightAligned(painter, left + 150 + 80 * (side + 1), top,
                                             QString::number(counts[side]), rowFont,
                                             counts[side] > 0 ? textPrimary : textTertiary);
        y += rowHeight + 3 + 6;
    }
    // The value includes the 6 added after the last row, which the caller takes off its section
    // gap.
    return y;
}

void OverviewPage::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    // Intersecting keeps a clip already set by the caller in force; the restore at the end removes
    // this one.
    painter.setClipRect(rect, Qt::IntersectClip);
    const double left = rect.left();
    const double width = rect.width();
    double y = rect.top();

    // Title.
    const QFont titleFont = font(11, QFont::DemiBold, 1.5);
    ReportText::drawLine(painter, {left, y}, QStringLiteral("Rapport d'analyse").toUpper(), titleFont,
                         pdfGold);
    y += lineHeight(titleFont) + sectionGap;

    // Players.
    {
        const QFont labelFont = font(13, QFont::Medium);
        const QFont ratingFont = font(13);
        const QFont youFont = font(11, QFont::DemiBold);
        const QString you = QStringLiteral("\u00B7 vous");
        // Measured with the bold name font for both rows, whichever of them is the user's, so the
        // rows have the same height. 14 is the diameter of the side's disc.
        const double rowHeight = std::max({14.0, lineHeight(labelFont), lineHeight(font(16, QFont::Bold))});
        for (const PlayerRow& row : playerRows()) {
            const QFont nameFont = font(16, row.isUser ? QFont::Bold : QFont::DemiBold);
            const double mid = y + rowHeight / 2;
            double x = left;
            painter.setPen(QPen(QColor(142, 142, 147), 0.5));
            // The label also serves as the key for the disc's colour, so this text must stay the
            // same as the one in playerRows().
            painter.setBrush(row.label == QStringLiteral("Blancs") ? Qt::white : Qt::black);
            painter.drawEllipse(QRectF(x, mid - 7, 14, 14));
            x += 14 + 10;
            x += ReportText::drawLine(painter, {x, mid - lineHeight(labelFont) / 2}, row.label, labelFont,
                                      textSecondary) +
                 10;
            // The width of the rating and of the "vous" mark is reserved before the name is
            // shortened, so a long name cannot push them off the page. With 400 left after the
            // label and a tail of 60, the name gets 340.
            double tail = 0;
            if (!row.ratingText.isEmpty())
                tail += 10 + ReportText::width(row.ratingText, ratingFont);
            if (row.isUser)
                tail += 10 + ReportText::width(you, youFont);
            const QString name =
                ReportText::elided(row.name, nameFont, std::max(0.0, rect.right() - x - tail));
            x += ReportText::drawLine(painter, {x, mid - lineHeight(nameFont) / 2}, name, nameFont,
                                      textPrimary);
            if (!row.ratingText.isEmpty())
                x += 10 + ReportText::drawLine(painter, {x + 10, mid - lineHeight(ratingFont) / 2},
                                               row.ratingText, ratingFont, textSecondary);
            if (row.isUser)
                ReportText::drawLine(painter, {x + 10, mid - lineHeight(youFont) / 2}, you, youFont, pdfGold);
            y += rowHeight + 10;
        }
        // The last row already added 10, so the space before the next section comes to sectionGap.
        y += sectionGap - 10;
    }

    // Game facts; the last field gives way when the row is too long.
    {
        const QFont captionFont = font(9, QFont::DemiBold, 0.4);
        const QFont valueFont = font(13);
        double x = left;
        for (const Fact& fact : facts()) {
            const QString caption = fact.caption.toUpper();
            // Room runs from this field to the right edge, so earlier fields take the width they
            // need and later ones get what remains, down to 0.
            const double room = std::max(0.0, rect.right() - x);
            ReportText::drawLine(painter, {x, y}, ReportText::elided(caption, captionFont, room), captionFont,
                                 textSecondary);
            const QString value = ReportText::elided(fact.value, valueFont, room);
            ReportText::drawLine(painter, {x, y + lineHeight(captionFont) + 2}, value, valueFont,
                                 textPrimary);
            // The wider of caption and value sets the column's width, and 28 separates it from the
            // next field.
            x += std::max(ReportText::width(caption, captionFont), ReportText::width(value, valueFont)) + 28;
        }
        y += lineHeight(captionFont) + 2 + lineHeight(valueFont) + sectionGap;
    }

    // Accuracy card.
    {
        const QFont labelFont = font(11, QFont::Medium);
        const QFont valueFont = font(28, QFont::Bold);
        const double block = lineHeight(labelFont) + 4 + lineHeight(valueFont);
        // At least 52, the height of the divider between the two accuracies, so that it fits
        // inside the card's 14 of padding.
        const double inner = std::max(block, 52.0);
        const QRectF card(left, y, width, inner + 28);
        // The rounded clip must cover only the background and the gold strip, whose left corners
        // it rounds off; the restore ends it before the texts are drawn.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(card, 8, 8);
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.fillRect(card, QColor::fromRgbF(0, 0, 0, 0.035f));
        painter.fillRect(QRectF(card.left(), card.top(), 3, card.height()), pdfGold);
        painter.restore();
        double x = card.left() + 20;
        // Centres the label and value in the card: a block of 48 in an inner height of 52 starts
        // 16 below the card's top.
        const double blockTop = card.top() + 14 + (inner - block) / 2;
        // Captures x by reference and moves it past the wider of the two lines, so the next item
        // is placed relative to what was really drawn.
        auto drawBlock = [&](const QString& label, const QString& value, const QColor& color) {
            const double w1 = ReportText::drawLine(painter, {x, blockTop}, label, labelFont, textSecondary);
            const double w2 = ReportText::drawLine(painter, {x, blockTop + lineHeight(labelFont) + 4}, value,
                                                   valueFont, color);
            x += std::max(w1, w2);
        };
        const auto accuracyBlock = [&](const QString& label, std::optional<double> accuracy) {
            // A side without an accuracy shows the dash in a neutral colour rather than one from
            // the score scale.
            drawBlock(label, accuracyText(accuracy), accuracy ? accuracyColor(*accuracy) : textTertiary);
        };
        if (!analysed) {
            drawBlock(QStringLiteral("Précision"), notAnalysedText, textTertiary);
        } else {
            accuracyBlock(QStringLiteral("Précision Blancs"), whiteAccuracy);
            x += 36;
            painter.fillRect(QRectF(x, card.top() + 14 + (inner - 52) / 2, 0.5, 52),
                             QColor::fromRgbF(0, 0, 0, 0.12f));
            x += 0.5 + 36;
            accuracyBlock(QStringLiteral("Précision Noirs"), blackAccuracy);
        }
        y = card.bottom() + sectionGap;
    }

    // Moves by classification.
    {
        const QFont heading = headingFont();
        ReportText::drawLine(painter, {left, y}, QStringLiteral("Coups par classification").toUpper(),
                             heading, textSecondary);
        y += lineHeight(heading) + 6;
        // paintCounts returns a position and paintNotAnalysed a height, hence the assignment in
        // one branch and the addition in the other. Both end with a gap of 6, which the line after
        // them subtracts.
        if (analysed)
            y = paintCounts(painter, left, y, width);
        else
            y += paintNotAnalysed(painter, {left, y});
        y += sectionGap - 6;
    }

    // Evaluation.
    {
        const QFont heading = headingFont();
        ReportText::drawLine(painter, {left, y}, QStringLiteral("Évolution de l'évaluation").toUpper(),
                             heading, textSecondary);
        y += lineHeight(heading) + 6;
        if (analysed) {
            // The colours are given by position, so their order must follow the fields of Colors.
            const EvalSparklineView::Colors colors{
                pdfInk, QColor::fromRgbF(pdfGold.redF(), pdfGold.greenF(), pdfGold.blueF(), 0.10f),
                QColor::fromRgbF(0, 0, 0, 0.04f), QColor::fromRgbF(0, 0, 0, 0.28f)};
            EvalSparklineView::paint(painter, QRectF(left, y, width, 84), evalHistory, criticalPlies, colors,
                                     font(9, QFont::Bold));
        } else {
            // The returned height is not needed because nothing is drawn below this section.
            paintNotAnalysed(painter, {left, y});
        }
    }
    painter.restore();
}

} // namespace corvane
