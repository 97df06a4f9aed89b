#include "app/shell/QtTranslations.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/FilePanels.h"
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
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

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
    for (const T* child : root->findChildren<T*>())
        texts << child->text() << child->toolTip();
    return texts;
}

class QtTranslationsTest : public ::testing::Test {
  protected:
    std::unique_ptr<CorvaneApp> startApp() {
        CorvaneApp::Options options;
        options.useInstanceChannel = false;
        options.makeKeychain = [] { return std::make_unique<test::FakeKeychain>(); };
        auto app = std::make_unique<CorvaneApp>(options);
        EXPECT_TRUE(app->start({}));
        return app;
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
};

// Qt's own buttons, labels and menus read in French in what the application builds.
TEST_F(QtTranslationsTest, QtDialogsAndMenusReadInFrench) {
    qunsetenv(QtTranslations::folderVariable);
    auto app = startApp();
    EXPECT_EQ(QLocale().language(), QLocale::French);
    EXPECT_EQ(journalCount(DiagnosticJournal::Kind::translationsMissing), 0)
        << "qt6-translations-l10n is installed by scripts/setup";

    QMessageBox question(QMessageBox::Question, "Question", "Texte",
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QStringList buttons = textsOf<QAbstractButton>(&question);
    EXPECT_EQ(englishIn(buttons), QStringList()) << buttons.join(", ").toStdString();
    EXPECT_TRUE(buttons.contains("&Oui") || buttons.contains("Oui")) << buttons.join(", ").toStdString();

    QStringList dialogTexts;
    bool sawNonNative = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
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
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(englishIn(items), QStringList()) << items.join(", ").toStdString();
}

// Without Qt's translations the application starts all the same, and says so once.
TEST_F(QtTranslationsTest, MissingTranslationsAreJournalledOnce) {
    test::TempDir empty;
    qputenv(QtTranslations::folderVariable, empty.path().toLocal8Bit());
    auto app = startApp();
    qunsetenv(QtTranslations::folderVariable);
    EXPECT_EQ(QLocale().language(), QLocale::French) << "French numbers and dates all the same";
    EXPECT_EQ(journalCount(DiagnosticJournal::Kind::translationsMissing), 1);
    EXPECT_EQ(journalCount(DiagnosticJournal::Kind::applicationStarted), 1);
}

} // namespace
} // namespace corvane
