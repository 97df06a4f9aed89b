/*
 * Drives the pack composer with clicks and keys, first as a bare sheet fed hand-made inputs, then
 * inside its window root fed by the stores of an AppState. The first fixture lends the sheet its
 * debounce timer and its two callbacks, so a test decides when a search applies and reads back
 * what was composed or cancelled. Ids are built from small numbers, so an expectation can name the
 * very item that the inputs hold. The second fixture changes the stores under a living sheet and
 * checks that choices and search text survive. Its last test saves pictures of the window in both
 * appearances.
 */
#include "app/packs/PackComposerSheet.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/menus/MenuBar.h"
#include "app/packs/PackComposerRows.h"
#include "app/packs/PackWindowRoots.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/model/GameDocument.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Only the first UUID field varies, so equal numbers give equal ids and different numbers
// different ones: id(1) in an expectation matches the entry built with 1.
QUuid id(uint n) {
    return QUuid(n, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0);
}

// The path is made from the number as well, so entry(3, ...) points at /tmp/3.pgn; nothing here
// creates that file. Without a folder argument the study is unfiled.
StudyEntry entry(uint n, const QString& title, std::optional<QUuid> folder = std::nullopt) {
    return StudyEntry(id(n), title, QStringLiteral("/tmp/%1.pgn").arg(n), {}, folder, {}, std::nullopt);
}

// Arguments are positional: besides the id, the two players and the result, the optional values
// stay unset. A test that needs a folder or a date has to build its LibraryGame in full.
LibraryGame game(uint n, const QString& white, const QString& black) {
    return LibraryGame(id(n), std::nullopt, {}, white, black, std::nullopt, std::nullopt, std::nullopt, "1-0",
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, QString(), {}, std::nullopt);
}

// The ids passed by one compose call, split by nature and kept in the order received, so a test
// can compare both content and order.
struct Composed {
    std::vector<QUuid> studies, exercises, games;
};

class PackComposerSheetTest : public ::testing::Test {
  protected:
    const QUuid openings = id(100);
    // Three studies, one exercise and two games give the totals after the slash in the tab counts.
    // Two studies share a folder and the third has none, so the folder, the unfiled place and the
    // whole list differ in size.
    PackComposerInputs inputs() const {
        PackComposerInputs in;
        in.studies = {entry(1, "Défense Française", openings), entry(2, "Sicilienne", openings),
                      entry(3, "Finale de tours")};
        in.exercises = {entry(11, "Mat en deux")};
        in.games = {game(21, "Anna", "Boris"), game(22, "Carl", "Dora")};
        in.folderNames = {{openings, "Ouvertures"}};
        return in;
    }

    // The callbacks capture the fixture and the sheet receives the address of its timer, so the
    // returned sheet must be destroyed before the fixture is. Tests keep it in a local variable,
    // which ensures that.
    std::unique_ptr<PackComposerSheet> make(PackComposerInputs in) {
        auto sheet = std::make_unique<PackComposerSheet>(
            std::move(in), std::nullopt,
            [this](const std::vector<StudyEntry>& s, const std::vector<StudyEntry>& e,
                   const QList<LibraryGame>& g) {
                // One Composed is pushed per call, even for empty lists, so the size of the vector
                // counts the calls.
                Composed c;
                for (const auto& x : s)
                    c.studies.push_back(x.id);
                for (const auto& x : e)
                    c.exercises.push_back(x.id);
                for (const auto& x : g)
                    c.games.push_back(x.id());
                composed.push_back(c);
            },
            [this] { ++cancels; }, nullptr, nullptr, nullptr, &timer);
        sheet->resize(940, 680);
        return sheet;
    }

    // A click on the item row that shows this id.
    static void clickItem(PackComposerSheet& sheet, const QUuid& itemID) {
        // The model holds just what the current tab, place and search show. Switch to the right
        // tab before clicking, or the search ends in the failure below.
        auto* model = sheet.itemsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row).data(PackComposerItemsModel::idRole).toUuid() == itemID) {
                // visualRect answers in viewport coordinates, which is why the click goes to the
                // viewport and not to the list itself.
                const QRect rect = sheet.itemList()->visualRect(model->index(row));
                QTest::mouseClick(sheet.itemList()->viewport(), Qt::LeftButton, {}, rect.center());
                return;
            }
        }
        ADD_FAILURE() << "no row for the item";
    }

    static QStringList rowTexts(const PackComposerSheet& sheet) {
        QStringList texts;
        for (int row = 0; row < sheet.itemsModel()->rowCount(); ++row)
            texts << sheet.itemsModel()->index(row).data().toString();
        return texts;
    }

    // Ends the wait at once instead of sleeping. A running timer is required first, which proves
    // that the edit scheduled a search; stopping it keeps the same timeout from coming a second
    // time. The signal is invoked by name because QTimer's timeout can't be emitted from outside
    // the class.
    void fireDebounce() {
        ASSERT_TRUE(timer.isActive());
        timer.stop();
        QMetaObject::invokeMethod(&timer, "timeout");
    }

    QTimer timer;
    std::vector<Composed> composed;
    int cancels = 0;
};

TEST_F(PackComposerSheetTest, TickingCountsInTabsAndFooterAndComposeHandsInputOrder) {
    auto sheet = make(inputs());
    sheet->show();
    // Keys reach an active window only; a bare X server activates none by itself.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    EXPECT_TRUE(sheet->searchField()->hasFocus());
    // Both testers watch the models until the test ends, so an inconsistent row change caused by a
    // later click or tab switch aborts the run.
    QAbstractItemModelTester items(sheet->itemsModel(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester places(sheet->placesModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(sheet->summaryLabel()->text(), "Aucun élément sélectionné");
    EXPECT_FALSE(sheet->composeButton()->isEnabled());
    // With nothing ticked the shortcut must do as little as the disabled button does.
    QTest::keyClick(sheet->searchField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(composed.empty());

    // Study 3 is ticked before study 1 on purpose: the composed list is expected as 1, 3, the
    // order of the inputs, and not as 3, 1, the order of the clicks.
    clickItem(*sheet, id(3));
    clickItem(*sheet, id(1));
    QTest::mouseClick(sheet->natureTab(PackComposerNature::games), Qt::LeftButton);
    EXPECT_EQ(sheet->state().nature(), PackComposerNature::games);
    clickItem(*sheet, id(22));

    const auto* studies = sheet->natureTab(PackComposerNature::studies);
    const auto* exercises = sheet->natureTab(PackComposerNature::exercises);
    const auto* games = sheet->natureTab(PackComposerNature::games);
    EXPECT_EQ(studies->countText(), "2/3");
    EXPECT_EQ(exercises->countText(), "0/1");
    EXPECT_EQ(games->countText(), "1/2");
    // The colour follows the count and not the current tab: studies has 2 ticked and keeps the
    // accent although games is open, while exercises, at 0, is drawn in the tertiary colour. Both
    // are resolved against the sheet, as a palette colour may differ between schemes.
    const QColor accent = Palette::accent.resolve(sheet.get());
    EXPECT_EQ(studies->countColor(), accent);
    EXPECT_EQ(games->countColor(), accent);
    EXPECT_EQ(exercises->countColor(), Palette::textTertiary.resolve(sheet.get()));
    EXPECT_TRUE(games->isCurrent());
    // A nature with nothing ticked is left out, so there is no mention of exercises.
    EXPECT_EQ(sheet->summaryLabel()->text(), "2 études, 1 partie");
    EXPECT_EQ(sheet->summaryLabel()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(sheet->composeButton()->isEnabled());

    QTest::keyClick(sheet->searchField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].studies, (std::vector<QUuid>{id(1), id(3)}));
    EXPECT_TRUE(composed[0].exercises.empty());
    EXPECT_EQ(composed[0].games, (std::vector<QUuid>{id(22)}));
    EXPECT_EQ(sheet->state().selectedCounts().total(), 3) << "composing keeps the choice";

    // A second click on a ticked row leaves it out again.
    clickItem(*sheet, id(22));
    EXPECT_EQ(games->countText(), "0/2");

    EXPECT_EQ(cancels, 0);
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(PackComposerSheetTest, TheInitialTabIsTheFirstNatureWithItems) {
    // Studies come before exercises but are empty here, so the sheet has to skip them when it
    // picks its tab.
    PackComposerInputs onlyExercises;
    onlyExercises.exercises = {entry(11, "Mat en deux")};
    EXPECT_EQ(make(onlyExercises)->state().nature(), PackComposerNature::exercises);

    // With no items at all there is no nature to prefer, and the sheet falls back to studies, with
    // that nature's empty text and no bulk button.
    auto empty = make({});
    EXPECT_EQ(empty->state().nature(), PackComposerNature::studies);
    for (const auto nature : allPackComposerNatures)
        EXPECT_EQ(empty->natureTab(nature)->countText(), "0/0");
    EXPECT_EQ(empty->emptyLabel()->text(), "Aucune étude dans votre bibliothèque.");
    EXPECT_TRUE(empty->bulkButton()->isHidden());
}

TEST_F(PackComposerSheetTest, TheSearchFiltersOnlyOnceTheDebounceFires) {
    auto sheet = make(inputs());
    sheet->show();
    sheet->searchField()->insert(QStringLiteral("  Défense "));
    EXPECT_EQ(timer.interval(), PackComposerSheet::debounceMs);
    EXPECT_EQ(sheet->itemsModel()->rowCount(), 3) << "not at each keystroke";
    fireDebounce();
    // The query is the typed text trimmed, lowercased and stripped of accents: "  Défense "
    // becomes "defense", which then matches "Défense Française" whatever its accents.
    EXPECT_EQ(sheet->state().query(), "defense");
    EXPECT_EQ(rowTexts(*sheet), QStringList{"Défense Française"});

    // The bulk button takes only what shows; the place's box takes the whole place.
    EXPECT_EQ(sheet->bulkButton()->text(), "Tout cocher");
    // One of three studies is showing, so the click ticks id(1) alone. The label flips because
    // every row on show is now ticked.
    QTest::mouseClick(sheet->bulkButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->bulkButton()->text(), "Tout décocher");
    EXPECT_EQ(sheet->state().selection(PackComposerNature::studies), QSet<QUuid>{id(1)});

    // The text is shared, while each tab keeps its own selection and place.
    sheet->selectPlace(PackComposerPlace::folder(openings));
    // Games opens with the same search still applied, and neither Anna, Boris, Carl nor Dora
    // matches it, hence the text about the search and not the one for an empty library.
    sheet->setNature(PackComposerNature::games);
    EXPECT_EQ(sheet->searchField()->text(), "  Défense ");
    EXPECT_EQ(sheet->emptyLabel()->text(), "Aucune partie ne correspond à la recherche.");
    EXPECT_EQ(sheet->searchField()->placeholderText(), "Rechercher un joueur, une ouverture…");
    sheet->setNature(PackComposerNature::studies);
    EXPECT_EQ(sheet->state().currentPlace(), PackComposerPlace::folder(openings));

    // Clearing is debounced like typing. The folder chosen earlier still applies, so two studies
    // return and not all three.
    sheet->searchField()->clear();
    fireDebounce();
    EXPECT_EQ(rowTexts(*sheet), (QStringList{"Défense Française", "Sicilienne"}));
}

TEST_F(PackComposerSheetTest, PlaceRowsTakeTheWholePlaceByTheBoxAndOpenByTheName) {
    auto sheet = make(inputs());
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* model = sheet->placesModel();
    ASSERT_EQ(model->rowCount(), 3); // everything, unfiled, "Ouvertures"
    // The index is read again after both clicks, so the test relies on the folder staying at row 2
    // while places are opened and ticked.
    const QModelIndex folder = model->index(2);
    EXPECT_EQ(folder.data().toString(), "Ouvertures");
    EXPECT_TRUE(model->index(1).data(PackComposerPlacesModel::separatorAfterRole).toBool());
    EXPECT_FALSE(model->index(0).data(PackComposerPlacesModel::separatorAfterRole).toBool());

    const QRect row = sheet->placesList()->visualRect(folder);
    // Forty pixels in from the right edge is clear of the box, so this click opens the place.
    QTest::mouseClick(sheet->placesList()->viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 40, row.center().y()));
    EXPECT_EQ(sheet->state().currentPlace(), PackComposerPlace::folder(openings));
    EXPECT_EQ(rowTexts(*sheet), (QStringList{"Défense Française", "Sicilienne"}));
    EXPECT_TRUE(folder.data(PackComposerPlacesModel::openRole).toBool());

    // The box's position comes from the delegate's own geometry, so the click follows it if the
    // layout changes. Both studies of the folder get ticked, which is 2 of the 3 in the library,
    // and the row for everything is therefore only partially checked.
    QTest::mouseClick(sheet->placesList()->viewport(), Qt::LeftButton, {},
                      PackComposerPlaceDelegate::checkRect(row).center());
    EXPECT_EQ(folder.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(folder.data(PackComposerPlacesModel::countTextRole).toString(), "2/2");
    EXPECT_EQ(model->index(0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    EXPECT_EQ(sheet->summaryLabel()->text(), "2 études");
}

// Member order matters: the temporary directory exists before the data folder inside it, and both
// are in place before AppState is built. The navigator refers to the state and so comes last,
// which also makes it the first to be destroyed.
class PackComposerRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty function, so that calling it leaves the test process running.
        navigator.quitApplication = [] {};
        state.setServices({.settings = &Settings::shared()});
    }
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    AppNavigator navigator{state};
};

TEST_F(PackComposerRootTest, StoreChangesKeepTheOneSheetAndItsChoices) {
    auto first = GameDocument::newCasualGame();
    state.studiesStore().save(*first, true);
    ASSERT_EQ(state.studiesStore().entries().size(), 1);
    const QUuid firstID = state.studiesStore().entries().first().id;

    // Built after the first save, so its sheet starts with one study; the second save then has to
    // reach a sheet already on show to its owner.
    PackComposerWindowRoot root(state, navigator);
    PackComposerSheet* sheet = root.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->minimumSize(), QSize(760, 560));
    sheet->setSelected(firstID, true);
    sheet->searchField()->setText("x");

    auto second = GameDocument::newCasualGame();
    state.studiesStore().save(*second, true);
    ASSERT_EQ(state.studiesStore().entries().size(), 2);
    EXPECT_EQ(root.sheet(), sheet) << "one sheet for the window's life";
    // The catalogue holds every study, whatever the search text, and the new one arrives unticked:
    // one chosen of two.
    EXPECT_EQ(sheet->state().catalogue(PackComposerNature::studies).items.size(), 2u);
    EXPECT_TRUE(sheet->state().isSelected(firstID));
    EXPECT_EQ(sheet->searchField()->text(), "x");
    EXPECT_EQ(sheet->natureTab(PackComposerNature::studies)->countText(), "1/2");
}

// Not a check of pixels: the pictures, taken as a user opens the composer, are looked at.
TEST_F(PackComposerRootTest, ScreenshotsFromTheFileMenu) {
    TagsStore tags(dir.filePath("tags"));
    // The services are passed as a whole struct, so the settings given in SetUp are named again
    // beside the tags.
    state.setServices({.settings = &Settings::shared(), .tags = &tags});
    const Tag theory = tags.createTag("Théorie", TagColor::blue);
    const Tag blitz = tags.createTag("Blitz", TagColor::orange);
    const StudyFolder openings{id(100), "Ouvertures", std::nullopt, std::nullopt};
    // The third value names the parent, which nests this folder under "Ouvertures" and gives the
    // place list a second level to draw.
    const StudyFolder sicilian{id(101), "Sicilienne", id(100), std::nullopt};
    const StudyFolder lot{id(102), "Mats en deux", std::nullopt, std::nullopt};
    state.studiesStore().setStudyFolders({openings, sicilian});
    state.exercisesStore().setStudyFolders({lot});
    QList<StudyEntry> studies{
        StudyEntry(id(1), "Najdorf, 6. Fg5", "/tmp/1.pgn", {}, sicilian.id, {theory.id}, chess::Color::black),
        StudyEntry(id(2), "Défense Française, avance", "/tmp/2.pgn", {}, openings.id, {theory.id, blitz.id},
                   chess::Color::white),
        StudyEntry(id(3), "Finales de tours", "/tmp/3.pgn", {}, std::nullopt, {}, std::nullopt)};
    state.studiesStore().setEntries(studies);
    state.exercisesStore().setEntries(
        {StudyEntry(id(11), "Mat du couloir", "/tmp/11.pgn", {}, lot.id, {}, std::nullopt)});
    const GameFolder club(id(200), "Club", std::nullopt, {});
    state.gameLibrary().setFolders({club});
    QList<LibraryGame> games;
    // Odd numbers go into the club and even ones stay unfiled; multiples of three are draws. Game
    // 3, for instance, is in the club, drawn, and dated 4 May.
    for (uint n = 0; n < 6; ++n)
        games << LibraryGame(id(300 + n), n % 2 ? std::optional(club.id()) : std::nullopt, {},
                             QStringLiteral("Joueur %1").arg(n), "Adversaire", 1800 + n, 1900, std::nullopt,
                             n % 3 ? "1-0" : "1/2-1/2", QDateTime(QDate(2024, 5, 1 + n), QTime(20, 0)), "B90",
                             "Sicilienne, variante Najdorf", std::nullopt, std::nullopt,
                             "https://lichess.org/x", std::nullopt, QString(), {}, std::nullopt);
    state.gameLibrary().setGames(games);

    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    // The setting is written before the menu and window are built, and the window is closed at the
    // end of each round, so the next one is opened afresh under the other appearance.
    for (const char* appearance : {"light", "dark"}) {
        Settings::shared().setValue(Appearance::settingKey, appearance);
        QMainWindow host;
        MenuBar::install(&host, state, navigator);
        QAction* compose = host.findChild<QAction*>(QStringLiteral("corvane.menu.composePack"));
        ASSERT_TRUE(compose);
        compose->trigger();
        AppWindow* window = navigator.packComposerWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* root = qobject_cast<PackComposerWindowRoot*>(window->centralWidget());
        ASSERT_TRUE(root);
        PackComposerSheet* sheet = root->sheet();
        sheet->setSelected(id(1), true);
        sheet->setSelected(id(2), true);
        QTest::keyClicks(sheet->searchField(), "Sicil");
        // No test timer is involved here, so the wait covers the real debounce. The events
        // processed next let the filtered list repaint before the grab.
        ASSERT_TRUE(test::waitUntil([&] { return sheet->state().query() == "sicil"; }));
        QApplication::processEvents();
        EXPECT_TRUE(
            window->grab().save(QStringLiteral("%1/pack-composer-app-%2.png").arg(shots, appearance)));
        navigator.closePackComposerWindow();
    }
}

} // namespace
} // namespace corvane
