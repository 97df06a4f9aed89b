#pragma once

#include "core/studies/StudyEntry.h"

namespace corvane {

class AppState;
class MyStudiesBrowserModel;

// What the studies browser asks of the application for its selected
// studies: opening, exporting, deleting, and raising the new-study prompt.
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
    // Raises the flags from which the main window shows the study's statistics sheet.
    void openStatistics(const StudyEntry& entry);

  private:
    AppState& appState_;
    MyStudiesBrowserModel& model_;
};

} // namespace corvane
