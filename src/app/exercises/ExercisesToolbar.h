#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

namespace corvane {

class AppTooltips;
class ExercisesBrowserModel;

// The browser's seven controls: import, new exercise, solve, review, train,
// a divider and the preview switch. Titles, enabled states and help texts
// follow the screen model's counts.
class ExercisesToolbar : public QWidget {
    Q_OBJECT
  public:
    ExercisesToolbar(ExercisesBrowserModel& browser, AppTooltips* tooltips, QWidget* parent = nullptr);

    QToolButton* importButton() const { return import_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* solveButton() const { return solve_; }
    QPushButton* reviewButton() const { return review_; }
    QPushButton* trainButton() const { return train_; }
    QToolButton* previewButton() const { return preview_; }

  signals:
    void newExerciseRequested();
    void solveRequested();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    ExercisesBrowserModel& browser_;
    AppTooltips* tooltips_;
    QToolButton* import_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* solve_ = nullptr;
    QPushButton* review_ = nullptr;
    QPushButton* train_ = nullptr;
    QToolButton* preview_ = nullptr;
};

} // namespace corvane
