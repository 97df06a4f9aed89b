#pragma once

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

  private:
    BrowserSidebarView* sidebar_ = nullptr;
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
