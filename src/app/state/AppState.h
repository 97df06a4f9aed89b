#pragma once

#include "app/state/ImportFlowStore.h"
#include "app/state/SessionsStore.h"
#include "app/state/UIFlagsStore.h"
#include "core/library/LibraryGame.h"
#include "core/studies/StudyEntry.h"

#include "chess/Piece.h"
#include "chess/Position.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class GameLibrary;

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
    // Made and loaded on first use unless one was given.
    GameLibrary& gameLibrary();
    void useGameLibrary(std::unique_ptr<GameLibrary> library);

    // What the state asks of the windows; the navigator installs it.
    struct WindowRouter {
        std::function<void(const QUuid&)> showSessionWindow;
        std::function<void(const QUuid&)> closeSessionWindow;
        std::function<void(const QUuid&)> forgetSourceZone;
    };
    void setWindowRouter(WindowRouter router) { router_ = std::move(router); }

    // The modal panels the operations ask; tests replace them.
    struct Panels {
        std::function<std::optional<QString>()> openPGN;
        // (title, suggested name, extension) → the chosen path.
        std::function<std::optional<QString>(const QString&, const QString&, const QString&)> save;
    };
    Panels& panels() { return panels_; }

    // ---- Sessions ---------------------------------------------------------
    // Adds a session for the document, focuses it and brings its window forward.
    GameSession* openDocument(std::shared_ptr<GameDocument> document);
    void revealFocusedSession();
    // Moves the focus and the live analysis: the others pause, this one resumes.
    void focusSession(const QUuid& id);
    // Closes at once when nothing is unsaved, else asks through the sessions store.
    void requestCloseSession(const QUuid& id);
    void closeSession(const QUuid& id);
    void closeAllSessions();
    // A new game from the position, opened in a session.
    void openCustomPosition(const chess::Position& position);
    // Writes a modified study to its store; true when nothing failed.
    bool saveModifiedStudy(GameSession& session);
    // The side a study is played from: its "StudyColor" tag, else its branchings.
    static std::optional<chess::Color> studyColor(const GameDocument& document);

    // ---- Game files -------------------------------------------------------
    // Reads the games of a PGN file, adds them to the library and opens the first.
    void openPGNFile(const QString& path);
    // Asks for a PGN file and adds its games to the library, opening none.
    void importPGNFileToLibrary();
    void importToLibrary(const std::vector<std::shared_ptr<GameDocument>>& documents);
    void exportGames(const QList<LibraryGame>& games);
    void exportStudies(const std::vector<StudyEntry>& entries, const std::optional<QString>& proposedName,
                       const std::optional<QString>& studyName, const QHash<QUuid, QString>& folderPaths,
                       bool exercises);
    static std::optional<QDateTime> parsePGNDate(const QString& text);
    // The suggested file name of a studies export, without its extension.
    static QString studyExportFileName(const std::optional<QString>& proposedName,
                                       const std::vector<StudyEntry>& entries, bool exercises);

  private:
    // Pauses the live analysis of every other session and resumes this one's.
    void moveLiveAnalysisTo(GameSession& target);

    UIFlagsStore ui_;
    ImportFlowStore importFlow_;
    SessionsStore sessionsStore_;
    std::unique_ptr<GameLibrary> gameLibrary_;
    WindowRouter router_;
    Panels panels_;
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
