/*
 * Runs the pass that turns saved analysis records into move-class counts and opening metrics for
 * each side. A test builds a record, writes it as a JSON file into a temporary folder, and has the
 * pass find it by key through the globally installed cache directory hook. Which side played a ply
 * depends on the starting position, so several cases begin with Black to move. The last test goes
 * one level up and checks which files a whole report takes in for each scope.
 */
#include "core/analysis/CachedAnalysis.h"
#include "core/statistics/DashboardStats.h"
#include "support/TestSupport.h"

#include "StatsFixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::DashboardStats;
using MC = MoveClassification;

namespace {

// Equal default percentages make a move cost nothing, so a test spells out only the moves that
// matter.
struct Move {
    MC classification;
    double before = 50;
    double after = 50;
};

// Plies m1, "m1 m2", … each with its class and win percentages.
CachedAnalysis recordOf(const std::vector<Move>& moves, std::optional<std::int64_t> expected = std::nullopt,
                        std::optional<QString> startingFEN = std::nullopt) {
    CachedAnalysis record;
    QStringList path;
    // The path gains one token per ply, so entry i holds the i + 1 moves leading up to and
    // including its own.
    for (size_t i = 0; i < moves.size(); ++i) {
        path << QStringLiteral("m%1").arg(i + 1);
        MoveAnnotation annotation;
        annotation.classification = moves[i].classification;
        annotation.winPercentBefore = moves[i].before;
        annotation.winPercentAfter = moves[i].after;
        record.entries.push_back({path.join(u' '), annotation});
    }
    // Left empty, the count turns off the completeness check and the position leaves the starting
    // side to the caller's origin.
    record.expectedMoveCount = expected;
    record.startingFEN = std::move(startingFEN);
    return record;
}

class AnnotationPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The path is captured by value, so the hook holds no reference to the fixture. The hook
        // is global, which is why TearDown has to clear it before the folder goes away.
        const QString folder = dir.path();
        analysisCacheDirectory().install([folder] { return folder; });
    }
    void TearDown() override { analysisCacheDirectory().reset(); }

    QString store(const CachedAnalysis& record) {
        // Id128 gives 32 hexadecimal digits without braces or hyphens, the form the pass accepts
        // as a key.
        const QString key = QUuid::createUuid().toString(QUuid::Id128);
        QFile file(dir.filePath(key + QStringLiteral(".json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope on return, so the record is
        // complete before a test reads it.
        file.write(*record.toJson());
        return key;
    }

    // Starts from an empty pass each time, so counts from one call do not add to those of the
    // next.
    AnnotationPass passOf(const QString& key, QSet<Color> colors,
                          DocumentPly::Origin origin = DocumentPly::Origin::standard()) {
        AnnotationPass pass;
        accumulateCachedAnalysis(key, std::move(colors), origin, pass);
        return pass;
    }

    test::TempDir dir;
};

const QString blackToMove = QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 0");

TEST_F(AnnotationPassTest, OpeningMetricsPerSide) {
    // Index i is ply i + 1, so with the standard start White has the even indexes. Everything not
    // overwritten below stays a book move that costs nothing.
    std::vector<Move> moves(30, Move{MC::book});
    moves[6] = {MC::blunder, 60, 20};  // ply 7, White
    moves[8] = {MC::forced, 50, 40};   // ply 9, White
    moves[3] = {MC::good, 50, 45};     // ply 4, Black: never an error, ends its theory
    moves[5] = {MC::best, 40, 55};     // ply 6, Black: a gain
    moves[24] = {MC::mistake, 90, 10}; // ply 25, White: outside the window
    const QString key = store(recordOf(moves));
    const AnnotationPass pass = passOf(key, {Color::white, Color::black});

    const OpeningMetrics white = pass.metricsByKey[key][Color::white];
    // White loses 60 - 20 = 40 at ply 7 and 50 - 40 = 10 at ply 9. The 80 points lost at ply 25
    // fall outside the opening window.
    EXPECT_DOUBLE_EQ(white.openingEPLoss, 40 + 10);
    EXPECT_EQ(white.theoryExitPly, 7);
    EXPECT_EQ(white.firstMistakePly, 7);
    EXPECT_EQ(white.firstMistakeClassification, MC::blunder);

    const OpeningMetrics black = pass.metricsByKey[key][Color::black];
    // Gains count against losses: 50 - 45 = 5 and 40 - 55 = -15 give -10, so the total may be
    // negative.
    EXPECT_DOUBLE_EQ(black.openingEPLoss, 5 - 15);
    EXPECT_EQ(black.theoryExitPly, 4);
    EXPECT_FALSE(black.firstMistakePly);
    EXPECT_FALSE(black.firstMistakeClassification);

    // The distribution has no window, so the mistake at ply 25 is counted. White's 15 plies minus
    // the three changed ones leave 12 book moves.
    EXPECT_EQ(pass.distribution.white.value(MC::mistake), 1);
    EXPECT_EQ(pass.distribution.white.value(MC::book), 12);
    EXPECT_EQ(pass.distribution.whiteTotal() + pass.distribution.blackTotal(), 30);
    EXPECT_FALSE(pass.distribution.black.contains(MC::blunder));
}

TEST_F(AnnotationPassTest, EdgesOfOneRecord) {
    // All book, and a side without a move.
    const QString book = store(recordOf({{MC::book}, {MC::book}, {MC::book}}));
    AnnotationPass pass = passOf(book, {Color::white});
    // A side that stays in book has no exit ply, and a side that was not asked for gets no entry
    // at all.
    EXPECT_FALSE(pass.metricsByKey[book][Color::white].theoryExitPly);
    EXPECT_FALSE(pass.metricsByKey[book].contains(Color::black));
    const QString single = store(recordOf({{MC::best, 60, 50}}));
    // Black was asked for but made no move. It still gets an entry, with default metrics, which
    // differs from being absent.
    EXPECT_EQ(passOf(single, {Color::black}).metricsByKey[single][Color::black], OpeningMetrics{});

    // Stated count with a move missing: nothing at all; no count: used as it is.
    const QString partial = store(recordOf({{MC::best}, {MC::best}}, 3));
    pass = passOf(partial, {Color::white, Color::black});
    EXPECT_TRUE(pass.metricsByKey.isEmpty());
    EXPECT_TRUE(pass.distribution.white.isEmpty());
    const QString uncounted = store(recordOf({{MC::best}, {MC::best}}));
    EXPECT_EQ(passOf(uncounted, {Color::white}).distribution.whiteTotal(), 1);

    // The record's own start, full-move 0, puts Black on the odd plies.
    const QString fromFEN = store(recordOf({{MC::great}, {MC::best}, {MC::great}}, 3, blackToMove));
    // The caller passes the standard origin, but the record's own position takes precedence. Plies
    // 1 and 3 are then Black's, hence two great moves.
    pass = passOf(fromFEN, {Color::black});
    EXPECT_EQ(pass.distribution.black.value(MC::great), 2);
    EXPECT_EQ(pass.distribution.blackTotal(), 2);

    EXPECT_TRUE(passOf(book, {}).metricsByKey.isEmpty());

    // A file written again is read again.
    const QString key = store(recordOf({{MC::best}}));
    EXPECT_EQ(passOf(key, {Color::white}).distribution.white.value(MC::best), 1);
    QFile file(dir.filePath(key + QStringLiteral(".json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*recordOf({{MC::great}, {MC::best}, {MC::great}}).toJson());
    // Closing flushes the new content before the pass reads it.
    file.close();
    // The old content had one best move and no great one, so a remembered result would give 0
    // here.
    EXPECT_EQ(passOf(key, {Color::white}).distribution.white.value(MC::great), 2);
}

TEST_F(AnnotationPassTest, ReadsOnlyWhatItShould) {
    const QString good = store(recordOf({{MC::best}, {MC::best}}));
    // Hook unset: nothing is read.
    analysisCacheDirectory().reset();
    EXPECT_TRUE(passOf(good, {Color::white}).metricsByKey.isEmpty());
    // Called by hand to put the hook back, as the rest of the test needs the folder.
    SetUp();

    // Keys that could name another file are refused.
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    const QString inner = store(recordOf({{MC::best}}));
    QFile::rename(dir.filePath(inner + QStringLiteral(".json")), dir.filePath(QStringLiteral("sub/x.json")));
    QFile::copy(dir.filePath(good + QStringLiteral(".json")), dir.filePath(QStringLiteral("ABC.json")));
    for (const QString& key : {QStringLiteral("sub/x"), QStringLiteral("../evil"), QStringLiteral("ABC"),
                               good.toUpper(), good + u'0'})
        EXPECT_TRUE(passOf(key, {Color::white}).metricsByKey.isEmpty()) << key.toStdString();

    // A damaged file gives nothing and stays where it was.
    const QString damaged = QUuid::createUuid().toString(QUuid::Id128);
    const QString damagedPath = dir.filePath(damaged + QStringLiteral(".json"));
    {
        QFile file(damagedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"entries\": [");
    }
    EXPECT_TRUE(passOf(damaged, {Color::white}).metricsByKey.isEmpty());
    EXPECT_TRUE(QFile::exists(damagedPath));
    // The three are the good record, its ABC copy and the damaged file. The inner record was moved
    // into the subfolder, which this listing does not enter.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(AnnotationPassTest, ScopesDecideWhichFilesCount) {
    using test::statsGame;
    using test::statsRow;
    test::StatsInput input;
    LibraryGame game = statsGame(QStringLiteral("me"), QStringLiteral("x"));
    // The record carries no starting position of its own, so the one in the PGN must decide who
    // played each ply.
    game.pgn = QStringLiteral("[FEN \"%1\"]\n\n*").arg(blackToMove);
    game.analysisCacheKey = store(recordOf({{MC::great, 50, 40}, {MC::best, 50, 48}, {MC::great, 50, 30}}));
    input.add(game);
    const QString outside = store(recordOf({{MC::brilliant}, {MC::missed, 70, 60}}));
    const QString others = store(recordOf({{MC::best}}));
    input.rows = {statsRow(outside, QStringLiteral("me"), QStringLiteral("y")),
                  statsRow(others, QStringLiteral("p"), QStringLiteral("q"))};

    // The user plays White in the game, whose PGN starts with Black to move: the even plies.
    const Report mine = input.build({QStringLiteral("me")}, Scope::me, true);
    // White has only ply 2, a best move from 50 to 48, which gives both the single count and the
    // loss of 2.0.
    EXPECT_EQ(mine.classifications.white, (QHash<MC, qint64>{{MC::best, 1}}));
    EXPECT_TRUE(mine.classifications.black.isEmpty());
    EXPECT_DOUBLE_EQ(mine.globalOpeningEPLoss, 2.0); // the user's row outside the library is never read

    // Both colours: the game read once for both sides, each row's file once.
    const Report all = input.build({}, Scope::all, true);
    // White's two best moves come from the game's ply 2 and the second row; the brilliant one
    // comes from the first row.
    EXPECT_EQ(all.classifications.white, (QHash<MC, qint64>{{MC::best, 2}, {MC::brilliant, 1}}));
    EXPECT_EQ(all.classifications.black, (QHash<MC, qint64>{{MC::great, 2}, {MC::missed, 1}}));
    // Game: White 2, Black 30; first row: 0 and 10; second row: 0 and 0 (Black made no move).
    EXPECT_DOUBLE_EQ(all.globalOpeningEPLoss, 42.0 / 6);

    // With the last argument false the same input yields no classifications, and the average is 0
    // rather than a division by zero.
    const Report plain = input.build({}, Scope::all, false);
    EXPECT_TRUE(plain.classifications.white.isEmpty());
    EXPECT_EQ(plain.globalOpeningEPLoss, 0);
}

} // namespace
