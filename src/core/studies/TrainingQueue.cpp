/*
 * Decides the order in which a session asks its lines, working on line indices rather than the
 * lines themselves. Shuffled and in-order queues are returned before any drill statistics are
 * read. Otherwise a QueueOrder computes each line's position keys, weakness and due flag up front,
 * so that filtering and sorting only compare stored values.
 */
#include "core/studies/TrainingSession.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace corvane {

namespace {

// Fisher–Yates: every permutation equally likely.
void shuffle(std::vector<int>& queue, RandomSource& random) {
    const std::size_t n = queue.size();
    // Written as i + 1 < n because n - 1 would wrap around for an empty queue.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Picks from the tail not yet fixed: with n = 5 and i = 2, a draw of 1.7 truncates to 1
        // and gives j = 3. The min keeps j in range should the draw reach n - i.
        const std::size_t j = std::min(n - 1, i + std::size_t(random.bounded(double(n - i))));
        std::swap(queue[i], queue[j]);
    }
}

} // namespace

TrainingSession::QueueOrder::QueueOrder(const std::vector<Line>& lines, const std::vector<LineMeta>& meta,
                                        RepertoirePerformance& performance)
    : lines_(lines), meta_(meta), instant_(performance.now()) {
    // Lines of one study share its state, so it is fetched once per study.
    for (const LineMeta& m : meta_) {
        if (m.studyID && !states_.contains(*m.studyID))
            states_.insert(*m.studyID, performance.drillState(*m.studyID));
    }

    // Lines of one tree share their beginnings: each position's key is made once.
    QHash<const MoveNode*, QString> keyOfParent;
    const std::size_t n = std::min(lines_.size(), meta_.size());
    keys_.resize(n);
    // Lines without a drill state keep these defaults: not due, weakness 1.
    due_.assign(n, 0);
    weakness_.assign(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const chess::Color trained = meta_[i].trainedColor;
        for (const MoveNode::Ptr& node : lines_[i]) {
            // sideToMove() is the side to move after the node's move, so this skips the opponent's
            // moves. The key comes from the parent, where the trained side had to choose.
            if (node->sideToMove() == trained)
                continue;
            const MoveNode::Ptr parent = node->parent();
            if (!parent)
                continue;
            auto found = keyOfParent.constFind(parent.get());
            if (found == keyOfParent.cend())
                found =
                    keyOfParent.insert(parent.get(), RepertoirePerformance::positionKey(parent->position()));
            keys_[i].push_back(*found);
        }
        const StudyDrillState* state = stateOf(int(i));
        if (!state)
            continue;
        // The lowest box decides: boxes 3, 2 and 4 give 2. A position without statistics brings
        // the result down to 1 but does not make the line due.
        std::int64_t weakest = keys_[i].isEmpty() ? 1 : std::numeric_limits<std::int64_t>::max();
        for (const QString& key : keys_[i]) {
            const auto stats = state->positions.constFind(key);
            if (stats == state->positions.cend()) {
                weakest = 1;
                continue;
            }
            weakest = std::min(weakest, stats->box);
            if (!due_[i] && RepertoirePerformance::isDue(*stats, instant_))
                due_[i] = 1;
        }
        weakness_[i] = int(weakest);
    }
}

const StudyDrillState* TrainingSession::QueueOrder::stateOf(int line) const {
    if (line < 0 || line >= int(meta_.size()) || !meta_[std::size_t(line)].studyID)
        return nullptr;
    const auto found = states_.constFind(*meta_[std::size_t(line)].studyID);
    return found == states_.cend() ? nullptr : &*found;
}

QStringList TrainingSession::QueueOrder::userPositionKeys(int line) const {
    return line >= 0 && line < int(keys_.size()) ? keys_[std::size_t(line)] : QStringList();
}

int TrainingSession::QueueOrder::lineWeakness(int line) const {
    return line >= 0 && line < int(weakness_.size()) ? weakness_[std::size_t(line)] : 1;
}

bool TrainingSession::QueueOrder::isDue(int line) const {
    return line >= 0 && line < int(due_.size()) && due_[std::size_t(line)];
}

// The index as last key makes the order total, so the unstable std::sort gives a repeatable
// result. A due line in box 3 still precedes one in box 1 that is not due.
bool TrainingSession::QueueOrder::queueOrder(int a, int b) const {
    if (isDue(a) != isDue(b))
        return isDue(a);
    if (lineWeakness(a) != lineWeakness(b))
        return lineWeakness(a) < lineWeakness(b);
    return a < b;
}

std::vector<int> TrainingSession::buildQueue(const std::vector<Line>& lines,
                                             const std::vector<LineMeta>& meta,
                                             RepertoirePerformance& performance, TrainingMode mode) {
    std::vector<int> queue(lines.size());
    std::iota(queue.begin(), queue.end(), 0);
    if (mode == TrainingMode::shuffled) {
        shuffle(queue, performance.randomSource());
        return queue;
    }
    const bool anyStudyID =
        std::any_of(meta.begin(), meta.end(), [](const LineMeta& m) { return m.studyID.has_value(); });
    if (!anyStudyID || mode == TrainingMode::inOrder)
        return queue;

    const QueueOrder order(lines, meta, performance);
    if (mode == TrainingMode::dueOnly) {
        std::vector<int> due;
        std::copy_if(queue.begin(), queue.end(), std::back_inserter(due),
                     [&](int line) { return order.isDue(line); });
        // With nothing due, the queue keeps all lines and is sorted by weakness.
        if (!due.empty())
            queue = std::move(due);
    }
    std::sort(queue.begin(), queue.end(), [&](int a, int b) { return order.queueOrder(a, b); });
    return queue;
}

} // namespace corvane
