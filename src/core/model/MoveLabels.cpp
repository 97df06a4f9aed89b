/*
 * Builds the readable text of moves: one numbered label, a preview of the line ahead, or the path
 * from the start. The preview follows first children downwards, the path follows parents upwards,
 * and both hand their moves in playing order to the same helper, which decides where a number is
 * needed.
 */
#include "core/model/MoveLabels.h"

#include <QStringList>

#include <vector>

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

// The move's text after `parts`: its number only where a reader needs one.
void appendNumbered(QStringList& parts, const MoveNode& move, NotationStyle::Style style) {
    // A Black move drops its number only when something precedes it. A text opening on Black's
    // move therefore begins "12…e5", then continues "13.Cf3".
    if (blackMoved(move) && !parts.isEmpty())
        parts << shownSAN(move, style);
    else
        parts << moveLabel(move, style);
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
        appendNumbered(parts, child, style);
        cursor = &child;
    }
    // The cursor rests on the last move shown, so children left here mean that the count cut the
    // line short.
    if (!cursor->children().empty())
        parts << QStringLiteral("…");
    return parts.join(QLatin1Char(' '));
}

QString pathText(const MoveNode& node, NotationStyle::Style style) {
    std::vector<const MoveNode*> moves;
    // The start has no parent, which ends the walk before it is added; moves are gathered last to
    // first and read in reverse below.
    for (const MoveNode* at = &node; at->parent(); at = at->parent().get())
        moves.push_back(at);
    QStringList parts;
    for (auto move = moves.rbegin(); move != moves.rend(); ++move)
        appendNumbered(parts, **move, style);
    return parts.join(QLatin1Char(' '));
}

} // namespace corvane
