// Starts Corvane on a real display with a data folder of its own and grabs,
// one after another, a long toast over the hub, the "Ouvrir un fichier PGN"
// dialog (Ctrl+O), the About box and the close guard of a modified game, each
// into the folder given as argument, to be looked at. Meant for a display
// server: xvfb-run -a build/tools/french_dialogs_tour build/screenshots

#include "ToolSupport.h"
#include "app/look/ToastCenter.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/session/GameSession.h"
#include "core/storage/AppDataDirectory.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

using namespace corvane;

namespace {

QString outputFolder;

void grab(const QString& name) {
    tools::grabScreen(outputFolder, name);
}

// Grabs whatever modal dialog shows after `delayMs`, then closes it.
void grabModalLater(const QString& name, int delayMs) {
    QTimer::singleShot(delayMs, [name] {
        grab(name);
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
    });
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    tools::useHome(home);
    QApplication qapp(argc, argv);
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outputFolder);

    CorvaneApp::Options options;
    options.useInstanceChannel = false;
    CorvaneApp app(options);
    if (!app.start({}))
        return 1;

    const QString pgn = home.filePath("partie.pgn");
    QFile file(pgn);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n");
    file.close();

    std::vector<std::function<void()>> steps{
        [&] {
            app.toasts().show(QStringLiteral("Impossible d'importer la partie : le fichier choisi contient "
                                             "des coups illisibles après le trentième coup, et le reste de "
                                             "la partie a été ignoré. Vérifiez le fichier puis réessayez "
                                             "l'importation depuis le menu Fichier, dernier mot visible"),
                              Toast::Level::warning, QStringLiteral("exclamationmark.triangle.fill"), 60);
        },
        [&] {
            grab(QStringLiteral("toast.png"));
            app.toasts().dismiss();
        },
        [&] {
            grabModalLater(QStringLiteral("open-dialog.png"), 800);
            if (QAction* open = tools::visibleMenuItem(QStringLiteral("corvane.menu.openPGN")))
                open->trigger();
        },
        [&] {
            grabModalLater(QStringLiteral("about.png"), 800);
            if (QAction* about = tools::visibleMenuItem(QStringLiteral("corvane.menu.about")))
                about->trigger();
        },
        [&] { app.appState().openPGNFile(pgn); },
        [&] {
            if (GameSession* s = app.appState().sessionsStore().focusedSession()) {
                s->gameVM().goToEnd();
                s->gameVM().playSAN(QStringLiteral("Bb5"));
                if (QWidget* window = app.navigator().sessionWindow(s->id()))
                    window->close();
            }
        },
        [&] {
            grab(QStringLiteral("close-guard.png"));
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* guard = qobject_cast<QMessageBox*>(w); guard && guard->isVisible())
                    guard->reject();
        },
        [&] { QCoreApplication::exit(0); },
    };
    return tools::runSteps(qapp, steps);
}
