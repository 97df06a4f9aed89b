#pragma once

#include <QWidget>

namespace corvane {

class GameKeyCommands;

// The open fork chooser, drawn over the top of the board area: the moves
// that continue from the current position, the highlighted one marked.
// It only shows the key commands' state; the keys drive it.
class ForkChoicePickerView : public QWidget {
    Q_OBJECT
  public:
    ForkChoicePickerView(GameKeyCommands& commands, QWidget* area);

    // One line per alternative, "▸ " before the highlighted one.
    QStringList rows() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    GameKeyCommands& commands_;
};

} // namespace corvane
