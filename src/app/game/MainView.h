#pragma once

#include "core/session/GameSession.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace corvane {

class AppState;
class StatusBarView;

// The board screen of a game window: the session's game (or training board)
// above the status bar. It keeps the window's title, imports dropped PGN
// files, offers the hidden arrows-and-analysis switch and asks before a
// modified game closes.
class MainView : public QWidget {
    Q_OBJECT
  public:
    // Without an id the view follows the focused session. `showHub` brings
    // the welcome hub forward once the sessions are closed.
    MainView(AppState& appState, std::optional<QUuid> sessionID, std::function<void()> showHub,
             QWidget* parent = nullptr);

    std::optional<QUuid> sessionID() const { return sessionID_; }
    GameSession* session() const;
    QString windowTitle() const;
    // The session's content: the game detail view, the training board or an empty area.
    QWidget* content() const { return content_; }
    StatusBarView& statusBar() const { return *statusBar_; }

    void toggleArrowsAndLiveAnalysis();
    void importDroppedFiles(const QList<QUrl>& urls);

    // The close guard and its three answers.
    bool isCloseGuardPresented() const;
    QMessageBox* closeGuard() const { return closeGuard_; }
    void closeWithoutSaving();
    void cancelClose();
    void saveAndClose();
    static QString proposedFileName(GameSession& session);

    // Closes every session and shows the hub, after asking when a game has unsaved changes.
    void returnToHub();
    QMessageBox* returnToHubAlert() const { return returnAlert_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void rebuildContent();
    void watchSession();
    void applyTitle();
    void presentCloseGuard();
    void leaveForHub();

    AppState& appState_;
    std::optional<QUuid> sessionID_;
    std::function<void()> showHub_;
    QStackedLayout* stack_;
    QWidget* content_ = nullptr;
    StatusBarView* statusBar_;
    QPointer<GameSession> shownSession_;
    QPointer<QMessageBox> closeGuard_;
    QPointer<QMessageBox> returnAlert_;
    QList<QMetaObject::Connection> sessionConnections_;
};

} // namespace corvane
