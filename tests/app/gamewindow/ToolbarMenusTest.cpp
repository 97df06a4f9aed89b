/*
 * Checks the game toolbar's menus, toggles, preview button and opening indicator on real
 * BoardCenterPanels that share one AppState. Menus are mostly tested as plain item trees: outline
 * turns a tree into strings, symbolOf looks up an icon, and trigger runs an item's action. An item
 * list keeps the symbols it was built with, so a test builds the menu again to see the effect of a
 * choice, while actions of an older list still work. toolbar() and setDensity() act on the panel
 * opened last, so the order of the open calls decides which window is being tested.
 */
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/BoardDisplayToggles.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/OpeningIndicator.h"
#include "app/gamewindow/PreviewSourceMenu.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "app/widgets/ElidedText.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Items = ToolbarMenuItems;

// The item of that title, searched through the submenus.
const ToolbarMenuItem* find(const Items& items, const QString& title) {
    // Depth first: an item is compared before its children, and its children before the next
    // sibling. When a title occurs twice the earlier one wins, so a test that wants the row in the
    // cumulate submenu must search from that submenu's children. The match is exact, so "a" and
    // "A" differ. The pointer leads into the given list and is valid as long as that list is.
    for (const ToolbarMenuItem& item : items) {
        if (item.title == title)
            return &item;
        if (const ToolbarMenuItem* inner = find(item.children, title))
            return inner;
    }
    return nullptr;
}

// A failed ASSERT leaves this helper and not the calling test, which then runs on with the failure
// recorded. The enabled flag is not looked at: a disabled item's action would run too.
void trigger(const Items& items, const QString& title) {
    const ToolbarMenuItem* item = find(items, title);
    ASSERT_TRUE(item) << title.toStdString();
    ASSERT_TRUE(item->action) << title.toStdString();
    item->action();
}

// A missing item gives a readable "<absent>" in the failed comparison instead of a null
// dereference.
QString symbolOf(const Items& items, const QString& title) {
    const ToolbarMenuItem* item = find(items, title);
    return item ? item->symbol : QStringLiteral("<absent>");
}

// Each game gets a fresh id, so two games with the same names stay two games. The tests here vary
// the folder and the two names alone.
LibraryGame libraryGame(const QUuid& folder, const QString& white, const QString& black) {
    return LibraryGame(QUuid::createUuid(), folder, {}, white, black, QStringLiteral("*"), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1. e4 *"),
                       QDateTime::currentDateTimeUtc());
}

// A game window's centre panel on one application state; the toolbar's
// controls are the real ones.
class ToolbarMenusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices({.settings = &Settings::shared(), .shortcuts = &shortcuts, .tooltips = &tooltips});
    }
    // Each panel was built on a session's reference, so the panels go before the sessions are
    // closed.
    void TearDown() override {
        panels.clear();
        state.closeAllSessions();
        QApplication::processEvents();
    }
    // Earlier panels stay alive, which lets a test hold two windows on the same state. The panel
    // is sized but not shown here; setDensity shows it.
    GameSession& open(std::shared_ptr<GameDocument> document) {
        GameSession* session = state.openDocument(std::move(document));
        auto panel = std::make_unique<BoardCenterPanel>(*session);
        panel->setTooltips(&tooltips);
        panel->setAppState(state);
        panel->resize(1400, 800);
        panels.push_back(std::move(panel));
        return *session;
    }
    GameSession& openPGN(const QString& pgn) { return open(PGNDocumentImporter::parse(pgn)); }
    GameDetailToolbar& toolbar() { return panels.back()->toolbar(); }
    // Built anew on each call, so a change of hasBook takes effect in the next menu() without
    // further steps.
    PreviewSourceMenu::Context context(GameSession& session) {
        return {.session = &session,
                .studies = &state.studiesStore(),
                .library = &state.gameLibrary(),
                .hasBook = hasBook,
                .settings = &Settings::shared()};
    }
    Items menu(GameSession& session) { return PreviewSourceMenu::items(context(session)); }
    // Like a study saved by hand: the file is written and closed, and the reload makes the store
    // list it. The entry is copied out before the move into the folder, so the returned copy is
    // not refreshed by that move.
    StudyEntry writeStudy(const QString& name, const std::optional<QUuid>& folder = std::nullopt) {
        const QString path = QDir(state.studiesStore().folder()).filePath(name + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Event \"" + name + "\"]\n[Type \"Study\"]\n\n1. e4 e5 *\n").toUtf8());
        file.close();
        state.studiesStore().reload();
        StudyEntry entry = state.studiesStore().entryForFile(path);
        if (folder)
            state.studiesStore().moveStudy(folder, entry.id);
        return entry;
    }
    // Sets the toolbar's width to one that gives that density.
    void setDensity(ToolbarDensity density) {
        GameDetailToolbar& bar = toolbar();
        // Compact is reached by being too narrow for reduced: one pixel below that density's ideal
        // width. If reduced needed 900 pixels, the panel would be made 899 wide. The other
        // densities get exactly their ideal width.
        const int width = density == ToolbarDensity::compact ? bar.idealWidth(ToolbarDensity::reduced) - 1
                                                             : bar.idealWidth(density);
        panels.back()->resize(width, 800);
        panels.back()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panels.back().get()));
        // Proves that the width gave the wanted density. As in trigger, a failure here ends the
        // helper but not the test that called it.
        ASSERT_EQ(bar.density(), density);
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    ShortcutsStore shortcuts;
    AppTooltips tooltips{Settings::shared()};
    AppState state;
    std::vector<std::unique_ptr<BoardCenterPanel>> panels;
    bool hasBook = true;
};

// ---- Display toggles -----------------------------------------------------------

TEST_F(ToolbarMenusTest, ArrowModeMenuChecksTheModeAndStoresEveryChoice) {
    GameSession& session = openPGN("1. e4 e5 *");
    auto* toggles =
        qobject_cast<BoardDisplayToggles*>(toolbar().slotWidget(GameDetailToolbar::Slot::displayToggles));
    ASSERT_TRUE(toggles);
    Items items = toggles->arrowModeMenuItems();
    EXPECT_EQ(outline(items),
              QStringList({"Auto — l'étude, sinon l'ordinateur", "Ordinateur — la flèche verte d'office",
                           "Étude — les suites d'office", "Aucune flèche d'aide"}));
    // The current mode shows a tick in place of its own symbol. Auto is current here, so its
    // "lightbulb.fill" cannot be seen until another mode is chosen.
    const QStringList symbols = {items[0].symbol, items[1].symbol, items[2].symbol, items[3].symbol};
    EXPECT_EQ(symbols, QStringList({"checkmark", "cpu", "book.fill", "lightbulb.slash"}));
    EXPECT_EQ(appTooltipText(&toggles->arrowModeButton()), "Flèches d'aide sur l'échiquier (I pour changer)");

    // The current mode chosen again still writes the setting.
    ASSERT_FALSE(Settings::shared().contains(QStringLiteral("board.arrowMode")));
    // Auto was in force without any stored key. Choosing it must create the key, although the mode
    // itself does not change.
    items[0].action();
    EXPECT_EQ(Settings::shared().string(QStringLiteral("board.arrowMode")), "auto");
    EXPECT_EQ(toggles->arrowModeButton().symbol(), "lightbulb.fill");
    EXPECT_EQ(toggles->arrowModeButton().tint(), Palette::accent.resolve(toggles));

    items[3].action();
    EXPECT_EQ(session.gameVM().arrowMode(), ArrowMode::none);
    EXPECT_EQ(Settings::shared().string(QStringLiteral("board.arrowMode")), "none");
    EXPECT_EQ(toggles->arrowModeButton().symbol(), "lightbulb.slash");
    EXPECT_EQ(toggles->arrowModeButton().tint(), Palette::textSecondary.resolve(toggles));
    // Symbols are fixed when the list is built, so a new list is needed to see the tick move from
    // the first item to the fourth.
    items = toggles->arrowModeMenuItems();
    EXPECT_EQ(items[3].symbol, "checkmark");
    EXPECT_EQ(items[0].symbol, "lightbulb.fill");
}

TEST_F(ToolbarMenusTest, BadgesBelongToOneWindowAndTheSwitchesToAll) {
    GameSession& first = openPGN("1. e4 *");
    // Fetched before the second game is opened, because toolbar() then moves on to the second
    // panel.
    auto* firstToggles =
        qobject_cast<BoardDisplayToggles*>(toolbar().slotWidget(GameDetailToolbar::Slot::displayToggles));
    auto* firstSound = qobject_cast<SoundSwitch*>(toolbar().slotWidget(GameDetailToolbar::Slot::soundSwitch));
    GameSession& second = openPGN("1. d4 *");
    auto* secondToggles =
        qobject_cast<BoardDisplayToggles*>(toolbar().slotWidget(GameDetailToolbar::Slot::displayToggles));
    ASSERT_TRUE(firstToggles && secondToggles && firstSound);

    // The badge flag is held by the session's view model: the click turns it off in the first
    // window, leaves the second one on and stores nothing in the settings.
    firstToggles->badgesButton().click();
    EXPECT_FALSE(first.gameVM().showClassificationBadges());
    EXPECT_TRUE(second.gameVM().showClassificationBadges());
    EXPECT_EQ(firstToggles->badgesButton().tint(), Palette::textSecondary.resolve(firstToggles));
    EXPECT_EQ(secondToggles->badgesButton().tint(), Palette::accent.resolve(secondToggles));
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("board.showClassificationBadges")));

    // Arrow-plays-line: one key, every window's button follows.
    EXPECT_EQ(appTooltipText(&secondToggles->arrowPlaysLineButton()),
              "→ construit la ligne suivie (désarmé) : la flèche droite se contente de naviguer. Cliquer "
              "pour armer.");
    firstToggles->arrowPlaysLineButton().click();
    // The fallback passed to boolean() is the opposite of the expected value, here and in the
    // checks like it, so a key that was not written cannot pass.
    EXPECT_TRUE(Settings::shared().boolean(QStringLiteral("ghost.arrowPlaysLine"), false));
    EXPECT_EQ(secondToggles->arrowPlaysLineButton().tint(), Palette::accent.resolve(secondToggles));
    EXPECT_TRUE(appTooltipText(&secondToggles->arrowPlaysLineButton())
                    .startsWith("→ construit la ligne suivie : en bout"));
    // The click comes from the other window this time: armed by the first, disarmed by the second,
    // which shows that both act on the one key.
    secondToggles->arrowPlaysLineButton().click();
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("ghost.arrowPlaysLine"), true));

    // Sound: ink and "Couper le son" while on, amber and "Réactiver le son" when off.
    EXPECT_EQ(appTooltipText(firstSound), "Couper le son");
    EXPECT_EQ(firstSound->symbol(), "speaker.wave.2.fill");
    EXPECT_EQ(firstSound->tint(), Palette::textPrimary.resolve(firstSound));
    firstSound->click();
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("tessalt.sound.enabled"), true));
    EXPECT_EQ(appTooltipText(firstSound), "Réactiver le son");
    EXPECT_EQ(firstSound->symbol(), "speaker.slash.fill");
    EXPECT_EQ(firstSound->tint(), Palette::warning.resolve(firstSound));
    // This switch was never clicked; its tooltip has to come from the shared setting.
    auto* secondSound =
        qobject_cast<SoundSwitch*>(toolbar().slotWidget(GameDetailToolbar::Slot::soundSwitch));
    EXPECT_EQ(appTooltipText(secondSound), "Réactiver le son");
    firstSound->click();
    EXPECT_TRUE(Settings::shared().boolean(QStringLiteral("tessalt.sound.enabled"), false));
}

// ---- Preview-source menu -----------------------------------------------------

TEST_F(ToolbarMenusTest, EngineBookAndReviewItems) {
    GameSession& session = openPGN("1. e4 e5 2. Nf3 *");
    GameViewModel& vm = session.gameVM();
    // Nothing stored, no studies, no collections.
    EXPECT_EQ(outline(menu(session)), QStringList({"Moteur", "Livre théorique", "Revue (coup fautif)", "|",
                                                   "→ construit la ligne suivie"}));
    EXPECT_EQ(PreviewSourceMenu::title(context(session)), "Aperçu : Moteur");
    // Engine primary, no extras: "Moteur" is checked, enabled and does nothing.
    Items items = menu(session);
    EXPECT_EQ(items[0].symbol, "checkmark");
    EXPECT_TRUE(items[0].enabled);
    int changes = 0;
    QObject::connect(&vm, &GameViewModel::ghostStateChanged, [&changes] { ++changes; });
    // The engine is already the source and nothing is cumulated, so the action must not emit
    // ghostStateChanged: a signal here would raise the count above 0.
    items[0].action();
    EXPECT_EQ(changes, 0);

    // The book: chosen, then chosen again, back to the engine.
    trigger(items, "Livre théorique");
    EXPECT_EQ(vm.ghostSource(), GhostSource::book());
    // A source other than the engine puts a row for dropping it, and a separator, ahead of the
    // usual items, so positions in the list shift by two.
    items = menu(session);
    EXPECT_EQ(outline(items).mid(0, 2), QStringList({"Ne plus suivre : Livre", "|"}));
    EXPECT_EQ(symbolOf(items, "Livre théorique"), "checkmark");
    EXPECT_EQ(symbolOf(items, "Moteur"), "cpu");
    // No engine lines for the position: the engine cannot be chosen.
    EXPECT_FALSE(find(items, "Moteur")->enabled);
    // One line with a move is enough to make the engine selectable. Neither evaluation is filled
    // in, so the item does not depend on a score.
    session.analysisVM().setEnrichmentLines(
        std::vector<EngineLine>{{.moves = {"Nc6"}, .evalCentipawns = {}, .evalMate = {}}});
    EXPECT_TRUE(find(menu(session), "Moteur")->enabled);
    // The book is already the source, so choosing it again works as a switch back to the engine.
    trigger(menu(session), "Livre théorique");
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());

    // The item stays in the menu and is merely disabled, so find() still returns it and the
    // dereference holds.
    hasBook = false;
    EXPECT_FALSE(find(menu(session), "Livre théorique")->enabled);
    hasBook = true;

    // Review: only on a faulty move with a best line.
    const MoveNode& current = *session.document().currentNode();
    struct Case {
        MoveClassification classification;
        QStringList bestMoves;
        bool enabled;
    };
    // Both conditions are needed. Best, good and forced have a line but no fault, and the first
    // blunder has a fault but no moves, so these four stay disabled. The inaccuracy and the second
    // blunder have both.
    const Case cases[] = {
        {MoveClassification::best, {"Nc6"}, false},      {MoveClassification::good, {"Nc6"}, false},
        {MoveClassification::forced, {"Nc6"}, false},    {MoveClassification::blunder, {}, false},
        {MoveClassification::inaccuracy, {"Nc6"}, true}, {MoveClassification::blunder, {"Nc6", "Bc4"}, true},
    };
    EXPECT_FALSE(PreviewSourceMenu::hasReviewLine(session));
    for (const Case& c : cases) {
        MoveAnnotation annotation;
        annotation.classification = c.classification;
        // The list holds one line in each case. For the blunder without moves it is therefore an
        // empty line, and not an empty list, that keeps the item disabled.
        annotation.bestLines = {EngineLine{.moves = c.bestMoves, .evalCentipawns = {}, .evalMate = {}}};
        session.analysisVM().setAnnotation(current.id(), annotation);
        EXPECT_EQ(find(menu(session), "Revue (coup fautif)")->enabled, c.enabled)
            << MoveClassificationInfo::rawValue(c.classification).toStdString();
    }
    // Starts from the book with ghost mode off, so the review item has to change both. The last
    // case above left the move a blunder with a best line, which is why the item is available.
    vm.setGhostSource(GhostSource::book());
    vm.exitGhostMode();
    trigger(menu(session), "Revue (coup fautif)");
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 0);
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("review"));
    // The source is the engine at this point, yet the review row is ticked, so the tick does not
    // follow from the source alone.
    EXPECT_EQ(symbolOf(menu(session), "Revue (coup fautif)"), "checkmark");
}

TEST_F(ToolbarMenusTest, StudyTreesNestFoldersAndLeaveTheOpenStudyOut) {
    StudiesStore& studies = state.studiesStore();
    // Three levels deep: Ouvertures holds Siciliennes, which holds Najdorf. Siciliennes is left
    // out of the list set further down, which is what orphans Najdorf.
    const StudyFolder openings = studies.createFolder(QStringLiteral("Ouvertures"), std::nullopt);
    const StudyFolder sicilian = studies.createFolder(QStringLiteral("Siciliennes"), openings.id);
    const StudyFolder najdorf = studies.createFolder(QStringLiteral("Najdorf"), sicilian.id);
    const StudyFolder empty = studies.createFolder(QStringLiteral("Vide"), std::nullopt);
    const StudyEntry opened = writeStudy(QStringLiteral("Ouverte"), openings.id);
    const StudyEntry deep = writeStudy(QStringLiteral("Profonde"), najdorf.id);
    writeStudy(QStringLiteral("Racine"));
    // A folder whose parent is gone from the organisation.
    studies.setStudyFolders({openings, najdorf, empty});
    // The document comes from the stored file, so the menu can recognise it as one of its studies.
    // That is why "Ouverte" is absent below and its folder offers nothing but the whole-folder
    // row.
    GameSession& session = open(studies.parseStudyFile(opened));

    const Items items = menu(session);
    // In an outline " >" marks a submenu, two spaces one level of depth, brackets a heading and
    // "|" a separator. Root folders come in name order, Najdorf, Ouvertures, Vide, although the
    // list was set with Ouvertures first, and the study without a folder follows them. The
    // cumulate submenu repeats the same tree one level deeper.
    const QStringList expected = {"Moteur", "Livre théorique", "Revue (coup fautif)", "|", "[Études]",
                                  // Najdorf's parent is gone: it is listed at the root.
                                  "Najdorf >", "  Tout le dossier", "  |", "  Profonde", "Ouvertures >",
                                  "  Tout le dossier", "  |", "Vide >", "  Tout le dossier", "  |", "Racine",
                                  "|", "Cumuler (fusionner les lignes) >", "  Najdorf >",
                                  "    Tout le dossier", "    |", "    Profonde", "  Ouvertures >",
                                  "    Tout le dossier", "    |", "  Vide >", "    Tout le dossier", "    |",
                                  "  Racine", "|", "→ construit la ligne suivie"};
    EXPECT_EQ(outline(items), expected);

    // Primary study chosen, named by its title, then chosen again: the engine.
    trigger(items, "Profonde");
    GameViewModel& vm = session.gameVM();
    EXPECT_EQ(vm.ghostSource(), GhostSource::study(QUrl::fromLocalFile(deep.fileURL)));
    EXPECT_EQ(PreviewSourceMenu::title(context(session)), "Aperçu : Profonde");
    // In the cumulate submenu the primary row is marked, disabled and unticked.
    const Items now = menu(session);
    // A reference into now, and row below points into it as well, so that list has to stay in a
    // variable.
    const ToolbarMenuItem& cumulate = *find(now, "Cumuler (fusionner les lignes)");
    const ToolbarMenuItem* row = find(cumulate.children, "Profonde");
    ASSERT_TRUE(row);
    // text() adds the suffix while title stays "Profonde", which is why the row can still be found
    // by its plain title.
    EXPECT_EQ(row->text(), "Profonde (primaire)");
    EXPECT_FALSE(row->enabled);
    EXPECT_EQ(row->symbol, "square");
    // Finds the row in the main tree, which comes before the cumulate submenu, so the enabled row
    // is triggered and not the disabled one.
    trigger(now, "Profonde");
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());

    // Two cumulated folders: "+2", ticked rows, and "Moteur" empties them.
    trigger(find(menu(session), "Cumuler (fusionner les lignes)")->children, "Racine");
    const Items withOne = menu(session);
    const ToolbarMenuItem* vide = find(find(withOne, "Cumuler (fusionner les lignes)")->children, "Vide");
    ASSERT_TRUE(vide);
    // Each folder has a row of this title, and a search from the top would reach Najdorf's first.
    // Hence the search starts at the children of Vide.
    trigger(vide->children, "Tout le dossier");
    // Vide has no study in it and still counts as a source: one study plus one folder gives 2, and
    // the primary source in the title is still the engine.
    EXPECT_EQ(vm.ghostExtraSources().size(), 2);
    EXPECT_EQ(PreviewSourceMenu::title(context(session)), "Aperçu : Moteur +2");
    const Items withTwo = menu(session);
    EXPECT_EQ(symbolOf(find(withTwo, "Cumuler (fusionner les lignes)")->children, "Racine"),
              "checkmark.square.fill");
    EXPECT_TRUE(outline(withTwo).contains("Ne plus cumuler les sources"));
    // With the engine as the primary source this item did nothing in the test above; with extra
    // sources present it clears them.
    trigger(withTwo, "Moteur");
    EXPECT_TRUE(vm.ghostExtraSources().isEmpty());
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());

    // A whole folder as the primary source.
    const Items last = menu(session);
    trigger(find(last, "Najdorf")->children, "Tout le dossier");
    EXPECT_EQ(vm.ghostSource(), GhostSource::folder(najdorf.id));
    EXPECT_EQ(PreviewSourceMenu::title(context(session)), "Aperçu : 📁 Najdorf");
}

TEST_F(ToolbarMenusTest, SourceNamesFallBackWhenTheSourceIsGone) {
    const StudyEntry study = writeStudy(QStringLiteral("Gambit"));
    const StudyFolder folder = state.studiesStore().createFolder(QStringLiteral("Finales"), std::nullopt);
    const GameFolder collection = state.gameLibrary().createFolder(QStringLiteral("Tournois"));
    StudiesStore* studies = &state.studiesStore();
    GameLibrary* library = &state.gameLibrary();
    struct Case {
        GhostSource source;
        QString name;
    };
    // The first four kinds need no lookup. The others are listed in pairs, one that the stores
    // know and one that they do not, and the unknown one gives a generic word instead of an empty
    // name. A folder's name carries an icon, a collection's does not.
    const Case cases[] = {
        {GhostSource::engine(), "Moteur"},
        {GhostSource::book(), "Livre"},
        {GhostSource::review(), "Revue"},
        {GhostSource::tree(), "Suites"},
        {GhostSource::study(QUrl::fromLocalFile(study.fileURL)), "Gambit"},
        {GhostSource::study(QUrl::fromLocalFile("/ailleurs/x.pgn")), "étude"},
        {GhostSource::folder(folder.id), "📁 Finales"},
        {GhostSource::folder(QUuid::createUuid()), "dossier"},
        {GhostSource::collection(collection.id()), "Tournois"},
        {GhostSource::collection(QUuid::createUuid()), "collection"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewSourceMenu::sourceName(c.source, studies, library), c.name) << c.name.toStdString();
    // The folder exists, but without a store it cannot be looked up. Null stores are accepted and
    // give the same generic word as an unknown id.
    EXPECT_EQ(PreviewSourceMenu::sourceName(GhostSource::folder(folder.id), nullptr, nullptr), "dossier");
}

TEST_F(ToolbarMenusTest, CollectionsAndTheirPlayers) {
    GameLibrary& library = state.gameLibrary();
    const GameFolder club = library.createFolder(QStringLiteral("Club"));
    const GameFolder blank = library.createFolder(QStringLiteral("Anonymes"));
    QList<LibraryGame> games;
    // Counts: B 3, a 3, A 3, then C..I 2 each; "?" and "" never count.
    for (const auto& [white, black] : std::vector<std::pair<QString, QString>>{{"B", "a"},
                                                                               {"A", "B"},
                                                                               {"a", "A"},
                                                                               {"B", "A"},
                                                                               {"a", "?"},
                                                                               {"C", "D"},
                                                                               {"E", "F"},
                                                                               {"G", "H"},
                                                                               {"I", "C"},
                                                                               {"D", "E"},
                                                                               {"F", "G"},
                                                                               {"H", "I"},
                                                                               {"", "?"}})
        games << libraryGame(club.id(), white, black);
    // Between them these two games have "?" and an empty name on both sides, so the collection has
    // games but no player to offer.
    games << libraryGame(blank.id(), "?", "") << libraryGame(blank.id(), "", "?");
    library.appendGames(games);

    EXPECT_EQ(PreviewSourceMenu::collectionPlayers(library.gamesInFolder(club.id())),
              QStringList({"A", "B", "a", "C", "D", "E", "F", "G"}));
    // Someone on both sides of one game counts twice.
    EXPECT_EQ(PreviewSourceMenu::collectionPlayers(
                  {libraryGame(club.id(), "Z", "Z"), libraryGame(club.id(), "Y", "X")}),
              QStringList({"Z", "X", "Y"}));

    GameSession& session = openPGN("1. e4 *");
    GameViewModel& vm = session.gameVM();
    Items items = menu(session);
    // Skips the three fixed items, engine, book and review, to start at the separator before the
    // collections.
    EXPECT_EQ(outline(items).mid(3, 4), QStringList({"|", "[Collections]", "Club", "Anonymes"}));
    // In the cumulate submenu a collection's title has a prefix, so "Club" alone would not find it
    // there.
    EXPECT_EQ(symbolOf(find(items, "Cumuler (fusionner les lignes)")->children, "Collection · Club"),
              "square");

    // Players whose names are all unknown: no section.
    trigger(items, "Anonymes");
    EXPECT_EQ(vm.ghostSource(), GhostSource::collection(blank.id()));
    EXPECT_FALSE(outline(menu(session)).contains("[Suivre un joueur]"));

    trigger(menu(session), "Club");
    items = menu(session);
    EXPECT_EQ(symbolOf(items, "Club"), "checkmark");
    const QStringList all = outline(items);
    const auto at = all.indexOf("[Suivre un joueur]");
    ASSERT_GE(at, 0);
    // Ten rows: the heading, the row for all moves and the eight players, in the order
    // collectionPlayers gives.
    EXPECT_EQ(all.mid(at, 10),
              QStringList({"[Suivre un joueur]", "Tous les coups", "A", "B", "a", "C", "D", "E", "F", "G"}));

    // A followed player is checked whatever its letter case.
    trigger(items, "a");
    // The choice is stored per collection. QUuid writes its digits in lower case, so without
    // toUpper() this key would not match the one the menu writes.
    const QString key =
        QStringLiteral("ghost.collectionPlayer.") + club.id().toString(QUuid::WithoutBraces).toUpper();
    // The name is stored as written in the chosen row. trigger matches exactly, so it passed over
    // "A", which comes earlier in the menu, and both rows are ticked below because the tick
    // ignores case.
    EXPECT_EQ(Settings::shared().string(key), "a");
    items = menu(session);
    EXPECT_EQ(symbolOf(items, "Tous les coups"), "person.2");
    EXPECT_EQ(symbolOf(items, "A"), "checkmark");
    EXPECT_EQ(symbolOf(items, "a"), "checkmark");
    EXPECT_EQ(symbolOf(items, "B"), "person");

    trigger(items, "Tous les coups");
    // Following everyone is stored as a choice and does not remove the key: the key must still
    // exist, and the fallback "x" must not come back.
    ASSERT_TRUE(Settings::shared().contains(key));
    EXPECT_EQ(Settings::shared().string(key, "x"), "");
    EXPECT_EQ(symbolOf(menu(session), "Tous les coups"), "checkmark");
}

TEST_F(ToolbarMenusTest, PreviewButtonTitleAndTooltip) {
    GameSession& session = openPGN("1. e4 *");
    PreviewSourceButton* button = toolbar().previewButton();
    ASSERT_TRUE(button);
    // The button shows the same text that PreviewSourceMenu::title gives, and follows the view
    // model without a click on the menu.
    EXPECT_EQ(button->titleText(), "Aperçu : Moteur");
    session.gameVM().setGhostSource(GhostSource::book());
    EXPECT_EQ(button->titleText(), "Aperçu : Livre");
    EXPECT_EQ(
        appTooltipText(button),
        "Aperçu — la source déroulée sur l'échiquier. Menu : moteur, livre, revue, études, dossiers, "
        "collections, et cumul de plusieurs sources. Pour dérouler : Ctrl+Alt+G, Maj+→ ou Tab ; Échap pour "
        "revenir à la position réelle.");
    // The tooltip was read with Ctrl+Alt+G just above. After the new binding the same button must
    // name Ctrl+G, so the text has to follow the shortcuts store.
    shortcuts.setBinding(ShortcutBinding(QStringLiteral("g"), Qt::KeyboardModifiers(Qt::ControlModifier)),
                         ShortcutAction::toggleGhost);
    EXPECT_TRUE(appTooltipText(button).contains("Pour dérouler : Ctrl+G, Maj+→"));

    // The rendered menu: sections, a submenu and enabled states as built.
    QMenu rendered;
    // A separator with a text is a section heading in a QMenu, so the loop writes it in brackets,
    // as outline does. There are no studies or collections here, hence no heading in the expected
    // list.
    renderToolbarMenu(rendered, menu(session));
    QStringList texts;
    for (QAction* a : rendered.actions())
        texts << (a->isSeparator() ? (a->text().isEmpty() ? "|" : "[" + a->text() + "]") : a->text());
    EXPECT_EQ(texts, QStringList({"Ne plus suivre : Livre", "|", "Moteur", "Livre théorique",
                                  "Revue (coup fautif)", "|", "→ construit la ligne suivie"}));
    // The first row drops the book. Triggering the QAction itself shows that the rendering wired
    // the item's action to it, beyond copying its text.
    rendered.actions().at(0)->trigger();
    EXPECT_EQ(session.gameVM().ghostSource(), GhostSource::engine());

    setDensity(ToolbarDensity::compact);
    EXPECT_FALSE(button->showsTitle());
    setDensity(ToolbarDensity::full);
    EXPECT_TRUE(button->showsTitle());

    // The buttons with a menu wear the row's plain face in the window's scheme.
    panels.back()->setPalette(paletteFor(ColorScheme::dark));
    // The plain button is a child of the same toolbar, so it takes the same palette and style, and
    // it is resized to match before each comparison.
    QToolButton plain(&toolbar());
    for (QToolButton* withMenu : {static_cast<QToolButton*>(button), &toolbar().overflowButton()}) {
        plain.resize(withMenu->size());
        // Two pixels in from the left edge at mid height, to read the button's face beside its
        // icon or text.
        const QPoint face(2, withMenu->height() / 2);
        EXPECT_EQ(withMenu->grab().toImage().pixel(face), plain.grab().toImage().pixel(face))
            << withMenu->objectName().toStdString();
    }
}

// ---- Overflow menu and panel toggles ------------------------------------------

TEST_F(ToolbarMenusTest, OverflowMenuAtEachDensity) {
    GameSession& session = openPGN("1. e4 *");
    GameDetailToolbar& bar = toolbar();
    setDensity(ToolbarDensity::full);
    EXPECT_TRUE(bar.overflowItems().empty());

    setDensity(ToolbarDensity::reduced);
    // Eleven entries, counting the four arrow modes and the separator. Compact only adds to the
    // end of this list, and the next test skips these eleven with mid(11).
    const QStringList reduced = {"Flèches >",
                                 "  Auto — l'étude, sinon l'ordinateur",
                                 "  Ordinateur — la flèche verte d'office",
                                 "  Étude — les suites d'office",
                                 "  Aucune flèche d'aide",
                                 "Badges de classification",
                                 "→ construit la ligne suivie",
                                 "|",
                                 "Son",
                                 "Retourner l'échiquier",
                                 "Explorateur d'ouvertures"};
    Items items = bar.overflowItems();
    EXPECT_EQ(outline(items), reduced);
    // The submenu's own symbol is that of the current arrow mode, so it changes to the slashed
    // bulb once no arrows are chosen.
    EXPECT_EQ(items[0].symbol, "lightbulb.fill");
    EXPECT_EQ(symbolOf(items, "Badges de classification"), "checkmark");
    EXPECT_EQ(symbolOf(items, "Son"), "checkmark");
    EXPECT_EQ(symbolOf(items, "Explorateur d'ouvertures"), "checkmark");

    // Four actions run from one list built beforehand; each acts on the session or the settings,
    // so the earlier ones do not spoil the later.
    trigger(items, "Badges de classification");
    trigger(items, "Son");
    trigger(items, "Retourner l'échiquier");
    trigger(items, "Aucune flèche d'aide");
    EXPECT_FALSE(session.gameVM().showClassificationBadges());
    EXPECT_FALSE(Settings::shared().boolean("tessalt.sound.enabled", true));
    EXPECT_TRUE(session.gameVM().isBoardFlipped());
    EXPECT_EQ(Settings::shared().string("board.arrowMode"), "none");
    // Built again to see the new symbols: an item that is on shows a tick, one that is off shows
    // its own symbol.
    items = bar.overflowItems();
    EXPECT_EQ(items[0].symbol, "lightbulb.slash");
    EXPECT_EQ(symbolOf(items, "Badges de classification"), "tag.fill");
    EXPECT_EQ(symbolOf(items, "Son"), "speaker.wave.2.fill");

    // The overflow item and the inline toggle write the same setting.
    trigger(items, "Explorateur d'ouvertures");
    EXPECT_TRUE(session.explorerCollapsed());
    EXPECT_TRUE(Settings::shared().boolean("explorerPanelCollapsed", false));
    EXPECT_EQ(symbolOf(bar.overflowItems(), "Explorateur d'ouvertures"), "books.vertical.fill");
    ASSERT_TRUE(bar.explorerToggle());
    EXPECT_EQ(bar.explorerToggle()->symbol(), "books.vertical");
    // Back the other way: the overflow item collapsed the explorer and the inline button opens it
    // again. Both ends are checked on the session and on the stored key.
    bar.explorerToggle()->click();
    EXPECT_FALSE(session.explorerCollapsed());
    EXPECT_FALSE(Settings::shared().boolean("explorerPanelCollapsed", true));
    EXPECT_EQ(bar.explorerToggle()->symbol(), "books.vertical.fill");

    setDensity(ToolbarDensity::compact);
    EXPECT_EQ(outline(bar.overflowItems()), reduced + QStringList({"|", "Configurer la position"}));
}

TEST_F(ToolbarMenusTest, CompactOverflowOfAStudyAndThePanelToggles) {
    // Made in memory and not written to the store, which is what separates the two study entries
    // below: training is enabled, snapshots are not.
    GameSession& session = open(GameDocument::newStudy(QStringLiteral("Hors du magasin")));
    GameDetailToolbar& bar = toolbar();
    setDensity(ToolbarDensity::compact);
    const Items items = bar.overflowItems();
    // Drops the eleven entries shared with the reduced density and leaves what compact adds,
    // including the two entries this study brings.
    EXPECT_EQ(outline(items).mid(11),
              QStringList({"|", "Configurer la position", "S'entraîner", "Instantanés de l'étude"}));
    EXPECT_TRUE(find(items, "S'entraîner")->enabled);
    EXPECT_FALSE(find(items, "Instantanés de l'étude")->enabled);

    TintedToolButton* inspector = bar.inspectorToggle();
    ASSERT_TRUE(inspector);
    EXPECT_EQ(appTooltipText(inspector), "Afficher/Masquer le panneau d'analyse (Ctrl+Alt+I)");
    EXPECT_EQ(appTooltipText(bar.explorerToggle()),
              "Afficher/Masquer l'explorateur d'ouvertures (Ctrl+Alt+E)");
    // Read first, so the test holds whichever state the session starts in. If the inspector was
    // shown, the click hides it and the button turns grey; otherwise it takes the accent colour.
    const bool before = session.showInspector();
    inspector->click();
    EXPECT_EQ(session.showInspector(), !before);
    EXPECT_EQ(inspector->tint(), (before ? Palette::textSecondary : Palette::accent).resolve(inspector));
    // The row still starts with the hub button and ends with the inspector toggle.
    std::vector<QWidget*> shown;
    // The row lists hidden widgets too. They must be skipped, or the first or last entry could be
    // one that compact has put away.
    for (QWidget* w : bar.rowWidgets())
        if (!w->isHidden())
            shown.push_back(w);
    EXPECT_EQ(shown.front(), &bar.hubButton());
    // findChild looks at descendants and not at the widget itself, so the last item of the row is
    // a holder with the toggle inside it.
    EXPECT_EQ(shown.back()->findChild<TintedToolButton*>(), inspector);
}

// ---- Opening indicator ---------------------------------------------------------

TEST_F(ToolbarMenusTest, OpeningIndicatorNamesTheLineOnTheBoard) {
    // Declared before the indicator, which is given a pointer to the table inside it and must not
    // outlive it.
    const std::optional<ECODatabase> openings = ECODatabase::load();
    ASSERT_TRUE(openings);
    GameSession& session = openPGN("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. h4 *");
    OpeningIndicator indicator(session, &*openings);
    GameViewModel& vm = session.gameVM();
    vm.goToStart();
    // Five half-moves end at 3. Bb5, the Ruy Lopez, whose code is C60. The game goes on to a6 and
    // h4, so the indicator must go by the position on the board and not by the whole game.
    for (int i = 0; i < 5; ++i)
        vm.goForward();
    ASSERT_TRUE(indicator.shown());
    EXPECT_EQ(indicator.shown()->code, "C60");
    EXPECT_EQ(indicator.nameText().text(), indicator.shown()->name);
    EXPECT_FALSE(indicator.shown()->name.isEmpty());

    // The root: an invisible dash that keeps the height.
    vm.goToStart();
    EXPECT_FALSE(indicator.shown());
    EXPECT_EQ(indicator.codeText().text(), "—");
    EXPECT_GE(indicator.sizeHint().height(), 18);
    EXPECT_TRUE(indicator.nameText().isHidden());

    // A line the table does not know: the analysis's opening.
    GameSession& odd = openPGN("1. a3 h6 2. h3 a6 *");
    // Stands for the result of an analysis. The checks below pass a null table, so the name can
    // come from nowhere else.
    odd.analysisVM().setOpeningECO(ECOEntry{"A00", "Ouverture Anderssen"});
    odd.gameVM().goToEnd();
    EXPECT_EQ(
        OpeningIndicator::openingFor(odd.document(), nullptr, ECOEntry{"A00", "Ouverture Anderssen"})->code,
        "A00");
    OpeningIndicator other(odd, nullptr);
    ASSERT_TRUE(other.shown());
    EXPECT_EQ(other.shown()->name, "Ouverture Anderssen");

    // In the toolbar it counts its fixed share and cuts its name when short.
    GameDetailToolbar& bar = toolbar();
    // This is the toolbar of the second game, because opening it added the newest panel.
    auto* inBar = qobject_cast<OpeningIndicator*>(bar.slotWidget(GameDetailToolbar::Slot::openingIndicator));
    ASSERT_TRUE(inBar);
    ASSERT_TRUE(inBar->shown());
    EXPECT_EQ(inBar->shown()->name, "Ouverture Anderssen");
    setDensity(ToolbarDensity::full);
    // The ideal width counts a fixed share for the indicator and not the length of its name. 400
    // pixels more leave room for all of it; the 60 used further down do not, and the name is cut.
    panels.back()->resize(bar.idealWidth(ToolbarDensity::full) + 400, 800);
    QApplication::processEvents();
    EXPECT_EQ(inBar->nameText().shownText(), "Ouverture Anderssen");
    // The code keeps its whole width and the name starts after it.
    const auto besideTheCode = [&] {
        // QRect::right() is the last column inside, so the next one is right() + 1: a code at 10
        // with a width of 30 ends at 39, and the name may start at 40. The second condition checks
        // that the label is at least as wide as the text "A00" in its font.
        const QRect code = inBar->codeText().geometry(), name = inBar->nameText().geometry();
        return name.left() >= code.right() + 1 &&
               QFontMetrics(inBar->codeText().font()).horizontalAdvance(QStringLiteral("A00")) <=
                   code.width();
    };
    EXPECT_TRUE(besideTheCode());
    panels.back()->resize(bar.idealWidth(ToolbarDensity::full) + 60, 800);
    // Lets the layout run after the resize; geometry and shortened text read before that would
    // still be those of the wider window.
    QApplication::processEvents();
    EXPECT_TRUE(inBar->nameText().shownText().endsWith(QStringLiteral("…")))
        << inBar->nameText().shownText().toStdString();
    EXPECT_TRUE(besideTheCode());
}

} // namespace
} // namespace corvane
