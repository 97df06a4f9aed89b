#pragma once

#include "core/session/GameSession.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTimer>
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
    // What the window shows, its number after it when another window already
    // shows that game ("… — 2"), and a bullet while there are unsaved changes.
    QString windowTitle() const;
    // What a window calls its game: the game's title, and for one game of a
    // file of several, its players and its number in the file as well
    // ("Ana – Bo (tournoi, partie 3)"), the file's name alone naming none.
    static QString gameName(const GameDocument& document);
    int titleOrdinal() const { return titleOrdinal_; }
    void setTitleOrdinal(int ordinal);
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

    // An edited study is written back this long after the last change of its
    // tree; every change restarts the wait.
    static constexpr int studyAutosaveDelayMs = 2000;
    void scheduleStudyAutosave();
    QTimer& studyAutosaveTimer() const { return *studyAutosaveTimer_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Where a window's frame goes to stay whole inside `area`: no larger
    // than it, moved in rather than cut. `frame` is what the window manager
    // puts around the client rectangle.
    static QRect insideArea(QRect client, const QMargins& frame, const QRect& area);

  private:
    void rebuildContent();
    // A training lays the window out its own way; leaving it gives back the
    // window as it was, kept on screen.
    void rememberWindowBeforeTraining();
    void restoreWindowAfterTraining();
    void watchSession();
    void applyTitle();
    void presentCloseGuard();
    void leaveForHub();
    void runStudyAutosave();

    AppState& appState_;
    std::optional<QUuid> sessionID_;
    int titleOrdinal_ = 1;
    std::function<void()> showHub_;
    QStackedLayout* stack_;
    QWidget* content_ = nullptr;
    StatusBarView* statusBar_;
    QPointer<GameSession> shownSession_;
    QPointer<QMessageBox> closeGuard_;
    QPointer<QMessageBox> returnAlert_;
    QList<QMetaObject::Connection> sessionConnections_;
    QTimer* studyAutosaveTimer_;
    // The session the pending autosave was scheduled for.
    std::optional<QUuid> autosaveSessionID_;
    std::optional<QRect> windowBeforeTraining_;
};

// The study files given their automatic snapshot in this run: the first
// autosave of each keeps the file as it was before the editing session.
QSet<QString>& snapshottedStudyURLs();

} // namespace corvane
