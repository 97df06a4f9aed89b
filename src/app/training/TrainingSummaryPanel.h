/*
 * Declares the panel shown when a training session is over, with accessors to its widgets. The
 * constructor leaves the figures blank, so refresh() must run once the session is finished. The
 * controller is held by reference and has to outlive the panel.
 */
#pragma once

#include "app/look/PaletteFollower.h"
#include "app/training/TrainingCards.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class TrainingController;

// The end of a session: its figures, what went wrong, and the ways on.
class TrainingSummaryPanel : public QWidget {
    Q_OBJECT
  public:
    TrainingSummaryPanel(TrainingController& controller, AppTooltips* tooltips, QWidget* parent = nullptr);

    // Built again from the finished session.
    void refresh();

    // Rows count from 0 to 4; at() throws for an index outside them.
    QLabel* figureLabel(int row) const { return labels_.at(row); }
    QLabel* figureValue(int row) const { return values_.at(row); }
    QWidget* reviewBlock() const { return review_; }
    QPushButton* replayAllButton() const { return replayAll_; }
    // Holds only the rows that offer a replay, so an index here need not match the report's. The
    // pointers last until the next refresh().
    const std::vector<QPushButton*>& replayButtons() const { return replayButtons_; }
    QPushButton* restartButton() const { return restart_; }
    QPushButton* closeButton() const { return close_; }
    QString symbolName() const { return symbolName_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    TrainingController& controller_;
    AppTooltips* tooltips_;
    ColorBook colors_;
    PaletteFollower follower_;
    QLabel* symbol_;
    QString symbolName_;
    // Parallel to values_: the same index is the same row.
    std::vector<QLabel*> labels_;
    std::vector<QLabel*> values_;
    QWidget* review_;
    QVBoxLayout* reviewRows_;
    std::vector<QWidget*> rows_;
    std::vector<QPushButton*> replayButtons_;
    QPushButton* replayAll_;
    QPushButton* restart_;
    QPushButton* close_;
};

} // namespace corvane
