/*
 * Checks how an incoming pack is compared with what the user already has, and what an install
 * would then do. PackInstallPlanner::plan() takes the pack and a local state of installed copies,
 * known content hashes and filings, and gives one entry per item with a verdict. Verdict,
 * inclusion and conflict resolution together decide an entry's action. Plans are changed by
 * functions that return a new plan, so the tests compare the new one with the old. The last test
 * runs the whole path from drafts through encoding and PGN marks to a second plan.
 */
#include "PackFixtures.h"

#include "core/packs/PackBuilder.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackInstallPlan.h"
#include "core/packs/PackPGNMarks.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::uuid;

// Same id as the pack from examplePack(), so copies made with packID belong to it and copies made
// with otherPackID do not.
const QUuid packID = uuid("5C0F3B8E-1A2D-4E6F-8071-92A3B4C5D6E7");
const QUuid otherPackID = uuid("11111111-2222-4333-8444-555555555555");
// The planner only compares hashes, so repeated letters can stand in for digests: itemHash is the
// content the pack brings, installedHash what an earlier install wrote, editedHash what the user's
// changes left.
const QString itemHash(64, u'a');
const QString installedHash(64, u'b');
const QString editedHash(64, u'c');

CorvanePack onePack(PackItemKind kind = PackItemKind::study) {
    CorvanePack pack = test::examplePack();
    pack.items[0].kind = kind;
    // Replaces the example's own hash with the fixed one, so that the verdicts depend on the
    // chosen texts and not on the PGN.
    pack.items[0].contentHash = itemHash;
    return pack;
}

// marksHash is the content hash recorded in the copy's marks, and currentHash that of its present
// text; when they are equal the copy is untouched. The local id is the same for every copy built
// here, and the filing test looks copies up by it.
InstalledPackItem copyOf(const QUuid& pack, const QUuid& item, qint64 version, const QString& marksHash,
                         const QString& currentHash) {
    return {{pack, item, version, 1, marksHash},
            currentHash,
            PackItemKind::study,
            "Ma copie",
            uuid("0000000F-0000-4000-8000-000000000000")};
}

// A copy counts only if both its pack id and its item id match. Its current hash is compared with
// the item's first (equal: identical), then with its marks (equal: update, otherwise
// locallyModified). Without a copy, a known hash gives identical and an unknown one gives new.
TEST(PackInstallPlanner, Verdicts) {
    const QUuid item = onePack().items[0].id;
    struct Case {
        const char* name;
        QList<InstalledPackItem> installed;
        QSet<QString> known;
        PackItemVerdict verdict;
        bool included;
        bool hasExisting;
    };
    // A matching copy outranks the known hashes: the edited copy stays locallyModified although
    // itemHash is known. Marks alone do not make a copy identical either: in the last case they
    // hold itemHash, but the text now hashes to editedHash. The copy of another pack has the very
    // content of the item and still leaves it new, because no hash is listed as known.
    const Case cases[] = {
        {"no copy, hash unknown", {}, {editedHash}, PackItemVerdict::new_, true, false},
        {"no copy, hash known", {}, {itemHash}, PackItemVerdict::identical, false, false},
        {"a copy of another pack with the same item id",
         {copyOf(otherPackID, item, 1, itemHash, itemHash)},
         {},
         PackItemVerdict::new_,
         true,
         false},
        {"a copy holding the pack's content",
         {copyOf(packID, item, 1, installedHash, itemHash)},
         {},
         PackItemVerdict::identical,
         false,
         true},
        {"an untouched older copy",
         {copyOf(packID, item, 1, installedHash, installedHash)},
         {},
         PackItemVerdict::update,
         true,
         true},
        {"an edited copy",
         {copyOf(packID, item, 1, installedHash, editedHash)},
         {itemHash},
         PackItemVerdict::locallyModified,
         true,
         true},
        {"an edited copy of the very item installed",
         {copyOf(packID, item, 1, itemHash, editedHash)},
         {},
         PackItemVerdict::locallyModified,
         true,
         true},
    };
    for (const Case& c : cases) {
        const PackInstallPlan plan = PackInstallPlanner::plan(onePack(), {c.installed, c.known, {}});
        // ASSERT, not EXPECT, because the next line reads entries[0].
        ASSERT_EQ(plan.entries.size(), 1) << c.name;
        const PackItemPlan& entry = plan.entries[0];
        EXPECT_EQ(entry.verdict, c.verdict) << c.name;
        EXPECT_EQ(entry.isIncluded, c.included) << c.name;
        // keepMine is the starting resolution whatever the verdict, so a conflict leaves the
        // user's copy alone until another choice is made.
        EXPECT_EQ(entry.resolution, PackConflictResolution::keepMine) << c.name;
        EXPECT_EQ(entry.existing.has_value(), c.hasExisting) << c.name;
        // The copy's local title wins over the pack's title when there is a copy.
        EXPECT_EQ(entry.displayTitle(), c.hasExisting ? "Ma copie" : "Gambit de la dame") << c.name;
    }
}

// The installed version is the highest among this pack's copies, with negative versions raised to
// 0, and nullopt when there is no copy. Versions 2, 5 and 4 give 5, so neither the first nor the
// last copy decides, and a copy with another item id takes part too.
TEST(PackInstallPlanner, InstalledVersionAndTheLaterDuplicate) {
    const QUuid item = onePack().items[0].id;
    const auto version = [&](const QList<InstalledPackItem>& installed) {
        return PackInstallPlanner::plan(onePack(), {installed, {}, {}}).installedPackVersion;
    };
    EXPECT_EQ(version({}), std::nullopt);
    EXPECT_EQ(version({copyOf(otherPackID, item, 9, itemHash, itemHash)}), std::nullopt);
    EXPECT_EQ(version({copyOf(packID, item, -3, itemHash, itemHash)}), 0);
    EXPECT_EQ(version({copyOf(packID, item, 2, itemHash, itemHash),
                       copyOf(packID, item, 5, installedHash, editedHash),
                       copyOf(packID, uuid("00000001-0000-4000-8000-000000000000"), 4, itemHash, itemHash)}),
              5);

    // Two copies of one item: the first is edited and would give locallyModified, the later one is
    // untouched and gives update. The later must win, both as the existing copy and for the
    // verdict.
    InstalledPackItem later = copyOf(packID, item, 1, installedHash, installedHash);
    later.localTitle = "La seconde";
    const PackInstallPlan plan = PackInstallPlanner::plan(
        onePack(), {{copyOf(packID, item, 1, installedHash, editedHash), later}, {}, {}});
    EXPECT_EQ(plan.entries[0].existing, later);
    EXPECT_EQ(plan.entries[0].verdict, PackItemVerdict::update);
    EXPECT_EQ(plan.installedPackVersion, 1);
}

TEST(PackInstallPlan, Actions) {
    using V = PackItemVerdict;
    using R = PackConflictResolution;
    using A = PackItemAction;
    struct Row {
        V verdict;
        A excluded, keepMine, takeTheirs, keepBoth;
    };
    // An excluded entry is skipped whatever its verdict, and an identical one even when included.
    // The resolution matters only in the locallyModified row; new and updated items ignore it.
    const Row rows[] = {
        {V::new_, A::skip, A::install, A::install, A::install},
        {V::update, A::skip, A::replace, A::replace, A::replace},
        {V::identical, A::skip, A::skip, A::skip, A::skip},
        {V::locallyModified, A::skip, A::skip, A::replace, A::installAlongside},
    };
    for (const Row& row : rows) {
        // Starts excluded and with no existing copy; action() needs just the verdict, the
        // inclusion and the resolution set below.
        PackItemPlan entry{onePack().items[0], row.verdict, std::nullopt, false, R::keepMine, false};
        EXPECT_EQ(entry.action(), row.excluded);
        entry.isIncluded = true;
        const std::pair<R, A> included[] = {
            {R::keepMine, row.keepMine}, {R::takeTheirs, row.takeTheirs}, {R::keepBoth, row.keepBoth}};
        for (const auto& [resolution, action] : included) {
            entry.resolution = resolution;
            EXPECT_EQ(entry.action(), action) << PackItemVerdicts::rawValue(row.verdict).toStdString() << " "
                                              << PackConflictResolutions::rawValue(resolution).toStdString();
        }
    }

    // The enumerator carries an underscore because new is a C++ keyword, but its raw value does
    // not. Raw values are matched by case, so "New" is not recognised.
    EXPECT_EQ(PackItemVerdicts::rawValue(V::new_), "new");
    for (const V verdict : PackItemVerdicts::allCases)
        EXPECT_EQ(PackItemVerdicts::fromRawValue(PackItemVerdicts::rawValue(verdict)), verdict);
    for (const R resolution : PackConflictResolutions::allCases)
        EXPECT_EQ(PackConflictResolutions::fromRawValue(PackConflictResolutions::rawValue(resolution)),
                  resolution);
    for (const A action : PackItemActions::allCases)
        EXPECT_EQ(PackItemActions::fromRawValue(PackItemActions::rawValue(action)), action);
    EXPECT_EQ(PackItemVerdicts::fromRawValue(u"New"), std::nullopt);
}

// A study new, an exercise left out as known, a game modified by the user.
PackInstallPlan mixedPlan() {
    CorvanePack pack = onePack();
    // Cleared before the exercise and the game are copied from this item, so none of the three has
    // a folder.
    pack.items[0].folderID.reset();
    PackItem exercise = pack.items[0];
    exercise.id = uuid("00000002-0000-4000-8000-000000000000");
    exercise.kind = PackItemKind::exercise;
    // This hash is in the known set passed below and the exercise has no copy, which makes it
    // identical and leaves it out. The game keeps itemHash, while its copy hashes to editedHash
    // and its marks say installedHash, which makes it a conflict. The study has neither a copy nor
    // a known hash and is new.
    exercise.contentHash = editedHash;
    PackItem game = pack.items[0];
    game.id = uuid("00000003-0000-4000-8000-000000000000");
    game.kind = PackItemKind::game;
    pack.items += {exercise, game};
    return PackInstallPlanner::plan(
        pack, {{copyOf(packID, game.id, 1, installedHash, editedHash)}, {editedHash}, {}});
}

TEST(PackInstallPlan, CountsConflictsAndEditedCopies) {
    const PackInstallPlan plan = mixedPlan();
    EXPECT_EQ(plan.id(), packID);
    // In PackVerdictCounts the first number counts new items, the third identical ones and the
    // fourth locally modified ones.
    EXPECT_EQ(plan.verdictCounts(PackItemKind::study), (PackVerdictCounts{1, 0, 0, 0}));
    EXPECT_EQ(plan.verdictCounts(PackItemKind::exercise), (PackVerdictCounts{0, 0, 1, 0}));
    EXPECT_EQ(plan.verdictCounts(PackItemKind::game), (PackVerdictCounts{0, 0, 0, 1}));
    EXPECT_EQ(plan.totalCounts(), (PackVerdictCounts{1, 0, 1, 1}));
    EXPECT_EQ(plan.totalCounts().total(), 3);
    EXPECT_TRUE(PackVerdictCounts{}.isEmpty());
    EXPECT_FALSE(plan.changesNothing());

    // Leaving the new study out leaves only a kept conflict and a left-out entry: nothing to do.
    const PackInstallPlan withoutStudy = plan.settingIncluded(false, plan.entries[0].id());
    EXPECT_TRUE(withoutStudy.changesNothing());
    // Counts follow the verdicts, not the inclusion, so leaving the study out does not alter them.
    EXPECT_EQ(withoutStudy.totalCounts(), plan.totalCounts());
    // settingIncluded() works on a copy: the original entry is still included, and an id that no
    // entry has gives an equal plan.
    EXPECT_TRUE(plan.entries[0].isIncluded);
    EXPECT_EQ(plan.settingIncluded(false, uuid("0000FFFF-0000-4000-8000-000000000000")), plan);

    // Left out, the conflict is still one, and its resolution still changes.
    const PackInstallPlan conflictOut = plan.settingIncluded(false, plan.entries[2].id());
    EXPECT_EQ(conflictOut.conflicts().size(), 1);
    // Without an item id the resolution goes to the conflicts only, so the study keeps keepMine.
    // The excluded game takes the new resolution but is still skipped.
    const PackInstallPlan theirs = conflictOut.settingResolution(PackConflictResolution::takeTheirs);
    EXPECT_EQ(theirs.entries[2].resolution, PackConflictResolution::takeTheirs);
    EXPECT_EQ(theirs.entries[2].action(), PackItemAction::skip);
    EXPECT_EQ(theirs.entries[0].resolution, PackConflictResolution::keepMine);
    EXPECT_EQ(plan.settingResolution(PackConflictResolution::keepBoth).entries[2].action(),
              PackItemAction::installAlongside);

    EXPECT_TRUE(PackInstallPlan{}.changesNothing());
}

// An identical copy of this pack that lost its pack folder (it is in none) or
// one of its tags is filed again by an install: the plan then changes something.
TEST(PackInstallPlanner, IdenticalCopiesThatLostTheirFilingAreFiledAgain) {
    const QUuid item = onePack().items[0].id;
    // Must equal the local id that copyOf() assigns, since filings are keyed by it.
    const QUuid local = uuid("0000000F-0000-4000-8000-000000000000");
    struct Case {
        const char* name;
        QList<InstalledPackItem> installed;
        std::optional<PackLocalFiling> filing;
        bool refiles;
    };
    const InstalledPackItem identical = copyOf(packID, item, 1, installedHash, itemHash);
    // The item has one folder and one tag. Any folder will do for a copy, but the tag must be
    // there, compared without regard to case even for accented letters: "DÉBUTANT" matches
    // "Débutant". A copy with no filing entry is not refiled, nor is one whose verdict is update.
    const Case cases[] = {
        {"in no folder", {identical}, PackLocalFiling{false, {"débutant"}}, true},
        {"in a folder, without the tag", {identical}, PackLocalFiling{true, {"Autre"}}, true},
        {"in a folder of its own, with the tag in other letters",
         {identical},
         PackLocalFiling{true, {"DÉBUTANT"}},
         false},
        {"a copy not seen in a store", {identical}, std::nullopt, false},
        {"a copy that needs an update",
         {copyOf(packID, item, 1, installedHash, installedHash)},
         PackLocalFiling{false, {}},
         false},
        {"the text known unmarked", {}, PackLocalFiling{false, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackLocalState state{c.installed, {itemHash}, {}};
        // Left out when the case has no filing, so that the planner finds no entry for the copy at
        // all.
        if (c.filing)
            state.filings.insert(local, *c.filing);
        const PackInstallPlan plan = PackInstallPlanner::plan(onePack(), state);
        EXPECT_EQ(plan.entries[0].refiles, c.refiles);
        EXPECT_EQ(plan.refileCount(PackItemKind::study), c.refiles ? 1 : 0);
        // An included update changes something whether it is refiled or not, so the link between
        // refiling and changesNothing() is checked for identical entries only.
        if (plan.entries[0].verdict == PackItemVerdict::identical) {
            EXPECT_EQ(plan.changesNothing(), !c.refiles);
        }
    }
}

TEST(PackInstallPlan, RoundTripFromDraftsToPlan) {
    // The first draft has CR LF line ends and a final line end, so the round trip also covers text
    // that hashing has to normalise.
    const QList<PackDraftItem> drafts{
        test::draft(PackItemKind::study, "Gambit", "[Event \"x\"]\r\n\r\n1. d4 d5 2. c4 *\r\n", "Ouvertures",
                    {"Club"}),
        test::draft(PackItemKind::exercise, "Mat", "1. f3 e5 2. g4 Qh4# 0-1"),
        test::draft(PackItemKind::game, "Partie", "[White \"Anna\"]\n[Result \"1/2-1/2\"]\n\n1. e4 1/2-1/2",
                    "Club", {"Club"}),
    };
    const CorvanePack built = PackBuilder::build(test::examplePack().pack, drafts, {{"club", "red"}});
    built.validate();
    const CorvanePack pack = CorvanePack::decode(built.encode());
    EXPECT_EQ(pack, built);

    // Against an empty local state every item is new and no version is installed.
    const PackInstallPlan fresh = PackInstallPlanner::plan(pack, {});
    for (const PackItemPlan& entry : fresh.entries)
        EXPECT_EQ(entry.verdict, PackItemVerdict::new_);
    EXPECT_EQ(fresh.installedPackVersion, std::nullopt);

    // What installing leaves: each PGN with its marks, read back from the text.
    PackLocalState local;
    for (const PackItem& item : pack.items) {
        const QString installed = PackPGNMarks::write(
            {pack.pack.id, item.id, pack.pack.version, item.revision, item.contentHash}, item.pgn);
        const auto marks = PackPGNMarks::read(installed);
        ASSERT_TRUE(marks);
        // The hash skips mark lines, so the marked text hashes to the same value as the item it
        // came from. That equality is what lets the second plan find every item identical.
        const QString current = PackContentHash::compute(installed);
        local.installed.append({*marks, current, item.kind, item.title, std::nullopt});
        local.knownContentHashes.insert(current);
    }
    const PackInstallPlan again = PackInstallPlanner::plan(pack, local);
    for (const PackItemPlan& entry : again.entries)
        EXPECT_EQ(entry.verdict, PackItemVerdict::identical);
    // The local state has no filings, so no copy is refiled and the plan has nothing left to do.
    EXPECT_TRUE(again.changesNothing());
    EXPECT_EQ(again.installedPackVersion, 1);
}

} // namespace
} // namespace corvane
