#pragma once

#include <QObject>

#include <functional>

namespace corvane {

class GameSession;

// Runs the two mistake jumps on the focused game from any window, before the
// key reaches a menu or a view, when their binding uses Ctrl. Every other
// in-game key belongs to the game window's own keyboard handling.
class InAppShortcutMonitor : public QObject {
    Q_OBJECT
  public:
    using FocusedSession = std::function<GameSession*()>;

    // The one monitor, on the application state's focused session.
    static InAppShortcutMonitor& shared();
    explicit InAppShortcutMonitor(FocusedSession focusedSession, QObject* parent = nullptr);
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
    static Match match(int key, Qt::KeyboardModifiers modifiers);
    bool keysAreOurs() const;

    FocusedSession focusedSession_;
    bool installed_ = false;
};

} // namespace corvane
