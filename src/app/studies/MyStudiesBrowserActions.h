#pragma once

#include "core/studies/StudyEntry.h"

#include <QUuid>

namespace corvane {

class AppState;
class MyStudiesBrowserModel;

// What the studies browser asks of the application for its selected
// studies: opening, exporting, deleting, and raising the new-study prompt,
// the statistics sheet and the import sheet.
class MyStudiesBrowserActions {
  public:
    MyStudiesBrowserActions(AppState& appState, MyStudiesBrowserModel& model);

    // Only with exactly one selected id naming a study.
    void openSelectedStudy();
    void exportSelectedStudies();
    void exportSelectedStudiesAsPack();
    // Every selected id, after one question; the selection ends empty.
    void confirmDeleteSelectedStudies();
    void confirmDeleteStudy(const StudyEntry& entry);
    void requestNewStudy();
    // Raises the statistics sheet of the study; an unknown id raises nothing.
    void openStatistics(const QUuid& studyID);
    void importFromLichess();
    // The file's games come back as a preview, which the import sheet shows.
    void importFromPGNFile();

  private:
    AppState& appState_;
    MyStudiesBrowserModel& model_;
};

} // namespace corvane
