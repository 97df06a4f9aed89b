/*
 * Checks how the pack composer turns studies, exercises and library games into items, sorts those
 * into groups, and keeps the user's choices over them. The small builders at the top feed two
 * paths: straight into the item and catalogue builders, or as inputs to a state object that builds
 * its own catalogues, one per nature. Selection and open place belong to a nature, while the
 * search text is shared and acts only once applyQuery has run. Composing reads the selection back
 * against the current inputs. Text folding, hover tracking and the summary sentence are checked
 * alongside, since search and display depend on them.
 */
#include "core/packs/PackExportSummary.h"
#include "core/packs/composer/PackComposerState.h"
#include "core/util/TextFolding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The number fills the first field, so equal numbers give equal ids and a test can name an item
// again without keeping its id. The two fixed values set the version 4 and variant bits of a
// well-formed UUID.
QUuid id(uint n) {
    return QUuid(n, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0);
}

// The path follows from the number, so entry(3, ...) points at /tmp/3.pgn; no file is created
// there. Leaving out the folder makes an unfiled study.
StudyEntry entry(uint n, const QString& title, std::optional<QUuid> folder = std::nullopt) {
    return StudyEntry(id(n), title, QStringLiteral("/tmp/%1.pgn").arg(n), {}, folder, {}, std::nullopt);
}

// Optional details start empty, and a test that needs an opening, a date or a platform assigns
// them on the returned game.
LibraryGame game(uint n, const QString& white, const QString& black, const QString& result,
                 std::optional<QUuid> folder = std::nullopt) {
    LibraryGame g(id(n), folder, {}, white, black, std::nullopt, std::nullopt, std::nullopt, result,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt, QString(), {}, std::nullopt);
    return g;
}

// Names come out in group order, so comparing the result checks the order as well as the contents.
std::vector<QString> groupNames(const PackComposerCatalogue& catalogue) {
    std::vector<QString> names;
    for (const auto& group : catalogue.groups)
        names.push_back(group.name);
    return names;
}

// Group members and visible items are positions in catalogue.items, so the indexes must come from
// the same catalogue. Nothing checks their range; a position from another catalogue could read
// past the end.
std::vector<QUuid> idsOf(const PackComposerCatalogue& catalogue, const std::vector<int>& indexes) {
    std::vector<QUuid> ids;
    for (const int i : indexes)
        ids.push_back(catalogue.items[size_t(i)].id);
    return ids;
}

// Seven studies cover four named folders, one study without a folder, and one whose folder has no
// entry in the names map.
TEST(PackComposerCatalogue, GroupsAreFlatWithFoldersInFileBrowserOrder) {
    const QUuid ten = id(100), two = id(101), parent = id(102), child = id(103), lost = id(104);
    // The child folder's name is its full path, which is how a nested folder stays recognisable in
    // a flat list. The id held by lost is left out on purpose, to reach the fallback name.
    const QHash<QUuid, QString> names{
        {ten, "Dossier 10"}, {two, "dossier 2"}, {parent, "Blancs"}, {child, "Blancs / Ouvertures"}};
    std::vector<PackComposerItem> items;
    for (const auto& e : {entry(1, "A", ten), entry(2, "B"), entry(3, "C", two), entry(4, "D", child),
                          entry(5, "E", parent), entry(6, "F", lost), entry(7, "G", ten)})
        items.push_back(PackComposerItem::fromStudy(e, names, {}));
    const auto catalogue = PackComposerCatalogue::build(PackComposerNature::studies, items, names);
    // The fixed groups come first, then the folders by name, with case ignored and digits read as
    // numbers: "dossier 2" stands before "Dossier 10", which a plain character comparison would
    // put first. The folder without a known name still gets a group, so its study stays reachable.
    EXPECT_EQ(groupNames(catalogue),
              (std::vector<QString>{"Toutes les études", "Sans dossier", "Blancs", "Blancs / Ouvertures",
                                    "dossier 2", "Dossier 10", "Dossier sans nom"}));
    EXPECT_EQ(catalogue.groups[0].icon, "books.vertical.fill");
    EXPECT_EQ(catalogue.groups[1].icon, "folder.badge.minus");
    EXPECT_EQ(catalogue.groups[2].icon, "folder");
    // The first group counts the unfiled study and the one in the unknown folder too, hence seven.
    EXPECT_EQ(catalogue.groups[0].members.size(), 7u);
    // The parent's group holds only its own item; two items of one folder keep the store's order.
    EXPECT_EQ(idsOf(catalogue, catalogue.groups[2].members), (std::vector<QUuid>{id(5)}));
    // Group 5 is "Dossier 10". Its studies were first and last in the input, so the result is 1
    // then 7.
    EXPECT_EQ(idsOf(catalogue, catalogue.groups[5].members), (std::vector<QUuid>{id(1), id(7)}));
    // Item 5 is study 6, in the unknown folder. The fallback name belongs to the group; the item
    // itself reports no place name.
    EXPECT_FALSE(catalogue.items[5].placeName.has_value());
    // The lookup gives a pointer to the group, or null when no group stands for that place, as the
    // next line shows. A caller that can't be sure of the place has to test it.
    EXPECT_EQ(groupForPlace(PackComposerPlace::folder(child), catalogue.groups)->name, "Blancs / Ouvertures");
    EXPECT_EQ(groupForPlace(PackComposerPlace::folder(id(999)), catalogue.groups), nullptr);
}

// The first group exists even for an empty list, whereas the unfiled group appears when at least
// one item has no folder. The nature picks the labels and icons: an unfiled exercise goes under
// "Hors lot" and an unfiled game under "Sans dossier".
TEST(PackComposerCatalogue, FixedGroupsPerNature) {
    const QHash<QUuid, QString> names{{id(100), "Lot"}};
    struct Case {
        PackComposerNature nature;
        std::vector<PackComposerItem> items;
        std::vector<QString> names;
        std::vector<QString> icons;
    };
    const std::vector<Case> cases{
        {PackComposerNature::studies, {}, {"Toutes les études"}, {"books.vertical.fill"}},
        {PackComposerNature::exercises,
         {PackComposerItem::fromStudy(entry(1, "x"), names, {})},
         {"Tous les exercices", "Hors lot"},
         {"square.grid.2x2.fill", "tray"}},
        {PackComposerNature::exercises,
         {PackComposerItem::fromStudy(entry(1, "x", id(100)), names, {})},
         {"Tous les exercices", "Lot"},
         {"square.grid.2x2.fill", "folder"}},
        {PackComposerNature::games,
         {PackComposerItem::fromGame(game(1, "a", "b", "*"), names)},
         {"Toutes les parties", "Sans dossier"},
         {"tray.full", "folder.badge.minus"}},
    };
    // Names and icons are gathered in group order and compared whole, so a surplus or missing
    // group fails as well.
    for (const Case& c : cases) {
        const auto catalogue = PackComposerCatalogue::build(c.nature, c.items, names);
        EXPECT_EQ(groupNames(catalogue), c.names);
        std::vector<QString> icons;
        for (const auto& group : catalogue.groups)
            icons.push_back(group.icon);
        EXPECT_EQ(icons, c.icons);
    }
}

TEST(PackComposerItem, GameFields) {
    // The winner is unset both for a draw and for an unfinished game, so an unset value alone does
    // not tell the two apart; the shown result does.
    struct Case {
        QString white, result, shownWhite, shownResult;
        std::optional<bool> winner;
    };
    // The row with an empty white name expects "?" on display, and the results "*" and "1/2-1/2"
    // get typographic forms.
    for (const Case& c : std::vector<Case>{{"", "1-0", "?", "1-0", true},
                                           {"Anna", "0-1", "Anna", "0-1", false},
                                           {"Anna", "*", "Anna", "—", std::nullopt},
                                           {"Anna", "1/2-1/2", "Anna", "½-½", std::nullopt}}) {
        const auto item = PackComposerItem::fromGame(game(1, c.white, "Boris", c.result), {});
        // The fields below are reached through game(), which is empty for an item of another kind,
        // so the test stops here if it is.
        ASSERT_TRUE(item.game());
        EXPECT_EQ(item.game()->white, c.shownWhite);
        EXPECT_EQ(item.game()->result, c.shownResult);
        EXPECT_EQ(item.game()->winnerIsWhite, c.winner) << c.result.toStdString();
        // The search key is built from the shown name, not the stored one: an empty white player
        // gives a key that starts with "? boris".
        EXPECT_TRUE(item.searchKey.startsWith(c.shownWhite.toLower() + " boris"));
    }

    struct Opening {
        std::optional<QString> eco, name, shown;
    };
    // Code and name are joined by a middle dot when both hold text. An empty string counts as
    // missing, so "B90" with an empty name shows no trailing dot, and an empty code without a name
    // gives no opening at all.
    for (const Opening& o :
         std::vector<Opening>{{"B90", "Sicilienne, variante Najdorf", "B90 · Sicilienne, variante Najdorf"},
                              {"B90", "", "B90"},
                              {std::nullopt, "Sicilienne", "Sicilienne"},
                              {"", std::nullopt, std::nullopt}}) {
        LibraryGame g = game(2, "a", "b", "*");
        g.ecoCode = o.eco;
        g.ecoName = o.name;
        EXPECT_EQ(PackComposerItem::fromGame(g, {}).game()->opening, o.shown);
    }

    // One game with its optional details filled in, to see where each of them ends up in the item.
    LibraryGame online = game(3, "a", "b", "*", id(50));
    online.platform = "https://lichess.org/abcdef";
    online.ecoCode = "C00";
    online.ecoName = "Défense Française";
    online.ecoFamily = "Française";
    online.date = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    const auto item = PackComposerItem::fromGame(online, {{id(50), "Club"}});
    EXPECT_EQ(item.game()->platform, OnlinePlatform::lichess);
    // The expected date is formatted with the same locale call, so the check holds whatever the
    // machine's regional settings are.
    EXPECT_EQ(item.game()->dateText, QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
    EXPECT_EQ(item.placeName, "Club");
    // The key runs through white, black, folder, opening and opening family, folded to lower case
    // without accents. "francaise" stands twice because the opening name and the family both
    // contain it.
    EXPECT_EQ(item.searchKey, "a b club c00 · defense francaise francaise");
    EXPECT_FALSE(PackComposerItem::fromGame(game(4, "a", "b", "*"), {}).game()->platform);
}

TEST(PackComposerItem, StudySearchKeyFoldsTitleAndFullPath) {
    const QUuid folder = id(60);
    const StudyEntry e = entry(1, "Défense Française", folder);
    // The last argument maps study ids to details read from the study, and the item picks out the
    // entry under its own id.
    const auto item = PackComposerItem::fromStudy(e, {{folder, "Blancs / Ouvertures"}},
                                                  {{e.id, PackComposerStudyMeta{12, 0, {"e4", "e5"}}}});
    // The folder path is part of the key, so a search for a folder's name also finds the studies
    // filed in it.
    EXPECT_EQ(item.searchKey, "defense francaise blancs / ouvertures");
    ASSERT_TRUE(item.study() && item.study()->meta);
    EXPECT_EQ(item.study()->meta->mainLineCount, 12);
    // Without an entry in the map the item is still a study, just one without details, so callers
    // must test meta before reading it.
    EXPECT_FALSE(PackComposerItem::fromStudy(e, {}, {}).study()->meta);
}

TEST(TextFolding, FoldsCaseAndAccentsAndTrimsSpaceSeparatorsOnly) {
    // The sharp s stays one letter: folding removes case and accents but does not spell letters
    // out.
    EXPECT_EQ(text::foldForSearch("ÉCOLE Ñandú Straße"), "ecole nandu straße");
    EXPECT_EQ(text::foldForSearch("Plain ASCII"), "plain ascii");
    // Character by character, as the whole text decomposed and folded at once would give.
    EXPECT_EQ(text::foldForSearch(QStringLiteral("Œuvre · Ǆemal Ÿ")), QStringLiteral("œuvre · ǆemal y"));
    // An accent typed as a separate combining mark and a precomposed letter fold to the same text,
    // so either form finds the other.
    EXPECT_EQ(text::foldForSearch(QStringLiteral("Cafe\u0301 CAFÉ")), "cafe cafe");
    // A character beyond the 16-bit range takes two QChar units in a QString. Folding one unit at
    // a time must leave that pair whole, here between two ordinary letters.
    EXPECT_EQ(text::foldForSearch(QStringLiteral("É\U0001D400x")), QStringLiteral("e\U0001D400x"));
    // The tab, the no-break space and the em space all go from the ends. Line feeds stay, as the
    // next check shows.
    EXPECT_EQ(text::trimSpaceSeparators(QStringLiteral("\t\u00A0 Défense\u2003 ")), "Défense");
    EXPECT_EQ(text::trimSpaceSeparators("\nx\n"), "\nx\n");
}

// A separator falls after the last fixed group, and only if a folder group follows it. When each
// study has a folder there is one fixed group, so the line comes after row 0; with an unfiled
// study beside folders it moves to row 1.
TEST(PackComposerCatalogue, OneSeparatorDividesTheFixedPlacesFromTheFolders) {
    const QHash<QUuid, QString> names{{id(100), "Ouvertures"}};
    struct Case {
        std::vector<StudyEntry> entries;
        std::vector<bool> separators;
    };
    const std::vector<Case> cases{
        {{}, {false}},
        {{entry(1, "a")}, {false, false}},
        {{entry(1, "a", id(100))}, {true, false}},
        {{entry(1, "a"), entry(2, "b", id(100)), entry(3, "c", id(101))}, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        std::vector<PackComposerItem> items;
        for (const auto& e : c.entries)
            items.push_back(PackComposerItem::fromStudy(e, names, {}));
        const auto catalogue = PackComposerCatalogue::build(PackComposerNature::studies, items, names);
        std::vector<bool> separators;
        // One answer is taken per row, so the expected lists also fix how many groups each case
        // produces.
        for (size_t row = 0; row < catalogue.groups.size(); ++row)
            separators.push_back(catalogue.needsSeparatorAfter(row));
        EXPECT_EQ(separators, c.separators) << c.entries.size() << " entries";
        // A row past the end answers false, so a view may ask about any row without checking the
        // count first.
        EXPECT_FALSE(catalogue.needsSeparatorAfter(catalogue.groups.size()));
    }
}

TEST(PackComposerHover, LeavingClearsOnlyThePlaceItStillNames) {
    const auto a = PackComposerPlace::folder(id(1)), b = PackComposerPlace::folder(id(2));
    const auto all = PackComposerPlace::everything();
    struct Step {
        bool hovering;
        PackComposerPlace place;
        std::optional<PackComposerPlace> after;
    };
    // Straight from A onto B, B's enter first; then out of B; then a plain pass over "everything".
    const std::vector<Step> steps{{true, a, a},     {true, b, b},     {false, a, b}, {false, b, {}},
                                  {true, all, all}, {false, all, {}}, {false, a, {}}};
    PackComposerState state;
    for (const Step& step : steps) {
        // Both fields get the same events and must follow the same rule, so one expected value
        // serves for the two.
        state.checkHoverChanged(step.hovering, step.place);
        state.nameHoverChanged(step.hovering, step.place);
        EXPECT_EQ(state.hoveredCheckPlace(), step.after);
        EXPECT_EQ(state.hoveredNamePlace(), step.after);
    }
    // The two fields are apart: the box's leave leaves the name's hover.
    state.nameHoverChanged(true, a);
    state.checkHoverChanged(true, a);
    state.checkHoverChanged(false, a);
    EXPECT_EQ(state.hoveredNamePlace(), a);
    EXPECT_FALSE(state.hoveredCheckPlace());
}

// A kind with a count of zero is left out, the remaining ones keep the order studies, exercises,
// games, and the plural starts at two. With three zeros a full sentence replaces the list, so the
// text is never empty.
TEST(PackExportSummary, Text) {
    struct Case {
        int s, e, g;
        QString text;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0, "Aucun élément sélectionné"},
                                           {1, 0, 0, "1 étude"},
                                           {2, 1, 0, "2 études, 1 exercice"},
                                           {0, 0, 3, "3 parties"},
                                           {1, 1, 1, "1 étude, 1 exercice, 1 partie"},
                                           {0, 2, 1, "2 exercices, 1 partie"}})
        EXPECT_EQ(PackExportSummary::text(c.s, c.e, c.g), c.text);
}

// Shared inputs for the state tests: two studies in one folder, one in another and one unfiled,
// plus a single exercise and two games. The expected ids and counts below rest on this layout.
class PackComposerStateTest : public ::testing::Test {
  protected:
    const QUuid openings = id(100), endgames = id(101), club = id(102);
    // Builds fresh inputs at each call, so a test can alter its copy and hand it back to a state
    // without touching another test.
    PackComposerInputs inputs() const {
        PackComposerInputs in;
        in.studies = {entry(1, "Défense Française", openings), entry(2, "Sicilienne", openings),
                      entry(3, "Finale de tours", endgames), entry(4, "Sans rangement")};
        in.exercises = {entry(11, "Mat en deux")};
        in.games = {game(21, "Anna", "Boris", "1-0", club), game(22, "Carl", "Dora", "0-1")};
        in.folderNames = {{openings, "Ouvertures"}, {endgames, "Finales"}, {club, "Club"}};
        return in;
    }
};

// Studies are preferred, then exercises, then games. With no source at all the nature falls back
// to studies, so there is still a valid one to show.
TEST_F(PackComposerStateTest, InitialNatureFollowsTheFirstNonEmptySource) {
    EXPECT_EQ(PackComposerState(inputs()).nature(), PackComposerNature::studies);
    PackComposerInputs onlyExercises;
    onlyExercises.exercises = {entry(1, "x")};
    EXPECT_EQ(PackComposerState(onlyExercises).nature(), PackComposerNature::exercises);
    PackComposerInputs onlyGames;
    onlyGames.games = {game(1, "a", "b", "*")};
    EXPECT_EQ(PackComposerState(onlyGames).nature(), PackComposerNature::games);
    const PackComposerState nothing;
    EXPECT_EQ(nothing.nature(), PackComposerNature::studies);
    // A catalogue can be asked for in each nature even before any input was given.
    for (const auto nature : allPackComposerNatures)
        EXPECT_TRUE(nothing.catalogue(nature).items.empty());
    // With nothing selected there is no choice to hand on, which the empty result says.
    EXPECT_FALSE(nothing.compose());
}

TEST_F(PackComposerStateTest, ComposeHandsTheChosenItemsInInputOrder) {
    PackComposerState state(inputs());
    // Study 3 is ticked before study 1 so that the order of ticking and the order of the inputs
    // differ; the result below must follow the inputs.
    state.setSelected(id(3), true);
    state.setSelected(id(1), true);
    // A selection goes to the open nature, so the games have to be opened before game 22 is
    // ticked. The two studies stay selected meanwhile.
    state.setNature(PackComposerNature::games);
    state.setSelected(id(22), true);
    EXPECT_EQ(state.selectedCounts().studies, 2);
    EXPECT_EQ(state.selectedCounts().games, 1);
    const auto choice = state.compose();
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->studies.size(), 2u);
    EXPECT_EQ(choice->studies[0].id, id(1));
    EXPECT_EQ(choice->studies[1].id, id(3));
    EXPECT_TRUE(choice->exercises.empty());
    ASSERT_EQ(choice->games.size(), 1);
    EXPECT_EQ(choice->games[0].id(), id(22));
    state.setSelected(id(22), false);
    EXPECT_EQ(state.selectedCounts().games, 0);
}

TEST_F(PackComposerStateTest, SearchFiltersTheOpenPlaceAndBulkChangesOnlyWhatShows) {
    PackComposerState state(inputs());
    // The reference is used again after several searches, which relies on a search filtering the
    // catalogue without replacing it.
    const auto& catalogue = state.currentCatalogue();
    state.setSearchText("  DÉFENSE\u00A0");
    EXPECT_EQ(state.visibleItems().size(), 4u) << "the list follows the query, not the typing";
    // Applying trims and folds the typed text: "  DÉFENSE" with a no-break space behind it becomes
    // "defense", the form in which the search keys are stored.
    state.applyQuery();
    EXPECT_EQ(state.query(), "defense");
    EXPECT_EQ(idsOf(catalogue, state.visibleItems()), (std::vector<QUuid>{id(1)}));

    // The word appears in no title. Studies 1 and 2 match through their folder's name.
    state.setSearchText("ouvertures");
    state.applyQuery();
    EXPECT_FALSE(state.allVisibleSelected());
    state.toggleVisibleSelection();
    EXPECT_EQ(state.selection(PackComposerNature::studies), (QSet<QUuid>{id(1), id(2)}));
    EXPECT_TRUE(state.allVisibleSelected());
    // Study 4 is outside the current search. The toggle that follows clears the two visible
    // studies, both selected, and must leave this hidden one alone.
    state.setSelected(id(4), true);
    state.toggleVisibleSelection();
    EXPECT_EQ(state.selection(PackComposerNature::studies), (QSet<QUuid>{id(4)}));

    state.setSearchText("zzz");
    state.applyQuery();
    EXPECT_TRUE(state.visibleItems().empty());
    // An empty list does not count as fully selected, and toggling it keeps the hidden selection.
    EXPECT_FALSE(state.allVisibleSelected());
    state.toggleVisibleSelection();
    EXPECT_EQ(state.selection(PackComposerNature::studies), (QSet<QUuid>{id(4)}));

    state.setSearchText("");
    state.applyQuery();
    // With the query empty again, the open folder is the one filter left. Search and place both
    // narrow the list when both are set.
    state.selectPlace(PackComposerPlace::folder(openings));
    EXPECT_EQ(idsOf(catalogue, state.visibleItems()), (std::vector<QUuid>{id(1), id(2)}));
}

TEST_F(PackComposerStateTest, APlaceTakesAllItsItemsWhateverTheSearch) {
    PackComposerState state(inputs());
    const auto* group = groupForPlace(PackComposerPlace::folder(openings), state.currentCatalogue().groups);
    ASSERT_TRUE(group);
    state.setSearchText("sicilienne");
    state.applyQuery();
    state.setSelected(id(2), true);
    // The search shows just study 2, yet the group counts over its two members. One of two is a
    // partial state, so the first toggle fills the group, and the second one, finding it full,
    // empties it.
    EXPECT_EQ(state.checkedCount(*group), 1);
    state.togglePlace(*group);
    EXPECT_EQ(state.checkedCount(*group), 2);
    state.togglePlace(*group);
    EXPECT_EQ(state.checkedCount(*group), 0);
    EXPECT_TRUE(state.selection(PackComposerNature::studies).isEmpty());
}

TEST_F(PackComposerStateTest, EachNatureKeepsItsSelectionAndPlaceWhileTheSearchIsShared) {
    PackComposerState state(inputs());
    state.selectPlace(PackComposerPlace::folder(endgames));
    state.setSelected(id(3), true);
    // No study matches this word, but game 21 does, through its white player. The query stays in
    // force when the nature changes.
    state.setSearchText("anna");
    state.applyQuery();
    state.setNature(PackComposerNature::games);
    // The folder was opened under studies; the games have not had a place chosen, so they start at
    // everything.
    EXPECT_EQ(state.currentPlace(), PackComposerPlace::everything());
    EXPECT_EQ(idsOf(state.currentCatalogue(), state.visibleItems()), (std::vector<QUuid>{id(21)}));
    state.setNature(PackComposerNature::studies);
    EXPECT_EQ(state.currentPlace(), PackComposerPlace::folder(endgames));
    EXPECT_TRUE(state.isSelected(id(3)));
}

TEST_F(PackComposerStateTest, NewInputsKeepTheChoicesAndAVanishedPlaceShowsEverything) {
    PackComposerState state(inputs());
    state.setSelected(id(3), true);
    state.setSelected(id(4), true);
    state.selectPlace(PackComposerPlace::folder(endgames));
    // This letter occurs in the key of study 1 but in neither study 2, 4 nor the new 5, which
    // makes the filtered list below a single item.
    state.setSearchText("f");
    state.applyQuery();

    PackComposerInputs changed = inputs();
    changed.studies.erase(changed.studies.begin() + 2); // the only item of "Finales" leaves
    changed.studies.push_back(entry(5, "Nouvelle"));
    state.setInputs(changed);
    EXPECT_EQ(state.nature(), PackComposerNature::studies);
    // The place stays remembered although its group is gone, so the nature, the place and the
    // search text all survive new inputs.
    EXPECT_EQ(state.currentPlace(), PackComposerPlace::folder(endgames));
    EXPECT_EQ(state.searchText(), "f");
    // Four studies, less the one removed, plus the one added.
    EXPECT_EQ(state.currentCatalogue().items.size(), 4u);
    // The vanished place shows every item the query keeps.
    EXPECT_EQ(idsOf(state.currentCatalogue(), state.visibleItems()), (std::vector<QUuid>{id(1)}));

    // The departed study still counts but is not handed on.
    EXPECT_EQ(state.selectedCounts().studies, 2);
    const auto choice = state.compose();
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->studies.size(), 1u);
    EXPECT_EQ(choice->studies[0].id, id(4));

    // Now the departed study 3 is the sole id left in the selection. Compose still gives a choice,
    // but its three lists are empty, so a caller must not take a present choice to mean that there
    // is something to export.
    state.setSelected(id(4), false);
    const auto empty = state.compose();
    ASSERT_TRUE(empty) << "a departed id still counts";
    EXPECT_TRUE(empty->studies.empty() && empty->exercises.empty() && empty->games.isEmpty());
}

} // namespace
} // namespace corvane
