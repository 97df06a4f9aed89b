#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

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
    // Files and links handed over by the desktop or a later launch; an empty
    // list (a second launch with nothing to open) brings Corvane forward.
    void openURLs(const QList<QUrl>& urls);

  private:
    AppState& appState_;
    AppNavigator& navigator_;
};

} // namespace corvane
