#include "app/studies/MyStudiesBrowserScreen.h"

#include "app/hub/HubButton.h"
#include "app/packs/PackSheets.h"

namespace corvane {

MyStudiesBrowserView* makeMyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                               QWidget* parent) {
    auto* view = new MyStudiesBrowserView(appState, onReturnToHub, parent);
    view->addSidebarWidget(hubReturnButton(view, appState, std::move(onReturnToHub)));
    // A pack export asked from this screen shows its sheet over it.
    new PackExportSheetModifier(appState, view);
    return view;
}

} // namespace corvane
