/*
 * Tests how GameLibrary gets its games to disk, on files in a temporary folder. A change followed
 * by scheduleSave starts a deferred write after the save delay; the write runs on another thread,
 * and its completion is queued until the test drains the main thread. flush writes at once
 * whatever is pending. The tests steer these steps with the delay, a hook that can hold a write,
 * and separate waits for the write and for its completion, then look at the stored files, the
 * count of write sequences and the pending state.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "LibraryTestSupport.h"
#include "concurrency/MainThread.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

using namespace corvane;
using namespace corvane::test;
using namespace std::chrono_literals;

namespace {

class LibrarySaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Completions posted to the main thread wait in a queue until drainMainThread, which lets
        // a test look at the state between a write and its completion.
        installQueuedMainThreadForTests();
        toastSink().install([this](const QString& message, ToastLevel, const QString&, double) {
            toasts.push_back(message);
        });
        DiagnosticJournal::shared().configure(dir.filePath(QStringLiteral("Diagnostics")),
                                              DiagnosticJournal::Role::macApp, 1);
        library = std::make_unique<GameLibrary>(dir.filePath(QStringLiteral("Library")));
    }
    void TearDown() override {
        // The order matters: letting the library go can still write, that write can still post a
        // completion, and a completion can raise a toast. So the sink and the poster go last, and
        // the sink's lambda is gone before the fixture it points to.
        library.reset();
        GameLibrary::waitForDeferredSaves();
        drainMainThread();
        toastSink().reset();
        mainThreadPoster().reset();
    }

    // Lets the saves scheduled so far run, then their completions.
    void settle() {
        // The wait comes first because a completion is queued only once its write is done;
        // draining first would leave it behind.
        GameLibrary::waitForDeferredSaves();
        drainMainThread();
    }
    QString path(const QString& name) const { return dir.filePath(QStringLiteral("Library/") + name); }
    // Gives the white names in file order, enough to tell which state was written. A file that
    // cannot be opened gives a marker, so it cannot pass for one with no games.
    QStringList storedWhites(const QString& name = QStringLiteral("games.json")) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing>")};
        QStringList whites;
        for (const auto& value : QJsonDocument::fromJson(file.readAll()).array())
            whites << value.toObject()[QStringLiteral("white")].toString();
        return whites;
    }
    int storageFailures() {
        int count = 0;
        for (const auto& event : DiagnosticJournal::shared().snapshot().events)
            count += event.kind == DiagnosticJournal::Kind::storageFailed;
        return count;
    }
    void addGame(const QString& white) {
        library->appendGames({libraryGame(white, QStringLiteral("B"))});
        library->scheduleSave();
    }

    // Declared before the library, so it is destroyed after it and the folder outlasts whatever
    // still writes there.
    TempDir dir;
    std::unique_ptr<GameLibrary> library;
    std::vector<QString> toasts;
};

TEST_F(LibrarySaveTest, ABurstOfChangesGivesOneWriteOfTheLastState) {
    // Long enough for the ten additions to land before the first save is due; otherwise more than
    // one sequence could run.
    library->setSaveDelay(300ms);
    for (int i = 0; i < 10; ++i)
        addGame(QStringLiteral("P%1").arg(i));
    EXPECT_EQ(library->revision(), 10);
    EXPECT_EQ(library->saveGeneration(), 10);
    EXPECT_TRUE(library->hasPendingChanges());
    settle();
    EXPECT_EQ(library->fileWriter().sequencesRun(), 1);
    EXPECT_EQ(storedWhites().size(), 10);
    EXPECT_FALSE(library->hasPendingChanges());
    EXPECT_FALSE(QFile::exists(path("games.json.bak"))) << "nothing to back up on the first write";

    // A flush with nothing pending writes nothing, whatever the index says.
    library->markIndexDirty();
    // A dirty index alone does not count as a pending change, so index.json is not created either.
    library->flush();
    EXPECT_EQ(library->fileWriter().sequencesRun(), 1);
    EXPECT_FALSE(QFile::exists(path("index.json")));
}

TEST_F(LibrarySaveTest, FlushDuringAWriteWaitsAndWritesAgain) {
    library->setSaveDelay(0ms);
    std::promise<void> entered;
    // Atomic because the hook runs on the writing thread. Only the first sequence is held, so the
    // flush's own write passes straight through.
    std::atomic<int> calls = 0;
    library->fileWriter().setBeforeSequence([&] {
        if (calls++ == 0) {
            entered.set_value();
            std::this_thread::sleep_for(200ms);
        }
    });
    addGame(QStringLiteral("A"));
    // Makes sure the first write has begun, so that the flush meets a write in progress and not
    // one still waiting.
    entered.get_future().wait();
    library->flush();
    EXPECT_EQ(library->fileWriter().sequencesRun(), 2);
    EXPECT_FALSE(library->hasPendingChanges());
    settle();
    // Still two: the flush left no deferred save behind to run later.
    EXPECT_EQ(library->fileWriter().sequencesRun(), 2);
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("A")});
}

TEST_F(LibrarySaveTest, ASaveFinishingAfterNewerChangesLeavesThemPendingForTheQuitFlush) {
    library->setSaveDelay(0ms);
    addGame(QStringLiteral("A"));
    // A is on disk, but the save's completion has not reached the library yet.
    GameLibrary::waitForDeferredSaves();
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("A")});
    // Keeps B's own save from running during the test, so only the flush can write it.
    library->setSaveDelay(1h);
    addGame(QStringLiteral("B"));
    // A's completion arrives now, when the library is already one change ahead. It may settle only
    // what its snapshot held, or B would be taken for saved.
    drainMainThread();
    EXPECT_TRUE(library->hasPendingChanges()) << "B was never written";

    library->flush();
    EXPECT_FALSE(library->hasPendingChanges());
    EXPECT_EQ(storedWhites(), (QStringList{"A", "B"}));
}

TEST_F(LibrarySaveTest, AFlushReplacesTheWaitingSave) {
    library->setSaveDelay(10s);
    addGame(QStringLiteral("A"));
    library->flush();
    // Had the flush left the ten-second save in place, the wait here would let it run and the
    // count would be 2.
    settle();
    EXPECT_EQ(library->fileWriter().sequencesRun(), 1);
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("A")});
}

// While a long write runs, an import goes on file after file: each file's
// save replaces the one waiting, which lets go of its snapshot (and the copy
// of the library it would pin) at once, rather than holding it in the queue.
TEST_F(LibrarySaveTest, ALongImportKeepsOneSnapshotWaitingBehindTheWrite) {
    library->setSaveDelay(0ms);
    std::promise<void> entered, release;
    // The hook waits on this until the test sets the promise, so the length of the write is
    // decided by the test and not by a sleep.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls = 0;
    library->fileWriter().setBeforeSequence([&] {
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
        }
    });
    addGame(QStringLiteral("F0"));
    entered.get_future().wait();
    int waitingMost = 0;
    for (int i = 1; i <= 20; ++i) {
        addGame(QStringLiteral("F%1").arg(i));
        // Read after each addition, because the count is back to 0 by the end. The maximum also
        // shows that a save really was waiting.
        waitingMost = std::max(waitingMost, library->waitingSaveSnapshots());
    }
    EXPECT_EQ(waitingMost, 1);
    // Must come before settle, which would otherwise wait for a write that is itself waiting for
    // this.
    release.set_value();
    settle();
    EXPECT_EQ(library->waitingSaveSnapshots(), 0);
    EXPECT_EQ(library->fileWriter().sequencesRun(), 2) << "the write held, then the last file's";
    EXPECT_EQ(storedWhites().size(), 21);
    EXPECT_FALSE(library->hasPendingChanges());
}

TEST_F(LibrarySaveTest, AnOlderGenerationIsNeverWrittenAfterANewerOne) {
    // A writer of its own, without the library's scheduling. It writes to the folder storedWhites
    // reads, and the fixture's library has no changes to put there.
    LibraryFileWriter writer;
    LibrarySaveSnapshot newer;
    newer.folder = dir.filePath(QStringLiteral("Library"));
    newer.generation = 5;
    newer.games = {libraryGame("New", "B")};
    LibrarySaveSnapshot older = newer;
    older.generation = 4;
    older.games = {libraryGame("Old", "B")};
    // Generation 5 goes in, 4 is refused and leaves the file alone, and 5 goes in again: only a
    // lower number than the latest is skipped.
    EXPECT_EQ(writer.write(newer), LibraryFileWriter::Outcome::written);
    EXPECT_EQ(writer.write(older), LibraryFileWriter::Outcome::skipped);
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("New")});
    EXPECT_EQ(writer.write(newer), LibraryFileWriter::Outcome::written) << "an equal generation writes again";
    EXPECT_EQ(writer.latestGeneration(), 5);
}

TEST_F(LibrarySaveTest, BackupHoldsThePreviousFileAndTheIndexIsWrittenOnlyWhenDirty) {
    library->setSaveDelay(0ms);
    addGame(QStringLiteral("A"));
    library->markIndexDirty();
    addGame(QStringLiteral("B"));
    settle();
    const QJsonObject index = [&] {
        QFile file(path("index.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    // The count of 2 shows that the index was written along with the state that includes B, not
    // with an earlier one.
    EXPECT_EQ(index["keyVersion"].toInt(), 4);
    EXPECT_EQ(index["gamesCount"].toInt(), 2);
    EXPECT_FALSE(library->isIndexDirty());

    // Removed so that its absence after the next save proves a clean index is not written again.
    QFile::remove(path("index.json"));
    addGame(QStringLiteral("C"));
    settle();
    EXPECT_FALSE(QFile::exists(path("index.json")));
    // The backup is one save behind: it holds the two games stored before C was added.
    EXPECT_EQ(storedWhites("games.json.bak"), (QStringList{"A", "B"}));
    EXPECT_EQ(storedWhites(), (QStringList{"A", "B", "C"}));
}

TEST_F(LibrarySaveTest, FailuresAreJournalledEachTimeAndToldOncePerSuccess) {
    library->setSaveDelay(0ms);
    // A folder where the first file goes makes every write sequence fail.
    QDir().mkpath(path("folders.json"));
    addGame(QStringLiteral("A"));
    settle();
    addGame(QStringLiteral("B"));
    settle();
    library->flush();
    // Two deferred saves and one flush, each with its own entry. Nothing is drained after the
    // flush, so its failure must be recorded by the time it returns.
    EXPECT_EQ(storageFailures(), 3);
    const std::vector<QString> once{QStringLiteral(
        "Impossible d'enregistrer la bibliothèque sur le disque. Vos modifications sont conservées "
        "et seront réenregistrées automatiquement.")};
    EXPECT_EQ(toasts, once);
    EXPECT_TRUE(library->hasPendingChanges());
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("<missing>")});

    QDir(path("folders.json")).removeRecursively();
    // The changes kept through the three failures are written now, and this success allows the
    // next failure to be told again.
    library->flush();
    EXPECT_FALSE(library->hasPendingChanges());
    EXPECT_EQ(storedWhites(), (QStringList{"A", "B"}));

    // The successful save left a file at this path, which has to go before a folder can take its
    // place.
    QFile::remove(path("folders.json"));
    QDir().mkpath(path("folders.json"));
    addGame(QStringLiteral("C"));
    settle();
    EXPECT_EQ(toasts.size(), 2u);
    // The three earlier failures and the one for C. The second toast is there only because a save
    // succeeded in between.
    EXPECT_EQ(storageFailures(), 4);
}

TEST_F(LibrarySaveTest, AReleasedLibraryStillWritesItsPendingSave) {
    library->setSaveDelay(50ms);
    addGame(QStringLiteral("A"));
    // The library goes before its 50 ms are up, so the save is still pending at that moment.
    library.reset();
    settle();
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("A")});
}

// Its deferred save does not outlive it: a later write of the old state would
// land over the files of the next library of the folder.
TEST_F(LibrarySaveTest, ALibraryThatGoesWritesWhatIsPendingThenAndNothingAfter) {
    library->setSaveDelay(200ms);
    addGame(QStringLiteral("A"));
    library.reset();
    // Checked without settling first: the file has to be there as soon as the destructor returns.
    EXPECT_EQ(storedWhites(), QStringList{QStringLiteral("A")});

    library = std::make_unique<GameLibrary>(dir.filePath(QStringLiteral("Library")));
    library->load();
    library->setSaveDelay(1h);
    addGame(QStringLiteral("B"));
    library->flush();
    // Gives a save left over from the first library the time to run. It would hold only A and
    // overwrite the file that has both.
    settle();
    EXPECT_EQ(storedWhites(), (QStringList{"A", "B"}));
}

// A library read off the UI thread holds back every write until the files are
// in, then keeps what was added meanwhile after them, once per source key.
TEST_F(LibrarySaveTest, ABackgroundLoadWritesNothingUntilInAndKeepsWhatWasAddedMeanwhile) {
    // Kept by name because its moves and its id are needed later: the moves to make a second copy
    // of it, the id to see which copy stays.
    const LibraryGame a = libraryGame(QStringLiteral("A"), QStringLiteral("B"));
    library->appendGames({a, libraryGame(QStringLiteral("B"), QStringLiteral("B"))});
    library->scheduleSave();
    library->flush();

    // The load is finished in two ways, by the event loop and by a flush that comes first, and
    // both must end with the same games.
    for (const bool flushEarly : {false, true}) {
        SCOPED_TRACE(flushEarly ? "flushed while loading" : "loaded by the event loop");
        library = std::make_unique<GameLibrary>(dir.filePath(QStringLiteral("Library")));
        library->setSaveDelay(0ms);
        // Connected before the load starts so that no signal is missed, and destroyed at the end
        // of the round, before the library it watches is replaced.
        QSignalSpy loaded(library.get(), &GameLibrary::loaded);
        library->loadInBackground();
        EXPECT_TRUE(library->isLoading());
        EXPECT_TRUE(library->games().isEmpty());
        // The same game as the file's first, under another id, and a new one.
        LibraryGame again = libraryGame(QStringLiteral("A"), QStringLiteral("B"), std::nullopt, a.pgn);
        library->appendGames({again, libraryGame(QStringLiteral("C"), QStringLiteral("B"))});
        library->scheduleSave();
        // Gives the save time to run if it were let through. The file must still hold its two
        // games, though the library has already been asked to save.
        settle();
        EXPECT_EQ(storedWhites(), (QStringList{"A", "B"})) << "an empty library written over the file";

        if (flushEarly)
            library->flush();
        else
            ASSERT_TRUE(loaded.wait(5000));
        EXPECT_FALSE(library->isLoading());
        QStringList whites;
        for (const LibraryGame& game : library->games())
            whites << game.white;
        EXPECT_EQ(whites, (QStringList{"A", "B", "C"}));
        // Of the two copies of the same game the file's is kept, with its id, and the one added
        // during the load is dropped.
        EXPECT_EQ(library->games().front().id(), a.id());
        settle();
        EXPECT_EQ(storedWhites(), (QStringList{"A", "B", "C"}));
        // The read's own completion, still queued after a flush, takes nothing in twice.
        QCoreApplication::processEvents();
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_EQ(library->games().size(), 3);
        library->scheduleSave();
        library->flush();
        // Back to the two games for the next round.
        library->setGames(library->games().mid(0, 2));
        library->scheduleSave();
        library->flush();
    }
}

} // namespace
