/*
 * Shows how the current move branched off, as a row of chips: one back to the main line, then one
 * per nested side variation. variationPath climbs from the current node to the root and keeps the
 * moves where a line leaves its parent's first child; build turns that path into chips, coloured
 * by depth. On the main line the path is empty and the bar stays transparent.
 */
#include "app/movelist/VariationBreadcrumbView.h"

#include "app/look/BranchColor.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace corvane {

VariationBreadcrumbView::VariationBreadcrumbView(GameViewModel& vm, QWidget* parent)
    : TreeBar(vm, 24, parent) {
    setObjectName(QStringLiteral("corvane.game.breadcrumb"));
    // Called here because the base constructor cannot reach this class's build.
    rebuild();
}

// After 1.e4 e5 2.f4 exf4, with 2.Nf3 as the main move, the climb starts at exf4, a first child,
// and steps to f4. That is not the first child of e5, so it is kept; the climb from e5 then
// reaches the root and stops. The result is just f4.
std::vector<MoveNode::Ptr> VariationBreadcrumbView::variationPath(const MoveNode::Ptr& node) {
    std::vector<MoveNode::Ptr> path;
    MoveNode::Ptr p = node;
    while (p) {
        MoveNode::Ptr r = p->parent();
        while (r && r->children().front() == p) {
            p = r;
            r = r->parent();
        }
        if (!r)
            break;
        path.push_back(p);
        p = r;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

bool VariationBreadcrumbView::build(QWidget* content, QHBoxLayout* row) {
    // The old button goes away with the old content, so the pointer is cleared even when no new
    // one is made.
    mainLine_ = nullptr;
    const auto path = variationPath(vm_->document().currentNode());
    if (path.empty())
        return false;
    // The side margin moves into the scrolled strip below, so chips can scroll right up to the
    // bar's edge.
    row->setContentsMargins(0, 0, 0, 0);

    QList<QWidget*> items;
    const MoveNode::Ptr branchPoint = path.front()->parent();
    BarChip::Style mainStyle{
        .font = Typography::sized(10, QFont::Medium),
        .text = Palette::textPrimary,
        .nameColor = Palette::textPrimary,
        .fill = Palette::surfaceRaised,
        .fillOpacity = 0.6,
        .paddingH = 6,
    };
    // The main-line button neither previews nor needs the chip's node.
    auto* mainLine = new BarChip(branchPoint, QStringLiteral("⌂ Ligne principale"), std::nullopt, mainStyle);
    mainLine->setObjectName(QStringLiteral("corvane.game.breadcrumb.mainLine"));
    mainLine->setCursor(Qt::PointingHandCursor);
    // Captures a copy of the guarded pointer, which reads null if the view model is gone by the
    // time of the click.
    connect(mainLine, &BarChip::clicked, this, [vm = vm_, branchPoint] {
        if (vm && branchPoint)
            vm->goToNode(branchPoint);
    });
    giveTooltip(mainLine, QStringLiteral("Revenir au point de départ de la variante"));
    mainLine_ = mainLine;
    items << mainLine;

    const QColor muted = Palette::textTertiary.resolve(this);
    const int count = static_cast<int>(path.size());
    for (int d = 0; d < count; ++d) {
        auto* chevron = new QLabel;
        chevron->setPixmap(
            SymbolIcons::pixmap(QStringLiteral("chevron.right"), 8, muted, devicePixelRatioF()));
        items << chevron;
        const bool last = d == count - 1;
        const AdaptiveColor color = breadcrumbColor(d);
        BarChip::Style style{
            .font = Typography::sized(10, last ? QFont::DemiBold : QFont::Medium),
            .text = color,
            .nameColor = color,
            .fill = color,
            .fillOpacity = last ? 0.18 : 0.1,
            .paddingH = 6,
        };
        const MoveNode::Ptr node = path[d];
        auto* segment = makeChip(node, node->name(), style, [vm = vm_, node] {
            if (vm)
                vm->goToNode(node);
        });
        giveTooltip(segment, QStringLiteral("Revenir au début de cette branche"));
        items << segment;
    }
    row->addWidget(scrollingRow(content, items, 12), 1);
    return true;
}

} // namespace corvane
