#include "core/openings/OpeningDrillBuilder.h"

#include "chess/San.h"
#include "core/model/GameDocument.h"

#include <algorithm>
#include <cmath>

namespace corvane::OpeningDrillBuilder {

// The games' moves counted by their SAN text before any position is made:
// most of what many games play is cut, so only what stays becomes a move.
// Named outside the anonymous namespace, as the counter's state holds it.
struct Branch {
    QString san;
    int games = 0;
    double whitePoints = 0;
    std::vector<std::size_t> children{};
};

namespace {

QString commentFor(const MoveNode& node, const Branch& branch) {
    const double whiteShare = branch.whitePoints / branch.games;
    // White played the move when Black is to move in the node's position.
    const bool white = node.sideToMove() == chess::Color::black;
    const long percentage = std::lround(100 * (white ? whiteShare : 1 - whiteShare));
    return QStringLiteral("%1 %2 — %3 % pour %4")
        .arg(branch.games)
        .arg(branch.games == 1 ? QStringLiteral("partie") : QStringLiteral("parties"))
        .arg(percentage)
        .arg(white ? QStringLiteral("les Blancs") : QStringLiteral("les Noirs"));
}

void countGame(std::vector<Branch>& branches, const GameInput& game, int plies) {
    const double points = game.result == QLatin1String("1-0")       ? 1.0
                          : game.result == QLatin1String("1/2-1/2") ? 0.5
                                                                    : 0.0;
    std::size_t at = 0;
    const qsizetype count = std::min<qsizetype>(game.sans.size(), plies);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& san = game.sans[i];
        const auto& children = branches[at].children;
        const auto found = std::find_if(children.cbegin(), children.cend(),
                                        [&](std::size_t child) { return branches[child].san == san; });
        std::size_t next;
        if (found != children.cend()) {
            next = *found;
        } else {
            next = branches.size();
            branches.push_back(Branch{.san = san});
            branches[at].children.push_back(next);
        }
        at = next;
        branches[at].games += 1;
        branches[at].whitePoints += points;
    }
}

// The branches played often enough, most played first, then by SAN; a move
// that is not legal where it stands ends its line.
void addBranches(GameDocument& document, const std::vector<Branch>& branches, int threshold) {
    std::vector<std::pair<std::size_t, MoveNode::Ptr>> work{{0, document.root()}};
    while (!work.empty()) {
        const auto [at, node] = work.back();
        work.pop_back();
        std::vector<std::size_t> kept;
        for (std::size_t child : branches[at].children)
            if (branches[child].games >= threshold)
                kept.push_back(child);
        std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
            if (branches[a].games != branches[b].games)
                return branches[a].games > branches[b].games;
            return branches[a].san < branches[b].san;
        });
        for (std::size_t child : kept) {
            const auto move = chess::parseSan(node->position(), branches[child].san.toStdString());
            if (!move)
                continue;
            const MoveNode::Ptr added = document.addMove(*move, node);
            if (!added || added == node)
                continue;
            added->setComment(commentFor(*added, branches[child]));
            work.emplace_back(child, added);
        }
    }
}

} // namespace

struct Counter::Branches {
    std::vector<Branch> all = std::vector<Branch>(1);
};

Counter::Counter(int maximumPlies)
    : branches_(std::make_unique<Branches>()), plies_(std::max(maximumPlies, 1)) {}
Counter::~Counter() = default;
Counter::Counter(Counter&&) noexcept = default;
Counter& Counter::operator=(Counter&&) noexcept = default;

void Counter::add(const GameInput& game) {
    countGame(branches_->all, game, plies_);
}

std::unique_ptr<GameDocument> Counter::build(int minimumGames) const {
    auto document = std::make_unique<GameDocument>(chess::Position::standard(), GameTags::blank());
    addBranches(*document, branches_->all, std::max(minimumGames, 1));
    // The tree was made in place: cached views of it are stale.
    document->markChanged(false, true);
    if (document->root()->children().empty())
        return nullptr;
    document->goToStart();
    document->mutateTags(
        [](GameTags& tags) { tags.other.insert(QStringLiteral("Type"), QStringLiteral("Study")); });
    return document;
}

std::unique_ptr<GameDocument> build(const std::vector<GameInput>& games, int maximumPlies, int minimumGames) {
    if (games.empty())
        return nullptr;
    Counter counter(maximumPlies);
    for (const GameInput& game : games)
        counter.add(game);
    return counter.build(minimumGames);
}

} // namespace corvane::OpeningDrillBuilder
