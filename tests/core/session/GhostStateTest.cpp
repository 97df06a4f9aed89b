/*
 * Checks the view model's ghost state: which source, zone, line and step are selected, and what is
 * written to the settings. The GhostState tests pass hand-made line lists to the model, since
 * zones and indices only have meaning relative to such a list. The GhostSources tests use a model
 * with real settings and follow the primary source, the extras and the player remembered for each
 * collection.
 */
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The tests mostly care about a line's source and place in the list, so one move will do by
// default.
GhostLine line(GhostSource source, QStringList moves = {"e4"}) {
    return GhostLine{EngineLine{std::move(moves), 0, std::nullopt}, std::move(source)};
}

class GhostState : public ::testing::Test {
  protected:
    test::ScopedSettings settings;
    // Declared before the model, which refers to it and must be destroyed first.
    GameDocument doc{chess::Position::standard(), GameTags()};
    GameViewModel vm{doc};
    GhostSource studyA = GhostSource::study(QUrl::fromLocalFile("/tmp/a.pgn"));
};

TEST_F(GhostState, ZonesCycleInRankOrderAndComeBackToAMissingOne) {
    // The list order is study, tree, engine, engine, but the zones rank as engine, tree, study;
    // cycling follows the rank and the line index follows the list.
    const GhostLines all = {line(studyA), line(GhostSource::tree()), line(GhostSource::engine()),
                            line(GhostSource::engine())};
    const auto zones = vm.ghostZones(all);
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0], std::make_pair(QStringLiteral("engine"), 2));
    EXPECT_EQ(zones[1], std::make_pair(QStringLiteral("tree"), 1));

    vm.syncGhostZone(all); // no zone chosen: the engine's first line, zone left unset
    EXPECT_EQ(vm.ghostLineIndex(), 2);
    EXPECT_FALSE(vm.ghostZone());
    // With no zone chosen, the step counts from the engine line selected by the sync, so +1 lands
    // on the tree and not on the engine.
    EXPECT_TRUE(vm.cycleGhostZone(1, all));
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("tree"));
    EXPECT_TRUE(vm.cycleGhostZone(1, all));
    EXPECT_EQ(vm.ghostZone(), studyA.zoneKey());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    // The study ranks last, so +1 wraps round to the engine, and -1 from there wraps back.
    EXPECT_TRUE(vm.cycleGhostZone(1, all));
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("engine"));
    EXPECT_TRUE(vm.cycleGhostZone(-1, all));
    EXPECT_EQ(vm.ghostZone(), studyA.zoneKey());

    // Elsewhere study A has no line: +1 goes past where it would sort, and
    // it stays preferred until its lines come back.
    const GhostLines without = {line(GhostSource::engine()), line(GhostSource::tree())};
    // Resets the cursor but keeps the preferred zone, as the check after the next step shows.
    vm.resetGhostCursor();
    EXPECT_TRUE(vm.cycleGhostZone(1, without));
    // Study A would sort after the tree, at the end, so one step past it wraps to the engine.
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("engine"));
    EXPECT_EQ(vm.ghostPreferredZone(), studyA.zoneKey());
    vm.syncGhostZone(all);
    EXPECT_EQ(vm.ghostZone(), studyA.zoneKey());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
}

TEST_F(GhostState, StepsLinesAndPlaying) {
    const GhostLines all = {line(GhostSource::engine(), {"e4", "e5", "Nf3"}), line(GhostSource::book())};
    // A zone with a single line has nothing to cycle to.
    EXPECT_FALSE(vm.cycleGhostLineInZone(1, {line(GhostSource::engine())}));
    vm.setGhostSource(GhostSource::engine());
    // Steps are clamped to -1 up to the count minus one: with three moves, +5 stops at 2 and -5
    // goes back to -1, which means no step.
    vm.moveGhostStep(5, 3);
    EXPECT_EQ(vm.ghostStepIndex(), 2);
    vm.moveGhostStep(-5, 3);
    EXPECT_EQ(vm.ghostStepIndex(), -1);
    EXPECT_FALSE(vm.playGhostLine(all)); // no step shown
    // Past the end of a three-move line; playing it below stops at the last move, ply 3.
    vm.setGhostStepIndex(7);
    vm.setMode(GameMode::live);
    // Live mode refuses to play a line; the same call succeeds once the mode is analysis.
    EXPECT_FALSE(vm.playGhostLine(all));
    vm.setMode(GameMode::analysis);
    EXPECT_TRUE(vm.playGhostLine(all));
    EXPECT_EQ(doc.currentNode()->ply(), 3);

    // The open file's own study is no preview source: the engine stands in.
    doc.setFileURL(studyA.url());
    vm.setGhostSource(studyA);
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());
    EXPECT_EQ(vm.ghostZone(), studyA.zoneKey());
}

// A model over real settings, to see what it stores.
class GhostSources : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings settings;
    GameDocument doc{chess::Position::standard(), GameTags()};
    GameViewModel vm{doc, &settings};
    QUuid collectionID = QUuid::createUuid();
    QUuid folderID = QUuid::createUuid();
};

TEST_F(GhostSources, ExtrasRefuseThePrimaryAndTheSingleMoveSources) {
    // Chosen before the spies exist, so its own signal and write are not counted.
    vm.setGhostSource(GhostSource::book());
    QSignalSpy state(&vm, &GameViewModel::ghostStateChanged);
    QSignalSpy writes(&settings, &Settings::changed);
    // The first three are refused for their kind, the book because it is the current primary.
    for (const GhostSource& source :
         {GhostSource::review(), GhostSource::engine(), GhostSource::tree(), GhostSource::book()})
        vm.toggleExtraGhostSource(source);
    vm.clearExtraGhostSources(); // empty: nothing written
    // A refused toggle must be silent: no signal, no write.
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(vm.ghostExtraSources().isEmpty());

    vm.toggleExtraGhostSource(GhostSource::folder(folderID));
    vm.toggleExtraGhostSource(GhostSource::collection(folderID));
    EXPECT_EQ(vm.ghostExtraSources().size(), 2);
    // The second toggle removes the collection and leaves the folder of the same id in place.
    vm.toggleExtraGhostSource(GhostSource::collection(folderID));
    EXPECT_EQ(vm.ghostExtraSources(), QSet<GhostSource>{GhostSource::folder(folderID)});
    // A separate GhostPreferences reads the store directly, so this compares what was written with
    // what the model holds.
    EXPECT_EQ(GhostPreferences(&settings).loadExtraSources(), vm.ghostExtraSources());
    vm.clearExtraGhostSources();
    EXPECT_TRUE(GhostPreferences(&settings).loadExtraSources().isEmpty());
}

TEST_F(GhostSources, AddingAnExtraOutOfGhostModeRestoresTheSavedPrimary) {
    vm.setGhostSource(GhostSource::book());
    vm.setGhostSource(GhostSource::review()); // not saved as the last source
    vm.exitGhostMode();
    // A non-default step, so that the reset to -1 below can be seen.
    vm.setGhostStepIndex(2);
    vm.toggleExtraGhostSource(GhostSource::folder(folderID));
    EXPECT_TRUE(vm.ghostMode());
    // The primary comes from the store, which still holds the book; the review chosen later was
    // only in the model.
    EXPECT_EQ(vm.ghostSource(), GhostSource::book());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), -1);
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("book"));

    // Choosing an extra as primary takes it out of the extras, stored too.
    vm.setGhostSource(GhostSource::folder(folderID));
    EXPECT_TRUE(vm.ghostExtraSources().isEmpty());
    EXPECT_TRUE(GhostPreferences(&settings).loadExtraSources().isEmpty());
}

TEST_F(GhostSources, CollectionPlayerIsRememberedPerCollection) {
    const QString key = GameViewModel::collectionPlayerKey(collectionID);
    EXPECT_EQ(key, QStringLiteral("ghost.collectionPlayer.") +
                       collectionID.toString(QUuid::WithoutBraces).toUpper());
    // The player is read for the current source, so the collection has to be selected first; with
    // the engine selected further down there is none.
    vm.setGhostSource(GhostSource::collection(collectionID));
    EXPECT_EQ(vm.ghostCollectionPlayer(), std::nullopt); // never chosen
    vm.setGhostCollectionPlayer(QStringLiteral("Carlsen"), collectionID);
    EXPECT_EQ(settings.value(key), QStringLiteral("Carlsen"));
    vm.setGhostCollectionPlayer(std::nullopt, collectionID);
    EXPECT_EQ(vm.ghostCollectionPlayer(), std::nullopt);
    // An empty player is stored rather than the key removed; contains() tells this apart from a
    // key that was never written.
    ASSERT_TRUE(settings.contains(key));
    EXPECT_EQ(settings.value(key), QString());

    vm.setGhostSource(GhostSource::engine());
    EXPECT_EQ(vm.ghostCollectionPlayer(), std::nullopt);
    vm.setGhostSource(GhostSource::collection(collectionID));
    // Selecting the collection again reads the store, so the value is now an empty string, where
    // right after clearing the model still reported std::nullopt.
    EXPECT_EQ(vm.ghostCollectionPlayer(), QString()); // cleared, not absent
}

} // namespace
} // namespace corvane
