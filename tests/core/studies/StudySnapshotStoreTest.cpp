/*
 * Checks the snapshot store against real files in a temporary data folder: taking, listing,
 * restoring and deleting dated copies of a study, and moving or removing the folder that holds
 * them. The fixture writes the study files and drives the store's clock through its time member,
 * so a test changes that member before it takes the next snapshot. Results are checked both
 * through what the store returns and through the PGN files and meta.json read straight from disk.
 * The files decide what is listed; meta.json adds the label and the move count.
 */
#include "core/studies/StudySnapshotStore.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/studies/StudiesStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Studies in "Studies" of a data folder of their own; snapshots are taken at
// the time the test sets.
class StudySnapshotStoreTest : public testing::Test {
  protected:
    // The lambda reads the member at every call instead of copying it, so a later change to time
    // reaches the store.
    void SetUp() override {
        StudySnapshotStore::clock().install([this] { return time; });
    }
    // The clock is reached through a static function and the installed lambda points into this
    // fixture, so it has to go before the fixture does.
    void TearDown() override { StudySnapshotStore::clock().reset(); }

    // WriteOnly truncates, so a second call with the same name replaces the study's content.
    // Entries made earlier stay usable because they hold only the ID and the path.
    StudyEntry study(const QString& name, const QByteArray& text = "[Event \"E\"]\n\n1. e4 e5 *\n") const {
        const QString folder = dir.filePath("Studies");
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        StudyEntry entry;
        entry.id = StudiesStore::studyID(name);
        entry.fileURL = file.fileName();
        return entry;
    }
    // Valid only for names that have a snapshot folder: the optional is dereferenced unchecked,
    // and names such as ".pgn" give none.
    QString snapshotFolder(const StudyEntry& entry) const {
        return *StudySnapshotStore::snapshotsFolder(entry.fileURL);
    }
    // Bypasses the store to see what is really on disk. A missing file and one that is not JSON
    // both give an empty object.
    QJsonObject meta(const StudyEntry& entry) const {
        QFile file(QDir(snapshotFolder(entry)).filePath("meta.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    static QStringList ids(const QList<StudySnapshot>& snapshots) {
        QStringList list;
        for (const StudySnapshot& s : snapshots)
            list << s.id;
        return list;
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before dataFolder, which is built from its path and is destroyed first.
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.path()};
    // The 250 ms leave room for several steps inside one second: two additions of 300 ms end at
    // 850 ms, still 09:30:12.
    QDateTime time = QDateTime(QDate(2025, 3, 14), QTime(9, 30, 12, 250));
};

TEST_F(StudySnapshotStoreTest, SnapshotsAreDatedCopiesListedNewestFirst) {
    // The dot inside the name shows that only the last suffix is dropped for the folder. The main
    // line has six full moves, 12 half-moves; the two bracketed variations must not add to them.
    const StudyEntry najdorf =
        study("Sicilienne.Najdorf.pgn", "[Event \"N\"]\n\n1. e4 c5 2. Nf3 d6 (2... Nc6 3. d4) 3. d4 cxd4 "
                                        "4. Nxd4 Nf6 5. Nc3 a6 6. Be3 e5 (6... e6) *\n");
    EXPECT_TRUE(StudySnapshotStore::listSnapshots(najdorf).isEmpty());
    EXPECT_EQ(snapshotFolder(najdorf), dir.filePath("Studies/.snapshots/Sicilienne.Najdorf"));

    const StudySnapshot first = StudySnapshotStore::createSnapshot(najdorf, std::nullopt);
    EXPECT_EQ(first.id, time.toString("yyyy-MM-dd_HHmmss"));
    EXPECT_EQ(first.moveCount, 12) << "the main line only";
    EXPECT_EQ(read(first.fileURL), read(najdorf.fileURL));
    const QJsonObject record = meta(najdorf).value(first.id).toObject();
    EXPECT_FALSE(record.contains("label"));
    EXPECT_EQ(record.value("moveCount").toInt(), 12);
    // The date is stored in seconds, counted from 978307200 seconds after the Unix epoch. Dividing
    // by 1000.0 keeps the 250 ms as a fraction, which the ordering within one second relies on.
    EXPECT_DOUBLE_EQ(record.value("createdAt").toDouble(),
                     double(time.toMSecsSinceEpoch()) / 1000.0 - 978307200.0);

    // The clock goes back: the order follows the instants, not the names.
    time = time.addSecs(-3600);
    const StudySnapshot earlier = StudySnapshotStore::createSnapshot(najdorf, QStringLiteral("Avant"));
    time = time.addSecs(7200);
    // The extension matches whatever its case, so this file is listed under its base name, while
    // notes.txt is ignored. Having no record, it still needs a valid date, and it comes first
    // because that date is later than the two set in 2025.
    QFile::copy(najdorf.fileURL, QDir(snapshotFolder(najdorf)).filePath("importé.PGN"));
    QFile::copy(najdorf.fileURL, QDir(snapshotFolder(najdorf)).filePath("notes.txt"));
    const QList<StudySnapshot> list = StudySnapshotStore::listSnapshots(najdorf);
    ASSERT_EQ(ids(list), (QStringList{"importé", first.id, earlier.id}));
    EXPECT_EQ(list[0].label, std::nullopt) << "no record";
    EXPECT_EQ(list[0].moveCount, 0);
    EXPECT_TRUE(list[0].createdAt.isValid());
    EXPECT_EQ(list[2].label, "Avant");
    // The snapshot read back equals the one createSnapshot returned, so nothing is lost on the way
    // through the disk.
    EXPECT_EQ(list[1], first);

    // A record whose file went stays in the file but is not listed.
    QFile::remove(earlier.fileURL);
    EXPECT_EQ(ids(StudySnapshotStore::listSnapshots(najdorf)), (QStringList{"importé", first.id}));
    EXPECT_TRUE(meta(najdorf).contains(earlier.id));
}

// IDs go down to the second only, so the instants .250, .550 and .850 share one base name and the
// later two get "-2" and "-3". The listing still orders them by their milliseconds.
TEST_F(StudySnapshotStoreTest, SnapshotsWithinOneSecondEachGetANameOfTheirOwn) {
    const StudyEntry entry = study("Caro.pgn");
    const StudySnapshot first = StudySnapshotStore::createSnapshot(entry, QStringLiteral("un"));
    study("Caro.pgn", "[Event \"E\"]\n\n1. e4 c6 *\n");
    time = time.addMSecs(300);
    const StudySnapshot second = StudySnapshotStore::createSnapshot(entry, QStringLiteral("deux"));
    time = time.addMSecs(300);
    const StudySnapshot third = StudySnapshotStore::createSnapshot(entry, std::nullopt);
    EXPECT_EQ(second.id, first.id + "-2");
    EXPECT_EQ(third.id, first.id + "-3");
    EXPECT_TRUE(read(first.fileURL).contains("e5")) << "the first is left as it was";
    EXPECT_TRUE(read(second.fileURL).contains("c6"));
    EXPECT_EQ(ids(StudySnapshotStore::listSnapshots(entry)), (QStringList{third.id, second.id, first.id}));
    EXPECT_EQ(meta(entry).value(second.id).toObject().value("label").toString(), "deux");

    StudyEntry missing = entry;
    missing.fileURL = dir.filePath("Studies/absent.pgn");
    // Moves to an unused second, so the failure comes from the absent source and not from a name
    // already taken.
    time = time.addSecs(5);
    EXPECT_THROW(StudySnapshotStore::createSnapshot(missing, std::nullopt), PGNFileError);
}

TEST_F(StudySnapshotStoreTest, RestoringSnapshotsTheCurrentFileFirstAndNeverLeavesTheStudyMissing) {
    const StudyEntry entry = study("Caro.pgn", "[Event \"v1\"]\n\n1. e4 c6 *\n");
    const StudySnapshot v1 = StudySnapshotStore::createSnapshot(entry, std::nullopt);
    study("Caro.pgn", "[Event \"v2\"]\n\n1. e4 c6 2. d4 d5 *\n");

    // Within the second of the snapshot it restores: the automatic one takes a name of its own.
    time = time.addMSecs(200);
    StudySnapshotStore::restoreSnapshot(v1, entry);
    EXPECT_EQ(read(entry.fileURL), read(v1.fileURL));
    const QList<StudySnapshot> list = StudySnapshotStore::listSnapshots(entry);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].label, StudySnapshotStore::restoreLabel);
    // Two full moves make 4, which shows that the automatic snapshot holds v2, the content about
    // to be replaced, and not v1.
    EXPECT_EQ(list[0].moveCount, 4);
    EXPECT_TRUE(read(list[0].fileURL).contains("v2"));
    EXPECT_EQ(list[0].id, v1.id + "-2");
    EXPECT_EQ(list[1].id, v1.id) << "the restored snapshot stays";

    // The copy fails (the snapshot went): the study keeps its content.
    const QByteArray before = read(entry.fileURL);
    QFile::remove(v1.fileURL);
    time = time.addSecs(10);
    EXPECT_THROW(StudySnapshotStore::restoreSnapshot(v1, entry), PGNFileError);
    EXPECT_EQ(read(entry.fileURL), before);
    // Hidden is included so that a leftover with a leading dot would show up too. The .snapshots
    // entry is a folder and does not pass the Files filter.
    EXPECT_EQ(QDir(dir.filePath("Studies")).entryList(QDir::Files | QDir::Hidden), QStringList{"Caro.pgn"})
        << "no temporary file is left beside it";
}

TEST_F(StudySnapshotStoreTest, DeletingOneSnapshotRemovesItsFileThenItsRecord) {
    const StudyEntry entry = study("Caro.pgn");
    const StudySnapshot one = StudySnapshotStore::createSnapshot(entry, QStringLiteral("un"));
    time = time.addSecs(1);
    const StudySnapshot two = StudySnapshotStore::createSnapshot(entry, QStringLiteral("deux"));
    StudySnapshotStore::deleteSnapshot(one, entry);
    EXPECT_FALSE(QFileInfo::exists(one.fileURL));
    EXPECT_FALSE(meta(entry).contains(one.id));
    EXPECT_TRUE(meta(entry).contains(two.id));
    // The value still holds the old path, but its file is gone: a second deletion is an error, not
    // a silent success.
    EXPECT_THROW(StudySnapshotStore::deleteSnapshot(one, entry), PGNFileError);
}

TEST_F(StudySnapshotStoreTest, ADamagedMetadataFileIsCopiedAsideOnceBeforeItIsWrittenOver) {
    const StudyEntry entry = study("Caro.pgn");
    QDir().mkpath(snapshotFolder(entry));
    const QString metaPath = QDir(snapshotFolder(entry)).filePath("meta.json");
    // Well-formed JSON, but the record lacks the moveCount and createdAt that the store writes,
    // and that is enough for the whole file to count as damaged.
    const QByteArray damaged = R"({"2025-01-01_000000":{"label":"x"}})";
    QFile file(metaPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    // Named after the damaged record, so its label "x" would appear here if that record were
    // accepted.
    QFile::copy(entry.fileURL, QDir(snapshotFolder(entry)).filePath("2025-01-01_000000.pgn"));
    EXPECT_EQ(StudySnapshotStore::listSnapshots(entry).front().label, std::nullopt) << "reads as empty";

    StudySnapshotStore::createSnapshot(entry, QStringLiteral("un"));
    time = time.addSecs(1);
    // By now meta.json is good again, so this second write must not make another copy.
    StudySnapshotStore::createSnapshot(entry, QStringLiteral("deux"));
    const QStringList copies = QDir(snapshotFolder(entry)).entryList({"meta.json.corrupt-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read(QDir(snapshotFolder(entry)).filePath(copies.front())), damaged);
    // Only "un" and "deux": the damaged record is kept in the copy and not carried over.
    EXPECT_EQ(meta(entry).size(), 2);
}

TEST_F(StudySnapshotStoreTest, FoldersFollowRenamesAndGoWithTheStudyButNeverTheRoot) {
    const StudyEntry najdorf = study("Najdorf.pgn");
    StudySnapshotStore::createSnapshot(najdorf, std::nullopt);
    const StudyEntry dragon = study("Dragon.pgn");
    StudySnapshotStore::createSnapshot(dragon, std::nullopt);

    // A folder of the new name already there: nothing moves.
    StudySnapshotStore::moveSnapshotsFolder(najdorf.fileURL, dragon.fileURL);
    EXPECT_TRUE(QFileInfo(snapshotFolder(najdorf)).isDir());
    // No study file of the new name exists yet; the move works on the paths alone.
    StudySnapshotStore::moveSnapshotsFolder(najdorf.fileURL, dir.filePath("Studies/Sicilienne.pgn"));
    EXPECT_FALSE(QFileInfo::exists(snapshotFolder(najdorf)));
    EXPECT_EQ(StudySnapshotStore::listSnapshots(study("Sicilienne.pgn")).size(), 1);

    // Names whose base would be the root or above it touch nothing.
    for (const char* name : {".pgn", "..pgn", "...pgn"}) {
        // Without the suffix these names leave "", "." and "..", which would resolve to the
        // snapshot root or its parent. Deleting such a folder would take every study's snapshots
        // with it.
        EXPECT_EQ(StudySnapshotStore::snapshotsFolder(dir.filePath(QString("Studies/") + name)), std::nullopt)
            << name;
        StudySnapshotStore::deleteAllSnapshots(dir.filePath(QString("Studies/") + name));
    }
    EXPECT_TRUE(QFileInfo(snapshotFolder(dragon)).isDir());
    StudySnapshotStore::deleteAllSnapshots(dragon.fileURL);
    EXPECT_FALSE(QFileInfo::exists(snapshotFolder(dragon)));
    EXPECT_TRUE(QFileInfo(StudySnapshotStore::snapshotsRoot()).isDir());
    // Deleting again when the folder is already gone must not throw.
    StudySnapshotStore::deleteAllSnapshots(dragon.fileURL);
}

} // namespace
