/*
 * Checks how training is launched from a single study, from a folder of studies and from the study
 * in focus. Each launcher takes the AppState, and its outcome is read back through the focused
 * session's TrainingController: mode, colour, title, study id and sources. A launcher only
 * prepares the controller; the training session itself exists once start() is called. Refusals
 * show up as an alert or as an error toast, which the fixture collects in a list.
 */
#include "app/state/TrainingLaunchers.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace corvane {
namespace {

class TrainingLaunchersTest : public ::testing::Test {
  protected:
    // The sink is shared by the whole program, so the handler installed here captures this fixture
    // and must be removed before the fixture goes away. It keeps error toasts alone and checks
    // that each has the same icon and duration.
    void SetUp() override {
        state.setServices({.settings = &Settings::shared()});
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                // Opening a file elsewhere files it in the library with a toast of its own.
                if (level != ToastLevel::error)
                    return;
                EXPECT_EQ(icon, "xmark.octagon.fill");
                EXPECT_EQ(seconds, 5);
                toasts << message;
            });
    }
    // The sink is reset first, so nothing that happens during the clean-up reaches the captured
    // fixture. Library writes are then flushed and waited for while the temporary folder still
    // exists, since the members are destroyed after this method.
    void TearDown() override {
        toastSink().reset();
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }
    StudiesStore& store() { return state.studiesStore(); }
    // Any extraTags must end with a newline of their own: the one added after them forms the blank
    // line that separates PGN tags from moves. The entry is looked up after the reload, so it
    // carries the id the store gave it.
    StudyEntry study(const QString& title, const QString& moves, const QString& extraTags = {}) {
        const QString path = QDir(store().folder()).filePath(title + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("[Event \"" + title + "\"]\n[Type \"Study\"]\n" + extraTags + "\n" + moves + "\n").toUtf8());
        file.close();
        store().reload();
        return store().entryForFile(path);
    }
    GameSession* focused() { return state.sessionsStore().focusedSession(); }
    // Null both when no session is focused and when the focused one is not training. The pointer
    // is borrowed from the session.
    TrainingController* training() { return focused() ? focused()->training().get() : nullptr; }

    // Declaration order matters: the data folder lies inside dir, and state comes after both, so
    // it is built once they are in place and destroyed before them.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    QStringList toasts;
};

TEST_F(TrainingLaunchersTest, AStudyTrainsItsOwnColourOrTheOneItsBranchesPrepare) {
    // In "Tagged" both sides have an alternative (1... c5 and 2. Nc3), so the tag settles it.
    // Without a tag, the side whose moves branch is trained: White has three first moves in
    // "White", and Black has three replies to 1. e4 in "Black".
    const struct {
        const char* title;
        const char* tags;
        const char* moves;
        chess::Color color;
    } cases[] = {
        {"Tagged", "[StudyColor \"Black\"]\n", "1. e4 e5 (1... c5) 2. Nf3 (2. Nc3) *", chess::Color::black},
        {"White", "", "1. e4 (1. d4 d5) (1. c4 e5) e5 *", chess::Color::white},
        {"Black", "", "1. e4 e5 (1... c5) (1... e6) *", chess::Color::black},
    };
    for (const auto& c : cases) {
        const StudyEntry entry = study(c.title, c.moves, c.tags);
        TrainingLaunchers::startTraining(state, entry, nullptr, TrainingMode::dueOnly);
        ASSERT_TRUE(training()) << c.title;
        EXPECT_EQ(training()->chosenColor(), c.color) << c.title;
        EXPECT_EQ(training()->studyID(), entry.id);
        EXPECT_EQ(training()->mode(), TrainingMode::dueOnly);
        EXPECT_FALSE(training()->sources());
        EXPECT_FALSE(training()->session()) << "the set-up comes first";
        EXPECT_EQ(training()->title(), c.title);
        EXPECT_EQ(focused()->document().fileURL(), QUrl::fromLocalFile(entry.fileURL));
    }

    // A file that does not read: the alert, and no new session.
    const size_t sessions = state.sessionsStore().sessions().size();
    StudyEntry gone = study("Gone", "1. e4 *");
    QFile::remove(gone.fileURL);
    TrainingLaunchers::startTraining(state, gone, nullptr, TrainingMode::all);
    EXPECT_TRUE(state.ui().showError());
    EXPECT_EQ(state.sessionsStore().sessions().size(), sessions);
}

TEST_F(TrainingLaunchersTest, AFolderTrainsEveryStudyThatReads) {
    // A lies directly in the outer folder, B and C in the folder nested inside it, so finding C
    // among the sources shows that subfolders are searched too.
    const QUuid repertoire = store().createFolder("Répertoire", std::nullopt).id;
    const QUuid sicilian = store().createFolder("Sicilienne", repertoire).id;
    const QUuid empty = store().createFolder("Vide", std::nullopt).id;
    const StudyEntry a = study("A", "1. e4 c5 (1... e5) *", "[StudyColor \"White\"]\n");
    const StudyEntry b = study("B", "1. d4 *");
    const StudyEntry c = study("C", "1. e4 e5 (1... c5) (1... e6) *");
    store().moveStudy(repertoire, a.id);
    store().moveStudy(sicilian, b.id);
    store().moveStudy(sicilian, c.id);
    // Removed after the store has listed it, so B still has an entry but can no longer be read.
    QFile::remove(b.fileURL);

    TrainingLaunchers::startFolderTraining(state, repertoire, TrainingMode::inOrder);
    EXPECT_EQ(toasts, QStringList{"Études ignorées : B"});
    ASSERT_TRUE(training());
    EXPECT_EQ(training()->customTitle(), "Répertoire");
    EXPECT_EQ(training()->title(), "Répertoire");
    // The controller takes the id of the first study that loaded, here A.
    EXPECT_EQ(training()->studyID(), a.id);
    EXPECT_EQ(training()->mode(), TrainingMode::inOrder);
    ASSERT_TRUE(training()->sources());
    ASSERT_EQ(training()->sources()->size(), 2u);
    EXPECT_EQ((*training()->sources())[0].trainedColor, chess::Color::white);
    EXPECT_EQ((*training()->sources())[1].title, "C");
    // C has no colour tag; Black comes from its three replies to 1. e4.
    EXPECT_EQ((*training()->sources())[1].trainedColor, chess::Color::black);
    EXPECT_EQ(training()->chosenColor(), chess::Color::white) << "each source carries its own";
    // The board and the first source share one document object, not two copies of the same game.
    EXPECT_EQ(&focused()->document(), (*training()->sources())[0].document.get());

    // Cleared so that the last checks see nothing but the two refused launches.
    state.closeAllSessions();
    toasts.clear();
    const QUuid lost = store().createFolder("Perdues", std::nullopt).id;
    for (const char* title : {"D", "E"}) {
        const StudyEntry gone = study(title, "1. e4 *");
        store().moveStudy(lost, gone.id);
        QFile::remove(gone.fileURL);
    }
    // A folder whose studies all fail to load and a folder without studies get different messages.
    // The first gets a single toast, without the list of skipped titles seen above.
    TrainingLaunchers::startFolderTraining(state, lost, TrainingMode::all);
    TrainingLaunchers::startFolderTraining(state, empty, TrainingMode::all);
    EXPECT_EQ(toasts, (QStringList{"Aucune étude du dossier n'a pu être chargée",
                                   "Ce dossier ne contient aucune étude"}));
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
}

TEST_F(TrainingLaunchersTest, TheFocusedStudyTrainsAllItsLinesAndQuittingKeepsThePosition) {
    // A study opened from a file outside the store: no study id.
    const QString elsewhere = test::writeTextFile(
        dir.filePath("Ailleurs.pgn"), "[Event \"Ailleurs\"]\n[Type \"Study\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n");
    TrainingLaunchers::trainOnFocusedStudy(state);
    EXPECT_FALSE(training()) << "no game";
    state.openDocument(GameDocument::newCasualGame());
    TrainingLaunchers::trainOnFocusedStudy(state);
    EXPECT_FALSE(training()) << "not a study";

    state.openPGNFile(elsewhere);
    // The file may open after the call returns, and the casual game keeps the focus until then, so
    // the wait is for a focused study and not just for a focused session.
    ASSERT_TRUE(test::waitUntil([&] { return focused() && focused()->document().isStudy(); }));
    TrainingLaunchers::trainOnFocusedStudy(state);
    ASSERT_TRUE(training());
    EXPECT_EQ(training()->mode(), TrainingMode::all);
    EXPECT_FALSE(training()->studyID());
    EXPECT_EQ(training()->title(), "Ailleurs");

    // Held separately because the session outlives its training and is checked after quit().
    GameSession* session = focused();
    training()->start();
    ASSERT_TRUE(training()->session());
    const TrainingSession::Line line = training()->session()->currentLine();
    // Guards the access to line[2] below.
    ASSERT_GE(line.size(), 3u);
    // Steps count from one: step 3 displays the third node, at index 2.
    training()->setLineReviewStep(3);
    EXPECT_EQ(training()->displayedNode(), line[2]);
    training()->quit();
    EXPECT_FALSE(session->training());
    EXPECT_EQ(session->document().currentNode(), line[2]) << "the board stays where the training was";
}

} // namespace
} // namespace corvane
