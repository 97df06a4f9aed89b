/*
 * Checks what an application state looks like right after construction over a given data folder,
 * and which of its setters announce a change. Apart from the test of the process-wide holder, each
 * test redirects the data directory to a temporary folder before it builds an AppState, because
 * construction is when the folders are made and the studies listed. The library test also writes a
 * library to disk first, then waits for the state to read it back through the event loop.
 */
#include "app/state/AppState.h"
#include "app/shell/CorvaneApp.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/storage/AppDataDirectory.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Points the data folder at a folder of the test while it lives.
class ScopedDataFolder {
  public:
    // The lambda keeps its own copy of the path, so a caller may pass a temporary string. The
    // redirection lasts until the destructor resets the provider.
    explicit ScopedDataFolder(const QString& folder) {
        appDataDirectoryProvider().install([folder] { return folder; });
    }
    ~ScopedDataFolder() { appDataDirectoryProvider().reset(); }
};

// Hidden entries and subfolders count too, so an "is empty" check also catches a dot file or an
// index left behind by a store.
QStringList filesUnder(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AppState, FirstLaunchMakesBothStudyFoldersAndWritesNoStudy) {
    test::TempDir dir;
    const QString data = dir.filePath("Corvane");
    // Declared after the temporary folder and before the state: destruction runs in reverse, so
    // the state goes away while its folder and the redirection still exist.
    ScopedDataFolder scoped(data);
    AppState state;
    for (const QString& name : {QStringLiteral("Studies"), QStringLiteral("Exercices")}) {
        EXPECT_TRUE(QFileInfo(data + "/" + name).isDir()) << name.toStdString();
        EXPECT_TRUE(filesUnder(data + "/" + name).isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(state.studiesStore().folder(), data + "/Studies");
    EXPECT_EQ(state.exercisesStore().folder(), data + "/Exercices");
    EXPECT_TRUE(state.studiesStore().positionIndex().isEnabled());
    EXPECT_FALSE(state.exercisesStore().positionIndex().isEnabled());
    // Compared by address: the two stores must share one drill state object, not hold two equal
    // ones.
    EXPECT_EQ(&state.studiesStore().drillState(), &state.exercisesStore().drillState());
    EXPECT_EQ(state.gameLibrary().folder(), data + "/Library");
    EXPECT_TRUE(state.gameLibrary().games().isEmpty());
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    EXPECT_FALSE(state.ui().showError());
    EXPECT_FALSE(state.studySnapshotsEntry());
}

TEST(AppState, StartsWhenAFolderCannotBeMadeAndListsTheStudiesThere) {
    test::TempDir dir;
    const QString data = dir.filePath("Corvane");
    ASSERT_TRUE(QDir().mkpath(data + "/Studies"));
    // A file where the exercises folder should be.
    QFile blocker(data + "/Exercices");
    // Opening for writing creates an empty regular file, and a folder of the same name can then no
    // longer be made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFile study(data + "/Studies/Sicilienne.pgn");
    ASSERT_TRUE(study.open(QIODevice::WriteOnly));
    study.write("[Event \"Ma Sicilienne\"]\n[StudyColor \"Black\"]\n\n1. e4 c5 *\n");
    study.close();
    ScopedDataFolder scoped(data);
    AppState state;
    EXPECT_TRUE(state.exercisesStore().entries().isEmpty());
    ASSERT_EQ(state.studiesStore().entries().size(), 1);
    const StudyEntry& entry = state.studiesStore().entries().front();
    // The title comes from the Event header, not from the file name, while the id below is the one
    // computed from the bare file name.
    EXPECT_EQ(entry.title, QString("Ma Sicilienne"));
    EXPECT_EQ(entry.studyColor, chess::Color::black);
    EXPECT_EQ(entry.id, StudiesStore::studyID("Sicilienne.pgn"));

    // The whole data folder under a file: nothing can be made, the state still builds.
    ScopedDataFolder nowhere(data + "/Exercices/Corvane");
    AppState stranded;
    EXPECT_TRUE(stranded.studiesStore().entries().isEmpty());
    EXPECT_TRUE(stranded.exercisesStore().entries().isEmpty());
}

// The application reads the library off the UI thread: the state is built
// empty, and the start-up passes run on the games once they are in.
TEST(AppState, ALibraryReadInTheBackgroundGetsTheStartUpPassesOnArrival) {
    test::TempDir dir;
    const QString data = dir.filePath("Corvane");
    {
        // The inner block ends this library before the state opens the same folder, so the state
        // reads from disk what was saved here.
        GameLibrary library(data + "/Library");
        const QString pgn = QStringLiteral("[White \"W\"]\n[Black \"B\"]\n[UTCDate \"2024.03.05\"]\n"
                                           "[UTCTime \"18:42:07\"]\n\n1. e4 e5 *\n");
        // The stored date is midnight, while the PGN text says 18:42:07. This gap is what the
        // start-up pass has to close, as the date check further down shows.
        const QDateTime day(QDate(2024, 3, 5), QTime(0, 0), QTimeZone::utc());
        library.setGames(
            {LibraryGame(QUuid::createUuid(), std::nullopt, {}, "W", "B", std::nullopt, std::nullopt,
                         std::nullopt, "*", day, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, pgn, day, std::nullopt)});
        library.scheduleSave();
        // Forces the scheduled save out now instead of waiting for it, so the file exists when the
        // state looks for it.
        library.flush();
    }
    ScopedDataFolder scoped(data);
    AppState state(nullptr, AppState::LibraryLoading::inBackground);
    EXPECT_TRUE(state.gameLibrary().isLoading());
    EXPECT_TRUE(state.gameLibrary().games().isEmpty());
    // The spy is attached before the event loop turns again, and wait() then runs that loop for up
    // to five seconds until the signal comes.
    QSignalSpy loaded(&state.gameLibrary(), &GameLibrary::loaded);
    ASSERT_TRUE(loaded.wait(5000));
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    const LibraryGame& game = state.gameLibrary().games().front();
    EXPECT_EQ(game.date, QDateTime(QDate(2024, 3, 5), QTime(18, 42, 7), QTimeZone::utc()));
    EXPECT_TRUE(game.analysisCacheKey.has_value());
    // The lookups worked out off the UI thread came in with the games.
    EXPECT_TRUE(state.gameLibrary().containsSourceKey(game.sourceKey()));
    EXPECT_EQ(state.gameLibrary().positionOf(game.id()), 0);
    // The same game offered again is recognised as already present, so nothing is reported as
    // added.
    EXPECT_TRUE(state.gameLibrary().addGames({game}).isEmpty());
    state.gameLibrary().flush();
}

TEST(AppState, TheHolderBuildsOneStateForTheProcess) {
    AppState& first = AppStateHolder::shared().appState();
    EXPECT_EQ(&AppStateHolder::shared(), &AppStateHolder::shared());
    EXPECT_EQ(&AppStateHolder::shared().appState(), &first);
}

TEST(AppState, EqualWritesAreSilentAndStudiesCompareByID) {
    test::TempDir dir;
    ScopedDataFolder scoped(dir.filePath("Corvane"));
    AppState state;
    StudyEntry entry{StudiesStore::studyID("a.pgn"), "A", {}, {}, {}, {}, {}};
    // Same id, other title: the two entries count as equal for the setters, which is what the
    // signal counts below rely on.
    StudyEntry renamed = entry;
    renamed.title = "B";

    QSignalSpy snapshots(&state, &AppState::studySnapshotsEntryChanged);
    state.setStudySnapshotsEntry(std::nullopt);
    EXPECT_EQ(snapshots.count(), 0);
    state.setStudySnapshotsEntry(entry);
    state.setStudySnapshotsEntry(renamed);
    // Going from nothing to the entry is announced once. The second write carries the same id, so
    // it changes the stored title without a signal.
    EXPECT_EQ(snapshots.count(), 1);
    // Stored, though nobody was told.
    EXPECT_EQ(state.studySnapshotsEntry()->title, QString("B"));

    QSignalSpy error(&state.ui(), &UIFlagsStore::showErrorChanged);
    QSignalSpy message(&state.ui(), &UIFlagsStore::errorMessageChanged);
    state.setShowError(true);
    state.setShowError(true);
    state.setErrorMessage(QStringLiteral("Échec"));
    state.setErrorMessage(QStringLiteral("Échec"));
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(message.count(), 1);
    EXPECT_TRUE(state.ui().showError());

    QSignalSpy stats(&state.ui(), &UIFlagsStore::repertoireStatsEntryChanged);
    state.ui().setRepertoireStatsEntry(entry);
    state.ui().setRepertoireStatsEntry(renamed);
    EXPECT_EQ(stats.count(), 1);
    EXPECT_EQ(state.ui().repertoireStatsEntry()->title, QString("B"));

    QSignalSpy picker(&state.importFlow(), &ImportFlowStore::showGamePickerChanged);
    QSignalSpy pending(&state.importFlow(), &ImportFlowStore::pendingDocumentsChanged);
    state.setShowGamePicker(false);
    state.importFlow().setPendingDocuments({});
    state.importFlow().setPendingDocuments({});
    EXPECT_EQ(picker.count(), 0);
    // Documents have no equality: every write is announced.
    EXPECT_EQ(pending.count(), 2);
}

} // namespace
} // namespace corvane
