/*
 * Turns the report's strongest and weakest openings into a row of two cards. highlightLook settles
 * the texts, tones and optional parts, HighlightCard lays them out without seeing the report, and
 * makeHighlightsRow joins the two and fills a missing side with a blank widget. The number of
 * games splits the look in two: below the verdict threshold it carries a notice and no figures,
 * and the card picks its layout by whether that notice is set.
 */
#include "app/statistics/HighlightsRow.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardLook.h"
#include "core/statistics/StatsFormat.h"
#include "core/util/CountText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

using namespace DashboardStats;

// Fills title, name, colours and side in both cases. Subtitle, figures, chip and games text are
// set only past the early return, so they keep their defaults for an unconfirmed opening.
HighlightLook highlightLook(const OpeningHighlight& h, bool isStrong) {
    HighlightLook look;
    const AdaptiveColor tone = isStrong ? Palette::success : Palette::danger;
    // Reaching the threshold is enough. With a threshold of 8, eight games pass (8 > 7), while
    // seven fail and the notice ends in "(7/8)".
    look.confirmed = h.games > minGamesForVerdict - 1;
    look.frame = look.confirmed ? tone : Palette::textTertiary;
    // Within a family, the title gives the family and the name below gives the variant, falling
    // back to the family name if the variant has none. Otherwise the title says strong or weak
    // point and the name is the family's.
    look.title = h.intraFamily
                     ? familyContextText(h.familyName, h.owner, h.userColor)
                     : (isStrong ? dashboardText("Votre point fort") : dashboardText("Votre point faible"));
    look.name = h.intraFamily ? (h.variantName ? *h.variantName : h.familyName)
                              : familyDisplayName(h.familyName, h.owner, h.userColor);
    look.nameColor = look.confirmed ? Palette::textTitle : Palette::textPrimary;
    look.side = h.userColor;
    if (!look.confirmed) {
        look.notice =
            StatsFormat::format(dashboardText("Pas encore assez de parties pour un verdict (%lld/%lld)"),
                                {h.games, qint64(minGamesForVerdict)});
        return look;
    }
    if (h.intraFamily)
        look.subtitle = isStrong ? dashboardText("Votre meilleure variante dans cette famille")
                                 : dashboardText("Votre variante la plus coûteuse dans cette famille");
    // The order of appending is the order on the card, left to right.
    look.figures.append({StatsFormat::format(QStringLiteral("%.1f%%"), {h.avgAccuracy}),
                         accuracyColor(h.avgAccuracy), dashboardText("précision"), QString()});
    // The card's tone whatever the sign.
    look.figures.append({StatsFormat::format(QStringLiteral("%+.1f"), {h.shrunkDeltaAccuracy}),
                         tone,
                         dashboardText("vs votre moy."),
                         {}});
    // The first argument is just 1 or 0, by whether there is any loss at all. When epDeltaText
    // returns nothing the card shows two figures instead of three.
    if (const auto loss = epDeltaText(h.avgOpeningEPLoss != 0 ? 1 : 0, h.avgOpeningEPLoss))
        look.figures.append({*loss, Palette::textSecondary, dashboardText("en ouverture"),
                             dashboardText("Équité perdue en moyenne sur les 12 premiers coups.")});
    // A neutral verdict gets no chip, which leaves the games text alone in the footer.
    if (h.verdict != Verdict::neutral)
        look.chip = verdictChipLook(h.verdict, true);
    look.gamesText = groupedNumber(h.games) + dashboardText(h.games < 2 ? " partie" : " parties");
    return look;
}

// Only the frame colour is kept, for painting; the rest goes straight into child labels. The look
// may therefore be a temporary, as it is in makeHighlightsRow.
HighlightCard::HighlightCard(const HighlightLook& look, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), frame_(look.frame) {
    setObjectName(QStringLiteral("corvane.statistics.highlight"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(8);
    auto* title = new ToneLabel(look.title, sectionTitleFont(), look.frame);
    title->setObjectName(QStringLiteral("corvane.statistics.highlight.title"));
    stack->addWidget(title);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(new SideDot(look.side == Color::white ? dashboardWhiteColor : dashboardBlackColor, 9),
                       0, Qt::AlignVCenter);
    auto* name = new ToneLabel(look.name, dashboardFont(15, QFont::DemiBold), look.nameColor);
    name->setObjectName(QStringLiteral("corvane.statistics.highlight.name"));
    nameRow->addWidget(name, 1);
    stack->addLayout(nameRow);
    // The notice is set exactly when the opening is unconfirmed, so this test keeps figures and
    // footer off a card that has none to show.
    if (look.notice) {
        auto* notice = new ToneLabel(*look.notice, dashboardFont(11), Palette::textTertiary);
        notice->setObjectName(QStringLiteral("corvane.statistics.highlight.notice"));
        notice->setWordWrap(true);
        stack->addWidget(notice);
    } else {
        if (look.subtitle)
            stack->addWidget(new ToneLabel(*look.subtitle, dashboardFont(11), Palette::textSecondary));
        auto* figures = new QHBoxLayout;
        figures->setSpacing(14);
        for (const HighlightFigure& figure : look.figures) {
            auto* cell = new QWidget;
            cell->setObjectName(QStringLiteral("corvane.statistics.highlight.figure"));
            auto* column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(1);
            auto* value = new ToneLabel(figure.value, dashboardFont(15, QFont::Bold, true), figure.color);
            value->setObjectName(QStringLiteral("corvane.statistics.highlight.value"));
            column->addWidget(value);
            QFont captionFont = dashboardFont(8, QFont::Bold);
            captionFont.setCapitalization(QFont::AllUppercase);
            captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            column->addWidget(new ToneLabel(figure.caption, captionFont, Palette::textTertiary));
            // The tooltip goes on the whole cell, so the caption answers the pointer as well as
            // the value.
            if (!figure.help.isEmpty())
                giveTooltip(tooltips, cell, figure.help);
            figures->addWidget(cell, 0, Qt::AlignTop);
        }
        figures->addStretch(1);
        stack->addLayout(figures);
        auto* footer = new QHBoxLayout;
        footer->setSpacing(8);
        if (look.chip)
            footer->addWidget(new VerdictChip(*look.chip), 0, Qt::AlignVCenter);
        auto* games = new ToneLabel(look.gamesText, dashboardFont(10), Palette::textTertiary);
        games->setObjectName(QStringLiteral("corvane.statistics.highlight.games"));
        footer->addWidget(games, 0, Qt::AlignVCenter);
        footer->addStretch(1);
        stack->addLayout(footer);
    }
    // Takes up spare height at the bottom, keeping the content together at the top.
    stack->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HighlightCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved at each paint, against this widget, instead of being fixed at
    // construction.
    const QColor color = frame_.resolve(this);
    // One physical pixel in logical units: at a pixel ratio of 2 the line is 0.5 wide. A pen
    // straddles its path, so the rectangle is drawn in by half of that, 0.25, to keep the outer
    // edge of the stroke from being clipped.
    const double line = 1.0 / devicePixelRatioF();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 10, 10);
    painter.fillPath(shape, withAlpha(color, 0.08));
    painter.setPen(QPen(withAlpha(color, 0.28), line));
    painter.drawPath(shape);
}

// The result is null when there is no highlight, so callers must test it. Otherwise the row has no
// parent yet and is the caller's to place.
QWidget* makeHighlightsRow(const Report& report, AppTooltips* tooltips) {
    if (!report.strongestOpening && !report.weakestOpening)
        return nullptr;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("corvane.statistics.highlights"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const auto& [highlight, strong] :
         {std::pair{report.strongestOpening, true}, std::pair{report.weakestOpening, false}}) {
        QWidget* slot = nullptr;
        if (highlight) {
            slot = new HighlightCard(highlightLook(*highlight, strong), tooltips);
        } else {
            // The blank takes the same stretch as a card and so holds its half of the row. Having
            // no content, it would have no height of its own without the minimum.
            slot = new QWidget;
            slot->setObjectName(QStringLiteral("corvane.statistics.highlight.empty"));
            slot->setMinimumHeight(118);
            slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        }
        layout->addWidget(slot, 1, Qt::AlignTop);
    }
    return row;
}

} // namespace corvane
