/*
 * Exercises the storage of game analyses: one key, derived from the start and the main line, names
 * the result file and links it to its index entry and its table row. Saving a complete analysis
 * writes all three, while an incomplete one keeps the file but withdraws the entry and the row.
 * Loading and completion checks read the file back, and migration and backfill bring the folder,
 * the index and the table into agreement again. The table and the journal are process-wide
 * objects, so state can outlast a single test; the fixture empties the results and the table where
 * whole contents are compared.
 */
#include "core/analysisstore/AnalysisCache.h"

#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

using namespace corvane;

namespace {

// Builds a casual game whose main line is the given moves, added under the root. An empty list
// leaves the bare starting position, which still has a key of its own.
std::unique_ptr<GameDocument> game(const QStringList& sans) {
    auto document = GameDocument::newCasualGame();
    if (!sans.isEmpty())
        document->addMoves(sans, document->root());
    return document;
}

// Gives the first count moves of the main line the same annotation, keyed by node id; a negative
// count takes them all. A count below the length of the line is how the tests produce an
// incomplete analysis.
QHash<QUuid, MoveAnnotation> annotateMainLine(const GameDocument& document, qsizetype count = -1,
                                              MoveClassification classification = MoveClassification::best) {
    QHash<QUuid, MoveAnnotation> annotations;
    for (const auto& node : document.mainLine()) {
        if (count >= 0 && annotations.size() == count)
            break;
        MoveAnnotation annotation;
        annotation.classification = classification;
        annotation.accuracy = 80;
        annotations.insert(node->id(), annotation);
    }
    return annotations;
}

// A file that cannot be opened reads as empty, the same as a file without content. A test
// comparing bytes before and after must therefore know that the first read was not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and rewrites the file in place instead of replacing it, a difference the completion
// test depends on. The destructor closes the file, so the bytes are written out on return. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Searches all rows for the key and returns a copy, or no value when the table has none.
std::optional<AnalyzedGameRow> tableRow(const QString& key) {
    for (const auto& row : AnalysisDB::shared().fetchAll()) {
        if (row.cacheKey == key)
            return row;
    }
    return std::nullopt;
}

TEST(AnalysisCacheKey, FollowsTheStartAndTheMainLineOnly) {
    // Literal keys pin the derivation itself, not just its consistency. The key names the result
    // file, so a different derivation would no longer find results that are already stored.
    EXPECT_EQ(AnalysisCache::cacheKey(*game({"e4", "e5"})),
              QStringLiteral("a63541fabec4d572f80361fc4bc4cd2d"));
    EXPECT_EQ(AnalysisCache::cacheKey(*game({})), QStringLiteral("ce9b50f19546b04cede5f85e04fbfb9a"));

    auto document = game({"e4", "e5"});
    const QString key = AnalysisCache::cacheKey(*document);
    // Adds the moves after 1.e4, where e5 is already the first child, so c5 starts a variation and
    // the main line stays e4 e5.
    document->addMoves({"c5", "Nf3"}, document->mainLine()[0]);
    document->mutateTags([](GameTags& tags) {
        tags.white = QStringLiteral("Someone");
        tags.other.insert(QStringLiteral("ECO"), QStringLiteral("C20"));
    });
    EXPECT_EQ(AnalysisCache::cacheKey(*document), key) << "a variation or a tag keeps the key";
    EXPECT_NE(AnalysisCache::cacheKey(*game({"e4", "c5"})), key);
}

TEST(AnalysisCacheKey, AnEphemeralFirstChildEntersTheKeyNotTheEntries) {
    auto document = game({"e4", "e5"});
    // The preview move is added after the last move, where nothing else stands, so it becomes the
    // first child and mainLine() follows it: three nodes instead of two.
    document->addEphemeralLine({"Nf3"}, document->mainLine().back());
    ASSERT_EQ(document->mainLine().size(), 3u);
    EXPECT_EQ(AnalysisCache::cacheKey(*document), AnalysisCache::cacheKey(*game({"e4", "e5", "Nf3"})));

    // All three nodes get an annotation, yet the stored record must hold two entries and expect
    // two. It counts as complete because the ephemeral move is left out of both numbers.
    AnalysisCache::save(annotateMainLine(*document), {50, 50, 50}, *document);
    const auto record =
        CachedAnalysis::fromJson(readAll(AnalysisCache::resultPath(AnalysisCache::cacheKey(*document))));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->expectedMoveCount, 2);
    EXPECT_EQ(record->entries.size(), 2u);
    EXPECT_TRUE(record->isComplete());
}

TEST(AnalysisCacheSave, CompleteWritesFileIndexAndRowIncompleteRemovesThem) {
    auto document = game({"d4", "d5", "c4"});
    document->mutateTags([](GameTags& tags) {
        tags.white = QStringLiteral("Anna");
        tags.black = QStringLiteral("?");
        tags.other.insert(QStringLiteral("WhiteElo"), QStringLiteral("+2500"));
        tags.other.insert(QStringLiteral("BlackElo"), QStringLiteral("25OO"));
    });
    const QString key = AnalysisCache::cacheKey(*document);
    auto annotations = annotateMainLine(*document);
    // One of the three annotations becomes brilliant, so the index entry and the table row must
    // each count exactly 1.
    annotations[document->mainLine()[0]->id()].classification = MoveClassification::brilliant;
    // The history holds one value more than there are moves: the start position and then the
    // position after each of the three moves.
    AnalysisCache::save(annotations, {50, 51, 49, 50}, *document);

    EXPECT_TRUE(QFile::exists(AnalysisCache::resultPath(key)));
    const auto entry = AnalysisIndex::entry(key);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->brilliant, 1);
    EXPECT_GT(entry->whiteAccuracy, 0);
    const auto row = tableRow(key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->white, QStringLiteral("Anna"));
    EXPECT_EQ(row->black, QString()) << "\"?\" stored as empty";
    EXPECT_EQ(row->whiteElo, 2500);
    EXPECT_EQ(row->blackElo, std::nullopt);
    EXPECT_EQ(row->siteURL, std::nullopt) << "Site \"?\" without Link";
    EXPECT_EQ(row->platform, std::nullopt);
    EXPECT_EQ(row->eco, QStringLiteral("D06")) << "classified from the main line";
    EXPECT_EQ(row->brilliant, 1);
    EXPECT_EQ(AnalysisCache::specialCounts(key), (AnalysisCache::SpecialCounts{1, 0}));

    // A NaN cannot be stored: nothing changes.
    const QByteArray before = readAll(AnalysisCache::resultPath(key));
    // Only one of three moves is annotated here, so an accepted save would have withdrawn the
    // index entry and the row. Finding them still present shows that the NaN is refused before any
    // of the three stores is touched.
    AnalysisCache::save(annotateMainLine(*document, 1), {50, std::nan(""), 50, 50}, *document);
    EXPECT_EQ(readAll(AnalysisCache::resultPath(key)), before);
    EXPECT_TRUE(AnalysisIndex::entry(key));
    EXPECT_TRUE(AnalysisDB::shared().contains(key));

    // The same coverage with finite values is accepted. The file is now a partial result, 1 move
    // of 3, and the index entry and the row of the earlier complete analysis must go with it.
    AnalysisCache::save(annotateMainLine(*document, 1), {50, 51}, *document);
    EXPECT_FALSE(AnalysisIndex::entry(key));
    EXPECT_FALSE(AnalysisDB::shared().contains(key));
    EXPECT_EQ(AnalysisCache::completionState(key),
              (AnalysisCache::CompletionState{false, AnalysisCache::PartialCoverage{1, 3}}));
    // The counts disappear with the index entry: no value, not a pair of zeros.
    EXPECT_EQ(AnalysisCache::specialCounts(key), std::nullopt);

    const auto loaded = AnalysisCache::loadAnalysis(*document);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->annotations.size(), 1);
    EXPECT_FALSE(loaded->complete);
}

// A full disk: the sync of the new file fails as it would with ENOSPC.
TEST(AnalysisCacheSave, AFailedWriteKeepsThePreviousResultAndGivesItsReason) {
    // A complete result is stored first, then two saves fail. Both are incomplete, so if they went
    // through they would replace the file and drop the row; the checks show that a failed write
    // stops the save before either happens.
    auto document = game({"e4", "e5", "Nf3"});
    const QString key = AnalysisCache::cacheKey(*document);
    EXPECT_EQ(AnalysisCache::save(annotateMainLine(*document), {50, 51, 49, 50}, *document), std::nullopt);
    const QByteArray before = readAll(AnalysisCache::resultPath(key));
    ASSERT_FALSE(before.isEmpty());
    // The journal's file exists before the disk fills, so its lines are appended.
    test::TempDir journalFolder;
    DiagnosticJournal::shared().configure(journalFolder.path(), DiagnosticJournal::Role::macApp, 1);
    DiagnosticJournal::shared().record(DiagnosticJournal::Kind::applicationStarted);
    DiagnosticJournal::shared().flush();

    // Replaces the sync step for the whole process, so it must be reset before anything else
    // writes a file. errno is set because the reason returned to the caller comes from the
    // failure's code.
    fileDataSync().install([](int) {
        errno = ENOSPC;
        return -1;
    });
    // Counts the storageFailed events in the journal's snapshot; each comparison adds 0 or 1. Two
    // failed saves must leave two events, so a repeated failure is not merged with the first.
    const auto failuresJournalled = [] {
        int failures = 0;
        for (const auto& event : DiagnosticJournal::shared().snapshot().events)
            failures += event.kind == DiagnosticJournal::Kind::storageFailed;
        return failures;
    };
    const auto first = AnalysisCache::save(annotateMainLine(*document, 1), {50, 51}, *document);
    const auto second = AnalysisCache::save(annotateMainLine(*document, 2), {50, 51, 49}, *document);
    fileDataSync().reset();

    EXPECT_EQ(readAll(AnalysisCache::resultPath(key)), before);
    EXPECT_TRUE(AnalysisCache::completionState(key).complete);
    EXPECT_TRUE(AnalysisDB::shared().contains(key));
    EXPECT_EQ(first, QStringLiteral("le disque est plein."));
    EXPECT_EQ(second, first) << "each failure gives its reason to its caller";
    EXPECT_EQ(failuresJournalled(), 2);
}

TEST(AnalysisCacheLoad, AMainLineMoveWithoutItsEntryLoadsIncomplete) {
    // Stored while a preview move stood first: the key counts that move, the
    // complete record of two entries does not.
    auto previewed = game({"e4", "e5"});
    previewed->addEphemeralLine({"Nf3"}, previewed->mainLine().back());
    AnalysisCache::save(annotateMainLine(*previewed), {50, 50, 50}, *previewed);
    auto played = game({"e4", "e5", "Nf3"});
    const QString key = AnalysisCache::cacheKey(*played);
    ASSERT_EQ(key, AnalysisCache::cacheKey(*previewed));
    ASSERT_TRUE(AnalysisCache::completionState(key).complete);

    // The file alone says complete, since it holds the two entries it expects. Loading also
    // compares them with the moves of this document, and there Nf3 is a real move without an
    // annotation, so only two of three are covered.
    const auto loaded = AnalysisCache::loadAnalysis(*played);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->annotations.size(), 2);
    EXPECT_FALSE(loaded->complete) << "Nf3 has no annotation";
}

TEST(AnalysisCacheSave, RowFieldsFromTheTags) {
    auto document = game({"e4"});
    document->mutateTags([](GameTags& tags) {
        tags.site = QStringLiteral("https://lichess.org/abcdefgh");
        tags.result = GameResult::draw;
        tags.other.insert(QStringLiteral("ECO"), QStringLiteral("B00"));
        // An Opening tag that is present but empty does not count as a name, so the row falls back
        // to the name found for the ECO code B00.
        tags.other.insert(QStringLiteral("Opening"), QString());
        tags.other.insert(QStringLiteral("TimeControl"), QStringLiteral("300+2"));
        tags.other.insert(QStringLiteral("WhiteElo"), QStringLiteral("99999999999999999999"));
    });
    const auto row = AnalysisCache::analyzedGameRow(*document, QStringLiteral("k"), 2, 3, 70, 60);
    EXPECT_EQ(row.siteURL, QStringLiteral("https://lichess.org/abcdefgh"));
    EXPECT_EQ(row.platform, QStringLiteral("lichess"));
    EXPECT_EQ(row.result, QStringLiteral("1/2-1/2"));
    EXPECT_EQ(row.eco, QStringLiteral("B00")) << "the tag, without classification";
    EXPECT_TRUE(row.opening && !row.opening->isEmpty()) << "the table's name for the code";
    EXPECT_EQ(row.timeControl, QStringLiteral("300+2"));
    EXPECT_EQ(row.whiteElo, std::nullopt) << "outside the 64-bit range";

    struct Case {
        const char* text;
        std::optional<qint64> value;
    };
    // The whole text must be a number: a sign may lead, but a space may not, and the letters O in
    // 25OO make it invalid. The largest 64-bit value is still accepted, whereas the twenty-digit
    // tag above is beyond the range and gives no value.
    for (const Case& c : {Case{"2500", 2500}, Case{"+2500", 2500}, Case{"-3", -3}, Case{"", std::nullopt},
                          Case{"?", std::nullopt}, Case{"25OO", std::nullopt}, Case{" 2500", std::nullopt},
                          Case{"9223372036854775807", std::numeric_limits<qint64>::max()}})
        EXPECT_EQ(AnalysisCache::parseElo(QString::fromLatin1(c.text)), c.value) << c.text;
}

// The decoded state is remembered for a file as long as it looks unchanged. The test alters the
// content, the identity and the existence of the file in turn to show which of these makes it be
// read again.
TEST(AnalysisCacheCompletion, DecodesAnUnchangedFileOnce) {
    auto document = game({"Nf3", "Nf6"});
    const QString key = AnalysisCache::cacheKey(*document);
    const QString path = AnalysisCache::resultPath(key);
    AnalysisCache::save(annotateMainLine(*document), {50, 50, 50}, *document);
    EXPECT_EQ(AnalysisCache::completionState(key), (AnalysisCache::CompletionState{true, std::nullopt}));

    // Spoilt in place with its size and date kept: the memo still answers.
    const QByteArray good = readAll(path);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        // The inner scope closes the file before its times are restored; a buffered write flushed
        // later would move the modification time again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(good.size(), 'x'));
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts the old access and modification times back. The status change time cannot be set this
    // way and has moved on, so the complete state below also shows that the memo does not look at
    // it.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_TRUE(AnalysisCache::completionState(key).complete);

    // The same bytes written anew make a new file: decoded again.
    ASSERT_TRUE(writeFileAtomically(path, QByteArray(good.size(), 'x')));
    EXPECT_FALSE(AnalysisCache::completionState(key).complete);
    ASSERT_TRUE(writeFileAtomically(path, good));
    EXPECT_TRUE(AnalysisCache::completionState(key).complete);

    QFile::remove(path);
    EXPECT_EQ(AnalysisCache::completionState(key), AnalysisCache::CompletionState{});
    // A missing file is remembered too, until the file comes back, even written in place.
    writeFile(path, good);
    EXPECT_TRUE(AnalysisCache::completionState(key).complete);
    // Also written in place, but two bytes long, so the change of size is enough for a new decode.
    // An object without the record's fields is neither complete nor partial.
    writeFile(path, "{}");
    EXPECT_EQ(AnalysisCache::completionState(key), AnalysisCache::CompletionState{});
}

TEST(AnalysisCacheLoad, SetsADamagedFileAside) {
    auto document = game({"c4"});
    const QString key = AnalysisCache::cacheKey(*document);
    const QString path = AnalysisCache::resultPath(key);
    const QDir dir(AnalysisCache::folder());
    // Older set-asides of this key: only the two newest stay.
    writeFile(path + ".corrupt-1", "old");
    writeFile(path + ".corrupt-2", "older but newer");
    writeFile(path, "{not json");

    EXPECT_FALSE(AnalysisCache::loadAnalysis(*document));
    EXPECT_FALSE(QFile::exists(path));
    const QStringList asides = dir.entryList({key + ".json.corrupt-*"}, QDir::Files);
    EXPECT_EQ(asides.size(), 2) << asides.join(", ").toStdString();
    EXPECT_FALSE(asides.contains(key + ".json.corrupt-1"));
    // The second may have changed since the file was set aside, so the names for this second and
    // the previous one are both tried. The missing one reads as empty, and the sum is the 9 bytes
    // of the damaged text.
    EXPECT_EQ(
        readAll(path + ".corrupt-" + QString::number(QDateTime::currentSecsSinceEpoch())).size() +
            readAll(path + ".corrupt-" + QString::number(QDateTime::currentSecsSinceEpoch() - 1)).size(),
        9)
        << "the damaged bytes are kept";
    // The damaged file is gone from its place, so a second load finds nothing and must not create
    // another set-aside.
    EXPECT_FALSE(AnalysisCache::loadAnalysis(*document));
    EXPECT_EQ(dir.entryList({key + ".json.corrupt-*"}, QDir::Files).size(), 2);
}

// Starts each test with no results and no rows, because these tests check the full set of keys, an
// empty table or an exact row count. Rows are removed one by one by their key.
class AnalysisCacheFolder : public testing::Test {
  protected:
    void SetUp() override {
        AnalysisCache::deleteAllResults();
        for (const auto& row : AnalysisDB::shared().fetchAll())
            AnalysisDB::shared().remove(row.cacheKey);
    }
    QString filePath(const QString& name) const { return QDir(AnalysisCache::folder()).filePath(name); }
};

// Only a stamp that reads v46 once surrounding whitespace is trimmed keeps the results. Otherwise
// the JSON files go, hidden ones included, along with the index, and the stamp is rewritten; a
// file of another kind such as notes.txt stays.
TEST_F(AnalysisCacheFolder, VersionGuard) {
    struct Case {
        std::optional<QByteArray> version;
        bool keeps;
    };
    const Case cases[] = {{"v46", true},  {"v46\n", true}, {" v46 ", true},
                          {"v45", false}, {"", false},     {std::nullopt, false}};
    auto document = game({"e4", "c5"});
    const QString key = AnalysisCache::cacheKey(*document);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version->toStdString() : "missing");
        // Saved anew on every pass, since a pass with a rejected stamp has deleted the result.
        AnalysisCache::save(annotateMainLine(*document), {50, 50, 50}, *document);
        writeFile(filePath(".x.json"), "{}");
        writeFile(filePath("notes.txt"), "kept");
        // Removes any stamp left by the previous pass, so that the case without a version really
        // runs with no file.
        QFile::remove(filePath(".version"));
        if (c.version)
            writeFile(filePath(".version"), *c.version);
        // Writes the index out now; otherwise its file might not exist yet and its absence after
        // the migration would prove nothing.
        AnalysisIndex::flushNow();
        ASSERT_TRUE(QFile::exists(AnalysisIndex::filePath()));

        AnalysisCache::migrateIfNeeded();
        EXPECT_EQ(QFile::exists(AnalysisCache::resultPath(key)), c.keeps);
        EXPECT_EQ(QFile::exists(filePath(".x.json")), c.keeps);
        EXPECT_TRUE(QFile::exists(filePath("notes.txt")));
        EXPECT_EQ(AnalysisIndex::entry(key).has_value(), c.keeps);
        EXPECT_EQ(QFile::exists(AnalysisIndex::filePath()), c.keeps);
        if (!c.keeps) {
            EXPECT_EQ(readAll(filePath(".version")), QByteArray("v46"));
        }
    }
}

// A stamp that cannot be read moves the results into a dated subfolder; one of
// another version deletes them. Either way the table keeps no row of a result gone.
TEST_F(AnalysisCacheFolder, ADamagedStampSetsTheResultsAsideAndTheTableFollows) {
    struct Case {
        const char* name;
        QByteArray stamp;
        bool setAside;
    };
    const Case cases[] = {
        {"a NUL after the version", QByteArray("v4\0", 3), true},
        {"not text", QByteArray("\xff\xfe\x01"), true},
        {"another version", "v45", false},
    };
    auto document = game({"e4", "c5"});
    const QString key = AnalysisCache::cacheKey(*document);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the folders set aside by the previous pass, so that the count below concerns this
        // case only.
        for (const QString& name :
             QDir(AnalysisCache::folder()).entryList({QStringLiteral("set-aside-*")}, QDir::Dirs))
            QDir(filePath(name)).removeRecursively();
        AnalysisCache::save(annotateMainLine(*document), {50, 50, 50}, *document);
        ASSERT_TRUE(AnalysisDB::shared().contains(key));
        const QByteArray result = readAll(AnalysisCache::resultPath(key));
        writeFile(filePath(".version"), c.stamp);

        AnalysisCache::migrateIfNeeded();
        EXPECT_FALSE(QFile::exists(AnalysisCache::resultPath(key)));
        EXPECT_FALSE(AnalysisDB::shared().contains(key));
        EXPECT_TRUE(AnalysisDB::shared().fetchAll().isEmpty());
        EXPECT_FALSE(AnalysisIndex::entry(key).has_value());
        EXPECT_EQ(readAll(filePath(".version")), QByteArray("v46"));
        const QStringList asides =
            QDir(AnalysisCache::folder()).entryList({QStringLiteral("set-aside-*")}, QDir::Dirs);
        if (c.setAside) {
            ASSERT_EQ(asides.size(), 1);
            const QDir aside(filePath(asides[0]));
            EXPECT_EQ(readAll(aside.filePath(key + ".json")), result);
            // The unreadable stamp moves along with the results it belonged to, while the folder
            // itself receives a fresh v46.
            EXPECT_EQ(readAll(aside.filePath(".version")), c.stamp);
        } else {
            EXPECT_TRUE(asides.isEmpty());
        }
    }
}

TEST_F(AnalysisCacheFolder, KeysIgnoreHiddenFiles) {
    writeFile(filePath(".x.json"), "{}");
    writeFile(filePath("A.JSON"), "{}");
    writeFile(filePath("abc.json"), "{}");
    // Two files are left out for different reasons: .x.json is hidden, and A.JSON does not match
    // because the extension is compared with its case.
    EXPECT_EQ(AnalysisCache::cachedKeys(), QSet<QString>{QStringLiteral("abc")});
}

TEST_F(AnalysisCacheFolder, BackfillFillsMissingRowsFromTheLibrary) {
    auto inLibrary = game({"e4", "e5", "Nf3"});
    auto outside = game({"d4", "Nf6"});
    const QString libraryKey = AnalysisCache::cacheKey(*inLibrary);
    const QString outsideKey = AnalysisCache::cacheKey(*outside);
    AnalysisCache::save(annotateMainLine(*inLibrary, -1, MoveClassification::excellent), {50, 50, 50, 50},
                        *inLibrary);
    AnalysisCache::save(annotateMainLine(*outside), {50, 50, 50}, *outside);
    auto incomplete = game({"g3"});
    // No annotation for a game of one move: the result is incomplete and must stay without a row
    // through the backfill.
    AnalysisCache::save({}, {50}, *incomplete);
    AnalysisDB::shared().remove(libraryKey);
    AnalysisDB::shared().remove(outsideKey);

    // The last argument ties this library game to the stored result by its key. Names, ratings and
    // the address of the row come from here; the counts do not.
    LibraryGame libraryGame(
        QUuid::createUuid(), std::nullopt, {}, QStringLiteral("Ann"), QStringLiteral("Bob"), 1800,
        std::nullopt, QStringLiteral("600"), QStringLiteral("1-0"),
        QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, QStringLiteral("lichess"), QUrl(QStringLiteral("https://lichess.org/xyz")), QString(),
        QDateTime(), libraryKey);
    AnalysisCache::backfillAnalyzedGames({libraryGame});

    const auto fromLibrary = tableRow(libraryKey);
    ASSERT_TRUE(fromLibrary);
    EXPECT_EQ(fromLibrary->white, QStringLiteral("Ann"));
    EXPECT_EQ(fromLibrary->whiteElo, 1800);
    EXPECT_EQ(fromLibrary->siteURL, QStringLiteral("https://lichess.org/xyz"));
    EXPECT_EQ(fromLibrary->eco, QStringLiteral("C40")) << "classified from the longest path";
    EXPECT_EQ(fromLibrary->excellent, 3) << "numbers from the index";
    const auto orphan = tableRow(outsideKey);
    ASSERT_TRUE(orphan);
    // No library game carries this key, so the row gets placeholders: a question mark for the name
    // and an asterisk for the result.
    EXPECT_EQ(orphan->white, QStringLiteral("?"));
    EXPECT_EQ(orphan->result, QStringLiteral("*"));
    EXPECT_EQ(AnalysisDB::shared().count(), 2) << "an incomplete result gets no row";

    // As many rows as files: nothing to do, even with a row missing.
    AnalysisDB::shared().remove(outsideKey);
    const auto keyOnly = [](const QString& key) {
        AnalyzedGameRow row;
        row.cacheKey = key;
        return row;
    };
    // One row is left after the removal, and these two unrelated ones bring the table to three,
    // one for each of the three games saved above. The backfill compares totals, not keys, so it
    // stops before noticing the missing row.
    AnalysisDB::shared().upsert(keyOnly(QStringLiteral("elsewhere")));
    AnalysisDB::shared().upsert(keyOnly(QStringLiteral("elsewhere2")));
    AnalysisCache::backfillAnalyzedGames({libraryGame});
    EXPECT_FALSE(tableRow(outsideKey));
}

} // namespace
