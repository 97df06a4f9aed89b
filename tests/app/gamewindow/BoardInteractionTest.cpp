/*
 * Tests the chess board under synthetic mouse input: drags, clicks, promotion, right-button marks
 * and the slide of a played piece. Helpers at the top turn points into press, move and release
 * events, sent straight to the widget and so handled before the call returns. The Panel fixture
 * joins a session to a board panel and collects the board's timers in a list, so a test decides
 * when an animation ends. Where a change has to pass from the view model to the board first, tests
 * call settle() before they read the board.
 */
#include "app/board/BoardView.h"
#include "app/board/ReduceMotion.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "chess/San.h"
#include "core/session/GameSession.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

namespace corvane {
namespace {

// The name must be a valid square, since the parsed optional is dereferenced without a test.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// `button` is the one that caused the event and `buttons` those still held: a move has no causing
// button, and a release has none left down. The position is in widget coordinates, and the global
// one is derived from it.
void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, w.mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(&w, &event);
}

// A left or right drag through the given points, released at the last.
void drag(QWidget& w, std::vector<QPointF> path, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers atRelease = Qt::NoModifier) {
    // The path needs at least one point. With a single point there is a press and a release with
    // no move between, which is how click() uses it. Modifiers are given to the release event
    // alone.
    mouse(w, QEvent::MouseButtonPress, path.front(), button, button);
    for (std::size_t i = 1; i < path.size(); ++i)
        mouse(w, QEvent::MouseMove, path[i], Qt::NoButton, button);
    mouse(w, QEvent::MouseButtonRelease, path.back(), button, Qt::NoButton, atRelease);
}

void click(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    drag(w, {at}, button);
}

// The board of one session, 416 × 416 beside the evaluation bar, between the
// player bars and the tree strips, with a clock the test drives.
struct Panel {
    // Settings are scoped before the session and the panel are built, and the session comes before
    // the panel that refers to it.
    test::ScopedSettings settings;
    GameSession session;
    BoardCenterPanel panel{session};
    std::vector<std::pair<double, std::function<void()>>> timers;

    explicit Panel(const char* fen = nullptr)
        : session(fen ? std::make_unique<GameDocument>(*chess::Position::fromFen(fen), GameTags())
                      : GameDocument::newCasualGame()) {
        // Room for the toolbar and both player bars besides.
        const int around = panel.toolbar().sizeHint().height() + panel.topPlayerBar().sizeHint().height() +
                           panel.bottomPlayerBar().sizeHint().height() + 8;
        panel.resize(416 + 36 + 8 + 12, 416 + 24 + 30 + around);
        panel.show();
        // The scheduler records each delay and task instead of waiting, so none of them fires
        // before runTimers().
        board().setScheduler([this](double seconds, std::function<void()> task) {
            timers.emplace_back(seconds, std::move(task));
        });
    }
    BoardView& board() { return panel.board(); }
    GameDocument& doc() { return session.document(); }
    GameViewModel& vm() { return session.gameVM(); }
    QPointF at(const char* square) { return board().squareCenter(sq(square)); }
    QString lastSan() { return doc().currentNode()->san().value_or(QString()); }
    // Runs queued events first, then refreshes the panel, so that what the board shows includes
    // their effect.
    void settle() {
        QCoreApplication::processEvents();
        panel.refresh();
    }
    void runTimers() {
        // The list is moved out before the tasks run, because a task may schedule another and so
        // change `timers` during the loop. Such new tasks wait for the next call. Delays are
        // ignored, and tasks run in the order they were scheduled.
        auto due = std::move(timers);
        timers.clear();
        for (auto& [seconds, task] : due)
            task();
    }
};

TEST(BoardPointer, DragThresholdAndDrops) {
    BoardView view;
    view.resize(416, 416);
    int started = 0;
    std::vector<std::pair<chess::Square, chess::Square>> drops;
    std::vector<chess::Square> taps;
    BoardInputs in;
    in.onPieceDragStarted = [&](chess::Square) { ++started; };
    in.onPieceDropped = [&](chess::Square f, chess::Square t) { drops.emplace_back(f, t); };
    in.onSquareTapped = [&](chess::Square s) { taps.push_back(s); };
    view.setInputs(in);
    const QPointF e2 = view.squareCenter(sq("e2"));

    // Five pixels stay within the threshold, so this counts as a tap; the 30 pixels further down
    // start a drag.
    drag(view, {e2, e2 + QPointF(5, 0)});
    EXPECT_EQ(started, 0);
    EXPECT_EQ(taps, std::vector{sq("e2")}); // a short press is a click

    drag(view, {e2, e2 + QPointF(0, -30), view.squareCenter(sq("e5"))});
    EXPECT_EQ(started, 1);
    EXPECT_EQ(drops, (std::vector<std::pair<chess::Square, chess::Square>>{{sq("e2"), sq("e5")}}));

    drops.clear();
    drag(view, {e2, e2 + QPointF(0, -40), QPointF(-120, 200)});             // off the board
    drag(view, {e2, e2 + QPointF(30, 0), e2});                              // back home
    drag(view, {view.squareCenter(sq("e4")), view.squareCenter(sq("e2"))}); // from an empty square
    EXPECT_TRUE(drops.empty());
    // One start from the earlier drag to e5 plus the two from e2 just made; pressing on empty e4
    // starts none.
    EXPECT_EQ(started, 3);
    EXPECT_EQ(view.pieceOpacity(sq("e2")), 1);
    EXPECT_FALSE(view.draggedPieceSquare());
}

TEST(BoardPointer, MovesByDragAndByClicks) {
    Panel p;
    drag(p.board(), {p.at("e2"), p.at("e2") + QPointF(0, -20), p.at("e4")});
    EXPECT_EQ(p.lastSan(), "e4");
    EXPECT_FALSE(p.board().slidingSquare()); // a dropped piece does not slide
    EXPECT_TRUE(p.timers.empty());

    Panel q;
    click(q.board(), q.at("e2"));
    q.settle();
    EXPECT_EQ(q.board().inputs().selectedSquare, sq("e2"));
    click(q.board(), q.at("e4"));
    EXPECT_EQ(q.lastSan(), "e4");
    EXPECT_TRUE(q.board().slidingSquare()); // a clicked move slides
}

TEST(BoardPointer, InlinePromotion) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        Panel p("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
        p.vm().setBoardFlipped(flipped);
        p.settle();
        // The first step goes towards the eighth rank, up on a normal board and down on a flipped
        // one. Reaching e8 does not play the move yet but opens the choice of piece.
        drag(p.board(), {p.at("e7"), p.at("e7") + QPointF(0, flipped ? 20 : -20), p.at("e8")});
        p.settle();
        ASSERT_EQ(p.board().inputs().promotionSquare, sq("e8"));
        // The veil darkens the board; the queen's cell is white on e8.
        const QImage image = p.board().grab().toImage();
        // The samples sit 20 pixels from a square's centre on both axes, near its corner at 52
        // pixels a square, away from the middle where a piece is drawn.
        EXPECT_LT(image.pixelColor((p.at("a4") + QPointF(-20, 20)).toPoint()).lightness(), 150);
        EXPECT_EQ(image.pixelColor((p.at("e8") + QPointF(-20, 20)).toPoint()), QColor(Qt::white));
        EXPECT_EQ(p.board().squareLayout().squareAt(p.at("e5") - p.board().boardRect().topLeft()), sq("e5"));

        click(p.board(), p.at("a3")); // the veil cancels
        p.settle();
        EXPECT_FALSE(p.vm().pendingPromotion());
        EXPECT_FALSE(p.board().inputs().promotionSquare);
        EXPECT_EQ(p.doc().currentNode(), p.doc().root());

        drag(p.board(), {p.at("e7"), p.at("e7") + QPointF(0, flipped ? 20 : -20), p.at("e8")});
        p.settle();
        click(p.board(), p.at("e5")); // the knight's cell
        EXPECT_EQ(p.lastSan(), "e8=N");
    }
}

TEST(BoardPointer, RightButtonMarks) {
    Panel p;
    auto& root = *p.doc().root();
    // The modifier reaches the board with the release alone, so the colour is taken from the keys
    // held when the button comes up.
    drag(p.board(), {p.at("e2"), p.at("e3"), p.at("e4")}, Qt::RightButton, Qt::ShiftModifier);
    ASSERT_EQ(root.arrows().size(), 1u);
    EXPECT_EQ(root.arrows()[0].color(), AnnotationColor::green);
    EXPECT_EQ(root.arrows()[0].from(), sq("e2"));
    EXPECT_EQ(root.arrows()[0].to(), sq("e4"));
    drag(p.board(), {p.at("e2"), p.at("e4")}, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(root.arrows().empty());

    click(p.board(), p.at("d4"), Qt::RightButton);
    ASSERT_EQ(root.circles().size(), 1u);
    EXPECT_EQ(root.circles()[0].color(), AnnotationColor::red);

    // Leaving the board keeps the last square crossed.
    drag(p.board(), {p.at("a2"), p.at("a3"), QPointF(-200, p.at("a3").y())}, Qt::RightButton);
    ASSERT_EQ(root.arrows().size(), 1u);
    EXPECT_EQ(root.arrows()[0].to(), sq("a3"));

    // A left click clears them, once the click has been handled.
    click(p.board(), p.at("h5"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(root.arrows().empty());
    EXPECT_TRUE(root.circles().empty());

    // With two keys held, Shift wins over Alt and Alt over Control; without a key the mark is red.
    const std::vector<std::pair<Qt::KeyboardModifiers, AnnotationColor>> colours = {
        {Qt::ShiftModifier | Qt::AltModifier, AnnotationColor::green},
        {Qt::AltModifier | Qt::ControlModifier, AnnotationColor::blue},
        {Qt::ControlModifier, AnnotationColor::yellow},
        {Qt::NoModifier, AnnotationColor::red},
    };
    for (const auto& [modifiers, colour] : colours)
        EXPECT_EQ(BoardCenterPanel::annotationColor(modifiers), colour);
}

TEST(BoardPointer, FlippedTopLeftIsH1ForBothButtons) {
    Panel p;
    p.vm().setBoardFlipped(true);
    p.settle();
    const QPointF topLeft = p.board().boardRect().topLeft() + QPointF(5, 5);
    click(p.board(), topLeft, Qt::RightButton);
    ASSERT_EQ(p.doc().root()->circles().size(), 1u);
    EXPECT_EQ(p.doc().root()->circles()[0].square(), sq("h1"));
    drag(p.board(), {p.at("g1"), p.at("g1") + QPointF(0, 20), p.at("f3")});
    EXPECT_EQ(p.lastSan(), "Nf3");
}

TEST(BoardSlide, DurationsDirectionsAndGhosts) {
    setReduceMotionOverride(false);
    Panel p("4k3/8/8/3p4/4P3/8/8/R3K3 w - - 0 1");
    auto& vm = p.vm();
    ASSERT_TRUE(vm.playSAN("exd5"));
    EXPECT_NEAR(p.board().currentAnimDuration(), 0.145, 1e-9);
    EXPECT_EQ(p.board().slidingSquare(), sq("d5"));
    // The offset is the start square minus the end square, in screen squares with y downwards: e4
    // lies one column right of d5 and one row below it, so (1, 1).
    EXPECT_EQ(p.board().slideOffsetSquares(), QPointF(1, 1));
    EXPECT_TRUE(p.board().hideBadge());
    ASSERT_TRUE(p.board().capturedGhostPiece());
    EXPECT_EQ(p.board().capturedGhostPiece()->color, chess::Color::black);
    EXPECT_EQ(p.board().capturedGhostSquare(), sq("d5"));
    ASSERT_EQ(p.timers.size(), 2u);
    // For a slide of 0.145 s the timers come at half of it, 0.0725 s, and 0.02 s after its end,
    // 0.165 s.
    EXPECT_NEAR(p.timers[0].first, 0.0725, 1e-9);
    EXPECT_NEAR(p.timers[1].first, 0.165, 1e-9);
    p.runTimers();
    EXPECT_FALSE(p.board().hideBadge());
    EXPECT_FALSE(p.board().slidingSquare());
    EXPECT_FALSE(p.board().capturedGhostPiece());

    ASSERT_TRUE(vm.playSAN("Ke7"));
    ASSERT_TRUE(vm.playSAN("Ra8"));
    EXPECT_NEAR(p.board().currentAnimDuration(), 0.295, 1e-9);

    // Stepping back slides the rook home.
    vm.goBack();
    EXPECT_EQ(p.board().slidingSquare(), sq("a1"));
    EXPECT_EQ(p.board().slideOffsetSquares(), QPointF(0, -7));
}

TEST(BoardSlide, FlippedSlidesDownAndLateTimersDoNothing) {
    setReduceMotionOverride(false);
    Panel p;
    p.vm().setBoardFlipped(true);
    p.settle();
    ASSERT_TRUE(p.vm().playSAN("e4"));
    EXPECT_EQ(p.board().slideOffsetSquares(), QPointF(0, -2)); // drawn two rows up, moving down
    auto first = std::move(p.timers);
    // A moved-from vector has no guaranteed content, so it is emptied before the next move adds
    // its own timers.
    p.timers.clear();
    ASSERT_TRUE(p.vm().playSAN("e5"));
    // The tasks of the first slide run while the second is under way; they must leave its square,
    // badge and generation as they are.
    const int generation = p.board().animGeneration();
    for (auto& [seconds, task] : first)
        task();
    EXPECT_EQ(p.board().slidingSquare(), sq("e5"));
    EXPECT_TRUE(p.board().hideBadge());
    EXPECT_EQ(p.board().animGeneration(), generation);
    p.runTimers();
    EXPECT_FALSE(p.board().slidingSquare());
}

TEST(BoardSlide, ReduceMotionJumps) {
    setReduceMotionOverride(true);
    Panel p("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(p.vm().playSAN("exd5"));
    EXPECT_EQ(p.board().slideOffsetSquares(), QPointF(0, 0));
    EXPECT_FALSE(p.board().hideBadge());
    EXPECT_TRUE(p.board().capturedGhostPiece()); // still shown until the end timer
    p.runTimers();
    EXPECT_FALSE(p.board().hideBadge());
    EXPECT_FALSE(p.board().capturedGhostPiece());
    // Hands the choice back so that later tests do not inherit the override.
    setReduceMotionOverride(std::nullopt);
}

TEST(BoardPointer, DraggingPictureForInspection) {
    Panel p;
    click(p.board(), p.at("g1"));
    p.settle();
    // In spite of its name, this is the centre of g1, where the knight stands.
    const QPointF e2 = p.at("g1");
    // The events are sent singly rather than by drag(), because the board is inspected while the
    // button is still down.
    mouse(p.board(), QEvent::MouseButtonPress, e2, Qt::LeftButton, Qt::LeftButton);
    mouse(p.board(), QEvent::MouseMove, e2 + QPointF(0, -20), Qt::NoButton, Qt::LeftButton);
    mouse(p.board(), QEvent::MouseMove, p.at("f3") + QPointF(6, 4), Qt::NoButton, Qt::LeftButton);
    p.settle();
    EXPECT_EQ(p.board().draggedPieceSquare(), sq("g1"));
    EXPECT_EQ(p.board().pieceOpacity(sq("g1")), 0.3);
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    const QImage image = p.board().grab().toImage();
    EXPECT_TRUE(image.save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/board-dragging.png")));
    // The white outline shows on the legal square under the pointer.
    const QRectF f3 = squareRect(sq("f3"), false, p.board().boardRect().width())
                          .translated(p.board().boardRect().topLeft());
    EXPECT_GT(image.pixelColor((f3.topLeft() + QPointF(25, 2)).toPoint()).lightness(), 240);
    mouse(p.board(), QEvent::MouseMove, p.at("f4"), Qt::NoButton, Qt::LeftButton);
    // A knight on g1 cannot reach f4, so the top edge of that square must stay darker than the
    // outline.
    const QImage illegal = p.board().grab().toImage();
    const QRectF f4 = squareRect(sq("f4"), false, p.board().boardRect().width())
                          .translated(p.board().boardRect().topLeft());
    EXPECT_LT(illegal.pixelColor((f4.topLeft() + QPointF(4, 2)).toPoint()).lightness(), 240);
    // The last move event was on f4, so playing Nf3 shows that the target comes from the release
    // position.
    mouse(p.board(), QEvent::MouseButtonRelease, p.at("f3"), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(p.lastSan(), "Nf3");
}

} // namespace
} // namespace corvane
