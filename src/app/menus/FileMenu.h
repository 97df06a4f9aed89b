#pragma once

#include "concurrency/Hook.h"
#include "core/analysisstore/AnalysisResult.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QAction;
class QMenu;
class QWidget;

namespace corvane {

class AppNavigator;
class AppState;
class ECODatabase;
class GameDocument;
class GameSession;

// The "Fichier" menu of one window's bar: new games, opening, the recent
// items, imports, saving, the "Exporter" submenu and closing its own window
// ("Fermer la fenêtre", which in a game window closes its game). Enabled states follow the focused
// session and its analysis at once, since a disabled item also disables its
// shortcut. Owned by the menu.
class FileMenu : public QObject {
    Q_OBJECT
  public:
    FileMenu(QMenu* menu, AppState& appState, AppNavigator& navigator);

    QAction* action(const QString& objectName) const;
    void refresh();
    // Refills "Ouvrir le récent" from the recent lists.
    void rebuildRecent();

  private:
    // The window whose bar holds this menu.
    QWidget* ownWindow() const;
    void followFocusedSession();
    // "Enregistrer" or "Re-sauvegarder dans Mes parties".
    void refreshLibraryTitle();
    GameSession* session() const;

    QPointer<QMenu> menu_;
    QMenu* recent_ = nullptr;
    AppState& appState_;
    AppNavigator& navigator_;
    QPointer<GameSession> followed_;
    QList<QMetaObject::Connection> sessionConnections_;
};

// What the File menu's items do, on the focused session of the state.
namespace FileCommands {

// "Enregistrer": into the game's file, or as "Enregistrer sous…" without one.
void saveFocusedGame(AppState& appState);
void saveFocusedGameAs(AppState& appState);
void exportAnalyzedPGN(AppState& appState);
void exportStudyPGN(AppState& appState);
// "PDF de la partie…": the analysis report of the focused game, for the side
// at the bottom of its board; failures raise the state's error alert.
void exportPDFReport(AppState& appState);
// The session's analysis as its report shows it: a game analysed through the
// queue or read back from the cache carries no opening, which `openings` then
// gives from the main line, as the games browser's report does.
AnalysisResult reportAnalysis(GameSession& session, const ECODatabase* openings);
// The current position of the focused game as an image, from its board's
// side: onto the clipboard, or into a PNG file chosen in the save panel.
void copyPositionImage(AppState& appState);
void savePositionImage(AppState& appState);
// The suggested names of the save and export panels.
QString saveAsName(const GameDocument& document);
QString analyzedName(const GameDocument& document);
QString pdfName(const GameDocument& document, const QDateTime& now);
QString positionImageName(const QDateTime& now);
QString studyName(const GameDocument& document);
// The clock of the dates in suggested names; tests set it.
Hook<QDateTime()>& clock();

} // namespace FileCommands

} // namespace corvane
