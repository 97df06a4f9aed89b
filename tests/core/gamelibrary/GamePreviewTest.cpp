/*
 * Checks what a preview shows for a game's PGN text: the last position, its caption and last move
 * and, when a stored analysis covers the whole game, a breakdown by move class and a curve. The
 * loader takes an id, the text and optionally a function that reads files, which the tests use to
 * simulate a missing record or to count reads. Stored records are written at the path derived from
 * the parsed game's cache key, where the loader looks for them.
 */
#include "core/gamelibrary/GamePreview.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/pgn/PGNDocumentImporter.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Each tag in extraTags must end with a newline, because the newline added after them makes the
// blank line that separates tags from moves.
QString pgnOf(const QString& moves, const QString& extraTags = {}) {
    return QStringLiteral("[White \"Blanc\"]\n[Black \"Noir\"]\n[Result \"*\"]\n") + extraTags +
           QStringLiteral("\n") + moves + QStringLiteral(" *\n");
}

TEST(GamePreviewLoader, CaptionCountsFullMovesAndMarksTheLastOne) {
    struct Case {
        QString moves;
        QString caption;
        std::optional<std::pair<int, int>> last;
    };
    // Squares run from a1 = 0 to h8 = 63, rank by rank, so e2 to e4 is 12 to 28. A started move
    // counts as a full one: three plies give 2 coups.
    const std::vector<Case> cases{
        {"1. e4", "Position finale — 1 coup", std::pair{12, 28}},
        {"1. e4 e5", "Position finale — 1 coup", std::pair{52, 36}},
        {"1. e4 e5 2. Nf3", "Position finale — 2 coups", std::pair{6, 21}},
        {"", "Position de départ", std::nullopt},
    };
    for (const Case& c : cases) {
        // The reader finds no file, so neither breakdown nor curve may appear.
        const auto preview =
            GamePreviewLoader::load("id", pgnOf(c.moves), [](const QString&) { return std::nullopt; });
        ASSERT_TRUE(preview) << c.moves.toStdString();
        EXPECT_EQ(preview->apercu.id, "id");
        EXPECT_EQ(preview->apercu.libelle, c.caption);
        EXPECT_EQ(preview->apercu.dernierCoup.has_value(), c.last.has_value());
        if (c.last) {
            EXPECT_EQ(preview->apercu.dernierCoup->from, c.last->first);
            EXPECT_EQ(preview->apercu.dernierCoup->to, c.last->second);
        }
        EXPECT_FALSE(preview->breakdown);
        EXPECT_FALSE(preview->curve);
    }
    // 41 plies: 21 moves.
    QString longGame;
    const QStringList knights{"Nf3", "Nf6", "Ng1", "Ng8"};
    // The knights go out and back every four plies, so the moves stay legal at any length. The
    // last ply is White's 21st move: (41 + 1) / 2 = 21.
    for (int ply = 0; ply < 41; ++ply)
        longGame += (ply % 2 == 0 ? QString::number(ply / 2 + 1) + ". " : QString()) + knights[ply % 4] + " ";
    EXPECT_EQ(GamePreviewLoader::load("id", pgnOf(longGame))->apercu.libelle, "Position finale — 21 coups");

    // A set-up position without moves is its own start.
    const QString fen = "8/8/8/4k3/8/8/8/4K2R w K - 0 1";
    const auto setup = GamePreviewLoader::load("id", pgnOf("", "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n"));
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->apercu.libelle, "Position de départ");
    EXPECT_EQ(QString::fromStdString(setup->apercu.position.fen()), fen);

    // Text that does not parse gives no preview at all, not a starting position.
    EXPECT_FALSE(GamePreviewLoader::load("id", "[White \"x\"\n1. Zz9 {"));
}

class StoredRecord : public ::testing::Test {
  protected:
    // pgn must stay declared before path, whose initialiser parses it.
    const QString pgn = pgnOf("1. e4 e5 2. Nf3 Nc6");
    QString path = AnalysisCache::resultPath(AnalysisCache::cacheKey(*PGNDocumentImporter::parse(pgn)));

    // The record lies at the cache's own path, so it is removed after each test.
    void TearDown() override { QFile::remove(path); }
    void write(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Each entry is keyed by the moves up to it: "e4", then "e4 e5", and so on. analysed can be at
    // most 4, the length of both lists.
    static CachedAnalysis record(int analysed, std::vector<double> history) {
        const QStringList sans{"e4", "e5", "Nf3", "Nc6"};
        const std::vector<MoveClassification> classes{MoveClassification::best, MoveClassification::blunder,
                                                      MoveClassification::best, MoveClassification::good};
        std::vector<CachedAnalysis::CachedEntry> entries;
        for (int i = 0; i < analysed; ++i) {
            MoveAnnotation annotation;
            annotation.classification = classes[std::size_t(i)];
            entries.push_back({sans.mid(0, i + 1).join(' '), annotation});
        }
        return CachedAnalysis(entries, std::move(history), 4, std::nullopt);
    }
};

TEST_F(StoredRecord, OnlyACompleteRecordGivesTheBreakdownAndCurve) {
    int reads = 0;
    const auto counting = [&reads](const QString& file) {
        ++reads;
        return GamePreviewLoader::readWholeFile(file);
    };
    // Complete.
    write(*record(4, {50, 55, 40, 60, 58}).toJson());
    auto preview = GamePreviewLoader::load("g", pgn, counting);
    ASSERT_TRUE(preview && preview->breakdown && preview->curve);
    // One read has to serve both the breakdown and the curve.
    EXPECT_EQ(reads, 1);
    // The pairs count White first, then Black: e4 and Nf3 are best, e5 is the blunder and Nc6 is
    // good. Four plies come with five curve values, one more for the start.
    EXPECT_EQ(preview->breakdown->count(MoveClassification::best), std::make_pair(2, 0));
    EXPECT_EQ(preview->breakdown->count(MoveClassification::blunder), std::make_pair(0, 1));
    EXPECT_EQ(preview->breakdown->count(MoveClassification::good), std::make_pair(0, 1));
    EXPECT_EQ(*preview->curve, (std::vector<double>{50, 55, 40, 60, 58}));

    // A one-value history is still read; the pane draws no curve from it.
    write(*record(4, {50}).toJson());
    EXPECT_EQ(GamePreviewLoader::load("g", pgn)->curve->size(), 1u);

    // Incomplete, undecodable or missing: neither.
    for (const QByteArray& bytes : {*record(3, {50, 55, 40, 60}).toJson(), QByteArray("{not json")}) {
        write(bytes);
        preview = GamePreviewLoader::load("g", pgn);
        ASSERT_TRUE(preview);
        // With three of four moves analysed, or with bytes that do not decode, the position and
        // caption still load.
        EXPECT_FALSE(preview->breakdown);
        EXPECT_FALSE(preview->curve);
        EXPECT_EQ(preview->apercu.libelle, "Position finale — 2 coups");
    }
    QFile::remove(path);
    EXPECT_FALSE(GamePreviewLoader::load("g", pgn)->breakdown);
}

} // namespace
} // namespace corvane
