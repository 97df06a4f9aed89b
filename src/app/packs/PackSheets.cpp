#include "app/packs/PackSheets.h"

namespace corvane {

PackExportSheetModifier::PackExportSheetModifier(AppState& appState, QWidget* host) : QObject(host) {
    Q_UNUSED(appState);
}

} // namespace corvane
