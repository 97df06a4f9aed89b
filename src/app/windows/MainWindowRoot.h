#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace corvane {

class AppNavigator;
class AppState;

// The content of the main window: the browser of the navigator's mode, the
// application-wide alerts and the toasts.
class MainWindowRoot : public QWidget {
    Q_OBJECT
  public:
    MainWindowRoot(AppState& appState, AppNavigator& navigator, QWidget* parent = nullptr);

    // The browser shown now.
    QWidget* content() const { return content_; }

  private:
    void showMode();
    void presentError();

    AppState& appState_;
    AppNavigator& navigator_;
    QWidget* content_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

class MainView;

// The content of a game window: the board screen of one session.
class SessionWindowRoot : public QWidget {
    Q_OBJECT
  public:
    SessionWindowRoot(AppState& appState, const QUuid& sessionID, std::function<void()> showHub,
                      QWidget* parent = nullptr);
    MainView& mainView() const { return *mainView_; }

  private:
    MainView* mainView_;
};

} // namespace corvane
