#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace corvane {

class AppNavigator;
class AppState;
class AppWindow;
class SharedEngineLifecycle;

// The application's launch and quit: the journal, the hooks, the menu bar of
// every window, the hub at launch, the launch tasks, and the writes of every
// store when the application quits or loses the focus.
class AppDelegate : public QObject {
    Q_OBJECT
  public:
    // Starts the journal (applicationStarted) and gives the evaluation cache its folder.
    // Without engines, nothing is warmed up or cancelled.
    AppDelegate(AppState& appState, AppNavigator& navigator, SharedEngineLifecycle* engines = nullptr,
                QObject* parent = nullptr);
    // Takes back the hooks it installed.
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // Writes every store, records applicationStopped and waits for the journal;
    // once, later calls do nothing.
    void applicationWillTerminate();
    // Files and links handed over by the desktop or a later launch; an empty
    // list (a second launch with nothing to open) brings Corvane forward.
    void openURLs(const QList<QUrl>& urls);
    // The same writes, then every live evaluation stops.
    void applicationDidResignActive();
    void applicationDidBecomeActive();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void flushStores();
    // Queued behind the first window: the evaluation cache trimmed to its
    // newest rows and the PGN reader's diagnostic copies pruned.
    void startLaunchTasks();
    void windowDidClose(QPointer<AppWindow> window);
    bool stillOpen(const AppWindow* window) const;
    static bool anyWindowVisible();

    AppState& appState_;
    AppNavigator& navigator_;
    SharedEngineLifecycle* engines_;
    // Callbacks go here when the services hold no flow (tests without the application).
    bool launched_ = false;
    bool terminated_ = false;
};

} // namespace corvane
