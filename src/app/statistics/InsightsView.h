#pragma once

#include "app/statistics/DashboardView.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace corvane {

class AppState;
class DashboardModel;

// The statistics screen: the header with the way back to the hub, the title
// and the user's names, then the dashboard over those names.
class InsightsView : public QWidget {
    Q_OBJECT
  public:
    InsightsView(AppState& appState, std::function<void()> onReturnToHub, DashboardActions actions = {},
                 QWidget* parent = nullptr);

    QLabel* subtitleLabel() const { return subtitle_; }
    DashboardView* dashboard() const { return dashboard_; }
    DashboardModel& model() const { return *model_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void accountsChanged();

    AppState& appState_;
    DashboardModel* model_ = nullptr;
    QLabel* subtitle_ = nullptr;
    DashboardView* dashboard_ = nullptr;
};

} // namespace corvane
