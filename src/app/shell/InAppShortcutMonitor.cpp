/*
 * Catches the next and previous mistake jumps with an application-wide event filter and moves the
 * focused game to the mistake it finds. A matching press normally arrives twice: as
 * ShortcutOverride, where it is claimed ahead of the menus, and then as KeyPress, where the jump
 * runs. Both passes make the same focus, session and binding tests, so the two must stay in step.
 * Nothing is watched until install() has run.
 */
#include "app/shell/InAppShortcutMonitor.h"

#include "app/gamewindow/GameKeyboard.h"
#include "app/state/AppState.h"
#include "app/windows/AppWindow.h"
#include "core/session/GameSession.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace corvane {

InAppShortcutMonitor::InAppShortcutMonitor(FocusedSession focusedSession, const ShortcutsStore& store,
                                           QObject* parent)
    : QObject(parent), focusedSession_(std::move(focusedSession)), store_(store) {}

// The qApp test covers a monitor that outlives the application object.
InAppShortcutMonitor::~InAppShortcutMonitor() {
    if (installed_ && qApp)
        qApp->removeEventFilter(this);
}

void InAppShortcutMonitor::install() {
    if (installed_ || !qApp)
        return;
    qApp->installEventFilter(this);
    installed_ = true;
}

InAppShortcutMonitor::Match InAppShortcutMonitor::match(int key, Qt::KeyboardModifiers modifiers) const {
    const std::pair<ShortcutAction, Match> monitored[] = {{ShortcutAction::jumpNextMistake, Match::forward},
                                                          {ShortcutAction::jumpPrevMistake, Match::backward}};
    // Forward is tested first, so if both actions share one Ctrl binding, the press goes forward.
    for (const auto& [action, direction] : monitored) {
        // Read afresh: a binding saved in the settings counts at the next press.
        const ShortcutBinding binding = store_.effectiveBinding(action);
        // Without Ctrl the game window's own keys run it.
        if (!binding.modifiers().testFlag(Qt::ControlModifier))
            continue;
        if (ShortcutBinding::matchesEvent(key, modifiers, binding.key, binding.modifierMask))
            return direction;
    }
    return Match::none;
}

bool InAppShortcutMonitor::keysAreOurs() const {
    // Typing keeps its keys.
    if (GameKeyboard::textEditorHasFocus())
        return false;
    // An open menu, a dialog (file choosers included) or the hub panel in front.
    if (QApplication::activePopupWidget())
        return false;
    // With no active window both casts below give null and the keys count as ours; handle() still
    // needs a focused session.
    QWidget* key = QApplication::activeWindow();
    if (qobject_cast<QDialog*>(key))
        return false;
    if (auto* window = qobject_cast<AppWindow*>(key); window && window->kind() == AppWindow::Kind::panel)
        return false;
    return true;
}

bool InAppShortcutMonitor::handle(int key, Qt::KeyboardModifiers modifiers) {
    if (!keysAreOurs())
        return false;
    GameSession* session = focusedSession_ ? focusedSession_() : nullptr;
    if (!session)
        return false;
    const Match direction = match(key, modifiers);
    if (direction == Match::none)
        return false;
    GameDocument& document = session->document();
    // A null target leaves the game where it is, but the press is still reported as used, so it
    // does not fall through to a menu or view.
    if (const auto target = session->analysisVM().nextMistakeNode(document.currentNode(), document.mainLine(),
                                                                  direction == Match::forward))
        session->gameVM().goToNode(target);
    return true;
}

bool InAppShortcutMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Keeps the menu's own shortcut for the same keys from running the jump a second time.
        if (keysAreOurs() && focusedSession_ && focusedSession_() &&
            match(key->key(), key->modifiers()) != Match::none) {
            // Accepting makes Qt deliver the keys as an ordinary KeyPress, which handle() then
            // takes. Jumping here as well would move the game twice for one press.
            event->accept();
            return true;
        }
        return false;
    }
    return handle(key->key(), key->modifiers());
}

} // namespace corvane
