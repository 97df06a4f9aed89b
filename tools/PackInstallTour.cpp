// Starts Corvane on a real display with a data folder of its own, installs a
// first version of a pack, edits one of its studies, then hands the next
// version to the application as a launch does and grabs the install window
// (new, update, identical and modified items, details open) in the dark and
// the light appearance; installs it and grabs the studies browser with its new
// folder and the toast; last, grabs the window of a pack already installed
// whole. The pictures go to the folder given as argument, to be looked at.
// Exits with 1 when a check fails. Meant for a display server:
// xvfb-run -a build/tools/pack_install_tour build/screenshots

#include "ToolSupport.h"
#include "app/look/Appearance.h"
#include "app/packs/PackInstallSheet.h"
#include "app/packs/PackWindowRoots.h"
#include "app/shell/CorvaneApp.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "app/windows/AppNavigator.h"
#include "core/packs/PackContentHash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

// Makes a minimal PGN text whose closing * agrees with its Result tag. Passing both values to one
// arg() call fills the two places in a single pass, so a percent sign in the event is not taken
// for a place marker.
QString study(const QString& event, const QString& moves) {
    return QStringLiteral("[Event \"%1\"]\n[White \"Club\"]\n[Black \"?\"]\n[Result \"*\"]\n\n%2 *\n")
        .arg(event, moves);
}

// Shortens the calls below by fixing the arguments that are the same for every item. The id ties
// an item to its counterpart in another version of the pack; the title and the PGN may change
// under it.
PackItem item(const QUuid& id, PackItemKind kind, const QString& title, std::optional<QUuid> folder,
              QList<QUuid> tags, const QString& pgn) {
    return PackItem::make(id, kind, title, folder, std::move(tags), std::nullopt, std::nullopt, 1, pgn);
}

// Gives null when there is no install window or when its central widget is of another type. It
// does not test visibility: sheetShown in main adds that.
PackInstallSheet* shownSheet(AppNavigator& navigator) {
    AppWindow* window = navigator.packInstallWindow();
    auto* root = window ? qobject_cast<PackInstallWindowRoot*>(window->centralWidget()) : nullptr;
    return root ? root->sheet() : nullptr;
}

} // namespace

// Builds two versions of one pack and a second, smaller pack, then installs, edits and reinstalls
// them through the steps. The verdicts checked on the install window follow from the differences
// set up here, so a change to the items or to the edited study has to be carried over to the
// expected counts.
int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    AppState& state = app.appState();
    AppNavigator& navigator = app.navigator();
    state.settings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    state.settings().setValue(QStringLiteral("tessalt.sound.enabled"), false);
    // The folder is deleted when this object is destroyed. It has to stay in main, because the
    // steps read the pack files from it while runSteps runs.
    QTemporaryDir files;

    const QUuid sicilian = QUuid::createUuid(), openings = QUuid::createUuid(), tag = QUuid::createUuid();
    // Shared by both versions, so that the first four items of the second are recognised as those
    // of the first. The items added later get fresh ids.
    const QUuid ids[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    CorvanePack v1;
    v1.pack.id = QUuid::createUuid();
    v1.pack.version = 1;
    v1.pack.name = QStringLiteral("Répertoire du club : la Sicilienne sans détour");
    v1.pack.author = QStringLiteral("Club d'échecs de Montreuil");
    v1.pack.authorURL = QStringLiteral("www.club-montreuil.example/paquets");
    v1.pack.description = QStringLiteral("Les lignes travaillées cette saison, avec les pièges à connaître. "
                                         "Mettez à jour quand une nouvelle version paraît.");
    v1.pack.createdAt = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    v1.pack.coverEmoji = QStringLiteral("🦅");
    // Siciliennes names openings as its parent, which gives the path "Ouvertures / Siciliennes"
    // checked after the install.
    v1.folders = {{openings, QStringLiteral("Ouvertures"), std::nullopt, PackItemKind::study},
                  {sicilian, QStringLiteral("Siciliennes"), openings, PackItemKind::study}};
    v1.tags = {{tag, QStringLiteral("Club"), QStringLiteral("blue")}};
    v1.items = {
        item(ids[0], PackItemKind::study, "Najdorf", sicilian, {tag}, study("Najdorf", "1. e4 c5 2. Nf3 d6")),
        item(ids[1], PackItemKind::study, "Dragon", sicilian, {tag},
             study("Dragon", "1. e4 c5 2. Nf3 d6 3. d4")),
        item(ids[2], PackItemKind::study, "Scheveningen", sicilian, {}, study("Scheveningen", "1. e4 c5")),
        item(ids[3], PackItemKind::exercise, "Mat du couloir", std::nullopt, {}, study("Mat", "1. e4 e5"))};
    // The copy keeps the pack id, the folders, the tags and the items, so this is a newer version
    // of the same pack and not another one. Items 0 and 3 are left as they are: they are the two
    // identical ones in the counts.
    CorvanePack v2 = v1;
    v2.pack.version = 2;
    // Same id, longer line: the pack changed this study and the user did not, which makes it the
    // one update.
    v2.items[1] = item(ids[1], PackItemKind::study, "Dragon", sicilian, {tag},
                       study("Dragon", "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 g6"));
    // Changed by the pack here and by the user in the third step, which makes it the one locally
    // modified item.
    v2.items[2] = item(ids[2], PackItemKind::study, "Scheveningen", sicilian, {},
                       study("Scheveningen", "1. e4 c5 2. Nf3 e6"));
    // Three fresh ids, so three new items. With the four above that makes seven: 3 new, 1 update,
    // 2 identical and 1 locally modified.
    v2.items << item(QUuid::createUuid(), PackItemKind::study, "Variante Alapine", sicilian, {tag},
                     study("Alapine", "1. e4 c5 2. c3"))
             << item(QUuid::createUuid(), PackItemKind::exercise, "Fourchette de cavalier", std::nullopt, {},
                     study("Fourchette", "1. e4 e5 2. Nf3"))
             << item(QUuid::createUuid(), PackItemKind::game, "Kasparov — Topalov", std::nullopt, {},
                     study("Wijk aan Zee", "1. e4 d6 2. d4 Nf6 3. Nc3 g6"));
    const QString v2Path = files.filePath(QStringLiteral("sicilienne-v2.corvane"));
    QFile out(v2Path);
    check(out.open(QIODevice::WriteOnly) && out.write(v2.encode()) > 0, "the pack file is written");
    // Closing flushes what QFile still holds in its buffer, so that the application finds the
    // whole pack at this path.
    out.close();
    // Installed in the second step, then opened again from its file in the last one, where nothing
    // should be left to install.
    CorvanePack whole;
    whole.pack.id = QUuid::createUuid();
    whole.pack.name = QStringLiteral("Finales de base");
    whole.pack.author = QStringLiteral("Anna");
    whole.pack.createdAt = v1.pack.createdAt;
    whole.items = {item(QUuid::createUuid(), PackItemKind::exercise, "Roi et pion", std::nullopt, {},
                        study("Roi et pion", "1. e4"))};
    const QString wholePath = files.filePath(QStringLiteral("finales.corvane"));
    QFile wholeFile(wholePath);
    check(wholeFile.open(QIODevice::WriteOnly) && wholeFile.write(whole.encode()) > 0,
          "the second pack is written");
    wholeFile.close();

    const auto sheetShown = [&] { return shownSheet(navigator) && shownSheet(navigator)->isVisible(); };
    // An install returns at once: the next one plans against what the last one wrote.
    int installed = 0;
    std::vector<tools::Step> steps{
        {.act =
             [&] {
                 // The plan is made when the step runs, not when the list is built, so it sees the
                 // local state of that moment. The callback counts finished installs: 1 lets this
                 // step land, 2 the next.
                 installPack(state, PackInstallPlanner::plan(v1, state.collectPackLocalState()),
                             writePackFileAtomically, [&] { ++installed; });
             },
         .landed = [&] { return installed == 1; },
         .awaited = "the first pack is installed"},
        {.act =
             [&] {
                 installPack(state, PackInstallPlanner::plan(whole, state.collectPackLocalState()),
                             writePackFileAtomically, [&] { ++installed; });
             },
         .landed = [&] { return installed == 2; },
         .awaited = "the second pack is installed"},
        {.act =
             [&] {
                 // The user's own edit of the third study.
                 for (const StudyEntry& entry : state.studiesStore().entries())
                     if (entry.title == QStringLiteral("Scheveningen")) {
                         // Append keeps the installed text and adds the note after it, so the file
                         // no longer matches what the pack wrote. The QFile goes out of scope, and
                         // is thereby closed and flushed, before the route call below leads to a
                         // plan that must see the edit.
                         QFile file(entry.fileURL);
                         check(file.open(QIODevice::Append) && file.write("\n{ Ma note. }\n") > 0,
                               "the study is edited");
                     }
                 // Set before the window opens, since its first picture is the dark one.
                 state.settings().setValue(QLatin1String(Appearance::settingKey), QStringLiteral("dark"));
                 OpenedURLRouter::route({QUrl::fromLocalFile(v2Path)}, state, navigator, nullptr);
             },
         .landed = sheetShown,
         .awaited = "the install window shows the plan"},
        {.act =
             [&] {
                 PackInstallSheet* sheet = shownSheet(navigator);
                 const PackVerdictCounts counts = sheet->plan().totalCounts();
                 // The verdicts add up to the seven items of the second version; see how each is
                 // prepared in main.
                 check(counts.new_ == 3 && counts.update == 1 && counts.identical == 2 &&
                           counts.locallyModified == 1,
                       "new, update, identical and modified items");
                 check(sheet->plan().installedPackVersion == 1, "version 1 is installed");
                 sheet->setShowsDetail(true);
                 grab(QStringLiteral("pack-install-dark.png"));
                 // The light appearance is set here but grabbed in the next step, so that the
                 // change and the picture are not in the same act.
                 state.settings().setValue(QLatin1String(Appearance::settingKey), QStringLiteral("light"));
             }},
        {.act =
             [&] {
                 PackInstallSheet* sheet = shownSheet(navigator);
                 check(sheet != nullptr, "the install window stays");
                 // The step before has no landed condition, so here the sheet is tested before
                 // use. The choice settles the modified study, Scheveningen, in favour of the
                 // pack's version.
                 if (sheet)
                     sheet->chooseResolution(PackConflictResolution::takeTheirs);
                 grab(QStringLiteral("pack-install-light.png"));
                 check(sheet && sheet->installButton()->isEnabled(), "\"Installer\" is enabled");
                 // The studies browser behind, so that the toast shows over it.
                 navigator.openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
                 // The first installs' toast may still show: the one awaited is the next.
                 app.toasts().dismiss();
                 // The click comes last: the main window is already asked for and the old toast
                 // dismissed, so a toast seen from now on speaks of this install.
                 if (sheet)
                     sheet->installButton()->click();
             },
         .landed =
             [&] {
                 // The four parts together say that the install window is gone, the browser is
                 // there in its place and a new toast is up.
                 return !navigator.packInstallWindow() && navigator.mainWindow() &&
                        navigator.mainWindow()->isVisible() && app.toasts().current();
             },
         .awaited = "installing closes the window and says so over the studies browser"},
        {.act =
             [&] {
                 check(!navigator.packInstallWindow(), "installing closes the window");
                 // All the studies of the pack are filed in Siciliennes, and the second pack holds
                 // only an exercise, so whichever study comes first must give this path.
                 check(state.studiesStore().folderPath(state.studiesStore().entries().front().folderID) ==
                           QStringLiteral("Ouvertures / Siciliennes"),
                       "the studies are filed in the pack's folders");
                 grab(QStringLiteral("pack-installed-studies.png"));
                 // Hands the file straight to the state, where the first pack went through the URL
                 // router.
                 state.readPackFile(QUrl::fromLocalFile(wholePath));
             },
         .landed = sheetShown,
         .awaited = "the install window shows the second pack"},
        {.act =
             [&] {
                 PackInstallSheet* sheet = shownSheet(navigator);
                 // The file was encoded from the same pack that the second step installed, so the
                 // plan finds nothing to change and the button has to be off.
                 check(sheet->plan().changesNothing() && !sheet->installButton()->isEnabled(),
                       "nothing to install");
                 grab(QStringLiteral("pack-install-nothing.png"));
             }},
    };
    return tools::runSteps(tour.qapp, steps);
}
