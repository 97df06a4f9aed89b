/*
 * Condenses a study's drill records into mastery, number of moves drilled, most missed positions,
 * weakest first moves and activity over seven days. stats walks the game tree once, looks up each
 * node's position by key, and gathers totals, sums per first move and a list of distinct
 * positions; ranking and trimming come after the walk. A position reached by several lines adds to
 * the totals at each of its nodes but is listed once among the priorities.
 */
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

constexpr std::size_t maxWeakBranches = 4;
constexpr std::size_t maxPriorityPositions = 5;
// Fewer attempts than this say too little about a position.
constexpr std::int64_t minimumAttempts = 3;

// An empty whole gives 0 rather than a division by zero; 3 of 4 gives 75.
double percent(std::int64_t part, std::int64_t whole) {
    return whole > 0 ? double(part) / double(whole) * 100.0 : 0.0;
}

} // namespace

RepertoirePerformance::StudyStats RepertoirePerformance::stats(const QUuid& studyID,
                                                               const GameDocument& document) {
    const StudyDrillState state = drillState(studyID);
    const QMap<QString, PositionStats>& positions = state.positions;
    StudyStats result;
    result.recentActivity = recentActivity(positions);
    // The activity is filled in before this return, so an undrilled study still gets its seven
    // zero counts.
    if (positions.isEmpty())
        return result;

    struct Branch {
        const MoveNode* node;
        std::int64_t hits = 0;
        std::int64_t attempts = 0;
    };
    std::vector<Branch> branches;
    // The last node met for each key, in the order keys were first met.
    QHash<QString, std::size_t> rememberedAt;
    std::vector<std::pair<const MoveNode*, PositionStats>> remembered;
    std::int64_t hits = 0;
    std::int64_t misses = 0;

    const MoveNode& root = *document.root();
    // Branches are created in child order, so a child's index in the root is also its index here.
    for (const auto& child : root.children())
        branches.push_back({child.get()});
    // One walk, depth first, each node carrying the index of its first-move branch.
    std::vector<std::pair<const MoveNode*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
        const auto [node, branch] = stack.back();
        stack.pop_back();
        const QString key = positionKey(node->position());
        const auto found = positions.constFind(key);
        if (found != positions.cend()) {
            hits += found->hits;
            misses += found->misses;
            // The root carries -1: its own record enters the totals but belongs to no first move.
            if (branch >= 0) {
                branches[std::size_t(branch)].hits += found->hits;
                branches[std::size_t(branch)].attempts += found->hits + found->misses;
            }
            const auto at = rememberedAt.constFind(key);
            if (at == rememberedAt.cend()) {
                rememberedAt.insert(key, remembered.size());
                remembered.emplace_back(node, *found);
            } else {
                // A repeated key keeps its place and figures and takes the newer node, so the path
                // shown later is that of the last node walked.
                remembered[*at].first = node;
            }
        }
        const auto& children = node->children();
        // Pushed in reverse so that the first child is popped first. Children of the root start a
        // branch with their own index; deeper nodes inherit their parent's.
        for (std::size_t i = children.size(); i-- > 0;)
            stack.emplace_back(children[i].get(), branch >= 0 ? branch : int(i));
    }

    result.masteryPercent = percent(hits, hits + misses);
    result.movesFromDrills = hits + misses;

    std::vector<std::pair<const MoveNode*, PositionStats>> priority;
    std::copy_if(remembered.begin(), remembered.end(), std::back_inserter(priority), [](const auto& entry) {
        // The minimum also keeps missRate from dividing by zero.
        return entry.second.hits + entry.second.misses >= minimumAttempts;
    });
    const auto missRate = [](const PositionStats& s) { return double(s.misses) / double(s.hits + s.misses); };
    // Highest miss rate first: 3 misses in 4 attempts (0.75) precede 5 in 10 (0.5). Equal rates
    // stay in the order first met.
    std::stable_sort(priority.begin(), priority.end(),
                     [&](const auto& a, const auto& b) { return missRate(a.second) > missRate(b.second); });
    for (std::size_t i = 0; i < std::min(priority.size(), maxPriorityPositions); ++i) {
        const auto& [node, s] = priority[i];
        result.priorityPositions.push_back({pathSAN(*node, root), s.hits, s.misses, s.box});
    }

    for (const Branch& branch : branches) {
        // A first move without attempts is left out instead of appearing as 0 % mastered.
        if (branch.attempts < 1)
            continue;
        result.weakBranches.push_back({branch.node->san().value_or(QStringLiteral("?")),
                                       percent(branch.hits, branch.attempts), branch.node->id()});
    }
    std::stable_sort(
        result.weakBranches.begin(), result.weakBranches.end(),
        [](const BranchSummary& a, const BranchSummary& b) { return a.masteryPercent < b.masteryPercent; });
    if (result.weakBranches.size() > maxWeakBranches)
        result.weakBranches.resize(maxWeakBranches);
    return result;
}

// Climbs from the node to the root, reverses the chain and numbers the moves. The root itself
// gives an empty text.
QString RepertoirePerformance::pathSAN(const MoveNode& node, const MoveNode& root) {
    std::vector<MoveNode::Ptr> chain;
    for (MoveNode::Ptr at =
             node.id() == root.id() ? nullptr : std::const_pointer_cast<MoveNode>(node.shared_from_this());
         at && at->id() != root.id(); at = at->parent())
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    QStringList pieces;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const chess::Position position = chain[i]->position();
        // This is the position after the move, so White to move means that Black has just played.
        if (position.sideToMove() == chess::Color::white) {
            if (i == 0)
                pieces << QString::number(std::max(1, position.fullmoveNumber() - 1)) + QStringLiteral("...");
        } else {
            pieces << QString::number(position.fullmoveNumber()) + QStringLiteral(".");
        }
        pieces << chain[i]->san().value_or(QStringLiteral("?"));
    }
    return pieces.join(u' ');
}

std::vector<int> RepertoirePerformance::recentActivity(const QMap<QString, PositionStats>& positions) const {
    std::vector<int> counts(7, 0);
    // The local midnights of the last seven days and of tomorrow, once:
    // comparing instants is much cheaper than a local date per position.
    const QDate today = now().toLocalTime().date();
    std::array<qint64, 8> starts{};
    // Index 0 is midnight six days ago, 6 is today's and 7 is tomorrow's, which closes the last
    // day. Taking real midnights keeps days of 23 or 25 hours correct.
    for (int i = 0; i < 8; ++i)
        starts[std::size_t(i)] = today.addDays(i - 6).startOfDay().toMSecsSinceEpoch();
    for (const PositionStats& stats : positions) {
        if (!stats.lastSeen)
            continue;
        const qint64 at = stats.lastSeen->toMSecsSinceEpoch();
        if (at < starts.front() || at >= starts.back())
            continue;
        // Finds the first midnight later than the instant; the day is the one before it. Exactly
        // midnight today gives 7, hence slot 6. The range test above keeps the slot between 0 and
        // 6.
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        ++counts[std::size_t(next - starts.begin() - 1)];
    }
    return counts;
}

} // namespace corvane
