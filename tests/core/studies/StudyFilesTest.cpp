/*
 * Exercises a studies store on a real temporary folder: parsing and caching, saving, deleting,
 * renaming and changing the study colour. The tests write PGN files, reload the store so that it
 * lists them, and then compare three views of a study: the file on disk, the store's entry and the
 * document in memory. A study's id follows from its file name, and its folder, tags and drill
 * state hang on that id, so deleting and renaming are checked for what they do to these as well as
 * to the file.
 */
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/StudiesStore.h"

#include "StudyFolderTest.h"
#include "core/studies/StudySnapshotStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QUuid folderX = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"));
const QUuid tagR = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000001"));

// A studies store in "Studies" of a data folder of its own, where the
// snapshots of its studies go too.
class StudyFilesTest : public test::StudyFolderTest {
  protected:
    // A file that cannot be opened reads as an empty string, so a missing file fails the content
    // checks.
    QString readFile(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeStudy(const QString& name, const QString& event, const QString& moves = "1. e4 e5 *") const {
        writeFile(name, ("[Event \"" + event + "\"]\n[Type \"Study\"]\n\n" + moves + "\n").toUtf8());
    }
    const StudyEntry* entry(const QString& fileName) const { return StudyFolderTest::entry(store, fileName); }
    // Gives a default entry when the file is not listed, so a failed lookup ends in a failed
    // expectation and not in a null dereference. The copy also stays usable after a reload or a
    // deletion, unlike the pointer from entry().
    StudyEntry listed(const QString& fileName) const {
        const StudyEntry* e = entry(fileName);
        return e ? *e : StudyEntry();
    }
    static std::shared_ptr<GameDocument> study(const QString& event, const QString& moves = "1. d4 d5 *") {
        return PGNDocumentImporter::parse("[Event \"" + event + "\"]\n[Type \"Study\"]\n\n" + moves + "\n");
    }

    // Must come before the store, so that the data folder is already redirected when the store is
    // built.
    test::ScopedDataFolder dataFolder{dir.path()};
    StudiesStore store{folder, false};
};

TEST_F(StudyFilesTest, ParsingReadsTheFirstGameAfreshAndTheCacheKeepsItUntilTheFileChanges) {
    // Two games in one file. The study takes the first, whose main line is the four half-moves e4,
    // c5, Nf3 and d6; the second must not add to it.
    writeStudy("Najdorf.pgn", "Najdorf", "1. e4 c5 2. Nf3 d6 *\n\n[Event \"Second\"]\n\n1. d4 *");
    writeFile("Vide.pgn", "");
    store.reload();
    const StudyEntry najdorf = listed("Najdorf.pgn");

    const auto parsed = store.parseStudyFile(najdorf);
    EXPECT_EQ(parsed->event(), "Najdorf");
    EXPECT_EQ(parsed->mainLine().size(), 4u);
    EXPECT_EQ(parsed->fileURL(), QUrl::fromLocalFile(path("Najdorf.pgn")));
    EXPECT_FALSE(parsed->isDirty());
    // The comparison is between pointers: two parses of one file give two separate documents,
    // whereas document() below returns the same object twice.
    EXPECT_NE(store.parseStudyFile(najdorf), parsed) << "never from the cache";

    const auto cached = store.document(najdorf);
    EXPECT_EQ(store.document(najdorf), cached);

    // A save without a reload dates the entry now: the next read parses again.
    cached->addMoves({"d4"}, cached->mainLine().back());
    ASSERT_EQ(cached->mainLine().size(), 5u);
    store.save(*cached, false);
    const auto afterSave = store.document(listed("Najdorf.pgn"));
    EXPECT_NE(afterSave, cached);
    EXPECT_EQ(afterSave->mainLine().size(), 5u);

    EXPECT_THROW(store.parseStudyFile(listed("Vide.pgn")), PGNDocumentImportError);
    // Both path and id are changed, so that the copy no longer stands for Najdorf and the failing
    // read concerns another study.
    StudyEntry gone = najdorf;
    gone.fileURL = path("absent.pgn");
    gone.id = StudiesStore::studyID("absent.pgn");
    EXPECT_ANY_THROW(store.document(gone));
    EXPECT_EQ(store.document(najdorf), afterSave) << "a failed read leaves the cache as it was";
}

TEST_F(StudyFilesTest, SavingNamesNewStudiesFromTheirTitleAndRewritesOwnFilesInPlace) {
    store.reload();
    // "?" is the PGN mark for an unknown value, so it gives no usable name and the file becomes
    // "Untitled". The next such study finds that name taken and gets " 2".
    const auto first = study("?");
    EXPECT_EQ(store.save(*first, false), path("Untitled.pgn"));
    EXPECT_EQ(first->fileURL(), QUrl::fromLocalFile(path("Untitled.pgn")));
    EXPECT_TRUE(entry("Untitled.pgn")) << "a file with no entry yet reloads the folder";
    const auto second = study("?");
    EXPECT_EQ(store.save(*second, true), path("Untitled 2.pgn"));

    const auto hidden = study(".Ouverture");
    // A leading dot would make the file hidden on Unix systems. It is replaced in the file name
    // alone, while the title keeps it.
    EXPECT_EQ(store.save(*hidden, true), path("_Ouverture.pgn"));
    ASSERT_TRUE(entry("_Ouverture.pgn"));
    EXPECT_EQ(entry("_Ouverture.pgn")->title, ".Ouverture");

    // Its own file is rewritten, whatever its title says now.
    first->setEvent("Catalane");
    first->addMoves({"c4"}, first->mainLine().back());
    ASSERT_TRUE(first->isDirty());
    // The file keeps its name, and with it the study's id, even though the title has become
    // Catalane.
    EXPECT_EQ(store.save(*first, true), path("Untitled.pgn"));
    EXPECT_FALSE(first->isDirty());
    EXPECT_TRUE(readFile(path("Untitled.pgn")).contains("[Event \"Catalane\"]"));
    EXPECT_EQ(entry("Untitled.pgn")->title, "Catalane");

    // A file elsewhere gets a name here.
    const QString outside = dir.filePath("ailleurs.pgn");
    // Copied after the rewrite, so the copy carries the title Catalane. That name is still free in
    // the folder, because the original kept the name Untitled.pgn.
    QFile::copy(path("Untitled.pgn"), outside);
    const auto moved = PGNDocumentImporter::importFile(QUrl::fromLocalFile(outside)).front();
    EXPECT_EQ(store.save(*moved, true), path("Catalane.pgn"));
    EXPECT_EQ(moved->fileURL(), QUrl::fromLocalFile(path("Catalane.pgn")));
}

TEST_F(StudyFilesTest, AFailedWriteKeepsTheDocumentDirtyAndTheOldFileWhole) {
    writeStudy("Grande.pgn", "Grande");
    store.reload();
    const QString before = readFile(path("Grande.pgn"));
    const auto doc = store.parseStudyFile(listed("Grande.pgn"));
    // The 4000 characters of this tag alone exceed the limit of 1024 bytes set below, so the save
    // is certain not to fit.
    doc->mutateTags([](GameTags& tags) { tags.other.insert("Annotator", QString(4000, u'x')); });
    doc->addMoves({"Nf3"}, doc->mainLine().back());
    ASSERT_TRUE(doc->isDirty());
    {
        test::FileSizeLimit limit(1024);
        EXPECT_THROW(store.save(*doc, true), PGNFileError);
    }
    EXPECT_TRUE(doc->isDirty());
    // The old content must survive byte for byte, which means the file cannot be truncated before
    // the new text is completely written. The listing then shows that no second PGN file was left
    // behind.
    EXPECT_EQ(readFile(path("Grande.pgn")), before);
    EXPECT_EQ(QDir(folder).entryList({"*.pgn"}, QDir::Files), QStringList{"Grande.pgn"});
}

TEST_F(StudyFilesTest, DeletingRemovesTheFileFirstThenAllThatHangsOffTheStudy) {
    writeStudy("Najdorf.pgn", "Najdorf");
    writeStudy("Dragon.pgn", "Dragon");
    store.reload();
    const StudyEntry najdorf = listed("Najdorf.pgn");
    store.moveStudy(folderX, najdorf.id);
    store.drillState().recordHit("k", najdorf.id);
    // Taken while the study exists, as is the snapshots folder below, so that the same paths can
    // be checked after the deletion.
    const QString drillFile = store.drillState().filePath(najdorf.id);
    ASSERT_TRUE(QFileInfo::exists(drillFile));
    StudySnapshotStore::createSnapshot(najdorf, std::nullopt);
    const QString snapshots = *StudySnapshotStore::snapshotsFolder(najdorf.fileURL);
    ASSERT_TRUE(QFileInfo(snapshots).isDir());

    // A file already gone: nothing else is touched.
    QFile::remove(path("Najdorf.pgn"));
    // Removing the file is the first step, and its failure stops the deletion. The entry, index
    // record, snapshots and drill state are therefore still there for a later attempt.
    EXPECT_THROW(store.deleteStudy(najdorf), PGNFileError);
    EXPECT_TRUE(entry("Najdorf.pgn"));
    EXPECT_TRUE(store.indexCache().contains(najdorf.id));
    EXPECT_TRUE(QFileInfo(snapshots).isDir());
    EXPECT_TRUE(QFileInfo::exists(drillFile));

    // The same name gives the same id, so the entry taken earlier is valid again.
    writeStudy("Najdorf.pgn", "Najdorf");
    store.deleteStudy(najdorf);
    EXPECT_FALSE(QFileInfo::exists(path("Najdorf.pgn")));
    EXPECT_FALSE(entry("Najdorf.pgn"));
    EXPECT_TRUE(entry("Dragon.pgn"));
    EXPECT_FALSE(store.indexCache().contains(najdorf.id));
    EXPECT_FALSE(
        readFile(path(studyfiles::indexFileName)).contains(najdorf.id.toString(QUuid::WithoutBraces)))
        << "the index is written without it";
    EXPECT_FALSE(QFileInfo::exists(snapshots));
    EXPECT_FALSE(QFileInfo::exists(drillFile));
    EXPECT_TRUE(store.drillState().drillState(najdorf.id).positions.isEmpty());
}

TEST_F(StudyFilesTest, RenamingCarriesTheStudysOrganisationDrillStateAndSnapshotsToItsNewName) {
    writeStudy("Najdorf.pgn", "Najdorf");
    store.reload();
    const StudyEntry old = listed("Najdorf.pgn");
    store.moveStudy(folderX, old.id);
    store.addTag(tagR, old.id);
    store.drillState().recordHit("k", old.id);
    StudySnapshotStore::createSnapshot(old, QStringLiteral("avant"));

    store.renameStudy(old, "Sicilienne Najdorf");
    // The new file name gives a new id. Whatever was stored under the old one has to be carried
    // over, or the renamed study would lose its folder, tags and drill history.
    const QUuid renamed = StudiesStore::studyID("Sicilienne Najdorf.pgn");
    EXPECT_FALSE(QFileInfo::exists(path("Najdorf.pgn")));
    EXPECT_TRUE(readFile(path("Sicilienne Najdorf.pgn")).contains("[Event \"Sicilienne Najdorf\"]"));
    ASSERT_TRUE(entry("Sicilienne Najdorf.pgn"));
    const StudyEntry now = listed("Sicilienne Najdorf.pgn");
    EXPECT_EQ(now.title, "Sicilienne Najdorf");
    EXPECT_EQ(now.folderID, folderX);
    EXPECT_EQ(now.tagIDs, QList<QUuid>{tagR});
    EXPECT_FALSE(store.indexCache().contains(old.id));
    EXPECT_EQ(store.drillState().drillState(renamed).positions.value("k").hits, 1);
    EXPECT_FALSE(QFileInfo::exists(store.drillState().filePath(old.id)));
    ASSERT_EQ(StudySnapshotStore::listSnapshots(now).size(), 1);
    EXPECT_EQ(StudySnapshotStore::listSnapshots(now).front().label, "avant");
    // The old entry still points to the old path, so an empty list shows that the snapshots were
    // moved and not copied.
    EXPECT_TRUE(StudySnapshotStore::listSnapshots(old).isEmpty());

    // The same file name again: rewritten in place, nothing moves.
    store.renameStudy(now, "Sicilienne Najdorf");
    EXPECT_TRUE(entry("Sicilienne Najdorf.pgn"));
    EXPECT_EQ(listed("Sicilienne Najdorf.pgn").folderID, folderX);
    EXPECT_EQ(store.drillState().drillState(renamed).positions.value("k").hits, 1);
    EXPECT_EQ(QDir(folder).entryList({"*.pgn"}, QDir::Files), QStringList{"Sicilienne Najdorf.pgn"});

    StudyEntry missing = now;
    missing.fileURL = path("absent.pgn");
    // The source is read before anything is written: the rename fails and no X.pgn appears.
    EXPECT_ANY_THROW(store.renameStudy(missing, "X"));
    EXPECT_FALSE(QFileInfo::exists(path("X.pgn")));
}

TEST_F(StudyFilesTest, StudyColourRewritesTheHeaderAndDropsTheCachedCopies) {
    writeStudy("Caro.pgn", "Caro-Kann");
    store.reload();
    const auto cached = store.document(listed("Caro.pgn"));
    // The empty colour comes last, when a header from the earlier cases is present, so it tests
    // the removal of the tag and not just its absence.
    const struct {
        std::optional<chess::Color> colour;
        const char* tag;
    } cases[] = {{chess::Color::black, "[StudyColor \"Black\"]"},
                 {chess::Color::white, "[StudyColor \"White\"]"},
                 {std::nullopt, nullptr}};
    for (const auto& c : cases) {
        // The entry is looked up again on each pass, because the previous change has altered it.
        store.setStudyColor(c.colour, listed("Caro.pgn"));
        const QString text = readFile(path("Caro.pgn"));
        EXPECT_EQ(text.contains("[StudyColor"), c.tag != nullptr);
        if (c.tag) {
            EXPECT_TRUE(text.contains(c.tag));
        }
        EXPECT_EQ(listed("Caro.pgn").studyColor, c.colour);
        EXPECT_TRUE(text.contains("1. e4 e5")) << "the moves stay";
    }
    // The pointer differs from the one taken before the changes, so the next reader gets a
    // document with the current header.
    EXPECT_NE(store.document(listed("Caro.pgn")), cached);
    store.reload();
    EXPECT_EQ(listed("Caro.pgn").studyColor, std::nullopt);
}

} // namespace
