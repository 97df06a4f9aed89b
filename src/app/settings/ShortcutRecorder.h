#pragma once

#include "core/shortcuts/ShortcutBinding.h"

#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

namespace corvane {

// An invisible 1 × 1 widget that, while it has the focus, turns the next key
// press into a binding. A bare Escape cancels, a bare Backspace clears, a key
// it cannot name beeps. It takes every shortcut override while focused, so
// no menu item or default button acts on the keys being recorded.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
  public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    std::function<void(const ShortcutBinding&)> onRecord;
    std::function<void()> onClear;
    std::function<void()> onCancel;
    // The beep of a key without a name; QApplication::beep when unset.
    std::function<void()> beep;

    // Asks for the focus after the current event, as long as it is shown.
    void requestFocus();

    // The name of a pressed key: "return", "tab", "escape", the arrows, a
    // lower-case letter, a digit or one of - = [ ] \ ; ' , . / `; none otherwise.
    static std::optional<QString> keyName(int key);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace corvane
