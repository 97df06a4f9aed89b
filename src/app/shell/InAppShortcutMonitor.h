#pragma once

#include <QObject>

#include <functional>

namespace corvane {

class GameSession;
class ShortcutsStore;

// Runs the two mistake jumps on the focused game from any window, before the
// key reaches a menu or a view, when their binding uses Ctrl. Every other
// in-game key belongs to the game window's own keyboard handling.
class InAppShortcutMonitor : public QObject {
    Q_OBJECT
  public:
    using FocusedSession = std::function<GameSession*()>;

    // Reads the user's bindings from `store` at every press.
    InAppShortcutMonitor(FocusedSession focusedSession, const ShortcutsStore& store,
                         QObject* parent = nullptr);
    ~InAppShortcutMonitor() override;

    // Starts watching the application's key presses; a second call does nothing.
    void install();
    bool isInstalled() const { return installed_; }

    // Whether the press was a mistake jump, and so used (even when no mistake
    // lies that way). Typing, a panel or a dialog in front, or no game: never.
    bool handle(int key, Qt::KeyboardModifiers modifiers);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Match { none, forward, backward };
    // The jump a press stands for, without the window and focus tests.
    Match match(int key, Qt::KeyboardModifiers modifiers) const;
    bool keysAreOurs() const;

    FocusedSession focusedSession_;
    const ShortcutsStore& store_;
    bool installed_ = false;
};

} // namespace corvane
