#pragma once

#include "app/board/ArrowOverlay.h"
#include "app/board/BoardGeometry.h"
#include "app/board/BoardInputs.h"
#include "app/board/BoardTheme.h"
#include "app/board/PieceStyle.h"
#include "app/board/RoomyImage.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace corvane {

// The interactive chess board: one widget painted with QPainter from
// `BoardInputs`. It reports squares and modifier keys to its owner and never
// decides what a click or a drop means. Everything but the piece that follows
// the pointer or slides is painted once into a cached picture, so a drag or
// slide frame only blits it. Callbacks are copied before they run, since the
// owner usually replaces the inputs from inside one.
class BoardView : public QWidget {
    Q_OBJECT
  public:
    explicit BoardView(QWidget* parent = nullptr);
    ~BoardView() override;

    const BoardInputs& inputs() const { return inputs_; }
    // A change of `navigationSequence` starts the move slide.
    void setInputs(BoardInputs inputs);

    BoardTheme theme() const { return theme_; }
    void setPieceStyle(PieceStyle style);
    PieceStyle pieceStyle() const { return pieceStyle_; }
    void setTheme(BoardTheme theme);
    // Light or dark palette values; follows the widget's palette unless set.
    void setDarkAppearance(std::optional<bool> dark);

    // Runs `task` after `seconds`; the board's timers go through it so tests
    // can drive the clock.
    using Scheduler = std::function<void(double seconds, std::function<void()> task)>;
    void setScheduler(Scheduler scheduler);

    // Layout, in widget coordinates.
    double boardSide() const;
    QRectF boardRect() const;
    BoardSquareLayout squareLayout() const;
    // Widget point of a square's centre.
    QPointF squareCenter(chess::Square square) const;

    // Drag and slide state, read by tests.
    std::optional<chess::Square> draggedPieceSquare() const { return draggedPieceSquare_; }
    QPointF dragLocation() const { return dragLocation_; }
    std::optional<chess::Square> slidingSquare() const { return slidingSquare_; }
    QPointF slideOffsetSquares() const { return slideOffset_; }
    bool hideBadge() const { return hideBadge_; }
    double currentAnimDuration() const { return currentAnimDuration_; }
    std::optional<chess::Piece> capturedGhostPiece() const { return capturedGhostPiece_; }
    std::optional<chess::Square> capturedGhostSquare() const { return capturedGhostSquare_; }
    int animGeneration() const { return animGeneration_; }
    // Opacity the piece on `square` is drawn with; none when nothing is drawn there.
    std::optional<double> pieceOpacity(chess::Square square) const;

    // Said over the board when the piece set's pictures are nowhere.
    static QString missingPiecesText();

    // Paints the whole board, cache rebuilt, into `painter` at the board's origin. For the bench.
    void paintBoardForBench(QPainter& painter);
    // Drops the cached picture so the next paint redraws everything.
    void invalidateBoard();

    QSize sizeHint() const override { return {560, 560}; }
    QSize minimumSizeHint() const override { return {256, 256}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool isDark() const;
    void schedule(double seconds, std::function<void()> task);
    void ensureStaticLayer();
    void paintStatic(QPainter& p, double side);
    void paintPieceImage(QPainter& p, const chess::Piece& piece, QPointF center, double frame, double opacity,
                         bool withShadow);
    void paintBadge(QPainter& p, QPointF center, double d, const QColor& fill, MoveClassification* cls,
                    const QString& text, const QString& symbol, double textScale, double scale,
                    double opacity);
    void paintPromotionColumn(QPainter& p, double side);
    void paintMissingPieces(QPainter& p, double side);
    void paintDragOverlay(QPainter& p);
    QRectF dragOverlayRect(QPointF location) const;

    void handleNavigationChange();
    void setDraggedPieceSquare(std::optional<chess::Square> square);
    void dragChanged(chess::Square origin, QPointF boardPoint);
    void dragEnded(QPointF boardPoint);
    std::optional<chess::Square> squareAtWidget(QPointF point) const;

    BoardInputs inputs_;
    BoardTheme theme_ = BoardTheme::brown;
    // Read from the settings once per full paint.
    PieceStyle pieceStyle_ = PieceStyle::miravel;
    std::optional<bool> darkOverride_;
    Scheduler scheduler_;
    bool firstShown_ = true;

    // Cached picture of everything below the moving pieces.
    RoomyImage staticLayer_;
    // The texture at the layer's size, and which picture at which size it holds.
    RoomyImage texture_;
    std::optional<std::pair<qint64, int>> textureMade_;
    bool staticValid_ = false;
    // The first paint at a new size draws the pieces and arrows scaled from
    // the size before; exact ones are drawn once the size has held a moment.
    bool roughSprites_ = false;
    bool paintedRough_ = false;
    int refineGeneration_ = 0;
    ArrowSpriteCache arrowCache_;
    QHash<int, QImage> badgeShadowCache_;

    // Left button.
    std::optional<QPointF> pressPoint_;
    std::optional<chess::Square> pressSquare_;
    bool gestureIsDrag_ = false;
    std::optional<chess::Square> draggedPieceSquare_;
    QPointF dragLocation_;
    bool pressOnPromotion_ = false;
    // Right button.
    std::optional<chess::Square> rightDragStart_;
    std::optional<chess::Square> rightDragCurrent_;

    // Slides.
    std::optional<chess::Square> slidingSquare_;
    QPointF slideOffset_;
    QPointF slideStartOffset_;
    bool suppressSlide_ = false;
    bool hideBadge_ = false;
    double badgeScale_ = 1;
    double currentAnimDuration_ = 0.2;
    std::optional<chess::Piece> capturedGhostPiece_;
    std::optional<chess::Square> capturedGhostSquare_;
    std::optional<chess::Position> previousPosition_;
    int animGeneration_ = 0;
    QPointer<QVariantAnimation> slideAnimation_;
    QPointer<QVariantAnimation> badgeAnimation_;
};

} // namespace corvane
