/*
 * Checks two lookups behind the arrows on the board: which kind of zone a key names, and which
 * arrows show for a mode, a zone and three flags. Both are plain functions without state, so the
 * tests are tables of inputs with expected outputs. A new mode or zone kind needs rows of its own
 * here, since nothing derives them.
 */
#include "core/session/ArrowMode.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace ArrowModeInfo;

TEST(ArrowMode, RawValuesAndZoneKinds) {
    for (ArrowMode mode : allCases)
        EXPECT_EQ(fromRawValue(rawValue(mode)), mode);
    // The stored text is shorter than the enumerator's name, and the lookup minds case, as the
    // next check shows.
    EXPECT_EQ(rawValue(ArrowMode::automatic), "auto");
    EXPECT_FALSE(fromRawValue("Engine"));
    EXPECT_FALSE(fromRawValue(""));

    // A study, folder or collection key is matched by its prefix with the colon, even with nothing
    // after it. The others must match whole, so bookX is no study zone, and a capital letter is
    // enough to miss.
    const std::vector<std::pair<std::optional<QString>, ArrowZoneKind>> zones = {
        {QString("study:"), ArrowZoneKind::study},      {QString("folder:x"), ArrowZoneKind::study},
        {QString("collection:"), ArrowZoneKind::study}, {QString("book"), ArrowZoneKind::study},
        {QString("bookX"), ArrowZoneKind::none},        {QString("Study:x"), ArrowZoneKind::none},
        {QString("review"), ArrowZoneKind::none},       {std::nullopt, ArrowZoneKind::none},
        {QString("tree"), ArrowZoneKind::tree},         {QString("engine"), ArrowZoneKind::engine},
    };
    for (const auto& [key, kind] : zones)
        EXPECT_EQ(zoneKind(key), kind) << key.value_or("<none>").toStdString();
}

TEST(ArrowMode, VisibleArrowsTable) {
    struct Row {
        ArrowMode mode;
        ArrowZoneKind zone;
        bool previewShown;
        bool hasContinuations;
        bool studySources;
        VisibleArrows expected; // engine, tree, preview, review
    };
    using Z = ArrowZoneKind;
    const ArrowMode A = ArrowMode::automatic, E = ArrowMode::engine, S = ArrowMode::study,
                    N = ArrowMode::none;
    // Continuations and study sources matter in automatic mode: over the tree, the engine's arrows
    // give way once there are continuations, and over a study once there are sources. Engine mode
    // yields to the tree while a preview is shown. In study mode the review arrows appear just
    // with a preview, and the last mode shows nothing.
    const std::vector<Row> rows = {
        {A, Z::none, false, false, false, {true, true, false, true}},
        {A, Z::none, true, true, true, {true, true, false, true}},
        {A, Z::tree, true, false, false, {true, true, false, true}},
        {A, Z::tree, true, true, false, {false, true, false, true}},
        {A, Z::engine, true, true, false, {true, false, false, true}},
        {A, Z::study, true, false, false, {true, false, true, true}},
        {A, Z::study, true, false, true, {false, false, true, true}},
        {E, Z::tree, true, true, false, {false, true, false, true}},
        {E, Z::tree, false, true, false, {true, false, false, true}},
        {E, Z::study, false, false, true, {true, false, false, true}},
        {E, Z::none, true, false, false, {true, false, false, true}},
        {S, Z::engine, false, false, false, {false, true, false, false}},
        {S, Z::study, false, false, false, {false, false, true, false}},
        {S, Z::none, false, true, false, {false, true, false, false}},
        {S, Z::study, true, false, true, {false, false, true, true}},
        {S, Z::engine, true, false, false, {true, false, false, true}},
        {N, Z::study, true, true, true, {}},
        {N, Z::none, false, false, false, {}},
    };
    // The row number in a failure message counts from 0.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(visibleArrows(r.mode, r.zone, r.previewShown, r.hasContinuations, r.studySources),
                  r.expected)
            << "row " << i;
    }
}

} // namespace
} // namespace corvane
