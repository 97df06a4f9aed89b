#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/widgets/PaintedItem.h"
#include "core/model/CommentDisplayMode.h"
#include "core/model/NotationStyle.h"
#include "core/session/MoveListRowContext.h"

#include <QColor>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace corvane {

// What rows take from the widget that shows them.
struct MoveRowEnvironment {
    double textScale = 1.0;
    NotationStyle::Style notationStyle = NotationStyle::Style::french;
    ColorScheme scheme = ColorScheme::light;
};

// The items of a move cell, in no particular order.
enum class MoveCellItem {
    classDot,
    moveText,
    glyph,
    lossMark,
    lineBadge,
    offRepertoire,
    noteMark,
    branchBadge
};

// One move drawn as a main-line cell or as a variation token. The whole
// padded rectangle is the click target. Painted, never a widget: lists hold
// thousands of them.
struct MoveCellLayout {
    enum Kind { mainline, token };

    Kind kind = mainline;
    MoveNode::Ptr node;
    QRectF rect;
    // Invalid when the cell has none.
    QColor background;
    double opacity = 1.0;
    bool isEphemeral = false;
    bool isHighlighted = false;
    QColor accent;
    std::vector<std::pair<MoveCellItem, PaintedItem>> items;

    const PaintedItem* item(MoveCellItem which) const;
    std::vector<MoveCellItem> order() const;
    void moveTo(QPointF topLeft);
    void paint(QPainter& painter) const;
};

// Lays a cell out from the origin: a token at its natural width, a main-line
// cell at `width` with its content against the leading edge.
MoveCellLayout layoutMoveCell(MoveCellLayout::Kind kind, const MoveListRowContext& context,
                              const MoveNode::Ptr& node, const MoveRowEnvironment& env, double width = 0);

// A comment's text as the list shows it: verbatim, wrapped at the width,
// cut with an ellipsis at the mode's line limit.
struct CommentProse {
    QFont font;
    QColor color;
    std::shared_ptr<QTextLayout> layout;
    double height = 0;
};

CommentProse layoutCommentProse(const QString& text, CommentDisplayMode mode, double width,
                                const MoveRowEnvironment& env);

// The text of a comment on its soft block, indented under its row.
struct CommentBlockLayout {
    MoveNode::Ptr node;
    QRectF rect;
    QColor background;
    // Empty unless the mode shows the accent rule.
    QRectF ruleRect;
    QColor ruleColor;
    QRectF textRect;
    // The comment as written, shown as plain text; compact mode may cut it short.
    QString text;
    QFont font;
    QColor color;
    std::shared_ptr<QTextLayout> textLayout;

    // The character under the point, clamped to the text.
    int cursorAt(QPointF point) const;
    QString shownText() const;
    // Paints with the characters [selectionStart, selectionEnd) selected.
    void paint(QPainter& painter, int selectionStart = 0, int selectionEnd = 0,
               const QColor& selectionColor = {}) const;
};

// A comment laid out at `width` under a row, from the origin.
CommentBlockLayout layoutComment(const MoveNode::Ptr& node, CommentDisplayMode mode, double width,
                                 const MoveRowEnvironment& env);

// One numbered main-line row: the number, White's and Black's cells, then the
// comments of both moves.
struct MovePairRow {
    MoveListRowContext context;
    int number = 1;
    MoveNode::Ptr white;
    MoveNode::Ptr black;
    bool isAltRow = false;
    CommentDisplayMode commentMode = CommentDisplayMode::defaultValue;
};

struct MovePairRowLayout {
    QRectF rect;
    // The band of the move line, under the number and the cells.
    QRectF lineRect;
    QColor lineBackground;
    PaintedItem number;
    std::optional<MoveCellLayout> white;
    std::optional<MoveCellLayout> black;
    std::vector<CommentBlockLayout> comments;

    const MoveCellLayout* cellAt(QPointF point) const;
    // The index in `comments` of the comment under the point, or -1.
    int commentAt(QPointF point) const;
    // The help text of the painted item under the point, whatever the setting.
    QString helpTextAt(QPointF point) const;
    void paint(QPainter& painter) const;
};

MovePairRowLayout layoutMovePairRow(const MovePairRow& row, double width, const MoveRowEnvironment& env);

// The glyph shown after a move: the user's first, else the class symbol.
struct MoveGlyph {
    QString text;
    QColor color;
};
std::optional<MoveGlyph> moveGlyph(const MoveNode& node, std::optional<MoveClassification> classification,
                                   ColorScheme scheme);

} // namespace corvane
