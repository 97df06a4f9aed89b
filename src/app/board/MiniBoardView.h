#pragma once

#include "app/board/BoardTheme.h"
#include "app/board/PieceStyle.h"
#include "app/look/AdaptiveColor.h"
#include "chess/Position.h"
#include "chess/Square.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace corvane {

// What a mini board shows. The piece set and the appearance are handed in
// like the rest, so a picture depends on these values alone.
struct MiniBoardInputs {
    using SquarePair = std::pair<chess::Square, chess::Square>;

    chess::Position position;
    // Black at the bottom: rank 1 at the top, file h on the left.
    bool flipped = false;
    std::optional<SquarePair> lastMove;
    std::optional<SquarePair> bestMoveArrow;
    // The side of the whole board.
    double size = 240;
    // File letters and rank digits inside the edge squares.
    bool showCoordinates = false;
    // None draws the default brown colours.
    std::optional<BoardTheme> boardTheme;
    PieceStyle pieceStyle = PieceStyle::miravel;
    ColorScheme colorScheme = ColorScheme::light;
};

// A small static picture of a position: no input, no state beyond what it
// is given. Report pages and other boards draw the same picture off screen
// through `paint`.
class MiniBoardView : public QWidget {
    Q_OBJECT
  public:
    explicit MiniBoardView(QWidget* parent = nullptr);

    const MiniBoardInputs& inputs() const { return inputs_; }
    void setInputs(MiniBoardInputs inputs);

    // Draws the board with its top-left corner at the painter's origin.
    static void paint(QPainter& painter, const MiniBoardInputs& inputs);

    // Fill of a light or dark cell: transparent over a theme's texture.
    static QColor squareColor(const std::optional<BoardTheme>& theme, bool light);
    static QPointF squareCenter(chess::Square square, bool flipped, double size);

    // The semibold application font, max(0.18 × square side, 7) points.
    static QFont coordinateFont(double size);

    struct CoordinateLabel {
        QString text;
        QPointF center;
        QColor color;
    };
    // File letters along the bottom row, then rank digits down the left
    // column; `fontSize` is the font's size in painter units.
    static std::vector<CoordinateLabel> coordinateLabels(const MiniBoardInputs& inputs, double fontSize);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MiniBoardInputs inputs_;
};

} // namespace corvane
