/*
 * Checks the actions behind clicks on suggested lines: exploring a line as a preview, finding
 * where a line starts, selecting a step, and building the two context menus. Exploring first
 * follows moves already in the tree and adds a preview only from the first missing one; its return
 * value tells whether a preview was added. The line's start depends on the view model's ghost
 * source, so the source must be set before exploring. The menus are built from the studies store
 * alone.
 */
#include "core/session/GhostLineActions.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace actions = GhostLineActions;

class GhostLineActionsTest : public ::testing::Test {
  protected:
    test::ScopedSettings settings;
    GameDocument doc{chess::Position::standard(), GameTags()};
    GameViewModel vm{doc};

    void SetUp() override {
        // The main line is indexed without the root: 0 is e4, 1 is e5 and 2 is Nf3. Going back to
        // e5 leaves Nf3 as an existing continuation for the lines to reuse.
        doc.addMoves({"e4", "e5", "Nf3"}, doc.root());
        doc.goTo(doc.mainLine()[1]); // after 1…e5
        vm.setGhostSource(GhostSource::engine());
    }
    MoveNode::Ptr afterE5() const { return doc.mainLine()[1]; }
};

TEST_F(GhostLineActionsTest, ExploringFollowsExistingMovesAndPreviewsTheRest) {
    QSignalSpy navigation(&vm, &GameViewModel::navigationSequenceChanged);
    // The expected count is relative to this value, since only the second exploration may raise
    // it.
    const qint64 before = vm.navigationSequence();

    // Every move up to the chip is in the tree: nothing added, ghost mode stays.
    EXPECT_FALSE(actions::exploreGhostLine(doc, vm, {"Nf3", "Nc6", "Bb5"}, 0));
    EXPECT_EQ(doc.currentNode(), doc.mainLine()[2]);
    EXPECT_FALSE(doc.ephemeralRootNode());
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(navigation.count(), 0);

    // A later chip: the preview starts at the first missing move, which becomes current.
    doc.goTo(afterE5());
    vm.setGhostLineIndex(1);
    vm.setGhostStepIndex(2);
    // Index 2 takes in all three moves. Nf3 is reused, and Nc6 and Bb5 become the preview with Nc6
    // current, so the user sees the first new move and not the chosen one. The line and step
    // indexes set above fall back to 0 and -1.
    EXPECT_TRUE(actions::exploreGhostLine(doc, vm, {"Nf3", "Nc6", "Bb5"}, 2));
    ASSERT_TRUE(doc.ephemeralRootNode());
    EXPECT_EQ(doc.currentNode(), doc.ephemeralRootNode());
    EXPECT_EQ(doc.currentNode()->san(), "Nc6");
    EXPECT_EQ(doc.currentNode()->parent(), doc.mainLine()[2]);
    EXPECT_EQ(doc.currentNode()->children().front()->san(), "Bb5");
    EXPECT_FALSE(vm.ghostMode());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), -1);
    EXPECT_EQ(vm.navigationSequence(), before + 1);
}

TEST_F(GhostLineActionsTest, AnIllegalFirstMoveOrNoMoveAddsNothing) {
    const std::size_t children = afterE5()->children().size();
    // The king on e1 cannot reach e3, so the line fails at its first move. An empty line and a
    // negative index do nothing either, and in all three cases ghost mode stays on.
    EXPECT_FALSE(actions::exploreGhostLine(doc, vm, {"Ke3", "Nc6"}, 1));
    EXPECT_FALSE(actions::exploreGhostLine(doc, vm, {}, 0));
    EXPECT_FALSE(actions::exploreGhostLine(doc, vm, {"Nf3"}, -1));
    EXPECT_EQ(afterE5()->children().size(), children);
    EXPECT_EQ(doc.currentNode(), afterE5());
    EXPECT_TRUE(vm.ghostMode());

    // Stops at the first illegal move, keeping those before it.
    EXPECT_TRUE(actions::exploreGhostLine(doc, vm, {"Bc4", "Ke7", "Qh5"}, 2));
    // After 1.e4 e5 the square e7 is free and the diagonal from d1 to h5 is open, so all three
    // moves are legal and form one chain, with its first move current.
    EXPECT_EQ(doc.currentNode()->san(), "Bc4");
    EXPECT_TRUE(doc.currentNode()->children().front()->san() == "Ke7");
    EXPECT_TRUE(doc.currentNode()->children().front()->children().front()->san() == "Qh5");
}

TEST_F(GhostLineActionsTest, ReviewLinesStartBeforeTheReviewedMove) {
    EXPECT_EQ(actions::ghostLineStartNode(doc, vm), afterE5());
    EXPECT_EQ(actions::ghostLineStartPosition(doc, vm).fen(), afterE5()->position().fen());
    vm.setGhostSource(GhostSource::review());
    // A review line proposes something in place of the current move, so it starts at that move's
    // parent: with e5 current, at e4. Engine lines start at the current node itself.
    EXPECT_EQ(actions::ghostLineStartNode(doc, vm), doc.mainLine()[0]);
    EXPECT_EQ(actions::ghostLineStartPosition(doc, vm).fen(), doc.mainLine()[0]->position().fen());
    // The review's line replaces 1…e5.
    EXPECT_TRUE(actions::exploreGhostLine(doc, vm, {"c5", "Nf3"}, 1));
    EXPECT_EQ(doc.currentNode()->san(), "c5");
    // c5 therefore lands beside e5, as another child of e4.
    EXPECT_EQ(doc.currentNode()->parent(), doc.mainLine()[0]);
    // At the root there is no move before: the root itself.
    doc.goTo(doc.root());
    vm.setGhostSource(GhostSource::review());
    EXPECT_EQ(actions::ghostLineStartNode(doc, vm), doc.root());
}

TEST_F(GhostLineActionsTest, SelectingAStepSetsLineStepZoneAndTheDesignatedMove) {
    const GhostSource study = GhostSource::study(QUrl::fromLocalFile("/tmp/rep.pgn"));
    vm.exitGhostMode();
    vm.setDesignatedVariation(doc.mainLine()[2]);
    // Selecting a step turns ghost mode back on. A line from a study also drops the designated
    // variation, whereas the tree source below keeps it.
    actions::selectGhostStep(vm, 3, 1, study);
    EXPECT_TRUE(vm.ghostMode());
    EXPECT_EQ(vm.ghostLineIndex(), 3);
    EXPECT_EQ(vm.ghostStepIndex(), 1);
    EXPECT_EQ(vm.ghostZone(), study.zoneKey());
    EXPECT_FALSE(vm.designatedVariationNode());

    vm.setDesignatedVariation(doc.mainLine()[2]);
    actions::selectGhostStep(vm, 0, 2, GhostSource::tree());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 2);
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("tree"));
    EXPECT_EQ(vm.designatedVariationNode(), doc.mainLine()[2]);
}

// Builds an entry with a fresh id and a path made from the title. No folder means the top level.
StudyEntry study(const QString& title, std::optional<QUuid> folder = std::nullopt) {
    StudyEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = title;
    entry.fileURL = QStringLiteral("/tmp/") + title + QStringLiteral(".pgn");
    entry.folderID = folder;
    return entry;
}

TEST(GhostMoveMenu, ListsExploreThenTheRepertoireOrWhyThereIsNone) {
    test::TempDir dir;
    StudiesStore studies(dir.path(), false);
    using Kind = actions::MenuItem::Kind;
    const std::vector<actions::MenuItem> empty{
        {Kind::explore, "Explorer en variante (double-clic)"},
        {Kind::separator, {}},
        {Kind::noStudies, "Aucune étude — créez-en une depuis la sidebar"}};
    EXPECT_EQ(actions::ghostMoveMenu(&studies), empty);
    // A null store is accepted and gives the same menu as an empty one.
    EXPECT_EQ(actions::ghostMoveMenu(nullptr), empty);
    studies.setEntries({study("Sicilienne")});
    const auto items = actions::ghostMoveMenu(&studies);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2], (actions::MenuItem{Kind::repertoire, "Ajouter au répertoire…"}));
}

TEST(GhostMoveMenu, RepertoireLevelsMirrorTheFolders) {
    test::TempDir dir;
    StudiesStore studies(dir.path(), false);
    const QUuid openings = QUuid::createUuid(), white = QUuid::createUuid(), empty = QUuid::createUuid();
    // Blancs lies inside Ouvertures, which has no study of its own, and Vide holds nothing at all.
    studies.setStudyFolders({StudyFolder{openings, "Ouvertures", std::nullopt, std::nullopt},
                             StudyFolder{white, "Blancs", openings, std::nullopt},
                             StudyFolder{empty, "Vide", std::nullopt, std::nullopt}});
    // Orpheline refers to a folder id that does not exist, so it is listed at the top level and
    // stays reachable.
    studies.setEntries({study("Racine"), study("Italienne", white), study("Orpheline", QUuid::createUuid()),
                        study("Écossaise", white)});

    // Flattens one menu level to text, with a prefix on folders, so that kind and order are
    // compared together. Folders come before studies, and studies keep the store's order:
    // Italienne stays ahead of Écossaise.
    const auto titles = [&](const std::optional<QUuid>& folder) {
        QStringList out;
        for (const auto& item : actions::repertoireMenu(studies, folder))
            out << (item.kind == actions::RepertoireItem::Kind::folder ? "dossier " : "") + item.title;
        return out;
    };
    // A folder with only sub-folders, and one with nothing, are still listed.
    EXPECT_EQ(titles(std::nullopt),
              QStringList({"dossier Ouvertures", "dossier Vide", "Racine", "Orpheline"}));
    EXPECT_EQ(titles(openings), QStringList({"dossier Blancs"}));
    EXPECT_EQ(titles(white), QStringList({"Italienne", "Écossaise"}));
    EXPECT_TRUE(titles(empty).isEmpty());
    const auto level = actions::repertoireMenu(studies, white);
    // The menu item carries its study, so a choice leads back to the entry by id rather than by
    // title. Entry 1 in the store is Italienne, the first item of this level.
    EXPECT_EQ(level[0].study->id, studies.entries()[1].id);
}

} // namespace
} // namespace corvane
