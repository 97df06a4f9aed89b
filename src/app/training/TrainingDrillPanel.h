/*
 * Declares the widget that works over a TrainingController and a bundle of service pointers, and
 * exposes its parts for reading. The public refresh() has private companions for the moves and for
 * the preview. Pointer entries and exits on the move chips come in by id through
 * chipHoverChanged(), and a PreviewHover holds the one played move whose preview is open.
 */
#pragma once

#include "app/look/PaletteFollower.h"
#include "app/training/TrainingCards.h"
#include "app/training/TrainingPanelsModel.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class ECODatabase;
class EngineTabView;
class MoveFlowLayout;
class PVMoveChip;
class Settings;
class TrainingController;
class TrainingMovePreview;

// Beside the board while a drill runs: the study in progress, whose turn it
// is, where the line leads, the engine's lines at a line's end, the hint
// button, the progress and the moves played, each with its preview.
class TrainingDrillPanel : public QWidget {
    Q_OBJECT
  public:
    // The struct is copied into the panel, but the objects behind its pointers are not, so they
    // must outlive the panel's use of them. A member left out stays null.
    struct Services {
        Settings* settings = nullptr;
        AppTooltips* tooltips = nullptr;
        const ECODatabase* openings = nullptr;
    };
    TrainingDrillPanel(TrainingController& controller, Services services, QWidget* parent = nullptr);
    ~TrainingDrillPanel() override;

    void refresh();

    QWidget* studyCard() const { return studyCard_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* outcomeCard() const { return outcome_; }
    QLabel* punishmentLabel() const { return punishment_; }
    EngineTabView* engineView() const { return engine_; }
    QPushButton* hintButton() const { return hint_; }
    // Rows count from 0. at() throws std::out_of_range for a row that does not exist, and a
    // negative row becomes a huge index and throws as well.
    QLabel* progressValue(int row) const { return progressValues_.at(row); }
    QToolButton* movesSwitch() const { return movesSwitch_; }
    QLabel* noMovesLabel() const { return noMoves_; }
    const std::vector<PVMoveChip*>& chips() const { return chips_; }
    const TrainingPanelsModel::PreviewHover& previewHover() const { return hover_; }
    TrainingMovePreview* preview() const { return preview_; }
    // A chip's pointer entry or exit.
    void chipHoverChanged(const QUuid& id, bool inside);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildStudyCard(QVBoxLayout* column);
    void buildOutcomeCard(QVBoxLayout* column);
    void refreshMoves();
    void refreshPreview();

    // Held by reference, so the controller must outlive the panel's use of it.
    TrainingController& controller_;
    Services services_;
    ColorBook colors_;
    PaletteFollower follower_;

    QWidget* studyCard_ = nullptr;
    QLabel* studyCaption_ = nullptr;
    QLabel* studyTitle_ = nullptr;
    QLabel* studyBadge_ = nullptr;
    QLabel* studyFile_ = nullptr;
    QWidget* themeChip_ = nullptr;
    QLabel* theme_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* outcome_ = nullptr;
    QLabel* outcomeEval_ = nullptr;
    QLabel* outcomeLabel_ = nullptr;
    QLabel* pointOfView_ = nullptr;
    QWidget* punishmentRow_ = nullptr;
    QLabel* punishment_ = nullptr;
    EngineTabView* engine_ = nullptr;
    QPushButton* hint_ = nullptr;
    std::vector<QLabel*> progressLabels_;
    std::vector<QLabel*> progressValues_;
    QToolButton* movesSwitch_ = nullptr;
    QLabel* noMoves_ = nullptr;
    QWidget* movesBox_ = nullptr;
    MoveFlowLayout* movesFlow_ = nullptr;
    std::vector<PVMoveChip*> chips_;
    std::vector<QUuid> chipIDs_;
    std::optional<QUuid> studyShown_;
    // If the pointer goes from chip A to chip B and B's entry arrives first, leave(A) finds B as
    // the current id and changes nothing.
    TrainingPanelsModel::PreviewHover hover_;
    TrainingMovePreview* preview_ = nullptr;
    std::optional<TrainingPanelsModel::OutcomeCard> outcomeShown_;
};

} // namespace corvane
