// Starts Corvane on a real display, opens the settings window from Édition ›
// "Réglages…", shows its "Analyse", "Sons", "Stockage" and "Comptes" tabs (two
// accounts, one principal and one followed) in the dark and the light scheme, checks the window's size and
// tabs, and saves each picture into the folder given as argument, to be looked at. Exits with 1 when a check
// fails. Meant for a display server: xvfb-run -a build/tools/settings_window_tour build/screenshots

#include "ToolSupport.h"
#include "app/settings/SettingsWindow.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <vector>

using namespace corvane;

namespace {

SettingsView* settingsView() {
    return tools::shownWidget<SettingsView>([](SettingsView&) { return true; });
}

void showTab(const char* id) {
    SettingsView* view = settingsView();
    if (!view)
        return;
    for (std::size_t i = 0; i < settingsTabs.size(); ++i)
        if (QLatin1String(settingsTabs[i].id) == QLatin1String(id))
            view->tabs()->setCurrentIndex(int(i));
}

void save(const QString& name) {
    SettingsView* view = settingsView();
    tools::check(view != nullptr, "the settings window is shown");
    if (view) {
        tools::check(view->window()->size() == QSize(760, 680), "the window is 760 x 680");
        tools::saveExposedWindow(*view->window(), name);
    }
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;

    // Each step saves the window as the previous one left it, then changes it.
    const auto saveThen = [](const char* name, std::function<void()> change) {
        return tools::Step{.act = [name, change] {
            save(QString::fromLatin1(name));
            change();
        }};
    };
    const auto scheme = [&](const char* appearance) {
        return [&app, appearance] {
            app.settings().setValue(QStringLiteral("tessalt.appearance"), QString::fromLatin1(appearance));
        };
    };
    std::vector<tools::Step> steps{
        {.act =
             [] {
                 QAction* item = tools::visibleMenuItem(QStringLiteral("corvane.menu.settings"));
                 tools::check(item && item->isEnabled(), "\"Réglages…\" is in the Edit menu and enabled");
                 if (item)
                     item->trigger();
             },
         .landed = [] { return settingsView() != nullptr; },
         .awaited = "the settings window is shown"},
        {.act =
             [&] {
                 tools::check(settingsView()->currentTabID() == QStringLiteral("accounts"),
                              "it opens on \"Comptes\"");
                 showTab("analysis");
                 tools::check(app.settings().string(QStringLiteral("settingsActiveTab")) ==
                                  QStringLiteral("analysis"),
                              "the chosen tab is kept");
             }},
        saveThen("settings-analysis-dark.png", [] { showTab("sounds"); }),
        saveThen("settings-sounds-dark.png", scheme("light")),
        saveThen("settings-sounds-light.png", [] { showTab("analysis"); }),
        saveThen("settings-analysis-light.png", [] { showTab("storage"); }),
        saveThen("settings-storage-light.png",
                 [&] {
                     OnlineAccountsStore& accounts = app.onlineAccounts();
                     const OnlineAccount magnus =
                         accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Magnus"));
                     accounts.setPrimary(magnus.id);
                     const OnlineAccount followed = accounts.addAccount(
                         OnlinePlatform::chesscom, QStringLiteral("Hikaru_Nakamura_Club"));
                     accounts.setMine(followed.id, false);
                     showTab("accounts");
                 }),
        saveThen("settings-accounts-light.png", scheme("dark")),
        saveThen("settings-accounts-dark.png", [] { showTab("storage"); }),
        saveThen("settings-storage-dark.png", [] {}),
    };
    return tools::runSteps(tour.qapp, steps);
}
