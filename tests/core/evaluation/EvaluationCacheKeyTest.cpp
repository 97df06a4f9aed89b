/*
 * Checks how a position becomes the text under which its evaluation is stored, and what that
 * choice of key means for the SQLite cache. The first two tests compare keys made from a FEN text
 * and from a parsed position; the last stores and reads through a cache in a temporary folder to
 * show that positions reached at different move numbers share one row.
 */
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/evaluation/SQLiteEvaluationCache.h"

#include "chess/Position.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(EvaluationCacheKey, IsTheCanonicalFenAndTheHalfMoveClock) {
    struct Case {
        const char* fen;
        const char* key;
    };
    // The full-move number is dropped and runs of spaces shrink to one. A clock that is absent
    // counts as 0, while one that is present is copied as written, so 007 stays 007.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0"},
        // No black pawn can take on e3: the field is normalised.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0"},
        // A capture is possible: the field stays.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0"},
        {"8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k w - - 0"},
        {"8/8/8/8/8/8/8/K6k w - - 37 80", "8/8/8/8/8/8/8/K6k w - - 37"},
        {"8/8/8/8/8/8/8/K6k  w  -   - 37  80", "8/8/8/8/8/8/8/K6k w - - 37"},
        {"8/8/8/8/8/8/8/K6k w - - 007 1", "8/8/8/8/8/8/8/K6k w - - 007"},
        {"8/8/8/8/8/8/8/K6k w - - 12 999", "8/8/8/8/8/8/8/K6k w - - 12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluationCacheKey::make(QString(c.fen)), QString(c.key)) << c.fen;
}

TEST(EvaluationCacheKey, OfAPositionIsTheKeyOfItsFen) {
    const auto position =
        chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_TRUE(position);
    EXPECT_EQ(EvaluationCacheKey::make(*position),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0");
}

TEST(EvaluationCacheKey, PositionsDifferingOnlyInMoveNumberShareARow) {
    test::TempDir dir;
    SQLiteEvaluationCache cache(dir.filePath("positions.sqlite"));
    // The get waits for the store to finish, so the row counts read below include it.
    auto storeAt = [&](const char* fen) {
        const auto position = chess::Position::fromFen(fen);
        CachedEvaluation evaluation;
        evaluation.fenKey = EvaluationCacheKey::make(*position);
        evaluation.depth = 12;
        evaluation.multiPV = 1;
        evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
        cache.store(evaluation).get();
    };
    // Both keys end in "- 2", so the second store, with equal depth and lines, replaces the first
    // row. With a clock of 4 the key differs and a second row appears.
    storeAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    storeAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 17");
    EXPECT_EQ(cache.stats().get().positionCount, 1);
    storeAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 4 17");
    EXPECT_EQ(cache.stats().get().positionCount, 2);

    const auto later =
        chess::Position::fromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 40");
    EvaluationCaching& caching = cache;
    // Move 40 was not stored, but its key equals that of moves 3 and 17. The row of depth 12
    // satisfies a request for 10 and not one for 13.
    const auto hit = caching.read(*later, 10, 1).get();
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->depth, 12);
    EXPECT_FALSE(caching.read(*later, 13, 1).get());
}

} // namespace
} // namespace corvane
