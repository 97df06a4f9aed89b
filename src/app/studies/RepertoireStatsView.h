#pragma once

#include <QDialog>
#include <QUuid>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class RepertoireStatsModel;
class Settings;

// The statistics sheet of one study: mastery, weak branches with their
// "Drill" button, priority positions and the last seven days' activity.
// Closing it in any way calls `onClose`; its presenter drops it.
class RepertoireStatsView : public QDialog {
    Q_OBJECT
  public:
    RepertoireStatsView(RepertoireStatsModel& model, Settings* settings,
                        std::function<void(const QUuid&)> onDrillFrom, std::function<void()> onClose,
                        QWidget* parent = nullptr);

    RepertoireStatsModel& model() const { return model_; }
    QPushButton* closeButton() const { return close_; }
    // The indicator's text while the figures are not there.
    QLabel* waitingLabel() const { return waiting_; }
    // The four sections, once the figures are there.
    QScrollArea* sections() const { return scroll_; }

  public slots:
    void reject() override;

  private:
    void refresh();
    void buildSections();

    RepertoireStatsModel& model_;
    std::function<void(const QUuid&)> onDrillFrom_;
    std::function<void()> onClose_;
    QPushButton* close_;
    QStackedWidget* pages_;
    QLabel* waiting_;
    QScrollArea* scroll_;
    bool built_ = false;
};

} // namespace corvane
