/*
 * Condenses a study's move tree into a count of alternatives, a line of numbered moves and one
 * preview position. The functions keep no state and do not alter the tree; variationCount and
 * formatMoves stand alone. previewPosition builds on positionAtPath: it tries the caller's path
 * first, then falls back to the main line, then to the root.
 */
#include "core/studies/StudyMetadataBuilder.h"

#include <algorithm>

namespace corvane::StudyMetadataBuilder {

namespace {

constexpr std::size_t previewPly = 10;

bool isMoveNumber(const QString& piece) {
    return std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isNumber() || c == u'.'; });
}

} // namespace

int variationCount(const MoveNode& node) {
    // A walk with a stack of its own: imported studies can be deeper than the call stack.
    int count = 0;
    std::vector<const MoveNode*> pending{&node};
    while (!pending.empty()) {
        const MoveNode* current = pending.back();
        pending.pop_back();
        const auto& children = current->children();
        // Each branching node adds its children beyond the first: three children, one of them with
        // two of its own, give 2 + 1 = 3 for four leaves.
        if (children.size() > 1)
            count += int(children.size()) - 1;
        for (const MoveNode::Ptr& child : children)
            pending.push_back(child.get());
    }
    return count;
}

QString formatMoves(const QStringList& sans, chess::Color sideToMove, int firstMoveNumber) {
    QString text;
    // Half-moves are counted so that even ones are White's: move 5 with Black to play starts at
    // 11, printed "5... " from (11 - 1) / 2, and the next, 12, opens "6. ".
    const int start = 2 * firstMoveNumber + (sideToMove == chess::Color::black ? 1 : 0);
    for (int i = 0; i < sans.size(); ++i) {
        const int ply = start + i;
        if (ply % 2 == 0) {
            if (!text.isEmpty())
                text += u' ';
            text += QString::number(ply / 2) + QStringLiteral(". ") + sans[i];
        } else if (text.isEmpty()) {
            text += QString::number((ply - 1) / 2) + QStringLiteral("... ") + sans[i];
        } else {
            text += u' ' + sans[i];
        }
    }
    return text;
}

std::optional<chess::Position> positionAtPath(const QString& path, const MoveNode& root) {
    QStringList sans = path.split(u' ', Qt::SkipEmptyParts);
    sans.removeIf(isMoveNumber);
    if (sans.isEmpty())
        return std::nullopt;
    const MoveNode* node = &root;
    for (const QString& san : sans) {
        const auto& children = node->children();
        const auto match = std::find_if(children.begin(), children.end(),
                                        [&](const MoveNode::Ptr& child) { return child->san() == san; });
        if (match == children.end())
            return std::nullopt;
        node = match->get();
    }
    return node->position();
}

chess::Position previewPosition(const MoveNode& root, const std::vector<MoveNode::Ptr>& mainLine,
                                const std::optional<QString>& path) {
    if (path) {
        if (auto position = positionAtPath(*path, root))
            return *position;
    }
    if (mainLine.empty())
        return root.position();
    // The main line is not empty here, so the unsigned size less one cannot wrap; six nodes give
    // index 5.
    return mainLine[std::min(mainLine.size(), previewPly) - 1]->position();
}

} // namespace corvane::StudyMetadataBuilder
