/*
 * Opens, focuses, saves and closes game sessions, and moves games and studies between files, the
 * library and the study stores. openDocument() is where a new session is made: it turns the board,
 * starts the analysis, queues the batch run and hands the session to the sessions store. Closing
 * and quitting share the pending-close id of that store, whose change brings a waiting quit back
 * through resumeQuit(). File imports end in finishFileImport(), which reports, journals and opens
 * the first game. Windows are asked for by signals, and file panels are reached through
 * replaceable functions in panels_.
 */
#include "app/state/AppState.h"
#include "core/util/CountText.h"

#include <utility>

#include "app/state/FileCommands.h"
#include "app/state/FilePanels.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/library/VariationPath.h"
#include "core/model/BoardOrientationRule.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"

#include "chess/San.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace corvane {

namespace {

// Two line feeds between the texts of an export, so that a text without a closing newline is still
// followed by an empty line.
const QString exportSeparator = QStringLiteral("\n\n");

void toastImported(qsizetype count) {
    showToast(countText(count, u"partie importée", u"parties importées"), ToastLevel::success,
              QStringLiteral("folder.badge.plus"), 3);
}

// Picks the message from the dynamic type: the three import errors carry a text of their own, and
// any other exception gives its what(), read as UTF-8.
QString importErrorText(const std::exception& error) {
    if (const auto* e = dynamic_cast<const PGNDocumentImportError*>(&error))
        return e->errorDescription();
    if (const auto* e = dynamic_cast<const PGNFileError*>(&error))
        return e->message();
    if (const auto* e = dynamic_cast<const LichessStudyImporter::ImportError*>(&error))
        return e->description();
    return QString::fromUtf8(error.what());
}

// Asks a whole-game run of the session to end; the coordinator stops it on its own.
void cancelBatch(GameSession& session) {
    session.analysisVM().coordinator().cancelBatch();
}

} // namespace

// The signals are connected before the library starts loading, so the end of a background load
// finds its handler in place. With inBackground the constructor may return before the games are
// there; otherwise they are loaded, checked and backfilled before it returns.
AppState::AppState(QObject* parent, LibraryLoading loading)
    : QObject(parent), studiesStore_(std::nullopt, true),
      exercisesStore_(QDir(appDataDirectory()).filePath(QStringLiteral("Exercices")), false) {
    // The folder is ensured first so that reload() has one to read.
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_}) {
        store->ensureFolder();
        store->reload();
    }
    tellInterruptedExerciseLots();
    // Fires on each change of the pending id, also when readyToQuit() sets it. Only a cleared id
    // while a quit is waiting matters here.
    connect(&sessionsStore_, &SessionsStore::pendingCloseSessionIDChanged, this, [this] {
        // Answered. The close guard finishes its own work first.
        if (quitWaitsFor_ && !sessionsStore_.pendingCloseSessionID())
            QMetaObject::invokeMethod(this, &AppState::resumeQuit, Qt::QueuedConnection);
    });
    connect(&fileImport_, &LibraryFileImport::finished, this, &AppState::finishFileImport);
    // In a turn of its own: the games' arrival has held the UI thread long enough.
    connect(&gameLibrary_, &GameLibrary::loaded, this, [this] {
        QTimer::singleShot(0, this, [this] { AnalysisCache::backfillAnalyzedGames(gameLibrary_.games()); });
    });
    if (loading == LibraryLoading::inBackground) {
        gameLibrary_.loadInBackground();
    } else {
        gameLibrary_.load();
        gameLibrary_.checkOrphanAnalyses();
        gameLibrary_.backfillDates();
        AnalysisCache::backfillAnalyzedGames(gameLibrary_.games());
    }
    // The real panels are defaults that can be replaced. Where the code below asks for a PGN file
    // or a save path, an empty function counts as a cancelled panel.
    panels_.openPGN = [] { return presentOpenPGNPanel(); };
    panels_.save = [](const QString& title, const QString& name, const QString& extension) {
        return presentSavePanel(title, name, extension);
    };
    panels_.openPGNWith = [](const OpenPanelWording& wording) { return presentOpenPGNPanel(wording); };
    panels_.openFolder = [](const OpenPanelWording& wording) { return presentOpenFolderPanel(wording); };
    panels_.openPack = [] { return presentOpenPackPanel(); };
}

AppState::~AppState() = default;

// Built anew on each call, so a session gets the services as they stand when it is opened.
AnalysisRunServices AppState::analysisRunServices() {
    return {.library = &gameLibrary_,
            .status = services_.libraryAnalysisStatus,
            .batchQueue = services_.batchQueue};
}

SessionServices AppState::sessionServices() {
    return {.settings = &settings(), .shortcuts = services_.shortcuts, .analysisRun = analysisRunServices()};
}

// ---- Sessions -------------------------------------------------------------------------

GameSession* AppState::openDocument(std::shared_ptr<GameDocument> document) {
    auto session = std::make_shared<GameSession>(std::move(document), sessionServices());
    // The session is set up before the store learns of it, so whatever reacts to add() finds the
    // board turned and the analysis attached.
    orientBoard(*session);
    startAnalysis(*session);
    queueBatchAnalysis(*session);
    // The store takes over ownership on the next line. The object itself does not move, so this
    // pointer stays good for as long as the session is kept.
    GameSession* raw = session.get();
    sessionsStore_.add(std::move(session));
    // The focus moved as when a window takes it: the session that had it pauses.
    moveLiveAnalysisTo(*raw);
    revealFocusedSession();
    return raw;
}

// Both tests can only turn the board to Black's side; neither turns it back. A study is tested for
// its colour even when the player names gave no reason to flip.
void AppState::orientBoard(GameSession& session) {
    const GameDocument& doc = session.document();
    const GameTags& tags = doc.tags();
    const QSet<QString> myNames =
        services_.onlineAccounts ? services_.onlineAccounts->normalizedUsernames() : QSet<QString>();
    if (BoardOrientationRule::shouldFlip(tags.white, tags.black, doc.viewerUsername(), myNames))
        session.gameVM().setBoardFlipped(true);
    if (doc.isStudy() && studyColor(doc) == chess::Color::black)
        session.gameVM().setBoardFlipped(true);
}

// Has to run before queueBatchAnalysis(), which looks at the annotations: the cached analysis is
// asked for here.
void AppState::startAnalysis(GameSession& session) {
    GameDocument& doc = session.document();
    AnalysisViewModel& analysis = session.analysisVM();
    // The model analyses this document from the start, not only once a result loads.
    analysis.setCurrentDocument(&doc);
    analysis.loadCachedAnalysis(doc, false);
    analysis.setLiveAnalysis(true, doc.currentNode());
}

void AppState::queueBatchAnalysis(GameSession& session) {
    BatchAnalysisQueue* queue = services_.batchQueue;
    if (!queue)
        return;
    const GameDocument& doc = session.document();
    // A game waiting in the queue takes its place back with its new document.
    if (queue->queuePosition(doc))
        queue->enqueue(session.sharedDocument(), false);
    // Off by default. When on, it takes only a game that has moves, is no study and shows no
    // annotations at this point.
    const bool autoOnOpen = settings().boolean(QStringLiteral("analysis.autoOnOpen"), false);
    if (autoOnOpen && !doc.isStudy() && !doc.mainLine().empty() &&
        session.analysisVM().annotations().isEmpty())
        queue->enqueue(session.sharedDocument(), false);
}

void AppState::revealFocusedSession() {
    GameSession* focused = sessionsStore_.focusedSession();
    if (focused)
        emit sessionWindowRequested(focused->id());
}

void AppState::focusSession(const QUuid& id) {
    GameSession* target = sessionsStore_.session(id);
    // An unknown id, or the session that already has the focus, changes nothing, so activating one
    // window repeatedly does not restart its analysis.
    if (!target || sessionsStore_.focusedSessionID() == id)
        return;
    sessionsStore_.setFocusedSessionID(id);
    moveLiveAnalysisTo(*target);
}

// Pauses live analysis in the other sessions and resumes it in the target. The suspended flag is
// the memory of this: only a session carrying it is restarted, so one whose live analysis was off
// when it lost the focus stays off when it gets it back.
void AppState::moveLiveAnalysisTo(GameSession& target) {
    for (const auto& other : sessionsStore_.sessions()) {
        if (other.get() == &target)
            continue;
        AnalysisViewModel& analysis = other->analysisVM();
        GameDocument* doc = analysis.currentDocument();
        if (!analysis.liveAnalysisEnabled() || !doc)
            continue;
        // The flag tells this pause from a plain stop and is what the resume below looks for.
        // Sessions already off were skipped above, so they do not get it.
        analysis.setLiveSuspendedForBackground(true);
        analysis.setLiveAnalysis(false, doc->currentNode());
    }
    AnalysisViewModel& analysis = target.analysisVM();
    if (analysis.liveSuspendedForBackground()) {
        analysis.setLiveSuspendedForBackground(false);
        analysis.setLiveAnalysis(true, target.document().currentNode());
    }
}

// A modified study is saved without a question, and the dirty flag is read only after that. A
// clean document closes at once. One that is still dirty, as a changed ordinary game is, stays
// open while the question is put through the pending id.
void AppState::requestCloseSession(const QUuid& id) {
    GameSession* session = sessionsStore_.session(id);
    if (!session)
        return;
    saveModifiedStudy(*session);
    if (!session->document().isDirty())
        closeSession(id);
    else
        sessionsStore_.setPendingCloseSessionID(id);
}

// Stops at the first session that still has unsaved changes, so one question is open at a time.
// With three sessions and a changed game in the second, the third is not looked at until the quit
// is tried again.
bool AppState::readyToQuit() {
    for (const auto& session : sessionsStore_.sessions()) {
        saveModifiedStudy(*session);
        if (session->document().isDirty()) {
            emit sessionWindowRequested(session->id());
            sessionsStore_.setPendingCloseSessionID(session->id());
            return false;
        }
    }
    return true;
}

void AppState::requestQuit() {
    // Cleared first because readyToQuit() sets the pending id, which can fire the constructor's
    // handler; a value left from an earlier attempt must not count for this one. It is set again
    // only when a session has to be asked about.
    quitWaitsFor_.reset();
    if (readyToQuit()) {
        emit quitConfirmed();
        return;
    }
    quitWaitsFor_ = sessionsStore_.pendingCloseSessionID();
}

// Runs a turn after the pending id was cleared, so both conditions are tested again: another
// question may have come up in between, or the wait may be over already.
void AppState::resumeQuit() {
    if (!quitWaitsFor_ || sessionsStore_.pendingCloseSessionID())
        return;
    // The wait is emptied before the answer is looked at. A session that is still open therefore
    // ends the quit, while a closed one leads to a fresh requestQuit(), which goes on to the next
    // modified session.
    const QUuid answered = *std::exchange(quitWaitsFor_, std::nullopt);
    // Still open: the answer was "Annuler", or the save failed.
    if (sessionsStore_.session(answered))
        return;
    requestQuit();
}

// Winds the session down while it is still in the store, then removes it, and only afterwards
// tells the listeners. An unknown id skips the first part, but the removal and both signals still
// take place.
void AppState::closeSession(const QUuid& id) {
    if (GameSession* session = sessionsStore_.session(id)) {
        session->analysisVM().stopLiveAnalysis();
        cancelBatch(*session);
        session->document().undoManager().removeAllActions();
    }
    sessionsStore_.remove(id);
    emit sourceZoneForgotten(id);
    emit sessionWindowDismissed(id);
    // The session the focus falls to resumes as on a change of focus.
    if (GameSession* focused = sessionsStore_.focusedSession()) {
        // focusSession() returns early for the id that already has the focus. When the store has
        // moved the focus by itself, the analysis is therefore resumed directly.
        if (sessionsStore_.focusedSessionID() == focused->id())
            moveLiveAnalysisTo(*focused);
        else
            focusSession(focused->id());
    }
}

// Unlike requestCloseSession(), this asks nothing: modified studies are saved, and a modified
// ordinary game closes with its session. The signals go out while the sessions are still in the
// store, the reverse of the order in closeSession().
void AppState::closeAllSessions() {
    std::vector<QUuid> ids;
    for (const auto& s : sessionsStore_.sessions()) {
        saveModifiedStudy(*s);
        s->analysisVM().stopLiveAnalysis();
        cancelBatch(*s);
        s->document().undoManager().removeAllActions();
        ids.push_back(s->id());
    }
    for (const QUuid& id : ids) {
        emit sourceZoneForgotten(id);
        emit sessionWindowDismissed(id);
    }
    sessionsStore_.removeAll();
}

void AppState::openCustomPosition(const chess::Position& position) {
    GameTags tags;
    tags.event = QStringLiteral("Position personnalisée");
    // The PGN standard pairs these two tags: SetUp "1" announces that the game starts from the
    // position in FEN instead of the usual one.
    tags.other.insert(QStringLiteral("FEN"), QString::fromStdString(position.fen()));
    tags.other.insert(QStringLiteral("SetUp"), QStringLiteral("1"));
    openDocument(std::make_shared<GameDocument>(position, std::move(tags)));
}

QString AppState::errorText(const std::exception& error) {
    return importErrorText(error);
}

// True does not mean that the document is clean: a modified ordinary game gives true as well,
// untouched. Callers that need to know read isDirty() afterwards. False comes only from a failed
// write, which has already been reported by a toast.
bool AppState::saveModifiedStudy(GameSession& session) {
    GameDocument& doc = session.document();
    if (!doc.isStudy() || !doc.isDirty())
        return true;
    // A scratch study is not written at all; marking it clean lets the close and quit paths pass
    // it without a question.
    if (doc.isScratch()) {
        doc.markClean();
        return true;
    }
    StudiesStore& store = storeForDocument(doc, studiesStore_, exercisesStore_);
    try {
        store.save(doc, true);
    } catch (const std::exception& error) {
        toastError(QStringLiteral("Étude NON enregistrée : ") + importErrorText(error));
        return false;
    }
    return true;
}

// The StudyColor tag wins, in any letter case: "White" and "white" both give white. Without the
// tag, or with some other value in it, the answer is left to RepertoireMatcher.
std::optional<chess::Color> AppState::studyColor(const GameDocument& document) {
    const auto it = document.tags().other.constFind(QStringLiteral("StudyColor"));
    if (it != document.tags().other.cend()) {
        const QString value = it->toLower();
        if (value == u"white")
            return chess::Color::white;
        if (value == u"black")
            return chess::Color::black;
    }
    return RepertoireMatcher::detectStudyColor(document);
}

// ---- Studies ------------------------------------------------------------------------

bool showsFile(const GameDocument& document, const QString& path) {
    // Both paths are made absolute and cleaned, so "a/../b.pgn" and "b.pgn" match. The comparison
    // is on the text, and links are not followed. A document without a URL, or with a remote one,
    // matches nothing.
    const std::optional<QUrl>& url = document.fileURL();
    return url && url->isLocalFile() &&
           QDir::cleanPath(QFileInfo(url->toLocalFile()).absoluteFilePath()) ==
               QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Reuses the focused session when it already shows the entry; a study shown only in another
// session gets a new one. Without a ply the study is just opened. atParent steps back one move, to
// the position before it, except at the root, which has no parent.
void AppState::openStudy(const StudyEntry& entry, std::optional<qint64> ply,
                         const std::optional<QString>& variationPath, bool atParent) {
    GameSession* session = sessionsStore_.focusedSession();
    if (!session || !showsFile(session->document(), entry.fileURL)) {
        std::shared_ptr<GameDocument> document;
        try {
            document = studiesStore_.parseStudyFile(entry);
        } catch (const std::exception& error) {
            ui_.presentError(importErrorText(error));
            return;
        }
        session = openDocument(std::move(document));
    }
    if (!ply)
        return;
    // When the path does not lead to a node, the study stays open at its present position.
    MoveNode::Ptr node = VariationPath::resolve(session->document().root(), *ply, variationPath);
    if (node && atParent && node->parent())
        node = node->parent();
    if (node)
        session->gameVM().goToNode(node);
}

void AppState::createStudy(const QString& title) {
    // Saved before it is opened, so a study that cannot be written gets no session.
    std::shared_ptr<GameDocument> document = GameDocument::newStudy(title);
    try {
        studiesStore_.save(*document, true);
    } catch (const std::exception& error) {
        ui_.presentError(importErrorText(error));
        return;
    }
    openDocument(std::move(document));
}

void AppState::deleteStudy(const StudyEntry& entry) {
    studiesStore_.deleteStudy(entry);
    // The ids are gathered first because closeSession() removes from the list being walked.
    // Several sessions may show the same file.
    std::vector<QUuid> showing;
    for (const auto& session : sessionsStore_.sessions()) {
        if (showsFile(session->document(), entry.fileURL))
            showing.push_back(session->id());
    }
    for (const QUuid& id : showing)
        closeSession(id);
}

// Decides by where the file lies, not by the tags. The studies store is the default, also for a
// document that has no file yet.
StudiesStore& AppState::storeForDocument(const GameDocument& document, StudiesStore& studies,
                                         StudiesStore& exercises) {
    const std::optional<QUrl>& url = document.fileURL();
    if (url && url->isLocalFile() && exercises.holdsFile(url->toLocalFile()))
        return exercises;
    return studies;
}

// ---- Studies from files, games and lines ---------------------------------------------

namespace {

const QString studiesSymbol = QStringLiteral("books.vertical.fill");
const QString failureSymbol = QStringLiteral("xmark.octagon.fill");

void toastStudyFailure(const QString& message) {
    showToast(message, ToastLevel::error, failureSymbol, 5);
}

void toastStudySuccess(const QString& message) {
    showToast(message, ToastLevel::success, studiesSymbol, 3);
}

// The chapters that could not be imported, each named: none is dropped without a word.
QString notImportedText(const QStringList& titles) {
    QStringList quoted;
    for (const QString& title : titles)
        quoted << QStringLiteral("« ") + title + QStringLiteral(" »");
    return (titles.size() == 1 ? QStringLiteral("non importée : ") : QStringLiteral("non importées : ")) +
           quoted.join(QStringLiteral(", "));
}

} // namespace

void AppState::chooseStudyFileToImport() {
    // Nothing is stored here: the parsed chapters only go into a preview, and importStudies() does
    // the writing when it is given one.
    const std::optional<QString> path = panels_.openPGN ? panels_.openPGN() : std::nullopt;
    if (!path)
        return;
    try {
        const auto documents = PGNDocumentImporter::importFile(QUrl::fromLocalFile(*path));
        ui_.setStudyFileImportPreview(
            LichessStudyImporter::previewFromDocuments(documents, QFileInfo(*path).completeBaseName()));
    } catch (const std::exception& error) {
        ui_.presentError(QStringLiteral("Échec de l'import : ") + importErrorText(error));
    }
}

// A single chapter without a folder path stays at the top level. Several chapters, or one with a
// path, get a folder named after the study, so two chapters without paths end up side by side in
// it.
std::optional<QUuid> AppState::studyImportRootFolder(const LichessStudyImporter::Preview& preview) {
    const bool anyPath =
        std::any_of(preview.chapters.cbegin(), preview.chapters.cend(),
                    [](const LichessStudyImporter::Chapter& c) { return c.folderPath.has_value(); });
    if (!anyPath && preview.chapters.size() <= 1)
        return std::nullopt;
    return studiesStore_.createFolder(preview.studyName, std::nullopt).id;
}

// Each chapter stands alone: one that cannot be parsed or saved is noted in failed, and the others
// go on. The result counts the chapters written.
int AppState::importStudies(const LichessStudyImporter::Preview& preview, const ColorOverrides& overrides,
                            ImportCount told) {
    const std::optional<QUuid> root = studyImportRootFolder(preview);
    int count = 0;
    QStringList failed;
    for (const LichessStudyImporter::Chapter& chapter : preview.chapters) {
        std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(chapter.pgn);
        if (!document) {
            failed << chapter.title;
            continue;
        }
        document->setEvent(chapter.title);
        const auto override = overrides.constFind(chapter.id);
        // An entry in overrides beats the detected colour. When no colour results, StudyColor is
        // removed below, so that a tag brought in by the PGN does not decide and studyColor()
        // falls back to detection.
        const std::optional<chess::Color> color =
            override != overrides.cend() ? *override : chapter.detectedColor;
        document->mutateTags([&](GameTags& tags) {
            tags.other.insert(QStringLiteral("Type"), QStringLiteral("Study"));
            if (color)
                tags.other.insert(QStringLiteral("StudyColor"), *color == chess::Color::white
                                                                    ? QStringLiteral("White")
                                                                    : QStringLiteral("Black"));
            else
                tags.other.remove(QStringLiteral("StudyColor"));
            // The store's organisation holds the placement from now on.
            tags.other.remove(QStringLiteral("StudyFolder"));
        });
        // Any link to the place the chapter came from is dropped before the save. The path that
        // save() returns is then used to find the new entry again.
        document->setFileURL(std::nullopt);
        QString written;
        try {
            written = studiesStore_.save(*document, true);
        } catch (const std::exception&) {
            failed << chapter.title;
            continue;
        }
        if (root) {
            const StudyEntry* entry = nullptr;
            for (const StudyEntry& e : studiesStore_.entries()) {
                if (QFileInfo(e.fileURL).absoluteFilePath() == QFileInfo(written).absoluteFilePath()) {
                    entry = &e;
                    break;
                }
            }
            if (entry) {
                // Copied before the calls below, which may alter the list that entry points into.
                const QUuid studyID = entry->id;
                // Empty parts are dropped, so "A//B" gives A, then B, below the root folder. If no
                // folder comes back, the study goes into the root folder itself.
                const QStringList parts =
                    chapter.folderPath.value_or(QString()).split(u'/', Qt::SkipEmptyParts);
                const std::optional<QUuid> destination = studiesStore_.ensureFolderPath(parts, root);
                studiesStore_.moveStudy(destination ? destination : root, studyID);
            }
        }
        ++count;
    }
    // Also reached with a preview that has no chapters. One general message is shown, and the
    // failed titles are not listed.
    if (count == 0) {
        toastStudyFailure(QStringLiteral("Aucune étude n'a pu être importée"));
        return 0;
    }
    const QString counted = countText(count, u"étude importée", u"études importées");
    // The wording depends on who reports the count. With one chapter "X" left out, the toast gives
    // the count followed by " — non importée : « X »"; when the caller shows the count, it is only
    // "Étude non importée : « X »". In that case a full success shows no toast.
    if (!failed.isEmpty()) {
        const QString leftOut = notImportedText(failed);
        showToast(told == ImportCount::shownByCaller
                      ? (failed.size() == 1 ? QStringLiteral("Étude ") : QStringLiteral("Études ")) + leftOut
                      : counted + QStringLiteral(" — ") + leftOut,
                  ToastLevel::warning, studiesSymbol, 5);
    } else if (told == ImportCount::toast) {
        toastStudySuccess(counted);
    }
    return count;
}

QString AppState::studyTitleForGame(const GameDocument& document) {
    // PGN writes "?" for an unknown name, so it counts as empty. White "?" and black "B" give
    // "Étude · ? vs B"; with both unknown the title is "Étude importée".
    const auto name = [](const QString& tag) { return tag == u"?" ? QString() : tag; };
    const QString white = name(document.tags().white);
    const QString black = name(document.tags().black);
    if (white.isEmpty() && black.isEmpty())
        return QStringLiteral("Étude importée");
    return QStringLiteral("Étude · ") + (white.isEmpty() ? QStringLiteral("?") : white) +
           QStringLiteral(" vs ") + (black.isEmpty() ? QStringLiteral("?") : black);
}

void AppState::saveFocusedGameAsStudy() {
    GameSession* session = sessionsStore_.focusedSession();
    if (!session)
        return;
    // A copy through the PGN text: the focused game is left as it is.
    std::shared_ptr<GameDocument> copy =
        PGNDocumentImporter::tryParse(PGNExporter::exportGame(session->document()));
    if (!copy) {
        toastStudyFailure(QStringLiteral("Impossible de créer l'étude depuis cette partie"));
        return;
    }
    const QString title = studyTitleForGame(*copy);
    copy->mutateTags([&](GameTags& tags) {
        tags.event = title;
        tags.other.insert(QStringLiteral("Type"), QStringLiteral("Study"));
    });
    // Dropped so that the save does not aim at a file the game came from.
    copy->setFileURL(std::nullopt);
    try {
        studiesStore_.save(*copy, true);
    } catch (const std::exception& error) {
        toastStudyFailure(QStringLiteral("Échec création étude : ") + importErrorText(error));
        return;
    }
    toastStudySuccess(QStringLiteral("Étude « ") + title + QStringLiteral(" » créée"));
}

MoveNode::Ptr AppState::nodeWithPositionKey(const QString& key, const MoveNode::Ptr& node) {
    // Iterative: a long study line must not run the stack out.
    std::vector<MoveNode::Ptr> stack{node};
    while (!stack.empty()) {
        MoveNode::Ptr current = std::move(stack.back());
        stack.pop_back();
        if (!current)
            continue;
        if (RepertoirePerformance::positionKey(current->position()) == key)
            return current;
        // Pushed in reverse so that the first child is popped first: its whole line is searched
        // before those of its siblings. When several lines reach the position, the first one in
        // that order is returned.
        const auto& children = current->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

// lastIndex is inclusive: 2 stands for the first three moves. The line is attached at the first
// node whose position matches start; moves already in the tree are followed, and the others are
// added behind them.
void AppState::addLineToRepertoire(const QStringList& moves, int lastIndex, const chess::Position& start,
                                   const StudyEntry& study) {
    if (moves.isEmpty() || lastIndex < 0 || lastIndex >= moves.size())
        return;
    // A session showing the study would later write its own copy over the
    // file: the line goes into that copy, which is the one written.
    GameSession* showing = nullptr;
    for (const auto& session : sessionsStore_.sessions()) {
        if (showsFile(session->document(), study.fileURL)) {
            showing = session.get();
            break;
        }
    }
    std::shared_ptr<GameDocument> parsed;
    if (!showing) {
        try {
            parsed = studiesStore_.parseStudyFile(study);
        } catch (const std::exception&) {
            toastStudyFailure(QStringLiteral("Impossible de charger l'étude"));
            return;
        }
    }
    // From here on both cases work on one document. parsed is filled whenever showing is null,
    // since a parse that throws has returned above.
    GameDocument& document = showing ? showing->document() : *parsed;
    MoveNode::Ptr node = nodeWithPositionKey(RepertoirePerformance::positionKey(start), document.root());
    if (!node) {
        toastStudyFailure(
            QStringLiteral("Cette position n'est pas dans le répertoire — impossible d'attacher la ligne"));
        return;
    }
    // The place in an open study is noted here and restored after the loop, so that adding a line
    // does not leave its board elsewhere.
    const MoveNode::Ptr shown = document.currentNode();
    int added = 0;
    for (int i = 0; i <= lastIndex; ++i) {
        // A move that cannot be read from the position reached ends the line there; the moves
        // before it stay in.
        const std::optional<chess::Move> move = chess::parseSan(node->position(), moves[i].toStdString());
        if (!move)
            break;
        const auto& children = node->children();
        const auto existing =
            std::find_if(children.cbegin(), children.cend(), [&](const MoveNode::Ptr& child) {
                return GameDocument::matchesMove(child->move(), *move);
            });
        // A known move is followed, not counted. If e4 and e5 are there and Nf3 is not, the line
        // e4 e5 Nf3 adds one move, and the same call again adds none.
        if (existing != children.cend()) {
            node = *existing;
            continue;
        }
        node = document.addMove(*move, node, false);
        ++added;
    }
    if (showing)
        document.goTo(shown);
    // With no new node there is nothing to write, so the save is skipped.
    if (added == 0) {
        toastStudySuccess(QStringLiteral("Ligne déjà présente dans ") + study.title);
        return;
    }
    StudiesStore& store = storeForDocument(document, studiesStore_, exercisesStore_);
    try {
        store.save(document, true);
    } catch (const std::exception& error) {
        toastStudyFailure(QStringLiteral("Échec sauvegarde : ") + importErrorText(error));
        return;
    }
    toastStudySuccess(
        (added == 1 ? QStringLiteral("1 coup ajouté") : QString::number(added) + " coups ajoutés") +
        QStringLiteral(" à ") + study.title);
}

bool AppState::focusedStudyIsInStore() const {
    const GameSession* session = sessionsStore_.focusedSession();
    if (!session || !session->document().isStudy() || !session->document().fileURL())
        return false;
    // Only the studies store is searched; the exercises store does not count.
    return std::any_of(studiesStore_.entries().cbegin(), studiesStore_.entries().cend(),
                       [&](const StudyEntry& e) { return showsFile(session->document(), e.fileURL); });
}

void AppState::showFocusedStudySnapshots() {
    const GameSession* session = sessionsStore_.focusedSession();
    if (!session || !session->document().fileURL())
        return;
    // A focused document that matches no entry leaves the snapshots entry as it was.
    for (const StudyEntry& entry : studiesStore_.entries()) {
        if (showsFile(session->document(), entry.fileURL)) {
            setStudySnapshotsEntry(entry);
            return;
        }
    }
}

namespace {

// The games on the study's file that edit it; a drill only reads its tree.
std::vector<GameSession*> editorsOf(const SessionsStore& sessions, const StudyEntry& entry) {
    std::vector<GameSession*> found;
    for (const auto& session : sessions.sessions())
        if (!session->training() && showsFile(session->document(), entry.fileURL))
            found.push_back(session.get());
    return found;
}

} // namespace

// Belongs before the file is replaced, as takeRestoredStudy() belongs after it: that method
// overwrites the trees in memory, so changes not written here would be lost.
void AppState::saveStudyBeforeRestore(const StudyEntry& entry) {
    for (GameSession* session : editorsOf(sessionsStore_, entry))
        saveModifiedStudy(*session);
}

// Brings the open sessions in line with the restored file and returns how many were refreshed: 0
// when no session edits the study, or when the file cannot be parsed.
int AppState::takeRestoredStudy(const StudyEntry& entry) {
    studiesStore_.reload();
    const std::vector<GameSession*> editors = editorsOf(sessionsStore_, entry);
    // One tree per game: each document owns its nodes.
    std::vector<std::shared_ptr<GameDocument>> restored;
    // Everything is parsed before the first document is touched, so a failure cannot leave some
    // sessions on the new tree and others on the old one.
    try {
        for (std::size_t i = 0; i < editors.size(); ++i)
            restored.push_back(studiesStore_.parseStudyFile(entry));
    } catch (const std::exception& error) {
        // Ids rather than pointers, because a session may be gone by the time the timer fires.
        std::vector<QUuid> ids;
        for (GameSession* session : editors)
            ids.push_back(session->id());
        // Not from inside the sheet's own restore, which may sit on one of these windows.
        QTimer::singleShot(0, this, [this, ids] {
            for (const QUuid& id : ids)
                closeSession(id);
        });
        toastStudyFailure(QStringLiteral("L'étude restaurée ne se lit pas, sa fenêtre se ferme : ") +
                          importErrorText(error));
        return 0;
    }
    for (std::size_t i = 0; i < editors.size(); ++i) {
        GameViewModel& vm = editors[i]->gameVM();
        // Nothing the window holds may point into the tree that goes.
        vm.setCommentPopoverNode(nullptr);
        vm.cancelPendingDeletion();
        vm.clearSelection();
        GameDocument& doc = editors[i]->document();
        // The document object stays and only its content is exchanged, so the session keeps the
        // document it has.
        doc.replaceContent(restored[i]->root(), restored[i]->tags());
        AnalysisViewModel& analysis = editors[i]->analysisVM();
        // The nodes are new ones after the exchange, so the maps are rebuilt before the cached
        // analysis is loaded onto them.
        analysis.rebuildNodeMaps(doc);
        analysis.loadCachedAnalysis(doc, true);
    }
    return int(editors.size());
}

// ---- Game files ----------------------------------------------------------------------

void AppState::openPGNFile(const QString& path, QWidget* origin) {
    // The result does not come back from this call but through the finished signal, in
    // finishFileImport().
    fileImport_.start(path, true, origin);
}

void AppState::importToLibrary(const std::vector<std::shared_ptr<GameDocument>>& documents) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<GameLibrary::PreparedGame> games;
    QSet<QString> keys;
    for (const auto& document : documents) {
        GameLibrary::PreparedGame game = GameLibrary::prepareGame(*document, now);
        // A game is left out when the library holds its source key, or when an earlier document of
        // this batch had the same one: of two equal games only the first goes in.
        if (gameLibrary_.containsSourceKey(game.sourceKey) || keys.contains(game.sourceKey))
            continue;
        keys.insert(game.sourceKey);
        games.push_back(std::move(game));
    }
    if (games.empty())
        return;
    const QList<LibraryGame> added = gameLibrary_.addPreparedGames(std::move(games));
    if (!added.isEmpty())
        toastImported(added.size());
}

void AppState::importPGNFileToLibrary() {
    const std::optional<QString> path = panels_.openPGN ? panels_.openPGN() : std::nullopt;
    if (!path)
        return;
    fileImport_.start(*path, false);
}

// The single end of both ways to import a file. openFirst tells them apart: it selects the wording
// of an error, records the file as recent and opens the first game. A cancelled import leaves no
// trace here.
void AppState::finishFileImport(const LibraryFileImport::Outcome& outcome) {
    if (outcome.cancelled)
        return;
    if (outcome.error) {
        // The error arrives as an exception pointer; rethrowing it gives back its type, which
        // importErrorText() needs to pick the message.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            ui_.presentError(outcome.openFirst
                                 ? importErrorText(error)
                                 : QStringLiteral("Échec de l'import : ") + importErrorText(error),
                             qobject_cast<QWidget*>(outcome.origin.data()));
        }
        return;
    }
    if (outcome.openFirst)
        RecentFilesManager::recordPGNFile(outcome.path);
    RecentFilesManager::recordLibraryGames(outcome.heldIDs);
    if (outcome.counts.truncated()) {
        // The one message left on screen: it says what was read and what was not.
        const QString warning = LibraryFileImport::truncationText(outcome);
        showToast(warning, ToastLevel::warning, PGNDocumentImporter::warningSymbol, 6);
        if (services_.journal) {
            DiagnosticJournal::Metrics metrics;
            // For a cut-off import, completed is the number kept: 300 games taken out of 500 are
            // recorded as 300 and 500.
            metrics.completed = outcome.counts.kept;
            metrics.total = outcome.counts.total;
            services_.journal->record(DiagnosticJournal::Kind::importTruncated, std::nullopt, metrics);
        }
    } else if (!outcome.added.isEmpty() && outcome.counts.partial == 0) {
        // After a game read only in part, the reader's warning is left on
        // screen: a count would replace it at once and read as a success.
        toastImported(outcome.added.size());
    }
    // Independent of the branches above: a file can be cut off and also hold games read in part,
    // and then two entries are recorded. Here completed counts the partial games and total the
    // games kept.
    if (outcome.counts.partial > 0 && services_.journal) {
        DiagnosticJournal::Metrics metrics;
        metrics.completed = outcome.counts.partial;
        metrics.total = outcome.counts.kept;
        services_.journal->record(DiagnosticJournal::Kind::importPartial, std::nullopt, metrics);
    }
    if (outcome.openFirst && outcome.firstDocument) {
        openDocument(outcome.firstDocument);
        offerGamePicker(outcome);
    }
}

void AppState::offerGamePicker(const LibraryFileImport::Outcome& outcome) {
    // A picker needs at least two games to choose from and a list no longer than gamePickerLimit.
    // Outside that range only the first game opens.
    if (outcome.heldIDs.size() < 2 || outcome.heldIDs.size() > gamePickerLimit ||
        outcome.documents.size() < 2)
        return;
    // The file's documents, so that a picked game saves back into its file.
    importFlow_.setPendingDocuments(outcome.documents);
    importFlow_.setShowGamePicker(true);
}

void AppState::pickGame(const std::shared_ptr<GameDocument>& document) {
    if (!document)
        return;
    const auto& sessions = sessionsStore_.sessions();
    // Compared by address, because a session may share the very document that is in the list.
    // Picking such a game brings its session forward instead of opening it twice.
    const auto open = std::find_if(sessions.cbegin(), sessions.cend(), [&](const auto& session) {
        return &session->document() == document.get();
    });
    if (open != sessions.cend()) {
        focusSession((*open)->id());
        revealFocusedSession();
    } else
        openDocument(document);
    importFlow_.setShowGamePicker(false);
    // Emptied last: document is a reference and might refer to an entry of this list.
    importFlow_.setPendingDocuments({});
}

void AppState::exportGames(const QList<LibraryGame>& games) {
    if (games.isEmpty())
        return;
    // One game proposes "partie.pgn", four propose "4_parties.pgn".
    const QString suggested = games.size() == 1
                                  ? QStringLiteral("partie.pgn")
                                  : QString::number(games.size()) + QStringLiteral("_parties.pgn");
    const std::optional<QString> path =
        panels_.save ? panels_.save(QStringLiteral("Exporter les parties au format PGN"), suggested,
                                    QStringLiteral("pgn"))
                     : std::nullopt;
    if (!path)
        return;
    QStringList texts;
    for (const LibraryGame& g : games)
        texts << g.pgn;
    QString error;
    if (!writeFileAtomically(*path, texts.join(exportSeparator).toUtf8(), std::nullopt, &error)) {
        ui_.presentError(QStringLiteral("Échec de l'export : ") + error);
        return;
    }
    showToast(countText(games.size(), u"partie exportée", u"parties exportées"), ToastLevel::success,
              QStringLiteral("square.and.arrow.up"), 3);
}

// The files are read before the save panel opens, so no name is asked for when nothing can be
// exported. Entries that cannot be read are named at the end, and the others are still written.
void AppState::exportStudies(const std::vector<StudyEntry>& entries,
                             const std::optional<QString>& proposedName,
                             const std::optional<QString>& studyName,
                             const QHash<QUuid, QString>& folderPaths, bool exercises) {
    if (entries.empty())
        return;
    const bool single = entries.size() == 1;
    std::vector<std::shared_ptr<GameDocument>> taken;
    QStringList unreadable;
    for (const StudyEntry& entry : entries) {
        std::vector<std::shared_ptr<GameDocument>> documents;
        try {
            documents = PGNDocumentImporter::importFile(QUrl::fromLocalFile(entry.fileURL));
        } catch (const std::exception&) {
        }
        if (documents.empty()) {
            unreadable << entry.title;
            continue;
        }
        // Only the first game of each file is exported. The tags below change this parsed
        // document, not the study's file.
        std::shared_ptr<GameDocument> doc = documents.front();
        GameTags tags = doc->tags();
        if (studyName)
            tags.other.insert(QStringLiteral("StudyName"), *studyName);
        if (const QString folder = folderPaths.value(entry.id); !folder.isEmpty())
            tags.other.insert(QStringLiteral("StudyFolder"), folder);
        doc->setTags(tags);
        taken.push_back(std::move(doc));
    }
    if (taken.empty()) {
        if (exercises)
            ui_.presentError(single ? QStringLiteral("Impossible de charger l'exercice")
                                    : QStringLiteral("Impossible de charger les exercices sélectionnés"));
        else
            ui_.presentError(single ? QStringLiteral("Impossible de charger l'étude")
                                    : QStringLiteral("Impossible de charger les études sélectionnées"));
        return;
    }
    // The wording of the panel follows the number of entries asked for, not the number that could
    // be read.
    QString title;
    if (exercises)
        title = single ? QStringLiteral("Exporter l'exercice")
                       : QStringLiteral("Exporter les exercices au format PGN");
    else
        title =
            single ? QStringLiteral("Exporter l'étude") : QStringLiteral("Exporter les études au format PGN");
    const std::optional<QString> path =
        panels_.save ? panels_.save(title, studyExportFileName(proposedName, entries, exercises) + ".pgn",
                                    QStringLiteral("pgn"))
                     : std::nullopt;
    if (!path)
        return;
    QStringList texts;
    for (const auto& doc : taken)
        texts << PGNExporter::exportGame(*doc);
    QString error;
    if (!writeFileAtomically(*path, texts.join(exportSeparator).toUtf8(), std::nullopt, &error)) {
        ui_.presentError(QStringLiteral("Échec de l'export : ") + error);
        return;
    }
    const QString exported = exercises ? countText(taken.size(), u"exercice exporté", u"exercices exportés")
                                       : countText(taken.size(), u"étude exportée", u"études exportées");
    // The warning comes before the success texts. With three entries of which two are unreadable,
    // taken holds one, yet the toast names the two titles instead of reading "Étude exportée".
    if (!unreadable.isEmpty()) {
        showToast(exported + QStringLiteral(" — illisibles : ") + unreadable.join(QStringLiteral(", ")),
                  ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 3);
    } else if (taken.size() == 1) {
        showToast(exercises ? QStringLiteral("Exercice exporté") : QStringLiteral("Étude exportée"),
                  ToastLevel::success, QStringLiteral("square.and.arrow.up"), 3);
    } else {
        showToast(exported, ToastLevel::success, QStringLiteral("square.and.arrow.up"), 3);
    }
}

std::optional<QDateTime> AppState::parsePGNDate(const QString& text) {
    return GameLibrary::parsePGNDate(text);
}

QString AppState::studyExportFileName(const std::optional<QString>& proposedName,
                                      const std::vector<StudyEntry>& entries, bool exercises) {
    // A proposed name counts only if something is left of it as a file name. Otherwise a sole
    // entry gives its title, or a general word if that is empty too, and three entries give
    // "3_études" or "3_exercices".
    if (proposedName) {
        if (QString name = FileCommands::fileNameComponent(*proposedName); !name.isEmpty())
            return name;
    }
    if (entries.size() == 1) {
        const QString name = FileCommands::fileNameComponent(entries.front().title);
        if (!name.isEmpty())
            return name;
        return exercises ? QStringLiteral("Exercice") : QStringLiteral("Étude");
    }
    return QString::number(entries.size()) +
           (exercises ? QStringLiteral("_exercices") : QStringLiteral("_études"));
}

void AppState::setStudySnapshotsEntry(const std::optional<StudyEntry>& entry) {
    // Compared before the assignment and announced after it: a listener reads the new entry, and
    // setting an equal one sends no signal.
    const bool same = entry == studySnapshotsEntry_;
    studySnapshotsEntry_ = entry;
    if (!same)
        emit studySnapshotsEntryChanged();
}

} // namespace corvane
