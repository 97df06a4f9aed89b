#pragma once

#include "app/look/PaletteFollower.h"
#include "app/training/TrainingCards.h"

#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

class AppTooltips;
class BusyIndicator;
class SegmentedPicker;
class StudiesStore;
class TrainingController;

// What happens before a drill or an exercise session starts: the side
// played, what to work on, the options, and "Commencer". Every choice is
// written straight into the controller.
class TrainingSetupPanel : public QWidget {
    Q_OBJECT
  public:
    TrainingSetupPanel(TrainingController& controller, const StudiesStore* studies, AppTooltips* tooltips,
                       QWidget* parent = nullptr);

    QPushButton* startButton() const { return start_; }
    QToolButton* colorButton() const { return colorMenu_; }
    QAbstractButton* scopeButton(TrainingScope scope) const;
    QCheckBox* shuffleBox() const { return shuffle_; }
    QCheckBox* unsoundBox() const { return unsound_; }
    QPushButton* analyseButton() const { return analyse_; }
    QLabel* progressLabel() const { return progress_; }
    QLabel* explanationLabel() const { return explanation_; }

    // Reads the controller and the analysis store again.
    void refresh();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void buildExercise();
    void buildLines();

    TrainingController& controller_;
    const StudiesStore* studies_;
    AppTooltips* tooltips_;
    ColorBook colors_;
    PaletteFollower follower_;

    QPushButton* start_ = nullptr;
    QWidget* colorRow_ = nullptr;
    QLabel* colorDisc_ = nullptr;
    QLabel* colorLabel_ = nullptr;
    QToolButton* colorMenu_ = nullptr;
    SegmentedPicker* scopes_ = nullptr;
    QLabel* explanation_ = nullptr;
    QCheckBox* shuffle_ = nullptr;
    QCheckBox* unsound_ = nullptr;
    QWidget* prompt_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* analyse_ = nullptr;
};

} // namespace corvane
