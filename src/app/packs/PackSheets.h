#pragma once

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

// The composer of a new pack. Until picking items is built, it shows what
// the window is for and lets the user leave.
class PackComposerSheet : public QWidget {
    Q_OBJECT
  public:
    using ComposeAction =
        std::function<void(const std::vector<StudyEntry>& studies, const std::vector<StudyEntry>& exercises,
                           const QList<LibraryGame>& games)>;

    PackComposerSheet(std::vector<StudyEntry> studies, std::vector<StudyEntry> exercises,
                      QList<LibraryGame> games, QHash<QUuid, QString> folderNames,
                      QHash<QUuid, PackComposerStudyMeta> studyMeta,
                      std::optional<QHash<QUuid, QString>> tagTable, ComposeAction onCompose,
                      std::function<void()> onCancel, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return cancel_; }

  private:
    QPushButton* cancel_;
    ComposeAction onCompose_;
    std::function<void()> onCancel_;
};

// Presents the export sheet of the pending pack export over its host window.
// There is no export request to follow until the export sheet is built.
class PackExportSheetModifier : public QObject {
    Q_OBJECT
  public:
    PackExportSheetModifier(AppState& appState, QWidget* host);
};

} // namespace corvane
