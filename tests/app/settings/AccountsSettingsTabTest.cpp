/*
 * Drives the tab that manages online accounts as a user would, by clicks and keys, and checks both
 * its widgets and the stores behind it. The fixture uses real settings, account store and sign-in
 * objects but replaces the outside world: the keychain is a fake, the Lichess site is a loopback
 * server, and the browser is a callback that records addresses. The tab is built at the first call
 * of tab(), so a test can prepare the fakes, the style or the accounts before that.
 */
#include "app/settings/AccountsSettingsTab.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/settings/Settings.h"
#include "support/FakeKeychain.h"
#include "support/Legibility.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The colour of the symbol's solid pixels; invalid when the icon has none.
QColor symbolColour(const QAbstractButton* button) {
    // Edge pixels of a smooth symbol are partly transparent and give an inexact colour, so the
    // scan takes the first one with alpha 255. The pixmap is asked for in QIcon's default Normal
    // mode, so a disabled button gives its undimmed colour too.
    const QImage image = button->icon().pixmap(QSize(16, 16)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return QColor(image.pixel(x, y)).toRgb();
    return {};
}

class AccountsSettingsTabTest : public ::testing::Test {
  protected:
    AccountsSettingsTabTest() {
        // Runs once the members are built but before any tab() call, and points Lichess requests
        // at the loopback server.
        settings.setValue(settingsKey(OnlineHost::lichessSite), site.url().toString());
    }

    AccountsSettingsTab& tab() {
        if (!tab_) {
            tab_ = std::make_unique<AccountsSettingsTab>(
                AccountsSettingsTab::Services{.accounts = &accounts,
                                              .oauth = &oauth,
                                              .settings = &settings,
                                              .openURL = [this](const QUrl& url) {
                                                  // Recorded even when browserOpens is false, so a
                                                  // test can compare the address offered for copying
                                                  // with the one that was tried.
                                                  opened << url;
                                                  return browserOpens;
                                              }});
            // Watches the model from its first state on. In Fatal mode a change that breaks the
            // item model rules, such as a row count that does not match the announced insertions,
            // ends the run at once.
            tester_ = std::make_unique<QAbstractItemModelTester>(
                tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            tab_->resize(760, 640);
            tab_->show();
        }
        return *tab_;
    }
    // Leaves the picker on the given platform, which later additions in the same test rely on. The
    // name goes in untouched, so that trimming stays the tab's work.
    void type(const QString& name, OnlinePlatform platform = OnlinePlatform::lichess) {
        tab().platformPicker()->button(int(platform))->click();
        tab().usernameField()->setText(name);
        QTest::keyClick(tab().usernameField(), Qt::Key_Return);
    }
    // Matches the shown name, so a renamed account is found by its new name only; null when no row
    // has it. Look the row up again after a step that adds, renames or removes an account, since
    // the pointer leads into the tab's own rows.
    const AccountsSettingsTab::Row* row(const QString& name) {
        for (const auto& r : tab().rows())
            if (r.name->text() == name)
                return &r;
        return nullptr;
    }
    // Names come in row order. isHidden() reads the star's own flag and does not depend on whether
    // the window is on screen.
    QStringList starred() {
        QStringList names;
        for (const auto& r : tab().rows())
            if (!r.star->isHidden())
                names << r.name->text();
        return names;
    }
    // Presses the prompt's button of that text.
    void answer(const QString& text) {
        // A failed ASSERT leaves this helper only; the calling test records the failure and goes
        // on.
        ASSERT_TRUE(tab().prompt());
        for (QAbstractButton* button : tab().prompt()->buttons())
            if (button->text() == text)
                return button->click();
        FAIL() << "no button " << text.toStdString();
    }

    // Members are built from top to bottom and destroyed in reverse, so the order matters: scope
    // comes before the settings are taken, the stores outlive the tab that points to them, and
    // tester_ goes before the model it watches.
    test::ScopedSettings scope;
    Settings& settings = Settings::shared();
    test::FakeKeychain keychain;
    test::LoopbackHttpServer site;
    NetworkThread network;
    OnlineAccountsStore accounts{settings, OnlineAccountsStore::Services{.keychain = &keychain}};
    LichessOAuth oauth{{.network = network, .settings = settings, .accounts = &accounts}};
    QList<QUrl> opened;
    bool browserOpens = true;
    std::unique_ptr<AccountsSettingsTab> tab_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(AccountsSettingsTabTest, EmptyStateOnlyWithNoAccountAtAll) {
    EXPECT_FALSE(tab().emptyState()->isHidden());
    EXPECT_TRUE(tab().list()->isHidden());
    QStringList texts;
    for (QLabel* label : tab().emptyState()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Aucun compte enregistré"));
    EXPECT_TRUE(texts.contains("Ajoutez votre premier compte ci-dessous."));

    // This account ends the empty state without giving a row, so the tab cannot decide the one by
    // counting the other.
    accounts.addEphemeralAccount(OnlinePlatform::lichess, "visiteur");
    EXPECT_TRUE(tab().emptyState()->isHidden());
    EXPECT_FALSE(tab().list()->isHidden());
    EXPECT_TRUE(tab().rows().empty()) << "session-only accounts are never rows";
    EXPECT_EQ(tab().model()->rowCount(), 0);
}

TEST_F(AccountsSettingsTabTest, AddingTrimsAndTheFirstOfAPlatformIsPrincipal) {
    EXPECT_FALSE(tab().addButton()->isEnabled());
    tab().usernameField()->setText("   ");
    EXPECT_FALSE(tab().addButton()->isEnabled());
    // Return reaches the field without passing through the disabled button, so a blank name has to
    // be turned away on this path too.
    QTest::keyClick(tab().usernameField(), Qt::Key_Return);
    EXPECT_TRUE(accounts.accounts().isEmpty());

    type("  Magnus ");
    ASSERT_EQ(tab().rows().size(), 1u);
    EXPECT_TRUE(tab().usernameField()->text().isEmpty());
    const OnlineAccount magnus = accounts.accounts().first();
    EXPECT_EQ(magnus.username, "Magnus");
    EXPECT_TRUE(magnus.isActive && magnus.isMine && magnus.isPrimary);
    EXPECT_EQ(starred(), QStringList{"Magnus"});
    EXPECT_EQ(row("Magnus")->primaryButton->text(), "Principal");
    EXPECT_FALSE(row("Magnus")->primaryButton->isEnabled());
    EXPECT_EQ(row("Magnus")->platformLine->text(), "Lichess");

    type("MAGNUS");
    EXPECT_EQ(accounts.accounts().size(), 1) << "the same name in other letters";
    tab().usernameField()->setText("Hikaru");
    // The picker still stands on Lichess from the last type(), so Ctrl+Return adds a second
    // account there; the next one goes to Chess.com through the button.
    QTest::keyClick(tab().usernameField(), Qt::Key_Return, Qt::ControlModifier);
    tab().platformPicker()->button(int(OnlinePlatform::chesscom))->click();
    tab().usernameField()->setText("Daniel");
    tab().addButton()->click();
    EXPECT_EQ(accounts.accounts().size(), 3);
    EXPECT_EQ(starred(), (QStringList{"Magnus", "Daniel"})) << "a second Lichess account has no star";

    row("Hikaru")->primaryButton->click();
    EXPECT_EQ(starred(), (QStringList{"Hikaru", "Daniel"})) << "the star moves within its platform only";

    // Unticking the box marks the account as merely followed, which adds "suivi" to its platform
    // line; ticking it again takes the word away.
    row("Daniel")->mineBox->click();
    EXPECT_EQ(row("Daniel")->platformLine->text(), "Chess.com · suivi");
    row("Daniel")->mineBox->click();
    EXPECT_EQ(row("Daniel")->platformLine->text(), "Chess.com");
}

// The shipped symbols are black: each is drawn in the scheme's own colour, again when it changes.
// Tab goes down the tab as it reads: the rows of the list, then the row that adds one.
TEST_F(AccountsSettingsTabTest, TabWalksTheRowsBeforeTheAddRow) {
    type("Magnus");
    type("Hikaru");
    ASSERT_EQ(tab().rows().size(), 2u);
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // walk below would then stop before its first step.
    tab().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab()));
    tab().expertDisclosure()->setFocus();
    QList<QWidget*> walked;
    // Thirty presses are a bound well above the ten expected stops, so the walk ends even though
    // Tab goes round in a circle.
    for (int i = 0; i < 30 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    // The first row's primaryButton is left out: that account is principal, so its button is
    // disabled and Tab passes over it. The second row's is enabled and counts as a stop.
    const auto& rows = tab().rows();
    const QList<QWidget*> expected{rows[0].activeSwitch,  rows[0].mineBox,      rows[0].renameButton,
                                   rows[0].deleteButton,  rows[1].activeSwitch, rows[1].mineBox,
                                   rows[1].primaryButton, rows[1].renameButton, rows[1].deleteButton,
                                   tab().usernameField()};
    // indexOf gives -1 for a widget that was never reached, which is not greater than the starting
    // -1, so a missing stop fails like a misplaced one. With first visits at 3, 5 and 4 the third
    // fails, and at stays 5.
    qsizetype at = -1;
    for (QWidget* widget : expected) {
        const qsizetype first = walked.indexOf(widget);
        EXPECT_GT(first, at) << widget->metaObject()->className() << " "
                             << widget->accessibleName().toStdString();
        at = std::max(at, first);
    }
}

TEST_F(AccountsSettingsTabTest, ActionSymbolsFollowTheScheme) {
    type("Magnus");
    const auto* magnus = row("Magnus");
    ASSERT_TRUE(magnus);
    // No account changes during the loop, so one row pointer serves both schemes. The primary
    // button is disabled here, yet its symbol must have the same colour as the others.
    const QAbstractButton* buttons[] = {tab().connectButton(), magnus->primaryButton, magnus->renameButton,
                                        magnus->deleteButton};
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // As the window's appearance does it: the scheme, then its palette.
        tab().setProperty("corvane.colorScheme", int(scheme));
        tab().setPalette(paletteFor(scheme));
        for (const QAbstractButton* button : buttons)
            EXPECT_EQ(symbolColour(button), Palette::textSecondary.resolve(scheme))
                << button->objectName().toStdString() << (scheme == ColorScheme::dark ? " dark" : " light");
        const QString folder = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        tab().grab().save(folder + (scheme == ColorScheme::dark ? "/settings-accounts-dark.png"
                                                                : "/settings-accounts-light.png"));
    }
}

// In both schemes the chosen platform shows, and what cannot be used now
// ("Principal", "Ajouter" with no name, the check boxes) still reads.
TEST_F(AccountsSettingsTabTest, TheChosenPlatformShowsAndDisabledTextsRead) {
    // Has to come before the first tab() call, which creates the widgets.
    test::ScopedAppStyle style;
    type("Magnus");
    // Both buttons must really be disabled here, or the search for unreadable disabled texts would
    // pass over them.
    ASSERT_FALSE(tab().addButton()->isEnabled());
    ASSERT_FALSE(row("Magnus")->primaryButton->isEnabled());
    // platformPicker() gives the button group; its parent is the widget that shows the segments.
    auto* picker = qobject_cast<SegmentedPicker*>(tab().platformPicker()->parent());
    ASSERT_TRUE(picker);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QString where = scheme == ColorScheme::dark ? "dark" : "light";
        tab().setProperty("corvane.colorScheme", int(scheme));
        tab().setPalette(paletteFor(scheme));
        // Lets events queued by the new scheme and palette be handled before the widgets are
        // examined.
        QApplication::processEvents();
        // Each fault is a failure of its own that does not stop the test, so one run lists those
        // of both schemes.
        for (const std::string& fault : test::segmentFaults(*picker, where))
            ADD_FAILURE() << fault;
        for (const std::string& fault : test::disabledFaults(tab(), where))
            ADD_FAILURE() << fault;
    }
}

TEST_F(AccountsSettingsTabTest, RenameAndDeleteAsk) {
    type("Magnus");
    const QUuid id = accounts.accounts().first().id;
    // The click returns while the prompt is still open, which is what lets the test read and
    // answer it. A prompt that blocked in its own event loop would hang here.
    row("Magnus")->renameButton->click();
    ASSERT_TRUE(tab().prompt());
    EXPECT_EQ(tab().prompt()->text(), "Renommer le compte");
    EXPECT_EQ(tab().prompt()->informativeText(), "Lichess");
    auto* field = tab().prompt()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "Magnus");
    field->setText("  ");
    answer("OK");
    EXPECT_EQ(accounts.accounts().first().username, "Magnus") << "a blank name changes nothing";
    row("Magnus")->renameButton->click();
    tab().prompt()->findChild<QLineEdit*>()->setText(" Carlsen ");
    answer("OK");
    EXPECT_EQ(accounts.accounts().first().username, "Carlsen");

    row("Carlsen")->deleteButton->click();
    EXPECT_EQ(tab().prompt()->text(), "Supprimer le compte ?");
    EXPECT_EQ(tab().prompt()->informativeText(),
              "« Carlsen » (Lichess) sera retiré. Les parties déjà importées dans Mes parties ne sont pas "
              "affectées.");
    answer("Annuler");
    EXPECT_EQ(accounts.accounts().size(), 1);
    // Added second on the same platform, so it has no star; the deletion that follows then removes
    // the principal account.
    type("Hikaru");
    row("Carlsen")->deleteButton->click();
    answer("Supprimer");
    ASSERT_EQ(accounts.accounts().size(), 1);
    EXPECT_NE(accounts.accounts().first().id, id);
    EXPECT_TRUE(starred().isEmpty()) << "no other account becomes principal";
}

TEST_F(AccountsSettingsTabTest, ManualTokenIsSavedTrimmedAndCleared) {
    tab().expertDisclosure()->click();
    EXPECT_EQ(tab().tokenField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(tab().saveTokenButton()->isEnabled());
    tab().tokenField()->setText("   ");
    EXPECT_FALSE(tab().saveTokenButton()->isEnabled());
    EXPECT_TRUE(tab().clearTokenButton()->isHidden());
    // isHidden() tells a widget's own state, whereas the isVisible() checks on connectButton below
    // also need all its parents to be shown.
    EXPECT_TRUE(tab().connectedLabel()->isHidden());

    tab().tokenField()->setText("  lip_abc \n");
    EXPECT_TRUE(tab().saveTokenButton()->isEnabled());
    // The spaces and the line break around the token, as a paste may bring them, are cut before it
    // is stored.
    tab().saveTokenButton()->click();
    EXPECT_EQ(accounts.lichessToken(), "lip_abc");
    EXPECT_FALSE(tab().saveTokenButton()->isEnabled());
    EXPECT_FALSE(tab().connectedLabel()->isHidden());
    EXPECT_FALSE(tab().clearTokenButton()->isHidden());
    EXPECT_FALSE(tab().connectButton()->isVisible());

    // Clearing forgets the token locally and brings the sign-in button back. Disconnecting, by
    // contrast, also sends a request to the site.
    tab().clearTokenButton()->click();
    EXPECT_EQ(accounts.lichessToken(), "");
    EXPECT_TRUE(tab().tokenField()->text().isEmpty());
    EXPECT_TRUE(tab().connectedLabel()->isHidden());
    EXPECT_TRUE(tab().connectButton()->isVisible());
    EXPECT_TRUE(site.log().empty()) << "clearing sends nothing";
}

// The application's toast tells it; the tab repeats nothing of it.
TEST_F(AccountsSettingsTabTest, ARefusingKeychainIsLeftToTheToastAndTheTokenStaysOutOfTheSettings) {
    keychain.refusing = true;
    QSignalSpy notKept(&accounts, &OnlineAccountsStore::lichessTokenNotKept);
    tab().expertDisclosure()->click();
    tab().tokenField()->setText("lip_secret");
    tab().saveTokenButton()->click();
    // The refusal may arrive after the click has returned. Waiting for the signal and then running
    // pending events gives an unwanted message in the tab time to appear before the labels are
    // read.
    ASSERT_TRUE(test::waitUntil([&] { return notKept.count() == 1; }));
    QCoreApplication::processEvents();
    for (const QLabel* label : tab().findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisibleTo(&tab()) && label->text().contains("trousseau"))
            << label->text().toStdString();
    EXPECT_EQ(accounts.lichessToken(), "lip_secret") << "kept for this launch";
    // Writes pending changes out, so that the fresh QSettings objects read what is stored. Every
    // key is searched, since the token could turn up under an unexpected one.
    settings.sync();
    for (const QString& key : QSettings().allKeys())
        EXPECT_FALSE(QSettings().value(key).toString().contains("lip_secret")) << key.toStdString();
}

TEST_F(AccountsSettingsTabTest, DisconnectingRevokesWithTheBearerToken) {
    // The route must exist before the click; 204 reports success without a body.
    site.route("DELETE", "/api/token", {test::HttpAnswer::withStatus(204, "")});
    accounts.saveLichessToken("lip_live");
    tab().expertDisclosure()->click();
    ASSERT_FALSE(tab().disconnectButton()->isHidden());
    tab().tokenField()->setText("lip_live");
    tab().disconnectButton()->click();
    EXPECT_TRUE(tab().tokenField()->text().isEmpty()) << "emptied at once";
    // The field was checked without waiting, but the token is waited for because revoking takes a
    // round trip to the server.
    ASSERT_TRUE(test::waitUntil([&] { return accounts.lichessToken().isEmpty(); }));
    EXPECT_TRUE(tab().connectedLabel()->isHidden());
    const auto log = site.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "DELETE");
    EXPECT_EQ(log[0].header("Authorization"), QByteArray("Bearer lip_live"));
}

TEST_F(AccountsSettingsTabTest, LinksOpenInTheBrowser) {
    tab().connectButton()->click();
    ASSERT_EQ(opened.size(), 1);
    const auto items = QUrlQuery(opened[0]).queryItems(QUrl::FullyDecoded);
    // The exact count is asserted first because both lists are indexed up to 6 below.
    ASSERT_EQ(items.size(), 7);
    const QStringList names{"response_type",         "client_id",      "redirect_uri", "scope",
                            "code_challenge_method", "code_challenge", "state"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(items[i].first, names[i]);
    // Item 4 is code_challenge_method; S256 says that the challenge is a SHA-256 digest, so the
    // verifier itself does not travel in this address.
    EXPECT_EQ(items[4].second, "S256");

    tab().expertDisclosure()->click();
    tab().tokenPageLink()->click();
    ASSERT_EQ(opened.size(), 2);
    // The token page is built on the configured Lichess address, here the loopback server.
    EXPECT_EQ(opened[1], site.url("/account/oauth/token"));
}

// A desktop with no web browser: the sign-in says so and gives its address to copy.
TEST_F(AccountsSettingsTabTest, ABrowserThatCannotStartShowsTheAddressToCopy) {
    browserOpens = false;
    tab().connectButton()->click();
    ASSERT_EQ(opened.size(), 1);
    QMessageBox* alert = tab().prompt();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->objectName(), "corvane.settings.accounts.noBrowser");
    EXPECT_EQ(alert->text(), "Impossible d'ouvrir le navigateur web");
    auto* address = alert->findChild<QLineEdit*>("corvane.settings.accounts.noBrowser.address");
    ASSERT_TRUE(address);
    // The fully encoded form keeps the percent escapes, so the address nested in redirect_uri
    // survives being copied and pasted.
    EXPECT_EQ(address->text(), opened[0].toString(QUrl::FullyEncoded));
    EXPECT_TRUE(address->isReadOnly());

    // Emptied first so that earlier content cannot pass the check. If no button has the expected
    // text, the clipboard stays empty and the comparison fails.
    QApplication::clipboard()->clear();
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Copier l'adresse")
            button->click();
    EXPECT_EQ(QApplication::clipboard()->text(), opened[0].toString(QUrl::FullyEncoded));
}

} // namespace
} // namespace corvane
