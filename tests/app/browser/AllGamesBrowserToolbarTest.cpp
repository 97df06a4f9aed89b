/*
 * Works the browser's toolbar through its real widgets: buttons are found by object name, menu
 * entries are triggered by title, and the outcome is read from the labels, ticks and tooltips as
 * well as from the view model, the settings and the stores. The fixture supplies the view and the
 * services behind it. A menu is read after its aboutToShow signal, so a test calls opened() again
 * after a change to see the new entries. Titles are compared with the French texts in full, so
 * rewording a label means changing it here too. Some tests also save pictures of the widgets.
 */
#include "GamesBrowserFixture.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/BrowserToolbarControls.h"
#include "app/browser/frame/AddAccountPopover.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/widgets/BrowserDivider.h"
#include "app/windows/AppNavigator.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/TagsStore.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {

namespace {

class AllGamesBrowserToolbarTest : public test::GamesBrowserFixture {
  protected:
    // Gives null when no tool button bears the name, and also when the widget is of another class:
    // analyzeSelection is a QPushButton and has to be looked up on its own.
    QToolButton* button(const char* name) {
        return view->findChild<QToolButton*>(QStringLiteral("corvane.browser.") + name);
    }
    // The button's menu as it opens now, its entries by title.
    QMenu* opened(const char* name) {
        QToolButton* b = button(name);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned for the caller's own ASSERT_TRUE to stop on.
        EXPECT_TRUE(b);
        if (!b)
            return nullptr;
        // Qt emits this itself just before a menu pops up. Emitting it by hand runs what is
        // connected to it without showing a window.
        emit b->menu()->aboutToShow();
        return b->menu();
    }
    // The whole title has to match and the first match wins. A miss is recorded as a failure
    // before null is returned.
    static QAction* entry(QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return action;
        ADD_FAILURE() << "no entry " << title.toStdString();
        return nullptr;
    }
    // A section heading is a separator with a text and is listed by that text, while a bare
    // separator is listed as a dash. Headings therefore stand among the entries in the expected
    // lists.
    static QStringList titles(QMenu* menu) {
        QStringList all;
        for (QAction* action : menu->actions())
            all << (action->isSeparator() ? (action->text().isEmpty() ? QStringLiteral("—") : action->text())
                                          : action->text());
        return all;
    }
    // An entry counts as ticked when it is checked or when it has an icon. An icon put on an entry
    // for some other purpose would show up here as a tick.
    static QStringList ticked(QMenu* menu) {
        QStringList all;
        for (QAction* action : menu->actions())
            if (action->isChecked() || !action->icon().isNull())
                all << action->text();
        return all;
    }
};

TEST_F(AllGamesBrowserToolbarTest, TheFiltersMenuListsItsSectionsAndWritesTheModel) {
    QMenu* menu = opened("filtersMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu),
              (QStringList{"Cadences", "Bullet", "Blitz", "Rapide", "Classique", "Résultats", "Gagnées",
                           "Perdues", "Nulles", "Analyse", "Toutes", "Analysées", "Non analysées", "—",
                           "Non importées seulement", "En analyse / en file"}));
    // At the start the classes and results are all let through, so they are ticked. The last two
    // entries restrict the list when they are on, so they start without a tick.
    EXPECT_EQ(ticked(menu), (QStringList{"Bullet", "Blitz", "Rapide", "Classique", "Gagnées", "Perdues",
                                         "Nulles", "Toutes"}));
    EXPECT_EQ(button("filtersMenu")->text(), "Filtres");

    entry(menu, "Bullet")->trigger();
    entry(menu, "Nulles")->trigger();
    entry(menu, "Non analysées")->trigger();
    entry(menu, "En analyse / en file")->trigger();
    EXPECT_FALSE(view->vm().includeTimeClasses().contains("bullet"));
    EXPECT_FALSE(view->vm().showOnlyResults().contains("draw"));
    EXPECT_EQ(view->analysisFilterID(), "notAnalyzed");
    EXPECT_TRUE(view->vm().showOnlyInAnalysisQueue());
    // One class off, one result off, an analysis state other than the full list and the queue
    // restriction make four. The non-imported entry was left alone and adds nothing.
    EXPECT_EQ(button("filtersMenu")->text(), "Filtres (4)");
    menu = opened("filtersMenu");
    EXPECT_EQ(ticked(menu), (QStringList{"Blitz", "Rapide", "Classique", "Gagnées", "Perdues",
                                         "Non analysées", "En analyse / en file"}))
        << "reopened, the menu shows the new state";
}

TEST_F(AllGamesBrowserToolbarTest, TheMonthMenuPicksAMonthOnceAndBack) {
    // The default locale belongs to the whole process. The one in force is kept here and put back
    // on the last line, so that later tests do not run in French.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QMenu* menu = opened("monthMenu");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 26);
    EXPECT_EQ(ticked(menu), QStringList{"Tous les mois"});
    EXPECT_EQ(button("monthMenu")->text(), "Tous les mois");
    const YearMonth previous = YearMonth::current().previous();
    // Taken by position, since the month names depend on the day the test runs. The month before
    // the current one is worked out from today and has to stand at index 3.
    QAction* last = menu->actions()[3];
    ASSERT_EQ(last->text(), previous.displayName(QLocale()));

    QSignalSpy changed(&view->vm(), &AllGamesBrowserViewModel::selectedMonthChanged);
    last->trigger();
    EXPECT_EQ(view->vm().selectedMonth(), previous);
    EXPECT_EQ(button("monthMenu")->text(), "Mois : " + previous.displayName(QLocale()));
    menu = opened("monthMenu");
    EXPECT_EQ(ticked(menu), QStringList{previous.displayName(QLocale())});
    menu->actions()[3]->trigger();
    EXPECT_EQ(changed.count(), 1) << "the month already chosen changes nothing";
    entry(menu, "Tous les mois")->trigger();
    EXPECT_FALSE(view->vm().selectedMonth());
    QLocale::setDefault(before);
}

TEST_F(AllGamesBrowserToolbarTest, TheAccountsMenuSwitchesAccountsConsultsAndOpensTheSettings) {
    QMenu* menu = opened("accountsMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu),
              (QStringList{"Aucun compte configuré", "Consulter un pseudo…", "Gérer les comptes…"}));
    EXPECT_EQ(button("accountsMenu")->text(), "Comptes");

    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Magnus"));
    const OnlineAccount hikaru =
        accounts.addEphemeralAccount(OnlinePlatform::chesscom, QStringLiteral("Hikaru"));
    // An account switched off still counts in the total. With Magnus on and Hikaru off the label
    // reads 1/2, and triggering Hikaru's entry turns it into 2/2.
    accounts.setActive(hikaru.id, false);
    EXPECT_EQ(button("accountsMenu")->text(), "Comptes (1/2)");
    menu = opened("accountsMenu");
    EXPECT_EQ(titles(menu), (QStringList{"Magnus · Lichess", "Hikaru · Chess.com — session", "—",
                                         "Consulter un pseudo…", "Gérer les comptes…"}));
    EXPECT_EQ(ticked(menu), QStringList{"Magnus · Lichess"});
    entry(menu, "Hikaru · Chess.com — session")->trigger();
    EXPECT_TRUE(accounts.accounts()[1].isActive);
    EXPECT_EQ(button("accountsMenu")->text(), "Comptes (2/2)");

    entry(opened("accountsMenu"), "Consulter un pseudo…")->trigger();
    AddAccountPopover* popover = view->addAccountPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    QTest::keyClicks(popover->usernameField(), QStringLiteral("Alireza"));
    QTest::mouseClick(popover->sessionOnlyButton(), Qt::LeftButton);
    // Lets the work queued by the click run before the popover is looked for.
    QApplication::processEvents();
    EXPECT_FALSE(view->addAccountPopover()) << "adding closes it";
    ASSERT_EQ(accounts.accounts().size(), 3);
    EXPECT_TRUE(accounts.accounts()[2].isEphemeral);

    AppNavigator navigator(*state);
    // Replaced by an empty function so that a request to quit cannot end the test process.
    navigator.quitApplication = [] {};
    int settingsOpened = 0;
    navigator.openSettingsWindow = [&settingsOpened] { ++settingsOpened; };
    view->setNavigator(&navigator);
    entry(opened("accountsMenu"), "Gérer les comptes…")->trigger();
    EXPECT_EQ(Settings::shared().value(QStringLiteral("settingsActiveTab")).toString(), "accounts");
    EXPECT_EQ(settingsOpened, 1);
    // The navigator is local to this test while the view belongs to the fixture, so the view must
    // let go of it before it is destroyed.
    view->setNavigator(nullptr);
}

TEST_F(AllGamesBrowserToolbarTest, TheSaveViewPopoverProposesANameAndSavesTheViewThenShowsIt) {
    const Tag openings = tags->createTag(QStringLiteral("Ouvertures"), std::nullopt);
    view->setPlace(BrowserPlace::tag(openings.id));
    view->vm().setIncludeTimeClasses({QStringLiteral("blitz")});
    QTest::mouseClick(button("saveView"), Qt::LeftButton);
    SaveViewPopover* popover = view->saveViewPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // The proposal joins the filter and the place: blitz is the one class left on, and the place
    // is the tag Ouvertures.
    EXPECT_EQ(popover->nameField()->text(), "Blitz · #Ouvertures");
    EXPECT_EQ(popover->nameField()->placeholderText(), "Ma vue");
    EXPECT_EQ(popover->nameField()->width(), 240);
    EXPECT_EQ(popover->cancelButton()->text(), "Annuler");
    EXPECT_TRUE(popover->grab().save(shots + "/games-browser-save-view-popover.png"));

    // A name made of spaces and a tab is blank, so the button is off. Return in the field has to
    // be refused as well, as it does not go through a click on the button.
    popover->nameField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(popover->saveButton()->isEnabled());
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    EXPECT_TRUE(state->gameLibrary().smartFolders().isEmpty());
    // Line breaks pass the button but not the saving.
    view->saveCurrentView(QStringLiteral("\n\n"));
    EXPECT_TRUE(state->gameLibrary().smartFolders().isEmpty());
    EXPECT_TRUE(view->saveViewPopover());

    popover->nameField()->setText(QStringLiteral("  Mes blitz  "));
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    ASSERT_EQ(state->gameLibrary().smartFolders().size(), 1);
    const SmartFolder saved = state->gameLibrary().smartFolders()[0];
    EXPECT_EQ(saved.name, "Mes blitz");
    EXPECT_EQ(saved.criteria.timeClasses, QSet<QString>{"blitz"});
    // The place becomes part of the saved criteria: a view saved while a tag is shown requires
    // that tag. The name, by contrast, is saved without the spaces around it.
    EXPECT_EQ(saved.criteria.requiredTagIDs, QSet<QUuid>{openings.id});
    EXPECT_EQ(view->place(), BrowserPlace::smartFolder(saved.id));
    EXPECT_TRUE(test::waitUntil([&] { return !view->saveViewPopover(); }));

    // Escape cancels.
    EXPECT_FALSE(button("saveView")->isEnabled()) << "a saved view is not saved again";
    // The place is now the view just saved, where the button is off, so the test goes back to all
    // games to open the popover again.
    view->setPlace(BrowserPlace::all());
    QTest::mouseClick(button("saveView"), Qt::LeftButton);
    ASSERT_TRUE(view->saveViewPopover());
    QTest::keyClick(view->saveViewPopover(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !view->saveViewPopover(); }));
    EXPECT_EQ(state->gameLibrary().smartFolders().size(), 1);
}

TEST_F(AllGamesBrowserToolbarTest, TheQueueButtonOpensTheQueue) {
    // The cast gives null both for a missing button and for one of another class, so a single
    // check covers the two.
    auto* queue = qobject_cast<AnalysisQueueButton*>(button("analysisQueue"));
    ASSERT_TRUE(queue);
    QTest::mouseClick(queue, Qt::LeftButton);
    EXPECT_TRUE(state->ui().showBatchQueue());
}

// The named controls of a group, in the order the group lays them out.
QStringList controlOrder(QWidget* group) {
    QStringList names;
    // Reads the items that stand directly in the group's layout. Spacers and nested layouts have
    // no widget and are skipped; hidden widgets are listed like the others. A name keeps what
    // follows its last dot, so corvane.browser.saveView gives saveView.
    QLayout* row = group->layout();
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget())
            names << (qobject_cast<BrowserDivider*>(w) ? QStringLiteral("|")
                                                       : w->objectName().section(u'.', -1));
    return names;
}

TEST_F(AllGamesBrowserToolbarTest, TheGroupsHoldTheirControlsInOrderOfflineFirst) {
    EXPECT_EQ(controlOrder(view->toolbarLeadingView()), (QStringList{"sidebarToggle", "analyzeSelection"}));
    // The offline indicator comes first in the list although it is hidden at this point, because
    // the layout keeps its place.
    EXPECT_EQ(
        controlOrder(view->toolbarTrailingView()),
        (QStringList{"offline", "|", "importMenu", "monthMenu", "filtersMenu", "saveView", "viewMenu", "|",
                     "accountsMenu", "|", "refreshOnline", "analysisQueue", "|", "previewToggle"}));
    EXPECT_EQ(button("importMenu")->text(), "Importer");
    EXPECT_EQ(button("viewMenu")->text(), "Vue");
    auto* offline = view->findChild<OfflineIndicator*>();
    auto* refresh = qobject_cast<RefreshButton*>(button("refreshOnline"));
    ASSERT_TRUE(offline && refresh);
    EXPECT_FALSE(offline->isVisible());
    EXPECT_EQ(appTooltipText(refresh), "Rafraîchir les parties en ligne");
    EXPECT_EQ(appTooltipText(button("analysisQueue")), "Ouvrir la file d'analyse (Ctrl+Maj+Q)");

    // The new status is fed straight to the monitor, so the test needs no change in the real
    // network. The indicator is waited for, and the refresh button is expected to have followed by
    // the time it shows.
    network.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    ASSERT_TRUE(test::waitUntil([&] { return offline->isVisible(); }));
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(appTooltipText(refresh), "Hors-ligne — rafraîchissement indisponible");
    EXPECT_TRUE(view->grab().save(shots + "/games-browser-toolbar-offline.png"));
    network.pathUpdated(NetworkMonitor::PathStatus::satisfied);
    ASSERT_TRUE(test::waitUntil([&] { return !offline->isVisible(); }));
    EXPECT_TRUE(refresh->isEnabled());

    // Loading disables the button just as being offline does, and also makes it spin. When loading
    // ends the angle must go back to 0, or the icon would be left tilted.
    view->vm().setIsLoading(true);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(refresh->isSpinning());
    EXPECT_TRUE(test::waitUntil([&] { return refresh->angle() > 0; }));
    view->vm().setIsLoading(false);
    EXPECT_FALSE(refresh->isSpinning());
    EXPECT_EQ(refresh->angle(), 0);
}

TEST_F(AllGamesBrowserToolbarTest, AnalyserCountsTheSelectedRowsOfThePlaceAndQueuesThem) {
    GameLibrary& library = state->gameLibrary();
    const GameFolder folder = library.createFolder(QStringLiteral("Ouvertures"));
    QList<LibraryGame> games;
    // The first game goes into the folder and the two others into none. None has an address, so
    // their texts must differ for their source keys to differ: the second move is numbered 2, 3 or
    // 4.
    for (int i = 0; i < 3; ++i)
        games << LibraryGame(QUuid::createUuid(), i == 0 ? std::optional(folder.id()) : std::nullopt, {},
                             QStringLiteral("Ana"), QStringLiteral("Bo"), std::nullopt, std::nullopt,
                             std::nullopt, QStringLiteral("1-0"), std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             QStringLiteral("1. e4 e5 %1. Nf3 *").arg(i + 2), QDateTime::currentDateTimeUtc(),
                             std::nullopt);
    library.setGames(games);
    QStringList ids;
    for (const LibraryGame& game : library.games())
        ids << game.sourceKey();
    auto* analyze = view->findChild<QPushButton*>(QStringLiteral("corvane.browser.analyzeSelection"));
    ASSERT_TRUE(analyze);
    struct Case {
        QSet<QString> selected;
        QString title;
        bool enabled;
        QString tooltip;
    };
    const QString none = QStringLiteral("Sélectionnez une ou plusieurs parties pour les analyser");
    const QString some = QStringLiteral("Lancer l'analyse complète de la sélection");
    // The last case selects four ids, one of which belongs to no game, so the title counts 3. A
    // single game enables the button without a number.
    const Case cases[] = {
        {{}, "Analyser", false, none},
        {{ids[0]}, "Analyser", true, some},
        {{ids[0], ids[1], ids[2], QStringLiteral("pgn:gone")}, "Analyser (3)", true, some},
    };
    for (const Case& c : cases) {
        view->setSelectedIDs(c.selected);
        EXPECT_EQ(analyze->text(), c.title);
        EXPECT_EQ(analyze->isEnabled(), c.enabled);
        EXPECT_EQ(appTooltipText(analyze), c.tooltip);
    }
    // A change of place empties the selection: the rows are selected again on each place.
    view->setPlace(BrowserPlace::folder(folder.id()));
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    view->setSelectedIDs(cases[2].selected);
    EXPECT_EQ(analyze->text(), "Analyser (3)") << "games outside the folder shown stay selected";

    view->setPlace(BrowserPlace::all());
    view->setSelectedIDs(cases[2].selected);
    QTest::mouseClick(analyze, Qt::LeftButton);
    // The queue may already have taken a game out of the pending ones to work on it, so the
    // current one is added: three pending, or two pending and one current, both make 3.
    EXPECT_EQ(batchQueue.pending().size() + (batchQueue.currentVM() ? 1u : 0u), 3u);
    EXPECT_TRUE(view->selectedIDs().isEmpty()) << "queuing consumes the selection";
    // Empties the queue so that no analysis goes on once the test is over.
    batchQueue.cancelAll();
}

TEST_F(AllGamesBrowserToolbarTest, TheViewMenuAndTheTogglesWriteTheirSettings) {
    // A column sort is set first to show that the menu ignores it: the menu ticks the browser's
    // own order, here the date. Choosing an order there must drop the column sort, which would
    // otherwise go on deciding how the rows stand.
    view->vm().setSort(LibraryQuery::Sort{LibraryQuery::SortKey::white, true});
    QMenu* menu = opened("viewMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu),
              (QStringList{"Tri", "Récemment ajoutées", "Date de la partie", "Joueur (A→Z)", "Colonnes",
                           "Cadence", "Coups", "Densité", "Confortable", "Compact"}));
    EXPECT_EQ(ticked(menu), (QStringList{"Date de la partie", "Coups", "Confortable"}));
    entry(menu, "Joueur (A→Z)")->trigger();
    entry(menu, "Cadence")->trigger();
    entry(menu, "Compact")->trigger();
    EXPECT_FALSE(view->vm().sort()) << "the column sort is dropped";
    EXPECT_EQ(view->vm().sidebarSortID(), "joueur");
    // The second argument is the value returned when the setting is absent. Passing false here,
    // and true for the preview further down, makes sure that the toggle really wrote its setting.
    EXPECT_TRUE(Settings::shared().boolean(QStringLiteral("table.showTimeControl"), false));
    EXPECT_TRUE(Settings::shared().boolean(QStringLiteral("table.compactDensity"), false));
    EXPECT_EQ(ticked(opened("viewMenu")), (QStringList{"Joueur (A→Z)", "Cadence", "Coups", "Compact"}));

    // A column turned on that the table has no room for stays ticked, as its
    // setting is on, and its entry says why no such column shows.
    QMenu narrow;
    // The last function tells whether the table shows a column. It answers no for the move count
    // alone, whose setting is on, so that one title gains the reason.
    fillViewMenu(
        &narrow, view->vm(), Settings::shared(), [](const QString&) {},
        [](GameTableColumns::Column column) { return column != GameTableColumns::Column::moveCount; });
    EXPECT_EQ(ticked(&narrow),
              (QStringList{"Joueur (A→Z)", "Cadence", "Coups (masquée : table trop étroite)", "Compact"}));
    Settings::shared().setValue(QStringLiteral("table.showMoveCount"), false);
    QMenu off;
    fillViewMenu(
        &off, view->vm(), Settings::shared(), [](const QString&) {},
        [](GameTableColumns::Column) { return false; });
    EXPECT_EQ(ticked(&off),
              (QStringList{"Joueur (A→Z)", "Cadence (masquée : table trop étroite)", "Compact"}))
        << "a column turned off says nothing";
    // The title is matched in full, so finding plain Coups proves that no reason was added to a
    // column whose setting is off, even though the function says it is not shown.
    EXPECT_TRUE(entry(&off, "Coups"));

    QToolButton* sidebarToggle = button("sidebarToggle");
    EXPECT_EQ(appTooltipText(sidebarToggle), "Replier la sidebar");
    QTest::mouseClick(sidebarToggle, Qt::LeftButton);
    EXPECT_FALSE(view->sidebarVisible());
    EXPECT_EQ(appTooltipText(sidebarToggle), "Déplier la sidebar");
    QToolButton* previewToggle = button("previewToggle");
    EXPECT_EQ(appTooltipText(previewToggle), "Masquer l'aperçu");
    QTest::mouseClick(previewToggle, Qt::LeftButton);
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("parties.apercuVisible"), true));
    EXPECT_EQ(appTooltipText(previewToggle), "Afficher l'aperçu");

    // Without tooltips no control shows one.
    Settings::shared().setValue(QString::fromLatin1(AppTooltip::enabledKey), false);
    for (QWidget* group : {view->toolbarLeadingView(), view->toolbarTrailingView()})
        for (QWidget* control : group->findChildren<QWidget*>())
            EXPECT_TRUE(control->toolTip().isEmpty()) << control->objectName().toStdString();
}

TEST_F(AllGamesBrowserToolbarTest, MenusUnderARealWindow) {
    // Two accounts and a narrowed result filter lengthen the labels before the widths are
    // measured: the accounts button, for one, now carries its 2/2 count.
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Magnus"));
    accounts.addAccount(OnlinePlatform::chesscom, QStringLiteral("Hikaru"));
    view->vm().setShowOnlyResults({QStringLiteral("win")});
    // Titles that grow widen their buttons rather than being cut.
    for (const char* name : {"filtersMenu", "saveView", "accountsMenu"})
        EXPECT_TRUE(
            test::waitUntil([&] { return button(name)->width() >= button(name)->sizeHint().width(); }, 2000))
            << name << " " << button(name)->width() << " < " << button(name)->sizeHint().width();
    EXPECT_TRUE(view->grab().save(shots + "/games-browser-toolbar-menus.png"));
    for (const char* name : {"filtersMenu", "monthMenu", "accountsMenu"}) {
        QToolButton* b = button(name);
        ASSERT_TRUE(b);
        QMenu* menu = b->menu();
        // popup() returns at once, where exec() would block the test, and it emits aboutToShow on
        // its own, so opened() is not needed. The menu is placed at the lower left corner of its
        // button.
        menu->popup(b->mapToGlobal(QPoint(0, b->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_TRUE(menu->grab().save(shots + "/games-browser-" + name + ".png"));
        menu->close();
    }
}

} // namespace
} // namespace corvane
