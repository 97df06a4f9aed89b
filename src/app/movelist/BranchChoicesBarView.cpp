/*
 * Shows the moves that can follow the current position as a row of chips, and nothing at all when
 * there are fewer than two. build() makes a symbol, a count, one chip per continuation and a "+n"
 * button, then fitChips() decides which chips stay visible and which become entries of that
 * button's menu. A resize runs only fitChips() again, on the same chips. Picking a chip or a menu
 * entry ends in the same select() call.
 */
#include "app/movelist/BranchChoicesBarView.h"

#include "app/look/BranchColor.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace corvane {

namespace {

constexpr int chipSpacing = 4;

} // namespace

// rebuild() is called from this constructor because a virtual call made while the base is still
// being constructed could not reach this class's build().
BranchChoicesBarView::BranchChoicesBarView(GameViewModel& vm, QWidget* parent) : TreeBar(vm, 30, parent) {
    setObjectName(QStringLiteral("corvane.game.branchChoicesBar"));
    fill_ = Palette::accent;
    fillOpacity_ = 0.06;
    divider_ = true;
    rebuild();
}

// Skips preview moves and keeps the order of the children, so index 0 here is the first child that
// is not a preview.
std::vector<MoveNode::Ptr> BranchChoicesBarView::continuations(const MoveNode& node) {
    std::vector<MoveNode::Ptr> result;
    for (const MoveNode::Ptr& child : node.children())
        if (!child->isEphemeral())
            result.push_back(child);
    return result;
}

QString BranchChoicesBarView::chipTooltip(int index) {
    return index == 0 ? QStringLiteral("Suite principale") : QStringLiteral("Jouer cette alternative");
}

bool BranchChoicesBarView::build(QWidget* content, QHBoxLayout* row) {
    // Cleared before the early return: fitChips() can run on a resize after a build that made
    // nothing, and it relies on null pointers to stop.
    symbol_ = count_ = nullptr;
    more_ = nullptr;
    row_ = nullptr;
    chips_.clear();
    const auto nodes = continuations(*vm_->document().currentNode());
    if (nodes.size() < 2)
        return false;
    // Colours are resolved into a pixmap and style sheets here, so they stay as they are until the
    // next build().
    const QColor accent = Palette::accent.resolve(this);
    symbol_ = new QLabel(content);
    symbol_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("arrow.triangle.branch"), 11, accent, devicePixelRatioF()));
    row->addWidget(symbol_);
    count_ = new QLabel(QStringLiteral("%1 suites").arg(nodes.size()), content);
    count_->setObjectName(QStringLiteral("corvane.game.branchChoicesBar.count"));
    count_->setFont(Typography::sized(10, QFont::DemiBold));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::textTertiary.resolve(this).name()));
    row->addWidget(count_);

    auto* strip = new QWidget(content);
    auto* chipRow = new QHBoxLayout(strip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(chipSpacing);
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        const MoveNode::Ptr& node = nodes[i];
        BarChip::Style style{
            .font = Typography::sized(11, i == 0 ? QFont::DemiBold : QFont::Medium),
            .text = Palette::textTitle,
            .textOpacity = i == 0 ? 1.0 : 0.85,
            .nameColor = Palette::accent,
            .fill = Palette::surfaceRaised,
            .fillOpacity = 0.7,
            .dot = branchColor(i),
        };
        // The lambda holds its own copy of the node pointer, so it does not depend on the chip or
        // on the local list.
        auto* chip = makeChip(node, node->name(), style, [this, node] { select(node); });
        giveTooltip(chip, chipTooltip(i));
        chipRow->addWidget(chip, 0, Qt::AlignVCenter);
        chips_.emplace_back(chip);
    }
    more_ = new QToolButton(strip);
    more_->setObjectName(QStringLiteral("corvane.game.branchChoicesBar.more"));
    more_->setAutoRaise(true);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setFont(Typography::sized(11, QFont::DemiBold));
    more_->setStyleSheet(QStringLiteral("QToolButton { color: %1; padding: 1px 6px; } "
                                        "QToolButton::menu-indicator { image: none; width: 0px; }")
                             .arg(accent.name()));
    more_->setMenu(new QMenu(more_));
    giveTooltip(more_, QStringLiteral("Autres suites"));
    chipRow->addWidget(more_, 0, Qt::AlignVCenter);
    // Takes the spare width, so the chips stay packed to the left.
    chipRow->addStretch(1);
    row->addWidget(strip, 1);
    row_ = row;
    // Needs row_, more_, the labels and all chips in place, so it comes last.
    fitChips();
    return true;
}

void BranchChoicesBarView::resizeEvent(QResizeEvent* event) {
    TreeBar::resizeEvent(event);
    fitChips();
}

void BranchChoicesBarView::fitChips() {
    if (!more_ || !row_)
        return;
    // What the row leaves for the chips beside its symbol and count.
    const QMargins margins = row_->contentsMargins();
    const int rowSpacing = row_->spacing();
    // Two gaps are taken off: symbol to count, and count to strip. A bar 300 wide with margins of
    // 12, a symbol of 11, a count of 40 and a spacing of 6 leaves 300 - 24 - 51 - 12 = 213.
    const int room = width() - margins.left() - margins.right() - symbol_->sizeHint().width() -
                     count_->sizeHint().width() - 2 * rowSpacing;
    const int total = int(chips_.size());
    const auto moreWidth = [this](int hidden) {
        more_->setText(QStringLiteral("+%1").arg(hidden));
        return chipSpacing + more_->sizeHint().width();
    };
    int used = 0;
    int shown = 0;
    for (; shown < total; ++shown) {
        const int width = chips_[std::size_t(shown)]->sizeHint().width() + (shown > 0 ? chipSpacing : 0);
        // Room for "+n" is reserved only while chips would remain behind it. With three chips of
        // 50, a button of 30 and a room of 150, the second needs 50 + 54 + 34 = 138 and fits; the
        // third needs 104 + 54 = 158 and goes to the menu.
        const int after = shown + 1 < total ? moreWidth(total - shown - 1) : 0;
        if (used + width + after > room)
            break;
        used += width;
    }
    QMenu* menu = more_->menu();
    // Deletes the actions of the previous fit along with their connections, so entries do not pile
    // up over resizes.
    menu->clear();
    for (int i = 0; i < total; ++i) {
        BarChip* chip = chips_[std::size_t(i)];
        chip->setVisible(i < shown);
        if (i < shown)
            continue;
        const MoveNode::Ptr node = chip->node();
        const QString text =
            chip->name() ? chip->label() + QStringLiteral(" — ") + *chip->name() : chip->label();
        connect(menu->addAction(text), &QAction::triggered, this, [this, node] { select(node); });
    }
    // Set again because measuring left the text of the last chip tried: stopping at the second of
    // three chips leaves "+1" where two are hidden.
    more_->setText(QStringLiteral("+%1").arg(total - shown));
    more_->setVisible(shown < total);
}

} // namespace corvane
