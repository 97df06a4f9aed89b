/*
 * Checks that Qt's own texts come out in French once the application has started, and that it
 * still starts when Qt's translations cannot be found. Each test sets or clears the variable
 * naming the translations folder, starts a real application object with a fake keychain, then
 * gathers texts from message boxes, file dialogs and context menus. Those texts are compared with
 * a list of English words Qt would draw otherwise. File dialogs are modal, so a timer queued
 * beforehand reads and dismisses them from inside their own event loop.
 */
#include "app/shell/QtTranslations.h"
#include "app/menus/SupportDiagnostics.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/FilePanels.h"
#include "concurrency/SerialExecutor.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "support/FakeKeychain.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace corvane {
namespace {

// The count covers the whole shared journal, so an expected 1 means that nothing else recorded
// that kind.
int journalCount(DiagnosticJournal::Kind kind) {
    const auto events = DiagnosticJournal::shared().snapshot().events;
    return int(std::count_if(events.begin(), events.end(), [kind](const auto& e) { return e.kind == kind; }));
}

// The texts Qt draws in English when its translations are not loaded.
QStringList englishIn(const QStringList& texts) {
    static const QStringList english{"Folder",      "Open",      "Cancel",     "Save",           "OK",
                                     "Yes",         "No",        "Look in:",   "Back",           "Forward",
                                     "Detail View", "List View", "File name:", "Files of type:", "Undo",
                                     "Redo",        "Cut",       "Copy",       "Paste",          "Delete",
                                     "Select All"};
    QStringList found;
    // Texts are copied because they are normalised before the comparison: "&Undo\tCtrl+Z" loses
    // its mnemonic mark and its shortcut and becomes "Undo". The match is then exact and
    // case-sensitive, so a longer sentence that merely contains "Open" is not reported.
    for (QString text : texts) {
        text.remove(QLatin1Char('&'));
        text = text.section(QLatin1Char('\t'), 0, 0).trimmed();
        if (english.contains(text))
            found << text;
    }
    return found;
}

template <class T> QStringList textsOf(const QWidget* root) {
    QStringList texts;
    // The search goes through all descendants. Tooltips are taken as well as texts because buttons
    // that show only an icon carry their words there.
    for (const T* child : root->findChildren<T*>())
        texts << child->text() << child->toolTip();
    return texts;
}

class QtTranslationsTest : public ::testing::Test {
  protected:
    std::unique_ptr<CorvaneApp> startApp() {
        CorvaneApp::Options options;
        // Without the instance channel the test neither reaches a running copy nor is reached by
        // one, and the fake keychain keeps it away from the user's secrets.
        options.useInstanceChannel = false;
        options.makeKeychain = [] { return std::make_unique<test::FakeKeychain>(); };
        auto app = std::make_unique<CorvaneApp>(options);
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
        // The caller must hold the returned application for as long as it reads texts.
        EXPECT_TRUE(app->start({}));
        return app;
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
};

// Qt's own buttons, labels and menus read in French in what the application builds.
TEST_F(QtTranslationsTest, QtDialogsAndMenusReadInFrench) {
    // Cleared before the start, so that a value inherited from the environment does not redirect
    // the lookup.
    qunsetenv(QtTranslations::folderVariable);
    auto app = startApp();
    EXPECT_EQ(QLocale().language(), QLocale::French);
    EXPECT_EQ(journalCount(DiagnosticJournal::Kind::translationsMissing), 0)
        << "qt6-translations-l10n is installed by scripts/setup";

    QMessageBox question(QMessageBox::Question, "Question", "Texte",
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QStringList buttons = textsOf<QAbstractButton>(&question);
    EXPECT_EQ(englishIn(buttons), QStringList()) << buttons.join(", ").toStdString();
    // The check for English alone would pass with no buttons at all, so one French word is
    // required too, with or without its mnemonic.
    EXPECT_TRUE(buttons.contains("&Oui") || buttons.contains("Oui")) << buttons.join(", ").toStdString();

    QStringList dialogTexts;
    bool sawNonNative = false;
    // `presentOpenPGNPanel` blocks until its dialog closes. The timer is therefore queued first
    // and fires in the dialog's loop, where it copies the texts and rejects the dialog; that
    // rejection is what lets the call return false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A native dialog would have no Qt buttons among its children, and the language checks
        // would then have nothing to read.
        sawNonNative = !dialog->findChildren<QAbstractButton*>().isEmpty();
        dialogTexts = textsOf<QAbstractButton>(dialog) + textsOf<QLabel>(dialog);
        dialogTexts << dialog->iconProvider()->type(QFileInfo(QDir::tempPath()));
        dialog->reject();
    });
    EXPECT_FALSE(presentOpenPGNPanel());
    ASSERT_TRUE(sawNonNative) << "Qt's own file dialog, built by the application";
    EXPECT_EQ(englishIn(dialogTexts), QStringList()) << dialogTexts.join(", ").toStdString();
    EXPECT_TRUE(dialogTexts.contains("Dossier")) << "the type of a folder in the list";
    EXPECT_TRUE(dialogTexts.contains("Voir dans :")) << dialogTexts.join(", ").toStdString();

    QLineEdit field;
    // The caller owns this menu. Declared after the field, it is destroyed before it.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(englishIn(items), QStringList()) << items.join(", ").toStdString();
}

// The rows of a file dialog's list over `folder`, cell by cell, once its two
// rows (a folder and a file) are listed whole.
QList<QStringList> listedRows(QFileDialog* dialog, const QString& folder) {
    // An empty list is returned when there is no tree view or the wait runs out; the caller
    // notices because it requires two rows.
    dialog->setDirectory(folder);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return {};
    QAbstractItemModel* model = view->model();
    // Read afresh each time, since the root index can change while the directory is loading.
    const auto root = [&] { return view->rootIndex(); };
    // The folder is listed in the background and rows can appear before their details. The last
    // column, the date, serves as the sign that a row is filled.
    const auto listed = [&] {
        if (model->rowCount(root()) != 2)
            return false;
        for (int row = 0; row < 2; ++row)
            if (model->index(row, 3, root()).data().toString().isEmpty())
                return false;
        return true;
    };
    if (!test::waitUntil(listed))
        return {};
    QList<QStringList> rows;
    for (int row = 0; row < model->rowCount(root()); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(root()); ++column)
            cells << model->index(row, column, root()).data().toString();
        rows << cells;
    }
    return rows;
}

// Every file dialog the application opens lists a folder in French: its type,
// the sizes and the dates, whatever the system's language; the diagnostic
// export's too.
TEST_F(QtTranslationsTest, FileDialogsListInFrench) {
    qunsetenv(QtTranslations::folderVariable);
    auto app = startApp();
    test::TempDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("sub"));
    // One file each dialog's filter keeps.
    for (const char* name : {"partie.pgn", "rapport.json"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, 'x'));
    }

    // Each call queues the inspection, then opens the dialog, which blocks until the inspection
    // rejects it. The fatal assertion leaves only this lambda, so a failure with one dialog does
    // not keep the next from being examined.
    const auto inspect = [&](const char* which, const std::function<void()>& present) {
        SCOPED_TRACE(which);
        QList<QStringList> rows;
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            rows = listedRows(dialog, folder.path());
            texts = textsOf<QAbstractButton>(dialog) + textsOf<QLabel>(dialog);
            dialog->reject();
        });
        present();
        ASSERT_EQ(rows.size(), 2);
        for (const QStringList& row : rows)
            texts << row;
        EXPECT_EQ(englishIn(texts), QStringList()) << texts.join(", ").toStdString();
        // The sort order is not assumed: the folder is found by its name and the other row is the
        // file that the dialog's filter let through.
        const QStringList& sub = rows[0][0] == u"sub" ? rows[0] : rows[1];
        const QStringList& file = rows[0][0] == u"sub" ? rows[1] : rows[0];
        EXPECT_EQ(sub[2], QStringLiteral("Dossier"));
        // The expected size comes from the French locale itself, for the 2000 bytes written above,
        // instead of a text typed by hand.
        EXPECT_EQ(file[1], QLocale(QLocale::French).formattedDataSize(2000))
            << file.join(" | ").toStdString();
        // Two-digit day and month, four-digit year, then a time on two and two digits. A short
        // English date with AM or PM does not match.
        const QRegularExpression frenchDate(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"));
        for (const QStringList& row : rows)
            EXPECT_TRUE(frenchDate.match(row[3]).hasMatch()) << row[3].toStdString();
    };
    inspect("Ouvrir un fichier PGN", [] { presentOpenPGNPanel(); });
    SerialExecutor writer("test.diagnostics");
    inspect("Exporter un diagnostic", [&] {
        SupportDiagnostics::exportDiagnosticReport(DiagnosticJournal::shared(), writer, nullptr);
    });
}

// Without Qt's translations the application starts all the same, and says so once.
TEST_F(QtTranslationsTest, MissingTranslationsAreJournalledOnce) {
    test::TempDir empty;
    // The folder exists but holds no translation. The variable is removed as soon as the
    // application has started, so it does not leak into what runs afterwards.
    qputenv(QtTranslations::folderVariable, empty.path().toLocal8Bit());
    auto app = startApp();
    qunsetenv(QtTranslations::folderVariable);
    EXPECT_EQ(QLocale().language(), QLocale::French) << "French numbers and dates all the same";
    EXPECT_EQ(journalCount(DiagnosticJournal::Kind::translationsMissing), 1);
    EXPECT_EQ(journalCount(DiagnosticJournal::Kind::applicationStarted), 1);
}

} // namespace
} // namespace corvane
