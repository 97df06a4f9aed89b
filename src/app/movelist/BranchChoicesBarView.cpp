#include "app/movelist/BranchChoicesBarView.h"

#include "app/look/BranchColor.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace corvane {

BranchChoicesBarView::BranchChoicesBarView(GameViewModel& vm, QWidget* parent) : TreeBar(vm, 30, parent) {
    setObjectName(QStringLiteral("corvane.game.branchChoicesBar"));
    fill_ = Palette::accent;
    fillOpacity_ = 0.06;
    divider_ = true;
    rebuild();
}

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
    count_ = nullptr;
    const auto nodes = continuations(*vm_->document().currentNode());
    if (nodes.size() < 2)
        return false;
    const QColor accent = Palette::accent.resolve(this);
    auto* symbol = new QLabel(content);
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("arrow.triangle.branch"), 11, accent, devicePixelRatioF()));
    row->addWidget(symbol);
    count_ = new QLabel(QStringLiteral("%1 suites").arg(nodes.size()), content);
    count_->setObjectName(QStringLiteral("corvane.game.branchChoicesBar.count"));
    count_->setFont(Typography::sized(10, QFont::DemiBold));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::textTertiary.resolve(this).name()));
    row->addWidget(count_);

    QList<QWidget*> chips;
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
        auto* chip = makeChip(node, node->name(), style, [this, node] { select(node); });
        giveTooltip(chip, chipTooltip(i));
        chips << chip;
    }
    row->addWidget(scrollingRow(content, chips), 1);
    return true;
}

} // namespace corvane
