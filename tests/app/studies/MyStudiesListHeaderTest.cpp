/*
 * Exercises the list header and the actions behind it in a real main window: search, sort, import,
 * move, create, open, delete and export, plus the alerts. Tests act through the widgets or the
 * model and check that the other side follows, down to the store and the files. Questions and
 * toasts are diverted into lists, so a test can answer an alert without a dialog and count the
 * messages. The toast sink is shared by the process and calls back into the fixture, so TearDown
 * has to reset it. Menus are brought up to date when about to show, which tests trigger by hand
 * before reading them.
 */
#include "app/studies/MyStudiesListHeader.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserView.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "app/windows/sheets/NewStudyPrompt.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Model = MyStudiesBrowserModel;
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// Keeps the arguments of one toast as the sink received them, so a test can check text, level,
// icon and duration afterwards.
struct ShownToast {
    QString message;
    ToastLevel level;
    QString icon;
    double seconds;
};

// Flattens a menu into its texts in order. A separator becomes "—", so a comparison also checks
// where it stands and whether it is there.
QStringList texts(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return out;
}

// The studies zone of the main window over six studies, two of them in a folder.
class MyStudiesListHeaderTest : public testing::Test {
  protected:
    void SetUp() override {
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices(
            {.settings = &Settings::shared(), .toasts = &toastCenter, .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
        navigator->quitApplication = [] {};
        QDir().mkpath(shots);
        // The callback holds `this`, so it must not stay installed once the fixture is gone.
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts.push_back({message, level, icon, seconds});
            });

        StudiesStore& store = state.studiesStore();
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        const char* names[] = {"Najdorf", "Dragon", "Caro-Kann", "Française", "Gambit dame", "Italienne"};
        for (const char* name : names)
            ASSERT_TRUE(
                writeFileAtomically(QDir(store.folder()).filePath(QString(name) + ".pgn"),
                                    QString("[Event \"%1\"]\n\n1. e4 c5 2. Nf3 *\n").arg(name).toUtf8()));
        // The store knows the files only from here on; the idOf calls below would give null ids
        // before it.
        store.reload();
        sicilian = store.createFolder("Sicilienne", std::nullopt).id;
        store.moveStudy(sicilian, idOf("Najdorf"));
        store.moveStudy(sicilian, idOf("Dragon"));
    }
    void TearDown() override {
        toastSink().reset();
        navigator.reset();
        QApplication::processEvents();
        QDir(state.studiesStore().folder()).removeRecursively();
    }

    // Waits for an active window, not just an exposed one, because tests here type keys and move
    // the focus. The window is also kept in the fixture, where a test later looks for the prompt.
    MyStudiesBrowserView* open() {
        navigator->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
        window = navigator->mainWindow();
        window->resize(1400, 700);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* root = qobject_cast<MainWindowRoot*>(navigator->mainWindow()->centralWidget());
        return root ? qobject_cast<MyStudiesBrowserView*>(root->content()) : nullptr;
    }
    // A null id is a valid answer here, unlike in entryOf: tests use it to see that a study is
    // gone or not yet created.
    QUuid idOf(const QString& title) {
        for (const StudyEntry& entry : state.studiesStore().entries())
            if (entry.title == title)
                return entry.id;
        return {};
    }
    // Meant for studies that must exist, so a missing title fails the test.
    StudyEntry entryOf(const QString& title) {
        for (const StudyEntry& entry : state.studiesStore().entries())
            if (entry.title == title)
                return entry;
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // Answers every question with `accept`, counting them.
    void answerAll(MyStudiesBrowserView& view, bool accept) {
        // The answer names a button by its index. Alerts list the confirming button first and
        // "Annuler" second, so 0 accepts and 1 cancels. A later call replaces the runner, but
        // `asked` keeps growing.
        view.model().setAlertRunner([this, accept](const Model::AlertRequest& request) {
            asked << request;
            return Model::AlertAnswer{accept ? 0 : 1, {}};
        });
    }
    // Emits the signal that refreshes the menu without popping it up, so the test is not held by
    // an open popup.
    static void showMenu(QToolButton* button) { emit button->menu()->aboutToShow(); }

    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toastCenter;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    // Set by open() and null until then; the fixture does not own it.
    QWidget* window = nullptr;
    QUuid sicilian;
    std::vector<ShownToast> toasts;
    QList<Model::AlertRequest> asked;
};

// Checks both directions: typing in the field changes the model, and changes to the model reach
// the title, the counts and the buttons.
TEST_F(MyStudiesListHeaderTest, CountSearchAndSelectionFollowTheModel) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    MyStudiesListHeader* header = view->listHeader();
    Model& model = view->model();
    EXPECT_EQ(header->titleLabel()->text(), "Toutes les études");
    EXPECT_EQ(header->countLabel()->text(), "(6)");
    EXPECT_FALSE(header->clearSearchButton()->isVisible());
    EXPECT_FALSE(header->openButton()->isVisible());
    EXPECT_FALSE(header->selectionBar()->isVisible());

    QTest::keyClicks(header->searchField(), "zzz");
    EXPECT_EQ(model.searchText(), "zzz");
    EXPECT_EQ(header->countLabel()->text(), "(0)");
    ASSERT_TRUE(header->clearSearchButton()->isVisible());
    // Clicks near the corner, away from the centre. Clearing must reset the field and the filter,
    // so the count goes from (0) back to (6).
    QTest::mouseClick(header->clearSearchButton(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(header->searchField()->text(), "");
    EXPECT_EQ(header->countLabel()->text(), "(6)");
    EXPECT_FALSE(header->clearSearchButton()->isVisible());

    model.setSelectedFolder(Model::SelectedFolder::folder(sicilian));
    EXPECT_EQ(header->titleLabel()->text(), "Sicilienne");
    EXPECT_EQ(header->countLabel()->text(), "(2)");

    // Exactly one selected study brings up the open button; the selection bar shows for one or
    // more, with the singular or plural text.
    model.setSelectedStudyIDs({idOf("Najdorf")});
    EXPECT_TRUE(header->openButton()->isVisible());
    EXPECT_TRUE(header->selectionBar()->isVisible());
    EXPECT_EQ(header->selectionCountLabel()->text(), "1 sélectionnée");
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon")});
    EXPECT_FALSE(header->openButton()->isVisible());
    EXPECT_EQ(header->selectionCountLabel()->text(), "2 sélectionnées");
    header->searchField()->setText("naj");
    // "Caro-Kann" is neither in the open folder nor matched by "naj". The selection may name
    // studies that the list does not show.
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon"), idOf("Caro-Kann")});
    QApplication::processEvents(); // the layout settles before the picture
    EXPECT_TRUE(header->grab().save(shots + "/my-studies-header.png"));
    QWidget* window = view->window();
    window->setProperty("corvane.colorScheme", int(ColorScheme::light));
    window->setPalette(paletteFor(ColorScheme::light));
    EXPECT_TRUE(header->grab().save(shots + "/my-studies-header-light.png"));
}

// The two keys act only while the matching button is on screen: Return needs exactly one selected
// study, Escape needs a selection.
TEST_F(MyStudiesListHeaderTest, ReturnOpensOnceAndEscapeClearsOnlyWhileTheirButtonsShow) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    Model& model = view->model();
    // Opening a study adds a session, so the change in this count tells how often Return has
    // opened something.
    const auto sessions = [&] { return state.sessionsStore().sessions().size(); };
    const auto before = sessions();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(sessions(), before) << "nothing selected";

    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon")});
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(sessions(), before) << "two selected: no Ouvrir";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());

    model.setSelectedStudyIDs({idOf("Najdorf")});
    QLineEdit* search = view->listHeader()->searchField();
    search->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }));
    // Return in the search field must not open the study, although one is selected and the open
    // button shows.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(sessions(), before) << "Return in the search field";
    // With the focus back on the view the same key opens it. The exact count, one more than
    // before, rules out a key handled twice.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(sessions(), before + 1);
}

// Goes through the header's menus and its new study button. Each menu is refreshed with showMenu
// before its texts are read, as its content depends on the model or the store.
TEST_F(MyStudiesListHeaderTest, MenusSortMoveAndCreate) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    MyStudiesListHeader* header = view->listHeader();
    Model& model = view->model();
    QMenu& sort = *header->sortButton()->menu();
    // The current sort is marked by an icon on its action, so the actions with an icon are the
    // checked ones.
    const auto checked = [&] {
        QStringList out;
        for (const QAction* action : sort.actions())
            if (!action->icon().isNull())
                out << action->text();
        return out;
    };
    // A key that the menu does not know falls back to the first entry instead of leaving nothing
    // checked.
    model.setSortKey("bogus");
    showMenu(header->sortButton());
    EXPECT_EQ(texts(sort), (QStringList{"Récemment ajoutées", "Titre", "Couleur"}));
    EXPECT_EQ(checked(), QStringList{"Récemment ajoutées"});
    // Index 2 is "Couleur". The menu must be shown again below before its mark follows the new
    // key.
    sort.actions()[2]->trigger();
    EXPECT_EQ(model.sortKey(), "color");
    showMenu(header->sortButton());
    EXPECT_EQ(checked(), QStringList{"Couleur"});

    showMenu(header->importButton());
    const QList<QAction*> imports = header->importButton()->menu()->actions();
    EXPECT_EQ(texts(*header->importButton()->menu()),
              (QStringList{"Depuis Lichess…", "Depuis un fichier PGN…"}));
    ASSERT_EQ(imports.size(), 2);
    // The action only raises a flag in the UI state. It is lowered again at once, so the import
    // sheet does not get in the way of the later steps.
    imports[0]->trigger();
    EXPECT_TRUE(state.ui().showImportLichessStudy());
    state.ui().setShowImportLichessStudy(false);

    QMenu& move = *header->moveButton()->menu();
    showMenu(header->moveButton());
    EXPECT_EQ(texts(move), (QStringList{"Aucun dossier", "—", "Sicilienne"}));
    // "Najdorf" leaves "Sicilienne" while "Française" is already at the root; a mixed selection
    // like this goes through, and the move clears it.
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Française")});
    move.actions()[0]->trigger();
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());
    EXPECT_EQ(entryOf("Najdorf").folderID, std::nullopt);
    // Without folders the separator goes too, leaving "Aucun dossier" alone in the menu.
    state.studiesStore().deleteFolder(sicilian);
    showMenu(header->moveButton());
    EXPECT_EQ(texts(move), QStringList{"Aucun dossier"});

    // "Nouvelle étude" raises the main window's prompt, whose "Créer" lists the study.
    QTest::mouseClick(header->newStudyButton(), Qt::LeftButton);
    NewStudyPrompt* prompt = nullptr;
    // The prompt is not there as soon as the click returns, so it is looked up by type in the main
    // window until it appears.
    ASSERT_TRUE(test::waitUntil([&] { return (prompt = window->findChild<NewStudyPrompt*>()) != nullptr; }));
    prompt->titleField()->setText("Scandinave");
    QTest::mouseClick(prompt->createButton(), Qt::LeftButton);
    // idOf gives a null id until the store lists the new study, which makes it usable as the
    // condition of the wait.
    EXPECT_TRUE(test::waitUntil([&] { return !idOf("Scandinave").isNull(); }));
}

// One deletion gives at most one toast, however many studies were selected: failures take
// precedence over the success text, and stale ids give none.
TEST_F(MyStudiesListHeaderTest, DeletingSelectedStudiesReportsOnce) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    Model& model = view->model();
    MyStudiesBrowserActions& actions = view->actions();

    // First pass: the question is refused, so neither the selection nor the store may change.
    answerAll(*view, false);
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon")});
    actions.confirmDeleteSelectedStudies();
    EXPECT_EQ(asked.last().message, "Supprimer 2 études ?");
    EXPECT_EQ(asked.last().informativeText, "Cette action est irréversible.");
    EXPECT_EQ(model.selectedStudyIDs().size(), 2) << "cancelled: the selection stays";
    EXPECT_EQ(state.studiesStore().entries().size(), 6);

    // One of three cannot be deleted: only its failure is told.
    answerAll(*view, true);
    // The file vanishes while the store still lists its entry, so deleting this study fails and
    // the other two go through.
    ASSERT_TRUE(QFile::remove(entryOf("Caro-Kann").fileURL));
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon"), idOf("Caro-Kann")});
    actions.confirmDeleteSelectedStudies();
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());
    EXPECT_TRUE(model.listSelection().isEmpty());
    EXPECT_TRUE(idOf("Najdorf").isNull());
    EXPECT_TRUE(idOf("Dragon").isNull());
    // Three studies, two deleted and one failed, give a single toast: the success of the other two
    // is not told.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "Échec de la suppression : Caro-Kann");
    EXPECT_EQ(toasts[0].level, ToastLevel::error);
    EXPECT_EQ(toasts[0].icon, "xmark.octagon.fill");
    EXPECT_EQ(toasts[0].seconds, 5);

    // These ids match no study, so there is neither a success nor a failure to report, yet the
    // selection is still cleared.
    model.setSelectedStudyIDs({QUuid::createUuid(), QUuid::createUuid()});
    actions.confirmDeleteSelectedStudies();
    EXPECT_EQ(toasts.size(), 1u) << "stale ids: no toast";
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());

    model.setSelectedStudyIDs({idOf("Française")});
    actions.confirmDeleteSelectedStudies();
    EXPECT_EQ(asked.last().message, "Supprimer cette étude ?");
    model.setSelectedStudyIDs({idOf("Gambit dame"), idOf("Italienne")});
    actions.confirmDeleteSelectedStudies();
    // The failure above, one single deletion and one of two studies: 1 + 1 + 1 = 3 toasts, the
    // stale ids adding none.
    ASSERT_EQ(toasts.size(), 3u);
    EXPECT_EQ(toasts[1].message, "Étude supprimée");
    EXPECT_EQ(toasts[1].icon, "trash");
    EXPECT_EQ(toasts[1].seconds, 3);
    EXPECT_EQ(toasts[2].message, "2 études supprimées");
    EXPECT_EQ(toasts[2].level, ToastLevel::success);

    // The count is taken first, because `asked` still holds the questions of the earlier steps.
    const int questions = int(asked.size());
    model.clearSelection();
    actions.confirmDeleteSelectedStudies();
    EXPECT_EQ(asked.size(), questions) << "nothing selected: no question";
}

// The export writes the selected studies that the search leaves visible, in the table's order and
// not in the order of selection.
TEST_F(MyStudiesListHeaderTest, ExportTakesTheShownSelectionInTableOrder) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    Model& model = view->model();
    // The target lies in the store's folder, so TearDown removes it with the studies.
    const QString target = QDir(state.studiesStore().folder()).filePath("export.out");
    // Stands in for the save dialog and answers with the target at once, so the click below is not
    // held up by a panel.
    state.panels().save = [&](const QString&, const QString&, const QString&) {
        return std::optional(target);
    };
    model.setSortKey("title");
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon"), idOf("Caro-Kann")});
    model.setSearchText("d"); // hides "Caro-Kann"
    // The search ignores case, as "d" has to keep both "Dragon" and "Najdorf" for the checks
    // below.
    view->listHeader()->exportButton()->click();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype dragon = text.indexOf("Dragon");
    EXPECT_GE(dragon, 0);
    // By title "Dragon" precedes "Najdorf", although the selection was given the other way round.
    EXPECT_GT(text.indexOf("Najdorf"), dragon);
    EXPECT_FALSE(text.contains("Caro-Kann"));
    EXPECT_EQ(model.selectedStudyIDs().size(), 3) << "exporting keeps the selection";
}

// Builds the alerts with makeAlert and shows them without blocking, so the test can inspect and
// picture them. No button is pressed, and no folder is deleted or created.
TEST_F(MyStudiesListHeaderTest, TheDeleteFolderAlertReadsWhole) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    Model::AlertRequest request;
    request.objectName = "corvane.myStudies.alert.deleteFolder";
    request.message = "Supprimer le dossier « Sicilienne » ?";
    request.informativeText = "Ses études et sous-dossiers seront déplacés vers la racine.";
    request.buttons = {"Supprimer", "Annuler"};
    request.warning = true;
    QMessageBox* alert = makeAlert(view, request);
    alert->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    // The first button in the request becomes the default one, even for a deletion marked as a
    // warning.
    EXPECT_EQ(alert->defaultButton()->text(), "Supprimer");
    EXPECT_TRUE(alert->grab().save(shots + "/my-studies-delete-folder.png"));
    alert->close();

    // A question with a field: the field sits under the texts, named after the alert.
    Model::AlertRequest named;
    named.objectName = "corvane.myStudies.alert.newFolder";
    named.message = "Nouveau dossier d'études";
    // The first part, left empty here, is followed by the placeholder and the field's size.
    named.field = Model::AlertRequest::Field{{}, "Nom du dossier", QSize(240, 22)};
    named.buttons = {"Créer", "Annuler"};
    QMessageBox* asking = makeAlert(view, named);
    asking->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(asking));
    // The field's object name is the alert's own name with ".field" added, which is how it is
    // found here.
    auto* field = asking->findChild<QLineEdit*>("corvane.myStudies.alert.newFolder.field");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), "Nom du dossier");
    EXPECT_EQ(asking->defaultButton()->text(), "Créer");
    // Escape goes to the second button, so dismissing the question from the keyboard cancels it.
    EXPECT_EQ(asking->escapeButton()->text(), "Annuler");
    EXPECT_TRUE(asking->grab().save(shots + "/my-studies-new-folder.png"));
    asking->close();
}

} // namespace
} // namespace corvane
