/*
 * Drives AppState's study operations (create, open, save on close, delete) against real PGN files
 * in temporary folders. Each test puts a file on disk, calls one operation on the shared state,
 * then checks three places where the result shows: the session list, the file itself, and the
 * alert or toast. Helpers write a study and reload the store first, since operations take the
 * StudyEntry that the store lists. Failures are provoked through the file system, by a size limit,
 * a missing file or a folder standing in the file's place.
 */
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/library/VariationPath.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace corvane {
namespace {

class StudyOperationsTest : public test::StateFixture {
  protected:
    QString studiesFolder() { return state.studiesStore().folder(); }
    // Writes the PGN by hand, so a test controls the text without going through the code it
    // checks. The title is the part of the name before the first dot: "Najdorf.pgn" gives
    // "Najdorf". The reload must follow the close, so that the store reads complete text; the
    // entry is then found by the id derived from the file name.
    StudyEntry writeStudy(const QString& name, const QString& moves) {
        QFile file(QDir(studiesFolder()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("[Event \"" + name.section('.', 0, 0) + "\"]\n[Type \"Study\"]\n\n" + moves + "\n").toUtf8());
        file.close();
        state.studiesStore().reload();
        for (const StudyEntry& e : state.studiesStore().entries()) {
            if (e.id == StudiesStore::studyID(name))
                return e;
        }
        // An unlisted file fails the test here but does not stop it: the caller goes on with an
        // empty entry.
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }
    // A file that cannot be opened reads as an empty string, so an isEmpty() check also passes
    // when the file does not exist.
    QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    size_t sessionCount() { return state.sessionsStore().sessions().size(); }
};

// White's sixth move has two branches: Be3 on the main line and Bg5 as the variation. Both stand
// at ply 11, which is what the variation path in the opening test relies on.
const QString najdorfMoves = QStringLiteral(
    "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 (6. Bg5 e6 7. f4 Be7 8. Qf3 Qc7) e5 "
    "7. Nb3 Be6 8. f3 Be7 *");

TEST_F(StudyOperationsTest, CreatingAStudyWritesItUnderItsTitleAndOpensIt) {
    state.createStudy("");
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    const QString file = QDir(studiesFolder()).filePath("Untitled Study.pgn");
    EXPECT_EQ(session->document().fileURL(), QUrl::fromLocalFile(file));
    EXPECT_TRUE(read(file).contains("[Event \"Untitled Study\"]"));
    EXPECT_TRUE(read(file).contains("[Type \"Study\"]"));
    EXPECT_TRUE(session->document().isStudy());
    EXPECT_FALSE(session->document().isDirty());
    ASSERT_EQ(state.studiesStore().entries().size(), 1);
    EXPECT_EQ(state.studiesStore().entries().front().title, "Untitled Study");

    // A write that fails: the alert, and nothing opens.
    {
        // The limit lives only inside this block, so it is lifted before the checks below run.
        test::FileSizeLimit full(16);
        state.createStudy("Bloqué");
    }
    EXPECT_TRUE(state.ui().showError());
    EXPECT_TRUE(state.ui().errorMessage());
    // The one session is still that of "Untitled Study".
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_FALSE(QFile::exists(QDir(studiesFolder()).filePath("Bloqué.pgn")));
}

TEST_F(StudyOperationsTest, OpeningTheFocusedStudyReadsNothingAndMovesItToTheMove) {
    const StudyEntry najdorf = writeStudy("Najdorf.pgn", najdorfMoves);
    state.openStudy(najdorf);
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    GameDocument* shown = &session->document();
    EXPECT_EQ(session->document().currentNode(), session->document().root());

    // The file on disk changes; the focused session is reused, not read again.
    writeStudy("Najdorf.pgn", "1. d4 *");
    // "11:1" takes the second branch at ply 11, which is 6. Bg5, and ply 12 then lands on Black's
    // reply 6... e6. The file now holds just 1. d4, so this position can come only from the tree
    // already in memory.
    state.openStudy(najdorf, 12, QStringLiteral("11:1"));
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_EQ(&session->document(), shown);
    const MoveNode::Ptr bg5Line = VariationPath::resolve(shown->root(), 12, QStringLiteral("11:1"));
    ASSERT_TRUE(bg5Line);
    EXPECT_EQ(shown->currentNode(), bg5Line);
    EXPECT_EQ(shown->currentNode()->san(), "e6");

    // A ply the tree does not have leaves it where it was.
    state.openStudy(najdorf, 40, std::nullopt);
    EXPECT_EQ(shown->currentNode(), bg5Line);

    // Another session focused: a new session, even though one shows the file.
    state.openDocument(GameDocument::newCasualGame());
    state.openStudy(najdorf, 1, std::nullopt);
    // The first Najdorf session, the casual game and the new Najdorf session make three.
    EXPECT_EQ(sessionCount(), 3u);
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().mainLine().size(), 1u) << "read afresh";
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().currentNode()->san(), "d4");

    // An unreadable file: the alert, no session.
    StudyEntry gone = najdorf;
    // The id is still Najdorf's, and Najdorf is focused. Getting the alert therefore also shows
    // that an equal id is not enough for the session to be reused.
    gone.fileURL = QDir(studiesFolder()).filePath("absent.pgn");
    state.openStudy(gone);
    EXPECT_TRUE(state.ui().showError());
    EXPECT_EQ(sessionCount(), 3u);
}

TEST_F(StudyOperationsTest, AStudyIsSavedToTheStoreOfItsFolder) {
    const QString exercises = state.exercisesStore().folder();
    // The subfolder exists on disk, so the "one folder deeper" case is decided by the file's
    // direct parent and not by a missing folder.
    QDir().mkpath(exercises + "/Lot");
    // Only a file lying directly in the exercises folder belongs to the exercises store; a
    // document without a file falls to the studies store like the rest. The "/./" path names the
    // same folder in other words, so comparing raw strings would send it to the wrong store.
    const struct {
        const char* name;
        std::optional<QString> file;
        bool exercise;
    } cases[] = {
        {"no file", std::nullopt, false},
        {"directly in Exercices", exercises + "/Mat en 2.pgn", true},
        {"Exercices, trailing dots", exercises + "/./Mat en 3.pgn", true},
        {"one folder deeper", exercises + "/Lot/Mat en 2.pgn", false},
        {"in Studies", studiesFolder() + "/Najdorf.pgn", false},
        {"elsewhere", dir.filePath("partie.pgn"), false},
    };
    for (const auto& c : cases) {
        auto doc = GameDocument::newStudy("X");
        if (c.file)
            doc->setFileURL(QUrl::fromLocalFile(*c.file));
        StudiesStore& store = AppState::storeForDocument(*doc, state.studiesStore(), state.exercisesStore());
        // The function returns a reference to one of the two stores it was given, hence the
        // comparison of addresses.
        EXPECT_EQ(&store, c.exercise ? &state.exercisesStore() : &state.studiesStore()) << c.name;
    }
}

TEST_F(StudyOperationsTest, ClosingAModifiedStudySavesItAndAFailedSaveKeepsItOpen) {
    const StudyEntry najdorf = writeStudy("Najdorf.pgn", "1. e4 c5 *");
    state.openStudy(najdorf);
    GameSession* session = state.sessionsStore().focusedSession();
    session->document().addMoves({"Nf3"}, session->document().mainLine().back());
    ASSERT_TRUE(session->document().isDirty());
    // Unlike closeSession further down, this call writes a modified study before closing it.
    state.requestCloseSession(session->id());
    EXPECT_EQ(sessionCount(), 0u);
    EXPECT_TRUE(read(najdorf.fileURL).contains("2. Nf3"));
    EXPECT_TRUE(toasts.empty());

    // An exercise goes back to its own folder.
    auto exercise = GameDocument::newStudy("Mat en 2");
    const QString exerciseFile = state.exercisesStore().folder() + "/Mat en 2.pgn";
    exercise->setFileURL(QUrl::fromLocalFile(exerciseFile));
    exercise->markChanged(true, false);
    // The exercise is dropped here unsaved. By the time closeAllSessions runs, no session is left
    // that could write it, so the file stays absent.
    state.closeSession(state.openDocument(std::move(exercise))->id());
    state.closeAllSessions();
    EXPECT_TRUE(read(exerciseFile).isEmpty()) << "closeSession itself saves nothing";
    auto again = GameDocument::newStudy("Mat en 2");
    again->setFileURL(QUrl::fromLocalFile(exerciseFile));
    again->markChanged(true, false);
    state.openDocument(std::move(again));
    // This time the modified exercise is still open, so closing everything writes it and refreshes
    // its store.
    state.closeAllSessions();
    EXPECT_TRUE(read(exerciseFile).contains("[Event \"Mat en 2\"]"));
    ASSERT_EQ(state.exercisesStore().entries().size(), 1) << "the exercises store was reloaded";

    // The study's file is now a folder: the save fails, the study stays open and dirty.
    state.openStudy(najdorf);
    // The earlier pointer belonged to a session that has been closed, so it has to be fetched
    // again.
    session = state.sessionsStore().focusedSession();
    // The study must be opened before this swap, while its file can still be read. A folder of the
    // same name then blocks the write.
    QFile::remove(najdorf.fileURL);
    QDir().mkpath(najdorf.fileURL);
    session->document().addMoves({"Nc6"}, session->document().mainLine().back());
    state.requestCloseSession(session->id());
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_TRUE(session->document().isDirty());
    EXPECT_EQ(state.sessionsStore().pendingCloseSessionID(), session->id());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].message.startsWith("Étude NON enregistrée : ")) << toasts[0].message.toStdString();
    // Being longer than the prefix, the message must carry some reason after it.
    EXPECT_GT(toasts[0].message.size(), QString("Étude NON enregistrée : ").size());
    EXPECT_EQ(toasts[0].level, ToastLevel::error);
    EXPECT_EQ(toasts[0].icon, "xmark.octagon.fill");
    EXPECT_EQ(toasts[0].seconds, 5.0);
}

TEST_F(StudyOperationsTest, DeletingClosesEverySessionOfTheFileOnlyOnceTheFileIsGone) {
    const StudyEntry najdorf = writeStudy("Najdorf.pgn", "1. e4 c5 *");
    state.openStudy(najdorf);
    GameSession* unfocused = state.sessionsStore().focusedSession();
    // Ids are kept because the sessions will be destroyed; looking an id up afterwards is valid,
    // while using the old pointer would not be.
    const QUuid unfocusedID = unfocused->id();
    unfocused->document().addMoves({"Nf3"}, unfocused->document().mainLine().back());
    // Focusing another game makes the next openStudy create a second session for the same file
    // instead of reusing the first.
    state.openDocument(GameDocument::newCasualGame());
    state.openStudy(najdorf);
    const QUuid focusedID = state.sessionsStore().focusedSessionID().value();
    ASSERT_EQ(sessionCount(), 3u);

    // The file has gone already: the store's error reaches the caller, nothing closes.
    ASSERT_TRUE(QFile::rename(najdorf.fileURL, najdorf.fileURL + ".bak"));
    EXPECT_ANY_THROW(state.deleteStudy(najdorf));
    EXPECT_EQ(sessionCount(), 3u);
    EXPECT_TRUE(state.sessionsStore().session(focusedID));

    ASSERT_TRUE(QFile::rename(najdorf.fileURL + ".bak", najdorf.fileURL));
    state.deleteStudy(najdorf);
    EXPECT_FALSE(QFile::exists(najdorf.fileURL));
    // The casual game, which has no link to the file, is the one that remains.
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_FALSE(state.sessionsStore().session(focusedID));
    EXPECT_FALSE(state.sessionsStore().session(unfocusedID)) << "its changes would write the study back";
    EXPECT_TRUE(state.studiesStore().entries().isEmpty());
    // Closing saves modified studies, so a session left over with the added Nf3 would recreate the
    // deleted file here.
    state.closeAllSessions();
    EXPECT_FALSE(QFile::exists(najdorf.fileURL));
}

} // namespace
} // namespace corvane
