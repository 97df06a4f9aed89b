#include "core/studies/RepertoireMatcher.h"

#include "core/model/GameDocument.h"

namespace corvane::RepertoireMatcher {

std::optional<chess::Color> detectStudyColor(const GameDocument& document) {
    int white = 0;
    int black = 0;
    MoveNode::Ptr node = document.root();
    while (!node->children().empty()) {
        node = node->children().front();
        if (node->children().size() < 2)
            continue;
        if (node->position().sideToMove() == chess::Color::white)
            ++white;
        else
            ++black;
    }
    if (white == black)
        return std::nullopt;
    return white > black ? chess::Color::white : chess::Color::black;
}

} // namespace corvane::RepertoireMatcher
