/*
 * Drives a whole browser window through the situations in which its table has no row to show, and
 * checks which message and buttons take the table's place. Each test changes the library, the
 * filters, the place or the network, then reads the empty state again and presses its buttons to
 * see where they lead. The texts and the button set depend on that state, so buttons are looked up
 * afresh by title before each click. The bar above a saved view is covered too, and several tests
 * save pictures of the window.
 */
#include "GamesBrowserWindow.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/EmptyStateView.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/frame/AddAccountPopover.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString& shots = test::screenshots;

LibraryGame game(const QString& name) {
    return test::browserGame(name);
}

// Packs title, default mark and enabled state into one string per button, so a single comparison
// checks all three and the order. A leading star marks the default button and a trailing
// exclamation mark a disabled one: "*Rafraîchir!" is the default button, disabled.
QStringList titles(const QList<QPushButton*>& buttons) {
    QStringList out;
    for (const QPushButton* b : buttons)
        out << (b->isDefault() ? QStringLiteral("*") : QString()) + b->text() +
                   (b->isEnabled() ? QString() : QStringLiteral("!"));
    return out;
}

// Opens the browser at a fixed size for every test and gives short access to its empty state.
class GamesBrowserEmptyStatesTest : public test::GamesBrowserWindowTest {
  protected:
    void SetUp() override {
        GamesBrowserWindowTest::SetUp();
        openBrowser(QSize(1100, 640));
        // A fatal failure in SetUp keeps the test body from running, so empty() can dereference
        // the pointer without checking it again.
        ASSERT_TRUE(games->emptyStateView());
    }
    EmptyStateView& empty() { return *games->emptyStateView(); }
    // isVisible also requires every parent to be shown, so this is true only when the user could
    // see the empty state in the open window.
    bool emptyShown() { return empty().isVisible(); }
    // The title must match exactly, ellipsis included. The result is null when no current button
    // bears it, and a pointer should not be kept across a change of state, since the set of
    // buttons changes with it.
    QPushButton* button(const QString& title) {
        for (QPushButton* b : empty().buttons())
            if (b->text() == title)
                return b;
        return nullptr;
    }
};

TEST_F(GamesBrowserEmptyStatesTest, AnEmptyLibraryGivesWayToTheTableOnceRowsOrALoadArrive) {
    ASSERT_TRUE(state.gameLibrary().games().isEmpty());
    EXPECT_TRUE(emptyShown());
    EXPECT_EQ(empty().titleLabel()->text(), "Bibliothèque vide");
    EXPECT_EQ(titles(empty().buttons()),
              (QStringList{"*Connecter un compte", "Consulter un pseudo (session)…", "Importer un PGN"}));
    // The header stays above the empty state; the message keeps to its width.
    GameTableHeader* header = section->table().header();
    EXPECT_TRUE(header->isVisible());
    // Both positions are mapped into the browser's coordinates, because header and title have
    // different parents and their own y values do not compare.
    EXPECT_LT(header->mapTo(games, QPoint()).y(), empty().titleLabel()->mapTo(games, QPoint()).y());
    EXPECT_LE(empty().messageLabel()->width(), EmptyStateView::messageWidth);
    for (QPushButton* b : empty().buttons())
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
    EXPECT_TRUE(window->grab().save(shots + "/empty-library.png"));

    // A load in progress keeps the (empty) table.
    games->vm().setIsLoading(true);
    // Nothing was added to the library: the loading flag alone takes the empty state away, and
    // clearing it brings the same one back.
    EXPECT_FALSE(emptyShown());
    games->vm().setIsLoading(false);
    EXPECT_TRUE(emptyShown());
    // So do the library's own files while they are read, after a launch: the
    // browser opened at once says nothing of an empty library that is not.
    // Its footer says it reads them rather than count nothing.
    state.gameLibrary().loadInBackground();
    // Asked for here so the footer can be read while the load is still running; once it ends, the
    // count changes without another call from the test.
    games->refreshCounts();
    EXPECT_FALSE(emptyShown());
    EXPECT_EQ(games->tableFooter()->countLabel()->text(), "Chargement de la bibliothèque…");
    // The files are read in the background, so the test waits for the end of the load instead of
    // expecting it on return.
    ASSERT_TRUE(test::waitUntil([&] { return !state.gameLibrary().isLoading(); }));
    EXPECT_TRUE(emptyShown());
    EXPECT_EQ(games->tableFooter()->countLabel()->text(), "0 partie");

    state.gameLibrary().addGames({game(QStringLiteral("un"))});
    EXPECT_FALSE(emptyShown());
    EXPECT_TRUE(section->table().view()->isVisible());
}

TEST_F(GamesBrowserEmptyStatesTest, ResettingKeepsTheStatisticsFilterWhichItsOwnButtonClears) {
    // With one game in the library, the empty state has to blame the filters and not an empty
    // library.
    state.gameLibrary().addGames({game(QStringLiteral("un"))});
    SmartFolderCriteria nothingMatches;
    // ECO codes run from A00 to E99, so Z99 excludes the game whatever its opening.
    nothingMatches.ecoCodes = {QStringLiteral("Z99")};
    games->setExternalPrefilter(nothingMatches);
    // Blank text on purpose: the reset must bring even three spaces back to an empty field, as
    // checked below.
    games->vm().setSearchText(QStringLiteral("   "));
    games->vm().setSelectedMonth(YearMonth{2024, 3});
    games->vm().setIncludeTimeClasses({QStringLiteral("blitz")});
    games->vm().setShowOnlyResults({QStringLiteral("win")});
    games->vm().setShowOnlyNonImported(true);
    games->vm().setShowOnlyInAnalysisQueue(true);
    games->setAnalysisFilterID(QStringLiteral("analyzed"));
    ASSERT_TRUE(emptyShown());
    EXPECT_EQ(empty().titleLabel()->text(), "Aucune partie ne correspond");
    EXPECT_EQ(titles(empty().buttons()),
              (QStringList{"*Réinitialiser les filtres", "Effacer le filtre des Statistiques"}));
    EXPECT_TRUE(window->grab().save(shots + "/empty-filtered.png"));

    QTest::mouseClick(button("Réinitialiser les filtres"), Qt::LeftButton);
    EXPECT_FALSE(games->hasActiveFilters());
    EXPECT_EQ(games->vm().searchText(), "");
    EXPECT_EQ(games->analysisFilterID(), "all");
    // The statistics filter survives the reset and still excludes the game, so the message stays.
    // Its own button is now the only one left and becomes the default.
    EXPECT_EQ(games->externalPrefilter(), nothingMatches);
    EXPECT_EQ(empty().titleLabel()->text(), "Aucune partie ne correspond");
    EXPECT_EQ(titles(empty().buttons()), QStringList{"*Effacer le filtre des Statistiques"});

    QTest::mouseClick(button("Effacer le filtre des Statistiques"), Qt::LeftButton);
    EXPECT_FALSE(games->externalPrefilter());
    // With the last filter gone the single game matches again and the table returns.
    EXPECT_FALSE(emptyShown());
}

TEST_F(GamesBrowserEmptyStatesTest, ButtonsLeadOutOfTheDeadEnd) {
    // "Toutes les parties" leaves an empty folder.
    games->setPlace(BrowserPlace::folder(QUuid::createUuid()));
    EXPECT_EQ(empty().titleLabel()->text(), "Ce dossier est vide");
    QTest::mouseClick(button("Toutes les parties"), Qt::LeftButton);
    EXPECT_EQ(games->place(), BrowserPlace::all());

    // "Importer un PGN" asks for a file; a cancelled panel does nothing.
    int asked = 0;
    // Replaces the file panel, which would otherwise wait for a user. Returning no path stands for
    // a cancelled panel, and the counter proves that it was asked exactly once.
    state.panels().openPGN = [&asked]() -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    QTest::mouseClick(button("Importer un PGN"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(state.gameLibrary().games().isEmpty());

    // A saved view with no game offers its editor.
    const SmartFolder view = state.gameLibrary().createSmartFolder(QStringLiteral("Vide"), {});
    games->setPlace(BrowserPlace::smartFolder(view.id));
    EXPECT_EQ(empty().titleLabel()->text(), "Aucune partie ne correspond à cette vue");
    QTest::mouseClick(button("Modifier les critères…"), Qt::LeftButton);
    ASSERT_TRUE(games->editingSmartFolderID());
    EXPECT_EQ(games->editingSmartFolderID()->id, view.id);
}

TEST_F(GamesBrowserEmptyStatesTest, ConsultingAPseudoOpensThePopoverWhichClosesOnceANameIsAdded) {
    games->setPlace(BrowserPlace::online());
    EXPECT_EQ(empty().titleLabel()->text(), "Aucun compte en ligne actif");
    QTest::mouseClick(button("Consulter un pseudo (session)…"), Qt::LeftButton);
    EXPECT_TRUE(games->showConsultPseudoFromEmptyState());
    AddAccountPopover* popover = games->addAccountPopover();
    ASSERT_TRUE(popover);
    // The frame geometry is compared next, and it is reliable only once the popover is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // Opened from the middle of a short window, it stays inside it.
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(inside.contains(popover->frameGeometry()))
        << popover->frameGeometry().y() << "+" << popover->frameGeometry().height() << " in "
        << inside.height();
    {
        QPixmap shot = window->grab();
        // The popover is a window of its own and is missing from the grab of the main one, so it
        // is painted in at the offset between their two corners.
        QPainter painter(&shot);
        painter.drawPixmap(popover->mapToGlobal(QPoint(0, 0)) - inside.topLeft(), popover->grab());
        // The painter must let go of the pixmap before it is saved.
        painter.end();
        EXPECT_TRUE(shot.save(shots + "/add-account-popover.png"));
    }
    EXPECT_EQ(popover->platform(), OnlinePlatform::lichess);
    EXPECT_EQ(popover->usernameField()->text(), "");
    QTest::keyClicks(popover->usernameField(), QStringLiteral("kestrel42"));
    QTest::mouseClick(popover->sessionOnlyButton(), Qt::LeftButton);
    // The browser gives a null popover once it has closed, which may take a few turns of the event
    // loop after the click.
    ASSERT_TRUE(test::waitUntil([&] { return !games->addAccountPopover(); }));
    EXPECT_FALSE(games->showConsultPseudoFromEmptyState());
    ASSERT_EQ(accounts->accounts().size(), 1);
    EXPECT_TRUE(accounts->accounts()[0].isEphemeral);

    // With an account and nothing loaded, both ways to load are offered, not while offline.
    games->vm().setReachedEndOfOnlineHistory(false);
    games->vm().setIsLoading(false);
    ASSERT_TRUE(emptyShown());
    EXPECT_EQ(empty().titleLabel()->text(), "Aucune partie chargée");
    network.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    // The result of the wait is ignored because the assertion after it makes the same comparison
    // and prints the actual titles when it fails.
    test::waitUntil([&] {
        return titles(empty().buttons()) == (QStringList{"*Rafraîchir!", "Charger plus!"});
    });
    ASSERT_EQ(titles(empty().buttons()), (QStringList{"*Rafraîchir!", "Charger plus!"}));
    // With no history left there is nothing more to load, so only the refresh button remains,
    // still disabled while offline.
    games->vm().setReachedEndOfOnlineHistory(true);
    EXPECT_EQ(titles(empty().buttons()), QStringList{"*Rafraîchir!"});
    // Offline, "Rafraîchir" cannot be pressed yet reads in both schemes.
    test::ScopedAppStyle style;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        takeColorScheme(empty().window(), scheme);
        // Lets the change of scheme reach the widgets before their legibility is measured.
        QApplication::processEvents();
        for (const std::string& fault :
             test::disabledFaults(empty(), scheme == ColorScheme::light ? "light" : "dark"))
            ADD_FAILURE() << fault;
    }
}

TEST_F(GamesBrowserEmptyStatesTest, APositionSearchWaitsForTheLibraryIndexWithASpinner) {
    // Two bare kings: no game of the library reaches it.
    const PositionQuery start(QStringLiteral("7k/8/8/8/8/8/8/K7 w - - 0 1"));
    QList<LibraryGame> many;
    for (int i = 0; i < 60; ++i)
        many << game(QString::number(i));
    state.gameLibrary().addGames(many);
    state.gameLibrary().startPositionIndexRebuild();
    // The steps that follow hold only while the rebuild is still running, so the test stops here
    // if it is already over.
    ASSERT_TRUE(state.gameLibrary().isBuildingIndex());
    // As "Rechercher" does: the search runs and shows its place.
    navigator->setPendingPositionSearch(start);
    ASSERT_EQ(games->place(), BrowserPlace::position(start));
    EXPECT_EQ(empty().titleLabel()->text(), "Index en cours de construction…");
    // No button is offered yet: until the index is complete, finding nothing does not mean the
    // position is absent.
    EXPECT_TRUE(empty().buttons().isEmpty());
    EXPECT_TRUE(empty().spinner()->isVisible());
    EXPECT_TRUE(window->grab().save(shots + "/empty-index-building.png"));

    // Once the index is settled, nothing found is final.
    test::waitUntil(
        [&] {
            // The title is the signal that the search ran to its end against the finished index.
            // The assertion below repeats the comparison to report the text found if the wait gave
            // up.
            return empty().titleLabel()->text() == QStringLiteral("Cette position n'apparaît nulle part");
        },
        20000);
    ASSERT_EQ(empty().titleLabel()->text(), QStringLiteral("Cette position n'apparaît nulle part"));
    EXPECT_EQ(titles(empty().buttons()), (QStringList{"*Modifier la position…", "Toutes les parties"}));
    EXPECT_FALSE(empty().spinner()->isVisible());
    QTest::mouseClick(button("Toutes les parties"), Qt::LeftButton);
    EXPECT_EQ(games->place(), BrowserPlace::all());
}

TEST_F(GamesBrowserEmptyStatesTest, TheSavedViewBarShowsOnItsPlaceOnlyAndCutsALongSummary) {
    state.gameLibrary().addGames({game(QStringLiteral("un"))});
    SmartFolderCriteria wide;
    // Many criteria are set at once so that their summary is far longer than the bar is wide.
    wide.ecoCodes = {QStringLiteral("B20"), QStringLiteral("C50"), QStringLiteral("C60"),
                     QStringLiteral("D30")};
    wide.playerName = QStringLiteral("kestrel42");
    wide.playerColor = QStringLiteral("black");
    wide.opponentContains = QStringLiteral("un adversaire au nom vraiment très long");
    wide.timeClasses = {QStringLiteral("bullet"), QStringLiteral("blitz"), QStringLiteral("rapid")};
    wide.results = {QStringLiteral("win"), QStringLiteral("draw"), QStringLiteral("loss")};
    wide.searchText = QStringLiteral("catalane ouverte avec un long commentaire");
    const Tag zebra = tags.createTag(QStringLiteral("Zèbre"), std::nullopt);
    // The criteria keep the tag's identifier, not its name, which lets the rename below show in
    // the summary.
    wide.requiredTagIDs = {zebra.id};
    const SmartFolder view = state.gameLibrary().createSmartFolder(QStringLiteral("Mes Siciliennes"), wide);
    SavedViewBar* bar = games->savedViewBar();
    ASSERT_TRUE(bar);
    // Creating the view is not enough: the bar waits until the view is the browser's place.
    EXPECT_FALSE(bar->isVisible());

    games->setPlace(BrowserPlace::smartFolder(view.id));
    QApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->nameLabel()->text(), "Mes Siciliennes");
    // summary() gives the full text, while the label shows a cut version ending in an ellipsis.
    // Values of one criterion are joined by commas and the criteria by a middle dot, with the
    // colour in brackets after the player's name.
    EXPECT_TRUE(bar->summary().startsWith("B20, C50, C60, D30 · kestrel42 (Noirs) · contre "));
    EXPECT_TRUE(bar->summaryLabel()->text().endsWith(u'…'));
    EXPECT_TRUE(bar->editButton()->isVisible());
    // The long text must give way to the button, not push it past the edge of the bar.
    EXPECT_LE(bar->editButton()->geometry().right(), bar->width());
    // Above the search row, under the (hidden) rate-limit banner.
    EXPECT_LT(bar->mapTo(games, QPoint()).y(), section->searchField()->mapTo(games, QPoint()).y());
    EXPECT_TRUE(window->grab().save(shots + "/saved-view-bar.png"));

    EXPECT_TRUE(bar->summary().contains(" · #Zèbre · ")) << bar->summary().toStdString();
    // Renamed while the bar is on screen, so the summary has to follow the tag without the place
    // being set again.
    tags.renameTag(zebra.id, QStringLiteral("Zébu"));
    EXPECT_TRUE(bar->summary().contains(" · #Zébu · ")) << bar->summary().toStdString();

    QTest::mouseClick(bar->editButton(), Qt::LeftButton);
    ASSERT_TRUE(games->editingSmartFolderID());
    EXPECT_EQ(games->editingSmartFolderID()->id, view.id);

    // Deleted while it is still the current place: the bar must hide at once, before the browser
    // is sent anywhere else.
    state.gameLibrary().deleteSmartFolder(view.id);
    EXPECT_FALSE(bar->isVisible());
    games->setPlace(BrowserPlace::all());
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
} // namespace corvane
