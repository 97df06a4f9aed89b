#include "core/session/GhostLineProvider.h"

#include "core/model/GameDocument.h"

namespace corvane {

std::optional<GhostLines> GhostLineProvider::combinedLines(const GameDocument&, const GhostSource&,
                                                           const QSet<GhostSource>&) const {
    return std::nullopt;
}

std::optional<int> GhostLineProvider::treeChoiceIndex(int lineIndex, const GhostLines& lines) const {
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size()))
        return std::nullopt;
    int position = 0;
    for (int i = 0; i < lineIndex; ++i)
        if (lines[i].source.kind() == GhostSource::Kind::tree)
            ++position;
    if (lines[lineIndex].source.kind() != GhostSource::Kind::tree)
        return std::nullopt;
    return position;
}

std::optional<int> GhostLineProvider::treeLineIndex(const GameDocument& document, int alternativeIndex,
                                                    const GhostSource& primary,
                                                    const QSet<GhostSource>& extras) const {
    const auto lines = combinedLines(document, primary, extras);
    if (!lines)
        return std::nullopt;
    int position = 0;
    for (int i = 0; i < static_cast<int>(lines->size()); ++i) {
        if ((*lines)[i].source.kind() != GhostSource::Kind::tree)
            continue;
        if (position == alternativeIndex)
            return i;
        ++position;
    }
    return std::nullopt;
}

} // namespace corvane
