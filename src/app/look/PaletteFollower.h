#pragma once

#include <QEvent>

namespace corvane {

// Runs a view's colouring again when its palette changes, but not for the
// palette writes that colouring makes itself.
class PaletteFollower {
  public:
    template <class Apply> void follow(const QEvent* event, Apply&& apply) {
        if (event->type() != QEvent::PaletteChange || applying_)
            return;
        applying_ = true;
        apply();
        applying_ = false;
    }

  private:
    bool applying_ = false;
};

} // namespace corvane
