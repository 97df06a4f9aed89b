#pragma once

#include "core/model/GameTags.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveNode.h"
#include "core/model/NotationStyle.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

class GameSession;

// What the moves column hands its list and panels, read from the session.
namespace MovesColumn {

// The "Opening" tag, else the "ECO" tag, else none.
std::optional<QString> openingName(const GameTags& tags);
// A live game never shows them; otherwise the badge switch decides.
bool hideClassificationBadges(const GameSession& session);
// The annotations the branches panel colours its rows with: none while badges are hidden.
QHash<QUuid, MoveAnnotation> branchAnnotations(const GameSession& session);
// The designated variation node, else the hovered one, if it lies in the document.
MoveNode::Ptr highlightedVariationNode(const GameSession& session);

} // namespace MovesColumn

// The note of one move as the notes panel edits it.
namespace NoteDraft {

// What a commit point stores: nothing when the draft and the comment are the
// same once trimmed; else the trimmed draft, none when it is blank.
std::optional<std::optional<QString>> commit(const QString& draft, const std::optional<QString>& comment);
// "position de départ" at the root, "après Cf3" after a move, none otherwise.
std::optional<QString> positionLabel(const MoveNode& node, NotationStyle::Style style);

} // namespace NoteDraft

} // namespace corvane
