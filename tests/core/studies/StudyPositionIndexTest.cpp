/*
 * Tests the index that maps a position, keyed by its hash, to the study moves played from it. A
 * refresh compares file stamps and parses the studies that changed, ending some time after the
 * call; an update takes a document already in memory; both lead to a delayed write of
 * positions-index.json, which flush does at once. The fixture counts parses and synced writes, so
 * tests can tell what work was done or spared. Several tests write the index file by hand and let
 * a new index load it, which pins down its format and how queries rank its entries.
 */
#include "core/studies/StudyPositionIndex.h"

#include "StudyTreeFixtures.h"

#include "chess/San.h"
#include "core/model/GameDocument.h"
#include "core/positions/PositionKey.h"
#include "core/studies/StudyFolderFiles.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvane;

namespace {

// Fixed ids whose texts sort in the order A, B, C. QJsonObject returns its keys sorted, so key
// lists read from the file can be compared directly.
const QUuid studyA = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"));
const QUuid studyB = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002"));
const QUuid studyC = QUuid::fromString(QStringLiteral("cccccccc-0000-0000-0000-000000000003"));

const QString startFEN = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

QString fenAfter(const GameDocument& document, const QStringList& sans) {
    return QString::fromStdString(test::nodeAt(document, sans)->position().fen());
}

// Gives the key under which the index looks a FEN up, so that hand-written files can place
// occurrences where a query will find them.
QString keyOf(const QString& fen) {
    return PositionKey::hex(PositionKey::canonical(fen).zobrist);
}

// An index on a folder of its own, counting the studies it parses and the
// files written atomically.
class StudyPositionIndexTest : public testing::Test {
  protected:
    void SetUp() override {
        QDir().mkpath(folder);
        // Only the index writes atomically here, besides writeIndexFile.
        fileDataSync().install([this](int fd) {
            ++writes;
            // The real sync still runs and its result is passed on, so counting does not change
            // whether a write succeeds.
            return ::fdatasync(fd);
        });
    }
    // The hook captures this fixture and must not outlive it.
    void TearDown() override { fileDataSync().reset(); }

    std::unique_ptr<StudyPositionIndex> makeIndex(bool enabled = true) {
        auto index = std::make_unique<StudyPositionIndex>(folder, enabled);
        // Set before the index is handed out, so that no refresh can parse a file uncounted.
        index->setParseFile([this](const QString& file) {
            ++parses;
            // A study file is taken to hold at least one game, and the first one is used.
            return PGNDocumentImporter::importFile(QUrl::fromLocalFile(file)).front();
        });
        return index;
    }

    // The file is named after the id, so a second call with the same id replaces the study's text.
    StudyEntry writeStudy(const QUuid& id, const QString& moves) {
        const QString file = QDir(folder).filePath(id.toString(QUuid::WithoutBraces) + ".pgn");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(("[Event \"Study\"]\n\n" + moves + " *\n").toUtf8());
        // Closed before returning, so that the size on disk is final when the index takes the
        // file's stamp.
        out.close();
        return StudyEntry(id, QStringLiteral("Study"), file, QDateTime::currentDateTimeUtc(), {}, {}, {});
    }

    static void refreshAndWait(StudyPositionIndex& index, const QList<StudyEntry>& entries) {
        index.refresh(entries);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(test::waitUntil([&] { return !index.isBuilding(); }));
    }

    // Shows what is on disk, not what the index holds in memory, so the index must have been
    // flushed or have written before this is called.
    QJsonObject fileObject() const {
        QFile file(indexPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString indexPath() const { return QDir(folder).filePath(QStringLiteral("positions-index.json")); }
    void writeIndexFile(const QJsonObject& object) const {
        // This write passes through the counted sync as well, so it adds one to writes.
        ASSERT_TRUE(writeFileAtomically(indexPath(), QJsonDocument(object).toJson()));
    }

    test::TempDir dir;
    QString folder = dir.filePath("Studies");
    int parses = 0;
    int writes = 0;
};

// One occurrence object as the file holds it.
QJsonObject occurrenceJson(const QUuid& id, qint64 ply, const QString& san,
                           std::optional<QString> path = {}) {
    return PositionOccurrence{id, ply, san, std::move(path)}.toJson();
}

// No stamps are given: the occurrences can be queried all the same, and a test needs no study
// files for them. The default version is the one the index accepts.
QJsonObject fileWith(const QString& key, const QJsonArray& occurrences, int keyVersion = 3) {
    return QJsonObject{{"keyVersion", keyVersion},
                       {"stamps", QJsonObject{}},
                       {"truncated", QJsonArray{}},
                       {"occurrences", QJsonObject{{key, occurrences}}}};
}

// Main line 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6; 2.Nc3 leaves it at ply 3, and
// inside that line 3.Bc4 and 3.g3 are the second and third moves at ply 5.
const char* const tree = "1. e4 e5 2. Nf3 (2. Nc3 Nf6 3. f4 (3. Bc4) (3. g3)) 2... Nc6 3. Bb5 a6";

TEST_F(StudyPositionIndexTest, IndexesThePositionBeforeEachMoveWithItsPath) {
    auto index = makeIndex();
    const StudyEntry entry = writeStudy(studyA, tree);
    refreshAndWait(*index, {entry});
    EXPECT_TRUE(index->isReady());
    // Parsed a second time directly, just to get the FEN of each position the cases name.
    const auto document = PGNDocumentImporter::importFile(QUrl::fromLocalFile(entry.fileURL)).front();

    struct Case {
        QStringList before;
        qint64 ply;
        QString san;
        std::optional<QString> path;
    };
    // The ply is that of the move about to be played: after e4 e5 Nc3 the next one is ply 4. After
    // e4 e5 both Nf3 and Nc3 are stored, but a study yields one hit, and the main-line move is
    // preferred.
    const Case cases[] = {
        {{}, 1, "e4", {}},
        {{"e4", "e5"}, 3, "Nf3", {}},
        {{"e4", "e5", "Nc3"}, 4, "Nf6", QString("3:1")},
        {{"e4", "e5", "Nc3", "Nf6"}, 5, "f4", QString("3:1")},
        {{"e4", "e5", "Nf3", "Nc6", "Bb5"}, 6, "a6", {}},
    };
    for (const Case& c : cases) {
        const QList<StudyPositionIndex::StudyHit> hits = index->hits(fenAfter(*document, c.before));
        ASSERT_EQ(hits.size(), 1) << c.san.toStdString();
        EXPECT_EQ(hits.front(), (StudyPositionIndex::StudyHit{studyA, c.ply, c.path, c.san}));
    }
    // Every move from the Nc3 line's position, in stored order.
    const QString branch = fenAfter(*document, {"e4", "e5", "Nc3", "Nf6"});
    EXPECT_EQ(index->movesInStudies(branch, {studyA}),
              (QList<std::pair<QString, QString>>{{json::uuidText(studyA), "f4"},
                                                  {json::uuidText(studyA), "Bc4"},
                                                  {json::uuidText(studyA), "g3"}}));
    EXPECT_EQ(index->occurrence(branch, studyA, "g3"),
              std::pair(qint64(5), std::optional<QString>("3:1.5:2")));
    EXPECT_EQ(index->occurrence(branch, studyA, "Bc4"),
              std::pair(qint64(5), std::optional<QString>("3:1.5:1")));
    // Final positions of lines stand before no move.
    EXPECT_TRUE(index->hits(fenAfter(*document, {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"})).isEmpty());
    EXPECT_TRUE(index->hits(fenAfter(*document, {"e4", "e5", "Nc3", "Nf6", "g3"})).isEmpty());

    index->flush();
    const QJsonObject occurrences = fileObject().value("occurrences").toObject();
    // Six positions stand before a main-line move and two more before moves of the Nc3 line.
    // Alternatives share the position they start from, so they add no keys: 6 + 2 = 8.
    EXPECT_EQ(occurrences.size(), 8);
    // Spelled out instead of computed with keyOf, so that a change in the hashing shows here;
    // files already on disk are looked up by these keys.
    EXPECT_TRUE(occurrences.contains("463b96181691fc9c")) << "the start position, before 1.e4";
    for (const QString& key : occurrences.keys())
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(key).hasMatch()) << key.toStdString();
}

TEST_F(StudyPositionIndexTest, QueriesRankAndOrderTheStoredOccurrences) {
    const QString key = keyOf(startFEN);
    struct HitCase {
        const char* name;
        QJsonArray stored;
        qint64 ply;
        std::optional<QString> path;
    };
    // Expected ranking for one study with two occurrences: the main line at ply 20 beats a
    // variation at ply 8; within one kind the lower ply wins, 4 over 12; on a tie the one stored
    // first stays.
    const HitCase hitCases[] = {
        {"main line beats an earlier variation",
         {occurrenceJson(studyA, 8, "d4", "7:1"), occurrenceJson(studyA, 20, "e4")},
         20,
         {}},
        {"equal variation plies keep the first",
         {occurrenceJson(studyA, 9, "d4", "9:1"), occurrenceJson(studyA, 9, "c4", "9:2")},
         9,
         QString("9:1")},
        {"the lower ply of one kind",
         {occurrenceJson(studyA, 12, "e4"), occurrenceJson(studyA, 4, "d4")},
         4,
         {}},
    };
    for (const HitCase& c : hitCases) {
        writeIndexFile(fileWith(key, c.stored));
        auto index = makeIndex();
        // studyC owns nothing in these files, so the stored entries stay as written.
        index->remove({studyC}, false); // loads the file
        const auto hits = index->hits(startFEN);
        ASSERT_EQ(hits.size(), 1) << c.name;
        EXPECT_EQ(hits.front().ply, c.ply) << c.name;
        EXPECT_EQ(hits.front().path, c.path) << c.name;
    }

    // Stored in mixed order on purpose, so that the expected lists below can come only from
    // sorting. Studies A and B have several entries and C has one, which makes three hits.
    writeIndexFile(fileWith(key, {occurrenceJson(studyB, 5, "e4"), occurrenceJson(studyA, 9, "d4"),
                                  occurrenceJson(studyC, 1, "c4"), occurrenceJson(studyA, 3, "e4", "3:1"),
                                  occurrenceJson(studyB, 5, "Nf3"), occurrenceJson(studyA, 3, "e4")}));
    auto index = makeIndex();
    index->remove({QUuid::createUuid()}, false);
    EXPECT_EQ(index->hits(startFEN).size(), 3);
    const QString a = json::uuidText(studyA), b = json::uuidText(studyB);
    // By the list's order, then ply; a study playing from the position twice is listed twice.
    EXPECT_EQ(index->movesInStudies(startFEN, {studyA, studyB}),
              (QList<std::pair<QString, QString>>{{a, "e4"}, {a, "e4"}, {a, "d4"}, {b, "e4"}, {b, "Nf3"}}));
    EXPECT_TRUE(index->movesInStudies(startFEN, {QUuid::createUuid()}).isEmpty());
    // Both e4 entries of A are at ply 3 and the one stored first is returned. Unlike hits, this
    // lookup does not prefer the main line.
    EXPECT_EQ(index->occurrence(startFEN, studyA, "e4"), std::pair(qint64(3), std::optional<QString>("3:1")));
    // Moves are compared with letter case, which matters in SAN: "b" can be a pawn's file and "B"
    // a bishop.
    EXPECT_EQ(index->occurrence(startFEN, studyA, "E4"), std::nullopt);
    EXPECT_EQ(index->occurrence(startFEN, studyC, "e4"), std::nullopt);
    EXPECT_TRUE(index->hits("8/8/8/8/8/8/8/K6k w - - 0 1").isEmpty());
}

TEST_F(StudyPositionIndexTest, StopsAStudyAtTheEntryCap) {
    // Knights going out and back: any number of legal moves.
    auto document = [](int moves) {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags::blank());
        const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
        MoveNode::Ptr node = doc->root();
        // Four plies bring both knights home, so the same four moves can be repeated to reach the
        // length wanted.
        for (int i = 0; i < moves; ++i)
            node = doc->addMove(*chess::parseSan(node->position(), cycle[i % 4]), node, false);
        return doc;
    };
    // The file holds a single move and supplies the stamp; the entries come from the document
    // passed to update.
    const StudyEntry entry = writeStudy(studyA, "1. e4");
    // Each move gives one entry. 50000 moves just fit and the study is not marked; with 50001 the
    // last entry is dropped and the study is marked as truncated.
    for (const auto& [moves, truncated] : {std::pair{50000, false}, std::pair{50001, true}}) {
        // In the second round the file from the first is already there. The total is still 50000,
        // because an update replaces the study's entries instead of adding to them.
        auto index = makeIndex();
        index->update(*document(moves), studyA, entry.fileURL);
        EXPECT_EQ(index->truncatedStudies().contains(studyA), truncated) << moves;
        index->flush();
        const QJsonObject file = fileObject();
        // The same few positions keep coming back, so one key holds many occurrences; the list
        // lengths have to be added up, not the keys.
        qsizetype stored = 0;
        for (const QJsonValue& list : file.value("occurrences").toObject())
            stored += list.toArray().size();
        EXPECT_EQ(stored, 50000) << moves;
        EXPECT_EQ(file.value("truncated").toArray(),
                  truncated ? QJsonArray{json::uuidText(studyA)} : QJsonArray{})
            << moves;
    }
}

TEST_F(StudyPositionIndexTest, AStampIsTheModificationInMillisecondsAndTheSize) {
    // Stamps written by earlier launches must still match: same text, to the millisecond.
    const StudyEntry a = writeStudy(studyA, "1. e4 e5");
    // The 456 milliseconds at the end would be lost if the stamp were cut to whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456, Qt::UTC);
    {
        QFile file(a.fileURL);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Both parts are decimal and joined by a dash: the time first, then the size in bytes.
    EXPECT_EQ(StudyPositionIndex::fileStamp(a.fileURL),
              QStringLiteral("1700000123456-%1").arg(QFileInfo(a.fileURL).size()));
    // A missing file has no stamp at all, which differs from a stamp made of zeros.
    EXPECT_EQ(StudyPositionIndex::fileStamp(a.fileURL + ".gone"), std::nullopt);
}

TEST_F(StudyPositionIndexTest, FileFormatAndUnusableFiles) {
    const StudyEntry a = writeStudy(studyA, "1. e4 (1. d4 d5) e5");
    const StudyEntry b = writeStudy(studyB, "1. c4");
    {
        auto index = makeIndex();
        refreshAndWait(*index, {a, b});
        // Written before the index goes out of scope, since a write would otherwise wait for its
        // delay.
        index->flush();
    }
    const QJsonObject written = fileObject();
    EXPECT_EQ(written.value("keyVersion"), 3);
    EXPECT_EQ(written.value("stamps").toObject().keys(),
              (QStringList{json::uuidText(studyA), json::uuidText(studyB)}));
    EXPECT_EQ(written.value("stamps").toObject().value(json::uuidText(studyB)).toString(),
              *StudyPositionIndex::fileStamp(b.fileURL));
    // The start position stands before 1. e4 and 1. d4 in study A and before 1. c4 in study B,
    // hence three entries, with A's main-line move first.
    const QJsonArray start = written.value("occurrences").toObject().value(keyOf(startFEN)).toArray();
    ASSERT_EQ(start.size(), 3);
    EXPECT_FALSE(start[0].toObject().contains("path")) << "main line";
    EXPECT_EQ(start[1].toObject().value("path"), "1:1");

    // Lower-case names are read, and written back upper-case.
    QJsonObject lower = written;
    const QJsonObject stamps = written.value("stamps").toObject();
    QJsonObject lowerStamps;
    // Only the case of the names changes; the stamp values still match the files, so nothing
    // should need parsing.
    for (auto it = stamps.begin(); it != stamps.end(); ++it)
        lowerStamps.insert(it.key().toLower(), it.value());
    lower.insert("stamps", lowerStamps);
    writeIndexFile(lower);
    {
        parses = 0;
        auto index = makeIndex();
        refreshAndWait(*index, {a, b});
        EXPECT_EQ(parses, 0) << "stamps read from lower-case names";
        index->remove({QUuid::createUuid()}, false);
        index->flush();
        EXPECT_EQ(fileObject().value("stamps").toObject().keys(),
                  (QStringList{json::uuidText(studyA), json::uuidText(studyB)}));
    }

    // A file naming one study in both letter cases loses nothing else.
    QJsonObject twice = written;
    QJsonObject twiceStamps = stamps;
    // Study A now appears under two spellings, the lower-case one with a stamp that matches no
    // file.
    twiceStamps.insert(json::uuidText(studyA).toLower(), "0-0");
    twice.insert("stamps", twiceStamps);
    writeIndexFile(twice);
    {
        parses = 0;
        auto index = makeIndex();
        refreshAndWait(*index, {a, b});
        // Either spelling may win. If it is the one with the wrong stamp, A is parsed again; B
        // must not be in either case.
        EXPECT_LE(parses, 1);
        EXPECT_EQ(index->hits(startFEN).size(), 2);
    }

    // Unusable files read as an empty index: every study is parsed again and the file rewritten with
    // version 3.
    auto without = [&](const char* member) {
        QJsonObject object = written;
        object.remove(member);
        return object;
    };
    auto with = [&](const char* member, const QJsonValue& value) {
        QJsonObject object = written;
        object.insert(member, value);
        return object;
    };
    const std::pair<const char*, QJsonObject> unusable[] = {
        {"version 2", with("keyVersion", 2)},
        {"no stamps", without("stamps")},
        {"no truncated", without("truncated")},
        {"no occurrences", without("occurrences")},
        {"no version", without("keyVersion")},
        {"stamps as an array", with("stamps", QJsonArray{})},
        {"occurrences as a string", with("occurrences", "x")},
    };
    for (const auto& [name, object] : unusable) {
        writeIndexFile(object);
        parses = 0;
        auto index = makeIndex();
        refreshAndWait(*index, {a, b});
        // Where the stamps survive, as with version 2, they still match both files; two parses
        // therefore show that the whole file was set aside.
        EXPECT_EQ(parses, 2) << name;
        index->flush();
        EXPECT_EQ(fileObject().value("keyVersion"), 3) << name;
    }
    // Opening for writing alone truncates the file to zero bytes.
    QFile(indexPath()).open(QIODevice::WriteOnly); // empty: not JSON
    parses = 0;
    auto index = makeIndex();
    refreshAndWait(*index, {a, b});
    EXPECT_EQ(parses, 2) << "not JSON";
}

TEST_F(StudyPositionIndexTest, AnUpdateBeforeAnyReadKeepsTheStoredStudies) {
    const StudyEntry a = writeStudy(studyA, "1. e4");
    const StudyEntry b = writeStudy(studyB, "1. d4");
    {
        auto index = makeIndex();
        refreshAndWait(*index, {a});
        index->flush();
    }
    auto index = makeIndex();
    // The first call on this index is an update, with no refresh before it. It has to read the
    // stored file first, or the flush would overwrite study A's entries with a file that knows
    // just B.
    index->update(*test::studyOf("1. d4"), studyB, b.fileURL);
    index->flush();
    const QStringList stamps = fileObject().value("stamps").toObject().keys();
    EXPECT_EQ(stamps, (QStringList{json::uuidText(studyA), json::uuidText(studyB)}));
    EXPECT_EQ(index->hits(startFEN).size(), 2);
}

TEST_F(StudyPositionIndexTest, RefreshIndexesOnlyChangedStudiesAndForgetsUnlisted) {
    const StudyEntry a = writeStudy(studyA, "1. e4 e5");
    const StudyEntry b = writeStudy(studyB, "1. d4");
    auto index = makeIndex();
    // Short, so that the wait for the write at the end of the test is soon over.
    index->setWriteDelay(10);
    QSignalSpy building(index.get(), &StudyPositionIndex::isBuildingChanged);
    QSignalSpy ready(index.get(), &StudyPositionIndex::isReadyChanged);

    index->refresh({a, b});
    EXPECT_TRUE(index->isBuilding());
    EXPECT_FALSE(index->isReady()) << "not before the first pass ends";
    // A refresh during the build changes nothing, not even the unlisted studies.
    index->refresh({});
    ASSERT_TRUE(test::waitUntil([&] { return !index->isBuilding(); }));
    EXPECT_EQ(parses, 2);
    EXPECT_EQ(index->indexedStudyCount(), 2);
    // One change when the build starts and one when it ends; the refresh ignored in between adds
    // none.
    EXPECT_EQ(building.count(), 2);
    EXPECT_EQ(ready.count(), 1);

    // Unchanged: nothing parsed.
    parses = 0;
    refreshAndWait(*index, {a, b});
    EXPECT_EQ(parses, 0);
    // A new modification time alone re-indexes the study.
    {
        QFile file(a.fileURL);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // An hour back, not forward: stamps are compared for being equal, so an older time counts
        // as a change too.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }
    refreshAndWait(*index, {a, b});
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(index->hits(startFEN).size(), 2) << "re-indexing adds no duplicates";
    EXPECT_EQ(index->movesInStudies(startFEN, {studyA}).size(), 1);

    // A study that no longer parses loses its entries and is tried at each refresh.
    index->setParseFile([this](const QString&) -> std::shared_ptr<GameDocument> {
        ++parses;
        throw std::runtime_error("unreadable");
    });
    ASSERT_TRUE(QFile::remove(b.fileURL));
    // The longer text changes the size, so the stamp differs even if the clock gave the same time.
    writeStudy(studyB, "1. d4 d5");
    parses = 0;
    refreshAndWait(*index, {a, b});
    refreshAndWait(*index, {a, b});
    // Two refreshes with one attempt each, both for study B. A is unchanged and is not parsed,
    // while the failed B keeps no stamp that could spare it the next attempt.
    EXPECT_EQ(parses, 2);
    EXPECT_EQ(index->hits(startFEN).size(), 1);

    // An empty list forgets every stamped study; the file follows after the delay.
    refreshAndWait(*index, {});
    EXPECT_TRUE(index->hits(startFEN).isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !index->hasUnwrittenChanges(); }));
    EXPECT_TRUE(fileObject().value("stamps").toObject().isEmpty());
    // Being ready is announced once, after the first pass; later builds do not take it back.
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(StudyPositionIndexTest, WritesAreDebouncedFlushedAndRetried) {
    const StudyEntry a = writeStudy(studyA, "1. e4");
    auto index = makeIndex();
    // Long enough for the three updates below to fall within one delay.
    index->setWriteDelay(50);
    for (const char* moves : {"1. e4", "1. d4", "1. c4"})
        index->update(*test::studyOf(moves), studyA, a.fileURL);
    EXPECT_EQ(writes, 0);
    ASSERT_TRUE(test::waitUntil([&] { return !index->hasPendingWrite(); }));
    // Three updates, one write: the changes made during the delay go out together.
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(index->hasUnwrittenChanges());
    const QJsonObject occurrences = fileObject().value("occurrences").toObject();
    // Each update replaced the one before, so just the start position remains, with the last move
    // given, c4.
    ASSERT_EQ(occurrences.size(), 1);
    EXPECT_EQ(occurrences.begin()->toArray()[0].toObject().value("san"), "c4");

    // The quit's flush writes at once.
    index->setWriteDelay(3600 * 1000);
    index->update(*test::studyOf("1. Nf3"), studyA, a.fileURL);
    index->flush();
    EXPECT_EQ(writes, 2);
    // The flush also drops the scheduled write, which would otherwise save the same content again
    // later.
    EXPECT_FALSE(index->hasPendingWrite());
    EXPECT_FALSE(index->hasUnwrittenChanges());

    // A folder that cannot take the file keeps the changes for the next try.
    const QString gone = dir.filePath("Gone");
    StudyPositionIndex elsewhere(gone, true);
    elsewhere.update(*test::studyOf("1. e4"), studyA, a.fileURL);
    elsewhere.flush();
    EXPECT_TRUE(elsewhere.hasUnwrittenChanges());
    ASSERT_TRUE(QDir().mkpath(gone));
    // No new update is made in between: what this writes is the change kept from the failed
    // attempt.
    elsewhere.flush();
    EXPECT_FALSE(elsewhere.hasUnwrittenChanges());
    EXPECT_TRUE(QFileInfo::exists(gone + "/positions-index.json"));
}

TEST_F(StudyPositionIndexTest, ADisabledIndexOnlyBecomesReady) {
    const StudyEntry a = writeStudy(studyA, "1. e4");
    writeIndexFile(fileWith(keyOf(startFEN), {occurrenceJson(studyA, 1, "e4")}));
    // Built with the same toJson call as writeIndexFile uses, so the comparison at the end is byte
    // for byte.
    const QByteArray before =
        QJsonDocument(fileWith(keyOf(startFEN), {occurrenceJson(studyA, 1, "e4")})).toJson();
    // Preparing the file counted as a write itself; start again from zero.
    writes = 0;
    auto index = makeIndex(false);
    QSignalSpy ready(index.get(), &StudyPositionIndex::isReadyChanged);
    index->refresh({a});
    EXPECT_TRUE(index->isReady());
    EXPECT_FALSE(index->isBuilding());
    EXPECT_EQ(ready.count(), 1);
    // Update, remove and flush do no work on a disabled index: no parse, no write and no change
    // left waiting.
    index->update(*test::studyOf("1. d4"), studyA, a.fileURL);
    index->remove({studyA}, true);
    index->flush();
    EXPECT_EQ(parses, 0);
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(index->hasUnwrittenChanges());
    // The file does hold an e4 of study A at this position, so an empty answer shows that its
    // content is not used.
    EXPECT_TRUE(index->hits(startFEN).isEmpty());
    EXPECT_TRUE(index->movesInStudies(startFEN, {studyA}).isEmpty());
    EXPECT_EQ(index->occurrence(startFEN, studyA, "e4"), std::nullopt);
    QFile file(indexPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
