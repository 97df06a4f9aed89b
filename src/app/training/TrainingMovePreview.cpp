/*
 * Shows a small board with the move's text below it; show() fills both from one Content before the
 * frame is placed beside the chip.
 */
#include "app/training/TrainingMovePreview.h"

#include "app/board/MiniBoardView.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

TrainingMovePreview::TrainingMovePreview(QWidget* owner)
    : RowPreviewFrame(owner, QStringLiteral("corvane.training.movePreview")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    // The frame keeps to the layout's size hint, so it follows the length of the move text and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    board_ = new MiniBoardView(this);
    layout->addWidget(board_);
    move_ = new QLabel(this);
    move_->setTextFormat(Qt::PlainText);
    move_->setFont(Typography::sized(11, QFont::Normal, true));
    layout->addWidget(move_);
}

void TrainingMovePreview::show(const Content& content, const QRect& chipGlobalBounds) {
    content_ = content;
    MiniBoardInputs board;
    board.position = content.position;
    board.flipped = content.flipped;
    board.lastMove = content.lastMove;
    board.size = 180;
    board.boardTheme = content.theme;
    // The colour scheme and the text colour are resolved against the owner, so the preview matches
    // the widget it belongs to.
    board.colorScheme = colorSchemeOf(owner());
    board_->setInputs(board);
    board_->setFixedSize(180, 180);
    move_->setText(content.moveText);
    setTextColor(move_, Palette::textPrimary.resolve(owner()));
    showBeside(chipGlobalBounds);
}

} // namespace corvane
