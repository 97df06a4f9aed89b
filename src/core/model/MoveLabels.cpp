#include "core/model/MoveLabels.h"

#include <QStringList>

namespace corvane {

namespace {

QString shownSAN(const MoveNode& node, NotationStyle::Style style) {
    const QString san = node.san().value_or(QStringLiteral("?"));
    return style == NotationStyle::Style::english ? san : localizedSAN(san);
}

// Black made the move when White is to move after it.
bool blackMoved(const MoveNode& node) {
    return node.sideToMove() == chess::Color::white;
}

} // namespace

QString moveLabel(const MoveNode& node, NotationStyle::Style style) {
    const QString separator = blackMoved(node) ? QStringLiteral("…") : QStringLiteral(".");
    return QString::number(node.moveNumber()) + separator + shownSAN(node, style);
}

QString linePreview(const MoveNode& node, int count, NotationStyle::Style style) {
    QStringList parts;
    const MoveNode* cursor = &node;
    for (int i = 0; i < count && !cursor->children().empty(); ++i) {
        const MoveNode& child = *cursor->children().front();
        if (blackMoved(child) && !parts.isEmpty())
            parts << shownSAN(child, style);
        else
            parts << moveLabel(child, style);
        cursor = &child;
    }
    if (!cursor->children().empty())
        parts << QStringLiteral("…");
    return parts.join(QLatin1Char(' '));
}

} // namespace corvane
