/*
 * Declares the preview frame and the Content that describes one move; the frame keeps its own
 * copy, which content() returns.
 */
#pragma once

#include "app/board/BoardTheme.h"
#include "app/inspector/RowPreviewFrame.h"
#include "chess/Position.h"

#include <QUuid>

#include <optional>
#include <utility>

class QLabel;

namespace corvane {

class MiniBoardView;

// The position after a played move, beside its chip while the pointer rests on
// it.
class TrainingMovePreview : public RowPreviewFrame {
    Q_OBJECT
  public:
    explicit TrainingMovePreview(QWidget* owner);

    struct Content {
        QUuid nodeID;
        chess::Position position;
        std::optional<std::pair<chess::Square, chess::Square>> lastMove;
        bool flipped = false;
        QString moveText;
        BoardTheme theme = BoardTheme::brown;
    };
    // This name hides QWidget::show(), so a call through this type must pass the content and the
    // chip's bounds, the latter in global coordinates.
    void show(const Content& content, const QRect& chipGlobalBounds);
    const Content& content() const { return content_; }
    MiniBoardView& board() const { return *board_; }

  private:
    Content content_;
    MiniBoardView* board_;
    QLabel* move_;
};

} // namespace corvane
