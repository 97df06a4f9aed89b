/*
 * Drives actions that hand an address, a file or a folder to the desktop, on a desktop that cannot
 * open them, and checks the alert that answers. One test installs an opener that refuses at once,
 * the other a fake xdg-open that accepts the address and then exits with an error. In both, an
 * action is triggered, the alert is awaited, its read-only field is compared with the expected
 * text, and the alert is closed before the next case. The opener and PATH are shared by the whole
 * process, so they are put back at the end.
 */
#include "app/about/AboutWindow.h"
#include "app/menus/GameMenus.h"
#include "app/menus/MenuBar.h"
#include "app/menus/SupportDiagnostics.h"
#include "app/settings/SoundsSettingsTab.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "concurrency/SerialExecutor.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

// Visibility is tested because a dismissed box can still exist as a widget. The first visible one
// is returned, so callers must close an alert and wait for it to go before they trigger the next
// action.
QMessageBox* shownAlert() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// A window with the menu bar, shown and asked to be active.
struct MenuWindow {
    // Declaration order matters: the navigator is built on the state and the menu bar on both, and
    // destruction runs the other way, window first.
    AppState state;
    AppNavigator navigator{state};
    QMainWindow window;
    MenuWindow() {
        MenuBar::install(&window, state, navigator);
        window.show();
        window.activateWindow();
    }
};

// A desktop where nothing opens an address or a folder: every action that
// hands one to it says so, in French, with what to copy.
TEST(OpenOutside, EachActionWithNothingToOpenItGivesTheAddressOrPathToCopy) {
    test::ScopedSettings settings;
    std::vector<QUrl> asked;
    // Returning false means that nothing could open the address. The call is recorded first, which
    // lets the loop check that the desktop was really asked.
    workspaceOpener().install([&](const QUrl& url) {
        asked.push_back(url);
        return false;
    });

    MenuWindow menus;
    auto& [state, navigator, window] = menus;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    test::TempDir licences;
    const QString gpl = licences.filePath("Stockfish-GPLv3.txt");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The licence then exists on disk, so the failure comes from opening it and not
    // from its absence.
    QFile(gpl).open(QIODevice::WriteOnly);
    AboutInfo info;
    info.site = QStringLiteral("https://corvane.fr");
    // Only this one licence name resolves to a file; other names give nullopt.
    info.licenseFile = [&](const QString& name) -> std::optional<QString> {
        return name == u"Stockfish-GPLv3" ? std::optional(gpl) : std::nullopt;
    };
    AboutView about(info);
    about.show();
    SoundsSettingsTab sounds(Settings::shared(), nullptr);
    sounds.show();
    const QString soundFolder = QDir(appDataDirectory()).filePath("Sounds");

    DiagnosticJournal journal(DiagnosticJournal::sharedMaxFileBytes, DiagnosticJournal::sharedMaxFiles);
    test::TempDir exports;
    journal.configure(exports.filePath("Diagnostics"), DiagnosticJournal::Role::macApp, 1);
    SerialExecutor writer("test.diagnostics");

    const QString web = QStringLiteral("Impossible d'ouvrir le navigateur web");
    const QString folder = QStringLiteral("Impossible d'ouvrir le dossier");
    struct Case {
        const char* action;
        std::function<void()> trigger;
        QString title;
        QString copied;
    };
    const Case cases[] = {
        {"Aide › Contacter le support…",
         [&] { window.findChild<QAction*>("corvane.menu.contactSupport")->trigger(); }, web,
         GameMenus::contactURL().toString(QUrl::FullyEncoded)},
        {"À propos › Site web", [&] { about.findChild<QPushButton*>("Site web")->click(); }, web,
         "https://corvane.fr"},
        {"À propos › Mises à jour", [&] { about.findChild<QPushButton*>("Mises à jour")->click(); }, web,
         "https://corvane.fr/updates/appcast.xml"},
        {"À propos › Licence GPLv3", [&] { about.findChild<QPushButton*>("Licence GPLv3")->click(); },
         QStringLiteral("Impossible d'ouvrir le fichier"), gpl},
        {"Réglages › Sons › Ouvrir le dossier Sons", [&] { sounds.openFolderButton()->click(); }, folder,
         soundFolder},
        {"Aide › Exporter un diagnostic…",
         [&] { SupportDiagnostics::saveDiagnosticReport(journal, writer, exports.filePath("diag.json")); },
         folder, exports.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Counting from the current size makes the check below per case: one more request, no
        // matter how many came before.
        const std::size_t before = asked.size();
        c.trigger();
        // The alert may come some time after the trigger, so it is polled for up to five seconds.
        // A case that stays silent is reported and skipped, and the later ones still run.
        if (!test::waitUntil([] { return shownAlert() != nullptr; }, 5000)) {
            ADD_FAILURE() << "nothing said";
            continue;
        }
        EXPECT_EQ(asked.size(), before + 1) << "the desktop was asked first";
        QMessageBox* alert = shownAlert();
        EXPECT_EQ(alert->text(), c.title);
        auto* field = alert->findChild<QLineEdit*>("corvane.notOpened.address");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), c.copied);
        EXPECT_TRUE(field->isReadOnly());
        // Emptied first, so that text left by an earlier case cannot pass for a fresh copy.
        QApplication::clipboard()->clear();
        alert->defaultButton()->click();
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
        EXPECT_TRUE(test::waitUntil([] { return shownAlert() == nullptr; }));
    }
    // The installed function refers to the local list `asked`, so it has to be gone before that
    // list is.
    workspaceOpener().reset();
}

// A desktop whose xdg-open is there but has nothing to open with: it takes
// the address and fails once it looked, after the desktop services said yes.
TEST(OpenOutside, AnOpenerThatFailsAfterTakingTheAddressIsToldAsNothingOpened) {
    test::ScopedSettings settings;
    test::TempDir bin;
    const QString log = bin.filePath("asked.txt");
    QFile script(bin.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script appends its first argument to the log as a line of its own, then exits with
    // status 3, a failure known only once the process has ended.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexit 3\n").arg(log).toUtf8());
    // Closed before it is run: the content has to be on disk, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old PATH, so the lookup finds this script before an installed xdg-open.
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    // As the application installs it.
    workspaceOpener().install(openThroughXdgOpen);

    MenuWindow menus;
    auto& [state, navigator, window] = menus;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SoundsSettingsTab sounds(Settings::shared(), nullptr);
    sounds.show();
    const struct {
        const char* action;
        std::function<void()> trigger;
        QString copied;
    } cases[] = {
        {"Aide › Contacter le support…",
         [&] { window.findChild<QAction*>("corvane.menu.contactSupport")->trigger(); },
         GameMenus::contactURL().toString(QUrl::FullyEncoded)},
        {"Réglages › Sons › Ouvrir le dossier Sons", [&] { sounds.openFolderButton()->click(); },
         QDir(appDataDirectory()).filePath("Sounds")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        c.trigger();
        if (!test::waitUntil([] { return shownAlert() != nullptr; }, 5000)) {
            ADD_FAILURE() << "nothing said";
            continue;
        }
        QFile asked(log);
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        // The log grows from case to case, so the address is looked for among its lines instead of
        // being compared with the whole text.
        EXPECT_TRUE(QString::fromUtf8(asked.readAll()).split('\n').contains(c.copied))
            << "xdg-open was asked";
        auto* field = shownAlert()->findChild<QLineEdit*>("corvane.notOpened.address");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), c.copied);
        shownAlert()->reject();
        EXPECT_TRUE(test::waitUntil([] { return shownAlert() == nullptr; }));
    }
    workspaceOpener().reset();
    // The script's folder is temporary, so it must not stay on the PATH of the tests that run
    // after this one.
    qputenv("PATH", path);
}

} // namespace
} // namespace corvane
