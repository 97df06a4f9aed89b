#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace corvane {

// The keyboard focus made visible: while the user works with the keys, the
// control that has the focus gets a ring in the accent colour of its
// window's scheme. The style marks few controls and the painted ones none,
// so the ring is laid over the window rather than drawn by each control.
// A pointer press puts the ring away until the next key. Text fields keep
// their caret and the style's frame; widgets marked with `exclude` (a page
// that only takes keys, the board) get none. The application object makes one.
class FocusMarks : public QObject {
    Q_OBJECT
  public:
    static constexpr int outset = 3;
    static constexpr int width = 2;

    explicit FocusMarks(QObject* parent = nullptr);
    ~FocusMarks() override;

    static void exclude(QWidget* widget);

    // The widget ringed now, none while no ring is shown.
    QWidget* markedWidget() const;
    // The ring itself while shown: a child of the marked widget's window.
    QWidget* ring() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void follow(QWidget* focus);
    void place();
    static bool takesMark(const QWidget* widget);

    bool keyboard_ = false;
    QPointer<QWidget> target_;
    QPointer<QWidget> ring_;
};

} // namespace corvane
