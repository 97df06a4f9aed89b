/*
 * Reads from the session and the tags what the moves column shows, and turns an edited note into
 * the value to store. The functions keep no state, so a caller sees the session as it is at each
 * call.
 */
#include "core/session/MovesColumn.h"

#include "core/session/GameSession.h"

namespace corvane {

namespace MovesColumn {

std::optional<QString> openingName(const GameTags& tags) {
    for (const QString& key : {QStringLiteral("Opening"), QStringLiteral("ECO")})
        if (const auto it = tags.other.constFind(key); it != tags.other.cend())
            return *it;
    return std::nullopt;
}

bool hideClassificationBadges(const GameSession& session) {
    const GameViewModel& vm = session.gameVM();
    return vm.mode() == GameMode::live || !vm.showClassificationBadges();
}

QHash<QUuid, MoveAnnotation> branchAnnotations(const GameSession& session) {
    if (hideClassificationBadges(session))
        return {};
    return session.analysisVM().annotations();
}

MoveNode::Ptr highlightedVariationNode(const GameSession& session) {
    const GameViewModel& vm = session.gameVM();
    MoveNode::Ptr node =
        vm.designatedVariationNode() ? vm.designatedVariationNode() : vm.hoveredVariationNode();
    // A designated node outside the document gives none; the hovered node is not tried in its
    // place.
    if (!node || !session.document().contains(*node))
        return nullptr;
    return node;
}

} // namespace MovesColumn

namespace NoteDraft {

std::optional<std::optional<QString>> commit(const QString& draft, const std::optional<QString>& comment) {
    const QString text = draft.trimmed();
    if (text == comment.value_or(QString()).trimmed())
        return std::nullopt;
    // The outer optional tells whether to store, the inner one what to store. With the comment
    // "good", the draft " good " gives an empty outer value, "bad" gives that text, and a blank
    // draft gives a present outer value holding none, which must not be confused with nothing to
    // store.
    if (text.isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(text);
}

std::optional<QString> positionLabel(const MoveNode& node, NotationStyle::Style style) {
    if (!node.parent())
        return QStringLiteral("position de départ");
    const std::optional<QString> san = node.san();
    if (!san)
        return std::nullopt;
    return QStringLiteral("après ") + (style == NotationStyle::Style::french ? localizedSAN(*san) : *san);
}

} // namespace NoteDraft

} // namespace corvane
