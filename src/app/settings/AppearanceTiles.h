#pragma once

#include "app/board/BoardTheme.h"
#include "app/board/PieceStyle.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace corvane {

class SerialExecutor;

// The top left 4 × 2 squares of a textured theme's picture, one point per
// pixel; none for a flat theme or a missing picture. Not cached.
std::optional<QImage> previewTexture(BoardTheme theme);

// One board theme: an 80-point swatch over its name. Clicking it emits `tapped`.
class BoardThemeTile : public QWidget {
    Q_OBJECT
  public:
    // Wider than the swatch so that the longest names show whole.
    static constexpr int width = 116;
    static constexpr int swatch = 80;

    // `dim` squares a side for a flat theme; 0 leaves the swatch empty.
    BoardThemeTile(BoardTheme theme, bool selected, int dim, QWidget* parent = nullptr);
    BoardTheme theme() const { return theme_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

  signals:
    void tapped();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    BoardTheme theme_;
    bool selected_;
    int dim_;
};

// One piece set: its white king and knight on a square colour over its name.
// The two pictures come from the preview cache, or are read on the
// background executor the first time the tile shows; a spinner turns until
// both are there.
class PieceStyleTile : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 104;

    // Without an executor the pictures are read at once.
    PieceStyleTile(PieceStyle style, QColor squareColor, bool selected, SerialExecutor* background,
                   QWidget* parent = nullptr);
    PieceStyle style() const { return style_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QColor squareColor() const { return squareColor_; }
    void setSquareColor(QColor color);
    bool hasPictures() const { return king_ && knight_; }
    QSize sizeHint() const override;

  signals:
    void tapped();
    void picturesArrived();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void load();
    void arrive(const QString& file, const QImage& image);

    PieceStyle style_;
    QColor squareColor_;
    bool selected_;
    SerialExecutor* background_;
    std::optional<QImage> king_;
    std::optional<QImage> knight_;
    bool loading_ = false;
    QTimer* spin_ = nullptr;
    int spinStep_ = 0;
};

// A corner of a board, four squares by two, in a theme with pieces of a set.
class CombinedPreview : public QWidget {
    Q_OBJECT
  public:
    using Row = std::vector<std::pair<chess::PieceKind, chess::Color>>;

    CombinedPreview(BoardTheme theme, PieceStyle style, double cell, Row topRow, Row bottomRow,
                    QWidget* parent = nullptr);
    void setTheme(BoardTheme theme);
    void setPieceStyle(PieceStyle style);
    BoardTheme theme() const { return theme_; }
    PieceStyle pieceStyle() const { return style_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    BoardTheme theme_;
    PieceStyle style_;
    double cell_;
    Row top_;
    Row bottom_;
};

} // namespace corvane
