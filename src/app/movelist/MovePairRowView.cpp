/*
 * Paints one row of moves and turns mouse, key and tooltip events into move callbacks or a text
 * selection. No layout is kept: painting, sizing and hit tests each rebuild it from the row, the
 * width and the current look settings, so what is clicked matches what is drawn. A left press
 * either starts a comment selection or remembers a move, and the release ends the one or fires the
 * other. The selection is a comment index plus two text positions, so it is checked against the
 * fresh layout and dropped when the row changes.
 */
#include "app/movelist/MovePairRowView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/MovesTextScale.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/movelist/MoveContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

MovePairRowView::MovePairRowView(AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), tooltips_(tooltips) {
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The selection indexes refer to the old row's comments, so they are cleared here. The new row may
// need another height, hence updateGeometry as well as update.
void MovePairRowView::setRow(MovePairRow row) {
    row_ = std::move(row);
    clearSelection();
    updateGeometry();
    update();
}

MoveRowEnvironment MovePairRowView::environment() const {
    return {movesTextScale(this), notationStyle(this), colorSchemeOf(this)};
}

MovePairRowLayout MovePairRowView::currentLayout() const {
    return layoutMovePairRow(row_, width(), environment());
}

// Rounds up so that a fractional height does not cut the row's bottom edge: 40.2 becomes 41.
int MovePairRowView::heightForWidth(int width) const {
    return int(std::ceil(layoutMovePairRow(row_, width, environment()).rect.height()));
}

QSize MovePairRowView::sizeHint() const {
    // Narrower widgets are measured as if 320 wide, since wrapping comments at a tiny width would
    // ask for a very tall row.
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

QString MovePairRowView::selectedText() const {
    const auto layout = currentLayout();
    if (selectedComment_ < 0 || selectedComment_ >= int(layout.comments.size()))
        return {};
    // A drag can run backwards, so the ends are ordered first: anchor 9 and cursor 4 give five
    // characters from position 4.
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    QString text = layout.comments[std::size_t(selectedComment_)].shownText().mid(from, to - from);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void MovePairRowView::clearSelection() {
    selectedComment_ = -1;
    anchor_ = cursor_ = 0;
    selecting_ = false;
}

bool MovePairRowView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = currentLayout().helpTextAt(help->pos());
        // A missing tooltip object, or one already destroyed, counts as enabled.
        const bool enabled = !tooltips_ || tooltips_->enabled();
        if (enabled && !text.isEmpty())
            QToolTip::showText(help->globalPos(), displayedTooltip(text), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MovePairRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto layout = currentLayout();
    layout.paint(painter);
    // The selected comment is painted a second time over the first pass, now with its range
    // highlighted.
    if (selectedComment_ >= 0 && selectedComment_ < int(layout.comments.size()) && anchor_ != cursor_) {
        const auto& comment = layout.comments[std::size_t(selectedComment_)];
        comment.paint(painter, std::min(anchor_, cursor_), std::max(anchor_, cursor_),
                      Palette::selection.resolve(colorSchemeOf(this)));
    }
}

void MovePairRowView::mousePressEvent(QMouseEvent* event) {
    const auto layout = currentLayout();
    const QPointF at = event->position();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (const int comment = layout.commentAt(at); comment >= 0) {
        selectedComment_ = comment;
        // Equal ends mean an empty selection, so a click without a drag highlights nothing and
        // copies nothing.
        anchor_ = cursor_ = layout.comments[std::size_t(comment)].cursorAt(at);
        selecting_ = true;
        update();
        return;
    }
    if (selectedComment_ >= 0) {
        clearSelection();
        update();
    }
    const MoveCellLayout* cell = layout.cellAt(at);
    // A press outside both cells stores null, which makes the release do nothing.
    pressed_ = cell ? cell->node : nullptr;
}

void MovePairRowView::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking delivers moves with no button held, so both the flag and the button are
    // tested.
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const auto layout = currentLayout();
    // Only the upper bound needs a test, because selecting_ is set only together with an index of
    // zero or more.
    if (selectedComment_ < int(layout.comments.size())) {
        cursor_ = layout.comments[std::size_t(selectedComment_)].cursorAt(event->position());
        update();
    }
}

void MovePairRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    selecting_ = false;
    // The press is cleared before the callback runs, so each press can fire at most one tap.
    const MoveNode::Ptr pressed = std::exchange(pressed_, nullptr);
    if (!pressed)
        return;
    const auto layout = currentLayout();
    const MoveCellLayout* cell = layout.cellAt(event->position());
    if (cell && cell->node == pressed && row_.context.onMoveTapped)
        row_.context.onMoveTapped(pressed);
}

void MovePairRowView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    const auto layout = currentLayout();
    if (const int comment = layout.commentAt(event->position()); comment >= 0) {
        // A double click in a comment selects its word.
        const auto& block = layout.comments[std::size_t(comment)];
        const int at = block.cursorAt(event->position());
        const QString text = block.shownText();
        // Grows both ways from the hit position until a character is neither letter nor digit. In
        // "bon coup" a hit at 5 gives 4 to 8, "coup". With no such neighbour the selection stays
        // empty.
        int from = at;
        int to = at;
        while (from > 0 && text.at(from - 1).isLetterOrNumber())
            --from;
        while (to < text.size() && text.at(to).isLetterOrNumber())
            ++to;
        selectedComment_ = comment;
        anchor_ = from;
        cursor_ = to;
        update();
        return;
    }
    const MoveCellLayout* cell = layout.cellAt(event->position());
    if (!cell)
        return;
    const MoveNode::Ptr node = cell->node;
    // The move is tapped first, then its comment editor is requested for that same node.
    if (row_.context.onMoveTapped)
        row_.context.onMoveTapped(node);
    if (row_.context.onContextAction)
        row_.context.onContextAction(node, {MoveListView::ContextAction::editComment, std::nullopt});
}

void MovePairRowView::contextMenuEvent(QContextMenuEvent* event) {
    const auto layout = currentLayout();
    const MoveCellLayout* cell = layout.cellAt(event->pos());
    if (!cell)
        return QWidget::contextMenuEvent(event);
    const MoveNode::Ptr node = cell->node;
    // Captures copies of the context and node, so a menu left open still acts on its own move
    // after setRow.
    const auto send = [context = row_.context, node](MoveListView::ContextAction action) {
        if (context.onContextAction)
            context.onContextAction(node, action);
    };
    if (menu_)
        menu_->deleteLater();
    menu_ = buildMoveContextMenu(moveContextMenu(row_.context, *node), send, this);
    // Deleting on close also empties the guarded menu_ pointer, so contextMenu() returns null
    // afterwards.
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->popup(event->globalPos());
}

void MovePairRowView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        if (!text.isEmpty()) {
            QApplication::clipboard()->setText(text);
            return;
        }
    }
    // A copy shortcut with nothing selected also ends up here, which lets a parent widget handle
    // it.
    QWidget::keyPressEvent(event);
}

void MovePairRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides how comments wrap, so the size hint is stale after a resize.
    updateGeometry();
}

} // namespace corvane
