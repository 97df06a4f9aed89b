#pragma once

#include "app/look/PaletteFollower.h"
#include "app/widgets/TintedToolButton.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppTooltips;
class GameSession;

// The row under the move list: start, back, forward and end, then the jumps
// to the previous and next mistake of the analysed main line.
class NavigationBar : public QWidget {
    Q_OBJECT
  public:
    NavigationBar(GameSession& session, AppTooltips* tooltips, QWidget* parent = nullptr);

    TintedToolButton& startButton() const { return *start_; }
    TintedToolButton& backButton() const { return *back_; }
    TintedToolButton& forwardButton() const { return *forward_; }
    TintedToolButton& endButton() const { return *end_; }
    TintedToolButton& mistakeButton(bool forward) const {
        return forward ? *nextMistake_ : *previousMistake_;
    }
    QWidget& divider() const { return *divider_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    QPointer<GameSession> session_;
    QPointer<AppTooltips> tooltips_;
    TintedToolButton* start_;
    TintedToolButton* back_;
    TintedToolButton* forward_;
    TintedToolButton* end_;
    QWidget* divider_;
    TintedToolButton* previousMistake_;
    TintedToolButton* nextMistake_;
    PaletteFollower palette_;
};

} // namespace corvane
