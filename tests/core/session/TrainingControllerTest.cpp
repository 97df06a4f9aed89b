#include "core/session/TrainingController.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A one-line study drilled from its own statistics folder, and what the callbacks saw.
struct Drill {
    test::TempDir dir;
    RepertoirePerformance performance{dir.path()};
    int quits = 0;
    int finishes = 0;
    std::vector<QList<QUuid>> replays;
    QUuid study = QUuid::createUuid();
    TrainingController controller{{
        .document = PGNDocumentImporter::parse("[Event \"Ligne\"]\n[Type \"Study\"]\n\n1. e4 e5 2. Nf3 *\n"),
        .studyID = study,
        .mode = TrainingMode::all,
        .startNodeID = std::nullopt,
        .sources = std::nullopt,
        .customTitle = std::nullopt,
        .isExerciseSession = false,
        .analyses = nullptr,
        .performance = &performance,
        .onQuit = [this] { ++quits; },
        .onFinish = [this](TrainingSession&) { ++finishes; },
        .onReplayFailed = [this](const QList<QUuid>& ids) { replays.push_back(ids); },
    }};
};

TEST(TrainingControllerTest, StartsAtTheSetUpAndNotifiesOnlyChanges) {
    Drill drill;
    TrainingController& c = drill.controller;
    EXPECT_FALSE(c.session());
    EXPECT_EQ(c.chosenColor(), chess::Color::white);
    EXPECT_EQ(c.scope(), TrainingScope::everything);
    EXPECT_FALSE(c.includesUnsoundLines());
    EXPECT_FALSE(c.shufflesLines());
    EXPECT_EQ(c.hintLevel(), 0);
    EXPECT_FALSE(c.showTree());
    EXPECT_FALSE(c.lineReviewStep());
    EXPECT_FALSE(c.currentBoardNode()) << "no session, no node";
    EXPECT_EQ(c.title(), "Ligne");

    QSignalSpy colour(&c, &TrainingController::chosenColorChanged);
    c.setChosenColor(chess::Color::white);
    c.setChosenColor(chess::Color::black);
    c.setChosenColor(chess::Color::black);
    EXPECT_EQ(colour.count(), 1);
}

TEST(TrainingControllerTest, FinishIsReportedOnceAndReplaysGoToTheCreator) {
    Drill drill;
    TrainingController& c = drill.controller;
    c.replayFailed();
    EXPECT_TRUE(drill.replays.empty()) << "no session yet";
    c.start();
    ASSERT_TRUE(c.session());
    TrainingSession& session = *c.session();
    const TrainingSession::Line line = session.currentLine();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(c.currentBoardNode(), c.document().root()) << "before the first move";

    // A miss, then the moves: the line is reported failed.
    session.answer("d4");
    session.answer("e4");
    session.opponentMovePlayed();
    EXPECT_EQ(c.currentBoardNode(), line[1]);
    c.setLineReviewStep(1);
    EXPECT_EQ(c.currentBoardNode(), line[0]);
    c.setLineReviewStep(9);
    EXPECT_EQ(c.currentBoardNode(), line[1]) << "a step past the line is no review";
    // The failed line comes back once; played through, the session ends.
    for (int step = 0; step < 20 && !session.isFinished(); ++step) {
        if (session.state() == TrainingSession::State::lineCompleted)
            session.nextLine();
        else if (session.state() == TrainingSession::State::opponentToMove)
            session.opponentMovePlayed();
        else
            session.answer(session.expectedNode()->san().value_or(QString()));
    }
    ASSERT_TRUE(session.isFinished());
    c.reportFinishIfNeeded();
    c.reportFinishIfNeeded();
    EXPECT_EQ(drill.finishes, 1);

    c.replayFailed();
    c.replayFailed(QList<QUuid>{});
    const QUuid other = QUuid::createUuid();
    c.replayFailed(QList<QUuid>{other});
    EXPECT_EQ(drill.replays, (std::vector<QList<QUuid>>{{drill.study}, {other}}));
    c.quit();
    EXPECT_EQ(drill.quits, 1);
}

} // namespace
} // namespace corvane
