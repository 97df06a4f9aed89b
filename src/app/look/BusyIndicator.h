#pragma once

#include <QTimer>
#include <QWidget>

namespace corvane {

// A small turning arc in the accent colour: work is going on, of unknown
// length. It turns only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit BusyIndicator(int diameter = 12, QWidget* parent = nullptr);

    bool isTurning() const { return timer_.isActive(); }
    QSize sizeHint() const override { return QSize(diameter_, diameter_); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    int angle_ = 0;
    QTimer timer_;
};

} // namespace corvane
