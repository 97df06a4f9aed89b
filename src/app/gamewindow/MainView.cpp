/*
 * Hosts one session at a time in a game window, chosen by a fixed id or by the store's focus.
 * Store signals lead to watchSession, which swaps the per-session connections and has
 * rebuildContent put a game view, a training board or an empty widget in the stack. Tree changes
 * in a study start a delayed autosave, which tries to snapshot the file before overwriting it.
 * Closing goes through the store: its pending id opens the guard, and the answer closes the
 * session or clears the id. Alerts open without blocking, so what follows an answer runs from
 * their finished signal.
 */
#include "app/gamewindow/MainView.h"

#include "app/gamewindow/GameDetailView.h"
#include "app/gamewindow/StatusBarView.h"
#include "app/look/Alert.h"
#include "app/state/AppState.h"
#include "app/state/DroppedFiles.h"
#include "app/state/FileCommands.h"
#include "app/training/TrainingBoardView.h"
#include "core/session/TrainingController.h"
#include "core/studies/StudySnapshotStore.h"
#include "core/util/FileNameSanitizer.h"
#include "core/util/ToastSink.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// Holds local file paths, not URLs, for the life of the process and across all windows, so
// reopening a study in the same run makes no second automatic snapshot.
QSet<QString> snapshottedURLs;

} // namespace

QSet<QString>& snapshottedStudyURLs() {
    return snapshottedURLs;
}

MainView::MainView(AppState& appState, std::optional<QUuid> sessionID, std::function<void()> showHub,
                   QWidget* parent)
    : QWidget(parent), appState_(appState), sessionID_(sessionID), showHub_(std::move(showHub)) {
    setObjectName(QStringLiteral("corvane.mainView"));
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* holder = new QWidget(this);
    stack_ = new QStackedLayout(holder);
    layout->addWidget(holder, 1);
    statusBar_ = new StatusBarView(appState, this);
    layout->addWidget(statusBar_);

    studyAutosaveTimer_ = new QTimer(this);
    studyAutosaveTimer_->setObjectName(QStringLiteral("corvane.studyAutosave"));
    studyAutosaveTimer_->setSingleShot(true);
    studyAutosaveTimer_->setInterval(studyAutosaveDelayMs);
    connect(studyAutosaveTimer_, &QTimer::timeout, this, &MainView::runStudyAutosave);

    auto* hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_C), this);
    hidden->setObjectName(QStringLiteral("corvane.toggleArrowsAndLiveAnalysis"));
    connect(hidden, &QShortcut::activated, this, &MainView::toggleArrowsAndLiveAnalysis);

    // The store's signals tell only of later changes, so watchSession is also called once by hand,
    // after the stack and the status bar it builds beside exist.
    SessionsStore& store = appState.sessionsStore();
    connect(&store, &SessionsStore::sessionsChanged, this, &MainView::watchSession);
    connect(&store, &SessionsStore::focusedSessionIDChanged, this, &MainView::watchSession);
    connect(&store, &SessionsStore::pendingCloseSessionIDChanged, this, &MainView::presentCloseGuard);
    watchSession();
}

// Looked up afresh on each call rather than cached, so the answer follows the store; it can be
// null, and callers must check.
GameSession* MainView::session() const {
    SessionsStore& store = appState_.sessionsStore();
    return sessionID_ ? store.session(*sessionID_) : store.focusedSession();
}

QString MainView::windowTitle() const {
    GameSession* s = session();
    if (!s)
        return QStringLiteral("Corvane");
    // The first window on a game carries no number. With ordinal 2, a modified game titled
    // "Tournoi" reads "Tournoi — 2 •"; a training returns before the bullet is considered.
    const QString number = titleOrdinal_ > 1 ? QStringLiteral(" — %1").arg(titleOrdinal_) : QString();
    // A training is named by its session or its exercise, never by the file it opened.
    if (const std::shared_ptr<TrainingController> training = s->training())
        return training->name() + number;
    const GameDocument& doc = s->document();
    const QString name = gameName(doc) + number;
    return doc.isDirty() ? name + QStringLiteral(" \u2022") : name;
}

QString MainView::gameName(const GameDocument& document) {
    const std::optional<PGNContainerOrigin>& origin = document.containerOrigin();
    if (!origin || document.isStudy())
        return document.title();
    // The rank counts from zero and people count from one: rank 2 shows as "partie 3".
    const QString place = QStringLiteral("%1, partie %2").arg(document.title()).arg(origin->rank() + 1);
    if (const std::optional<QString> players = document.playersName())
        return QStringLiteral("%1 (%2)").arg(*players, place);
    return place;
}

void MainView::setTitleOrdinal(int ordinal) {
    titleOrdinal_ = ordinal;
    applyTitle();
}

void MainView::applyTitle() {
    // A view that is its own top-level window has no surrounding window to name, so its title is
    // left alone.
    if (window() != this)
        window()->setWindowTitle(windowTitle());
}

void MainView::watchSession() {
    GameSession* s = session();
    // Store signals also fire when the session shown here stays the same; rebuilding then would
    // throw away the view's state. The content_ test lets the first call through when there is no
    // session, since both pointers are null but the empty widget is still to be made.
    if (s == shownSession_ && content_) {
        applyTitle();
        return;
    }
    // Connections are dropped by handle, so only those tied to the previous session go; the ones
    // to the store and the timer stay.
    for (const auto& c : sessionConnections_)
        disconnect(c);
    sessionConnections_.clear();
    shownSession_ = s;
    if (s) {
        GameDocument& doc = s->document();
        auto title = [this] { applyTitle(); };
        sessionConnections_ << connect(&doc, &GameDocument::dirtyChanged, this, title)
                            << connect(&doc, &GameDocument::tagsChanged, this, title)
                            << connect(&doc, &GameDocument::fileURLChanged, this, title)
                            << connect(&doc, &GameDocument::treeVersionChanged, this,
                                       &MainView::scheduleStudyAutosave)
                            << connect(s, &GameSession::trainingChanged, this, &MainView::rebuildContent)
                            << connect(s, &GameSession::trainingChanged, this, title);
    }
    rebuildContent();
    applyTitle();
}

void MainView::rebuildContent() {
    // Read before the old content is replaced, as it is the only record here that a training was
    // showing.
    const bool wasTraining = qobject_cast<TrainingBoardView*>(content_) != nullptr;
    // A fresh view per session: nothing of the old one's state carries over.
    if (content_) {
        stack_->removeWidget(content_);
        // Deleted later, while its session may go now: the app-wide sources
        // its views listen to must not reach them in between.
        QList<QObject*> retired = content_->findChildren<QObject*>();
        // findChildren returns descendants at every depth but not the widget itself, so it is
        // added by hand.
        retired.append(content_);
        ShortcutsStore* shortcuts = appState_.services().shortcuts;
        for (QObject* object : retired) {
            QObject::disconnect(&appState_.settings(), nullptr, object, nullptr);
            if (shortcuts)
                QObject::disconnect(shortcuts, nullptr, object, nullptr);
        }
        // Immediate deletion could destroy a widget whose own handler is still running: the
        // return-to-hub callback given to the game view closes sessions, which can lead back here.
        content_->deleteLater();
    }
    GameSession* s = shownSession_;
    if (!s) {
        windowBeforeTraining_.reset();
        content_ = new QWidget(this);
    } else if (s->training()) {
        // Only the step from a non-training view records the window. Going from one training
        // straight to another keeps the geometry from before the first.
        if (!wasTraining)
            rememberWindowBeforeTraining();
        content_ = new TrainingBoardView(*s, appState_, this);
    } else {
        content_ = new GameDetailView(
            *s, appState_, [this] { returnToHub(); }, this);
    }
    stack_->addWidget(content_);
    stack_->setCurrentWidget(content_);
    // Restores only when a training gives way to a game; when no session is left, the remembered
    // geometry was already dropped above.
    if (wasTraining && s && !s->training())
        restoreWindowAfterTraining();
}

void MainView::rememberWindowBeforeTraining() {
    QWidget* top = window();
    // A maximised or full-screen window goes back to that by itself.
    if (top == this || !top->isVisible() ||
        (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        windowBeforeTraining_.reset();
    else
        windowBeforeTraining_ = top->geometry();
}

void MainView::restoreWindowAfterTraining() {
    // Emptied even if the checks below return early, so a geometry is used at most once.
    const std::optional<QRect> before = std::exchange(windowBeforeTraining_, std::nullopt);
    QWidget* top = window();
    if (!before || top == this || !top->screen())
        return;
    // geometry() excludes the window frame and frameGeometry() includes it, so their differences
    // are the frame's thickness: a frame left at 100 and a client left at 108 give a left margin
    // of 8.
    const QRect frame = top->frameGeometry(), client = top->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    top->setGeometry(insideArea(*before, margins, top->screen()->availableGeometry()));
}

// Shrinks first, then moves, so the upper bound of each clamp is never below its lower one, as
// std::clamp requires. With an area of 1920 by 1040 at the origin and margins of 8, 31, 8 and 8,
// the room is 1904 by 1001 at (8, 31). A 1200 by 800 client at (1500, -20) keeps its size and
// lands at (712, 31).
QRect MainView::insideArea(QRect client, const QMargins& frame, const QRect& area) {
    const QRect room = area.marginsRemoved(frame);
    client.setWidth(std::min(client.width(), room.width()));
    client.setHeight(std::min(client.height(), room.height()));
    client.moveLeft(std::clamp(client.left(), room.left(), room.left() + room.width() - client.width()));
    client.moveTop(std::clamp(client.top(), room.top(), room.top() + room.height() - client.height()));
    return client;
}

void MainView::scheduleStudyAutosave() {
    GameSession* s = session();
    if (!s || !s->document().isStudy() || s->document().isScratch())
        return;
    // The id is kept rather than a pointer because the session may close during the wait.
    autosaveSessionID_ = s->id();
    studyAutosaveTimer_->start();
}

void MainView::runStudyAutosave() {
    // Taken and cleared at once; the write goes ahead only if the view still shows the session
    // that asked for it, so another session's document is never written in its place.
    const std::optional<QUuid> scheduledFor = std::exchange(autosaveSessionID_, std::nullopt);
    GameSession* s = session();
    // Moving through a clean study changes the tree version too: nothing to write then.
    if (!s || !scheduledFor || s->id() != *scheduledFor)
        return;
    GameDocument& doc = s->document();
    if (!doc.isStudy() || doc.isScratch() || !doc.isDirty())
        return;
    StudiesStore& store =
        AppState::storeForDocument(doc, appState_.studiesStore(), appState_.exercisesStore());
    const std::optional<QUrl>& url = doc.fileURL();
    // The snapshot must come before the save: until then the file on disk still holds the state
    // from before this run's first autosave.
    if (url && url->isLocalFile() && !snapshottedStudyURLs().contains(url->toLocalFile())) {
        const QString path = url->toLocalFile();
        const QString absolute = QFileInfo(path).absoluteFilePath();
        for (const StudyEntry& entry : store.entries()) {
            if (QFileInfo(entry.fileURL).absoluteFilePath() != absolute)
                continue;
            // Recorded before the attempt, so a failed snapshot is not retried after the save has
            // replaced the earlier content. If no entry matches, nothing is recorded and the next
            // autosave searches again.
            snapshottedStudyURLs().insert(path);
            try {
                StudySnapshotStore::createSnapshot(entry,
                                                   QStringLiteral("Auto — avant la session d'édition"));
            } catch (const std::exception&) {
                // The write below matters more than the copy.
            }
            break;
        }
    }
    // Caught here because this runs as a timer slot, and Qt does not support exceptions passing
    // through its signal delivery.
    try {
        store.save(doc, false);
    } catch (const std::exception& error) {
        toastError(QStringLiteral("Étude NON enregistrée : ") + AppState::errorText(error));
    }
}

void MainView::toggleArrowsAndLiveAnalysis() {
    GameSession* s = session();
    if (!s)
        return;
    GameViewModel& vm = s->gameVM();
    // The arrow mode alone decides for both switches, so they end up together even if they
    // differed before. Any visible mode goes to none with live analysis off; the next press brings
    // back automatic arrows, not the former mode, with live analysis on.
    const bool bringBack = vm.arrowMode() == ArrowMode::none;
    vm.setArrowMode(bringBack ? ArrowMode::automatic : ArrowMode::none);
    s->analysisVM().setLiveAnalysis(bringBack, s->document().currentNode());
}

void MainView::dragEnterEvent(QDragEnterEvent* event) {
    DroppedFiles::enter(event);
}

void MainView::dropEvent(QDropEvent* event) {
    DroppedFiles::drop(event, this, [this](const QList<QUrl>& files) { importDroppedFiles(files); });
}

void MainView::importDroppedFiles(const QList<QUrl>& urls) {
    // Each file as if opened from the menu: a failure is told on this window
    // and the next one goes on. A folder is no file to read.
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir())
            appState_.ui().presentError(DroppedFiles::folderRefusal(path), window());
        else
            appState_.openPGNFile(path, window());
    }
}

// The pending id is shared by all windows, so a view asks only when that id is the session it
// shows itself.
bool MainView::isCloseGuardPresented() const {
    GameSession* s = session();
    const auto& pending = appState_.sessionsStore().pendingCloseSessionID();
    return s && pending && *pending == s->id();
}

void MainView::presentCloseGuard() {
    // Runs on each change of the pending id, so it also takes the alert down once the question no
    // longer concerns this view.
    if (!isCloseGuardPresented()) {
        if (closeGuard_)
            closeGuard_->close();
        return;
    }
    if (closeGuard_)
        return;
    auto* alert = makeAlert(
        this, QStringLiteral("corvane.closeGuard"), QStringLiteral("Modifications non enregistrées"),
        QStringLiteral("Voulez-vous enregistrer les modifications de cette partie avant de fermer ?"));
    QPushButton* discard =
        alert->addButton(QStringLiteral("Ne pas enregistrer"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton* save = alert->addButton(QStringLiteral("Enregistrer"), QMessageBox::AcceptRole);
    alert->setDefaultButton(save);
    alert->setEscapeButton(cancel);
    // Every way out other than the two tested buttons, Escape included, counts as a cancellation.
    connect(alert, &QMessageBox::finished, this, [this, alert, discard, save] {
        if (alert->clickedButton() == discard)
            closeWithoutSaving();
        else if (alert->clickedButton() == save)
            saveAndClose();
        else
            cancelClose();
        // Cleared after the answer is handled, since both closing paths read the id to find their
        // session.
        appState_.sessionsStore().setPendingCloseSessionID(std::nullopt);
    });
    closeGuard_ = alert;
    alert->open();
}

void MainView::closeWithoutSaving() {
    if (const auto pending = appState_.sessionsStore().pendingCloseSessionID())
        appState_.closeSession(*pending);
}

void MainView::cancelClose() {
    appState_.sessionsStore().setPendingCloseSessionID(std::nullopt);
}

QString MainView::proposedFileName(GameSession& session) {
    // The names are copied because QString::replace edits in place and the document's tags must
    // stay as they are. White "Ana Maria" and black "Bo" give "Ana_Maria_vs_Bo.pgn" before
    // sanitizing.
    const GameTags& tags = session.document().tags();
    QString white = tags.white;
    QString black = tags.black;
    const QString name = white.replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral("_vs_") +
                         black.replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".pgn");
    return sanitizeFileName(name, QStringLiteral("partie.pgn"));
}

void MainView::saveAndClose() {
    SessionsStore& store = appState_.sessionsStore();
    const auto pending = store.pendingCloseSessionID();
    GameSession* s = pending ? store.session(*pending) : nullptr;
    if (!s) {
        store.setPendingCloseSessionID(std::nullopt);
        return;
    }
    const QUuid id = *pending;
    GameDocument& doc = s->document();
    std::optional<QUrl> target = doc.fileURL();
    // Remembers whether the path was just picked or was already the document's own; writeGame is
    // told which.
    const bool chosen = !target;
    if (chosen) {
        const auto& panel = appState_.panels().save;
        const auto path =
            panel ? panel(QStringLiteral("Enregistrer le PGN"), proposedFileName(*s), QStringLiteral("pgn"))
                  : std::nullopt;
        // Leaving the file panel without a path, or having no panel set, abandons the close and
        // keeps the session open.
        if (!path) {
            store.setPendingCloseSessionID(std::nullopt);
            return;
        }
        target = QUrl::fromLocalFile(*path);
    }
    // The session closes only after a successful write; otherwise it stays open with its changes.
    if (FileCommands::writeGame(appState_, doc, *target, chosen))
        appState_.closeSession(id);
}

void MainView::returnToHub() {
    bool unsavedGame = false;
    // Looks at every open session, not just this window's, because going back to the hub closes
    // them all. Studies and scratch documents do not raise the question.
    for (const auto& s : appState_.sessionsStore().sessions()) {
        const GameDocument& doc = s->document();
        unsavedGame = unsavedGame || (doc.isDirty() && !doc.isStudy() && !doc.isScratch());
    }
    if (!unsavedGame) {
        leaveForHub();
        return;
    }
    if (returnAlert_)
        return;
    auto* alert = makeAlert(
        this, QStringLiteral("corvane.returnToHubAlert"), QStringLiteral("Modifications non enregistrées"),
        QStringLiteral(
            "Revenir à l'accueil fermera les parties ouvertes sans enregistrer leurs modifications."));
    QPushButton* cancel = alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton* close =
        alert->addButton(QStringLiteral("Fermer sans enregistrer"), QMessageBox::DestructiveRole);
    // Return and Escape both lead to the cancel button, so discarding takes a deliberate choice.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, close] {
        if (alert->clickedButton() == close)
            leaveForHub();
    });
    returnAlert_ = alert;
    alert->open();
}

void MainView::leaveForHub() {
    // Closing the sessions schedules this view's deletion; the hub comes after.
    const std::function<void()> showHub = showHub_;
    // From here only the local copy of the callback is used, so the last step does not depend on
    // this view's members.
    appState_.closeAllSessions();
    if (showHub)
        showHub();
}

} // namespace corvane
