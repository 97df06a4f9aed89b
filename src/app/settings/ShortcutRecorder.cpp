/*
 * Turns a key press into a shortcut binding while the widget has the focus, and reports the
 * outcome through its callbacks. `event` claims the shortcut overrides and passes each press
 * straight to `keyPressEvent`, which skips lone modifiers, takes a bare Escape or Backspace as a
 * command and has `keyName` name the rest. Nothing is remembered between presses and the widget
 * never ends a recording itself: that is up to the owner of the callbacks.
 */
#include "app/settings/ShortcutRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace corvane {

namespace {

// The modifiers a binding may hold. Masking with them drops the keypad flag, so a 5 from the
// keypad records like the 5 of the main row.
constexpr Qt::KeyboardModifiers fourModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.shortcutRecorder"));
    setFixedSize(1, 1);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void ShortcutRecorder::requestFocus() {
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<ShortcutRecorder>(this)] {
            // Tested when the queued call runs, since the recorder may have been hidden in the
            // meantime.
            if (self && self->isVisible() && !self->hasFocus())
                self->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

std::optional<QString> ShortcutRecorder::keyName(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("return");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("tab");
    case Qt::Key_Escape:
        return QStringLiteral("escape");
    case Qt::Key_Left:
        return QStringLiteral("left");
    case Qt::Key_Right:
        return QStringLiteral("right");
    case Qt::Key_Down:
        return QStringLiteral("down");
    case Qt::Key_Up:
        return QStringLiteral("up");
    default:
        break;
    }
    // Keys that type a character carry its code point (upper case for letters).
    if (key <= 0 || key > 0xFFFF)
        return std::nullopt;
    // Key_A is 0x41, the code of "A", and gives "a". Space, 0x20, is in range but is neither
    // letter, number nor listed sign, so it has no name.
    const QChar c = QChar(key).toLower();
    if (c.isLetter() || c.isNumber() || QStringLiteral("-=[]\\;',./`").contains(c))
        return QString(c);
    return std::nullopt;
}

bool ShortcutRecorder::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Sent only to the focus widget; claimed, the press comes to
        // keyPressEvent instead of any shortcut.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab would otherwise move the focus away before it is recorded.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const int key = event->key();
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return; // a modifier going down: the key is still to come
    default:
        break;
    }
    Qt::KeyboardModifiers modifiers = event->modifiers() & fourModifiers;
    // Shift+Tab arrives as Key_Backtab, which `keyName` calls "tab"; Shift is put back so that the
    // binding differs from a plain Tab.
    if (key == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    // With a modifier, Escape is recorded like other keys, whereas Backspace has no name and
    // beeps.
    const bool bare = modifiers == Qt::NoModifier;
    if (bare && key == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        return;
    }
    if (bare && key == Qt::Key_Backspace) {
        if (onClear)
            onClear();
        return;
    }
    const auto name = keyName(key);
    if (!name) {
        if (beep)
            beep();
        else
            QApplication::beep();
        return;
    }
    if (onRecord)
        onRecord(ShortcutBinding(*name, modifiers));
}

} // namespace corvane
