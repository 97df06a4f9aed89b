#pragma once

#include "app/packs/PackComposerSheet.h"
#include "app/packs/PackInstallSheet.h"
#include "app/state/PackFlow.h"
#include "core/library/LibraryGame.h"
#include "core/studies/StudyEntry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace corvane {

class AppState;

// Presents the export sheet of the pending pack export over its host window.
// There is no export request to follow until the export sheet is built.
class PackExportSheetModifier : public QObject {
    Q_OBJECT
  public:
    PackExportSheetModifier(AppState& appState, QWidget* host);
};

} // namespace corvane
