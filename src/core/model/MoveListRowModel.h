#pragma once

#include "core/model/MoveNode.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// A move's loss as a study's analysis judged it; none when unjudged. The
// move list compares losses without knowing where they come from.
using MoveLossLookup = std::function<std::optional<double>(const MoveNode&)>;

// How much of the tree's branching the move list shows.
enum class VariationDisplayMode {
    all,       // crossroads rows, nested at every depth
    principal, // crossroads rows for the main line only
    none,      // only the main line's pairs
};

namespace VariationDisplayModeInfo {

inline constexpr std::array<VariationDisplayMode, 3> allCases = {
    VariationDisplayMode::all, VariationDisplayMode::principal, VariationDisplayMode::none};

// Settings key of the user's choice, stored as the raw value.
inline constexpr const char* defaultsKey = "variationDisplayMode";

QString rawValue(VariationDisplayMode mode);
std::optional<VariationDisplayMode> fromRawValue(const QString& raw);
// Deepest crossroads level shown: the largest int for all, 1, 0.
int maxDepth(VariationDisplayMode mode);
// The user's stored choice; `all` when absent or not a raw value.
VariationDisplayMode stored();

} // namespace VariationDisplayModeInfo

// The rows of the move list for a tree: the main line as numbered pairs, and
// after each pair a crossroads row for every main-line move that has
// alternatives, listing them as lettered options. A plain value rebuilt on
// demand; it holds the tree's nodes but never changes them.
class MoveListRowModel {
  public:
    struct Crossroads;

    // One alternative of a crossroads, with its whole line.
    struct Option {
        MoveNode::Ptr root;
        // `root` followed by its chain of first children.
        std::vector<MoveNode::Ptr> moves;
        QString letter;
        std::vector<Crossroads> subCrossroads;
        std::optional<double> loss;

        QUuid id() const { return root->id(); }
        // Crossroads nested in this option at every level.
        std::int64_t subCrossroadsCount() const;
    };

    // The alternatives to `replaced`, the move that actually continues the line.
    struct Crossroads {
        MoveNode::Ptr replaced;
        std::vector<Option> options;
        int depth = 1;
        std::optional<double> replacedLoss;

        QUuid id() const { return replaced->id(); }
        // Some option's loss beats the replaced move's by more than 1; absent
        // without the losses to compare.
        std::optional<bool> studyAlternativeIsBetter() const;
    };

    // White's move and Black's reply on one numbered row.
    struct Pair {
        QUuid id;
        std::int64_t number = 1;
        MoveNode::Ptr white;
        MoveNode::Ptr black;
        bool alt = false; // alternates from row to row, for shading
    };

    struct Row {
        std::variant<Pair, Crossroads> value;

        Row(Pair pair) : value(std::move(pair)) {}
        Row(Crossroads crossroads) : value(std::move(crossroads)) {}

        const Pair* pair() const { return std::get_if<Pair>(&value); }
        const Crossroads* crossroads() const { return std::get_if<Crossroads>(&value); }
        // "p-" and the pair's id, or "x-" and the replaced node's id.
        QString id() const;
    };

    std::vector<Row> rows;
    // Every node shown, to the top-level row that shows it.
    QHash<QUuid, QString> rowIDByNodeID;
    // Every node shown inside a crossroads, to the innermost crossroads showing it.
    QHash<QUuid, QString> deepRowIDByNodeID;

    // `lossOf` may be empty (not a study, or not analysed).
    static MoveListRowModel build(const MoveNode::Ptr& root, VariationDisplayMode mode,
                                  const MoveLossLookup& lossOf);
    // The crossroads listing the node's alternatives, at `depth`; none when the
    // node has no sibling.
    static std::optional<Crossroads> crossroads(const MoveNode::Ptr& node, int depth,
                                                VariationDisplayMode mode, const MoveLossLookup& lossOf);
    // The node followed by its chain of first children.
    static std::vector<MoveNode::Ptr> line(const MoveNode::Ptr& node);
    // "A" for 0, "B" for 1 … "Y" for 24, then "Z" for every later index.
    static QString letter(std::int64_t index);
    static QString crossroadsRowID(const Crossroads& crossroads);
};

} // namespace corvane
