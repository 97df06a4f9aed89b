#include "app/menus/FileMenu.h"
#include "app/board/PositionImage.h"
#include "app/report/ReportBuilder.h"
#include "app/report/ReportError.h"

#include "app/state/AppState.h"
#include "app/state/FileCommands.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/model/BoardOrientationRule.h"
#include "core/model/GameDocument.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/shortcuts/ShortcutEntry.h"
#include "core/util/AtomicFile.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>

namespace corvane {

namespace {

QString name(const char* id) {
    return QStringLiteral("corvane.menu.") + QLatin1String(id);
}

// An item; with no effect its target is not built yet and it stays disabled.
QAction* addItem(QMenu* menu, const QString& text, const char* id, std::function<void()> effect,
                 const char* shortcutRow = nullptr) {
    QAction* item = menu->addAction(text);
    item->setObjectName(name(id));
    if (shortcutRow) {
        const ShortcutEntry* entry = ShortcutEntry::menuEntry(QString::fromLatin1(shortcutRow));
        if (entry) {
            item->setShortcut(QKeySequence(QKeyCombination(entry->modifiers, entry->qtKey())));
            // Each window has its own bar: the shortcut belongs to that window only.
            item->setShortcutContext(Qt::WindowShortcut);
        }
    }
    if (effect)
        QObject::connect(item, &QAction::triggered, menu, std::move(effect));
    else
        item->setEnabled(false);
    return item;
}

// Menu texts are plain: "&" is shown, never taken as a mnemonic.
QString plainMenuText(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

bool writeText(AppState& appState, const QString& path, const QString& text) {
    QString error;
    if (writeFileAtomically(path, text.toUtf8(), std::nullopt, &error))
        return true;
    appState.ui().presentError(error);
    return false;
}

std::optional<QString> askSavePath(AppState& appState, const QString& title, const QString& suggested,
                                   const QString& extension) {
    return appState.panels().save ? appState.panels().save(title, suggested, extension) : std::nullopt;
}

} // namespace

// ---- Commands -------------------------------------------------------------------------

Hook<QDateTime()>& FileCommands::clock() {
    static Hook<QDateTime()> hook;
    return hook;
}

QString FileCommands::saveAsName(const GameDocument& document) {
    return playersStem(document.tags().white, document.tags().black) + QStringLiteral(".pgn");
}

QString FileCommands::analyzedName(const GameDocument& document) {
    return playersStem(document.tags().white, document.tags().black) + QStringLiteral("_analyzed.pgn");
}

QString FileCommands::pdfName(const GameDocument& document, const QDateTime& now) {
    return playersStem(document.tags().white, document.tags().black) + u'_' + fileDate(now) +
           QStringLiteral(".pdf");
}

QString FileCommands::positionImageName(const QDateTime& now) {
    return QStringLiteral("position-") + fileDate(now) + QStringLiteral(".png");
}

QString FileCommands::studyName(const GameDocument& document) {
    const QString event = fileNameComponent(document.tags().event);
    return (event.isEmpty() ? QStringLiteral("Étude") : event) + QStringLiteral(".pgn");
}

void FileCommands::saveFocusedGame(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session)
        return;
    GameDocument& document = session->document();
    if (!document.fileURL()) {
        saveFocusedGameAs(appState);
        return;
    }
    writeGame(appState, document, *document.fileURL(), false);
}

void FileCommands::saveFocusedGameAs(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session)
        return;
    GameDocument& document = session->document();
    const auto path = askSavePath(appState, QStringLiteral("Enregistrer le PGN"), saveAsName(document),
                                  QStringLiteral("pgn"));
    if (!path)
        return;
    writeGame(appState, document, QUrl::fromLocalFile(*path), true);
}

void FileCommands::exportAnalyzedPGN(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session || session->analysisVM().annotations().isEmpty())
        return;
    const QPointer<GameSession> guard(session);
    const auto path = askSavePath(appState, QStringLiteral("Exporter le PGN analysé"),
                                  analyzedName(session->document()), QStringLiteral("pgn"));
    if (!path || !guard)
        return;
    // Read again after the panel: the analysis may have gone on meanwhile.
    const PGNExporter::Annotations annotations = session->analysisVM().annotations();
    writeText(appState, *path, PGNExporter::exportGame(session->document(), &annotations));
}

AnalysisResult FileCommands::reportAnalysis(GameSession& session, const ECODatabase* openings) {
    AnalysisResult analysis = session.analysisVM().result();
    if (analysis.openingECO || !openings)
        return analysis;
    analysis.openingECO = openings->lookupMainLine(session.document());
    return analysis;
}

void FileCommands::exportPDFReport(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session || session->analysisVM().annotations().isEmpty())
        return;
    const QPointer<GameSession> guard(session);
    const QDateTime now = clock().callOr(QDateTime::currentDateTimeUtc());
    const auto path = askSavePath(appState, QStringLiteral("Exporter le rapport PDF"),
                                  pdfName(session->document(), now), QStringLiteral("pdf"));
    if (!path || !guard)
        return;
    const chess::Color user = session->gameVM().isBoardFlipped() ? chess::Color::black : chess::Color::white;
    const GameDocument& document = session->document();
    const OnlineAccountsStore* accounts = appState.services().onlineAccounts;
    const std::optional<chess::Color> userSide = BoardOrientationRule::userSide(
        document.tags().white, document.tags().black, document.viewerUsername(),
        accounts ? accounts->normalizedUsernames() : QSet<QString>());
    try {
        const PDFDocument report = ReportBuilder::buildDocument(
            document, reportAnalysis(*session, appState.services().openings), user, userSide);
        if (!report.write(*path))
            throw ReportError::writeFailed(QStringLiteral("PDFDocument.write retourna false"));
    } catch (const ReportError& error) {
        appState.ui().presentError(error.description());
    }
}

namespace {

QImage focusedPositionImage(AppState& appState, GameSession& session) {
    return renderPositionImage(session.document().currentPosition(), session.gameVM().isBoardFlipped(), 96,
                               PieceStyleInfo::stored(appState.settings()));
}

} // namespace

void FileCommands::copyPositionImage(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session)
        return;
    QGuiApplication::clipboard()->setImage(focusedPositionImage(appState, *session));
    showToast(QStringLiteral("Image copiée dans le presse-papier"), ToastLevel::success,
              QStringLiteral("doc.on.clipboard.fill"), 3);
}

void FileCommands::savePositionImage(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session)
        return;
    // Drawn before the panel: the position the user asked for, not one reached meanwhile.
    const QImage image = focusedPositionImage(appState, *session);
    const QDateTime now = clock().callOr(QDateTime::currentDateTimeUtc());
    const auto path = askSavePath(appState, QStringLiteral("Enregistrer la position en image"),
                                  positionImageName(now), QStringLiteral("png"));
    if (!path)
        return;
    const auto png = pngData(image);
    if (!png) {
        appState.ui().presentError(QStringLiteral("Impossible de générer le PNG"));
        return;
    }
    QString error;
    if (!writeFileAtomically(*path, *png, std::nullopt, &error))
        appState.ui().presentError(error);
}

void FileCommands::exportStudyPGN(AppState& appState) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session || !session->document().isStudy())
        return;
    const QPointer<GameSession> guard(session);
    const auto path = askSavePath(appState, QStringLiteral("Exporter l'étude"),
                                  studyName(session->document()), QStringLiteral("pgn"));
    if (!path || !guard)
        return;
    writeText(appState, *path, PGNExporter::exportGame(session->document()));
}

// ---- The menu -------------------------------------------------------------------------

FileMenu::FileMenu(QMenu* menu, AppState& appState, AppNavigator& navigator)
    : QObject(menu), menu_(menu), appState_(appState), navigator_(navigator) {
    AppState* state = &appState;
    AppNavigator* nav = &navigator;
    auto browse = [nav](BrowserZone zone) {
        return [nav, zone] {
            nav->setMode(MainWindowMode::browser(zone));
            AppWindow* main = nav->ensureMainWindow();
            main->setWindowOpacity(1.0);
            main->bringToFront();
        };
    };

    addItem(
        menu, QStringLiteral("Nouvelle partie"), "newGame",
        [state] { state->openDocument(GameDocument::newCasualGame()); }, "newGame");
    // The main window asks for the title.
    addItem(
        menu, QStringLiteral("Nouvelle étude…"), "newStudy", [nav] { nav->promptNewStudy(); }, "newStudy");
    menu->addSeparator();
    addItem(
        menu, QStringLiteral("Ouvrir un fichier PGN…"), "openPGN",
        [state, nav, bar = QPointer<QWidget>(menu->parentWidget())] {
            // In the hub the drop zone's action owns the key: one binding, one behaviour.
            if (nav->panel() && bar && bar->window() == nav->panel()) {
                nav->openPGNFileWithPanel();
                return;
            }
            if (const auto path = state->panels().openPGN ? state->panels().openPGN() : std::nullopt)
                state->openPGNFile(*path);
        },
        "openPGN");
    addItem(
        menu, QStringLiteral("Ouvrir depuis une URL…"), "openURL", [nav] { nav->promptOpenGameURL(); },
        "openURL");
    recent_ = menu->addMenu(QStringLiteral("Ouvrir le récent"));
    recent_->setObjectName(name("recent"));
    connect(recent_, &QMenu::aboutToShow, this, &FileMenu::rebuildRecent);
    connect(&navigator, &AppNavigator::recentProjectsVersionChanged, this, &FileMenu::rebuildRecent);
    addItem(menu, QStringLiteral("Parcourir les parties…"), "browseGames", browse(BrowserZone::allGames),
            "browseGames");
    addItem(menu, QStringLiteral("Statistiques (dashboard + pièges)…"), "insights",
            browse(BrowserZone::insights), "browseInsights");
    addItem(menu, QStringLiteral("Exercices…"), "exercises", browse(BrowserZone::exercises));
    menu->addSeparator();
    QMenu* import = menu->addMenu(QStringLiteral("Importer"));
    import->setObjectName(name("import"));
    addItem(import, QStringLiteral("PGN dans Mes parties…"), "importPGN",
            [state] { state->importPGNFileToLibrary(); });
    // The sheets show over the window whose menu asked; the main window, made
    // when missing, presents them.
    const auto fromThisWindow = [nav, bar = QPointer<QWidget>(menu->parentWidget())](auto ask) {
        return [nav, bar, ask] {
            nav->ensureMainWindow();
            nav->setStudyImportAsker(bar ? bar->window() : nullptr);
            ask();
            nav->setStudyImportAsker(nullptr);
        };
    };
    addItem(import, QStringLiteral("Étude depuis Lichess…"), "importLichessStudy",
            fromThisWindow([state] { state->ui().setShowImportLichessStudy(true); }));
    addItem(import, QStringLiteral("Études depuis un fichier PGN…"), "importStudies",
            fromThisWindow([state] { state->chooseStudyFileToImport(); }));
    import->addSeparator();
    addItem(import, QStringLiteral("Installer un paquet…"), "installPack",
            [state] { state->openPackPanel(); });
    addItem(menu, QStringLiteral("Créer un paquet…"), "composePack", [nav] { nav->showPackComposer(); });

    menu->addSeparator();
    addItem(
        menu, QStringLiteral("Enregistrer"), "save", [state] { FileCommands::saveFocusedGame(*state); },
        "save");
    addItem(
        menu, QStringLiteral("Enregistrer sous…"), "saveAs",
        [state] { FileCommands::saveFocusedGameAs(*state); }, "saveAs");
    addItem(
        menu, QStringLiteral("Enregistrer dans Mes parties"), "saveToLibrary",
        [state] { FileCommands::saveFocusedGameToLibrary(*state, std::nullopt); }, "saveToLibrary");
    addItem(menu, QStringLiteral("Enregistrer comme étude…"), "saveAsStudy",
            [state] { state->saveFocusedGameAsStudy(); });
    addItem(menu, QStringLiteral("Créer un exercice de cette position"), "createExercise",
            [state] { state->createExerciseFromFocusedPosition(); });
    addItem(menu, QStringLiteral("Rafraîchir les horloges (chess.com)"), "refreshClocks",
            [state] { state->refreshChessComClocks(); });
    menu->addSeparator();
    QMenu* exportMenu = menu->addMenu(QStringLiteral("Exporter"));
    exportMenu->setObjectName(name("export"));
    addItem(
        exportMenu, QStringLiteral("PGN avec l'analyse…"), "exportAnalyzed",
        [state] { FileCommands::exportAnalyzedPGN(*state); }, "exportAnalyzed");
    addItem(
        exportMenu, QStringLiteral("PDF de la partie…"), "exportPDF",
        [state] { FileCommands::exportPDFReport(*state); }, "exportPDF");
    exportMenu->addSeparator();
    addItem(exportMenu, QStringLiteral("Copier la position en image"), "copyPositionImage",
            [state] { FileCommands::copyPositionImage(*state); });
    addItem(exportMenu, QStringLiteral("Enregistrer la position en image…"), "savePositionImage",
            [state] { FileCommands::savePositionImage(*state); });
    exportMenu->addSeparator();
    addItem(exportMenu, QStringLiteral("Étude au format PGN…"), "exportStudy",
            [state] { FileCommands::exportStudyPGN(*state); });
    menu->addSeparator();
    // Acts on the window of this bar, which is the window the user is in: a
    // game window asks its session to close, another window closes. Named as
    // the shortcuts' reference names it, in every window.
    addItem(
        menu, *ShortcutEntry::menuEntry(QStringLiteral("closeGame"))->menuLabel, "closeGame",
        [this] {
            if (QWidget* window = ownWindow())
                window->close();
        },
        "closeGame");
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quitter"), "quit", [state] { state->requestQuit(); });
    action("quit")->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    action("quit")->setShortcutContext(Qt::WindowShortcut);

    SessionsStore& sessions = appState.sessionsStore();
    connect(&sessions, &SessionsStore::focusedSessionIDChanged, this, &FileMenu::followFocusedSession);
    connect(&sessions, &SessionsStore::sessionsChanged, this, &FileMenu::followFocusedSession);
    // The title tells whether the game is already there; the PGN hash it may
    // need is worth computing only when the game, the library or the menu changes.
    connect(&appState.gameLibrary(), &GameLibrary::gamesChanged, this, &FileMenu::refreshLibraryTitle);
    connect(menu, &QMenu::aboutToShow, this, &FileMenu::refreshLibraryTitle);
    // Clock times arrive with moves, which no signal here follows.
    connect(menu, &QMenu::aboutToShow, this, &FileMenu::refresh);
    followFocusedSession();
    rebuildRecent();
}

QAction* FileMenu::action(const QString& objectName) const {
    return menu_ ? menu_->findChild<QAction*>(objectName.startsWith(u"corvane.")
                                                  ? objectName
                                                  : QStringLiteral("corvane.menu.") + objectName)
                 : nullptr;
}

GameSession* FileMenu::session() const {
    return appState_.sessionsStore().focusedSession();
}

void FileMenu::followFocusedSession() {
    GameSession* focused = session();
    if (focused != followed_.data()) {
        for (const auto& connection : sessionConnections_)
            disconnect(connection);
        sessionConnections_.clear();
        followed_ = focused;
        if (focused) {
            sessionConnections_ << connect(&focused->analysisVM(), &AnalysisViewModel::annotationsChanged,
                                           this, &FileMenu::refresh)
                                << connect(&focused->document(), &GameDocument::tagsChanged, this,
                                           &FileMenu::refresh)
                                << connect(&focused->document(), &GameDocument::tagsChanged, this,
                                           &FileMenu::refreshLibraryTitle);
        }
    }
    refresh();
    refreshLibraryTitle();
}

void FileMenu::refreshLibraryTitle() {
    if (QAction* item = action("saveToLibrary"))
        item->setText(FileCommands::focusedGameIsInLibrary(appState_)
                          ? QStringLiteral("Re-sauvegarder dans Mes parties")
                          : QStringLiteral("Enregistrer dans Mes parties"));
}

QWidget* FileMenu::ownWindow() const {
    return menu_ && menu_->parentWidget() ? menu_->parentWidget()->window() : nullptr;
}

void FileMenu::refresh() {
    GameSession* focused = session();
    const bool any = focused != nullptr;
    for (const char* id : {"save", "saveAs", "saveToLibrary", "saveAsStudy", "createExercise",
                           "copyPositionImage", "savePositionImage"})
        action(QLatin1String(id))->setEnabled(any);
    action("closeGame")->setEnabled(ownWindow() != nullptr);
    action("exportAnalyzed")->setEnabled(any && !focused->analysisVM().annotations().isEmpty());
    action("exportPDF")->setEnabled(any && !focused->analysisVM().annotations().isEmpty());
    action("exportStudy")->setEnabled(any && focused->document().isStudy());
    action("refreshClocks")->setEnabled(appState_.canRefreshChessComClocks());
}

void FileMenu::rebuildRecent() {
    if (!recent_)
        return;
    recent_->clear();
    const auto files = RecentFilesManager::recentFiles(&appState_.gameLibrary());
    if (files.empty()) {
        QAction* none = recent_->addAction(QStringLiteral("Aucun élément récent"));
        none->setEnabled(false);
        return;
    }
    for (const auto& file : files) {
        QAction* item = recent_->addAction(plainMenuText(file.displayName));
        item->setToolTip(file.displaySubtitle);
        connect(item, &QAction::triggered, this, [nav = &navigator_, file] { nav->openRecent(file); });
    }
    recent_->addSeparator();
    QAction* clear = recent_->addAction(QStringLiteral("Effacer le menu"));
    clear->setObjectName(name("clearRecent"));
    connect(clear, &QAction::triggered, this, [nav = &navigator_] {
        RecentFilesManager::clearAll();
        nav->setRecentProjectsVersion(nav->recentProjectsVersion() + 1);
    });
}

} // namespace corvane
