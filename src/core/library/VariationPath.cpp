/*
 * Writes, reads and follows the text that says which child to take at which ply. Plies count from
 * 1 and child indexes from 0, and resolve takes the first child wherever parse gives no step.
 */
#include "core/library/VariationPath.h"

#include <QStringList>

namespace corvane::VariationPath {

namespace {

// Decimal digits with an optional leading sign, nothing else.
std::optional<qint64> decimal(const QString& text) {
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        i = 1;
    // Refuses empty text and a lone sign.
    if (i == text.size())
        return std::nullopt;
    // The digits are checked by hand because toLongLong also accepts surrounding white space.
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Fails when the digits don't fit in 64 bits.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> format(const std::vector<Segment>& segments) {
    if (segments.empty())
        return std::nullopt;
    QStringList pieces;
    for (const auto& [ply, index] : segments)
        pieces << QString::number(ply) + QLatin1Char(':') + QString::number(index);
    return pieces.join(QLatin1Char('.'));
}

std::map<qint64, qint64> parse(const std::optional<QString>& text) {
    std::map<qint64, qint64> steps;
    if (!text)
        return steps;
    for (const QString& piece : text->split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // "3" and "3:1:2" are dropped here, and the other pieces still count.
        if (parts.size() != 2)
            continue;
        const auto ply = decimal(parts[0]);
        const auto index = decimal(parts[1]);
        if (!ply || !index || *ply < 1 || *index < 0)
            continue;
        steps[*ply] = *index;
    }
    return steps;
}

MoveNode::Ptr resolve(const MoveNode::Ptr& root, qint64 ply, const std::optional<QString>& text) {
    if (ply < 1 || !root)
        return nullptr;
    const auto steps = parse(text);
    MoveNode::Ptr node = root;
    // With "3:1" and ply 3, this takes child 0, child 0, then child 1.
    for (qint64 step = 1; step <= ply; ++step) {
        const auto it = steps.find(step);
        const qint64 index = it == steps.end() ? 0 : it->second;
        const auto& children = node->children();
        // Also stops at a leaf, where even index 0 is not below the size 0.
        if (index >= static_cast<qint64>(children.size()))
            return nullptr;
        node = children[static_cast<std::size_t>(index)];
    }
    return node;
}

} // namespace corvane::VariationPath
