#pragma once

#include "app/state/ImportFlowStore.h"
#include "app/state/SessionsStore.h"
#include "app/state/UIFlagsStore.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

namespace corvane {

// The one application state: the stores every window, menu and operation
// reads and writes. Main thread only.
class AppState : public QObject {
    Q_OBJECT
  public:
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    UIFlagsStore& ui() { return ui_; }
    ImportFlowStore& importFlow() { return importFlow_; }
    SessionsStore& sessionsStore() { return sessionsStore_; }

    // What the state asks of the windows; the navigator installs it.
    struct WindowRouter {
        std::function<void(const QUuid&)> showSessionWindow;
        std::function<void(const QUuid&)> closeSessionWindow;
        std::function<void(const QUuid&)> forgetSourceZone;
    };
    void setWindowRouter(WindowRouter router) { router_ = std::move(router); }

    // Adds a session for the document, focuses it and brings its window forward.
    GameSession* openDocument(std::shared_ptr<GameDocument> document);
    void revealFocusedSession();
    void focusSession(const QUuid& id);
    void closeSession(const QUuid& id);
    void closeAllSessions();
    // Reads the games of a PGN file and opens the first.
    void openPGNFile(const QString& path);
    // Writes a modified study to its store; true when nothing failed.
    bool saveModifiedStudy(GameSession& session);

  private:
    UIFlagsStore ui_;
    ImportFlowStore importFlow_;
    SessionsStore sessionsStore_;
    WindowRouter router_;
};

// Holds the process's one AppState, made on first use.
class AppStateHolder {
  public:
    static AppStateHolder& shared();
    AppState& appState();

  private:
    std::unique_ptr<AppState> appState_;
};

} // namespace corvane
