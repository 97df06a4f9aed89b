/*
 * Makes Return and Enter click the button and leaves other keys to QAbstractButton.
 */
#include "app/widgets/KeyButton.h"

#include <QKeyEvent>

namespace corvane {

KeyButton::KeyButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
}

void KeyButton::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is ignored because the keypad's Enter carries it; any other modifier goes to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        if (isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace corvane
