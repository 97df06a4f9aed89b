#pragma once

#include "app/state/LichessStudyImporter.h"
#include "app/state/PackFlow.h"
#include "core/packs/PackExportRequest.h"
#include "core/studies/StudyEntry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// An exercise import under way: its source is read (no lot yet, the games
// read so far), then its lot's files are written (`done` of `total`).
struct ExerciseImportProgress {
    QString source;
    QString lot;
    int done = 0;
    int total = 0;
    bool operator==(const ExerciseImportProgress&) const = default;
};

// The application-wide requests to show a sheet, an alert or a window. A
// write always stores the value and announces it only when it differs (a
// study by its id).
class UIFlagsStore : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

#define CORVANE_FLAG(type, name, setter)                                                                     \
  public:                                                                                                    \
    const type& name() const {                                                                               \
        return name##_;                                                                                      \
    }                                                                                                        \
    void setter(const type& value) {                                                                         \
        const bool same = name##_ == value;                                                                  \
        name##_ = value;                                                                                     \
        if (!same)                                                                                           \
            emit name##Changed();                                                                            \
    }                                                                                                        \
                                                                                                             \
  private:                                                                                                   \
    type name##_{};

    CORVANE_FLAG(std::optional<QString>, errorMessage, setErrorMessage)
    CORVANE_FLAG(bool, showError, setShowError)
    CORVANE_FLAG(bool, showKeyboardShortcuts, setShowKeyboardShortcuts)
    CORVANE_FLAG(bool, showBatchQueue, setShowBatchQueue)
    CORVANE_FLAG(bool, showNewStudyPrompt, setShowNewStudyPrompt)
    CORVANE_FLAG(bool, showOpenGameURL, setShowOpenGameURL)
    CORVANE_FLAG(bool, packBuildInProgress, setPackBuildInProgress)
    // The gathered items of a new pack; the export form shows while it is set.
    CORVANE_FLAG(std::optional<PackExportRequest>, packExportRequest, setPackExportRequest)
    // Set while a pack file is read and planned; the install window shows it.
    CORVANE_FLAG(bool, packReadInProgress, setPackReadInProgress)
    // A read pack file's plan, shown by the install window until installed or cancelled.
    CORVANE_FLAG(std::optional<PackInstallPlan>, packInstallPlan, setPackInstallPlan)
    // Set while a confirmed plan is being installed; the install window shows it.
    CORVANE_FLAG(std::optional<PackInstallProgress>, packInstallProgress, setPackInstallProgress)
    // Set while exercises are imported; the exercises browser shows it.
    CORVANE_FLAG(std::optional<ExerciseImportProgress>, exerciseImportProgress, setExerciseImportProgress)
    CORVANE_FLAG(bool, showRepertoireStats, setShowRepertoireStats)
    CORVANE_FLAG(std::optional<StudyEntry>, repertoireStatsEntry, setRepertoireStatsEntry)
    CORVANE_FLAG(bool, showImportLichessStudy, setShowImportLichessStudy)
    // A PGN file read as studies, waiting for the import sheet.
    CORVANE_FLAG(std::optional<LichessStudyImporter::Preview>, studyFileImportPreview,
                 setStudyFileImportPreview)
#undef CORVANE_FLAG

  public:
    // Sets the alert's text and raises it, on `origin`'s window while it is
    // on screen (the window whose action failed), else on the one the user sees.
    void presentError(const QString& message, QWidget* origin = nullptr) {
        errorOrigin_ = origin;
        setErrorMessage(message);
        setShowError(true);
    }
    QWidget* errorOrigin() const {
        return errorOrigin_;
    }

  signals:
    void errorMessageChanged();
    void showErrorChanged();
    void showKeyboardShortcutsChanged();
    void showBatchQueueChanged();
    void showNewStudyPromptChanged();
    void showOpenGameURLChanged();
    void packBuildInProgressChanged();
    void packExportRequestChanged();
    void packReadInProgressChanged();
    void packInstallPlanChanged();
    void packInstallProgressChanged();
    void exerciseImportProgressChanged();
    void showRepertoireStatsChanged();
    void repertoireStatsEntryChanged();
    void showImportLichessStudyChanged();
    void studyFileImportPreviewChanged();

  private:
    QPointer<QWidget> errorOrigin_;
};

} // namespace corvane
