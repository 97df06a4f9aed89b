/*
 * Follows a pack export from the request held in the shared UI state to a written file that
 * another AppState installs. A modifier attached to a window shows the form while a request is
 * pending; creating, cancelling or closing withdraws the request, and the form goes with it. The
 * fixture swaps the save panel for a function that records the proposed name and returns no path,
 * so a test can see that creation was reached without a file being chosen. One test supplies a
 * real path instead and checks the whole round trip. The last two also save pictures of the form,
 * and the final one adds the busy composer.
 */
#include "app/about/AboutWindow.h"
#include "app/look/Appearance.h"
#include "app/menus/MenuBar.h"
#include "app/packs/PackSheets.h"
#include "app/packs/PackWindowRoots.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "app/studies/MyStudiesBrowserScreen.h"
#include "app/studies/MyStudiesBrowserView.h"
#include "app/studies/StudyFolderTree.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/settings/Settings.h"
#include "support/PackSamples.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// The host is declared after the state, so it is destroyed first and its widgets never outlive the
// state they were given. The data folder is likewise redirected before the state is constructed.
class PackExportSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices({.settings = &Settings::shared()});
        host.resize(800, 600);
        host.show();
        // An empty optional stands for a panel closed without a choice. What counts is the second
        // argument, the file name put forward.
        state.panels().save = [this](const QString&, const QString& name, const QString&) {
            proposed << name;
            return std::optional<QString>();
        };
    }
    void TearDown() override {
        // Withdraws a form that a test left open and delivers the pending events while the state
        // and the host still exist.
        state.ui().setPackExportRequest(std::nullopt);
        QApplication::processEvents();
    }

    // The three numbers are studies, exercises and games, so the default reads as "2 études, 1
    // partie". The drafts are default-made, just as many as the summary counts: three by default,
    // none for an empty summary. A fresh id keeps two requests of the same name apart.
    PackExportRequest request(const QString& name = {}, PackExportSummary summary = {2, 0, 1}) {
        PackExportRequest made;
        made.id = QUuid::createUuid();
        made.summary = summary;
        made.suggestedName = name;
        made.drafts.resize(summary.total());
        return made;
    }
    // The form shown for the request, active so that its keys reach it.
    PackExportSheet& present(const PackExportRequest& pending) {
        // The form must exist as soon as the request is set, with no event loop in between. The
        // reference returned is good only until the request is replaced or withdrawn.
        state.ui().setPackExportRequest(pending);
        PackExportSheet* sheet = modifier->sheet();
        // EXPECT and not ASSERT, as the latter can't be used in a function that returns a value.
        EXPECT_NE(sheet, nullptr);
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        return *sheet;
    }
    // Inserting replaces the selection, so the former text goes away. With an empty string it
    // simply clears the field, which the cases without an author depend on.
    static void typeInto(QLineEdit* field, const QString& text) {
        field->selectAll();
        field->insert(text);
    }
    // The key goes to the widget in focus, as it would for a user, or to the form itself when none
    // has it.
    static void ctrlReturn(PackExportSheet& sheet) {
        QTest::keyClick(sheet.focusWidget() ? sheet.focusWidget() : &sheet, Qt::Key_Return,
                        Qt::ControlModifier);
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    QWidget host;
    // Its sheet() is null while this window shows no form, which is how tests tell which window
    // was chosen.
    PackExportSheetModifier* modifier = new PackExportSheetModifier(state, &host);
    // Names offered to the save panel, in order. While the fixture's panel is in place, an empty
    // list means that creation was never reached.
    QStringList proposed;
};

TEST_F(PackExportSheetTest, TheFormStartsFromTheRequestAndTheRememberedAuthor) {
    // Stored before the request is presented, because the form reads it when it starts.
    Settings::shared().setValue(packAuthorKey, "Anna Martin");
    PackExportSheet& sheet = present(request("Ouvertures"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), &host);
    EXPECT_EQ(sheet.size(), PackExportSheet::fixedSize);
    EXPECT_EQ(sheet.nameField()->text(), "Ouvertures");
    EXPECT_EQ(sheet.authorField()->text(), "Anna Martin");
    EXPECT_EQ(sheet.linkField()->text(), productSiteRoot());
    // The root is used as a link as it stands, so both its scheme and its closing slash are
    // checked.
    EXPECT_TRUE(productSiteRoot().startsWith("https://") && productSiteRoot().endsWith("/"));
    EXPECT_EQ(sheet.coverField()->text(), "♞");
    EXPECT_TRUE(sheet.foldersBox()->isChecked());
    EXPECT_TRUE(sheet.tagsBox()->isChecked());
    EXPECT_EQ(sheet.summaryLabel()->text(), "2 études, 1 partie");
    EXPECT_EQ(QApplication::focusWidget(), sheet.nameField());
    EXPECT_EQ(sheet.coverField()->accessibleName(), "Émoji de couverture");
    EXPECT_EQ(appTooltipText(sheet.coverField()), "Vignette du paquet — un ou deux emoji");
    EXPECT_TRUE(sheet.createButton()->isEnabled());
}

TEST_F(PackExportSheetTest, CreatingNeedsANameAnAuthorAndAnItem) {
    PackExportSheet& sheet = present(request("Finales"));
    EXPECT_EQ(sheet.authorField()->text(), "") << "no author remembered";
    EXPECT_FALSE(sheet.createButton()->isEnabled());

    const struct {
        const char* name;
        const char* author;
        bool enabled;
    } cases[] = {
        {"Finales", "", false}, {"   ", "Anna", false}, {"Finales", " \t", false}, {"Finales", "Anna", true}};
    // Each case sets both fields, so none depends on the one before. Blank text counts as missing:
    // three spaces for a name or a space and a tab for an author leave the button disabled.
    for (const auto& c : cases) {
        typeInto(sheet.nameField(), QString::fromUtf8(c.name));
        typeInto(sheet.authorField(), QString::fromUtf8(c.author));
        EXPECT_EQ(sheet.createButton()->isEnabled(), c.enabled) << c.name << " / " << c.author;
        if (c.enabled)
            continue;
        // The shortcut must respect the same condition as the button, so the panel isn't reached
        // and the request stays pending.
        ctrlReturn(sheet);
        EXPECT_TRUE(proposed.isEmpty()) << "Ctrl+Return is inert while disabled";
        EXPECT_TRUE(state.ui().packExportRequest());
    }

    // Enabled, Ctrl+Return creates with the trimmed form: the request goes before the panel opens.
    typeInto(sheet.nameField(), "  Finales  ");
    // The author is still "Anna" from the last case. The trimmed name gives "Finales.corvane", and
    // the request is gone although the panel returned no path.
    ctrlReturn(sheet);
    EXPECT_EQ(proposed, QStringList{"Finales.corvane"});
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt);
    EXPECT_EQ(modifier->sheet(), nullptr);

    // A request without items never enables it.
    PackExportSheet& empty = present(request("Vide", {}));
    // Name and author are both filled in now, which leaves the empty summary as the only reason
    // for the button to stay disabled.
    typeInto(empty.authorField(), "Anna");
    EXPECT_FALSE(empty.createButton()->isEnabled());
}

TEST_F(PackExportSheetTest, TheCoverKeepsTwoCharactersOnceChanged) {
    PackExportSheet& sheet = present(request("P"));
    // The limit counts characters as a reader sees them. A flag is made of two code points, so
    // keeping two flags of three keeps four code points; a cut by code point would leave one flag.
    // A shorter text is left as it is.
    const struct {
        const char* pasted;
        const char* kept;
    } cases[] = {{"♔♕♖", "♔♕"}, {"🇫🇷🇩🇪🇮🇹", "🇫🇷🇩🇪"}, {"x", "x"}};
    for (const auto& c : cases) {
        // Pasting brings the whole text in one change, so the field has to shorten it and not
        // merely refuse further keys.
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        sheet.coverField()->selectAll();
        sheet.coverField()->paste();
        EXPECT_EQ(sheet.coverField()->text(), QString::fromUtf8(c.kept)) << c.pasted;
        // The draft must carry the shortened text too, since it is what the form hands on.
        EXPECT_EQ(sheet.draft().coverEmoji, QString::fromUtf8(c.kept));
    }
}

TEST_F(PackExportSheetTest, EscapeCancelsAndClosesTheComposerAnyOtherCloseDoesNot) {
    // Set up before the first form so that it sees the whole test. Escape raises the count to 1,
    // and the plain close after it must leave it there.
    QSignalSpy composerClosed(&state, &AppState::packComposerCloseRequested);
    PackExportSheet& first = present(request("P"));
    QTest::keyClick(first.nameField(), Qt::Key_Escape);
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt);
    EXPECT_EQ(modifier->sheet(), nullptr);
    EXPECT_EQ(composerClosed.count(), 1);

    PackExportSheet& second = present(request("P"));
    second.close();
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt);
    EXPECT_EQ(modifier->sheet(), nullptr);
    EXPECT_EQ(composerClosed.count(), 1) << "the composer stays open";
    EXPECT_TRUE(proposed.isEmpty());
}

TEST_F(PackExportSheetTest, ASecondRequestReplacesTheForm) {
    PackExportSheet& first = present(request("Premier"));
    // The pointer turns null when the form is destroyed, which may happen some time after the
    // second one appears, hence the wait below.
    QPointer<PackExportSheet> old(&first);
    typeInto(first.authorField(), "Anna");
    first.foldersBox()->setChecked(false);

    PackExportSheet& second = present(request("Second", {0, 3, 0}));
    EXPECT_NE(&second, old.data());
    EXPECT_TRUE(test::waitUntil([&] { return old.isNull(); }));
    EXPECT_EQ(second.nameField()->text(), "Second");
    // Neither the typed author nor the unticked box passes from one form to the next; the second
    // starts from its own request and the defaults.
    EXPECT_EQ(second.authorField()->text(), "");
    EXPECT_TRUE(second.foldersBox()->isChecked());
    EXPECT_EQ(second.summaryLabel()->text(), "3 exercices");
}

TEST_F(PackExportSheetTest, TheDescriptionPlaceholderShowsWhileEmptyAndUnfocused) {
    PackExportSheet& sheet = present(request("P"));
    PackDescriptionBox* box = sheet.descriptionBox();
    EXPECT_TRUE(box->placeholderShown());
    box->editor()->setFocus();
    // Two conditions are tested apart: here the box is empty but focused, below it is unfocused
    // but holds text, and at last it is both empty and unfocused.
    EXPECT_FALSE(box->placeholderShown()) << "focused, even while empty";
    QTest::keyClicks(box->editor(), "Ligne");
    // Return has to stay in the editor as a line break, where the form's own keys might otherwise
    // take it.
    QTest::keyClick(box->editor(), Qt::Key_Return);
    QTest::keyClicks(box->editor(), "Suite");
    EXPECT_EQ(sheet.draft().description, "Ligne\nSuite");
    sheet.nameField()->setFocus();
    EXPECT_FALSE(box->placeholderShown());
    box->editor()->clear();
    EXPECT_TRUE(box->placeholderShown());
    EXPECT_TRUE(state.ui().packExportRequest()) << "Return in the description creates nothing";
}

TEST_F(PackExportSheetTest, TabLeavesTheDescriptionForTheButtonsBelow) {
    PackExportSheet& sheet = present(request("P"));
    QPlainTextEdit* editor = sheet.descriptionBox()->editor();
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(editor, "Ligne");
    QWidget* focus = editor;
    // The widgets between the description and the cancel button aren't fixed by the test, so it
    // tabs up to ten times. Landing on the editor again at any step means that Tab was kept there
    // or the focus came round too early.
    for (int step = 0; step < 10 && focus != sheet.cancelButton(); ++step) {
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        ASSERT_NE(focus, editor) << "step " << step;
    }
    EXPECT_EQ(focus, sheet.cancelButton());
    EXPECT_EQ(sheet.draft().description, "Ligne") << "no tab typed into it";
}

// Three modifiers watch the same state, and a single request must not open three forms. One window
// is visible, one is visible and active, and one is never shown; the active one wins.
TEST_F(PackExportSheetTest, OneModifierPresentsTheFormTheActiveWindowsFirst) {
    QWidget other;
    other.resize(400, 300);
    auto* second = new PackExportSheetModifier(state, &other);
    QWidget hidden;
    auto* third = new PackExportSheetModifier(state, &hidden);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    state.ui().setPackExportRequest(request("P"));
    EXPECT_EQ(modifier->sheet(), nullptr);
    ASSERT_NE(second->sheet(), nullptr);
    EXPECT_EQ(third->sheet(), nullptr);
    EXPECT_EQ(second->sheet()->parentWidget(), &other);

    // With its form active, its window still presents the next one.
    second->sheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second->sheet()));
    state.ui().setPackExportRequest(request("Q"));
    ASSERT_NE(second->sheet(), nullptr);
    EXPECT_EQ(second->sheet()->nameField()->text(), "Q");
    EXPECT_EQ(modifier->sheet(), nullptr);
}

TEST_F(PackExportSheetTest, FromTheFileMenuToAPackInstalledElsewhere) {
    for (const char* title : {"Najdorf", "Caro-Kann"}) {
        // The file object ends with each turn of the loop, which closes it and writes its content
        // out before the store reloads the folder.
        QFile file(QDir(state.studiesStore().folder()).filePath(QString::fromUtf8(title) + ".pgn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::samplePGN(QString::fromUtf8(title)).toUtf8());
    }
    state.studiesStore().reload();
    state.importToLibrary({PGNDocumentImporter::parse(test::samplePGN("Partie", "1. d4 d5 *"))});
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    const QString path = dir.filePath("Club.corvane");
    // Replaces the recording panel of the fixture, so this time creation continues to a real file.
    state.panels().save = [path](const QString&, const QString&, const QString&) {
        return std::optional(path);
    };

    AppNavigator navigator{state};
    navigator.quitApplication = [] {};
    QMainWindow menuHost;
    MenuBar::install(&menuHost, state, navigator);
    menuHost.findChild<QAction*>(QStringLiteral("corvane.menu.composePack"))->trigger();
    AppWindow* window = navigator.packComposerWindow();
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* root = qobject_cast<PackComposerWindowRoot*>(window->centralWidget());
    for (const StudyEntry& entry : state.studiesStore().entries())
        root->sheet()->setSelected(entry.id, true);
    // setSelected is given no nature, so the games tab is opened before the game is picked. The
    // studies above were picked on the tab the sheet starts with.
    root->sheet()->setNature(PackComposerNature::games);
    root->sheet()->setSelected(state.gameLibrary().games().front().id(), true);
    root->sheet()->composeButton()->click();

    // The composer asked: the form shows over it, not over the other host.
    PackExportSheet* form = nullptr;
    // The form doesn't have to appear during the click, so the test waits for it. Looking among
    // the composer window's children also proves which window it belongs to.
    ASSERT_TRUE(test::waitUntil([&] { return (form = window->findChild<PackExportSheet*>()) != nullptr; }));
    EXPECT_EQ(modifier->sheet(), nullptr);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->summaryLabel()->text(), "2 études, 1 partie");
    typeInto(form->nameField(), "Club");
    typeInto(form->authorField(), "Anna");
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    // The composer is expected to close once the pack is created, so its disappearance is the
    // signal to look for the file.
    ASSERT_TRUE(test::waitUntil([&] { return navigator.packComposerWindow() == nullptr; }));
    ASSERT_TRUE(QFile::exists(path));

    // A fresh data folder installs it whole.
    const QString here = dir.filePath("Corvane");
    {
        test::TempDir elsewhere;
        // Must precede the AppState below, which is to find an empty data folder and not the one
        // holding the originals.
        test::ScopedDataFolder fresh{elsewhere.filePath("Corvane")};
        AppState other;
        other.setServices({.settings = &Settings::shared()});
        other.readPackFile(QUrl::fromLocalFile(path));
        // Reading ends with a plan placed in the UI state; nothing is installed until installPack
        // is called with it.
        ASSERT_TRUE(test::waitUntil([&] { return other.ui().packInstallPlan().has_value(); }));
        // A copy: installing drops the pending plan first.
        const PackInstallPlan plan = *other.ui().packInstallPlan();
        bool finished = false;
        installPack(other, plan, writePackFileAtomically, [&] { finished = true; });
        ASSERT_TRUE(test::waitUntil([&] { return finished; }));
        EXPECT_EQ(other.studiesStore().entries().size(), 2);
        EXPECT_EQ(other.gameLibrary().games().size(), 1);
        // Saves may still be pending when the install reports its end. They are finished here,
        // while the temporary folder they write to still exists.
        other.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
    }
    // Points the data folder back at the fixture's own, so that the teardown works there and not
    // in the folder just removed.
    appDataDirectoryProvider().install([here] { return here; });
}

TEST_F(PackExportSheetTest, AStudyFolderShowsTheFormOverMyStudies) {
    StudiesStore& store = state.studiesStore();
    const StudyFolder folder = store.createFolder("Blancs", std::nullopt);
    for (const char* title : {"Najdorf", "Caro-Kann"}) {
        QFile file(QDir(store.folder()).filePath(QString::fromUtf8(title) + ".pgn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::samplePGN(QString::fromUtf8(title)).toUtf8());
    }
    // The store has to learn of the new files first, as the moves below go by the ids of its
    // entries.
    store.reload();
    for (const StudyEntry& entry : store.entries())
        store.moveStudy(folder.id, entry.id);

    std::unique_ptr<MyStudiesBrowserView> view(makeMyStudiesBrowserView(
        state, [] {}, nullptr));
    view->resize(1100, 700);
    view->show();
    // Makes this view the active window; the visible host also has a modifier and would otherwise
    // be a candidate for the form.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    studyfolders::exportFolderAsPack(state, folder);
    PackExportSheet* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (form = view->findChild<PackExportSheet*>()) != nullptr; }));
    EXPECT_EQ(modifier->sheet(), nullptr);
    // The name comes from the folder, and the count from the two studies moved into it.
    EXPECT_EQ(form->nameField()->text(), "Blancs");
    EXPECT_EQ(form->summaryLabel()->text(), "2 études");
    QDir().mkpath(shots);
    EXPECT_TRUE(form->grab().save(shots + "/pack-export-form-studies.png"));
}

// Pictures to look at, in both schemes: the form, then the composer busy building.
TEST_F(PackExportSheetTest, TheFormAndTheBusyComposerAsDrawn) {
    QDir().mkpath(shots);
    AppNavigator navigator{state};
    navigator.quitApplication = [] {};
    Settings::shared().setValue(packAuthorKey, "Anna Martin");
    for (const char* scheme : {"light", "dark"}) {
        Settings::shared().setValue(Appearance::settingKey, scheme);
        PackExportSheet& sheet = present(request("Finales du club", {5, 3, 4}));
        QApplication::processEvents();
        // Checks that no text is cut off. A wrapped label needs the height for its actual width;
        // when that value isn't positive the size hint is the measure. Hidden and empty labels are
        // skipped, as their height says nothing.
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&sheet) || label->text().isEmpty())
                continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width()) > 0
                                           ? label->heightForWidth(label->width())
                                           : label->sizeHint().height())
                << "cut: " << label->text().toStdString();
        }
        EXPECT_TRUE(sheet.grab().save(shots + "/pack-export-form-" + scheme + ".png"));
        auto* scroll = sheet.findChild<QScrollArea*>();
        // The form can be taller than its scroll area, so a second picture is taken from the
        // bottom.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        EXPECT_TRUE(sheet.grab().save(shots + "/pack-export-form-end-" + scheme + ".png"));
        state.ui().setPackExportRequest(std::nullopt);

        navigator.showPackComposer();
        AppWindow* window = navigator.packComposerWindow();
        ASSERT_TRUE(window);
        auto* root = qobject_cast<PackComposerWindowRoot*>(window->centralWidget());
        ASSERT_TRUE(root);
        state.ui().setPackBuildInProgress(true);
        // The flag alone brings up the overlay. Waiting for the fade to stop keeps a
        // half-transparent overlay out of the picture.
        ASSERT_TRUE(
            test::waitUntil([&] { return root->overlay()->fade()->state() == QAbstractAnimation::Stopped; }));
        EXPECT_TRUE(window->grab().save(shots + "/pack-build-overlay-" + scheme + ".png"));
        // Lowered before the window closes, so the next scheme starts from a composer that isn't
        // busy.
        state.ui().setPackBuildInProgress(false);
        navigator.closePackComposerWindow();
    }
}

} // namespace
} // namespace corvane
