#pragma once

#include "chess/Piece.h"

#include <optional>

namespace corvane {

class GameDocument;

namespace RepertoireMatcher {

// The side a study prepares, read from where its main line branches: a
// main-line node below the root with several replies counts for the side to
// move there. More branchings for one side give that side; a tie gives none.
std::optional<chess::Color> detectStudyColor(const GameDocument& document);

} // namespace RepertoireMatcher

} // namespace corvane
