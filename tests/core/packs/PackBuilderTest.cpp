/*
 * Checks how PackBuilder turns drafts into a pack, first from nothing and then as the next version
 * of an earlier pack. An injected counter supplies the ids, so the expected values also show when
 * the builder asks for a new id and when it reuses one. Packs built from real drafts must pass
 * validate as a last step. The version test builds twice and compares the second pack with the
 * first.
 */
#include "PackFixtures.h"

#include "core/packs/PackBuilder.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"
#include "core/packs/PackPGNMarks.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using test::draft;

// Ids 1, 2, 3… in the order the builder asks for them.
PackBuilder::NewID countingIDs(uint start = 0) {
    // The counter is shared, so copies of the returned callable go on counting together; a counter
    // held by value would restart in each copy and repeat ids.
    auto next = std::make_shared<uint>(start);
    // Increments before use: a start of 0 gives 1 first, a start of 100 gives 101.
    return [next] { return QUuid(++*next, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0); };
}

QUuid counted(uint n) {
    // Must build the id from the same parts as countingIDs, or no expected id would match.
    return QUuid(n, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0);
}

PackMetadata metadata() {
    PackMetadata meta = test::examplePack().pack;
    // Far above the numbers the counter reaches in these tests, so the pack's id cannot be
    // mistaken for a generated one.
    meta.id = counted(1000);
    meta.version = 1;
    return meta;
}

const QString oldMarks = QStringLiteral("[PackID \"1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"]\n"
                                        "[PackItemID \"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9\"]\n");

TEST(PackBuilder, NewPack) {
    // The first two drafts name the same folders with other case and spacing, and must share them.
    // The exercise uses the same path but gets separate folders, because folders belong to one
    // kind. The last path has blank parts alone and gives no folder.
    QList<PackDraftItem> drafts{
        draft(PackItemKind::study, "  Tours actives ", "\r\n" + oldMarks + "  [Event \"x\"]\n\n1. e4 *  \n\n",
              "Finales/Tours", {"débutant", "Finales", "DÉBUTANT"}),
        draft(PackItemKind::study, " \t ", "1. d4 *", " finales / tours ", {"Débutant "}),
        draft(PackItemKind::exercise, "Mat en 2", "1. f3 *", "Finales/Tours"),
        draft(PackItemKind::game, "Partie", "1. c4 *", " / /  / "),
    };
    drafts[0].studyColor = "black";
    drafts[0].sortIndex = 4;
    // The key differs from the first draft's spelling in case, accented letter included, and must
    // still find the tag.
    const QHash<QString, QString> colors{{"DÉBUTANT", "green"}};
    // The ids run: first item 1, folders 2 and 3, tags 4 and 5; second item 6, with nothing new to
    // create; exercise 7, folders 8 and 9; game 10.
    const CorvanePack pack = PackBuilder::build(metadata(), drafts, colors, countingIDs());

    EXPECT_EQ(pack.format, "corvane-pack");
    EXPECT_EQ(pack.formatVersion, 1);
    EXPECT_EQ(pack.pack, metadata());
    // Ids in the order they are first needed: item, its folders, its tags.
    const QList<PackFolder> folders{
        {counted(2), "Finales", std::nullopt, PackItemKind::study},
        {counted(3), "Tours", counted(2), PackItemKind::study},
        {counted(8), "Finales", std::nullopt, PackItemKind::exercise},
        {counted(9), "Tours", counted(8), PackItemKind::exercise},
    };
    EXPECT_EQ(pack.folders, folders);
    // The first spelling met is kept, and "DÉBUTANT" adds no second tag. The tag "Finales" has its
    // own id although a folder bears the same name.
    const QList<PackTag> tags{{counted(4), "débutant", "green"}, {counted(5), "Finales", std::nullopt}};
    EXPECT_EQ(pack.tags, tags);

    ASSERT_EQ(pack.items.size(), 4);
    const PackItem& first = pack.items[0];
    EXPECT_EQ(first.id, counted(1));
    EXPECT_EQ(first.title, "Tours actives");
    // The old marks and the blank lines around the text are gone, but the spaces before the first
    // tag and after the last move remain.
    EXPECT_EQ(first.pgn, "  [Event \"x\"]\n\n1. e4 *  ");
    EXPECT_EQ(first.contentHash, PackContentHash::compute(first.pgn));
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.folderID, counted(3));
    EXPECT_EQ(first.tagIDs, QList<QUuid>({counted(4), counted(5)}));
    EXPECT_EQ(first.studyColor, "black");
    EXPECT_EQ(first.sortIndex, 4);
    // A title of nothing but white space is replaced by a default.
    EXPECT_EQ(pack.items[1].title, "Sans titre");
    EXPECT_EQ(pack.items[1].folderID, counted(3));
    EXPECT_EQ(pack.items[1].tagIDs, QList<QUuid>({counted(4)}));
    EXPECT_EQ(pack.items[2].folderID, counted(9));
    EXPECT_EQ(pack.items[3].folderID, std::nullopt);
    EXPECT_NO_THROW(pack.validate());
}

TEST(PackBuilder, AnEmptyDraftListGivesAPackValidationRefuses) {
    const CorvanePack pack = PackBuilder::build(metadata(), {}, {});
    try {
        // Building from no drafts does not throw; the refusal comes from validate, so a caller has
        // to run it before using the pack.
        pack.validate();
        ADD_FAILURE() << "validated";
    } catch (const PackError& error) {
        EXPECT_EQ(error.description(), "Ce paquet ne contient aucun élément.");
    }
}

TEST(PackBuilder, NewVersionKeepsWhatItFindsAgain) {
    // Two games share the title "Partie", which tests matching by title when it is ambiguous.
    const QList<PackDraftItem> first{
        draft(PackItemKind::study, "Gambit de la dame", "[Event \"x\"]\n\n1. d4 d5 2. c4 *", "Ouvertures",
              {"Débutant", "Club"}),
        draft(PackItemKind::study, "Sicilienne", "1. e4 c5 *", "Ouvertures"),
        draft(PackItemKind::exercise, "Mat", "1. f3 e5 2. g4 Qh4# 0-1"),
        draft(PackItemKind::game, "Partie", "1. c4 *"),
        draft(PackItemKind::game, "Partie", "1. b3 *"),
    };
    const CorvanePack previous =
        PackBuilder::build(metadata(), first, {{"débutant", "blue"}, {"club", "red"}}, countingIDs());

    PackMetadata asked = metadata();
    // Both values must be ignored: the new version keeps the previous pack's id and counts on from
    // its version, 1 + 1 = 2.
    asked.id = counted(2000);
    asked.version = 40;
    // Republished: new title but its item id; only line ends, trailing spaces and marks changed.
    PackDraftItem renamed = draft(PackItemKind::study, "Le gambit", "[Event \"x\"]  \r\n\r\n1. d4 d5 2. c4 *",
                                  "ouvertures", {"DÉBUTANT", "club"});
    // These marks carry ids 2000 and 77. They must be left out of the text comparison, or the
    // revision would rise to 2, and they must not replace the item id set below.
    renamed.pgn = PackPGNMarks::write({asked.id, counted(77), 1, 1, "x"}, renamed.pgn);
    renamed.existingItemID = previous.items[0].id;
    // The same item id again falls back to its title.
    PackDraftItem sameID = draft(PackItemKind::study, "  SICILIENNE ", "1. e4 c5 2. Nf3 *", "Ouvertures");
    sameID.existingItemID = previous.items[0].id;
    // An id no previous item has falls back to the title, kind included.
    PackDraftItem unknownID = draft(PackItemKind::study, "Mat", "1. f3 e5 2. g4 Qh4# 0-1");
    unknownID.existingItemID = counted(999);
    const QList<PackDraftItem> second{
        renamed,
        sameID,
        unknownID,
        draft(PackItemKind::game, "partie", "1. c4 *"),
        draft(PackItemKind::game, "Partie", "1. b3 *"),
        draft(PackItemKind::game, "Partie", "1. a3 *"),
    };
    // The counter is asked for unmatched entries alone: the study "Mat" takes 101 and the third
    // "Partie" takes 102.
    const CorvanePack next =
        PackBuilder::build(previous, asked, second, {{"Club", "pink"}}, countingIDs(100));

    EXPECT_EQ(next.pack.id, previous.pack.id);
    EXPECT_EQ(next.pack.version, 2);
    EXPECT_EQ(next.pack.name, asked.name);
    ASSERT_EQ(next.items.size(), 6);
    EXPECT_EQ(next.items[0].id, previous.items[0].id);
    EXPECT_EQ(next.items[0].revision, 1);
    EXPECT_EQ(next.items[0].title, "Le gambit");
    EXPECT_EQ(next.items[1].id, previous.items[1].id);
    // The added move 2. Nf3 changes the text, so the revision goes from 1 to 2.
    EXPECT_EQ(next.items[1].revision, 2);
    // A study draft never takes up an exercise by title.
    EXPECT_NE(next.items[2].id, previous.items[2].id);
    EXPECT_EQ(next.items[2].revision, 1);
    EXPECT_EQ(next.items[3].id, previous.items[3].id);
    EXPECT_EQ(next.items[4].id, previous.items[4].id);
    // A previous item is taken up once. Both old games are used by the two drafts before, so this
    // one is new.
    EXPECT_EQ(next.items[5].id, counted(102));

    // Folders and tags found again keep their ids; the colour table wins over the old colour.
    EXPECT_EQ(next.folders.value(0).id, previous.folders.value(0).id);
    // The new drafts' spelling replaces the old one; of the two used here, the first met is kept.
    EXPECT_EQ(next.folders.value(0).name, "ouvertures");
    // The table has no entry for the first tag, which keeps its old blue, while "Club" matches
    // "club" and turns red into pink.
    const QList<PackTag> tags{{previous.tags[0].id, "DÉBUTANT", "blue"},
                              {previous.tags[1].id, "club", "pink"}};
    EXPECT_EQ(next.tags, tags);
    EXPECT_NO_THROW(next.validate());
}

} // namespace
} // namespace corvane
