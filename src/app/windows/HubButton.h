#pragma once

#include <QAbstractButton>

#include <functional>

namespace corvane {

class AppNavigator;
class AppTooltips;

// The logo button of the library screens' headers that goes back to the
// welcome hub. A click anywhere in its 24 × 24 square presses it.
class HubButton : public QAbstractButton {
    Q_OBJECT
  public:
    HubButton(std::function<void()> action, const QString& tooltip, AppTooltips* tooltips,
              QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// Shows the hub through the navigator: brought to front when open, else opened.
void returnToHub(AppNavigator& navigator);

} // namespace corvane
