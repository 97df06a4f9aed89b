/*
 * Checks which exercises a training session picks, in what order, and what the user is told when
 * none can be trained. Each test writes small PGN files into the exercises store, may mark some as
 * drilled, then either asks a picker for its list or starts a session and reads it back through
 * the focused session's training controller. The store, the recorded toasts and the session log
 * are shared through the fixture, so exercises must be written and drilled before a picker runs.
 */
#include "app/state/ExerciseSessions.h"
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/ToastSink.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Both positions are back-rank mates in one, Ra8# for White here and Ra1# for Black in the
// mirrored one, so a single right answer completes a line.
const QString whiteToMove = QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
const QString blackToMove = QStringLiteral("r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");

class ExerciseSessionsTest : public test::StateFixture {
  protected:
    // Passes the address of the fixture's own log, so the records a finished training writes are
    // the ones the tests read back.
    AppServices services() override { return {.settings = &Settings::shared(), .exerciseLog = &log}; }
    StudiesStore& store() { return state.exercisesStore(); }
    // An exercise of the store, in `folder`; "*" leaves it without a solution.
    StudyEntry exercise(const QString& title, const std::optional<QUuid>& folder = std::nullopt,
                        const QString& moves = QStringLiteral("1. Ra8# *"),
                        const QString& fen = whiteToMove) {
        // The title doubles as the file name: a repeated title would overwrite the earlier
        // exercise, and the daily review test finds its entries again through this path.
        const QString path = QDir(store().folder()).filePath(title + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Event \"" + title + "\"]\n[Type \"Study\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" +
                    moves + "\n")
                       .toUtf8());
        // Closing pushes the buffered text to disk before reload() reads the folder.
        file.close();
        store().reload();
        // This copy is taken before the move, so it describes the exercise as it was outside its
        // folder. The tests rely on its id, not on where it is filed.
        const StudyEntry entry = store().entryForFile(path);
        if (folder)
            state.moveExercises({entry.id}, folder);
        return entry;
    }
    // Drilled once: due when its box asks nothing more, else waiting.
    void drill(const StudyEntry& entry, bool due) {
        // Stores one correct answer given a minute ago: box 1 is due again by now, box 5 is not.
        // An exercise that never goes through here has no attempt and counts as new.
        StudyDrillState drilled;
        drilled.positions.insert(
            QStringLiteral("k"),
            PositionStats{.hits = 1, .box = due ? 1 : 5, .lastSeen = now().addSecs(-60)});
        store().drillState().save(drilled, entry.id);
    }
    // Uses the drill state's own clock, so lastSeen and the time handed to the daily review come
    // from the same source.
    QDateTime now() { return store().drillState().now(); }
    static QStringList titles(const std::vector<StudyEntry>& entries) {
        QStringList out;
        for (const StudyEntry& e : entries)
            out << e.title;
        return out;
    }
    GameSession* focused() { return state.sessionsStore().focusedSession(); }
    // Null when no session has focus or the focused one has no training. The pointer is borrowed
    // from the session, so fetch it again after any step that may replace or close the training.
    TrainingController* training() { return focused() ? focused()->training().get() : nullptr; }
    QStringList trainedTitles() {
        QStringList out;
        // Without a training or its sources the list is empty. A source without a title still adds
        // an empty string, so the length matches the number of sources.
        if (training() && training()->sources())
            for (const auto& source : *training()->sources())
                out << source.title.value_or(QString());
        return out;
    }

    ExerciseSessionLog log{dir.filePath("Corvane/Exercices")};
};

TEST_F(ExerciseSessionsTest, AFolderSessionServesDueThenNewThenTheRestByTitle) {
    const QUuid tactics = store().createFolder("Tactique", std::nullopt).id;
    const QUuid mates = store().createFolder("Mats", tactics).id;
    // Titles given out of order; "Ex 2" before "Ex 10".
    const QStringList names{"Ex 10", "Ex 2", "Ex 7", "Ex 1",  "Ex 3",  "Ex 15", "Ex 4", "Ex 5",
                            "Ex 6",  "Ex 8", "Ex 9", "Ex 11", "Ex 12", "Ex 13", "Ex 14"};
    std::map<QString, StudyEntry> entries;
    for (const QString& name : names)
        entries[name] = exercise(name, mates);
    // operator[] would silently create a blank entry for a misspelt name, so these must match the
    // list above exactly.
    for (const char* due : {"Ex 12", "Ex 3", "Ex 10"})
        drill(entries[due], true);
    // The excluded names are the three due ones plus Ex 1, Ex 2, Ex 5 and Ex 14, which stay new.
    // The other eight become attempted but not due.
    for (const QString& name : names)
        if (!QStringList({"Ex 12", "Ex 3", "Ex 10", "Ex 1", "Ex 5", "Ex 14", "Ex 2"}).contains(name))
            drill(entries[name], false);

    // Three due and four new exercises fill seven of the ten default places, then Ex 4, Ex 6 and
    // Ex 7 complete the list from the eight waiting ones.
    EXPECT_EQ(
        titles(ExerciseSessions::pickExercises(state, mates)),
        QStringList({"Ex 3", "Ex 10", "Ex 12", "Ex 1", "Ex 2", "Ex 5", "Ex 14", "Ex 4", "Ex 6", "Ex 7"}));
    EXPECT_EQ(ExerciseSessions::pickExercises(state, mates, 2).size(), 2u);

    ExerciseSessions::startExerciseSession(state, mates);
    ASSERT_TRUE(training());
    EXPECT_EQ(trainedTitles().size(), 10);
    EXPECT_EQ(training()->mode(), TrainingMode::all);
    EXPECT_TRUE(training()->isExerciseSession());
    EXPECT_EQ(training()->title(), "Tactique / Mats");
    // The session carries the id of its first exercise, here the first due one.
    EXPECT_EQ(training()->studyID(), entries["Ex 3"].id);
    EXPECT_TRUE(toasts.empty());

    // From the last exercise in title order: that one alone, in order; an unknown start is the first.
    ExerciseSessions::startExerciseSession(state, mates, entries["Ex 15"].id);
    EXPECT_EQ(trainedTitles(), QStringList({"Ex 15"}));
    EXPECT_EQ(training()->mode(), TrainingMode::inOrder);
    EXPECT_EQ(titles(ExerciseSessions::pickExercisesStartingAt(state, mates, QUuid::createUuid(), 3)),
              QStringList({"Ex 1", "Ex 2", "Ex 3"}));
}

TEST_F(ExerciseSessionsTest, AManualPositionLeadsItsGroupInEveryPicker) {
    const StudyEntry b = exercise("B");
    exercise("A");
    const StudyEntry c = exercise("C");
    exercise("Sans", std::nullopt, "*");
    drill(b, true);
    // Only C gets a manual place; A has none and follows it.
    store().setStudyOrder({c.id});
    // Due first whatever its position; among the new ones the placed one leads.
    EXPECT_EQ(titles(ExerciseSessions::pickExercises(state, std::nullopt)), QStringList({"B", "C", "A"}));
    // Starting from a given exercise ignores the drill state: B is due, yet comes last, after the
    // placed C and then A by title.
    EXPECT_EQ(titles(ExerciseSessions::pickExercisesStartingAt(state, std::nullopt, std::nullopt)),
              QStringList({"C", "A", "B"}));
    EXPECT_EQ(titles(state.exercisesWithoutSolution(std::nullopt)), QStringList({"Sans"}));
}

TEST_F(ExerciseSessionsTest, ExercisesWithoutSolutionAreSetAsideOrRefuseTheSession) {
    ExerciseSessions::startExerciseSession(state, std::nullopt);
    EXPECT_EQ(toasts, std::vector<test::RecordedToast>{test::failure("Ce lot ne contient aucun exercice")});

    // Cleared so that the next comparison sees only the toasts of the next call.
    toasts.clear();
    exercise("Vide", std::nullopt, "*");
    ExerciseSessions::startExerciseSession(state, std::nullopt);
    EXPECT_EQ(toasts,
              std::vector<test::RecordedToast>{test::failure(
                  "Aucun exercice de ce lot n'a de solution — ouvrez-les et jouez le coup à trouver")});
    EXPECT_FALSE(focused());

    toasts.clear();
    for (int i = 1; i <= 9; ++i)
        exercise(QStringLiteral("Noirs %1").arg(i), std::nullopt, "1... Ra1# *", blackToMove);
    exercise("Vide 2", std::nullopt, "*");
    exercise("Vide 3", std::nullopt, "*");
    // The limit of 20 is above the nine solvable exercises, so the count of nine below comes from
    // leaving out the three without a solution, "Vide" from the earlier step included.
    ExerciseSessions::startExerciseSession(state, std::nullopt, std::nullopt, 20);
    EXPECT_EQ(toasts, std::vector<test::RecordedToast>{
                          test::failure("3 exercices sans solution écartés de la séance")});
    ASSERT_TRUE(training());
    EXPECT_EQ(trainedTitles().size(), 9);
    EXPECT_EQ(training()->title(), "Hors lot");
    EXPECT_EQ((*training()->sources())[0].trainedColor, chess::Color::black)
        << "the side to move at the start";
}

TEST_F(ExerciseSessionsTest, TheDailyReviewTakesTheDueThenTheNewAcrossFolders) {
    const QUuid first = store().createFolder("A", std::nullopt).id;
    const QUuid second = store().createFolder("B", std::nullopt).id;
    for (int i = 1; i <= 10; ++i)
        exercise(QStringLiteral("A %1").arg(i), first);
    for (int i = 1; i <= 10; ++i)
        exercise(QStringLiteral("B %1").arg(i), second);
    for (int i = 1; i <= 4; ++i)
        exercise(QStringLiteral("Libre %1").arg(i));
    for (const QString& name :
         {QStringLiteral("B 9"), QStringLiteral("A 3"), QStringLiteral("Libre 4"), QStringLiteral("A 1")})
        drill(store().entryForFile(QDir(store().folder()).filePath(name + ".pgn")), true);
    // Attempted and not due: never chosen.
    for (const QString& name : {QStringLiteral("Libre 1"), QStringLiteral("Libre 2")})
        drill(store().entryForFile(QDir(store().folder()).filePath(name + ".pgn")), false);

    EXPECT_EQ(titles(ExerciseSessions::allExercisesByFolder(state)).mid(0, 6),
              QStringList({"Libre 1", "Libre 2", "Libre 3", "Libre 4", "A 1", "A 2"}));
    // The four due ones come first, then six new ones fill the ten places. Both groups keep the
    // order of the list above: loose exercises, then folder A, then folder B.
    EXPECT_EQ(titles(ExerciseSessions::dailyReviewExercises(state, std::nullopt, now())),
              QStringList({"Libre 4", "A 1", "A 3", "B 9", "Libre 3", "A 2", "A 4", "A 5", "A 6", "A 7"}));

    ExerciseSessions::startDailyReview(state);
    ASSERT_TRUE(training());
    EXPECT_EQ(training()->title(), "Révision du jour");
    EXPECT_EQ(training()->mode(), TrainingMode::inOrder);
    EXPECT_EQ(trainedTitles().size(), 10);

    // Without this the first review would still have focus and the last check could not tell that
    // the second call opened nothing.
    state.closeAllSessions();
    // A limit of zero leaves nothing to review although due exercises exist, which leads to the
    // information toast.
    ExerciseSessions::startDailyReview(state, 0);
    const test::RecordedToast nothing{
        "Rien à réviser aujourd'hui — revenez demain, ou entraînez-vous sur un lot", ToastLevel::info,
        "info.circle.fill", 3};
    EXPECT_EQ(toasts, std::vector<test::RecordedToast>{nothing});
    EXPECT_FALSE(focused());
}

TEST_F(ExerciseSessionsTest, QuittingShowsTheExercisesAndReplayingGoneExercisesIsRefused) {
    const StudyEntry one = exercise("Un");
    const StudyEntry two = exercise("Deux");
    // The random id matches no exercise and is dropped; the two others keep the order asked for.
    ExerciseSessions::trainExercises(state, {QUuid::createUuid(), two.id, one.id}, "Exercices à revoir");
    ASSERT_TRUE(training());
    EXPECT_EQ(trainedTitles(), QStringList({"Deux", "Un"}));
    EXPECT_EQ(training()->mode(), TrainingMode::inOrder);

    // Finished with "Deux" missed: one record in the log, titled as the session.
    training()->start();
    TrainingSession* session = training()->session();
    ASSERT_TRUE(session);
    // A legal move that is not the solution, so the first line, "Deux", counts as missed.
    session->answer("Ra7");
    // The missed line comes back once more before the end.
    for (int step = 0; step < 6 && !session->isFinished(); ++step) {
        session->answer("Ra8#");
        session->nextLine();
    }
    ASSERT_TRUE(session->isFinished());
    training()->reportFinishIfNeeded();
    ASSERT_EQ(log.records().size(), 1);
    EXPECT_EQ(log.records()[0].source, "Exercices à revoir");
    EXPECT_EQ(log.records()[0].size, 2);
    ASSERT_EQ(log.records()[0].misses.size(), 1);
    EXPECT_EQ(log.records()[0].misses[0].exerciseID, two.id);

    // Replaying the misses trains them again under that title.
    training()->replayFailed();
    ASSERT_TRUE(training());
    EXPECT_EQ(trainedTitles(), QStringList({"Deux"}));
    EXPECT_EQ(training()->title(), "Exercices à revoir");

    // The spy must be connected, and the session's id saved, before quit(), because the focused
    // session is gone afterwards.
    QSignalSpy exercises(&state, &AppState::exercisesBrowserRequested);
    const QUuid quitting = focused()->id();
    training()->quit();
    EXPECT_FALSE(state.sessionsStore().session(quitting))
        << "the session opened for the training goes with it, and its window";
    EXPECT_EQ(exercises.count(), 1);

    ExerciseSessions::trainExercises(state, {QUuid::createUuid()}, "Exercices à revoir");
    EXPECT_EQ(toasts,
              std::vector<test::RecordedToast>{test::failure("Ces exercices ne sont plus disponibles")});
}

} // namespace
} // namespace corvane
