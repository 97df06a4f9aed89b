#pragma once

#include "app/look/PaletteFollower.h"
#include "app/studies/MyStudiesBrowserModel.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppState;
class MiniBoardView;

// The pane beside the study table for the one selected study: its title and
// colour, a board stepping through the start of its main line, its counts
// and drill results, and the commands to open, drill or measure it.
class StudyDetailPane : public QWidget {
    Q_OBJECT
  public:
    StudyDetailPane(AppState& appState, MyStudiesBrowserModel& model, QWidget* parent = nullptr);

    // The study shown, loaded afresh when it or its file's date changed.
    const std::optional<StudyEntry>& study() const { return study_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* colorLabel() const { return colorText_; }
    MiniBoardView* board() const { return board_; }
    QWidget* navigationBar() const { return navigation_; }
    QToolButton* startButton() const { return start_; }
    QToolButton* previousButton() const { return previous_; }
    QLabel* plyLabel() const { return plyText_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* endButton() const { return end_; }
    // The value of the row under that label, "" when there is none.
    QString rowValue(const QString& label) const;
    // The main line's chips, then "…" when the line goes on.
    const std::vector<QPushButton*>& chips() const { return chips_; }
    QLabel* moreLabel() const { return more_; }
    QLabel* firstMovesLabel() const { return firstMoves_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* drillButton() const { return drill_; }
    QPushButton* statisticsButton() const { return statistics_; }

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void followSelection();
    void rebuild();
    // Drills recorded since: their two rows read again, nothing else rebuilt.
    void refreshDrills();
    void refreshPly();
    void sizeBoard();

    AppState& appState_;
    MyStudiesBrowserModel& model_;
    PaletteFollower follower_;
    std::optional<StudyEntry> study_;
    MyStudiesBrowserModel::Cancel metadataTask_;
    MyStudiesBrowserModel::Cancel lineTask_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* colorText_ = nullptr;
    MiniBoardView* board_ = nullptr;
    QWidget* navigation_ = nullptr;
    QToolButton* start_ = nullptr;
    QToolButton* previous_ = nullptr;
    QLabel* plyText_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* end_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> rows_;
    std::vector<QPushButton*> chips_;
    QLabel* more_ = nullptr;
    QLabel* firstMoves_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* drill_ = nullptr;
    QPushButton* statistics_ = nullptr;
};

// The figures of the whole store above the study table.
class StudiesSummaryStrip : public QWidget {
    Q_OBJECT
  public:
    explicit StudiesSummaryStrip(MyStudiesBrowserModel& model, QWidget* parent = nullptr);
    // (value, caption) of each cell shown.
    QList<std::pair<QString, QString>> cells() const;
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    MyStudiesBrowserModel& model_;
    PaletteFollower follower_;
    QList<std::pair<QLabel*, QLabel*>> labels_;
};

} // namespace corvane
