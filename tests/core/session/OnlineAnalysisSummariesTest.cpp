/*
 * Covers the passes that fill a batch queue with summaries of online games whose analyses are
 * already stored. A pass skips games the queue has marked as analysed; for the others it takes the
 * cache key from the key store, or parses the PGN to compute and keep one, then looks for an
 * analysis under that key. A complete analysis is published with its accuracy and special counts,
 * a partial one as counts of moves. The tests prepare the cache, index and queue, run a pass, then
 * read its report and the queue.
 */
#include "core/session/OnlineAnalysisSummaries.h"

#include "concurrency/MainThread.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

using Report = OnlineAnalysisSummaries::PassReport;

// The id is not part of the PGN, so games built with the same moves have the same text, from which
// the cache key is computed. Pass different moves when a test needs separate analyses.
OnlineGame onlineGame(const QString& id, const QString& moves = QStringLiteral("1. e4 e5 2. Nf3 Nc6 *")) {
    OnlineGame game;
    game.id = id;
    game.white = QStringLiteral("W");
    game.black = QStringLiteral("B");
    game.pgn = pgnGame(QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("?"), {}, moves);
    return game;
}

QString keyOf(const OnlineGame& game) {
    return AnalysisCache::cacheKey(*PGNDocumentImporter::parse(game.pgn));
}

// Stores an analysis of the game's main line: its first `count` moves (all
// when negative), the first move brilliant when asked.
QString storeAnalysis(const OnlineGame& game, qsizetype count = -1, bool brilliantFirst = false) {
    const auto document = PGNDocumentImporter::parse(game.pgn);
    QHash<QUuid, MoveAnnotation> annotations;
    for (const auto& node : document->mainLine()) {
        // Tested before the insertion, so a count of 3 stops at the fourth move with three
        // annotations in the map.
        if (count >= 0 && annotations.size() == count)
            break;
        MoveAnnotation annotation;
        annotation.classification = brilliantFirst && annotations.isEmpty() ? MoveClassification::brilliant
                                                                            : MoveClassification::best;
        annotation.accuracy = 75;
        annotations.insert(node->id(), annotation);
    }
    // One more win percentage than there are moves, so 5 for the default game of 4. The list
    // covers the whole main line even when the annotations stop early.
    AnalysisCache::save(annotations, std::vector<double>(document->mainLine().size() + 1, 50.0), *document);
    return AnalysisCache::cacheKey(*document);
}

class OnlineAnalysisSummariesTest : public testing::Test {
  protected:
    void SetUp() override {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        // The cache and the index are reached through static calls rather than fixture members, so
        // they are cleared here to keep one test's analyses out of the next.
        AnalysisCache::deleteAllResults();
        AnalysisIndex::reset();
    }
    void TearDown() override {
        // Runs what is still queued while the fixture's members exist; run later, a queued
        // function could touch destroyed objects.
        QCoreApplication::processEvents();
        mainThreadPoster().reset();
    }

    Report run(const QList<OnlineGame>& games) {
        // Connected before start, so that the signal is seen however early it comes. The wait
        // below uses EXPECT because ASSERT cannot be used in a function that returns a value; a
        // timeout gives a default report.
        QSignalSpy finished(&summaries, &OnlineAnalysisSummaries::passFinished);
        summaries.start(games);
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        return finished.isEmpty() ? Report{} : finished.front().front().value<Report>();
    }

    TempDir dir;
    ScopedDataFolder dataFolder{dir.filePath(QStringLiteral("Corvane"))};
    BatchAnalysisQueue queue;
    OnlineCacheKeyStore keys{dir.filePath(QStringLiteral("onlineCacheKeys.json"))};
    // Holds pointers to the queue and the key store, so it is declared after them and destroyed
    // before them.
    OnlineAnalysisSummaries summaries{&queue, &keys};
};

TEST_F(OnlineAnalysisSummariesTest, NothingToDoWritesNothing) {
    QSignalSpy status(&queue, &BatchAnalysisQueue::statusChanged);
    EXPECT_EQ(run({}).parses, 0);

    queue.markAnalyzed({QStringLiteral("a"), QStringLiteral("b")});
    // Drops what markAnalyzed itself emitted, so that the final check sees the pass alone.
    status.clear();
    storeAnalysis(onlineGame(QStringLiteral("a")));
    const Report report = run({onlineGame(QStringLiteral("a")), onlineGame(QStringLiteral("b"))});
    EXPECT_EQ(report.parses, 0) << "analysed games are skipped before parsing";
    EXPECT_EQ(report.summaries, 0);
    EXPECT_TRUE(status.isEmpty());
    EXPECT_TRUE(keys.keys().isEmpty());
    EXPECT_FALSE(keys.isSavePending());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("onlineCacheKeys.json"))));
}

TEST_F(OnlineAnalysisSummariesTest, AGameWithoutAnalysisKeepsItsKeyOnly) {
    const OnlineGame game = onlineGame(QStringLiteral("lichess:abc"));
    QSignalSpy status(&queue, &BatchAnalysisQueue::statusChanged);
    OnlineGame broken = onlineGame(QStringLiteral("broken"));
    broken.pgn = QStringLiteral("pas une partie");
    const Report report = run({game, broken});
    EXPECT_EQ(report.summaries, 0);
    // The key is kept even with no analysis found: the next pass can look again without parsing.
    EXPECT_EQ(keys.keys().value(game.id), keyOf(game));
    EXPECT_FALSE(keys.keys().contains(broken.id)) << "a text that does not parse has no key";
    EXPECT_TRUE(keys.isSavePending());
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(queue.rowState(game.id).kind, BatchAnalysisQueue::RowState::Kind::none);
}

TEST_F(OnlineAnalysisSummariesTest, APartialAnalysisIsRecordedWithItsCounts) {
    const OnlineGame game = onlineGame(QStringLiteral("p"));
    storeAnalysis(game, 3);
    run({game});
    ASSERT_TRUE(queue.partialBySourceID().contains(game.id));
    EXPECT_EQ(queue.partialBySourceID().value(game.id), (AnalysisCache::PartialCoverage{3, 4}));
    EXPECT_FALSE(queue.analyzedSourceIDs().contains(game.id));

    // Looked at again by the next pass, through its stored key this time.
    EXPECT_EQ(run({game}).parses, 0);
}

TEST_F(OnlineAnalysisSummariesTest, ACompleteAnalysisTakesTheIndexEntryOverTheFile) {
    const OnlineGame indexed = onlineGame(QStringLiteral("indexed"));
    const OnlineGame plain = onlineGame(QStringLiteral("plain"), QStringLiteral("1. d4 d5 2. c4 *"));
    const OnlineGame special = onlineGame(QStringLiteral("special"), QStringLiteral("1. c4 e5 *"));
    // The index tells another story than the file: only the index is read.
    AnalysisIndex::update(storeAnalysis(indexed), 91.5, 42.0, 0, 0);
    // storeAnalysis runs first, as the argument, so the removal comes after the save. With no
    // index entry left, the summary has to be computed from the result file.
    AnalysisIndex::remove(storeAnalysis(plain));
    AnalysisIndex::remove(storeAnalysis(special, -1, true));
    // Old values for the pass to overturn: the 0 and 0 of the index must erase these counts, and a
    // complete analysis must clear the partial record set on the next line.
    queue.setSpecialCounts(indexed.id, AnalysisCache::SpecialCounts{2, 1});
    queue.recordPartial(plain.id, 1, 3);

    const Report report = run({indexed, plain, special});
    EXPECT_EQ(report.summaries, 3);
    for (const QString& id : {indexed.id, plain.id, special.id}) {
        EXPECT_TRUE(queue.analyzedSourceIDs().contains(id)) << id.toStdString();
        EXPECT_FALSE(queue.partialBySourceID().contains(id)) << id.toStdString();
    }
    EXPECT_EQ(queue.accuracyBySourceID().value(indexed.id), (BatchAnalysisQueue::AccuracyPair{91.5, 42.0}));
    EXPECT_FALSE(queue.specialCountsBySourceID().contains(indexed.id)) << "0 and 0 remove the entry";

    ASSERT_TRUE(queue.accuracyBySourceID().contains(plain.id));
    EXPECT_NEAR(queue.accuracyBySourceID().value(plain.id).white, 75, 0.5);
    EXPECT_NEAR(queue.accuracyBySourceID().value(plain.id).black, 75, 0.5);
    EXPECT_FALSE(queue.specialCountsBySourceID().contains(plain.id));
    // The brilliant first move is White's, hence 1 for White and 0 for Black.
    EXPECT_EQ(queue.specialCountsBySourceID().value(special.id), (AnalysisCache::SpecialCounts{1, 0}));

    // Published once: a later pass skips them all.
    QSignalSpy status(&queue, &BatchAnalysisQueue::statusChanged);
    EXPECT_EQ(run({indexed, plain, special}).summaries, 0);
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(OnlineAnalysisSummariesTest, AnUndecodableFileMarksTheGameAndKeepsItsOldAccuracy) {
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    QFile file(AnalysisCache::resultPath(key));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    const OnlineAnalysisSummaries::Summary summary =
        OnlineAnalysisSummaries::summaryOf(QStringLiteral("g"), key);
    EXPECT_FALSE(summary.accuracy);
    EXPECT_FALSE(summary.specialCounts);

    queue.setAccuracy(QStringLiteral("g"), {60, 70});
    queue.setSpecialCounts(QStringLiteral("g"), AnalysisCache::SpecialCounts{1, 1});
    // An absent accuracy leaves the old 60 and 70 in place, while absent special counts erase the
    // old entry. The game is marked as analysed all the same.
    OnlineAnalysisSummaries::publish(queue, {summary});
    EXPECT_TRUE(queue.analyzedSourceIDs().contains(QStringLiteral("g")));
    EXPECT_EQ(queue.accuracyBySourceID().value(QStringLiteral("g")),
              (BatchAnalysisQueue::AccuracyPair{60, 70}));
    EXPECT_FALSE(queue.specialCountsBySourceID().contains(QStringLiteral("g")));
}

TEST_F(OnlineAnalysisSummariesTest, ParsingGivesWayEveryTenParsesAndPassesOverlap) {
    QList<OnlineGame> games;
    for (int i = 0; i < 25; ++i)
        games << onlineGame(QStringLiteral("g%1").arg(i));
    QSignalSpy finished(&summaries, &OnlineAnalysisSummaries::passFinished);
    summaries.start(games);
    // Started before the first pass has stored its keys, so these ten games are parsed by both
    // passes.
    summaries.start(games.mid(0, 10));
    EXPECT_EQ(summaries.runningPasses(), 2);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(summaries.runningPasses(), 0);
    QList<Report> reports{finished[0][0].value<Report>(), finished[1][0].value<Report>()};
    // The passes may finish in either order, so the larger one is put first.
    std::sort(reports.begin(), reports.end(),
              [](const Report& a, const Report& b) { return a.parses > b.parses; });
    EXPECT_EQ(reports[0].parses, 25);
    // A yield follows each tenth parse: after 10 and 20 of 25, and in the smaller pass after the
    // tenth even though no game is left.
    EXPECT_EQ(reports[0].yields, 2);
    EXPECT_EQ(reports[1].parses, 10);
    EXPECT_EQ(reports[1].yields, 1);
    EXPECT_EQ(keys.keys().size(), 25);

    // Stored keys spare the parses.
    const Report again = run(games);
    EXPECT_EQ(again.parses, 0);
    EXPECT_EQ(again.yields, 0);
}

} // namespace
