#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

class AppTooltips;
class ExercisesBrowserModel;

// The browser's seven controls: import, new exercise, solve, review, train,
// a divider and the preview switch. Titles, enabled states and help texts
// follow the screen model's counts; while the engine solves, its progress and
// "Arrêter" stand in place of the solve button, and while a lot is imported,
// its progress stands in place of the import button.
class ExercisesToolbar : public QWidget {
    Q_OBJECT
  public:
    ExercisesToolbar(ExercisesBrowserModel& browser, AppTooltips* tooltips, QWidget* parent = nullptr);

    QToolButton* importButton() const { return import_; }
    QWidget* importingGroup() const { return importing_; }
    QLabel* importingLabel() const { return importingLabel_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* solveButton() const { return solve_; }
    QPushButton* reviewButton() const { return review_; }
    QPushButton* trainButton() const { return train_; }
    QToolButton* previewButton() const { return preview_; }
    QWidget* solvingGroup() const { return solving_; }
    QLabel* solvingLabel() const { return solvingLabel_; }
    QPushButton* stopButton() const { return stop_; }

  signals:
    void newExerciseRequested();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void refreshSolving();
    void refreshImporting();

    ExercisesBrowserModel& browser_;
    AppTooltips* tooltips_;
    QToolButton* import_ = nullptr;
    QWidget* importing_ = nullptr;
    QLabel* importingLabel_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* solve_ = nullptr;
    QPushButton* review_ = nullptr;
    QPushButton* train_ = nullptr;
    QToolButton* preview_ = nullptr;
    QWidget* solving_ = nullptr;
    QLabel* solvingLabel_ = nullptr;
    QPushButton* stop_ = nullptr;
};

} // namespace corvane
