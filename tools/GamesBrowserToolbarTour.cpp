// Starts Corvane on a real display with a data folder of its own, a library
// of a few games in folders, tags and saved views, and two active Lichess
// accounts whose games a server on 127.0.0.1 answers; opens the games browser
// 1280 wide and grabs it. The picture goes to the folder given as argument,
// to be looked at. Exits with 1 when a check fails. Meant for a display server:
// xvfb-run -a -s "-screen 0 1600x1000x24" build/tools/games_browser_toolbar_tour build/screenshots

#include "ToolSupport.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"

#include <QApplication>
#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

// Every request gets the same month of two games, as Lichess sends them.
QByteArray lichessMonth() {
    // A single clock reading serves both games, so their lastMoveAt values lie exactly one hour
    // apart: game 0 ended one hour ago, game 1 two hours ago.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The body holds one JSON object per line, each ended by a newline, which is the ndjson form
    // that serve() announces in its Content-Type.
    QByteArray body;
    for (int i = 0; i < 2; ++i)
        body += QStringLiteral(
                    "{\"id\":\"loop000%1\",\"speed\":\"blitz\",\"lastMoveAt\":%2,\"status\":\"resign\","
                    "\"winner\":\"white\",\"players\":{\"white\":{\"user\":{\"name\":\"Alice\"},\"rating\":"
                    "1800},\"black\":{\"user\":{\"name\":\"Bob\"},\"rating\":1750}},\"pgn\":\"1. e4 e5 "
                    "%3. Nf3 1-0\",\"clock\":{\"initial\":180,\"increment\":2,\"totalTime\":260}}\n")
                    .arg(i)
                    .arg(now - (i + 1) * 3600000)
                    .arg(2 + i)
                    .toUtf8();
    return body;
}

// Answers are sent from signal handlers, so nothing is served until the event loop runs. The
// server is also the context object of the connection, so the handler cannot outlive the reference
// it captures.
void serve(QTcpServer& server) {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        // One newConnection signal may stand for several waiting clients; the loop drains the
        // queue until it returns null.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // A blank line ends the headers of an HTTP request. Data without one gets no
                // answer. The path is not looked at, so whichever account is asked for, the games
                // are the same.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // Built before the headers are written because Content-Length needs its size in
                // bytes.
                const QByteArray body = lichessMonth();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n"
                              "Content-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Closing waits until the written bytes have gone out, so the answer is not cut
                // short, and it keeps the "Connection: close" promise.
                socket->disconnectFromHost();
            });
            // deleteLater, not delete: the socket is still emitting its own signal here.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

// Game i is dated i days back, so a higher number means an older game. Multiples of 3 are draws:
// of the six games made below, 0 and 3 are drawn and the others won by White.
LibraryGame game(int i, std::optional<QUuid> folder, QSet<QUuid> tags) {
    const QDateTime day = QDateTime::currentDateTimeUtc().addDays(-i);
    return LibraryGame(QUuid::createUuid(), folder, std::move(tags), QStringLiteral("Blanc %1").arg(i),
                       QStringLiteral("Noir %1").arg(i), std::nullopt, std::nullopt, std::nullopt,
                       i % 3 ? QStringLiteral("1-0") : QStringLiteral("1/2-1/2"), day, std::nullopt,
                       std::nullopt, QStringLiteral("180+2"), std::nullopt, std::nullopt, std::nullopt,
                       QStringLiteral("1. d4 d5 2. c4 e6 %1. Nc3 1-0").arg(3 + i), day, std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    // Declared first, hence destroyed last, after the application objects that follow it.
    tools::ThrowawayHome home;
    QApplication qapp(argc, argv);
    tools::useScreenshotFolder(argc, argv);

    QTcpServer server;
    // No port is given, so the system picks a free one; serverPort() tells which when the address
    // is put into the settings.
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    serve(server);

    CorvaneApp::Options options;
    options.useInstanceChannel = false;
    CorvaneApp app(options);
    if (!app.start({}))
        return 1;
    app.settings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    // Set before the first step adds the accounts and opens the browser.
    app.settings().setValue(QStringLiteral("onlineServices/lichessSite"),
                            QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));

    // Searched again on each call, since the main window is only opened by the first step. Gives
    // null while there is no window or no browser in it.
    const auto browser = [&]() -> AllGamesBrowserView* {
        AppWindow* main = app.navigator().mainWindow();
        return main ? main->findChild<AllGamesBrowserView*>() : nullptr;
    };
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 AppState& state = app.appState();
                 GameLibrary& library = state.gameLibrary();
                 // Kept because its id goes to some of the games below; the second folder stays
                 // empty.
                 const GameFolder openings = library.createFolder(QStringLiteral("Ouvertures"));
                 library.createFolder(QStringLiteral("Finales"));
                 TagsStore* tags = state.services().tags;
                 check(tags, "the application hands out its tags");
                 // Without a tags store the check above has already failed; a null id lets the
                 // step carry on.
                 const QUuid tactic =
                     tags ? tags->createTag(QStringLiteral("Tactique"), TagColor::orange).id : QUuid();
                 QList<LibraryGame> games;
                 // Games 0 to 2 go into the folder and 1, 3 and 5 get the tag, so the list mixes
                 // both (1), folder only (0 and 2), tag only (3 and 5) and neither (4).
                 for (int i = 0; i < 6; ++i)
                     games << game(i, i < 3 ? std::optional(openings.id()) : std::nullopt,
                                   i % 2 ? QSet<QUuid>{tactic} : QSet<QUuid>{});
                 library.addGames(games);
                 SmartFolderCriteria blitz;
                 blitz.timeClasses = {QStringLiteral("blitz")};
                 library.createSmartFolder(QStringLiteral("Mes blitz"), blitz);
                 OnlineAccountsStore* accounts = state.services().onlineAccounts;
                 check(accounts, "the application hands out its accounts");
                 if (accounts) {
                     accounts->addAccount(OnlinePlatform::lichess, QStringLiteral("Alice"));
                     accounts->addAccount(OnlinePlatform::lichess, QStringLiteral("Bob"));
                 }
                 app.navigator().openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
                 // The landed test below compares the window with exactly this size.
                 if (AppWindow* main = app.navigator().mainWindow()) {
                     main->resize(1280, 720);
                     main->move(0, 0);
                 }
             },
         .landed =
             [&] {
                 AllGamesBrowserView* view = browser();
                 // Two is the number of games in one answer of lichessMonth().
                 return view && view->isVisible() && view->window()->size() == QSize(1280, 720) &&
                        view->vm().onlineGames().size() >= 2;
             },
         .awaited = "the games browser shows the local server's games"},
        {.act =
             [&] {
                 // Used without a null test: the landed condition of the step before holds only
                 // when a main window exists.
                 AppWindow* main = app.navigator().mainWindow();
                 auto* accountsMenu =
                     main->findChild<QToolButton*>(QStringLiteral("corvane.browser.accountsMenu"));
                 // The label must count both accounts added in the first step. The null test comes
                 // first so that a missing button fails the check instead of crashing.
                 check(accountsMenu && accountsMenu->text() == QStringLiteral("Comptes (2/2)"),
                       "two active accounts");
                 grab(QStringLiteral("games-browser-toolbar.png"));
             }},
    };
    return tools::runSteps(qapp, steps);
}
