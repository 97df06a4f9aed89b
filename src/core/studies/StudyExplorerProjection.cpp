/*
 * Tallies the moves that studies play from a position, either by looking the position up in loaded
 * documents or from ready pairs of study and move. Both functions feed a MoveTally, which groups
 * by SAN and sorts at the end.
 */
#include "core/studies/StudyExplorerProjection.h"

#include "core/model/GameDocument.h"
#include "core/positions/PositionKey.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace corvane::RepertoireProjection {

namespace {

// Moves by SAN in order of first appearance, each with its ids.
class MoveTally {
  public:
    // The hash holds positions in moves_ rather than pointers, since push_back may move the
    // elements. The position is taken before the push, when the size is still the new element's
    // index.
    void add(const QString& san, const QString& id) {
        auto found = index_.constFind(san);
        if (found == index_.cend()) {
            found = index_.insert(san, int(moves_.size()));
            moves_.push_back({san, 0, {}});
        }
        StudyExplorerMove& move = moves_[std::size_t(*found)];
        ++move.count;
        move.studyIDs.push_back(id);
    }
    std::vector<StudyExplorerMove> sorted() && {
        // Stability keeps first appearance among equal counts: e4 once, d4 twice, c4 once gives
        // d4, e4, c4.
        std::stable_sort(
            moves_.begin(), moves_.end(),
            [](const StudyExplorerMove& a, const StudyExplorerMove& b) { return a.count > b.count; });
        return std::move(moves_);
    }

  private:
    QHash<QString, int> index_;
    std::vector<StudyExplorerMove> moves_;
};

} // namespace

StudyExplorerResult studyExplorer(const QString& fen, const std::vector<StudyDocument>& studies) {
    const QString key = PositionKey::canonical(QStringView(fen)).fen4;
    StudyExplorerResult result;
    MoveTally tally;
    for (const auto& [id, document] : studies) {
        if (!document)
            continue;
        const GameDocument::PositionIndex& index = document->positionIndex();
        const auto found = index.find(key);
        if (found == index.end() || found->second->children().empty())
            continue;
        ++result.matchedStudies;
        for (const MoveNode::Ptr& child : found->second->children()) {
            // A child without a SAN adds no move, though its study is already counted as matched.
            if (const auto san = child->san())
                tally.add(*san, id);
        }
    }
    result.moves = std::move(tally).sorted();
    return result;
}

StudyExplorerResult studyExplorerFromHits(const std::vector<std::pair<QString, QString>>& hits) {
    StudyExplorerResult result;
    MoveTally tally;
    QSet<QString> studies;
    QSet<std::pair<QString, QString>> pairs;
    for (const auto& hit : hits) {
        studies.insert(hit.first);
        // The hits (A, e4), (A, e4), (A, d4) give one matched study and a count of 1 for each
        // move.
        if (pairs.contains(hit))
            continue;
        pairs.insert(hit);
        tally.add(hit.second, hit.first);
    }
    result.matchedStudies = int(studies.size());
    result.moves = std::move(tally).sorted();
    return result;
}

} // namespace corvane::RepertoireProjection
