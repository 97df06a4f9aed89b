#pragma once

#include "app/look/Toast.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

class AccessibilityAnnouncer;

// The one toast on screen. A new toast replaces the shown one at once and gets
// its own full time; a click or the end of its time hides it. A warning or an
// error shown while another is on screen takes its place with both messages,
// one per line (the last few, each once). UI thread only.
class ToastCenter : public QObject {
    Q_OBJECT
  public:
    // Runs `fn` once after `seconds`; the returned function cancels it.
    using Scheduler = std::function<std::function<void()>(double seconds, std::function<void()> fn)>;

    explicit ToastCenter(QObject* parent = nullptr);
    // Where toasts are announced; none announces nothing.
    void setAnnouncer(AccessibilityAnnouncer* announcer) { announcer_ = announcer; }
    ~ToastCenter() override;

    const std::optional<Toast>& current() const { return current_; }

    // Shows the message (announced to assistive technologies unless blank).
    void show(const QString& message, Toast::Level level, const std::optional<QString>& icon,
              double duration);
    void dismiss();

    // Tests drive time themselves; the default uses a Qt timer.
    void setScheduler(Scheduler scheduler);

    // With it, a toast's time starts when a window first shows its card
    // (cardShown), not when it is asked for: one raised while nothing is on
    // screen yet waits for the window that comes.
    void setTimedFromDisplay(bool on) { timedFromDisplay_ = on; }
    // A host's card of the current toast is on a visible window.
    void cardShown();

    // The window the current toast shows on, so that it shows once: the one
    // the user saw when it came (a dialog's parent for a dialog), else the
    // first window that shows it, which claims it. Null until then.
    QWidget* window() const { return window_; }
    // Whether `window` is, or now becomes, the current toast's window.
    bool claim(QWidget* window);
    // The window the user sees now, where messages go.
    static QWidget* seenWindow();

  signals:
    void currentChanged();

  private:
    void setCurrent(std::optional<Toast> toast);
    void cancelDismissTask();
    void startDismissTimer(double duration);

    std::optional<Toast> current_;
    QPointer<QWidget> window_;
    std::function<void()> dismissTask_; // cancels the pending dismissal
    bool timedFromDisplay_ = false;
    std::optional<double> waitingDuration_; // the current toast's, until a card shows it
    Scheduler scheduler_;
    AccessibilityAnnouncer* announcer_ = nullptr;
};

// Routes the core's toasts onto the centre on the UI thread, while it lives.
void installToastSink(ToastCenter& center);

} // namespace corvane
