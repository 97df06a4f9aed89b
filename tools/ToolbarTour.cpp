// Starts Corvane on a real display with a data folder of its own and a local
// update feed, opens a game and shows its toolbar: full width with the sound
// off, the arrow-mode menu open, the preview-source menu with a study folder
// open, then the overflow menu at compact width; afterwards the two update
// dialogs from "Rechercher des mises à jour…". The pictures go to the folder
// given as argument, to be looked at. Exits with 1 when a check fails.
// Meant for a display server: xvfb-run -a build/tools/toolbar_tour build/screenshots

#include "ToolSupport.h"
#include "app/about/UpdaterManager.h"
#include "app/gamewindow/BoardDisplayToggles.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/OpeningIndicator.h"
#include "app/gamewindow/PreviewSourceMenu.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

// Answers every request with the feed of the moment.
class FeedServer : public QTcpServer {
  public:
    // Read when a request has come in, so a step can assign a new feed and the next check gets it
    // without the server being restarted.
    QByteArray feed;

  protected:
    // Builds the socket here from the raw descriptor instead of leaving it to the queue behind
    // nextPendingConnection(). The server is its parent, so a socket still open at the end goes
    // with it.
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // The blank line ends the request's headers; a read that does not contain it gets no
            // answer yet.
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            // Content-Length is the size of the feed in bytes, which is what QByteArray::size()
            // gives. It is worked out per answer because the feed changes during the tour.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nConnection: close\r\n"
                          "Content-Length: " +
                          QByteArray::number(feed.size()) + "\r\n\r\n" + feed);
            // Closes once the bytes just written have gone out; an abort() here could cut the
            // answer short.
            socket->disconnectFromHost();
        });
        // deleteLater, because the signal comes from the socket itself, which must not be
        // destroyed while it is still emitting.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// A feed with a single item. The version goes into the title, the version element and the link
// unescaped, so it must hold no XML characters.
QByteArray feedOf(const char* version) {
    return QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>Corvane ") +
           version + "</title><version>" + version + "</version><link>https://corvane.fr/versions/" +
           version + "</link></item></channel></rss>";
}

// Null as long as no shown window has a visible toolbar, which is how the first step tells that
// its game has opened.
GameDetailToolbar* visibleToolbar() {
    return tools::shownWidget<GameDetailToolbar>(
        [](GameDetailToolbar& toolbar) { return toolbar.isVisible(); });
}

// Opens the menu under its button without waiting for it to close.
void popUnder(QWidget* button, QMenu* menu) {
    // The point is the button's lower left corner, turned into the global coordinates popup()
    // expects. As popup() returns at once, the step's act ends and runSteps can go on polling.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// The title serves as file name and as a quoted PGN tag, so it must suit both: no slash, no double
// quote. Without a folder the study stays where the reload puts it.
void writeStudy(StudiesStore& studies, const QString& title, const std::optional<QUuid>& folder) {
    const QString path = QDir(studies.folder()).filePath(title + QStringLiteral(".pgn"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(("[Event \"" + title + "\"]\n[Type \"Study\"]\n\n1. e4 c5 *\n").toUtf8());
    // Closing flushes the buffered text to disk, so the reload below reads the whole study. The
    // reload in turn comes before entryForFile, which looks up the new file.
    file.close();
    studies.reload();
    if (folder)
        studies.moveStudy(folder, studies.entryForFile(path).id);
}

} // namespace

int main(int argc, char** argv) {
    // Declared first and therefore destroyed last: the folder outlives the application and the
    // stores that keep files in it.
    QTemporaryDir home;
    // Set before the Qt application and Corvane are built, so that whatever they look up at
    // startup already falls in the throwaway folder.
    tools::useHome(home);
    QApplication qapp(argc, argv);
    tools::useScreenshotFolder(argc, argv);
    FeedServer server;
    server.feed = feedOf("0.4.0");
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    // The system picks the port, so it is known only once listen() has succeeded; the variable is
    // in place before Corvane is built and started.
    qputenv(UpdateFeed::environmentVariable,
            QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(server.serverPort()).toUtf8());

    CorvaneApp::Options options;
    options.useInstanceChannel = false;
    CorvaneApp app(options);
    if (!app.start({}))
        return 1;
    AppState& state = app.appState();
    StudiesStore& studies = state.studiesStore();
    // Parents come first, as a child needs their id. "Ouvertures" ends up with the folder
    // "Siciliennes" (Najdorf, Dragon) and the study "Gambit du roi"; "Finales de tours" gets no
    // folder. A later step finds the folder by its title "Ouvertures".
    const StudyFolder openings = studies.createFolder(QStringLiteral("Ouvertures"), std::nullopt);
    const StudyFolder sicilian = studies.createFolder(QStringLiteral("Siciliennes"), openings.id);
    writeStudy(studies, QStringLiteral("Najdorf"), sicilian.id);
    writeStudy(studies, QStringLiteral("Dragon"), sicilian.id);
    writeStudy(studies, QStringLiteral("Gambit du roi"), openings.id);
    writeStudy(studies, QStringLiteral("Finales de tours"), std::nullopt);
    state.gameLibrary().createFolder(QStringLiteral("Parties du club"));
    // Turned off before the game window opens; the check on the crossed-out speaker symbol relies
    // on it.
    state.settings().setValue(QStringLiteral("tessalt.sound.enabled"), false);

    // Shared by the steps, which capture them by reference: one step's act fills them in, its
    // landing test and the later steps read them.
    GameDetailToolbar* toolbar = nullptr;
    QWidget* window = nullptr;
    QMenu* open = nullptr;
    QMenu* folderMenu = nullptr;
    // An open submenu is a top-level widget too, so it closes along with its parent menu. Clearing
    // `open` makes menuShown false until the next step names a menu; call this before assigning
    // `open`, not after.
    const auto closeMenu = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                menu->close();
        open = nullptr;
    };

    // False while `open` is null, so a step that finds no menu to open times out under its own
    // description.
    const auto menuShown = [&] { return open && open->isVisible(); };
    // Needs `toolbar`, set by the second step. Gives null when the slot holds no opening
    // indicator.
    const auto opening = [&] {
        return qobject_cast<OpeningIndicator*>(
            toolbar->slotWidget(GameDetailToolbar::Slot::openingIndicator));
    };
    // Polled while the answer may still be on its way, hence the test for a dialog before asking
    // whether it is visible.
    const auto dialogShown = [&] {
        UpdaterManager* updater = state.services().updater;
        return updater && updater->dialog() && updater->dialog()->isVisible();
    };
    // A landing test is polled until it holds, and the next act starts from that state. That is
    // why a picture is taken at the start of the step after the one that set it up.
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 state.openDocument(PGNDocumentImporter::parse(QStringLiteral(
                     "[White \"Carlsen\"]\n[Black \"Nepo\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *")));
             },
         .landed = [&] { return visibleToolbar() != nullptr; },
         .awaited = "a game window shows its toolbar"},
        {.act =
             [&] {
                 toolbar = visibleToolbar();
                 window = toolbar->window();
                 window->resize(1500, 900);
                 GameSession* session = state.sessionsStore().focusedSession();
                 if (session) {
                     // The board column alone, so the toolbar has the window's width.
                     session->setShowInspector(false);
                     // Five half-moves from the start: e4, e5, Nf3, Nc6, Bb5. The board stands
                     // after 3. Bb5, the position for which the next step expects the code C60.
                     session->gameVM().goToStart();
                     for (int i = 0; i < 5; ++i)
                         session->gameVM().goForward();
                 }
             },
         .landed =
             [&] {
                 // The width alone would not do: the density and the opening's name are what the
                 // next picture and its checks need.
                 return window->width() == 1500 && toolbar->density() == ToolbarDensity::full && opening() &&
                        opening()->shown();
             },
         .awaited = "the toolbar at full density names the opening"},
        {.act =
             [&] {
                 grab(QStringLiteral("toolbar-full.png"));
                 check(toolbar->density() == ToolbarDensity::full, "full density at 1500 pixels");
                 auto* toggles = qobject_cast<BoardDisplayToggles*>(
                     toolbar->slotWidget(GameDetailToolbar::Slot::displayToggles));
                 auto* sound =
                     qobject_cast<SoundSwitch*>(toolbar->slotWidget(GameDetailToolbar::Slot::soundSwitch));
                 check(toggles && toggles->isVisible(), "the display toggles are inline");
                 // A failed check is counted and the tour goes on, so one run can report several
                 // failures.
                 check(sound && sound->symbol() == QStringLiteral("speaker.slash.fill"),
                       "the sound is shown off");
                 check(opening() && opening()->shown() && opening()->shown()->code == QStringLiteral("C60"),
                       "the indicator names C60");
                 if (toggles) {
                     open = toggles->arrowModeButton().menu();
                     popUnder(&toggles->arrowModeButton(), open);
                 }
             },
         .landed = menuShown,
         .awaited = "the arrow menu opens"},
        {.act =
             [&] {
                 grab(QStringLiteral("toolbar-arrow-menu.png"));
                 // actions() counts separators as well, so four is the total number of entries.
                 check(open && open->isVisible() && open->actions().size() == 4,
                       "the arrow menu shows four modes");
                 closeMenu();
                 if (PreviewSourceButton* preview = toolbar->previewButton()) {
                     open = preview->menu();
                     popUnder(preview, open);
                 }
             },
         .landed = menuShown,
         .awaited = "the preview menu opens"},
        {.act =
             [&] {
                 // `open` is set here: had the preview menu not landed, runSteps would have ended
                 // the tour before this act.
                 for (QAction* action : open->actions())
                     if (action->menu() && action->text() == QStringLiteral("Ouvertures")) {
                         open->setActiveAction(action);
                         folderMenu = action->menu();
                         // The upper right corner of the entry puts the submenu beside it. With no
                         // entry of that title, folderMenu stays null and the step times out.
                         folderMenu->popup(open->mapToGlobal(open->actionGeometry(action).topRight()));
                     }
             },
         .landed = [&] { return folderMenu && folderMenu->isVisible(); },
         .awaited = "the folder \"Ouvertures\" opens beside the preview menu"},
        {.act =
             [&] {
                 grab(QStringLiteral("toolbar-preview-menu.png"));
                 check(open && open->isVisible(), "the preview menu is open");
                 closeMenu();
                 // The window's own minimum leaves the bare board column at the
                 // reduced density; beside the inspector it turns compact.
                 if (GameSession* session = state.sessionsStore().focusedSession())
                     session->setShowInspector(true);
                 // The inspector takes its share of this width, so the toolbar is left with less
                 // than its reduced density asks for.
                 window->resize(toolbar->idealWidth(ToolbarDensity::reduced), 900);
             },
         .landed = [&] { return toolbar->density() == ToolbarDensity::compact; },
         .awaited = "the toolbar turns compact beside the inspector"},
        {.act =
             [&] {
                 check(toolbar->density() == ToolbarDensity::compact, "compact density");
                 open = toolbar->overflowButton().menu();
                 popUnder(&toolbar->overflowButton(), open);
             },
         .landed = menuShown,
         .awaited = "the overflow menu opens"},
        {.act =
             [&] {
                 grab(QStringLiteral("toolbar-overflow-compact.png"));
                 check(open && open->isVisible(), "the overflow menu is open");
                 closeMenu();
                 window->resize(1500, 900);
                 // Searched for in the shown windows; when it is missing, the check fails and no
                 // dialog lands either.
                 QAction* item = tools::visibleMenuItem(QStringLiteral("corvane.menu.checkForUpdates"));
                 check(item && item->isEnabled(), "\"Rechercher des mises à jour…\" is enabled");
                 if (item)
                     item->trigger();
             },
         .landed = [&] { return window->width() == 1500 && dialogShown(); },
         .awaited = "the window back at 1500 pixels shows the updates dialog"},
        {.act =
             [&] {
                 grab(QStringLiteral("updates-available.png"));
                 UpdaterManager* updater = state.services().updater;
                 check(updater->dialog()->informativeText().contains(QStringLiteral("0.4.0")),
                       "the dialog names 0.4.0");
                 // The first dialog has to be closed before the new check, or dialogShown would
                 // hold at once for the old one. The feed is swapped in between, so the second
                 // check reads 0.1.0.
                 updater->dialog()->close();
                 server.feed = feedOf("0.1.0");
                 updater->checkForUpdates();
             },
         .landed = dialogShown,
         .awaited = "the second updates dialog shows"},
        {.act =
             [&] {
                 grab(QStringLiteral("updates-up-to-date.png"));
                 UpdaterManager* updater = state.services().updater;
                 check(updater->dialog()->text() == QStringLiteral("Corvane est à jour"),
                       "the dialog says Corvane is up to date");
                 // With no landing test of its own, this last step counts as landed, and runSteps
                 // ends with the exit code once the shown windows are on the screen.
                 updater->dialog()->close();
             }},
    };
    return tools::runSteps(qapp, steps);
}
