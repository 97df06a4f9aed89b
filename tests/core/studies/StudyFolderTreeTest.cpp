/*
 * Exercises the folder tree a StudiesStore keeps: creating, ordering, renaming, moving and
 * deleting folders, resolving paths, and coping with a study-folders.json that is odd or cannot be
 * written. A test typically changes the fixture's store, then compares its folders with those a
 * second store reads from the same directory, which shows that the change reached the disk and not
 * just memory. Toast messages are collected throughout, so a write failure can be checked by its
 * text.
 */
#include "core/studies/StudiesStore.h"

#include "StudyFolderTest.h"

#include "core/util/ToastSink.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

class StudyFolderTreeTest : public test::StudyFolderTest {
  protected:
    void SetUp() override {
        toastSink().install([this](const QString& message, ToastLevel, const QString&, double) {
            toasts.push_back(message);
        });
    }
    // The installed handler captures this, so it has to go before the fixture and its toasts list
    // are destroyed.
    void TearDown() override { toastSink().reset(); }

    static QStringList names(const QList<StudyFolder>& folders) {
        QStringList list;
        for (const StudyFolder& f : folders)
            list << f.name;
        return list;
    }
    // The tree as a fresh store reads it back from disk.
    QList<StudyFolder> onDisk() const {
        StudiesStore again(folder, false);
        again.reload();
        return again.studyFolders();
    }
    void writeStudy(const QString& name) const {
        writeFile(name, ("[Event \"" + name + "\"]\n[Type \"Study\"]\n\n1. e4 *\n").toUtf8());
    }

    // Built from folder, which the base class has already initialised by the time this member is.
    StudiesStore store{folder, false};
    QStringList toasts;
};

TEST_F(StudyFolderTreeTest, ChildrenSortByManualPositionThenNaturallyByName) {
    const QUuid parent = store.createFolder("Parent", std::nullopt).id;
    // Mixed case and numbers on purpose: a plain string comparison would put "Zeta" before
    // "alpha", and "10" before "2".
    for (const char* name : {"dossier 10", "Dossier 2", "alpha", "Zeta", "Beta"})
        store.createFolder(name, parent);
    EXPECT_EQ(names(store.childFolders(parent)),
              QStringList({"alpha", "Beta", "Dossier 2", "dossier 10", "Zeta"}));

    const QList<StudyFolder> children = store.childFolders(parent);
    // The indexes follow the order just checked: Beta is second, Zeta last.
    const QUuid zeta = children[4].id, beta = children[1].id;
    QSignalSpy changed(&store, &StudiesStore::studyFoldersChanged);
    // A folder's position is its place in this list, and the last mention wins: beta gets 0, zeta
    // 1, then beta 2, so Zeta comes before Beta. Folders left out have no position and follow in
    // name order.
    store.setFolderOrder({beta, zeta, beta});
    EXPECT_EQ(names(store.childFolders(parent)),
              QStringList({"Zeta", "Beta", "alpha", "Dossier 2", "dossier 10"}));
    EXPECT_EQ(changed.count(), 1);
    // The same positions again: nothing to write.
    store.setFolderOrder({QUuid::createUuid(), zeta, beta});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(onDisk(), store.studyFolders());
}

TEST_F(StudyFolderTreeTest, CreatingTrimsNamesAndKeepsOnlyAnExistingParent) {
    // A name that is empty once trimmed gets the default title instead of being refused.
    const StudyFolder blank = store.createFolder("  \n", std::nullopt);
    EXPECT_EQ(blank.name, "Sans titre");
    // The parent id matches no folder, so it is dropped and the folder lands at the root.
    const StudyFolder orphan = store.createFolder(" X ", QUuid::createUuid());
    EXPECT_EQ(orphan.name, "X");
    EXPECT_FALSE(orphan.parentID);
    const StudyFolder child = store.createFolder("Y", orphan.id);
    EXPECT_EQ(child.parentID, orphan.id);
    EXPECT_EQ(store.folderPath(child.id), "X / Y");
    EXPECT_EQ(store.folderPath(std::nullopt), "");
    EXPECT_EQ(store.folderName(child.id), "Y");
    EXPECT_FALSE(store.folderName(QUuid::createUuid()));
    EXPECT_EQ(onDisk(), store.studyFolders());
}

TEST_F(StudyFolderTreeTest, EnsuringAPathReusesExactNamesAndSkipsBlankOnes) {
    // The empty name adds no level and " B " is trimmed, so three names give two folders.
    const std::optional<QUuid> inner = store.ensureFolderPath({"A", "", " B "}, std::nullopt);
    ASSERT_EQ(store.studyFolders().size(), 2);
    EXPECT_EQ(store.folderPath(inner), "A / B");
    EXPECT_EQ(store.ensureFolderPath({"A", "B"}, std::nullopt), inner);
    const std::optional<QUuid> a = store.ensureFolderPath({"A"}, std::nullopt);
    EXPECT_EQ(store.folderName(*a), "A");
    EXPECT_EQ(store.studyFolders().size(), 2);
    // Letter case counts: a second root folder.
    EXPECT_NE(store.ensureFolderPath({"a"}, std::nullopt), a);
    EXPECT_EQ(store.studyFolders().size(), 3);
    // Nothing to walk: the starting folder.
    EXPECT_EQ(store.ensureFolderPath({" ", ""}, a), a);
    EXPECT_EQ(store.ensureFolderPath({}, std::nullopt), std::nullopt);
    // Under a parent the store does not know, as createFolder does: at the root.
    const std::optional<QUuid> lost = store.ensureFolderPath({"C", "D"}, QUuid::createUuid());
    EXPECT_EQ(store.folderPath(lost), "C / D");
    // ensureFolderPath returns just the innermost folder, D, so C has to be looked up by name to
    // check its parent.
    for (const StudyFolder& folder : store.studyFolders()) {
        if (folder.name == "C") {
            EXPECT_EQ(folder.parentID, std::nullopt);
        }
    }
}

// Paths worked out on another thread are taken as they were planned, file
// included, while the folders are those the plan began from; once a folder
// came meanwhile, the paths are made again here, beside it.
TEST_F(StudyFolderTreeTest, PlannedPathsAreTakenUnlessTheFoldersChangedMeanwhile) {
    const std::optional<QUuid> a = store.ensureFolderPath({"A"}, std::nullopt);
    const QList<QStringList> paths{{"A", "B"}, {"C"}, {"A"}};

    QSignalSpy changed(&store, &StudiesStore::studyFoldersChanged);
    // The plan works on a copy of the folder list and leaves the store as it is until
    // ensureFolderPaths takes it.
    StudiesStore::FolderPathsPlan plan = StudiesStore::planFolderPaths(store.studyFolders(), paths);
    // Copied out now because the plan is moved into the store on the next line.
    const QList<std::optional<QUuid>> planned = plan.found;
    const QList<std::optional<QUuid>> found = store.ensureFolderPaths(std::move(plan));
    // Equal ids, not just equal names, show that the planned folders themselves were taken and not
    // made a second time.
    EXPECT_EQ(found, planned);
    EXPECT_EQ(found[2], a);
    EXPECT_EQ(store.folderPath(found[0]), "A / B");
    // Two new folders, B and C, are announced by a single signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(onDisk(), store.studyFolders());

    // Planned before "E" exists, so by the time it is handed over the folder list it began from is
    // out of date.
    StudiesStore::FolderPathsPlan stale = StudiesStore::planFolderPaths(store.studyFolders(), {{"A", "D"}});
    const std::optional<QUuid> meanwhile = store.ensureFolderPath({"E"}, std::nullopt);
    const std::optional<QUuid> d = store.ensureFolderPaths(std::move(stale)).front();
    EXPECT_EQ(store.folderPath(d), "A / D");
    EXPECT_EQ(store.folderName(*meanwhile), "E") << "the folder made meanwhile is kept";
    // D stands after E: its path was worked out again on the current list, and writing the old
    // plan's list would have lost E.
    EXPECT_EQ(names(store.studyFolders()), (QStringList{"A", "B", "C", "E", "D"}));
    EXPECT_EQ(onDisk(), store.studyFolders());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(StudyFolderTreeTest, RenamingAndMovingRefuseWhatWouldBreakTheTree) {
    const QUuid a = store.createFolder("A", std::nullopt).id;
    const QUuid b = store.createFolder("B", a).id;
    const QUuid c = store.createFolder("C", b).id;
    // Unlike creation, renaming to a blank name is ignored and does not fall back to a default
    // title.
    store.renameFolder(a, "   ");
    EXPECT_EQ(store.folderName(a), "A");
    store.renameFolder(a, " A2 ");
    EXPECT_EQ(store.folderName(a), "A2");

    QSignalSpy changed(&store, &StudiesStore::studyFoldersChanged);
    // Four refused moves: below its own descendant, below itself, below an unknown parent, and of
    // an unknown folder. The first two would close a cycle. An unknown parent is refused here,
    // whereas createFolder falls back to the root.
    store.moveFolder(a, c);
    store.moveFolder(a, a);
    store.moveFolder(a, QUuid::createUuid());
    store.moveFolder(QUuid::createUuid(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.folderPath(c), "A2 / B / C");

    store.moveFolder(c, std::nullopt);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.folderPath(c), "C");
    EXPECT_EQ(onDisk(), store.studyFolders());
}

TEST_F(StudyFolderTreeTest, DeletingMovesSubFoldersAndStudiesUpOneLevel) {
    writeStudy("one.pgn");
    writeStudy("two.pgn");
    // The two files were written behind the store's back, so it must read the folder again before
    // the studies can be moved.
    store.reload();
    const QUuid root = store.createFolder("Root", std::nullopt).id;
    const QUuid mid = store.createFolder("Mid", root).id;
    const QUuid leaf = store.createFolder("Leaf", mid).id;
    const QUuid one = StudiesStore::studyID("one.pgn"), two = StudiesStore::studyID("two.pgn");
    store.moveStudy(mid, one);
    store.moveStudy(root, two);
    // Counts the whole subtree: two.pgn lies in Root itself and one.pgn one level down in Mid.
    EXPECT_EQ(store.studiesInFolderTree(root).size(), 2u);
    EXPECT_EQ(store.studiesInFolderTree(leaf).size(), 0u);

    // Mid's contents go to its parent: the sub-folder Leaf and the study one.pgn both end up in
    // Root.
    store.deleteFolder(mid);
    EXPECT_EQ(store.folderPath(leaf), "Root / Leaf");
    EXPECT_EQ(entry(store, "one.pgn")->folderID, root);

    // Root has no parent, so one level up means no folder at all.
    store.deleteFolder(root);
    EXPECT_EQ(names(store.childFolders(std::nullopt)), QStringList({"Leaf"}));
    EXPECT_FALSE(entry(store, "one.pgn")->folderID);
    EXPECT_FALSE(entry(store, "two.pgn")->folderID);
    // Deleting folders changes the filing alone; the study files stay on disk.
    EXPECT_TRUE(QFile::exists(path("one.pgn")));

    StudiesStore again(folder, false);
    again.reload();
    EXPECT_EQ(again.studyFolders(), store.studyFolders());
    EXPECT_FALSE(entry(again, "one.pgn")->folderID);
}

TEST_F(StudyFolderTreeTest, AFileEditedIntoACycleOrOrphansStillWalks) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), gone = QUuid::createUuid();
    const QUuid orphan = QUuid::createUuid();
    // Written straight to the file, since moveFolder refuses to build such a cycle: A lies in B
    // and B lies in A.
    writeFile("study-folders.json", studyfiles::encodeFolders({
                                        {a, "A", b, std::nullopt},
                                        {b, "B", a, std::nullopt},
                                        {orphan, "Orphelin", gone, std::nullopt},
                                    }));
    store.reload();
    // The walk goes from A up to B, meets A again and stops there, so each name appears once
    // instead of looping for ever.
    EXPECT_EQ(store.folderPath(a), "B / A");
    EXPECT_EQ(store.descendants(a), QSet<QUuid>({b}));
    // The given ancestor is not on the way up, so the walk runs until the cycle closes.
    EXPECT_EQ(store.relativeFolderPath(a, QUuid::createUuid()), "B/A");
    // A parent removed by hand lists the folder at the root, parent kept.
    EXPECT_EQ(names(store.childFolders(std::nullopt)), QStringList({"Orphelin"}));
    EXPECT_EQ(store.childFolders(std::nullopt).front().parentID, gone);
}

TEST_F(StudyFolderTreeTest, RelativePathsNeverAddOrClimbALevel) {
    const QUuid top = store.createFolder("Export", std::nullopt).id;
    // A slash inside a name would read as an extra directory level; it becomes a dash in the
    // relative path.
    const QUuid slash = store.createFolder("1.e4/1...c5", top).id;
    // Names made of dots alone mean "up" or "here" to a file system, so "." and ".." each turn
    // into an underscore.
    const QUuid dots = store.createFolder("..", slash).id;
    const QUuid dot = store.createFolder(".", dots).id;
    EXPECT_EQ(store.relativeFolderPath(top, top), "");
    EXPECT_EQ(store.relativeFolderPath(slash, top), "1.e4-1...c5");
    EXPECT_EQ(store.relativeFolderPath(dot, top), "1.e4-1...c5/_/_");
    // An ancestor never met: up to the root.
    EXPECT_EQ(store.relativeFolderPath(slash, dot), "Export/1.e4-1...c5");
}

TEST_F(StudyFolderTreeTest, AFailedWriteKeepsTheChangeInMemoryAndSaysSo) {
    // A directory standing where the file should go makes the write fail whatever rights the user
    // running the tests has.
    QDir().mkpath(path("study-folders.json"));
    const StudyFolder made = store.createFolder("Gardé", std::nullopt);
    EXPECT_EQ(store.folderName(made.id), "Gardé");
    ASSERT_EQ(toasts.size(), 1u);
    // The toast names the file and the cause, and there is exactly one for the one failed write.
    EXPECT_EQ(toasts.front(), "Dossiers d'études NON enregistrés : écriture de « study-folders.json » "
                              "impossible (c'est un dossier)");
}

} // namespace
