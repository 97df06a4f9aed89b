#pragma once

#include "app/state/AppServices.h"
#include "app/state/FilePanels.h"
#include "app/state/ImportFlowStore.h"
#include "app/state/LichessStudyImporter.h"
#include "app/state/PackFlow.h"
#include "app/state/SessionsStore.h"
#include "app/state/UIFlagsStore.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryFileImport.h"
#include "core/session/GameSession.h"
#include "core/studies/ExerciseImporter.h"
#include "core/studies/StudiesStore.h"

#include "chess/Piece.h"
#include "chess/Position.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The document is the file at `path` (a study entry's file).
bool showsFile(const GameDocument& document, const QString& path);

// The one application state: the stores every window, menu and operation
// reads and writes, the two study stores and the game library. Main thread only.
class AppState : public QObject {
    Q_OBJECT
  public:
    // Whether the library is read before the constructor returns, or off the
    // UI thread so that the first window need not wait for it.
    enum class LibraryLoading { now, inBackground };
    // Builds the stores on the data folder and reads what the disk holds:
    // both study folders are listed and the library is loaded. Never fails;
    // a folder that cannot be made is left to the stores' own reads and writes.
    explicit AppState(QObject* parent = nullptr, LibraryLoading loading = LibraryLoading::now);
    ~AppState() override;

    UIFlagsStore& ui() { return ui_; }
    ImportFlowStore& importFlow() { return importFlow_; }
    SessionsStore& sessionsStore() { return sessionsStore_; }
    StudiesStore& studiesStore() { return studiesStore_; }
    // Exercises are studies in their own folder; their positions are never indexed.
    StudiesStore& exercisesStore() { return exercisesStore_; }
    GameLibrary& gameLibrary() { return gameLibrary_; }

    // The services the state and the windows built on it use; set once after
    // construction, before any window.
    const AppServices& services() const { return services_; }
    void setServices(AppServices services) { services_ = std::move(services); }
    // The services' settings, else the state's own over the same stored
    // values (it announces only its own writes).
    Settings& settings() { return services_.settings ? *services_.settings : ownSettings_; }
    // Every finished analysis files its game in this state's library.
    AnalysisRunServices analysisRunServices();
    // What each game opened here is given.
    SessionServices sessionServices();

    // The study whose snapshots sheet is open. Entries compare by id: writing
    // the same study again notifies nobody.
    const std::optional<StudyEntry>& studySnapshotsEntry() const { return studySnapshotsEntry_; }
    void setStudySnapshotsEntry(const std::optional<StudyEntry>& entry);

    // What the window roots bind their sheets and alerts to.
    void setErrorMessage(const std::optional<QString>& message) { ui_.setErrorMessage(message); }
    bool showError() const { return ui_.showError(); }
    void setShowError(bool show) { ui_.setShowError(show); }
    bool showKeyboardShortcuts() const { return ui_.showKeyboardShortcuts(); }
    void setShowKeyboardShortcuts(bool show) { ui_.setShowKeyboardShortcuts(show); }
    bool showBatchQueue() const { return ui_.showBatchQueue(); }
    void setShowBatchQueue(bool show) { ui_.setShowBatchQueue(show); }
    bool showNewStudyPrompt() const { return ui_.showNewStudyPrompt(); }
    void setShowNewStudyPrompt(bool show) { ui_.setShowNewStudyPrompt(show); }
    bool showOpenGameURL() const { return ui_.showOpenGameURL(); }
    void setShowOpenGameURL(bool show) { ui_.setShowOpenGameURL(show); }
    bool showRepertoireStats() const { return ui_.showRepertoireStats(); }
    void setShowRepertoireStats(bool show) { ui_.setShowRepertoireStats(show); }
    bool showImportLichessStudy() const { return ui_.showImportLichessStudy(); }
    void setShowImportLichessStudy(bool show) { ui_.setShowImportLichessStudy(show); }
    bool showGamePicker() const { return importFlow_.showGamePicker(); }
    void setShowGamePicker(bool show) { importFlow_.setShowGamePicker(show); }
    // Files with more games than this open their first game without offering the picker.
    static constexpr int gamePickerLimit = LibraryFileImport::keptDocuments;
    // The picker's choice: the game's open session comes forward, else it opens; the picker goes.
    void pickGame(const std::shared_ptr<GameDocument>& document);

    // The modal panels the operations ask; tests replace them.
    struct Panels {
        std::function<std::optional<QString>()> openPGN;
        // (title, suggested name, extension) → the chosen path.
        std::function<std::optional<QString>(const QString&, const QString&, const QString&)> save;
        // A PGN file or a folder to read from, asked with the wording.
        std::function<std::optional<QString>(const OpenPanelWording&)> openPGNWith;
        std::function<std::optional<QString>(const OpenPanelWording&)> openFolder;
        // One pack file to install.
        std::function<std::optional<QString>()> openPack;
    };
    Panels& panels() { return panels_; }

    // ---- Sessions ---------------------------------------------------------
    // Adds a session for the document, focuses it and brings its window forward.
    GameSession* openDocument(std::shared_ptr<GameDocument> document);
    // Records the game among the recent items first, then shows it: in the
    // focused session when that shows the game's address, else in a new one
    // with live analysis on. A ply from 1 (with its variation path) moves to
    // that move when the tree has it; `atParent`, to the position before it. A
    // PGN that does not read raises the alert.
    GameSession* openLibraryGame(const LibraryGame& game, qint64 ply = 0,
                                 const std::optional<QString>& variationPath = std::nullopt,
                                 bool atParent = false);
    void revealFocusedSession();
    // Moves the focus and the live analysis: the others pause, this one resumes.
    void focusSession(const QUuid& id);
    // Closes at once when nothing is unsaved, else asks through the sessions store.
    void requestCloseSession(const QUuid& id);
    // Quitting may go ahead when no game holds unsaved changes; otherwise the
    // first such game asks what to do with them, and quitting waits.
    bool readyToQuit();
    // "Quitter": `quitConfirmed` at once when nothing is unsaved; otherwise
    // each unsaved game asks in turn, and once every answer has closed its
    // game (saved or not), `quitConfirmed` follows. "Annuler", or a save that
    // fails, keeps everything open and ends the request.
    void requestQuit();
    void closeSession(const QUuid& id);
    void closeAllSessions();
    // A new game from the position, opened in a session.
    void openCustomPosition(const chess::Position& position);
    // The French description of a failure of the PGN reader, a file or an import.
    static QString errorText(const std::exception& error);
    // Writes a modified study to its store; true when nothing failed.
    bool saveModifiedStudy(GameSession& session);
    // The side a study is played from: its "StudyColor" tag, else its branchings.
    static std::optional<chess::Color> studyColor(const GameDocument& document);

    // ---- Studies ----------------------------------------------------------
    // Shows the study: in the focused session when it shows that very file
    // (nothing is read), else in a new session on the file read afresh. A
    // ply (with its variation path) moves the session to that move when the
    // tree has it; `atParent`, to the position before it. An unreadable file
    // raises the error alert.
    void openStudy(const StudyEntry& entry, std::optional<qint64> ply = std::nullopt,
                   const std::optional<QString>& variationPath = std::nullopt, bool atParent = false);
    // Writes a new empty study into the studies folder and opens it; a failed
    // write raises the error alert and opens nothing.
    void createStudy(const QString& title);
    // Deletes the study from the studies store, then closes every session
    // showing its file, so none writes it back later. A failure of the store
    // is thrown and closes nothing.
    void deleteStudy(const StudyEntry& entry);
    // The exercises store for a file lying directly in its folder; the
    // studies store for every other document, one without a file included.
    static StudiesStore& storeForDocument(const GameDocument& document, StudiesStore& studies,
                                          StudiesStore& exercises);

    // ---- Studies from files, games and lines --------------------------------
    using ColorOverrides = QHash<QUuid, std::optional<chess::Color>>;
    // Asks for a PGN file and leaves its games, as a preview, in
    // `ui().studyFileImportPreview` for the import sheet. An unreadable file
    // or one without games raises the error alert.
    void chooseStudyFileToImport();
    // Who tells the user how many studies an import made.
    enum class ImportCount { toast, shownByCaller };
    // One study per chapter that reads and writes; gives their number. The
    // override of a chapter, when present, wins over its detected colour. A
    // caller that shows the count leaves the toast to the chapters left out
    // and to an import that made none.
    int importStudies(const LichessStudyImporter::Preview& preview, const ColorOverrides& overrides,
                      ImportCount told = ImportCount::toast);
    // A new folder named after the study when the import has several chapters
    // or any folder path, else none.
    std::optional<QUuid> studyImportRootFolder(const LichessStudyImporter::Preview& preview);
    // Writes a copy of the focused game as a new study, which is not opened.
    void saveFocusedGameAsStudy();
    // "Étude · White vs Black", or "Étude importée" without names.
    static QString studyTitleForGame(const GameDocument& document);
    // Grafts moves 0…lastIndex, played from `start`, where that position
    // occurs in the study, and writes the study. A session showing the study
    // gets the line in its own document, which is the one written.
    void addLineToRepertoire(const QStringList& moves, int lastIndex, const chess::Position& start,
                             const StudyEntry& study);
    // Pre-order, from `node` itself.
    static MoveNode::Ptr nodeWithPositionKey(const QString& key, const MoveNode::Ptr& node);
    // The focused document is a study with a file the studies store lists.
    bool focusedStudyIsInStore() const;
    // Opens the snapshots of the focused document's study, when the studies store lists its file.
    void showFocusedStudySnapshots();
    // Before a snapshot replaces the study's file: what its windows hold
    // unsaved is written first, so that the automatic snapshot keeps it.
    void saveStudyBeforeRestore(const StudyEntry& entry);
    // After a snapshot replaced the study's file: the store lists it again and
    // every game on that file takes the restored content, clean, so that none
    // writes its old content back; a drill goes on over the tree it began
    // with. Gives how many games show it now. A file that no longer reads
    // closes them instead, with a word.
    int takeRestoredStudy(const StudyEntry& entry);

    // ---- Game files -------------------------------------------------------
    // Reads the games of a PGN file, adds them to the library and opens the
    // first. A failure is told on `origin`'s window while it is on screen.
    void openPGNFile(const QString& path, QWidget* origin = nullptr);
    // Asks for a PGN file and adds its games to the library, opening none.
    void importPGNFileToLibrary();
    // Adds the games the library does not hold yet, and says how many when there are some.
    void importToLibrary(const std::vector<std::shared_ptr<GameDocument>>& documents);
    // The reading of PGN files into the library, off the UI thread.
    LibraryFileImport& fileImport() { return fileImport_; }
    void exportGames(const QList<LibraryGame>& games);
    void exportStudies(const std::vector<StudyEntry>& entries, const std::optional<QString>& proposedName,
                       const std::optional<QString>& studyName, const QHash<QUuid, QString>& folderPaths,
                       bool exercises);
    static std::optional<QDateTime> parsePGNDate(const QString& text);
    // The suggested file name of a studies export, without its extension.
    static QString studyExportFileName(const std::optional<QString>& proposedName,
                                       const std::vector<StudyEntry>& entries, bool exercises);

    // ---- Exercises ----------------------------------------------------------
    // One exercise file in "Exercices": the position as its set-up, no move.
    // Failures are error toasts and give none; the file name is made from the
    // title cleaned as the importer cleans.
    std::optional<StudyEntry> createExercise(const QString& fen, const QString& title,
                                             const std::optional<QUuid>& folderID, bool openAfter);
    // Each lot whose import was cut, as the store found it when it opened, said in one toast.
    void tellInterruptedExerciseLots();
    // The focused game's current position, titled after its players, not opened.
    void createExerciseFromFocusedPosition();
    // Each import files its exercises under a new folder named after the
    // source (or completes the lot an import of it left cut) and tells how it
    // went. The source is read and the files written off the UI thread, with
    // `ui().exerciseImportProgress` set until all is settled; `imported` gets
    // the outcome on the UI thread, none when nothing could be imported. One
    // import at a time: another asked meanwhile is refused and said.
    using ExercisesImported = std::function<void(const std::optional<ExerciseImporter::Result>&)>;
    void importExercisesFromFolder(const QString& folderPath, ExercisesImported imported = {});
    void importExercisesFromFile(const QString& filePath, ExercisesImported imported = {});
    // The same after asking for the file or folder; nothing when cancelled.
    void chooseExercisesFileToImport(ExercisesImported imported = {});
    void chooseExercisesFolderToImport(ExercisesImported imported = {});
    void openExercise(const StudyEntry& entry);
    // The "Theme" tag; none when the file does not read or has none.
    std::optional<QString> exerciseTheme(const StudyEntry& entry);
    // A blank theme removes the tag.
    void setExerciseTheme(const StudyEntry& entry, const QString& theme);
    // A blank title, or the same one, changes nothing.
    void renameExercise(const StudyEntry& entry, const QString& title);
    // Only the index changes: files and open sessions stay as they are.
    void moveExercises(const QList<QUuid>& ids, const std::optional<QUuid>& folderID);
    // A folder with its sub-folders; none gives the exercises in no folder.
    std::vector<StudyEntry> exercisesInFolder(const std::optional<QUuid>& folderID) const;
    // Its file reads and its start has a move to find.
    bool exerciseHasSolution(const StudyEntry& entry);
    // Those whose file does not read or whose start has no move, in exercise order.
    std::vector<StudyEntry> exercisesWithoutSolution(const std::optional<QUuid>& folderID);
    // The focused session (else the last) closes first when it shows a deleted file.
    void deleteExercises(const std::vector<StudyEntry>& entries);

    // ---- Packs ----------------------------------------------------------------
    // Every folder the composer can show, by id: study and exercise folders as
    // their whole path ("A / B"), library folders by their own name.
    QHash<QUuid, QString> packFolderNames();
    // The summaries of the studies and exercises whose list metadata is current.
    QHash<QUuid, PackComposerStudyMeta> packStudyMetas();
    // Asks for a pack file and reads it.
    void openPackPanel();
    // Reads, checks and plans the pack file off the UI thread, the install
    // window asked for at once to show the reading (`packReadInProgress`),
    // then gives it the plan. A later pack replaces one still being read.
    // Every failure raises the error alert and changes no plan. Packs opened
    // during an install wait for its end, then are offered one after the
    // other. The alert stands over `origin`, the window that asked, while it
    // is on screen.
    void readPackFile(const QUrl& url, QWidget* origin = nullptr);
    // The first pack that waited for an install to end, read now; nothing
    // while an install, a read or a plan is on the way, and not before every
    // alert is read.
    void offerWaitingPack();
    // The install window's "Annuler": no plan, and the next waiting pack offered.
    void cancelPackInstall();
    // The window that asked for the last pack read.
    QWidget* packOrigin() const { return packOrigin_; }
    // The marked copies and the content hashes of every readable study,
    // exercise and library game; a file that is not UTF-8 counts as absent.
    PackLocalState collectPackLocalState();
    // What collectPackLocalState reads, taken on the UI thread for another.
    PackLocalSources packLocalSources() const;
    // One game item through the library's own import; false when its text
    // does not read. A game the library already holds is no failure.
    bool installPackGame(const QString& markedPGN, const PackItem& item, const QHash<QUuid, QUuid>& tagMap);

    // ---- Games from links ---------------------------------------------------
    // None when the game opened, else the French message its caller shows.
    using OpenURLCompletion = std::function<void(std::optional<QString> message)>;
    // Fetches the game of a pasted address and opens it in a new session, its
    // Site and source set to the text as pasted; the recent online games keep
    // it trimmed. `done` runs once, on the UI thread; a failure changes nothing.
    void openGameFromURL(const QString& text, OpenURLCompletion done);
    // The focused game's Link, else its Site unless "?".
    static std::optional<QString> gameAddress(const GameDocument& document);
    // A focused Chess.com game whose main line has no clock time yet.
    bool canRefreshChessComClocks() const;
    // Fetches the focused Chess.com game again; with clock times, its library
    // copy takes the new text and it opens in a new session. Each outcome is
    // a toast; `done` runs once the answer is handled.
    void refreshChessComClocks(std::function<void()> done = {});

  signals:
    void studySnapshotsEntryChanged();
    // Every game is saved or given up: the application may end.
    void quitConfirmed();
    // What the state asks of the windows; the navigator follows.
    void sessionWindowRequested(const QUuid& id);
    void sessionWindowDismissed(const QUuid& id);
    void sourceZoneForgotten(const QUuid& id);
    // The main window's games browser, as an opening drill leaves it.
    void gamesBrowserRequested();
    // The main window's exercises, as an exercise session leaves it.
    void exercisesBrowserRequested();
    // A pack was planned: the install window shows it.
    void packInstallWindowRequested();
    // A pack export ended by its form's cancel or by a written file: the
    // composer window, if open, goes.
    void packComposerCloseRequested();

  private:
    void resumeQuit();
    void finishFileImport(const LibraryFileImport::Outcome& outcome);
    // A file of several games offers the picker over the first one, opened.
    void offerGamePicker(const LibraryFileImport::Outcome& outcome);
    // The steps of openDocument.
    void orientBoard(GameSession& session);
    void startAnalysis(GameSession& session);
    void queueBatchAnalysis(GameSession& session);
    // Pauses the live analysis of every other session and resumes this one's.
    void moveLiveAnalysisTo(GameSession& target);
    // A new session on the document, its cached analysis loaded; focused and revealed.
    GameSession* addSession(std::shared_ptr<GameDocument> document, bool liveAnalysis);
    void applyRefreshedClocks(const QString& address, const std::optional<QString>& pgn);

    UIFlagsStore ui_;
    SessionsStore sessionsStore_;
    // The unsaved game whose answer a "Quitter" waits for.
    std::optional<QUuid> quitWaitsFor_;
    ImportFlowStore importFlow_;
    StudiesStore studiesStore_;
    StudiesStore exercisesStore_;
    GameLibrary gameLibrary_;
    LibraryFileImport fileImport_{gameLibrary_};
    std::optional<StudyEntry> studySnapshotsEntry_;
    // The pack opened during an install, and the count of packs read: only the last read's plan is shown.
    struct WaitingPack {
        QUrl url;
        QPointer<QWidget> origin;
    };
    // After the packs already waiting, and offered when nothing else is.
    void waitForTurn(const QUrl& url, QWidget* origin);
    // Opened during an install, in the order they came.
    QList<WaitingPack> packsWaiting_;
    QMetaObject::Connection packOfferAfterAlerts_;
    QPointer<QWidget> packOrigin_; // the window that asked for the pack being read
    quint64 packReads_ = 0;
    Panels panels_;
    AppServices services_;
    Settings ownSettings_;
};

} // namespace corvane
