#include "app/gamewindow/GameKeyboard.h"

#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace corvane {

GameKeyboard::GameKeyboard(QWidget* area, GameSession& session, GameKeyCommands::ProviderFactory ghostLines)
    : QObject(area), area_(area),
      commands_(new GameKeyCommands(session, nullptr, std::move(ghostLines), this)) {
    commands_->setTextFocusProbe(&GameKeyboard::textEditorHasFocus);
    if (area->focusPolicy() == Qt::NoFocus)
        area->setFocusPolicy(Qt::StrongFocus);
    // Filtering at the application sees the press before the focused child
    // turns Tab into a focus move and before a menu shortcut takes it.
    qApp->installEventFilter(this);
}

GameKeyboard::~GameKeyboard() {
    qApp->removeEventFilter(this);
}

bool GameKeyboard::textEditorHasFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
}

bool GameKeyboard::inArea(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!area_ || !widget || !area_->isVisible())
        return false;
    // A window without a focus widget receives its keys itself.
    if (widget == area_->window() && !QApplication::focusWidget())
        return true;
    return widget == area_ || area_->isAncestorOf(widget);
}

bool GameKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !inArea(watched))
        return false;
    // A text field keeps its keys, Escape and Return included.
    if (textEditorHasFocus())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Keys the game acts on never reach a menu shortcut first.
        const bool chooserKey =
            commands_->forkChoice() &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Right ||
             key->key() == Qt::Key_Return || key->key() == Qt::Key_Escape);
        if (!chooserKey &&
            (!commands_->store() || !commands_->store()->action(key->key(), key->modifiers(), false)))
            return false;
        event->accept();
        return true;
    }
    using KeyResult = GameKeyCommands::KeyResult;
    if (commands_->handleKeyPress(key->key(), key->modifiers()) == KeyResult::handled)
        return true;
    // Shift+Tab and Ctrl+Shift+Tab keep their meaning whatever the bindings;
    // with nothing to do here, Shift+Tab moves the focus back as anywhere else.
    if (key->key() == Qt::Key_Backtab) {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::ShiftModifier)
            return commands_->performShortcut(ShortcutAction::cycleSiblingsPrev) == KeyResult::handled;
        if (modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
            commands_->performShortcut(ShortcutAction::treeSiblingPrev);
            return true;
        }
    }
    return false;
}

} // namespace corvane
