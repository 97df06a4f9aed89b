#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QAction;
class QMenu;
class QMenuBar;

namespace corvane {

class AllGamesBrowserView;
class AppNavigator;
class AppState;
class GameSession;

// The menus that act on the focused game, and the application's Window and
// Help items, on one window's menu bar: "Partie", undo and redo in
// "Édition", "Présentation", "Analyse", the game items of "Affichage",
// "Fenêtre" and "Aide". Titles and enabled states follow the focused
// session, its document and the settings at once, since a disabled item
// also disables its shortcut.
class GameMenus : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* textScaleKey = "ui.movesTextScale";
    static constexpr const char* arrowPlaysLineKey = "ghost.arrowPlaysLine";

    // Fills the bar's menus, found by object name ("corvane.menu.game"…) or
    // appended when missing. Owned by the bar.
    GameMenus(QMenuBar* bar, AppState& appState, AppNavigator& navigator);

    // The scale "+" (step 1) or "−" (step −1) moves to, from the stored one.
    static double steppedTextScale(double current, int step);
    // The support contact page, with the version and the system.
    static QUrl contactURL();

    QAction* action(const QString& objectName) const;
    void refresh();

  private:
    QMenu* menu(const char* objectName);
    void buildEdit(QMenu* edit);
    void buildGame(QMenu* game);
    void buildPresentation(QMenu* presentation);
    void buildAnalysis(QMenu* analysis);
    void buildView(QMenu* view);
    void buildWindow(QMenu* window);
    void buildHelp(QMenu* help);
    void followFocusedSession();
    void refreshMistakeShortcuts();
    GameSession* session() const;
    // The game of the window this bar belongs to; none for the main window and the hub.
    GameSession* windowSession() const;
    // The games browser while it is the screen of this bar's window.
    AllGamesBrowserView* shownBrowser() const;

    QPointer<QMenuBar> bar_;
    AppState& appState_;
    AppNavigator& navigator_;
    QPointer<GameSession> followed_;
    QList<QMetaObject::Connection> sessionConnections_;
};

} // namespace corvane
