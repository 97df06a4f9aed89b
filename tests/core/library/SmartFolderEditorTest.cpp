#include "core/library/SmartFolderEditor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using Kind = SmartFolderEditor::Kind;

namespace {

const QDateTime created = QDateTime::fromString("2024-05-15T14:32:10", Qt::ISODate);
const QUuid tagA = QUuid::fromString(QStringLiteral("{6F1C1A52-2B0B-4E39-9E5E-0C7C8D2D1A01}"));
const QUuid tagB = QUuid::fromString(QStringLiteral("{6F1C1A52-2B0B-4E39-9E5E-0C7C8D2D1A02}"));
const QUuid strayTag = QUuid::fromString(QStringLiteral("{6F1C1A52-2B0B-4E39-9E5E-0C7C8D2D1A99}"));

QList<SmartFolderEditor::TagOption> twoTags() {
    return {{tagA, QStringLiteral("À revoir")}, {tagB, QStringLiteral("Tactique")}};
}

QList<SmartFolderEditor::OpeningOption> openings() {
    return {{"B20", "Sicilian Defense", 12},
            {"C42", "Petrov's Defense", 4},
            {"", "", 2},
            {"A45", "Indian Game: B2 sidestep", 1}};
}

SmartFolderEditor editor(const SmartFolderCriteria& criteria = {},
                         QList<SmartFolderEditor::TagOption> tags = twoTags()) {
    return SmartFolderEditor(QStringLiteral("Nouvelle vue sauvegardée"), std::move(tags), openings(),
                             QStringLiteral("Ma vue"), criteria, created);
}

QStringList ecos(const QList<SmartFolderEditor::OpeningOption>& rows) {
    QStringList codes;
    for (const auto& row : rows)
        codes.append(row.eco);
    return codes;
}

} // namespace

TEST(SmartFolderEditorKind, RawValuesRoundTripAndUnknownTextGivesNone) {
    QStringList raws;
    for (Kind kind : SmartFolderEditor::allKinds) {
        raws.append(SmartFolderEditor::rawValue(kind));
        EXPECT_EQ(SmartFolderEditor::kindFromRawValue(SmartFolderEditor::rawValue(kind)), kind);
    }
    EXPECT_EQ(raws, (QStringList{"openings", "player", "opponent", "dateFrom", "dateTo", "timeClasses",
                                 "results", "tags", "analyzedOnly", "freeText"}));
    for (const char* text : {"", "Openings", "opening", " player"})
        EXPECT_FALSE(SmartFolderEditor::kindFromRawValue(text)) << text;
    EXPECT_EQ(SmartFolderEditor::label(Kind::dateTo), "Jusqu'au");
    EXPECT_EQ(SmartFolderEditor::symbol(Kind::analyzedOnly), "checkmark.seal");
    EXPECT_TRUE(SmartFolderEditor::hint(Kind::player).isEmpty());
    EXPECT_EQ(SmartFolderEditor::hint(Kind::tags), "La partie doit porter TOUS les tags cochés.");
}

TEST(SmartFolderEditorStart, RowsFollowKindOrderForTheCriteriaSet) {
    struct Case {
        const char* name;
        std::function<void(SmartFolderCriteria&)> set;
        QList<Kind> rows;
    };
    const std::vector<Case> cases{
        {"empty", [](SmartFolderCriteria&) {}, {}},
        {"openings and end date, set in reverse",
         [](SmartFolderCriteria& c) {
             c.dateTo = created;
             c.ecoCodes = {"B20"};
         },
         {Kind::openings, Kind::dateTo}},
        {"colour without a name", [](SmartFolderCriteria& c) { c.playerColor = "white"; }, {}},
        {"empty texts make no row",
         [](SmartFolderCriteria& c) {
             c.playerName = "";
             c.opponentContains = "";
             c.searchText = "";
         },
         {}},
        {"spaces are not trimmed at start",
         [](SmartFolderCriteria& c) {
             c.searchText = "   ";
             c.playerName = "  ";
         },
         {Kind::player, Kind::freeText}},
        {"every field",
         [](SmartFolderCriteria& c) {
             c.searchText = "najdorf";
             c.analyzedOnly = true;
             c.requiredTagIDs = {tagA};
             c.results = {"win"};
             c.timeClasses = {"blitz"};
             c.dateTo = created;
             c.dateFrom = created;
             c.opponentContains = "carl";
             c.playerName = "oskaldo";
             c.ecoCodes = {"C42"};
         },
         {Kind::openings, Kind::player, Kind::opponent, Kind::dateFrom, Kind::dateTo, Kind::timeClasses,
          Kind::results, Kind::tags, Kind::analyzedOnly, Kind::freeText}},
    };
    for (const Case& c : cases) {
        SmartFolderCriteria criteria;
        c.set(criteria);
        const SmartFolderEditor e = editor(criteria);
        EXPECT_EQ(e.active, c.rows) << c.name;
        EXPECT_FALSE(e.showOpeningsPopover) << c.name;
        EXPECT_EQ(e.criteria, criteria) << c.name;
    }
}

TEST(SmartFolderEditorStart, FieldsTakeTheCriteriaOrTheCreationTime) {
    SmartFolderCriteria criteria;
    criteria.playerName = "oskaldo";
    criteria.playerColor = "black";
    criteria.dateTo = QDateTime::fromString("2023-01-02T08:00:00", Qt::ISODate);
    const SmartFolderEditor e = editor(criteria);
    EXPECT_EQ(e.name, "Ma vue");
    EXPECT_EQ(e.playerName, "oskaldo");
    EXPECT_EQ(e.playerColor, "black");
    EXPECT_TRUE(e.opponentText.isEmpty());
    EXPECT_EQ(e.dateFrom, created);
    EXPECT_EQ(e.dateTo, *criteria.dateTo);
    EXPECT_TRUE(e.openingSearch.isEmpty());
}

TEST(SmartFolderEditorRows, AddMenuOffersTheKindsNotShown) {
    EXPECT_EQ(editor().availableKinds().size(), 10);
    const QList<Kind> withoutTags = editor({}, {}).availableKinds();
    EXPECT_EQ(withoutTags.size(), 9);
    EXPECT_FALSE(withoutTags.contains(Kind::tags));

    SmartFolderEditor e = editor();
    e.addCriterion(Kind::results);
    e.addCriterion(Kind::player);
    e.addCriterion(Kind::results);
    EXPECT_EQ(e.active, (QList<Kind>{Kind::results, Kind::player}));
    EXPECT_EQ(e.availableKinds().first(), Kind::openings);
    EXPECT_FALSE(e.availableKinds().contains(Kind::player));
    for (Kind kind : SmartFolderEditor::allKinds)
        e.addCriterion(kind);
    EXPECT_EQ(e.active.size(), 10);
    EXPECT_TRUE(e.availableKinds().isEmpty());
}

TEST(SmartFolderEditorRows, OpeningsRowOpensAndClosesThePicker) {
    SmartFolderEditor e = editor();
    e.addCriterion(Kind::openings);
    EXPECT_TRUE(e.showOpeningsPopover);
    e.showOpeningsPopover = false;
    e.addCriterion(Kind::openings);
    EXPECT_FALSE(e.showOpeningsPopover) << "adding a row already shown does nothing";
    e.showOpeningsPopover = true;
    e.removeCriterion(Kind::player);
    EXPECT_TRUE(e.showOpeningsPopover);
    e.removeCriterion(Kind::openings);
    EXPECT_FALSE(e.showOpeningsPopover);
    EXPECT_TRUE(e.active.isEmpty());
}

TEST(SmartFolderEditorChips, LastChipTakesItsRowAwayUnlessAnUnseenValueStays) {
    SmartFolderEditor e = editor();
    e.addCriterion(Kind::timeClasses);
    e.toggleTimeClass("blitz");
    e.toggleTimeClass("rapid");
    e.toggleTimeClass("blitz");
    EXPECT_TRUE(e.isActive(Kind::timeClasses));
    e.toggleTimeClass("rapid");
    EXPECT_FALSE(e.isActive(Kind::timeClasses));
    e.addCriterion(Kind::timeClasses);
    EXPECT_TRUE(e.criteria.timeClasses.isEmpty()) << "re-added row shows no chip selected";

    SmartFolderCriteria stored;
    stored.requiredTagIDs = {strayTag, tagA};
    stored.results = {"ongoing", "draw"};
    e = editor(stored);
    e.toggleTag(tagA);
    e.toggleResult("draw");
    EXPECT_TRUE(e.isActive(Kind::tags));
    EXPECT_TRUE(e.isActive(Kind::results));
    const SmartFolderCriteria saved = e.saveCriteria();
    EXPECT_EQ(saved.requiredTagIDs, QSet<QUuid>{strayTag});
    EXPECT_EQ(saved.results, QSet<QString>{"ongoing"});
    e.toggleTag(strayTag);
    EXPECT_FALSE(e.isActive(Kind::tags));
}

TEST(SmartFolderEditorSave, BuildsCriteriaFromTheRowsPresent) {
    struct Case {
        const char* name;
        SmartFolderCriteria start;
        std::function<void(SmartFolderEditor&)> edit;
        std::function<void(SmartFolderCriteria&)> expected;
    };
    SmartFolderCriteria spacesSearch;
    spacesSearch.searchText = "   ";
    SmartFolderCriteria colourOnly;
    colourOnly.playerColor = "white";
    SmartFolderCriteria analyzed;
    analyzed.analyzedOnly = true;
    SmartFolderCriteria strayTagOnly;
    strayTagOnly.requiredTagIDs = {strayTag};
    const auto player = [](const char* name, const char* colour) {
        return [=](SmartFolderEditor& e) {
            e.addCriterion(Kind::player);
            e.playerName = name;
            e.playerColor = colour;
        };
    };
    const std::vector<Case> cases{
        {"player trimmed with black",
         {},
         player("  oskaldo  ", "black"),
         [](SmartFolderCriteria& c) {
             c.playerName = "oskaldo";
             c.playerColor = "black";
         }},
        {"either colour saves none",
         {},
         player("oskaldo", ""),
         [](SmartFolderCriteria& c) { c.playerName = "oskaldo"; }},
        {"a colour other than the two saves none",
         {},
         player("oskaldo", "White"),
         [](SmartFolderCriteria& c) { c.playerName = "oskaldo"; }},
        {"name of blanks saves neither", {}, player(" \n ", "white"), [](SmartFolderCriteria&) {}},
        {"colour alone is dropped", colourOnly, [](SmartFolderEditor&) {}, [](SmartFolderCriteria&) {}},
        {"removed opponent row saves no text",
         {},
         [](SmartFolderEditor& e) {
             e.addCriterion(Kind::opponent);
             e.opponentText = "carl";
             e.removeCriterion(Kind::opponent);
         },
         [](SmartFolderCriteria&) {}},
        {"opponent trimmed of line breaks",
         {},
         [](SmartFolderEditor& e) {
             e.addCriterion(Kind::opponent);
             e.opponentText = "\n carl \t";
         },
         [](SmartFolderCriteria& c) { c.opponentContains = "carl"; }},
        {"search of spaces saves none", spacesSearch, [](SmartFolderEditor&) {}, [](SmartFolderCriteria&) {}},
        {"unknown tag id is kept", strayTagOnly, [](SmartFolderEditor&) {},
         [](SmartFolderCriteria& c) { c.requiredTagIDs = {strayTag}; }},
        {"analysed row removed saves false", analyzed,
         [](SmartFolderEditor& e) { e.removeCriterion(Kind::analyzedOnly); }, [](SmartFolderCriteria&) {}},
        {"analysed row added saves true",
         {},
         [](SmartFolderEditor& e) { e.addCriterion(Kind::analyzedOnly); },
         [](SmartFolderCriteria& c) { c.analyzedOnly = true; }},
        {"untouched start date is the creation time",
         {},
         [](SmartFolderEditor& e) { e.addCriterion(Kind::dateFrom); },
         [](SmartFolderCriteria& c) { c.dateFrom = created; }},
        {"picked end day keeps the held time",
         {},
         [](SmartFolderEditor& e) {
             e.addCriterion(Kind::dateTo);
             e.pickDate(Kind::dateTo, QDate(2024, 6, 1));
         },
         [](SmartFolderCriteria& c) { c.dateTo = QDateTime(QDate(2024, 6, 1), created.time()); }},
        {"chips edited off their row are not saved",
         {},
         [](SmartFolderEditor& e) {
             e.criteria.results = {"win"};
             e.criteria.ecoCodes = {"B20"};
         },
         [](SmartFolderCriteria&) {}},
        {"last opening removed saves an empty set",
         {},
         [](SmartFolderEditor& e) {
             e.addCriterion(Kind::openings);
             e.toggleOpening("B20", false);
             e.removeOpening("B20");
         },
         [](SmartFolderCriteria&) {}},
    };
    for (const Case& c : cases) {
        SmartFolderEditor e = editor(c.start);
        c.edit(e);
        SmartFolderCriteria expected;
        c.expected(expected);
        EXPECT_EQ(e.saveCriteria(), expected) << c.name;
    }
}

TEST(SmartFolderEditorSave, RemovedRowKeepsItsValuesForReAdding) {
    SmartFolderEditor e = editor();
    e.addCriterion(Kind::opponent);
    e.opponentText = "carl";
    e.addCriterion(Kind::dateFrom);
    e.pickDate(Kind::dateFrom, QDate(2020, 1, 1));
    e.removeCriterion(Kind::opponent);
    e.removeCriterion(Kind::dateFrom);
    e.addCriterion(Kind::dateFrom);
    e.addCriterion(Kind::opponent);
    EXPECT_EQ(e.opponentText, "carl");
    EXPECT_EQ(e.saveCriteria().opponentContains, "carl");
    EXPECT_EQ(e.saveCriteria().dateFrom, QDateTime(QDate(2020, 1, 1), created.time()));
}

TEST(SmartFolderEditorSave, NameIsTrimmedAndNeededAndColourNeedsANameOtherThanSpaces) {
    struct Case {
        const char* name;
        bool canSave;
        const char* saved;
    };
    for (const Case& c : {Case{"Ma vue", true, "Ma vue"}, Case{"  Ma vue \n", true, "Ma vue"},
                          Case{"   ", false, ""}, Case{"\n\t", false, ""}}) {
        SmartFolderEditor e = editor();
        e.name = c.name;
        EXPECT_EQ(e.canSave(), c.canSave) << c.name;
        EXPECT_EQ(e.savedName(), c.saved) << c.name;
    }
    SmartFolderEditor e = editor();
    for (const auto& [name, enabled] :
         std::vector<std::pair<QString, bool>>{{"", false}, {"  \t ", false}, {" a ", true}, {"\n", true}}) {
        e.playerName = name;
        EXPECT_EQ(e.isPlayerColorEnabled(), enabled) << name.toStdString();
    }
}

TEST(SmartFolderEditorOpenings, ChosenCodesListedOnesFirstThenSorted) {
    SmartFolderCriteria criteria;
    criteria.ecoCodes = {"C50", "A00", "B20"};
    SmartFolderEditor e = editor(criteria);
    EXPECT_EQ(e.selectedOpeningCodes(), (QStringList{"B20", "A00", "C50"}));
    e.toggleOpening("C42", false);
    EXPECT_EQ(e.selectedOpeningCodes(), (QStringList{"B20", "C42", "A00", "C50"}));
    e.removeOpening("B20");
    e.removeOpening("A00");
    EXPECT_EQ(e.selectedOpeningCodes(), (QStringList{"C42", "C50"}));
}

TEST(SmartFolderEditorOpenings, SearchMatchesCodeOrNameTrimmedOfSpacesOnly) {
    struct Case {
        const char* search;
        QStringList rows;
    };
    const std::vector<Case> cases{
        {"", {"B20", "C42", "", "A45"}},
        {"b2", {"B20", "A45"}},
        {"  B2 \t", {"B20", "A45"}},
        {"petrov", {"C42"}},
        {"b2\n", {}},
        {"zz", {}},
    };
    SmartFolderEditor e = editor();
    for (const Case& c : cases) {
        e.openingSearch = c.search;
        EXPECT_EQ(ecos(e.filteredOpenings()), c.rows) << c.search;
    }
}

TEST(SmartFolderEditorOpenings, ToggleFollowsTheRowStateAndIgnoresAnEmptyCode) {
    SmartFolderEditor e = editor();
    e.toggleOpening("B20", false);
    EXPECT_EQ(e.criteria.ecoCodes, QSet<QString>{"B20"});
    e.toggleOpening("", false);
    e.toggleOpening("", true);
    EXPECT_EQ(e.criteria.ecoCodes, QSet<QString>{"B20"});
    e.toggleOpening("B20", true);
    EXPECT_TRUE(e.criteria.ecoCodes.isEmpty());
    // Ticked in the picker, then taken off by its chip: unticked next time.
    e.toggleOpening("C42", false);
    e.removeOpening("C42");
    EXPECT_FALSE(e.criteria.ecoCodes.contains("C42"));
}
