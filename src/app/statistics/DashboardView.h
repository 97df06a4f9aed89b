#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class BusyIndicator;
class DashboardModel;
class SegmentedPicker;
class Settings;
struct SmartFolderCriteria;
namespace DashboardStats {
struct Report;
}

// What the dashboard asks of the windows around it.
struct DashboardActions {
    // Opens the settings window; none while there is no settings window.
    std::function<void()> openSettings;
    // Lists the games of a filter in the games browser.
    std::function<void(const SmartFolderCriteria&)> showGames;
};

// The statistics dashboard: its header, then the spinner of the first build,
// the sections of the report or the empty state. It shows what the model
// holds and forwards the choices to it.
class DashboardView : public QScrollArea {
    Q_OBJECT
  public:
    DashboardView(DashboardModel& model, Settings& settings, AppTooltips* tooltips, DashboardActions actions,
                  QWidget* parent = nullptr);

    DashboardModel& model() const { return model_; }
    QAbstractButton* scopeButton(bool all) const;
    QToolButton* accountMenuButton() const { return accountMenu_; }
    BusyIndicator* recomputeIndicator() const { return headerIndicator_; }
    QLabel* countsLabel() const { return counts_; }
    // The spinner shown until the first report.
    QWidget* progressFrame() const { return progress_; }
    // The sections or the empty state of the current report; none before it.
    QWidget* body() const { return body_; }
    // The note's button; its click stores the accounts tab, then opens the settings.
    QAbstractButton* bothSidesNoteButton() const { return noteButton_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateHeader();
    void rebuildAccountMenu();
    void showReport();
    QWidget* makeBothSidesNote(const DashboardStats::Report& report);
    QWidget* makeEmptyState();

    DashboardModel& model_;
    Settings& settings_;
    AppTooltips* tooltips_;
    DashboardActions actions_;
    QVBoxLayout* column_ = nullptr;
    SegmentedPicker* scopePicker_ = nullptr;
    QToolButton* accountMenu_ = nullptr;
    BusyIndicator* headerIndicator_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* progress_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<QAbstractButton> noteButton_;
};

} // namespace corvane
