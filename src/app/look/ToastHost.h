#pragma once

#include <QPointer>
#include <QWidget>

namespace corvane {

class ToastCenter;
class ToastView;

// The overlay that shows the centre's toast as a card in the top trailing
// corner of the widget it covers. Clicks reach the widgets beneath everywhere
// but on the card; a click on the card dismisses it.
class ToastHost : public QWidget {
    Q_OBJECT
  public:
    ToastHost(ToastCenter& center, QWidget* overlaid);

    // The card while a toast is shown, else null.
    QWidget* card() const;

    static constexpr int trailingInset = 20;
    static constexpr int topInset = 12;

    // Every toast of the centre shows on the window the user sees (see
    // messageWindow): one without an overlay of its own gets one.
    static void followSeenWindow(ToastCenter& center);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void sync();
    void place();

    QPointer<ToastCenter> center_;
    ToastView* card_ = nullptr;
};

} // namespace corvane
