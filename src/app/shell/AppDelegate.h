#pragma once

#include <QObject>

namespace corvane {

class AppNavigator;
class AppState;

// The application's launch and quit: hooks, the journal, the menu bar of
// every window, the hub at launch and the flushes at quit.
class AppDelegate : public QObject {
    Q_OBJECT
  public:
    AppDelegate(AppState& appState, AppNavigator& navigator, QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

  private:
    void flushStores();

    AppState& appState_;
    AppNavigator& navigator_;
};

} // namespace corvane
