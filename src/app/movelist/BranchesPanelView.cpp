/*
 * Lists the lines to choose between around the current move and keeps that list in step with the
 * document, the view model and the settings. Every change of the tree or of the current node goes
 * through refresh(), which picks the nodes, rebuilds the rows if their key has changed, then
 * updates header, height and decorations. Hover, folding and resizing do not touch the widgets
 * directly: they write to the view model or the settings, whose change signals lead back to the
 * matching refresh method. Rows report clicks, and the panel passes them on to the callbacks with
 * the row's node.
 */
#include "app/movelist/BranchesPanelView.h"

#include "app/look/AppTooltip.h"
#include "app/look/BranchColor.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/PaletteFollower.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/ElidedText.h"
#include "app/widgets/PaintedItem.h"
#include "app/widgets/WrappingLabel.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveLabels.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Used for the fold button and the row pencils. Without a focus policy, a click on them leaves the
// keyboard focus where it was.
QToolButton* symbolButton(QWidget* parent, const QString& objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(24, 24);
    button->setIconSize(QSize(11, 11));
    return button;
}

// The tint is baked into the pixmap, so this has to be called again when the colours change. The
// property keeps the symbol's name, which cannot be read back from the icon.
void setSymbol(QToolButton* button, const QString& name, const QColor& tint) {
    button->setIcon(QIcon(SymbolIcons::pixmap(name, 11, tint, button->devicePixelRatioF())));
    button->setProperty("symbolName", name);
}

} // namespace

// The rules.

BranchesPanelView::BranchList BranchesPanelView::branchList(const MoveNode::Ptr& current,
                                                            const MoveNode::Ptr& anchor) {
    BranchList list;
    if (!current)
        return list;
    for (const MoveNode::Ptr& child : current->children())
        if (!child->isEphemeral())
            list.nodes.push_back(child);
    // Preview moves do not count towards a fork: one real child plus one preview is no fork, and
    // the anchor's siblings are listed instead.
    if (list.nodes.size() >= 2) {
        list.isFork = true;
        return list;
    }
    // A single continuation may have been collected above; it must not survive as a list of one
    // when there is no anchor.
    list.nodes.clear();
    // Unlike the fork case this takes all children, previews included, the anchor itself among
    // them. No anchor, or an anchor without a parent, gives an empty list.
    if (const MoveNode::Ptr parent = anchor ? anchor->parent() : nullptr)
        list.nodes = parent->children();
    return list;
}

// The three numbers have to stay equal to those of drag_ in the header, or the list would be shown
// by other limits than the drag uses.
double BranchesPanelView::listHeight(double stored) {
    return PanelResizeDrag(160, 64, 400).shownHeight(stored);
}

// At a fork each row gets the colour of its index. Among siblings only the first child has a bar,
// and the rest return nothing, which the row takes as "do not paint".
std::optional<AdaptiveColor> BranchesPanelView::barColor(int index, bool isFork) {
    if (isFork || index == 0)
        return branchColor(index);
    return std::nullopt;
}

// The designated state wins over the other two: it brings the stronger background and the leading
// bar, and drops the hover border. An anchor row under the pointer gets {0.08, false, true}.
BranchesPanelView::RowDecoration BranchesPanelView::decoration(bool designated, bool anchor, bool hovered) {
    if (designated)
        return {0.22, true, false};
    return {anchor ? 0.08 : 0, false, hovered};
}

QString BranchesPanelView::renameTooltip(const std::optional<QString>& name) {
    return name ? QStringLiteral("Renommer la branche") : QStringLiteral("Nommer cette branche");
}

// The panel.

BranchesPanelView::BranchesPanelView(GameViewModel& vm, Settings& settings, QWidget* parent)
    : QWidget(parent), vm_(&vm), settings_(settings) {
    setObjectName(QStringLiteral("corvane.branchesPanel"));
    // Maximum makes the size hint the upper limit of the height, so the panel does not take spare
    // room from its neighbours.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new PaletteFill(Palette::backgroundDeep, this);
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(12, 6, 12, 6);
    header->setSpacing(6);
    icon_ = new QLabel(header_);
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    // The moves column at its least is narrower than the title on one line.
    title_ = new WrappingLabel(header_);
    title_->setObjectName(QStringLiteral("corvane.branchesPanel.title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::panelTitle());
    header->addWidget(title_, 0, Qt::AlignVCenter);
    auto* badge = new CapsuleLabel(header_, 5, 1);
    badge->setObjectName(QStringLiteral("corvane.branchesPanel.count"));
    badge->setFont(systemFont(9, QFont::Bold));
    badge->setCapsule(Palette::surfaceRaised, 1);
    badge_ = badge;
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    collapse_ = symbolButton(header_, QStringLiteral("corvane.branchesPanel.collapse"));
    connect(collapse_, &QToolButton::clicked, this, &BranchesPanelView::toggleCollapsed);
    header->addWidget(collapse_, 0, Qt::AlignVCenter);
    layout->addWidget(header_);

    divider_ = new PaletteFill(Palette::border, this);
    divider_->setFixedHeight(1);
    layout->addWidget(divider_);

    handle_ = new PanelResizeHandle(this);
    handle_->setObjectName(QStringLiteral("corvane.branchesPanel.grip"));
    connect(handle_, &PanelResizeHandle::dragChanged, this, &BranchesPanelView::resizeDragChanged);
    connect(handle_, &PanelResizeHandle::dragEnded, this, &BranchesPanelView::resizeDragEnded);
    layout->addWidget(handle_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("corvane.branchesPanel.list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both bars off, rows beyond the fixed height are reached by scrolling with the wheel.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 2, 0, 2);
    listLayout_->setSpacing(1);
    // This stretch stays the last item of the layout and keeps a short list at the top;
    // rebuildRows() inserts the rows before it.
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    // The area fills its content by default: the panel's own colour shows through instead.
    list_->setAutoFillBackground(false);
    layout->addWidget(scroll_);

    GameDocument& doc = vm.document();
    connect(&doc, &GameDocument::treeVersionChanged, this, &BranchesPanelView::refresh);
    connect(&doc, &GameDocument::currentNodeChanged, this, &BranchesPanelView::refresh);
    connect(&doc, &GameDocument::rootChanged, this, &BranchesPanelView::refresh);
    // Hover and designation change only how existing rows are painted, so this signal skips the
    // rebuild.
    connect(&vm, &GameViewModel::variationNodesChanged, this, &BranchesPanelView::refreshDecorations);
    // Folding and resizing take effect here and not where the setting is written, so a change made
    // elsewhere is followed too. A new notation style alters the text of the rows and needs the
    // full refresh.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(collapsedKey))
            refreshHeader();
        else if (key == QLatin1String(heightKey))
            refreshHeight();
        else if (key == QLatin1String(NotationStyle::settingsKey))
            refresh();
    });
    refresh();
}

// Rows are given their tooltips only when they are created, hence the forced rebuild. An empty key
// cannot match, since a built one always contains its "|" separators.
void BranchesPanelView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    if (tooltips_)
        tooltips_->give(handle_, resizeTooltip);
    refreshHeader();
    builtFrom_.clear();
    refresh();
}

void BranchesPanelView::setAnnotations(QHash<QUuid, MoveAnnotation> annotations) {
    annotations_ = std::move(annotations);
    // The verdicts are not part of the key, so without this the rows would keep their old symbols
    // and colours.
    builtFrom_.clear();
    refresh();
}

void BranchesPanelView::setPreviewLength(int length) {
    previewLength_ = length;
    // The preview length is not part of the key either.
    builtFrom_.clear();
    refresh();
}

bool BranchesPanelView::isCollapsed() const {
    return settings_.boolean(QLatin1String(collapsedKey), false);
}

double BranchesPanelView::storedHeight() const {
    return settings_.number(QLatin1String(heightKey), 0);
}

// A stored value that matches no style falls back to French.
NotationStyle::Style BranchesPanelView::notationStyle() const {
    return NotationStyle::fromRawValue(settings_.string(NotationStyle::settingsKey))
        .value_or(NotationStyle::Style::french);
}

void BranchesPanelView::toggleCollapsed() {
    settings_.setValue(QLatin1String(collapsedKey), !isCollapsed());
}

// The translation counts from the start of the drag, while storedHeight() already holds the result
// of the previous step. That is why drag_ lives across the steps until resizeDragEnded().
void BranchesPanelView::resizeDragChanged(double translation) {
    settings_.setValue(QLatin1String(heightKey), drag_.change(storedHeight(), translation));
}

void BranchesPanelView::resizeDragEnded() {
    drag_.end();
}

// Nothing is repainted here: the view model's variationNodesChanged leads to refreshDecorations(),
// which finds the hovered row.
void BranchesPanelView::rowHoverChanged(const MoveNode::Ptr& node, bool inside) {
    if (vm_)
        vm_->setHoveredVariation(node, inside);
}

void BranchesPanelView::refresh() {
    if (!vm_)
        return;
    const MoveNode::Ptr current = vm_->document().currentNode();
    branches_ = branchList(current, vm_->branchAnchorNode());
    // One line is no choice. The list is emptied before rebuildRows(), so the old rows are removed
    // and rows() is empty while the panel is hidden.
    if (branches_.nodes.size() < 2) {
        branches_ = {};
        hide();
        rebuildRows();
        return;
    }
    rebuildRows();
    refreshHeader();
    refreshHeight();
    refreshDecorations();
    show();
}

void BranchesPanelView::rebuildRows() {
    QStringList ids;
    for (const MoveNode::Ptr& node : branches_.nodes)
        ids << node->id().toString();
    // Two nodes a and b at tree version 7, with style value 0 and a fork, give "a,b|7|0|1". Names
    // and comments are not in the key, so an edit to them shows up only if the tree version moves
    // with it.
    const QString from =
        QStringList{ids.join(QLatin1Char(',')), QString::number(vm_ ? vm_->document().treeVersion() : 0),
                    QString::number(int(notationStyle())), QString::number(branches_.isFork)}
            .join(QLatin1Char('|'));
    if (from == builtFrom_)
        return;
    builtFrom_ = from;
    ++rebuilds_;
    // A row may be the one whose click led here: it goes once the click is over.
    for (BranchRow* row : rows_) {
        // Leaves the layout at once, although the deletion is deferred, so that the insert
        // positions below count new rows only.
        listLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const NotationStyle::Style style = notationStyle();
    for (std::size_t i = 0; i < branches_.nodes.size(); ++i) {
        const MoveNode::Ptr& node = branches_.nodes[i];
        BranchRow::Content content;
        content.node = node;
        content.index = int(i);
        content.isFork = branches_.isFork;
        // A node without a verdict keeps an empty classification, and its row shows no symbol.
        if (const auto found = annotations_.constFind(node->id()); found != annotations_.constEnd())
            content.classification = found->classification;
        content.style = style;
        content.previewLength = previewLength_;
        auto* row = new BranchRow(content, list_);
        row->setObjectName(QStringLiteral("corvane.branchesPanel.row.%1").arg(i + 1));
        if (tooltips_)
            tooltips_->give(&row->renameButton(), renameTooltip(node->name()));
        // The callback is looked up at the time of the click, so one set after the rows were built
        // works without a rebuild. The node is captured by value and does not depend on the row.
        connect(row, &QAbstractButton::clicked, this, [this, node] {
            if (onBranchTapped_)
                onBranchTapped_(node);
        });
        connect(row, &BranchRow::renameClicked, this, [this, node] {
            if (onRenameRequested_)
                onRenameRequested_(node);
        });
        connect(row, &BranchRow::hoverChanged, this,
                [this, node](bool inside) { rowHoverChanged(node, inside); });
        listLayout_->insertWidget(int(i), row);
        rows_.push_back(row);
    }
}

void BranchesPanelView::refreshDecorations() {
    if (!vm_)
        return;
    // At a fork the rows are children of the current node, so no row is marked as the line one is
    // on. Nodes are compared by address.
    const MoveNode::Ptr anchor = branches_.isFork ? nullptr : vm_->branchAnchorNode();
    const MoveNode::Ptr& designated = vm_->designatedVariationNode();
    const MoveNode::Ptr& hovered = vm_->hoveredVariationNode();
    for (BranchRow* row : rows_) {
        const MoveNode* node = row->node().get();
        row->setDecoration(decoration(designated.get() == node, anchor.get() == node, hovered.get() == node));
    }
}

// Also runs when the colour scheme changes, since the icons and text colours set here are resolved
// values.
void BranchesPanelView::refreshHeader() {
    const bool collapsed = isCollapsed();
    const QColor label = Palette::textTertiary.resolve(this);
    const QString symbol =
        branches_.isFork ? QStringLiteral("signpost.right.fill") : QStringLiteral("arrow.triangle.branch");
    icon_->setPixmap(SymbolIcons::pixmap(symbol, 11, label, devicePixelRatioF()));
    icon_->setProperty("symbolName", symbol);
    title_->setText(branches_.isFork ? forkTitle : siblingsTitle);
    setTextColor(title_, label);
    badge_->setText(QString::number(branches_.nodes.size()));
    setTextColor(badge_, Palette::textSecondary.resolve(this));
    setSymbol(collapse_, collapsed ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"), label);
    const QString tip =
        collapsed ? QStringLiteral("Afficher les branches") : QStringLiteral("Masquer les branches");
    if (tooltips_)
        tooltips_->give(collapse_, tip);
    else
        collapse_->setAccessibleName(tip);
    // Folding hides only the grip and the list; the header stays, with the button that unfolds
    // them.
    handle_->setVisible(!collapsed);
    scroll_->setVisible(!collapsed);
}

void BranchesPanelView::refreshHeight() {
    // A fixed height, not a maximum: the list keeps the chosen size however few rows it has.
    scroll_->setFixedHeight(int(std::lround(listHeight(storedHeight()))));
}

// Shows through the list, whose widgets do not fill their own background.
void BranchesPanelView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

void BranchesPanelView::changeEvent(QEvent* event) {
    // Our own palette writes come back here: only the scheme matters.
    if (header_)
        paletteFollower_.follow(event, [this] { refreshHeader(); });
    QWidget::changeEvent(event);
}

// One row.

BranchRow::BranchRow(Content content, QWidget* parent) : LineRow(parent), content_(std::move(content)) {
    // The node must not be null: it is read from here on without a check.
    const MoveNode& node = *content_.node;

    auto* layout = new QHBoxLayout(this);
    // The coloured bar is painted in the leading padding: 2.5 wide, then the spacing of 8.
    layout->setContentsMargins(12 + 3 + 8, 5, 12, 5);
    layout->setSpacing(0);
    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    block->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(block, 1);

    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->setContentsMargins(0, 0, 0, 0);
    // Labels let mouse events through so that hover and clicks reach the row under them. Only the
    // pencil keeps its own, so renaming does not also open the line. Plain text keeps markup
    // characters in a name or move literal.
    const auto plain = [this](const QFont& f) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(f);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    move_ = plain(systemFont(12, QFont::DemiBold, true));
    // Qualified because the member moveLabel() would otherwise hide the free function of that
    // name.
    move_->setText(corvane::moveLabel(node, content_.style));
    title->addWidget(move_, 0, Qt::AlignVCenter);
    symbol_ = plain(systemFont(10, QFont::DemiBold));
    const QString classSymbol =
        content_.classification ? MoveClassificationInfo::symbol(*content_.classification) : QString();
    symbol_->setText(classSymbol);
    symbol_->setVisible(!classSymbol.isEmpty());
    title->addWidget(symbol_, 0, Qt::AlignVCenter);
    glyph_ = plain(systemFont(10, QFont::DemiBold));
    glyph_->setText(node.nag() ? NAGInfo::symbol(*node.nag()) : QString());
    glyph_->setVisible(node.nag().has_value());
    title->addWidget(glyph_, 0, Qt::AlignVCenter);
    auto* chip = new CapsuleLabel(this, 5, 1);
    chip->setFont(systemFont(10, QFont::DemiBold, false, true));
    chip->setCapsule(Palette::accent, 0.15);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    name_ = chip;
    // A missing name and an empty one are treated alike, or an empty capsule would be drawn.
    const bool named = node.name() && !node.name()->isEmpty();
    name_->setText(named ? *node.name() : QString());
    name_->setVisible(named);
    title->addWidget(name_, 0, Qt::AlignVCenter);
    title->addStretch(1);
    rename_ = symbolButton(this, QStringLiteral("corvane.branchesPanel.rename"));
    rename_->setIconSize(QSize(10, 10));
    // Set here as well as by the panel's tooltips, so the pencil has a name when the panel was
    // given none.
    rename_->setAccessibleName(BranchesPanelView::renameTooltip(node.name()));
    connect(rename_, &QToolButton::clicked, this, &BranchRow::renameClicked);
    title->addWidget(rename_, 0, Qt::AlignVCenter);
    block->addLayout(title);

    preview_ = new ElidedText(1, this);
    preview_->setFont(systemFont(10, QFont::Normal, true));
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A negative length counts as 0, and a preview without text is hidden, which closes the gap it
    // would leave.
    preview_->setText(linePreview(node, std::max(0, content_.previewLength), content_.style));
    preview_->setVisible(!preview_->text().isEmpty());
    block->addWidget(preview_);
    comment_ = new ElidedText(2, this);
    comment_->setFont(systemFont(10, QFont::Normal, false, true));
    comment_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool commented = node.comment() && !node.comment()->isEmpty();
    comment_->setText(commented ? *node.comment() : QString());
    comment_->setVisible(commented);
    block->addWidget(comment_);
    // Has to come last: applyColors() uses every label and the button, and those pointers have no
    // value before this point.
    colorsReady();
}

// The move takes the colour of its verdict, or the title colour without one. The symbol needs no
// colour in that second case, because it is hidden.
void BranchRow::applyColors() {
    const auto classColor = content_.classification
                                ? std::optional<QColor>(color(*content_.classification).resolve(this))
                                : std::nullopt;
    setTextColor(move_, classColor.value_or(Palette::textTitle.resolve(this)));
    if (classColor)
        setTextColor(symbol_, *classColor);
    setTextColor(glyph_, Palette::systemOrange.resolve(this));
    setTextColor(name_, Palette::accent.resolve(this));
    setSymbol(rename_, QStringLiteral("pencil"), Palette::textTertiary.resolve(this));
    preview_->setColor(Palette::textSecondary);
    comment_->setColor(Palette::textPrimary, 0.85);
}

void BranchRow::setDecoration(BranchesPanelView::RowDecoration decoration) {
    // refreshDecorations() calls this for every row on each hover change; the comparison limits
    // repainting to the rows that really differ.
    if (decoration == decoration_)
        return;
    decoration_ = decoration;
    update();
}

std::optional<QColor> BranchRow::barColor() const {
    const auto bar = BranchesPanelView::barColor(content_.index, content_.isFork);
    return bar ? std::optional<QColor>(bar->resolve(this)) : std::nullopt;
}

QColor BranchRow::backgroundColor() const {
    return withAlpha(Palette::accent.resolve(this), decoration_.backgroundOpacity);
}

// The layout alone decides the size, as the bars and lines painted by hand lie within its margins.
QSize BranchRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize BranchRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

void BranchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Painted first, so that the bars, border and separator below end up on top of it.
    if (decoration_.backgroundOpacity > 0)
        painter.fillRect(r, backgroundColor());
    if (const auto bar = barColor()) {
        QPainterPath shape;
        // Starts at 7 and leaves 7 below: in a row 40 high the bar is 40 - 10 - 4 = 26 high, from
        // 7 to 33.
        shape.addRoundedRect(QRectF(12, 5 + 2, 2.5, r.height() - 10 - 4), 1.5, 1.5);
        painter.fillPath(shape, *bar);
    }
    const QColor accent = Palette::accent.resolve(this);
    if (decoration_.leadingBar)
        painter.fillRect(QRectF(0, 0, 2, r.height()), accent);
    if (decoration_.hoverBorder) {
        painter.setPen(QPen(withAlpha(accent, 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so half a unit of inset keeps its full width of 1
        // inside the row.
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The separator takes the lowest unit of the row and is drawn over the hover border there.
    painter.fillRect(QRectF(0, r.height() - 1, r.width(), 1),
                     withAlpha(Palette::borderStrong.resolve(this), 0.3));
}

} // namespace corvane
