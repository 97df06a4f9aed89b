#pragma once

#include "core/online/OnlineGame.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace corvane {

class AppState;

// A screen still to be built: its name and one line on what it will hold.
class PlaceholderView : public QWidget {
    Q_OBJECT
  public:
    PlaceholderView(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// The four library browsers of the main window; each gets the action that goes back to the hub.
class BrowserSidebarView;

// The games browser: its sidebar of places beside the content still to come.
class AllGamesBrowserView : public QWidget {
    Q_OBJECT
  public:
    AllGamesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);
    BrowserSidebarView* sidebar() const { return sidebar_; }

    // The library games' analysis state, from the keys their records hold.
    void refreshLibraryAnalysisStatus();
    // The online games listed now; a change of their number starts a summaries pass.
    void setOnlineGames(QList<OnlineGame> games);
    const QList<OnlineGame>& onlineGames() const { return onlineGames_; }
    void startOnlineAnalysisSummaries();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    AppState& appState_;
    BrowserSidebarView* sidebar_ = nullptr;
    QList<OnlineGame> onlineGames_;
    qsizetype libraryGameCount_ = 0;
};

class MyStudiesBrowserView : public PlaceholderView {
    Q_OBJECT
  public:
    MyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);
};

class InsightsView : public PlaceholderView {
    Q_OBJECT
  public:
    InsightsView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);
};

class ExercisesBrowserView : public PlaceholderView {
    Q_OBJECT
  public:
    ExercisesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);
};

} // namespace corvane
