/*
 * Makes the badge that tells how many other continuations leave a position, with a tooltip naming
 * them. The first child counts as the main continuation, so both the number and the list start
 * from the second.
 */
#include "app/movelist/BranchBadge.h"

#include "app/look/Palette.h"

#include <QCoreApplication>

namespace corvane::BranchBadge {

QStringList alternatives(const MoveNode& node, NotationStyle::Style style) {
    QStringList labels;
    const auto& children = node.children();
    // Starts at 1 to skip the main continuation; a leaf or a node with a single child gives an
    // empty list. A move without SAN still takes a place as "?", which keeps the list as long as
    // the badge's number.
    for (std::size_t i = 1; i < children.size(); ++i) {
        const QString san = children[i]->san().value_or(QStringLiteral("?"));
        labels << (style == NotationStyle::Style::french ? localizedSAN(san) : san);
    }
    return labels;
}

QString helpText(const MoveNode& node, NotationStyle::Style style) {
    const QStringList labels = alternatives(node, style);
    if (labels.isEmpty())
        return {};
    const QString list = labels.join(QStringLiteral(", "));
    if (labels.size() == 1)
        return QCoreApplication::translate("Corvane", "1 suite alternative : ") + list;
    return QString::number(labels.size()) +
           QCoreApplication::translate("Corvane", " suites alternatives : ") + list;
}

PaintedItem item(const MoveNode& node, bool compact, NotationStyle::Style style, ColorScheme scheme) {
    const auto count = node.children().size();
    // Below two children there is no alternative, and the empty item stands for no badge. From
    // here on count - 1 is at least 1: three children show "2".
    if (count < 2)
        return {};
    const QColor color = withAlpha(Palette::accent.resolve(scheme), 0.75);
    PaintedItem badge = rowItem(
        {symbolPart(QStringLiteral("arrow.triangle.branch"),
                    systemFont(symbolPoints(compact), QFont::DemiBold), color),
         textPart(QString::number(count - 1), systemFont(numberPoints(compact), QFont::DemiBold), color)},
        1);
    badge.tooltip = helpText(node, style);
    return badge;
}

} // namespace corvane::BranchBadge
