#pragma once

#include <QWidget>

namespace corvane {

// A one-pixel separator line in the palette's border colour, horizontal or vertical.
class BrowserDivider : public QWidget {
    Q_OBJECT
  public:
    explicit BrowserDivider(Qt::Orientation orientation, QWidget* parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Qt::Orientation orientation_;
};

} // namespace corvane
