#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/widgets/ItemListLayout.h"

#include <QLayout>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// Where a wrapping row of items goes: each item's top-left corner from the
// origin, and the size the whole flow asks for.
struct FlowArrangement {
    std::vector<QPointF> origins;
    QSizeF size;
};

// Items left to right, wrapping before an item that would pass `width`; the
// first item of a line never wraps, however wide. Lines are top-aligned and
// `lineSpacing` (else `spacing`) apart. No width proposes the widest item's;
// a width of 0 or less never wraps. The reported width is the proposal itself.
FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, double spacing,
                            std::optional<double> lineSpacing, std::optional<double> width);

// How many leading moves fit in `width` as whole moves: all of them when they
// fit alone, else as many as fit with one more gap and the ellipsis (0 when
// not even the first does).
int wholeMovesShown(const std::vector<double>& moveWidths, double ellipsisWidth, double spacing,
                    double width);

// A layout that wraps its items like words. Item sizes are measured once
// per invalidation, not on every pass.
class MoveFlowLayout : public ItemListLayout {
  public:
    explicit MoveFlowLayout(double spacing, std::optional<double> lineSpacing = std::nullopt,
                            QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    const std::vector<QSizeF>& sizes() const;
    FlowArrangement arrange(std::optional<double> width) const;

    double spacing_;
    std::optional<double> lineSpacing_;
    mutable std::optional<std::vector<QSizeF>> sizes_;
};

// A one-line layout whose last item is an ellipsis: it shows as many leading
// items as fit whole, then the ellipsis when some are left out. Hidden items
// stay in the layout, parked outside its bounds.
class WholeMovesLayout : public ItemListLayout {
  public:
    explicit WholeMovesLayout(double spacing, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

    // Moves shown at the last placement.
    int shownMoves() const { return shown_; }

  private:
    const std::vector<QSizeF>& sizes() const;

    double spacing_;
    mutable std::optional<std::vector<QSizeF>> sizes_;
    int shown_ = 0;
};

// `count` moves made by `move`, 4 apart on one line, whole moves only, with
// "…" after the last one shown when some did not fit.
class WholeMovesLine : public QWidget {
    Q_OBJECT
  public:
    WholeMovesLine(int count, const std::function<QWidget*(int)>& move, QWidget* parent = nullptr);

    WholeMovesLayout& flow() const { return *layout_; }
    QWidget& ellipsis() const { return *ellipsis_; }

  private:
    WholeMovesLayout* layout_;
    QWidget* ellipsis_;
};

// One move drawn as a chip: tinted text, and a filled rounded background with
// insets while it is the line's current step. Pointer tracking and clicks
// belong to whoever holds it.
class PVMoveChip : public QWidget {
    Q_OBJECT
  public:
    PVMoveChip(const QString& text, bool isCurrentStep, bool isHovered, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    bool isCurrentStep() const { return currentStep_; }
    bool isHovered() const { return hovered_; }
    void setText(const QString& text);
    void setCurrentStep(bool current);
    void setHovered(bool hovered);
    // One colour for the text whatever the step and hover; none restores them.
    void setTextTone(std::optional<AdaptiveColor> tone);

    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QFont chipFont() const;
    void changed(bool geometry);

    QString text_;
    bool currentStep_;
    bool hovered_;
    std::optional<AdaptiveColor> tone_;
};

} // namespace corvane
