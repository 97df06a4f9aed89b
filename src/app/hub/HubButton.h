#pragma once

#include "app/widgets/KeyButton.h"

#include <functional>

namespace corvane {

class AppState;
class AppTooltips;
class Navigator;

// The logo button of the library screens' headers that goes back to the
// welcome hub. A click anywhere in its 24 × 24 square presses it.
class HubButton : public KeyButton {
    Q_OBJECT
  public:
    HubButton(std::function<void()> action, const QString& tooltip, AppTooltips* tooltips,
              QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The hub button of a library screen's header, with its tooltip.
HubButton* hubReturnButton(QWidget* parent, AppState& appState, std::function<void()> onReturnToHub);

// Shows the hub through the navigator: brought to front when open, else opened.
void returnToHub(Navigator& navigator);

} // namespace corvane
