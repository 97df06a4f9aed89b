/*
 * Shows real studies in a MainView over a temporary data folder and checks when an edit reaches
 * the file, how many writes that takes, and what a failed write leaves behind. Two hooks feed the
 * assertions: the toast sink collects error messages, and the data-sync hook records the path
 * behind each synced descriptor, which writesOf later counts. A test writes a file through a
 * store, shows it, changes the comment on the last main-line move, then waits for the view's
 * autosave timer to go idle. Both hooks capture the fixture, so TearDown takes them out before the
 * fixture is destroyed.
 */
#include "app/gamewindow/MainView.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/studies/StudySnapshotStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

class StudyAutosaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices({.settings = &Settings::shared()});
        // The studies' position index writes beside the study files too; its
        // writes are not the autosave's.
        state.studiesStore().positionIndex().setWriteDelay(24 * 3600 * 1000);
        // The toast's duration is appended to its text, so one string lets a test check both: a
        // message shown for 5 seconds ends in "(5)".
        toastSink().install([this](const QString& message, ToastLevel level, const QString&, double seconds) {
            if (level == ToastLevel::error)
                errors << message + " (" + QString::number(seconds) + ")";
        });
        // The hook takes the place of the sync call, so it must still do the real fdatasync and
        // return its result; otherwise the atomic write would act on a made-up outcome. A
        // descriptor without a path is synced but not recorded.
        fileDataSync().install([this](int fd) {
            if (const QString path = test::pathOfDescriptor(fd); !path.isEmpty())
                synced << path;
            return ::fdatasync(fd);
        });
    }
    // The view goes first because it was built on state and a session of it. The hooks come out
    // before the sessions close, so nothing saved by the close is recorded. Library saves are then
    // waited for while state and the temporary folder still exist.
    void TearDown() override {
        view.reset();
        toastSink().reset();
        fileDataSync().reset();
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }

    // A plain QFile write does not pass through the sync hook, so creating the file adds nothing
    // to the count. It is closed before the reload so that the store reads the full text.
    StudyEntry writeStudy(StudiesStore& store, const QString& name) {
        const QString path = QDir(store.folder()).filePath(name + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Event \"" + name + "\"]\n[Type \"Study\"]\n\n1. e4 e5 *\n").toUtf8());
        file.close();
        store.reload();
        return store.entryForFile(path);
    }
    // The new view is built before the old one is destroyed. Sessions shown earlier stay open in
    // state until TearDown.
    GameSession& show(std::shared_ptr<GameDocument> document) {
        GameSession* session = state.openDocument(std::move(document));
        view = std::make_unique<MainView>(state, session->id(), std::function<void()>{});
        return *session;
    }
    GameSession& showStudy(StudiesStore& store, const StudyEntry& entry) {
        return show(store.parseStudyFile(entry));
    }
    // Writes of PGN files beside that file: the atomic write syncs its
    // temporary copy there, unnamed or named after the file.
    int writesOf(const QString& file) const {
        // The closing slash keeps a sibling folder out: "/x/Studies/" is no prefix of "/x/Studies
        // 2/a.pgn".
        const QString folder = QFileInfo(file).absolutePath() + "/";
        int n = 0;
        for (const QString& path : synced) {
            if (!path.startsWith(folder) || path.mid(folder.size()).contains(u'/'))
                continue;
            // On Linux an unnamed temporary file resolves to "#" and its inode number, which does
            // not tell whose copy it is. Any such sync in the folder counts, so tests that count
            // writes keep to one study file there.
            const QString name = path.mid(folder.size());
            // A save writes a temporary file of its own beside the study, then renames it.
            n += name.startsWith(u'#') || name.startsWith(QLatin1String(".corvane-save-")) ||
                 name.startsWith(QFileInfo(file).fileName());
        }
        return n;
    }
    QByteArray bytes(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The number makes each call a different comment on the same node, so a later edit replaces
    // the earlier text.
    void edit(GameSession& session, int i) {
        GameDocument& doc = session.document();
        doc.setComment(QStringLiteral("note %1").arg(i), doc.mainLine().back());
    }
    // Gives false after 10 seconds. A timer that never started is idle too and returns true at
    // once, so callers check the write count afterwards.
    bool waitForAutosave() {
        return test::waitUntil([this] { return !view->studyAutosaveTimer().isActive(); }, 10000);
    }

    // Declaration order matters: dataFolder is built from dir, and destruction runs backwards, so
    // state is gone before the folder it writes to.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::unique_ptr<MainView> view;
    QStringList errors;
    // Duplicates are kept, and nothing clears the list within a test, so counts add up from one
    // save to the next.
    QStringList synced;
};

TEST_F(StudyAutosaveTest, ABurstOfEditsIsWrittenOnceAfterTheLastWithOneSnapshotOfTheFileBefore) {
    const StudyEntry entry = writeStudy(state.studiesStore(), "Rafale");
    const QByteArray before = bytes(entry.fileURL);
    GameSession& session = showStudy(state.studiesStore(), entry);

    for (int i = 0; i < 10; ++i) {
        edit(session, i);
        QApplication::processEvents();
    }
    // The wait restarts on each change: the whole delay is still ahead.
    EXPECT_GT(view->studyAutosaveTimer().remainingTime(), MainView::studyAutosaveDelayMs - 500);
    EXPECT_EQ(writesOf(entry.fileURL), 0);
    ASSERT_TRUE(waitForAutosave());
    EXPECT_EQ(writesOf(entry.fileURL), 1) << synced.join("\n").toStdString();
    EXPECT_FALSE(session.document().isDirty());
    EXPECT_TRUE(bytes(entry.fileURL).contains("note 9"));

    QList<StudySnapshot> snapshots = StudySnapshotStore::listSnapshots(entry);
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots.front().label, "Auto — avant la session d'édition");
    // The snapshot equals the bytes read before the first edit, so it was taken ahead of the write
    // that put "note 9" in the file.
    EXPECT_EQ(bytes(snapshots.front().fileURL), before);
    EXPECT_TRUE(snapshottedStudyURLs().contains(entry.fileURL));

    // Later writes of the same file in this run take no snapshot.
    edit(session, 10);
    ASSERT_TRUE(waitForAutosave());
    EXPECT_EQ(writesOf(entry.fileURL), 2);
    EXPECT_EQ(StudySnapshotStore::listSnapshots(entry).size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(StudyAutosaveTest, OnlyADirtyStoredStudyIsEverWritten) {
    // Moving through a clean study writes nothing.
    const StudyEntry entry = writeStudy(state.studiesStore(), "Propre");
    GameSession& clean = showStudy(state.studiesStore(), entry);
    clean.gameVM().goToNode(clean.document().mainLine().back());
    clean.gameVM().goToNode(clean.document().root());
    // Asked for by hand, so that the clean document is what holds the write back, whether or not
    // moving through it starts the timer.
    view->scheduleStudyAutosave();
    ASSERT_TRUE(waitForAutosave());
    EXPECT_EQ(writesOf(entry.fileURL), 0);
    EXPECT_TRUE(StudySnapshotStore::listSnapshots(entry).isEmpty());

    // A game that is no study, and a scratch study, are never scheduled.
    GameSession& plain = show(PGNDocumentImporter::parse("1. e4 e5 *\n"));
    edit(plain, 0);
    EXPECT_FALSE(view->studyAutosaveTimer().isActive());
    // Parsed from the same stored file, so the scratch flag is what sets it apart from a study
    // that would be autosaved.
    auto scratch = state.studiesStore().parseStudyFile(entry);
    scratch->setScratch(true);
    GameSession& scratchSession = show(scratch);
    edit(scratchSession, 0);
    EXPECT_FALSE(view->studyAutosaveTimer().isActive());
    EXPECT_EQ(writesOf(entry.fileURL), 0);
}

TEST_F(StudyAutosaveTest, AnExerciseIsWrittenThroughTheExercisesStore) {
    const StudyEntry exercise = writeStudy(state.exercisesStore(), "Mat en deux");
    ASSERT_TRUE(exercise.fileURL.contains("/Exercices/"));
    GameSession& session = showStudy(state.exercisesStore(), exercise);
    edit(session, 0);
    ASSERT_TRUE(waitForAutosave());
    EXPECT_EQ(writesOf(exercise.fileURL), 1);
    // An empty studies folder shows that the save did not leave a copy in the other store.
    EXPECT_TRUE(QDir(state.studiesStore().folder()).entryList({"*.pgn"}, QDir::Files).isEmpty());
    EXPECT_EQ(StudySnapshotStore::listSnapshots(exercise).size(), 1);
}

TEST_F(StudyAutosaveTest, AStudyWithoutAnEntryIsWrittenWithoutASnapshot) {
    const StudyEntry entry = writeStudy(state.studiesStore(), "Orpheline");
    GameSession& session = showStudy(state.studiesStore(), entry);
    // The store no longer lists it.
    state.studiesStore().setEntries({});
    edit(session, 0);
    ASSERT_TRUE(waitForAutosave());
    EXPECT_EQ(writesOf(entry.fileURL), 1);
    EXPECT_TRUE(StudySnapshotStore::listSnapshots(entry).isEmpty());
    EXPECT_FALSE(snapshottedStudyURLs().contains(entry.fileURL));
}

TEST_F(StudyAutosaveTest, ClosingWithinTheDelaySavesOnceThroughTheClose) {
    const StudyEntry entry = writeStudy(state.studiesStore(), "Fermée");
    GameSession& session = showStudy(state.studiesStore(), entry);
    edit(session, 0);
    ASSERT_TRUE(view->studyAutosaveTimer().isActive());
    // The close saves at once, before the timer fires. The view and its timer are still there, so
    // the wait below proves that the late timeout does not write a second time.
    state.requestCloseSession(session.id());
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    EXPECT_EQ(writesOf(entry.fileURL), 1);
    ASSERT_TRUE(waitForAutosave());
    EXPECT_EQ(writesOf(entry.fileURL), 1);
    EXPECT_TRUE(bytes(entry.fileURL).contains("note 0"));
}

TEST_F(StudyAutosaveTest, AFailedWriteSaysSoAndKeepsTheChanges) {
    const StudyEntry entry = writeStudy(state.studiesStore(), "Bloquée");
    GameSession& session = showStudy(state.studiesStore(), entry);
    edit(session, 0);
    // Replaces the recording hook, so this test cannot count writes. Callers of fdatasync read
    // errno after -1, hence both are set.
    fileDataSync().install([](int) {
        errno = EIO;
        return -1;
    });
    ASSERT_TRUE(waitForAutosave());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Étude NON enregistrée : ")) << errors.front().toStdString();
    // This 5 is the toast's duration in seconds, added by the sink in SetUp, and not the error
    // number.
    EXPECT_TRUE(errors.front().endsWith("(5)"));
    EXPECT_TRUE(session.document().isDirty());
    EXPECT_FALSE(bytes(entry.fileURL).contains("note 0"));
}

} // namespace
} // namespace corvane
