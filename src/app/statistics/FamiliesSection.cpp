/*
 * Builds two cards side by side, one per playing colour, listing opening families with their
 * results, accuracy and opening cost; a family with several variants can unfold into variant rows.
 * Hover and expansion live in the DashboardModel, not in the widgets: a row reports the pointer to
 * the model and redraws on its signal, and a chevron click changes the model, whose
 * expandedFamiliesChanged makes the section discard both columns and build them again. The report
 * is stored at construction and stays the same, so a rebuild changes only what is unfolded. A
 * click on a games button turns its row into criteria for the callback received at construction.
 */
#include "app/statistics/FamiliesSection.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardFigures.h"
#include "app/statistics/DashboardLook.h"
#include "app/statistics/DashboardModel.h"
#include "core/statistics/StatsFormat.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

using namespace DashboardStats;

namespace {

// The coloured dot of a column's side.
QString variantHoverID(const OpeningStat& variant) {
    // The prefix keeps variant ids apart from family ids, which go unprefixed into the same
    // hoveredRowID. Without it, a variant and a family with equal ids would light up together.
    return QStringLiteral("v-") + variant.id();
}

} // namespace

// The id is the row's only tie to the hover state, so a row rebuilt under the same id is
// highlighted again as long as the model still holds that id. The model is kept by reference and
// must outlive the row.
HoverRow::HoverRow(DashboardModel& model, QString id, double hoverAlpha, QWidget* parent)
    : QWidget(parent), model_(model), id_(std::move(id)), hoverAlpha_(hoverAlpha) {
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("corvane.statistics.row"));
    // Every row listens to the one shared signal, so the row losing the highlight refreshes as
    // well as the one gaining it.
    connect(&model_, &DashboardModel::hoveredRowIDChanged, this, &HoverRow::hoverChanged);
}

bool HoverRow::isHighlighted() const {
    return model_.hoveredRowID() == id_;
}

// The button is made by the caller and belongs to the row's layout; the row only keeps a pointer
// to adjust it. Refreshing here gives the button its right opacity from the start, since no signal
// comes until the hovered row next changes.
void HoverRow::setShowGamesButton(SymbolButton* button) {
    showGames_ = button;
    hoverChanged();
}

void HoverRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Nothing is repainted from here: the highlight follows once the model signals that the
    // hovered row changed.
    model_.setRowHovered(id_, true);
}

void HoverRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The row names itself when it is left, so the model learns which row lost the pointer and not
    // merely that one did.
    model_.setRowHovered(id_, false);
}

void HoverRow::hoverChanged() {
    // The button is null until setShowGamesButton is called, and a hover change may come to a row
    // that has none.
    if (showGames_)
        showGames_->setSymbolOpacity(isHighlighted() ? 1.0 : 0.25);
    update();
}

// Draws only the highlight behind the cells, which Qt paints afterwards as child widgets. A row
// that is not highlighted draws nothing and lets the card show through.
void HoverRow::paintEvent(QPaintEvent*) {
    if (!isHighlighted())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    // The alpha is the strength of a white tint: 0.05 for family rows and 0.04 for variant rows,
    // so a variant lights up a little less.
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, float(hoverAlpha_)));
}

FamiliesSection::FamiliesSection(DashboardModel& model, Report report, AppTooltips* tooltips,
                                 ShowGames showGames, QWidget* parent)
    : QWidget(parent), model_(model), report_(std::move(report)), tooltips_(tooltips),
      showGames_(std::move(showGames)) {
    setObjectName(QStringLiteral("corvane.statistics.families"));
    columns_ = new QHBoxLayout(this);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(12);
    // The layout must exist by now, as rebuild() empties and refills it. This first call is direct
    // because the signal connected below reports later changes only.
    rebuild();
    connect(&model_, &DashboardModel::expandedFamiliesChanged, this, &FamiliesSection::rebuild);
}

// Asks the same familyColumnRows that fills the columns, so the answer matches what they would
// show. Families for White alone already give false; the Black column then shows its "Pas de
// parties" line.
bool FamiliesSection::isEmpty(const Report& report) {
    return familyColumnRows(report, Color::white).empty() && familyColumnRows(report, Color::black).empty();
}

void FamiliesSection::rebuild() {
    // takeAt(0) returns null once the layout is empty, which ends the loop. It hands over the
    // layout item but not the widget inside, so the two are disposed of separately.
    while (QLayoutItem* item = columns_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() acts only when control is back in the event loop; until then an old
            // column that was not hidden would stay visible among the new ones.
            widget->hide();
            // Its chevron may be the one being clicked.
            widget->deleteLater();
        }
        delete item;
    }
    // Equal stretch shares the width between the two columns, and the top alignment lets the
    // shorter card keep its own height.
    columns_->addWidget(makeColumn(dashboardText("Avec les Blancs"), dashboardWhiteColor, Color::white), 1,
                        Qt::AlignTop);
    columns_->addWidget(makeColumn(dashboardText("Avec les Noirs"), dashboardBlackColor, Color::black), 1,
                        Qt::AlignTop);
}

// The colour selects the families and the object name, while side only paints the dot. Widgets are
// created without a parent here and get one when their layout is installed or they are added to
// it.
QWidget* FamiliesSection::makeColumn(const QString& title, const QColor& side, Color color) {
    const std::vector<FamilyStat> families = familyColumnRows(report_, color);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SideDot(side, 9), 0, Qt::AlignVCenter);
    header->addWidget(new ToneLabel(title, sectionTitleFont(), Palette::textTertiary), 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addLayout(header);
    if (families.empty()) {
        auto* none = new ToneLabel(dashboardText("Pas de parties avec cette couleur"), dashboardFont(11),
                                   Palette::textTertiary);
        none->setObjectName(QStringLiteral("corvane.statistics.families.none"));
        none->setContentsMargins(0, 8, 0, 8);
        stack->addWidget(none);
    } else {
        auto* subtitle =
            new ToneLabel(dashboardText("Classées par coût en ouverture — les plus coûteuses d'abord"),
                          dashboardFont(9), Palette::textQuaternary);
        giveTooltip(
            tooltips_, subtitle,
            dashboardText("Le coût en ouverture est l'équité perdue en moyenne sur les 12 premiers coups "
                          "(indépendant des gaffes de milieu de partie)."));
        stack->addWidget(subtitle);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(3);
        // Rows keep the order familyColumnRows returned; the ranking announced by the subtitle has
        // to come from there.
        for (const FamilyStat& family : families)
            rows->addWidget(makeFamilyBlock(family));
        stack->addLayout(rows);
    }
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* card = new SectionCard(QString(), content);
    // A widget with an alignment is held to its size hint within its cell. Clearing it lets the
    // content fill the card's width, so the cost columns reach the right edge.
    card->layout()->setAlignment(content, Qt::Alignment());
    card->setObjectName(color == Color::white ? QStringLiteral("corvane.statistics.families.white")
                                              : QStringLiteral("corvane.statistics.families.black"));
    return card;
}

QWidget* FamiliesSection::makeFamilyBlock(const FamilyStat& family) {
    // Two variants are the least that can unfold. With one, the chevron is a disabled minus, and
    // the family stays a single row even if the model lists its id as expanded.
    const bool hasVariants = family.variants.size() >= 2;
    // Read once per build: the glyph, the accessible name and the click handler all rely on this
    // value until the next rebuild.
    const bool isExpanded = model_.expandedFamilies().contains(family.id());
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("corvane.statistics.family"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(makeFamilyRow(family, hasVariants, isExpanded));
    if (isExpanded && hasVariants)
        for (const OpeningStat& variant : family.variants)
            stack->addWidget(makeVariantRow(variant));
    return block;
}

QWidget* FamiliesSection::makeFamilyRow(const FamilyStat& family, bool hasVariants, bool isExpanded) {
    auto* row = new HoverRow(model_, family.id(), 0.05);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(4, 4, 4, 4);
    cells->setSpacing(8);

    auto* chevron = new SymbolButton(
        hasVariants ? (isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"))
                    : QStringLiteral("minus"),
        10, hasVariants ? Palette::textTertiary : Palette::textQuaternary, QSize(24, 24));
    chevron->setObjectName(QStringLiteral("corvane.statistics.family.toggle"));
    if (!hasVariants)
        chevron->setSymbolOpacity(0.5);
    chevron->setEnabled(hasVariants);
    chevron->setAccessibleName(isExpanded ? dashboardText("Replier les variantes")
                                          : dashboardText("Déplier les variantes"));
    // The id is copied because family refers to a vector local to makeColumn, gone by the time of
    // a click. The captured flag cannot go stale, as a change of expansion rebuilds the chevron:
    // one built folded asks for true, its successor for false.
    connect(chevron, &QAbstractButton::clicked, this,
            [this, id = family.id(), isExpanded] { model_.setFamilyExpanded(id, !isExpanded); });
    cells->addWidget(chevron, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto* name = new ToneLabel(familyDisplayName(family.familyName, family.owner, family.userColor),
                               dashboardFont(12, QFont::DemiBold), Palette::textTitle);
    name->setObjectName(QStringLiteral("corvane.statistics.family.name"));
    titleLine->addWidget(name);
    if (hasVariants) {
        auto* count =
            new ToneLabel(StatsFormat::format(dashboardText("%'lld var."), {qint64(family.variants.size())}),
                          dashboardFont(9), Palette::textQuaternary);
        count->setObjectName(QStringLiteral("corvane.statistics.family.variantCount"));
        titleLine->addWidget(count);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(makeFiguresLine(family.games, family.wins, family.draws, family.losses, family.verdict,
                                     family.verdictReliable));
    cells->addLayout(texts, 1);
    cells->addWidget(makeCostColumn(true, family.openingDataGames, family.avgAccuracy,
                                    family.avgOpeningEPLoss, family.shrunkDeltaEPLoss, 118),
                     0, Qt::AlignVCenter);

    auto* gamesButton =
        new SymbolButton(QStringLiteral("arrow.up.right.square"), 13, Palette::accent, QSize(20, 20));
    gamesButton->setObjectName(QStringLiteral("corvane.statistics.showGames"));
    giveTooltip(tooltips_, gamesButton, dashboardText("Voir ces parties dans Toutes les parties"));
    // The family is copied for the same reason as the id above. Scope and usernames are read from
    // the model at click time instead, so the criteria follow changes made since the row was
    // built.
    connect(gamesButton, &QAbstractButton::clicked, this, [this, family] {
        showGames(familyGamesCriteria(family, model_.scopeRaw(), model_.effectiveUsernames()));
    });
    cells->addWidget(gamesButton, 0, Qt::AlignVCenter);
    row->setShowGamesButton(gamesButton);
    return row;
}

// Returns the outer widget, not the HoverRow. The 18 pixel indent lies outside the row, so it
// neither reacts to the pointer nor takes the highlight.
QWidget* FamiliesSection::makeVariantRow(const OpeningStat& variant) {
    auto* outer = new QWidget;
    outer->setObjectName(QStringLiteral("corvane.statistics.variant"));
    auto* indent = new QHBoxLayout(outer);
    indent->setContentsMargins(18, 0, 0, 0);
    auto* row = new HoverRow(model_, variantHoverID(variant), 0.04);
    indent->addWidget(row);
    // The effect sits on the outer widget and so fades the row with all its cells and its
    // highlight: a tint of 0.04 ends up near 0.037. setGraphicsEffect takes ownership of the
    // effect.
    auto* opacity = new QGraphicsOpacityEffect(outer);
    opacity->setOpacity(0.92);
    outer->setGraphicsEffect(opacity);

    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(4, 3, 4, 3);
    cells->setSpacing(8);
    auto* eco = new ToneLabel(variant.eco, dashboardFont(9, QFont::Bold, true), Palette::accent);
    eco->setFixedWidth(34);
    cells->addWidget(eco, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ToneLabel(openingDisplayName(variant.eco, variant.name), dashboardFont(11),
                                   Palette::textPrimary));
    texts->addWidget(makeFiguresLine(variant.games, variant.wins, variant.draws, variant.losses,
                                     variant.verdict, variant.verdictReliable));
    cells->addLayout(texts, 1);
    cells->addWidget(makeCostColumn(false, variant.openingDataGames, variant.avgAccuracy,
                                    variant.avgOpeningEPLoss, variant.shrunkDeltaEPLoss, 108),
                     0, Qt::AlignVCenter);
    auto* gamesButton =
        new SymbolButton(QStringLiteral("arrow.up.right.square"), 13, Palette::accent, QSize(20, 20));
    gamesButton->setObjectName(QStringLiteral("corvane.statistics.showGames"));
    giveTooltip(tooltips_, gamesButton, dashboardText("Voir ces parties dans Toutes les parties"));
    // Holds its own copy of the variant, which outlives the report rows this build worked on.
    connect(gamesButton, &QAbstractButton::clicked, this, [this, variant] {
        showGames(variantGamesCriteria(variant, model_.scopeRaw(), model_.effectiveUsernames()));
    });
    cells->addWidget(gamesButton, 0, Qt::AlignVCenter);
    row->setShowGamesButton(gamesButton);
    return outer;
}

// Shared by family and variant rows, so both show the game count, results and verdict alike.
QWidget* FamiliesSection::makeFiguresLine(qint64 games, qint64 wins, qint64 draws, qint64 losses,
                                          Verdict verdict, bool reliable) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Zero takes the singular along with one, as French has it: "0 partie", "1 partie", "2
    // parties".
    row->addWidget(new ToneLabel(
        StatsFormat::format(dashboardText(games < 2 ? "%'lld partie" : "%'lld parties"), {games}),
        dashboardFont(9), Palette::textTertiary));
    auto* results = new QHBoxLayout;
    results->setSpacing(2);
    // Each part has its own label because each carries its own colour.
    for (const ToneText& part : winDrawLossTexts(wins, draws, losses))
        results->addWidget(new ToneLabel(part.text, dashboardFont(9, QFont::Normal, true), part.color));
    row->addLayout(results);
    // No chip means no widget, so the line leaves no gap for a missing verdict.
    if (const std::optional<ToneText> chip = rowVerdictChip(verdict, reliable))
        row->addWidget(new VerdictChip(*chip), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return line;
}

// The fixed width, 118 for families and 108 for variants, keeps the right-aligned figures in line
// from row to row whatever the length of their text.
QWidget* FamiliesSection::makeCostColumn(bool isFamily, qint64 openingDataGames, double avgAccuracy,
                                         double avgOpeningEPLoss, double shrunkDeltaEPLoss, int width) {
    auto* cell = new QWidget;
    cell->setFixedWidth(width);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    const ToneText accuracy = accuracyText(avgAccuracy);
    auto* accuracyLabel = new ToneLabel(accuracy.text,
                                        isFamily ? dashboardFont(12, QFont::DemiBold, true)
                                                 : dashboardFont(11, QFont::Normal, true),
                                        accuracy.color);
    accuracyLabel->setObjectName(QStringLiteral("corvane.statistics.accuracy"));
    stack->addWidget(accuracyLabel, 0, Qt::AlignRight);
    const CostLook cost = costLook(openingDataGames, avgOpeningEPLoss, shrunkDeltaEPLoss);
    auto* costLabel = new ToneLabel(cost.text, dashboardFont(9, QFont::Normal, true), cost.color);
    costLabel->setObjectName(QStringLiteral("corvane.statistics.cost"));
    if (cost.hasTooltip) {
        giveTooltip(
            tooltips_, costLabel,
            dashboardText("Coût en ouverture : équité perdue sur les 12 premiers coups. Le tri met les plus "
                          "coûteuses en tête."));
    }
    stack->addWidget(costLabel, 0, Qt::AlignRight);
    return cell;
}

// Calling an empty std::function throws, so without a callback the games buttons do nothing.
void FamiliesSection::showGames(const SmartFolderCriteria& criteria) {
    if (showGames_)
        showGames_(criteria);
}

} // namespace corvane
