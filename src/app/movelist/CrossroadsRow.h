#pragma once

#include "app/movelist/MoveRowLayout.h"
#include "core/model/MoveListRowModel.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// Everything a crossroads row draws from: two rows with equal signatures
// draw alike, so the list lays a row out again only when it changes.
struct CrossroadsSignature {
    QUuid rowID;
    int depth = 1;
    std::vector<QUuid> optionIDs;
    std::vector<std::optional<double>> losses;
    QUuid currentNodeID;
    std::optional<QUuid> highlightedNodeID;
    QSet<QUuid> activePathIDs;
    bool hideBadges = false;
    bool analysisIsStale = false;
    int verdictCount = 0;
    QSet<QUuid> expanded;
    CommentDisplayMode commentMode = CommentDisplayMode::defaultValue;
    qint64 treeVersion = 0;
    // The painted row also draws from these.
    NotationStyle::Style notationStyle = NotationStyle::Style::french;
    double textScale = 1.0;
    ColorScheme scheme = ColorScheme::light;

    // The same inputs for a crossroads nested in this row.
    CrossroadsSignature nested(const MoveListRowModel::Crossroads& crossroads) const;

    friend bool operator==(const CrossroadsSignature&, const CrossroadsSignature&) = default;
};

namespace CrossroadsRows {

// The mark under an option's letter that tells how much the option loses
// against the best move.
struct LossMark {
    enum Tone { none, success, secondary, warning, failure };

    // Empty when the option has no loss.
    QString text;
    Tone tone = none;
    QString tooltip;
};

LossMark lossMark(std::optional<double> loss);
QColor toneColor(LossMark::Tone tone, ColorScheme scheme);
// Purple, teal, orange, then pink for every later option.
QColor optionColor(std::size_t index, ColorScheme scheme);
// "12." before White's move, "12 ..." before Black's when it opens the
// option, nothing before Black's later moves.
QString optionMoveNumber(const MoveNode& node, bool opensOption);
// The card's distance from the leading and the trailing edge.
double leadingPadding(int depth);
double trailingPadding(int depth);
// The unfold button's text for `count` folded crossroads.
QString unfoldText(std::int64_t count);
// The option's current or highlighted move lies in its own line.
bool isOptionActive(const MoveListRowModel::Option& option, const MoveListRowContext& context);
// Nested crossroads of a row at `depth` stay folded until unfolded by the
// user or reached by the active path.
bool isGroupCollapsed(const MoveListRowModel::Option& option, int depth, const QSet<QUuid>& expanded,
                      const QSet<QUuid>& activePathIDs);

} // namespace CrossroadsRows

// What a move's token or cell draws from the node itself and from the
// current and highlighted moves; the list-wide inputs are not in it.
quint64 nodeLook(const MoveNode& node, const MoveListRowContext& context, bool withState = true);

// Token cells, comment prose and labels kept between layouts of a
// list's rows under what each drew from. The owner clears it when an input
// of the whole list (style, scale, scheme, analyses, badges) changes.
struct CrossroadsLayoutCache {
    struct Token {
        quint64 look = 0;
        std::shared_ptr<const MoveCellLayout> cell;
    };
    QHash<QUuid, Token> tokens;
    QHash<QString, CommentProse> prose;
    // Small labels (numbers, letters, marks, headers) by what they show.
    QHash<QString, PaintedItem> items;
    // Fonts and metrics the layout asks for again and again, by slot.
    QHash<int, QFont> fonts;
    QHash<int, double> metrics;

    void clear();
};

// A crossroads row as the list gives it: the branching point and the
// inputs its signature stands for.
struct CrossroadsRow {
    MoveListRowContext context;
    MoveListRowModel::Crossroads crossroads;
    QSet<QUuid> expanded;
    CrossroadsSignature signature;
};

struct CrossroadsRowLayout;

// A token laid out from the origin, shared with the cache, and where it stands.
struct PlacedCell {
    std::shared_ptr<const MoveCellLayout> cell;
    QPointF offset;

    QRectF rect() const { return cell->rect.translated(offset); }
    const MoveNode::Ptr& node() const { return cell->node; }
};

// One comment of an option's line: the move's label and its prose.
struct CrossroadsCommentLayout {
    MoveNode::Ptr node;
    QRectF rect;
    PaintedItem label;
    QRectF ruleRect;
    QColor ruleColor;
    QPointF textOrigin;
    CommentProse prose;
};

struct CrossroadsOptionLayout {
    QUuid id;
    bool isActive = false;
    QRectF blockRect;
    QRectF lineRect;
    QColor lineFill;
    QRectF barRect;
    QColor barColor;
    // The letter and its loss mark; the column carries the loss tooltip.
    QRectF letterColumn;
    PaintedItem letter;
    PaintedItem lossMark;
    QString letterTooltip;
    std::vector<PaintedItem> numbers;
    std::vector<PlacedCell> tokens;
    PaintedItem pill;
    std::vector<CrossroadsCommentLayout> comments;
    // Shown nested crossroads, each laid out in its own place.
    std::vector<std::shared_ptr<const CrossroadsRowLayout>> nested;
    // The button standing for folded crossroads; its rect is the hit area.
    std::optional<QRectF> unfoldRect;
    PaintedItem unfold;
};

// A crossroads row laid out at a width: the card with its header and one
// block per option, nested rows inside their option's block. Coordinates
// are the row's own, from its top-left corner.
struct CrossroadsRowLayout {
    struct Hit {
        enum Kind { none, header, cell, comment, unfold, letter };
        Kind kind = none;
        MoveNode::Ptr node;
        QUuid optionID;
        QString tooltip;
    };

    MoveNode::Ptr replaced;
    QString rowKey;
    int depth = 1;
    QRectF rect;
    QRectF cardRect;
    QColor cardFill;
    QColor cardStroke;
    QRectF headerRect;
    PaintedItem headerSymbol;
    PaintedItem headerLabel;
    PaintedItem betterBadge;
    QString headerTooltip;
    std::vector<CrossroadsOptionLayout> options;

    Hit hitAt(QPointF point) const;
    // The token of the node anywhere in the row, nested rows included.
    std::optional<QRectF> nodeRect(const QUuid& nodeID) const;
    // The rect of the (possibly nested) crossroads row of that key.
    std::optional<QRectF> rowRect(const QString& key) const;
    const CrossroadsOptionLayout* option(const QUuid& optionID) const;
    void paint(QPainter& painter) const;
};

// Nested rows are laid out in the option's block, at its width.
std::shared_ptr<const CrossroadsRowLayout> layoutCrossroadsRow(const CrossroadsRow& row, double width,
                                                               const MoveRowEnvironment& env,
                                                               CrossroadsLayoutCache* cache = nullptr);

} // namespace corvane
