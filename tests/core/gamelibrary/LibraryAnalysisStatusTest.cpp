/*
 * Checks how analysis results on disk are tied back to library games. The first tests drive
 * LibraryAnalysisStatus: a refresh finds a cache key for the listed games, reads the results
 * behind the keys and publishes sets and maps by game id under a growing revision, remembering the
 * keys in a JSON file. The later ones drive GameLibrary::reconcileAnalysisKeys, which rewrites the
 * keys the games themselves hold. Results go through the static AnalysisCache folder, which the
 * fixture empties before a test, while the key file and the library sit in a temporary folder.
 */
#include "core/gamelibrary/LibraryAnalysisStatus.h"

#include "LibraryTestSupport.h"
#include "concurrency/MainThread.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// The players are fixed, so two games built from the same moves differ by id and not by text. The
// appended " *" is the PGN mark for an unfinished game.
QString pgnOf(const QString& moves) {
    return pgnText(QStringLiteral("W"), QStringLiteral("B"), {}, moves + QStringLiteral(" *"));
}

// Without a key the code under test has to derive one by parsing the PGN; with one, the game
// claims that result whether or not it exists.
LibraryGame gameWith(const QString& moves, std::optional<QString> key = std::nullopt) {
    LibraryGame game = libraryGame(QStringLiteral("W"), QStringLiteral("B"), std::nullopt, pgnOf(moves));
    game.analysisCacheKey = std::move(key);
    return game;
}

// Stores an analysis of the game's main line, of its first `count` moves (all by default).
QString storeAnalysis(const QString& pgn, qsizetype count = -1,
                      MoveClassification classification = MoveClassification::best) {
    // The document is used unchecked, so the text passed in must parse.
    const auto document = PGNDocumentImporter::parse(pgn);
    QHash<QUuid, MoveAnnotation> annotations;
    for (const auto& node : document->mainLine()) {
        // The map's size doubles as the counter of moves done. A negative count switches the limit
        // off, and a count below the line's length leaves a partial analysis: 1 of the 3 moves of
        // "1. c4 e5 2. Nc3" is later read back as {1, 3}.
        if (count >= 0 && annotations.size() == count)
            break;
        MoveAnnotation annotation;
        annotation.classification = classification;
        annotation.accuracy = 75;
        annotations.insert(node->id(), annotation);
    }
    // One value more than there are moves, since the starting position has its own: three moves
    // give four values.
    std::vector<double> history(document->mainLine().size() + 1, 50.0);
    AnalysisCache::save(annotations, history, *document);
    return AnalysisCache::cacheKey(*document);
}

// A result file under any name, complete over the line when asked.
void writeResult(const QString& name, const QStringList& line, bool complete = true) {
    // Entries are named by the whole path from the start, so e4 e5 Nf3 gives "e4", "e4 e5" and "e4
    // e5 Nf3". An incomplete record comes from expecting one move more than it has entries, for
    // example 4 expected against 3 present.
    CachedAnalysis record;
    QStringList path;
    for (const QString& san : line) {
        path << san;
        record.entries.push_back({path.join(u' '), MoveAnnotation{}});
    }
    record.expectedMoveCount = line.size() + (complete ? 0 : 1);
    record.evalHistory = std::vector<double>(line.size() + 1, 50.0);
    QFile file(QDir(AnalysisCache::folder()).filePath(name));
    // A fatal assertion only leaves this helper; the calling test goes on and fails on its own
    // checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*record.toJson());
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    // A file that can't be opened reads as an empty object, so a missing key file shows up as a
    // failed comparison.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

class LibraryAnalysisStatusTest : public testing::Test {
  protected:
    // Results are kept outside the test's temporary folder, so those of an earlier test would
    // otherwise be found as matches or orphans here.
    void SetUp() override { AnalysisCache::deleteAllResults(); }
    // One test puts a queue in place of the main thread; the reset keeps it from holding back the
    // jobs of the next test.
    void TearDown() override { mainThreadPoster().reset(); }
    QString keysPath() const { return dir.filePath(QStringLiteral("analysisStatusKeys.json")); }

    TempDir dir;
};

// An empty list is still a full pass: it raises the revision and writes a key file with no pairs.
// No queue is installed here, so the outcome can be checked right after the call.
TEST_F(LibraryAnalysisStatusTest, EmptyListPublishesEmptyState) {
    LibraryAnalysisStatus status(keysPath());
    QSignalSpy revision(&status, &LibraryAnalysisStatus::revisionChanged);
    status.refresh({});
    EXPECT_EQ(status.revision(), 1);
    EXPECT_EQ(revision.count(), 1);
    EXPECT_TRUE(status.analyzedGameIDs().isEmpty());
    EXPECT_EQ(readJson(keysPath()), (QJsonObject{{"cacheVersion", "v46"}, {"keys", QJsonArray()}}));
}

TEST_F(LibraryAnalysisStatusTest, RefreshReadsEachGamesAnalysis) {
    const LibraryGame keyless = gameWith(QStringLiteral("1. e4 e5 2. Nf3"));
    const QString keylessKey = storeAnalysis(keyless.pgn);
    const LibraryGame special = gameWith(QStringLiteral("1. d4 d5"));
    const QString specialKey = storeAnalysis(special.pgn, -1, MoveClassification::brilliant);
    const LibraryGame partial = gameWith(QStringLiteral("1. c4 e5 2. Nc3"));
    const QString partialKey = storeAnalysis(partial.pgn, 1);
    // Same moves as the game analysed just above, but a different id and a key of its own. Only
    // this one is passed to refresh, so the coverage {1, 3} must come through the stored key.
    const LibraryGame stored = gameWith(QStringLiteral("1. c4 e5 2. Nc3"), partialKey);
    AnalysisIndex::remove(specialKey); // an index miss: the numbers come from the file

    LibraryAnalysisStatus status(keysPath());
    status.refresh({keyless, special, stored});
    // The game with 1 of 3 moves analysed is missing here: a result counts as analysed only when
    // it covers the line, otherwise it goes to the partial map.
    EXPECT_EQ(status.analyzedGameIDs(), (QSet<QUuid>{keyless.id(), special.id()}));
    EXPECT_EQ(status.partialByGameID(),
              (QHash<QUuid, AnalysisCache::PartialCoverage>{{stored.id(), {1, 3}}}));
    EXPECT_GT(status.accuracyByGameID().value(special.id()).white, 0);
    EXPECT_TRUE(status.accuracyByGameID().contains(keyless.id()));
    EXPECT_EQ(status.specialCountsByGameID(),
              (QHash<QUuid, AnalysisCache::SpecialCounts>{{special.id(), {2, 0}}}))
        << "no entry without brilliant or excellent moves";

    const QJsonObject file = readJson(keysPath());
    EXPECT_EQ(file["cacheVersion"].toString(), QStringLiteral("v46"));
    const QJsonArray flat = file["keys"].toArray();
    // Ids and keys alternate in one flat array, so three games make six elements. The fatal check
    // also keeps the i + 1 reads below inside the array.
    ASSERT_EQ(flat.size(), 6);
    QHash<QString, QString> keys;
    for (qsizetype i = 0; i < flat.size(); i += 2)
        keys.insert(flat[i].toString(), flat[i + 1].toString());
    EXPECT_EQ(keys.value(keyless.id().toString(QUuid::WithoutBraces).toUpper()), keylessKey);
    EXPECT_FALSE(keys.contains(keyless.id().toString(QUuid::WithoutBraces))) << "upper-case ids";

    // A new status reads the remembered keys; a foreign version is ignored.
    const QString wrong = QStringLiteral("0123456789abcdef0123456789abcdef");
    for (const char* version : {"v46", "v45"}) {
        QFile out(keysPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(
                      QJsonObject{
                          {"cacheVersion", version},
                          {"keys", QJsonArray{keyless.id().toString(QUuid::WithoutBraces).toUpper(), wrong}}})
                      .toJson());
        out.close();
        LibraryAnalysisStatus again(keysPath());
        again.refresh({keyless});
        EXPECT_EQ(again.analyzedGameIDs().contains(keyless.id()), QByteArray(version) == "v45")
            << version << ": a remembered key spares the parse";
    }
}

// With the queue installed, refresh only posts its job, and nothing is published until the queue
// is drained. The games carry made-up keys, so no PGN has to be parsed and no result is found.
TEST_F(LibraryAnalysisStatusTest, TheJobYieldsAndOnlyTheLastRefreshPublishes) {
    installQueuedMainThreadForTests();
    QList<LibraryGame> games;
    for (int i = 0; i < 160; ++i)
        games.append(gameWith(QStringLiteral("1. e4"), QStringLiteral("key%1").arg(i)));
    LibraryAnalysisStatus status(keysPath());
    status.refresh(games);
    EXPECT_EQ(status.revision(), 0) << "the job runs later";
    EXPECT_EQ(drainMainThread(), 3) << "a start and two yields";
    EXPECT_EQ(status.revision(), 1);
    EXPECT_EQ(status.cacheKeyByGameID().size(), 160);

    // Two refreshes are waiting at once, yet the revision moves by one, from 1 to 2, and the two
    // keys left are those of the second list.
    status.refresh(games.mid(0, 1));
    status.refresh(games.mid(0, 2));
    drainMainThread();
    EXPECT_EQ(status.revision(), 2);
    EXPECT_EQ(status.cacheKeyByGameID().size(), 2) << "keys of games no longer listed are dropped";

    // A status gone before its job ran publishes nothing.
    auto doomed = std::make_unique<LibraryAnalysisStatus>(keysPath());
    // The earlier refreshes wrote this file. With it gone, its presence at the end could only come
    // from the destroyed status.
    QFile::remove(keysPath());
    doomed->refresh(games);
    doomed.reset();
    drainMainThread();
    EXPECT_FALSE(QFile::exists(keysPath()));
}

TEST_F(LibraryAnalysisStatusTest, EqualPublicationsNotifyThroughRevisionOnly) {
    const LibraryGame complete = gameWith(QStringLiteral("1. e4 c5"));
    const LibraryGame partial = gameWith(QStringLiteral("1. e4 c6 2. d4"));
    // The two games above only lend their text to storeAnalysis; these copies, with ids of their
    // own, carry the resulting keys, as the pass over known keys requires.
    const LibraryGame keyed[] = {
        gameWith(QStringLiteral("1. e4 c5"), storeAnalysis(complete.pgn, -1, MoveClassification::excellent)),
        gameWith(QStringLiteral("1. e4 c6 2. d4"), storeAnalysis(partial.pgn, 2))};
    LibraryAnalysisStatus status(keysPath());
    QSignalSpy partialSpy(&status, &LibraryAnalysisStatus::partialByGameIDChanged);
    QSignalSpy analyzed(&status, &LibraryAnalysisStatus::analyzedGameIDsChanged);
    QSignalSpy specials(&status, &LibraryAnalysisStatus::specialCountsByGameIDChanged);
    QSignalSpy accuracy(&status, &LibraryAnalysisStatus::accuracyByGameIDChanged);
    QSignalSpy revision(&status, &LibraryAnalysisStatus::revisionChanged);
    // The second round publishes the same values. The signals for partial coverage, analysed ids
    // and special counts stay silent then, while accuracy and revision are signalled again, hence
    // the counts of 1 and 2 below.
    for (int i = 0; i < 2; ++i)
        status.refreshFromKnownKeys({keyed[0], keyed[1]});
    EXPECT_EQ(partialSpy.count(), 1);
    EXPECT_EQ(analyzed.count(), 1);
    EXPECT_EQ(specials.count(), 1);
    EXPECT_EQ(accuracy.count(), 2);
    EXPECT_EQ(revision.count(), 2);
    // The second number counts excellent moves, of both sides together: both moves of 1. e4 c5
    // were stored as such.
    EXPECT_EQ(status.specialCountsByGameID().value(keyed[0].id()), (AnalysisCache::SpecialCounts{0, 2}));
    EXPECT_FALSE(QFile::exists(keysPath())) << "the quick pass writes no keys";
}

TEST_F(LibraryAnalysisStatusTest, RecoverCacheKeysMatchesCompleteResultsByMoves) {
    const QStringList line{"e4", "e5", "Nf3"};
    // Two results hold the same line, and "bbb" is written first. The expected match is "aaa", so
    // the choice follows the names and not the order of writing.
    writeResult("bbb.json", line);
    writeResult("aaa.json", line);
    // Each of the next three files would fit one of the games below but must be passed over: a
    // name starting with a dot, an extension in capitals, and a result short of its expected
    // moves. Their keys are in the set, so it is not the key filter that drops them.
    writeResult(".x.json", {"d4"});
    writeResult("A.JSON", {"c4"});
    writeResult("inc.json", {"g3"}, false);
    const QSet<QString> keys{"aaa", "bbb", ".x", "A", "inc"};

    struct Case {
        const char* moves;
        std::optional<QString> key;
    };
    // Only the exact line matches. A game that stops earlier, runs on by one move or differs at
    // one move gets no key, and neither does a game without moves.
    const Case cases[] = {
        {"1. e4 e5 2. Nf3", QStringLiteral("aaa")},
        {"1. e4 e5", std::nullopt},
        {"1. e4 e5 2. Nf3 Nc6", std::nullopt},
        {"1. e4 e6 2. Nf3", std::nullopt},
        {"", std::nullopt},
        {"1. d4", std::nullopt},
        {"1. c4", std::nullopt},
        {"1. g3", std::nullopt},
    };
    QList<std::pair<QUuid, QString>> games;
    for (const Case& c : cases)
        games.append({QUuid::createUuid(), pgnOf(QString::fromLatin1(c.moves))});
    const auto found = LibraryAnalysisStatus::recoverCacheKeys(games, keys);
    for (qsizetype i = 0; i < games.size(); ++i) {
        const auto it = found.constFind(games[i].first);
        // A game without a match has no entry in the returned hash, which is turned into nullopt
        // to compare with the table.
        EXPECT_EQ(it == found.cend() ? std::nullopt : std::optional<QString>(*it), cases[i].key)
            << cases[i].moves;
    }
    EXPECT_TRUE(LibraryAnalysisStatus::recoverCacheKeys(games, {}).isEmpty());
    // The key set limits which files may match: with "aaa" left out, the one matching game falls
    // back to "bbb".
    EXPECT_TRUE(LibraryAnalysisStatus::recoverCacheKeys(games, {"bbb"}).size() == 1);
}

class ReconcileAnalysisKeysTest : public LibraryAnalysisStatusTest {
  protected:
    QString signaturePath() const {
        return library.folder() + QStringLiteral("/analysisOrphanSignature.txt");
    }
    // Gives the key the library should work out by itself from the same text. The text must parse,
    // as the result is dereferenced directly.
    QString derivedKey(const QString& pgn) const {
        return AnalysisCache::cacheKey(*PGNDocumentImporter::parse(pgn));
    }
    // The library keeps the signature in memory after the file is removed. A file found later was
    // therefore written by the reconcile call under test.
    void setSignature(const QString& text) {
        library.storeOrphanSignature(text);
        QFile::remove(signaturePath());
    }

    GameLibrary library{dir.filePath(QStringLiteral("Library"))};
};

// The keyless game gets its derived key even though no result is stored for it. The keyed one
// points to nothing either, but without orphans it is left alone and no signature is kept.
TEST_F(ReconcileAnalysisKeysTest, WithoutOrphansOnlyKeylessGamesAreLookedAt) {
    const LibraryGame keyless = gameWith(QStringLiteral("1. e4"));
    const LibraryGame keyed = gameWith(QStringLiteral("1. d4"), QStringLiteral("nothing-stored"));
    library.setGames({keyless, keyed});
    library.reconcileAnalysisKeys();
    EXPECT_EQ(library.games()[0].analysisCacheKey, derivedKey(keyless.pgn));
    EXPECT_EQ(library.games()[1].analysisCacheKey, QStringLiteral("nothing-stored"));
    EXPECT_TRUE(library.hasPendingChanges());
    EXPECT_FALSE(QFile::exists(signaturePath()));
    EXPECT_EQ(library.loadedOrphanSignature(), std::nullopt);
}

TEST_F(ReconcileAnalysisKeysTest, ANewOrphanSetRechecksKeyedGames) {
    // The keyed game's own result is incomplete; an unclaimed complete result has its line.
    const LibraryGame keyed = gameWith(QStringLiteral("1. e4 e5 2. Nf3"), QStringLiteral("incomplete"));
    // This result is claimed by the first game through its key, so the only orphan is the other
    // file, and the signature is computed from that name alone.
    writeResult("incomplete.json", {"e4"}, false);
    writeResult("orphan.json", {"e4", "e5", "Nf3"});
    const LibraryGame alone = gameWith(QStringLiteral("1. c4"), QStringLiteral("gone"));
    library.setGames({keyed, alone});
    const QString signature = GameLibrary::orphanSignature({"orphan"});

    // The stored signature: only keyless games, and there are none.
    setSignature(signature);
    // The orphans are the ones already recorded, so keyed games are not checked again, even though
    // a better match lies on disk.
    library.reconcileAnalysisKeys();
    EXPECT_EQ(library.games()[0].analysisCacheKey, QStringLiteral("incomplete"));
    EXPECT_FALSE(library.hasPendingChanges());
    EXPECT_FALSE(QFile::exists(signaturePath()));

    // Another signature: the matched key wins over the derived one.
    setSignature(QStringLiteral("older"));
    library.reconcileAnalysisKeys();
    EXPECT_EQ(library.games()[0].analysisCacheKey, QStringLiteral("orphan"));
    // No result has this game's moves and its old key leads to no file, so it falls back to the
    // key derived from its text.
    EXPECT_EQ(library.games()[1].analysisCacheKey, derivedKey(alone.pgn));
    EXPECT_TRUE(library.hasPendingChanges());
    QFile file(signaturePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature describes the orphans as found before the keys changed: "incomplete" has just
    // lost its game but is not part of it.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), signature);
}

// The game's own result is complete and the orphan has another line, so the recheck finds nothing
// to change. Writing the signature anyway spares the next run the same check.
TEST_F(ReconcileAnalysisKeysTest, ANewOrphanSetWritesItsSignatureEvenWhenNothingChanges) {
    const LibraryGame game = gameWith(QStringLiteral("1. e4"));
    const QString key = storeAnalysis(game.pgn);
    writeResult("orphan.json", {"h4"});
    LibraryGame keyed = game;
    keyed.analysisCacheKey = key;
    library.setGames({keyed});
    library.reconcileAnalysisKeys();
    EXPECT_EQ(library.games()[0].analysisCacheKey, key);
    EXPECT_FALSE(library.hasPendingChanges()) << "nothing changed, no save";
    EXPECT_TRUE(QFile::exists(signaturePath()));
    EXPECT_EQ(library.loadedOrphanSignature(), GameLibrary::orphanSignature({"orphan"}));
}

} // namespace
