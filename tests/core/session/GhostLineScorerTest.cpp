/*
 * Runs the line scorer against a real Stockfish process. A call to score() plays a line out,
 * returns the cached score of its final position or nothing, and in the latter case queues a
 * search; the cache is keyed by FEN. Results arrive through Qt's event loop, so the tests queue
 * requests first and then wait for a key to appear. They cover shared positions, unplayable lines,
 * the limit of the cache and the death of the engine during a search.
 */
#include "core/session/GhostLineScorer.h"

#include "chess/MoveGen.h"
#include "chess/San.h"
#include "concurrency/MainThread.h"
#include "core/engine/DriverTestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace corvane::test {
namespace {

EngineLine sans(QStringList moves) {
    return EngineLine{std::move(moves), std::nullopt, std::nullopt};
}

// Builds the key with the scorer's own positionAfter(), so it matches the cache. The result is
// dereferenced unchecked, so the moves must be playable.
QString fenAfter(const QStringList& moves) {
    return QString::fromStdString(
        GhostLineScorer::positionAfter(sans(moves), chess::Position::standard())->fen());
}

// The scorer on a real Stockfish, its results delivered through the event loop.
class Scorer : public DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        // Queued delivery means posted functions run only when the event loop does, so no result
        // can slip in between two statements of a test that does not wait.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
        useStockfish();
        makeDriver();
    }
    void TearDown() override {
        // The scorer refers to the driver, so it goes first; the poster is reset last and remains
        // installed while the driver is torn down.
        scorer_.reset();
        DriverFixture::TearDown();
        mainThreadPoster().reset();
    }
    // Replaces any earlier scorer, which makes references from previous calls dangle.
    GhostLineScorer& scorer(int depth = GhostLineScorer::searchDepth) {
        scorer_ = std::make_unique<GhostLineScorer>(*driver_, depth);
        return *scorer_;
    }
    // Only waits; the line must have been passed to score() beforehand or this runs into the
    // timeout.
    bool scored(const QStringList& moves, int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return scorer_->scores().contains(fenAfter(moves)); }, timeoutMs);
    }

    std::unique_ptr<GhostLineScorer> scorer_;
};

TEST_F(Scorer, OneSearchPerPositionWhateverTheLineOrTheNumberOfRequests) {
    GhostLineScorer& s = scorer();
    QSignalSpy started(&s, &GhostLineScorer::searchStarted);
    const chess::Position start = chess::Position::standard();
    // Both orders end in the same FEN: same pieces, Black to move, halfmove clock 3, move number
    // 2.
    const QStringList knightsFirst{"Nf3", "Nc6", "Nc3"};
    const QStringList knightsSwapped{"Nc3", "Nc6", "Nf3"};
    // The start position again, with other move counters: another position.
    const QStringList backAndForth{"Nf3", "Nf6", "Ng1", "Ng8"};

    EXPECT_FALSE(s.score(sans(knightsFirst), start));
    EXPECT_FALSE(s.score(sans(knightsFirst), start)) << "asked again before its search ended";
    EXPECT_FALSE(s.score(sans(knightsSwapped), start));
    EXPECT_FALSE(s.score(sans({}), start));
    EXPECT_FALSE(s.score(sans(backAndForth), start));
    // Five requests, three positions: the knights' position asked for three times, the start
    // position of the empty line, and the back-and-forth one, whose counters read 4 and 3.
    EXPECT_EQ(s.pendingCount(), 3);

    ASSERT_TRUE(scored(knightsFirst));
    ASSERT_TRUE(scored({}));
    ASSERT_TRUE(scored(backAndForth));
    EXPECT_EQ(started.count(), 3);
    EXPECT_EQ(s.pendingCount(), 0);
    EXPECT_FALSE(s.isRunning());

    const auto first = s.score(sans(knightsFirst), start);
    ASSERT_TRUE(first);
    EXPECT_EQ(s.score(sans(knightsSwapped), start), first);
    // Three plies were played, so Black is to move; the empty line below leaves White to move.
    EXPECT_FALSE(first->whiteToMove);
    EXPECT_TRUE(first->cp || first->mate);
    const auto empty = s.score(sans({}), start);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->whiteToMove);
    EXPECT_TRUE(s.scores().contains(QString::fromStdString(start.fen())));
    EXPECT_NE(fenAfter(backAndForth), QString::fromStdString(start.fen()));
    EXPECT_EQ(started.count(), 3) << "cached answers start nothing";
}

TEST_F(Scorer, ALineThatDoesNotPlayQueuesNothing) {
    GhostLineScorer& s = scorer();
    // In turn: a move White cannot make, text that is no move, an illegal reply, an empty reply
    // and a promotion out of reach. In the third and fourth e4 itself plays, yet the position
    // after it is not queued either.
    const QStringList lines[] = {{"e5"}, {"Zz9"}, {"e4", "e4"}, {"e4", ""}, {"e8=Q"}};
    for (const QStringList& line : lines)
        EXPECT_FALSE(s.score(sans(line), chess::Position::standard())) << line.join(u' ').toStdString();
    EXPECT_EQ(s.pendingCount(), 0);
    EXPECT_FALSE(s.isRunning());
}

TEST_F(Scorer, PastFiveHundredAndTwelveScoresTheNextOneEmptiesTheCache) {
    // Shallow searches: only the count matters here.
    GhostLineScorer& s = scorer(1);
    const chess::Position start = chess::Position::standard();
    // Three plies reach 514 distinct positions (transpositions counted once).
    std::vector<QStringList> lines;
    QSet<QString> seen;
    for (const chess::Move first : chess::legalMoves(start)) {
        const chess::Position p1 = start.after(first);
        for (const chess::Move second : chess::legalMoves(p1)) {
            const chess::Position p2 = p1.after(second);
            for (const chess::Move third : chess::legalMoves(p2)) {
                const QString fen = QString::fromStdString(p2.after(third).fen());
                // A repeated FEN would share one cache entry and leave the count below short. Once
                // 514 lines are found the loops run on without adding.
                if (lines.size() == 514 || seen.contains(fen))
                    continue;
                seen.insert(fen);
                // SAN depends on the position before the move, so each ply is written against its
                // own.
                lines.push_back({QString::fromStdString(chess::toSan(start, first)),
                                 QString::fromStdString(chess::toSan(p1, second)),
                                 QString::fromStdString(chess::toSan(p2, third))});
            }
        }
    }
    ASSERT_EQ(lines.size(), 514u);
    // Indices 0 to 511 fill the cache to exactly 512; the two lines left over probe the limit one
    // at a time.
    for (int i = 0; i < 512; ++i)
        s.score(sans(lines[i]), start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.scores().size() == 512; }, 300000));

    s.score(sans(lines[512]), start);
    ASSERT_TRUE(scored(lines[512]));
    EXPECT_EQ(s.scores().size(), 513) << "512 held: simply added";

    QSignalSpy changed(&s, &GhostLineScorer::scoresChanged);
    s.score(sans(lines[513]), start);
    ASSERT_TRUE(scored(lines[513]));
    EXPECT_EQ(s.scores().size(), 1) << "513 held: emptied first";
    // One score arrived but two signals came, as the cache was emptied on the way.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Scorer, AKilledEngineEndsTheSearchAndTheNextPositionIsSearched) {
    // Deep enough that the search is still running when the engine dies.
    GhostLineScorer& s = scorer(60);
    QSignalSpy started(&s, &GhostLineScorer::searchStarted);
    const chess::Position start = chess::Position::standard();
    s.score(sans({"e4"}), start);
    s.score(sans({"d4"}), start);
    // Waits for the driver's running job as well as the signal, so that the kill hits an actual
    // search.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1 && driver_->runningJobID(); }, 60000));
    const QString searched = started.at(0).at(0).toString();
    const int pid = driver_->processStatus().first;
    // kill() with 0 or a negative pid would signal a whole group of processes, possibly including
    // this test.
    ASSERT_GT(pid, 0);
    notePID();
    ::kill(pid, SIGKILL);

    ASSERT_TRUE(QTest::qWaitFor([&] { return s.scores().contains(searched); }, 60000))
        << "the stream ended with the engine";
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 2; }, 60000));
    // The interrupted position got its entry and is not searched again; the queue moves on to the
    // other one.
    EXPECT_NE(started.at(1).at(0).toString(), searched);
    // The search now running still counts as pending.
    EXPECT_EQ(s.pendingCount(), 1);
}

} // namespace
} // namespace corvane::test
