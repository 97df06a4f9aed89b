#pragma once

#include "app/look/PaletteFollower.h"
#include "core/studies/ExerciseSessionLog.h"

#include <QAbstractButton>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace corvane {

class AppTooltips;
class ExercisesBrowserModel;

// One missed exercise of the last session: its title on a tinted capsule,
// orange when the solution was shown, red when failed.
class MissChipButton : public QAbstractButton {
    Q_OBJECT
  public:
    MissChipButton(const ExerciseMiss& miss, QWidget* parent = nullptr);
    const ExerciseMiss& miss() const { return miss_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ExerciseMiss miss_;
};

// The strip above the list about the newest session of the whole log: its
// summary, its missed exercises and the way to replay them. Follows the log.
class LastSessionCard : public QWidget {
    Q_OBJECT
  public:
    LastSessionCard(ExercisesBrowserModel& browser, AppTooltips* tooltips, QWidget* parent = nullptr);

    QLabel* symbolLabel() const { return symbol_; }
    QLabel* summaryLabel() const { return summary_; }
    QList<MissChipButton*> chips() const;
    // Null without misses.
    QPushButton* replayButton() const { return replay_; }
    // The symbol shown: "checkmark.seal.fill" or "graduationcap.fill".
    const QString& symbolName() const { return symbolName_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();

    ExercisesBrowserModel& browser_;
    AppTooltips* tooltips_;
    QHBoxLayout* row_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* chipStrip_ = nullptr;
    QPushButton* replay_ = nullptr;
    QString symbolName_;
    PaletteFollower paletteFollower_;
};

} // namespace corvane
