/*
 * Holds the one toast on screen, from its text and colours to its removal. Showing a toast
 * translates it, merges it with an alert still visible, picks its window and has it announced. Its
 * time runs at once or, when timed from display, only after a host has claimed it and reported its
 * card shown. Each new toast or dismissal first cancels the pending removal, and views learn of
 * changes through currentChanged.
 */
#include "app/look/ToastCenter.h"

#include "app/look/AccessibilityAnnouncer.h"
#include "app/look/MessageWindow.h"
#include "app/look/Palette.h"
#include "concurrency/MainThread.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace corvane {

AdaptiveColor Toast::tint(Level level) {
    switch (level) {
    case Level::success:
        return Palette::success;
    case Level::info:
        return Palette::accent;
    case Level::warning:
        return Palette::warning;
    case Level::error:
        return Palette::danger;
    }
    return Palette::accent;
}

QString Toast::accessibilityLabel(Level level) {
    switch (level) {
    case Level::success:
        return QCoreApplication::translate("Corvane", "Succès");
    case Level::info:
        return QCoreApplication::translate("Corvane", "Information");
    case Level::warning:
        return QCoreApplication::translate("Corvane", "Avertissement");
    case Level::error:
        return QCoreApplication::translate("Corvane", "Erreur");
    }
    return {};
}

namespace {

// Counts the new line too: older ones are cut to two before it is added.
constexpr int maxJoinedAlerts = 3;

bool isAlert(Toast::Level level) {
    return level == Toast::Level::warning || level == Toast::Level::error;
}

// Makes one timer per call and returns the function that cancels it. The timer belongs to `owner`,
// and the weak pointer makes a cancel after it has fired and been deleted do nothing.
ToastCenter::Scheduler timerScheduler(QObject* owner) {
    return [owner](double seconds, std::function<void()> fn) -> std::function<void()> {
        QPointer<QTimer> timer = new QTimer(owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
            fn();
            // fn may have led to the owner's end, and the timer's with it.
            if (timer)
                timer->deleteLater();
        });
        timer->start(std::max(0, int(seconds * 1000.0)));
        return [timer] {
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
        };
    };
}

} // namespace

ToastCenter::ToastCenter(QObject* parent) : QObject(parent), scheduler_(timerScheduler(this)) {}

ToastCenter::~ToastCenter() {
    cancelDismissTask();
}

void ToastCenter::setScheduler(Scheduler scheduler) {
    // An empty scheduler brings the timers back; a removal already pending keeps its own cancel
    // function.
    scheduler_ = scheduler ? std::move(scheduler) : timerScheduler(this);
}

void ToastCenter::show(const QString& message, Toast::Level level, const std::optional<QString>& icon,
                       double duration) {
    // Untranslated texts show as written: the French text is its own key.
    const QString text = QCoreApplication::translate("Corvane", message.toUtf8().constData());
    // A warning or an error still on screen is something to read too: the new
    // one joins it rather than push it out (at launch several damaged files are
    // said within a moment), its own time lengthened by the lines kept.
    QString shown = text;
    std::optional<QString> symbol = icon;
    const Toast::Level ownLevel = level;
    if (isAlert(level) && current_ && isAlert(current_->level) && !text.trimmed().isEmpty() &&
        !current_->message.trimmed().isEmpty()) {
        QStringList lines = current_->message.split(QChar::LineSeparator);
        lines.removeAll(text);
        // With A, B and C shown, a new D drops A, keeps B and C, and gains 2 × 2 = 4 seconds. A
        // repeated B moves to the end instead of showing twice.
        while (lines.size() >= maxJoinedAlerts)
            lines.removeFirst();
        duration += 2.0 * double(lines.size());
        lines << text;
        shown = lines.join(QChar::LineSeparator);
        if (current_->level > level || !symbol)
            symbol = current_->icon;
        // Compares enumerators, so the graver level must have the greater value.
        level = std::max(level, current_->level);
    }
    // Must come before the waiting duration is stored, since it clears that too.
    cancelDismissTask();
    // Set first: a host already on screen tells of its card as the toast changes.
    if (timedFromDisplay_)
        waitingDuration_ = duration;
    window_ = seenWindow();
    setCurrent(Toast{QUuid::createUuid(), shown, level, symbol});

    // Only the new text is spoken, at its own level: the lines kept were announced when they came.
    const QString spoken = text.trimmed();
    if (!spoken.isEmpty() && announcer_)
        announcer_->announce(spoken, ownLevel == Toast::Level::error
                                         ? AccessibilityAnnouncer::Priority::high
                                         : AccessibilityAnnouncer::Priority::standard);

    if (!timedFromDisplay_)
        startDismissTimer(duration);
}

QWidget* ToastCenter::seenWindow() {
    QWidget* window = messageWindow();
    // A dialog's toast shows on the window it stands over.
    while (qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

bool ToastCenter::claim(QWidget* window) {
    if (!current_ || !window)
        return false;
    // With no window known, the first host to ask gets the toast and the others are refused.
    if (!window_)
        window_ = window;
    return window_ == window;
}

void ToastCenter::cardShown() {
    // Emptying the duration makes a second report harmless: the timer does not start again.
    if (const auto duration = std::exchange(waitingDuration_, std::nullopt); duration && current_)
        startDismissTimer(*duration);
}

void ToastCenter::startDismissTimer(double duration) {
    // A timer that fires late must not clear a newer toast: it checks its own flag.
    auto cancelled = std::make_shared<bool>(false);
    QPointer<ToastCenter> self = this;
    auto cancelTimer = scheduler_(duration, [self, cancelled] {
        if (*cancelled || !self)
            return;
        // Cleared before the signal: a listener may show another toast at once, whose own cancel
        // function must not be wiped.
        self->dismissTask_ = nullptr;
        self->setCurrent(std::nullopt);
    });
    dismissTask_ = [cancelled, cancelTimer = std::move(cancelTimer)] {
        *cancelled = true;
        if (cancelTimer)
            cancelTimer();
    };
}

void ToastCenter::dismiss() {
    cancelDismissTask();
    setCurrent(std::nullopt);
}

void ToastCenter::setCurrent(std::optional<Toast> toast) {
    // Ids are new each time, so this mainly stops a dismissal with nothing shown from signalling.
    if (toast == current_)
        return;
    current_ = std::move(toast);
    emit currentChanged();
}

void ToastCenter::cancelDismissTask() {
    waitingDuration_.reset();
    if (auto cancel = std::exchange(dismissTask_, nullptr))
        cancel();
}

void installToastSink(ToastCenter& center) {
    toastSink().install([target = QPointer<ToastCenter>(&center)](const QString& message, ToastLevel level,
                                                                  const QString& icon, double seconds) {
        std::optional<QString> symbol;
        if (!icon.isEmpty())
            symbol = icon;
        // The sink's caller may be on another thread. The centre is checked when the posted call
        // runs, and a toast arriving after its end is dropped.
        postToMainThread([=] {
            if (target)
                target->show(message, level, symbol, seconds);
        });
    });
}

} // namespace corvane
