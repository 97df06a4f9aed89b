#pragma once

#include "core/session/GameKeyCommands.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace corvane {

class GameSession;

// The keyboard of a game window's board area: every key pressed while the
// focus is in the area goes to the session's key commands first (before Qt
// moves the focus on Tab and before menu shortcuts), except while the user
// types in a text field, which keeps its keys.
class GameKeyboard : public QObject {
    Q_OBJECT
  public:
    // Owned by `area`. Ghost lines come from `ghostLines`, else from the session alone.
    GameKeyboard(QWidget* area, GameSession& session, GameKeyCommands::ProviderFactory ghostLines = {});
    ~GameKeyboard() override;

    GameKeyCommands& commands() const { return *commands_; }
    QWidget* area() const { return area_; }

    // The focus widget edits text: a line, text or spin-box editor.
    static bool textEditorHasFocus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inArea(QObject* watched) const;

    QPointer<QWidget> area_;
    GameKeyCommands* commands_;
};

} // namespace corvane
