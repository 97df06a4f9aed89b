/*
 * Shows the stored continuations of the current move as clickable rows under a foldable header,
 * and keeps them in step with the document, the settings, the host's inputs and the study store.
 * Changes that can alter the rows go through refresh(), which collects the nodes, lets
 * rebuildRows() replace the rows only if something they are built from has changed, then updates
 * header and highlights. Pointer movement takes a lighter path: a row reports its hover, the view
 * model is told, and the preview popover is shown or dismissed. Rows are matched to the pointer by
 * node id rather than by widget, because a rebuild replaces the widgets. The static functions near
 * the top hold the selection, numbering, highlight and verdict rules and touch no widget state.
 */
#include "app/inspector/VariationLinesSectionView.h"

#include "app/inspector/EngineTabView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BranchColor.h"
#include "app/look/MovesTextScale.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFollower.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/movelist/StudyBadges.h"
#include "app/widgets/HeaderRowLayout.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/widgets/PaintedItem.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyAnalysisStore.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// The label lets mouse events through, so a click on the title or chevron lands on the fold button
// beneath, and one on a name lands on its row. Plain text format keeps a variation name containing
// markup characters from being read as rich text.
QLabel* plainLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The fold control: chevron, title and the room after them, all one button.
class FoldButton : public QAbstractButton {
  public:
    using QAbstractButton::QAbstractButton;

  protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required; it stays empty
    // because the child labels draw everything seen.
    void paintEvent(QPaintEvent*) override {}
    // Both size hints dereference layout(), so a layout must be installed before anything asks for
    // the button's size.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

// A painted item (the study pill) as a widget of its size.
class PaintedItemView : public QWidget {
  public:
    // The item is moved to the origin because the widget paints in its own coordinates. toSize()
    // rounds to the nearest integer, so the extra pixel keeps a fractional size from being cut: a
    // width of 20.4 rounds to 20 and becomes 21.
    PaintedItemView(PaintedItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
        item_.moveTo(QPointF(0, 0));
        setFixedSize(item_.rect.size().toSize() + QSize(1, 1));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!item_.tooltip.isEmpty())
            setAccessibleName(item_.tooltip);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        item_.paint(painter);
    }

  private:
    PaintedItem item_;
};

// A filled round dot.
class Dot : public QWidget {
  public:
    Dot(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(6, 6);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(QColor color) {
        color_ = color;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }

  private:
    QColor color_;
};

// A node without SAN gives an empty string, so its token is left with the number prefix alone, if
// it has one. English keeps the stored SAN and every other style goes through localizedSAN().
QString shownSAN(const MoveNode& node, NotationStyle::Style style) {
    const auto san = node.san();
    if (!san)
        return {};
    return style == NotationStyle::Style::english ? *san : localizedSAN(*san);
}

} // namespace

// The rules.

std::vector<MoveNode::Ptr> VariationLinesSectionView::continuations(const MoveNode& current) {
    // Row indices, branch colours and the comparison with activeTreeLineIndex all count positions
    // in this filtered list, not in children().
    std::vector<MoveNode::Ptr> out;
    for (const MoveNode::Ptr& child : current.children())
        if (!child->isEphemeral())
            out.push_back(child);
    return out;
}

// Walks first children from the node and writes one token per move. White moves always carry their
// number; a Black move carries it only as the first token, where no White move before it gives the
// number. Starting at Black's 20th move, the tokens run "20…Nf6", "21.Bg5", "Be7" in English
// style. A node without a move becomes "?" and still counts as a token.
QStringList VariationLinesSectionView::continuationTokens(const MoveNode& node, NotationStyle::Style style) {
    QStringList tokens;
    const MoveNode* cursor = &node;
    while (true) {
        if (!cursor->move()) {
            tokens << QStringLiteral("?");
        } else {
            QString prefix;
            if (cursor->isWhiteMove())
                prefix = QString::number(cursor->moveNumber()) + QLatin1Char('.');
            else if (tokens.isEmpty())
                prefix = QString::number(cursor->moveNumber()) + QStringLiteral("…");
            tokens << prefix + shownSAN(*cursor, style);
        }
        // The end of the line is tested before the limit, so a line of exactly ten moves gets no
        // ellipsis. With eleven moves, ten tokens are written and "…" follows as an eleventh
        // entry.
        if (cursor->children().empty())
            break;
        if (tokens.size() == maxTokens) {
            tokens << QStringLiteral("…");
            break;
        }
        cursor = cursor->children().front().get();
    }
    return tokens;
}

QString VariationLinesSectionView::countText(int count) {
    return count == 1 ? QStringLiteral("1 suite") : QString::number(count) + QStringLiteral(" suites");
}

// Any one of three reasons is enough: the node is designated, it is hovered, or its line is the
// one projected on the board. The null checks keep an absent node from matching, and an empty
// activeTreeLineIndex equals no index.
bool VariationLinesSectionView::isHighlighted(const MoveNode* node, int index, const MoveNode* designated,
                                              const MoveNode* hovered,
                                              std::optional<int> activeTreeLineIndex) {
    return (designated && node == designated) || (hovered && node == hovered) || activeTreeLineIndex == index;
}

std::optional<VariationLinesSectionView::StudyPill>
VariationLinesSectionView::studyPill(const MoveNode& node, const std::optional<StudyTreeAnalysis>& current,
                                     const std::optional<StudyTreeAnalysis>& stale) {
    // The stale analysis counts only when there is no current one. A current analysis without a
    // verdict for this line does not fall back to the stale one; the result is then no pill.
    const StudyTreeAnalysis* analysis = current ? &*current : stale ? &*stale : nullptr;
    if (!analysis)
        return std::nullopt;
    const bool isStale = !current;
    // The line's verdict is looked up at the end of its first-child path, which is the node itself
    // when it has no children.
    const MoveNode* leaf = &node;
    while (!leaf->children().empty())
        leaf = leaf->children().front().get();
    if (const auto line = analysis->lineVerdict(*leaf))
        return StudyPill{line->finalEval, line->outcome, analysis->studyColor, true, isStale};
    // Without a verdict at the leaf, the first move's own evaluation is used: the outcome is
    // derived from it and the pill is marked incomplete.
    if (const auto move = analysis->moveVerdict(node))
        return StudyPill{move->evalForStudyColor, studyLineOutcome(move->evalForStudyColor),
                         analysis->studyColor, false, isStale};
    return std::nullopt;
}

// The section.

int VariationLinesSectionView::leastWidth() const {
    // Measured with "99 suites" rather than the present count, so the least width does not shift
    // as the number changes. The result is the wider of the two header parts, since they may be
    // stacked: the fold button, or the toggle, a gap of 6 and the count.
    const int count = count_->fontMetrics().horizontalAdvance(countText(99)) + 1;
    return std::max(fold_->minimumSizeHint().width(), toggle_->sizeHint().width() + headerSpacing + count);
}

QSize VariationLinesSectionView::minimumSizeHint() const {
    const QSize least = QWidget::minimumSizeHint();
    // The layout's own minimum may reflect the header on a single row; capping the width at
    // leastWidth() lets the section shrink far enough to use two. The height is left as the layout
    // gives it.
    return {std::min(least.width(), leastWidth()), least.height()};
}

VariationLinesSectionView::VariationLinesSectionView(GameViewModel& vm, Settings& settings, QWidget* parent)
    : QWidget(parent), vm_(&vm), settings_(settings) {
    setObjectName(QStringLiteral("corvane.variationLines"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new HeaderRowLayout(headerSpacing);
    fold_ = new FoldButton(this);
    fold_->setObjectName(QStringLiteral("corvane.variationLines.fold"));
    fold_->setFocusPolicy(Qt::NoFocus);
    auto* foldLayout = new QHBoxLayout(fold_);
    foldLayout->setContentsMargins(0, 0, 0, 0);
    foldLayout->setSpacing(6);
    chevron_ = plainLabel(fold_, QFont());
    foldLayout->addWidget(chevron_, 0, Qt::AlignVCenter);
    title_ = plainLabel(fold_, Typography::sized(12, QFont::DemiBold));
    title_->setText(title.toUpper());
    foldLayout->addWidget(title_, 0, Qt::AlignVCenter);
    foldLayout->addStretch(1);
    connect(fold_, &QAbstractButton::clicked, this, &VariationLinesSectionView::toggleCollapsed);
    header->addWidget(fold_);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(headerSpacing);
    trailing_->addStretch(1);
    header->addLayout(trailing_);
    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("corvane.variationArrowsToggle"));
    toggle_->setAutoRaise(true);
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setIconSize(QSize(14, 14));
    toggle_->setAccessibleName(arrowsTooltip);
    connect(toggle_, &QToolButton::clicked, this, &VariationLinesSectionView::toggleVariationArrows);
    trailing_->addWidget(toggle_, 0, Qt::AlignVCenter);
    count_ = plainLabel(this, Typography::sized(11, QFont::Medium));
    count_->setObjectName(QStringLiteral("corvane.variationLines.count"));
    trailing_->addWidget(count_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    layout->addLayout(rowsLayout_);

    // The three document signals can change which continuations exist or how they read, so they
    // lead to a full refresh. variationNodesChanged only moves the highlight and leaves the rows
    // in place.
    GameDocument& doc = vm.document();
    connect(&doc, &GameDocument::treeVersionChanged, this, &VariationLinesSectionView::refresh);
    connect(&doc, &GameDocument::currentNodeChanged, this, &VariationLinesSectionView::refresh);
    connect(&doc, &GameDocument::rootChanged, this, &VariationLinesSectionView::refresh);
    connect(&vm, &GameViewModel::variationNodesChanged, this, &VariationLinesSectionView::refreshStates);
    // Folding changes the set of rows and needs a full refresh; the arrows setting shows only in
    // the toggle's icon.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(collapsedKey))
            refresh();
        else if (key == QLatin1String(variationArrowsKey))
            refreshHeader();
    });
    // The signals report later changes only, so the first fill is done by hand, once all the
    // widgets that refresh() writes to exist.
    refresh();
}

VariationLinesSectionView::~VariationLinesSectionView() {
    // Deleted here while the section's members are still alive; left to the parent, it would go in
    // QWidget's destructor, after them. The QPointer is null if the popover was never made or is
    // already gone, and deleting null does nothing.
    delete popover_;
}

void VariationLinesSectionView::setInputs(VariationLinesInputs inputs) {
    // Equal inputs stop here, so the host may pass them as often as it likes. Of these inputs only
    // the notation style is part of the row key; a new ghost line or step just updates the states
    // of the existing rows.
    if (inputs == inputs_)
        return;
    inputs_ = inputs;
    refresh();
}

void VariationLinesSectionView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    if (tooltips_)
        tooltips_->give(toggle_, arrowsTooltip);
}

void VariationLinesSectionView::setStudyAnalysisStore(StudyAnalysisStore* store) {
    // Cuts every connection from the old store to this section, including the lambda below, which
    // has this section as its context object.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_)
        connect(store_, &StudyAnalysisStore::entriesChanged, this, [this] {
            ++storeEpoch_;
            refresh();
        });
    // The epoch is part of the key in rebuildRows(). Without raising it, refresh() would find the
    // same nodes and tree version and keep rows with the old store's pills.
    ++storeEpoch_;
    refresh();
}

EnginePreviewPopover* VariationLinesSectionView::popover() const {
    return popover_;
}

bool VariationLinesSectionView::isCollapsed() const {
    return settings_.boolean(QLatin1String(collapsedKey), false);
}

bool VariationLinesSectionView::variationArrows() const {
    return settings_.boolean(QLatin1String(variationArrowsKey), true);
}

void VariationLinesSectionView::toggleCollapsed() {
    // Writes the setting only; the rows follow through the Settings::changed handler set up in the
    // constructor.
    settings_.setValue(QLatin1String(collapsedKey), !isCollapsed());
}

void VariationLinesSectionView::toggleVariationArrows() {
    const bool on = !variationArrows();
    settings_.setValue(QLatin1String(variationArrowsKey), on);
    // Turning the arrows on also makes "tree" the view model's ghost zone; turning them off leaves
    // the zone as it is.
    if (on && vm_)
        vm_->setGhostZone(QStringLiteral("tree"));
    refreshHeader();
}

void VariationLinesSectionView::rowHoverChanged(const MoveNode::Ptr& node, bool inside) {
    if (vm_)
        vm_->setHoveredVariation(node, inside);
    if (inside)
        hoveredRowID_ = node->id();
    else if (hoveredRowID_ == node->id())
        hoveredRowID_.reset();
    refreshPreview();
}

void VariationLinesSectionView::refresh() {
    if (!vm_)
        return;
    // vm_ is a QPointer, so the check above also covers a view model destroyed before this
    // section.
    const std::vector<MoveNode::Ptr> nodes = continuations(*vm_->document().currentNode());
    setVisible(!nodes.empty());
    // When folded, the rows are built from an empty list, while the count below still uses the
    // full one, so the header keeps telling how many continuations there are.
    rebuildRows(isCollapsed() ? std::vector<MoveNode::Ptr>{} : nodes);
    count_->setText(countText(int(nodes.size())));
    refreshHeader();
    // Has to follow rebuildRows(), because new rows start without highlight or current step.
    refreshStates();
}

void VariationLinesSectionView::rebuildRows(const std::vector<MoveNode::Ptr>& nodes) {
    const double scale = movesTextScale(this);
    QStringList ids;
    for (const MoveNode::Ptr& node : nodes)
        ids << node->id().toString();
    // The key joins everything the rows are built from, so an unchanged key means the existing
    // rows still hold. Two nodes at tree version 7, scale 1 and epoch 3 give
    // "id1,id2|7|style|1|3". The separators make it non-empty even without nodes, so the first
    // call always gets past the comparison with the empty builtFrom_. Anything new that affects a
    // row's content must be added here, or the rows will not follow it.
    const QString from =
        QStringList{ids.join(QLatin1Char(',')), QString::number(vm_->document().treeVersion()),
                    QString::number(int(inputs_.notationStyle)), QString::number(scale),
                    QString::number(storeEpoch_)}
            .join(QLatin1Char('|'));
    if (from == builtFrom_)
        return;
    builtFrom_ = from;
    // The clicked row may be the one that led here: it goes once the click is over.
    for (ContinuationRow* row : rows_) {
        // deleteLater() leaves the widget alive until control is back in the event loop, so it is
        // taken out of the layout and hidden at once; otherwise it would share the space with its
        // replacement.
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    std::optional<StudyTreeAnalysis> current;
    std::optional<StudyTreeAnalysis> stale;
    if (store_) {
        // Fetched once for all rows; the stale analysis is asked for only when there is no current
        // one.
        current = store_->currentAnalysis(vm_->document());
        if (!current)
            stale = store_->staleAnalysis(vm_->document());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const MoveNode::Ptr& node = nodes[i];
        ContinuationRow::Content content;
        content.node = node;
        content.index = int(i);
        content.tokens = continuationTokens(*node, inputs_.notationStyle);
        content.pill = studyPill(*node, current, stale);
        content.textScale = scale;
        auto* row = new ContinuationRow(std::move(content), this);
        row->setObjectName(QStringLiteral("corvane.variationLine.%1").arg(i + 1));
        // The lambdas capture the node pointer by value, so they do not depend on the list passed
        // in, which is gone once refresh() returns.
        connect(row, &QAbstractButton::clicked, this, [this, node] {
            if (vm_)
                vm_->goToNode(node);
        });
        connect(row, &ContinuationRow::hoverChanged, this,
                [this, node](bool inside) { rowHoverChanged(node, inside); });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    // A pointed row that went away no longer answers its exit.
    if (hoveredRowID_ && std::none_of(rows_.begin(), rows_.end(),
                                      [&](ContinuationRow* r) { return r->node()->id() == *hoveredRowID_; }))
        hoveredRowID_.reset();
    // A hovered id that is still present now belongs to a new row, so the preview is shown again
    // with that row's tokens, index and place.
    refreshPreview();
}

void VariationLinesSectionView::refreshStates() {
    if (!vm_)
        return;
    const MoveNode* designated = vm_->designatedVariationNode().get();
    const MoveNode* hovered = vm_->hoveredVariationNode().get();
    for (ContinuationRow* row : rows_) {
        const int i = row->content().index;
        const bool active = inputs_.activeTreeLineIndex == i && inputs_.activeTreeStepIndex.has_value();
        row->setState(isHighlighted(row->node().get(), i, designated, hovered, inputs_.activeTreeLineIndex),
                      active ? inputs_.activeTreeStepIndex : std::nullopt);
    }
}

void VariationLinesSectionView::refreshHeader() {
    const QColor label = Palette::textTertiary.resolve(this);
    const double scale = movesTextScale(this);
    const QString chevron = isCollapsed() ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    // The chevron follows the text scale but never goes below 6 pixels: a scale of 1.25 gives
    // 12.5, rounded to 13, while 0.5 gives 5 and is raised to 6.
    const int side = std::max(6, int(std::lround(10 * scale)));
    chevron_->setPixmap(SymbolIcons::pixmap(chevron, side, label, devicePixelRatioF()));
    chevron_->setProperty("symbolName", chevron);
    setTextColor(title_, label);
    const bool on = variationArrows();
    const QString symbol =
        on ? QStringLiteral("arrow.up.right.circle.fill") : QStringLiteral("arrow.up.right.circle");
    toggle_->setIcon(QIcon(
        SymbolIcons::pixmap(symbol, 14, on ? Palette::accent.resolve(this) : label, devicePixelRatioF())));
    toggle_->setProperty("symbolName", symbol);
    setTextColor(count_, Palette::accent.resolve(this));
}

void VariationLinesSectionView::refreshPreview() {
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](ContinuationRow* r) {
        return hoveredRowID_ && r->node()->id() == *hoveredRowID_;
    });
    // Also reached with the pointer still on a row while the section is hidden; no preview is
    // shown then.
    if (row == rows_.end() || !isVisible()) {
        if (popover_)
            popover_->dismiss();
        return;
    }
    const MoveNode& node = *(*row)->node();
    EnginePreviewPopover::Content content;
    content.position = node.position();
    // The position is the one after the row's first move, so that move is passed along as the last
    // one played; a node without a move passes none.
    if (const auto move = node.move())
        content.lastMove = std::pair(chess::Square(move->from), chess::Square(move->to));
    content.flipped = inputs_.boardFlipped;
    content.movesText = (*row)->content().tokens.join(QLatin1Char(' '));
    content.movesMaxLines = 3;
    content.lineIndex = (*row)->content().index;
    // Created at the first preview and reused afterwards.
    if (!popover_) {
        popover_ = new EnginePreviewPopover(this);
        popover_->setObjectName(QStringLiteral("corvane.variationPreview"));
        // The index is the one last given as lineIndex. The rows may have been rebuilt since,
        // hence the range check, and the hover is dropped only if it still names the row at that
        // index. Once dropped, a later refresh does not bring the preview back until a row is
        // entered again.
        connect(popover_, &EnginePreviewPopover::closedElsewhere, this, [this](int index) {
            if (index >= 0 && index < int(rows_.size()) &&
                hoveredRowID_ == rows_[std::size_t(index)]->node()->id())
                hoveredRowID_.reset();
        });
    }
    // The anchor is the row's rectangle in global coordinates.
    popover_->show(content, QRect((*row)->mapToGlobal(QPoint(0, 0)), (*row)->size()));
}

void VariationLinesSectionView::changeEvent(QEvent* event) {
    // Our own palette writes come back here: only the scheme matters.
    if (toggle_)
        paletteFollower_.follow(event, [this] { refreshHeader(); });
    QWidget::changeEvent(event);
}

void VariationLinesSectionView::hideEvent(QHideEvent* event) {
    // Only the preview goes; hoveredRowID_ is kept until its row reports an exit, disappears or
    // has its preview closed elsewhere.
    if (popover_)
        popover_->dismiss();
    QWidget::hideEvent(event);
}

// One row.

ContinuationRow::ContinuationRow(Content content, QWidget* parent)
    : LineRow(parent), content_(std::move(content)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    // color() reads content_.index, which is already set by the initializer list.
    dot_ = new Dot(color(), this);
    layout->addWidget(dot_, 0, Qt::AlignVCenter);
    const std::optional<QString>& name = content_.node->name();
    QFont nameFont = Typography::sized(10 * content_.textScale, QFont::DemiBold);
    nameFont.setItalic(true);
    name_ = plainLabel(this, nameFont);
    name_->setText(name.value_or(QString()));
    name_->setVisible(name && !name->isEmpty());
    layout->addWidget(name_, 0, Qt::AlignVCenter);
    auto* moves = new WholeMovesLine(
        int(content_.tokens.size()),
        [this](int k) {
            // setState() takes a chip's place in chips_ as its token index, so this relies on the
            // chips being requested in ascending order of k.
            auto* chip = new PVMoveChip(content_.tokens[k], false, false);
            chip->setObjectName(QStringLiteral("corvane.variationMove.%1").arg(k + 1));
            chips_.push_back(chip);
            return chip;
        },
        this);
    // Clicks and hover go to the row as a whole rather than to single moves.
    moves->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(moves, 1, Qt::AlignVCenter);
    if (content_.pill) {
        const auto& p = *content_.pill;
        pill_ =
            new PaintedItemView(StudyBadges::evalPill(p.eval, p.outcome, p.studyColor, p.isComplete,
                                                      p.isStale, content_.textScale, colorSchemeOf(parent)),
                                this);
        pill_->setObjectName(QStringLiteral("corvane.variationLine.pill"));
        layout->addWidget(pill_, 0, Qt::AlignVCenter);
    }
    // Kept last because applyColors() dereferences dot_ and name_, which must exist before colours
    // are applied.
    colorsReady();
}

QColor ContinuationRow::color() const {
    return branchColor(content_.index).resolve(this);
}

// Highlight wins over position: a tint of the branch colour. Otherwise the first continuation gets
// a faint accent tint and the others a translucent surface colour.
QColor ContinuationRow::backgroundColor() const {
    if (highlighted_)
        return withAlpha(color(), 0.14);
    if (content_.index != 0)
        return withAlpha(Palette::surface.resolve(this), 0.6);
    return withAlpha(Palette::accent.resolve(this), 0.06);
}

QColor ContinuationRow::strokeColor() const {
    return highlighted_ ? withAlpha(color(), 0.7) : QColor(Qt::transparent);
}

void ContinuationRow::setState(bool highlighted, std::optional<int> currentStep) {
    // The chips are updated before the early return, since the step can advance along a line whose
    // highlight stays the same.
    for (std::size_t k = 0; k < chips_.size(); ++k)
        chips_[k]->setCurrentStep(currentStep == int(k));
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    update();
}

void ContinuationRow::applyColors() {
    static_cast<Dot*>(dot_)->setColor(color());
    setTextColor(name_, Palette::accent.resolve(this));
    update();
}

QSize ContinuationRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize ContinuationRow::minimumSizeHint() const {
    // A minimum width of zero keeps a long line of moves from forcing the section wider; only the
    // height is binding.
    return {0, layout()->minimumSize().height()};
}

void ContinuationRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(shape, backgroundColor());
    if (highlighted_) {
        painter.setPen(QPen(strokeColor(), 1));
        // The half-pixel inset keeps the one-pixel pen inside the widget: at a width of 100 the
        // outline runs from 0.5 to 99.5 and covers 0 to 1 and 99 to 100. Drawn on the bare
        // rectangle, half of it would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

} // namespace corvane
