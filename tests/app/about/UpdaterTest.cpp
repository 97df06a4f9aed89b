/*
 * Runs the updater against a small HTTP server on this machine and checks what the user sees: the
 * dialog, the page it opens and the state of the menu item. A test gives the server a route,
 * builds a manager for that address and starts a search; the outcome arrives through the
 * checkFinished signal and is then compared with the dialog. The server's log shows how many
 * requests really went out. The remaining tests cover which feed addresses are allowed and where
 * the default one comes from.
 */
#include "app/about/AboutWindow.h"
#include "app/about/UpdaterManager.h"
#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Builds an RSS feed with one item per pair of version and link, in the given order. The texts are
// inserted without escaping, so they must not contain markup characters such as an ampersand.
QByteArray feed(std::initializer_list<std::pair<const char*, const char*>> items) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
        "<channel><title>Corvane</title>";
    for (const auto& [version, link] : items)
        xml += QByteArray("<item><title>Corvane ") + version + "</title><sparkle:shortVersionString>" +
               version + "</sparkle:shortVersionString><link>" + link + "</link></item>";
    return xml + "</channel></rss>";
}

// A feed served on this machine, the updater of a 0.1.0 build, and the
// dialogs and opened pages it leads to.
class UpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        workspaceOpener().install([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { workspaceOpener().reset(); }

    // The manager receives a pointer to the fixture's network thread, so it must be destroyed
    // before the fixture. The tests ensure this by holding it in a local variable. The running
    // version is fixed at 0.1.0, independent of the real build.
    std::unique_ptr<UpdaterManager> updater(QUrl feedURL) {
        return std::make_unique<UpdaterManager>(
            Settings::shared(), &network,
            UpdaterManager::Options{.feedURL = std::move(feedURL),
                                    .runningVersion = QVersionNumber::fromString("0.1.0")});
    }
    // Searches and waits for the outcome.
    UpdateCheckOutcome search(UpdaterManager& manager) {
        // The spy must exist before the search starts, because a refused address reports its
        // outcome before checkForUpdates returns.
        QSignalSpy finished(&manager, &UpdaterManager::checkFinished);
        manager.checkForUpdates();
        EXPECT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));
        // After a timeout the spy is empty and reading its front would be invalid, so a default
        // outcome is returned; the failed expectation above has already marked the test.
        return finished.isEmpty() ? UpdateCheckOutcome{}
                                  : finished.front().front().value<UpdateCheckOutcome>();
    }
    QStringList dialogTexts(UpdaterManager& manager) {
        // Without a dialog the list is empty, so a comparison with the expected texts fails
        // cleanly instead of dereferencing null.
        QMessageBox* box = manager.dialog();
        if (!box)
            return {};
        return {box->text(), box->informativeText()};
    }

    test::ScopedSettings settings;
    test::LoopbackHttpServer server;
    NetworkThread network;
    std::vector<QUrl> opened;
};

TEST_F(UpdaterTest, ANewerVersionNamesItAndOpensItsPage) {
    // The newest version stands in the middle of the feed, so taking simply the first or the last
    // item would give 0.1.0 or 0.2.5 and fail.
    server.route("GET", "/appcast.xml",
                 {test::HttpAnswer::withStatus(200, feed({{"0.1.0", "https://corvane.fr/v/0.1.0"},
                                                          {"0.3.0", "https://corvane.fr/v/0.3.0"},
                                                          {"0.2.5", "https://corvane.fr/v/0.2.5"}}))});
    auto manager = updater(server.url("/appcast.xml"));
    const UpdateCheckOutcome outcome = search(*manager);
    EXPECT_EQ(outcome.kind, UpdateCheckOutcome::Kind::available);
    EXPECT_EQ(dialogTexts(*manager),
              QStringList({"Une nouvelle version de Corvane est disponible",
                           "Corvane 0.3.0 est disponible ; vous avez la version 0.1.0."}));
    auto* page = manager->dialog()->findChild<QPushButton*>("corvane.updates.openPage");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text(), "Voir la page");
    EXPECT_EQ(manager->dialog()->findChild<QPushButton*>("corvane.updates.later")->text(), "Plus tard");
    page->click();
    // The address comes from the link of the chosen item, not from the feed's own address.
    EXPECT_EQ(opened, std::vector<QUrl>({QUrl("https://corvane.fr/v/0.3.0")}));
    // The feed was read once, and nothing else was asked for.
    ASSERT_EQ(server.log().size(), 1u);
    EXPECT_EQ(server.log()[0].path, "/appcast.xml");
}

TEST_F(UpdaterTest, TheSameOrAnOlderVersionIsUpToDate) {
    // One version equals the running 0.1.0 and one is below it; neither may be offered as an
    // update.
    for (const char* newest : {"0.1.0", "0.0.9"}) {
        server.route("GET", "/appcast.xml",
                     {test::HttpAnswer::withStatus(200, feed({{newest, "https://corvane.fr/v"}}))});
        auto manager = updater(server.url("/appcast.xml"));
        EXPECT_EQ(search(*manager).kind, UpdateCheckOutcome::Kind::upToDate) << newest;
        // The dialog names the running version even when the feed announces 0.0.9.
        EXPECT_EQ(dialogTexts(*manager),
                  QStringList({"Corvane est à jour", "Vous utilisez la dernière version (0.1.0)."}));
    }
}

TEST_F(UpdaterTest, FailuresShowTheReason) {
    // Each case pairs a server answer with the reason, in French, that the dialog must give for
    // it.
    struct Case {
        const char* path;
        test::HttpAnswer answer;
        const char* reason;
    };
    test::HttpAnswer huge = test::HttpAnswer::withStatus(200);
    // This is 2 MiB, or 2097152 bytes, twice the limit named in the expected message.
    huge.generatedSize = 2 << 20;
    // In the plain case the version 9.0 is newer than 0.1.0, yet its link uses unencrypted http,
    // so the item does not count and the feed is treated as announcing nothing.
    const Case cases[] = {
        {"/missing.xml", test::HttpAnswer::withStatus(404), "le serveur a répondu 404"},
        {"/broken.xml", test::HttpAnswer::withStatus(200, "<rss><channel><item>"), "le flux est illisible"},
        {"/html.xml", test::HttpAnswer::withStatus(200, "<html><body/></html>"),
         "le flux n'est pas un flux RSS"},
        {"/huge.xml", huge, "le flux dépasse 1 Mio"},
        {"/plain.xml", test::HttpAnswer::withStatus(200, feed({{"9.0", "http://corvane.fr/v9"}})),
         "le flux n'annonce aucune version"},
        {"/dtd.xml",
         test::HttpAnswer::withStatus(200, "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x \"y\">]><rss/>"),
         "le flux contient une déclaration de type, refusée"},
    };
    for (const Case& c : cases) {
        server.route("GET", c.path, {c.answer});
        auto manager = updater(server.url(QString::fromLatin1(c.path)));
        const UpdateCheckOutcome outcome = search(*manager);
        EXPECT_EQ(outcome.kind, UpdateCheckOutcome::Kind::failed) << c.path;
        // Stops here if no dialog appeared, since the following lines dereference it.
        ASSERT_TRUE(manager->dialog()) << c.path;
        // Only the beginning is compared, which leaves room for text after the reason.
        EXPECT_TRUE(manager->dialog()->text().startsWith(
            QStringLiteral("Impossible de rechercher les mises à jour : ") + QString::fromUtf8(c.reason)))
            << manager->dialog()->text().toStdString();
        // A failed search must end properly, so that the user can try again.
        EXPECT_TRUE(manager->canCheckForUpdates());
    }
}

TEST_F(UpdaterTest, PlainHttpToAnotherHostIsRefusedWithoutARequest) {
    // Encrypted http is accepted for a remote host, unencrypted http only for this machine, by
    // number or by name. The ftp address is refused although its host is the same as in the
    // accepted one.
    EXPECT_TRUE(UpdateFeed::allowedAddress(QUrl("https://corvane.fr/updates/appcast.xml")));
    EXPECT_TRUE(UpdateFeed::allowedAddress(QUrl("http://127.0.0.1:8080/a.xml")));
    EXPECT_TRUE(UpdateFeed::allowedAddress(QUrl("http://localhost/a.xml")));
    EXPECT_FALSE(UpdateFeed::allowedAddress(QUrl("http://corvane.fr/a.xml")));
    EXPECT_FALSE(UpdateFeed::allowedAddress(QUrl("ftp://corvane.fr/a.xml")));

    auto manager = updater(QUrl("http://corvane.fr/updates/appcast.xml"));
    QSignalSpy finished(manager.get(), &UpdaterManager::checkFinished);
    manager->checkForUpdates();
    // There is no waiting here: the refusal must be reported within the call itself, before any
    // network round trip.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.front().front().value<UpdateCheckOutcome>().kind, UpdateCheckOutcome::Kind::failed);
    EXPECT_TRUE(manager->dialog()->text().contains("https://"));
    EXPECT_TRUE(server.log().empty());
}

TEST_F(UpdaterTest, TheMenuItemFollowsTheSearchAndTheStoredOverrideGoes) {
    // The override is stored before the manager is built, and the check after construction expects
    // it to be gone. The search below still reaches the test server, so the stored address had no
    // effect.
    Settings::shared().setValue(UpdateFeed::overrideKey, "https://ailleurs.example/appcast.xml");
    test::HttpAnswer slow = test::HttpAnswer::withStatus(200, feed({{"0.1.0", "https://corvane.fr/v"}}));
    // The delay keeps the search running while the disabled state and the second trigger are
    // checked.
    slow.delay = std::chrono::milliseconds(300);
    server.route("GET", "/appcast.xml", {slow});
    auto manager = updater(server.url("/appcast.xml"));
    EXPECT_FALSE(Settings::shared().contains(UpdateFeed::overrideKey));

    AppState state;
    // The state gets a bare pointer to the manager, which is declared earlier and therefore
    // destroyed later.
    state.setServices({.settings = &Settings::shared(), .updater = manager.get()});
    AppNavigator navigator{state};
    QMainWindow window;
    MenuBar::install(&window, state, navigator);
    QAction* item = window.findChild<QAction*>("corvane.menu.checkForUpdates");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Rechercher des mises à jour…");
    EXPECT_TRUE(item->isEnabled());

    QSignalSpy finished(manager.get(), &UpdaterManager::checkFinished);
    item->trigger();
    // No events are processed between the trigger and these two checks, so both the manager and
    // the menu item must change at once.
    EXPECT_FALSE(manager->canCheckForUpdates());
    EXPECT_FALSE(item->isEnabled());
    // A second request while the first runs starts nothing.
    item->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(manager->canCheckForUpdates());
    EXPECT_TRUE(item->isEnabled());
    // Two triggers led to a single request.
    EXPECT_EQ(server.log().size(), 1u);

    // No feed: the item stays disabled and nothing is asked.
    auto none = updater(QUrl());
    QMainWindow other;
    AppState otherState;
    otherState.setServices({.settings = &Settings::shared(), .updater = none.get()});
    AppNavigator otherNavigator{otherState};
    MenuBar::install(&other, otherState, otherNavigator);
    EXPECT_FALSE(other.findChild<QAction*>("corvane.menu.checkForUpdates")->isEnabled());
    // Calls the manager directly, past the disabled menu item, to show that it also does nothing
    // by itself without an address; the log still holds only the earlier request.
    none->checkForUpdates();
    EXPECT_FALSE(none->dialog());
    EXPECT_EQ(server.log().size(), 1u);
}

TEST_F(UpdaterTest, FeedAddressFromTheEnvironmentOrTheBuild) {
    // Clears any value inherited from the shell that started the tests, so the built-in address is
    // what gets compared first.
    qunsetenv(UpdateFeed::environmentVariable);
    EXPECT_EQ(UpdateFeed::configuredURL(), QUrl("https://corvane.fr/updates/appcast.xml"));
    qputenv(UpdateFeed::environmentVariable, "http://127.0.0.1:9/feed.xml");
    EXPECT_EQ(UpdateFeed::configuredURL(), QUrl("http://127.0.0.1:9/feed.xml"));
    // The environment belongs to the whole process; a value left here would reach the tests that
    // run later.
    qunsetenv(UpdateFeed::environmentVariable);
    EXPECT_EQ(UpdateFeed::runningVersion(), QVersionNumber::fromString(CORVANE_PROJECT_VERSION));
}

} // namespace
} // namespace corvane
