#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

namespace corvane {

// The preview shown beside a pointed row of a panel: a frameless tool-tip
// window on the raised surface, so the pointer's hover over the row goes on.
// It sits beside the row's leading edge, else its trailing one when the
// screen ends there, centred on the row's height and kept on the screen.
// Leaving the owner's window closes it, as the desktop would.
class RowPreviewFrame : public QFrame {
    Q_OBJECT
  public:
    // `owner` gives the colours and outlives the frame.
    RowPreviewFrame(QWidget* owner, const QString& objectName);

    QWidget* owner() const { return owner_; }
    // Sized to its content, placed beside the row (screen coordinates) and shown.
    void showBeside(const QRect& rowGlobalBounds);
    // The same under the anchor (screen coordinates), above it when the screen ends there.
    void showBelow(const QRect& anchorGlobalBounds);
    // Hides it without telling the owner, which closed it itself.
    void dismiss();

  signals:
    // Closed by something else than the owner (the desktop).
    void hiddenElsewhere();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void showAtPlace(QPoint topLeft);
    void watchOwnerWindow();

    QWidget* owner_;
    QPointer<QWidget> watchedWindow_;
    bool dismissing_ = false;
};

} // namespace corvane
