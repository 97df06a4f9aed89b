#include "core/openings/OpeningDrillBuilder.h"

#include "chess/San.h"
#include "core/model/GameDocument.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace corvane::OpeningDrillBuilder {

namespace {

struct NodeStat {
    int games = 0;
    double whitePoints = 0;
};

using Stats = QHash<const MoveNode*, NodeStat>;

void prune(const MoveNode::Ptr& root, const Stats& stats, int threshold) {
    std::vector<MoveNode::Ptr> work{root};
    while (!work.empty()) {
        const MoveNode::Ptr node = work.back();
        work.pop_back();
        std::vector<MoveNode::Ptr> kept;
        for (const MoveNode::Ptr& child : node->children()) {
            if (stats.value(child.get()).games >= threshold)
                kept.push_back(child);
            else
                child->clearParent();
        }
        node->setChildren(kept);
        work.insert(work.end(), kept.begin(), kept.end());
    }
}

QString commentFor(const MoveNode& node, const NodeStat& stat) {
    const double whiteShare = stat.whitePoints / stat.games;
    // White played the move when Black is to move in the node's position.
    const bool white = node.sideToMove() == chess::Color::black;
    const long percentage = std::lround(100 * (white ? whiteShare : 1 - whiteShare));
    return QStringLiteral("%1 %2 — %3 % pour %4")
        .arg(stat.games)
        .arg(stat.games == 1 ? QStringLiteral("partie") : QStringLiteral("parties"))
        .arg(percentage)
        .arg(white ? QStringLiteral("les Blancs") : QStringLiteral("les Noirs"));
}

void orderAndAnnotate(const MoveNode::Ptr& root, const Stats& stats) {
    std::vector<MoveNode::Ptr> work{root};
    while (!work.empty()) {
        const MoveNode::Ptr node = work.back();
        work.pop_back();
        std::vector<MoveNode::Ptr> children = node->children();
        std::stable_sort(children.begin(), children.end(),
                         [&](const MoveNode::Ptr& a, const MoveNode::Ptr& b) {
                             const int ga = stats.value(a.get()).games;
                             const int gb = stats.value(b.get()).games;
                             if (ga != gb)
                                 return ga > gb;
                             return a->san().value_or(QString()) < b->san().value_or(QString());
                         });
        node->setChildren(children);
        for (const MoveNode::Ptr& child : children) {
            const NodeStat stat = stats.value(child.get());
            if (stat.games >= 1)
                child->setComment(commentFor(*child, stat));
            work.push_back(child);
        }
    }
}

} // namespace

std::unique_ptr<GameDocument> build(const std::vector<GameInput>& games, int maximumPlies, int minimumGames) {
    if (games.empty())
        return nullptr;
    auto document = std::make_unique<GameDocument>(chess::Position::standard(), GameTags::blank());
    const int plies = std::max(maximumPlies, 1);
    const int threshold = std::max(minimumGames, 1);
    Stats stats;

    for (const GameInput& game : games) {
        if (game.sans.isEmpty())
            continue;
        const double points = game.result == QLatin1String("1-0")       ? 1.0
                              : game.result == QLatin1String("1/2-1/2") ? 0.5
                                                                        : 0.0;
        MoveNode::Ptr node = document->root();
        const qsizetype count = std::min<qsizetype>(game.sans.size(), plies);
        for (qsizetype i = 0; i < count; ++i) {
            const QString& san = game.sans[i];
            MoveNode::Ptr next;
            for (const MoveNode::Ptr& child : node->children()) {
                if (child->san() == san) {
                    next = child;
                    break;
                }
            }
            if (!next) {
                const auto move = chess::parseSan(node->position(), san.toStdString());
                if (!move)
                    break;
                next = document->addMove(*move, node);
                if (next == node)
                    break;
            }
            node = next;
            NodeStat& stat = stats[node.get()];
            stat.games += 1;
            stat.whitePoints += points;
        }
    }

    prune(document->root(), stats, threshold);
    orderAndAnnotate(document->root(), stats);
    // The tree was reshaped in place: cached views of it are stale.
    document->markChanged(false, true);
    if (document->root()->children().empty())
        return nullptr;
    document->goToStart();
    document->mutateTags(
        [](GameTags& tags) { tags.other.insert(QStringLiteral("Type"), QStringLiteral("Study")); });
    return document;
}

} // namespace corvane::OpeningDrillBuilder
