/*
 * Turns a game tree into the rows of the move list. build walks the main line once, pairs White's
 * and Black's moves, and after each pair adds a crossroads row for a move that has alternatives;
 * crossroads calls itself to nest further ones as deep as the display mode allows. When the rows
 * are complete, a second pass records which row shows each node, so rows changed later would leave
 * those maps stale. The display mode itself is read from and matched against its stored text.
 */
#include "core/model/MoveListRowModel.h"

#include "core/settings/Settings.h"

#include "core/model/DocumentPly.h"
#include "core/util/JsonCoding.h"

#include <algorithm>
#include <limits>

namespace corvane {

namespace VariationDisplayModeInfo {

QString rawValue(VariationDisplayMode mode) {
    switch (mode) {
    case VariationDisplayMode::all:
        return QStringLiteral("all");
    case VariationDisplayMode::principal:
        return QStringLiteral("principal");
    case VariationDisplayMode::none:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enum, which is then treated as showing everything.
    return QStringLiteral("all");
}

std::optional<VariationDisplayMode> fromRawValue(const QString& raw) {
    for (VariationDisplayMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

int maxDepth(VariationDisplayMode mode) {
    switch (mode) {
    case VariationDisplayMode::all:
        return std::numeric_limits<int>::max();
    case VariationDisplayMode::principal:
        return 1;
    case VariationDisplayMode::none:
        return 0;
    }
    return 0;
}

VariationDisplayMode stored() {
    const QString raw = Settings::shared().string(QLatin1String(defaultsKey));
    return fromRawValue(raw).value_or(VariationDisplayMode::all);
}

} // namespace VariationDisplayModeInfo

namespace {

std::optional<double> lossOf(const MoveNode& node, const MoveLossLookup& lookup) {
    // Calling an empty std::function throws, so a missing lookup is answered here as no loss.
    return lookup ? lookup(node) : std::nullopt;
}

// Maps the nodes of a crossroads' options, nested ones included: to `topID` in
// the top-level map, and to the innermost crossroads in the deep one.
void mapCrossroads(const MoveListRowModel::Crossroads& crossroads, const QString& topID,
                   QHash<QUuid, QString>& rowIDs, QHash<QUuid, QString>& deepRowIDs) {
    // The top-level ID is handed down unchanged while the own ID is taken anew at each level. A
    // node two levels deep thus maps to the visible row in one map and to its nearest crossroads
    // in the other. The replaced move is not among the options, so it is not mapped from here.
    const QString ownID = MoveListRowModel::crossroadsRowID(crossroads);
    for (const MoveListRowModel::Option& option : crossroads.options) {
        for (const MoveNode::Ptr& node : option.moves) {
            rowIDs.insert(node->id(), topID);
            deepRowIDs.insert(node->id(), ownID);
        }
        for (const MoveListRowModel::Crossroads& nested : option.subCrossroads)
            mapCrossroads(nested, topID, rowIDs, deepRowIDs);
    }
}

} // namespace

std::int64_t MoveListRowModel::Option::subCrossroadsCount() const {
    std::int64_t count = 0;
    for (const Crossroads& nested : subCrossroads) {
        ++count;
        // Adds what lies below each nested crossroads: one nested crossroads with an option that
        // holds another gives 1 + 1 = 2.
        for (const Option& option : nested.options)
            count += option.subCrossroadsCount();
    }
    return count;
}

std::optional<bool> MoveListRowModel::Crossroads::studyAlternativeIsBetter() const {
    if (!replacedLoss)
        return std::nullopt;
    std::optional<double> best;
    for (const Option& option : options) {
        // Options without a loss are passed over, so one judged option is enough for a comparison.
        if (option.loss && (!best || *option.loss < *best))
            best = option.loss;
    }
    if (!best)
        return std::nullopt;
    // The margin is strict: against a replaced loss of 5.0, a best of 3.5 counts as better since
    // 4.5 < 5.0, but 4.0 does not.
    return *best + 1.0 < *replacedLoss;
}

QString MoveListRowModel::Row::id() const {
    // The prefixes are needed because a pair takes White's node ID, and a crossroads replacing
    // that same White move uses it too.
    if (const Pair* p = pair())
        return QStringLiteral("p-") + json::uuidText(p->id);
    return crossroadsRowID(*crossroads());
}

QString MoveListRowModel::crossroadsRowID(const Crossroads& crossroads) {
    return QStringLiteral("x-") + json::uuidText(crossroads.replaced->id());
}

QString MoveListRowModel::letter(std::int64_t index) {
    const std::int64_t clamped = std::clamp<std::int64_t>(index, 0, 25);
    return QString(QChar(u'A' + static_cast<char16_t>(clamped)));
}

std::vector<MoveNode::Ptr> MoveListRowModel::line(const MoveNode::Ptr& node) {
    std::vector<MoveNode::Ptr> nodes;
    // Follows first children to the end of the line; a null node gives an empty list.
    for (MoveNode::Ptr n = node; n; n = n->children().empty() ? nullptr : n->children().front())
        nodes.push_back(n);
    return nodes;
}

std::optional<MoveListRowModel::Crossroads> MoveListRowModel::crossroads(const MoveNode::Ptr& node, int depth,
                                                                         VariationDisplayMode mode,
                                                                         const MoveLossLookup& analysis) {
    const MoveNode::Ptr parent = node->parent();
    if (!parent)
        return std::nullopt;

    Crossroads result;
    result.replaced = node;
    result.depth = depth;
    result.replacedLoss = lossOf(*node, analysis);
    // This limits only the levels below. At depth 1, principal (maximum 1) stops nesting while all
    // goes on; the crossroads asked for is built whatever the mode.
    const bool nests = depth < VariationDisplayModeInfo::maxDepth(mode);
    for (const MoveNode::Ptr& alternative : parent->children()) {
        // Compared by identity and not by position, so the node may be any of its parent's
        // children.
        if (alternative.get() == node.get())
            continue;
        Option option;
        option.root = alternative;
        option.moves = line(alternative);
        // The letter comes from the options gathered so far, so skipping the replaced move leaves
        // no gap and the first alternative is "A".
        option.letter = letter(static_cast<std::int64_t>(result.options.size()));
        if (nests) {
            // The line's first node is left out: its alternatives are this crossroads' other options.
            for (std::size_t i = 1; i < option.moves.size(); ++i) {
                // Each node further down the option's line becomes the replaced move of a possible
                // nested crossroads. The recursion ends because it always moves down the tree.
                if (auto nested = crossroads(option.moves[i], depth + 1, mode, analysis))
                    option.subCrossroads.push_back(std::move(*nested));
            }
        }
        option.loss = lossOf(*alternative, analysis);
        result.options.push_back(std::move(option));
    }
    if (result.options.empty())
        return std::nullopt;
    return result;
}

MoveListRowModel MoveListRowModel::build(const MoveNode::Ptr& root, VariationDisplayMode mode,
                                         const MoveLossLookup& analysis) {
    MoveListRowModel model;
    std::int64_t number = 1;
    MoveNode::Ptr pendingWhite;
    bool alt = false;

    auto appendCrossroads = [&](const MoveNode::Ptr& node) {
        // Must be checked here, since crossroads would still list the siblings at depth 1 in this
        // mode.
        if (mode == VariationDisplayMode::none)
            return;
        if (auto c = crossroads(node, 1, mode, analysis))
            model.rows.emplace_back(std::move(*c));
    };
    // Emits a White move that got no reply. The reset comes last because the pair and its
    // crossroads still need the node.
    auto closePendingWhite = [&] {
        model.rows.emplace_back(Pair{pendingWhite->id(), number, pendingWhite, nullptr, alt});
        appendCrossroads(pendingWhite);
        alt = !alt;
        pendingWhite.reset();
    };

    for (MoveNode::Ptr current = root; current && !current->children().empty();) {
        const MoveNode::Ptr n = current->children().front();
        if (DocumentPly::whiteJustMoved(n->position())) {
            // Two White moves in a row in the tree: the earlier one gets a row of its own before
            // it is replaced.
            if (pendingWhite)
                closePendingWhite();
            number = DocumentPly::lastMoveNumber(n->position());
            pendingWhite = n;
        } else {
            // A game starting with Black to move opens with a pair without a
            // White move; its number comes from Black's own move.
            if (!pendingWhite)
                number = DocumentPly::lastMoveNumber(n->position());
            model.rows.emplace_back(
                Pair{pendingWhite ? pendingWhite->id() : n->id(), number, pendingWhite, n, alt});
            // White's crossroads precedes Black's, both below their shared pair. Only pairs flip
            // the shading; crossroads rows leave it alone.
            if (pendingWhite)
                appendCrossroads(pendingWhite);
            appendCrossroads(n);
            alt = !alt;
            pendingWhite.reset();
        }
        current = n;
    }
    // The main line ended on White's move, which has not been given a row yet.
    if (pendingWhite)
        closePendingWhite();

    for (const Row& row : model.rows) {
        const QString rowID = row.id();
        // Main-line nodes enter only the top-level map, so a lookup in the deep map finds nothing
        // for them. The root has no row and is in neither.
        if (const Pair* p = row.pair()) {
            if (p->white)
                model.rowIDByNodeID.insert(p->white->id(), rowID);
            if (p->black)
                model.rowIDByNodeID.insert(p->black->id(), rowID);
        } else {
            mapCrossroads(*row.crossroads(), rowID, model.rowIDByNodeID, model.deepRowIDByNodeID);
        }
    }
    return model;
}

} // namespace corvane
