#pragma once

#include <QWidget>

#include <optional>

namespace corvane {

// The height a drag gives a resizable panel. The base is taken once, at the
// drag's first change, so the panel follows the pointer however the stored
// height moves meanwhile.
class PanelResizeDrag {
  public:
    PanelResizeDrag(double defaultHeight, double minimum, double maximum)
        : default_(defaultHeight), minimum_(minimum), maximum_(maximum) {}

    // A stored height of 0 or less is "not set" and stands for the default.
    double shownHeight(double stored) const;
    // The height for a pointer `translation` points below where the drag began.
    double change(double stored, double translation);
    void end() { base_.reset(); }
    const std::optional<double>& base() const { return base_; }

  private:
    double default_;
    double minimum_;
    double maximum_;
    std::optional<double> base_;
};

// The grip of a resizable panel: a divider with a 36 × 3 capsule over its
// middle, and the vertical-resize cursor while pointed at. It reports the
// pointer's vertical travel from the press, in screen coordinates, once it
// passes a point.
class PanelResizeHandle : public QWidget {
    Q_OBJECT
  public:
    static constexpr int height = 10;

    explicit PanelResizeHandle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, height}; }

  signals:
    void dragChanged(double translation);
    void dragEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<double> pressY_;
    bool dragging_ = false;
};

} // namespace corvane
