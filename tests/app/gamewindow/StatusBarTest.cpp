/*
 * Checks the strip at the foot of a game window: first the plain functions that turn session and
 * queue state into French texts and fractions, then the widget that shows them. The widget tests
 * share one application state, into which the fixture puts its own batch queue and tooltips. They
 * open games, move the focus or publish a queue state, then read the bars back at once, so updates
 * have to arrive without a turn of the event loop. The last test draws the bar to image files in
 * both schemes.
 */
#include "app/gamewindow/StatusBarView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/state/StateFixture.h"
#include "app/widgets/PaintedItem.h"
#include "chess/Position.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/session/TrainingController.h"
#include "support/BatchQueueTesting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace corvane {

namespace {

namespace P = StatusBarPresenter;
using Dead = PositionalSignals::DeadPosition;

TEST(StatusBarPresenter, EngineStatus) {
    // Without an analysis the text is the bare engine name, the same as for an idle one with no
    // depth.
    EXPECT_EQ(P::engineStatusText(nullptr), QStringLiteral("Stockfish"));
    struct Case {
        AnalysisPhase phase;
        std::optional<int> depth;
        const char* text;
    };
    // The percentage is cut, not rounded: 0.426 gives 42 and 0.999 gives 99, so 100 appears only
    // once the run is complete. During a batch a known depth, here 22, is left out; outside it the
    // depth is added when there is one.
    const std::vector<Case> cases{
        {AnalysisPhase::batch(0.426), std::nullopt, "Analyse globale · 42 %"},
        {AnalysisPhase::batch(0.999), std::nullopt, "Analyse globale · 99 %"},
        {AnalysisPhase::batch(1.0), std::nullopt, "Analyse globale · 100 %"},
        {AnalysisPhase::batch(0.5), 22, "Analyse globale · 50 %"},
        {AnalysisPhase::complete(), 22, "Stockfish · profondeur 22"},
        {AnalysisPhase::enriching(QUuid::createUuid(), 14), 14, "Stockfish · profondeur 14"},
        {AnalysisPhase::idle(), std::nullopt, "Stockfish"},
    };
    for (const Case& c : cases) {
        // A new view model for each case keeps the phase and depth of one from reaching the next.
        AnalysisViewModel analysis;
        analysis.setPhase(c.phase);
        analysis.setEnrichmentDepth(c.depth);
        EXPECT_EQ(P::engineStatusText(&analysis), QString::fromUtf8(c.text));
    }
}

TEST(StatusBarPresenter, BatchProgressAndCounts) {
    // The finished games plus the share of the current one, over the total: (3 + 0.5) / 5 is 0.7.
    // With the last argument false the share is left out, giving 3 / 5. A total of 0 gives 0
    // instead of a division, and (7 + 0.9) / 5 is held at 1.
    EXPECT_DOUBLE_EQ(P::batchProgress(3, 5, 0.5, true), 0.7);
    EXPECT_DOUBLE_EQ(P::batchProgress(3, 5, 0.5, false), 0.6);
    EXPECT_DOUBLE_EQ(P::batchProgress(2, 0, 0.5, true), 0);
    EXPECT_DOUBLE_EQ(P::batchProgress(7, 5, 0.9, true), 1);
    EXPECT_EQ(P::queueCountText(3, 5), QStringLiteral("3/5"));
    // No open game gives an empty text rather than a zero, and one game takes the singular in both
    // words.
    EXPECT_EQ(P::openGamesText(0), QString());
    EXPECT_EQ(P::openGamesText(1), QStringLiteral("1 partie ouverte"));
    EXPECT_EQ(P::openGamesText(4), QStringLiteral("4 parties ouvertes"));
}

TEST(StatusBarPresenter, DeadPositions) {
    struct Case {
        const char* fen;
        const char* note; // empty: none
    };
    // The last three positions get no note because a mate can still arise: with bishops on
    // opposite colours, with two bishops on one side, or with a pawn that may promote.
    const std::vector<Case> cases{
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", "Nulle — les deux rois sont seuls"},
        {"8/8/4k3/8/8/3K4/6N1/8 w - - 0 1", "Nulle — matériel insuffisant"},
        {"2b5/8/4k3/8/8/3K4/8/5B2 w - - 0 1", "Nulle — fous de même couleur"}, // f1 and c8: both light
        {"5b2/8/4k3/8/8/3K4/8/5B2 w - - 0 1", ""},                             // f1 light, f8 dark
        {"8/8/4k3/8/8/3K4/8/2B2B2 w - - 0 1", ""},
        {"8/8/4k3/8/8/3K4/4P3/8 w - - 0 1", ""},
    };
    EXPECT_FALSE(P::deadPositionKind(nullptr));
    for (const Case& c : cases) {
        // The parsed position is dereferenced directly, so every FEN in the table has to be valid.
        GameSession session(std::make_unique<GameDocument>(*chess::Position::fromFen(c.fen), GameTags()));
        const auto kind = P::deadPositionKind(&session);
        EXPECT_EQ(kind ? P::deadPositionNote(*kind) : QString(), QString::fromUtf8(c.note)) << c.fen;
    }
}

class StatusBar : public test::StateFixture {
  protected:
    // The services point at this fixture's own members, so what a test publishes to the queue
    // reaches the bars through the state.
    AppServices services() override {
        return {.settings = &Settings::shared(), .batchQueue = &queue, .tooltips = &tooltips};
    }
    std::shared_ptr<GameSession> open(const char* fen) {
        auto session = std::make_shared<GameSession>(
            std::make_unique<GameDocument>(*chess::Position::fromFen(fen), GameTags()));
        state.sessionsStore().add(session);
        return session;
    }

    BatchAnalysisQueue queue;
    AppTooltips tooltips{Settings::shared()};
    // The widgets handed to the queue button's callback, in the order of the clicks.
    std::vector<QWidget*> shownOver;
};

TEST_F(StatusBar, EveryBarFollowsTheFocusedGame) {
    QWidget first;
    QWidget second;
    // Each bar is a child of its window, which deletes it at the end of the test. Two bars on one
    // state show that an update reaches every window.
    auto* a = new StatusBarView(state, &first);
    auto* b = new StatusBarView(state, &second);
    EXPECT_EQ(a->height(), StatusBarView::barHeight);
    EXPECT_EQ(a->engineStatus(), QStringLiteral("Stockfish"));
    EXPECT_EQ(a->openGamesText(), QString());
    EXPECT_EQ(a->libraryCountText(), QString()); // no books group with an empty library
    EXPECT_FALSE(a->queueShown());
    ASSERT_TRUE(a->findChild<QLabel*>(QStringLiteral("corvane.session.engineStatus")));

    const auto bare = open("8/8/4k3/8/8/3K4/8/8 w - - 0 1");
    EXPECT_EQ(a->openGamesText(), QStringLiteral("1 partie ouverte"));
    // The game opened last takes the focus: both bars now report its depth and no dead position,
    // although the first game has only kings.
    const auto live = open("8/8/4k3/8/8/3K4/4P3/8 w - - 0 1");
    live->analysisVM().setEnrichmentDepth(18);
    for (StatusBarView* bar : {a, b}) {
        EXPECT_EQ(bar->openGamesText(), QStringLiteral("2 parties ouvertes"));
        EXPECT_EQ(bar->engineStatus(), QStringLiteral("Stockfish · profondeur 18"));
        EXPECT_EQ(bar->deadPositionNote(), QString());
    }
    state.sessionsStore().setFocusedSessionID(bare->id());
    for (StatusBarView* bar : {a, b}) {
        EXPECT_EQ(bar->engineStatus(), QStringLiteral("Stockfish"));
        EXPECT_EQ(bar->deadPositionNote(), QStringLiteral("Nulle — les deux rois sont seuls"));
    }
    // The change is made on the focused game and read from the second bar, so it has to travel
    // through the shared state.
    bare->analysisVM().setPhase(AnalysisPhase::batch(0.25));
    EXPECT_EQ(b->engineStatus(), QStringLiteral("Analyse globale · 25 %"));

    LibraryGame game(QUuid::createUuid(), QUuid(), {}, "A", "B", "*", std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, "1. e4 e5 *", QDateTime::currentDateTimeUtc());
    state.gameLibrary().addGames({game});
    EXPECT_EQ(a->libraryCountText(), QStringLiteral("1"));
}

// The training's board is what the window shows: the live search of the
// game's own position, left behind, claims nothing while it lasts.
TEST_F(StatusBar, AGameUnderTrainingShowsNoDepthOfTheSearchLeftBehind) {
    QWidget window;
    auto* bar = new StatusBarView(state, &window);
    const auto game = open("8/8/4k3/8/8/3K4/4P3/8 w - - 0 1");
    AnalysisViewModel& analysis = game->analysisVM();
    analysis.setEnrichmentDepth(18);
    ASSERT_EQ(bar->engineStatus(), QStringLiteral("Stockfish · profondeur 18"));

    TrainingController::Setup setup;
    setup.document = game->sharedDocument();
    setup.mode = TrainingMode::inOrder;
    game->setTraining(std::make_shared<TrainingController>(std::move(setup)));
    EXPECT_EQ(bar->engineStatus(), QStringLiteral("Stockfish"));
    // The depth goes on changing while it is hidden. The last check expects 19, not 18, so the bar
    // must read the current depth and not one kept from before the training.
    analysis.setEnrichmentDepth(19);
    EXPECT_EQ(bar->engineStatus(), QStringLiteral("Stockfish"));
    analysis.setPhase(AnalysisPhase::batch(0.25));
    EXPECT_EQ(bar->engineStatus(), QStringLiteral("Analyse globale · 25 %")) << "the game's own analysis";

    // The phase goes back to idle first, because a batch would hide the depth whether or not the
    // training had ended.
    analysis.setPhase(AnalysisPhase::idle());
    game->setTraining(nullptr);
    EXPECT_EQ(bar->engineStatus(), QStringLiteral("Stockfish · profondeur 19"));
}

TEST_F(StatusBar, QueueButton) {
    QWidget window;
    auto* bar = new StatusBarView(state, &window);
    bar->setOnShowBatchQueue([this](QWidget* from) { shownOver.push_back(from); });
    auto title = [](const QString& white) {
        GameTags tags;
        tags.white = white;
        tags.black = QStringLiteral("Noirs");
        return std::make_shared<GameDocument>(chess::Position::standard(), tags);
    };
    const QString longName = QStringLiteral("Maximilian Alexander von Hohenberg-Steinfeld der Jüngere");
    // Three games of five are done and the current one is half way, hence the 0.7 expected below.
    // The long first name is there to overflow the button.
    BatchAnalysisQueueTesting::publish(queue, {title(longName), title(QStringLiteral("Autre"))}, 3, 5, 0.5);
    ASSERT_TRUE(bar->queueShown());
    BatchQueueButton& button = bar->queueButton();
    EXPECT_EQ(button.countText(), QStringLiteral("3/5"));
    EXPECT_DOUBLE_EQ(button.progress(), 0.7);
    // The title keeps the full name; only the shown title is cut to fit.
    EXPECT_TRUE(button.title().startsWith(longName)) << button.title().toStdString();
    EXPECT_TRUE(button.shownTitle().contains(QStringLiteral("…")));
    // The width limit means something only in the font the button draws with, so the text is
    // measured in that one.
    EXPECT_LE(QFontMetrics(systemFont(10, QFont::Normal)).horizontalAdvance(button.shownTitle()),
              BatchQueueButton::titleMaxWidth);
    EXPECT_EQ(appTooltipText(&button), QStringLiteral("Voir la progression détaillée des analyses en cours"));
    button.click();
    // The callback receives the top-level window, not the button or the bar.
    EXPECT_EQ(shownOver, std::vector<QWidget*>{&window});

    // A total of 0 with a game still listed has to give a progress of 0 and not a division by
    // zero.
    BatchAnalysisQueueTesting::publish(queue, {title("A")}, 2, 0, 0.5);
    EXPECT_DOUBLE_EQ(button.progress(), 0);
    // With no game left in the queue the button goes away, even though the counts still read 4 of
    // 4.
    BatchAnalysisQueueTesting::publish(queue, {}, 4, 4, 0);
    EXPECT_FALSE(bar->queueShown());
}

// A game window's foot in each scheme, to be looked at in build/screenshots/.
TEST_F(StatusBar, Screenshot) {
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    // King and knight against king gives the bar a dead position note, next to the batch progress,
    // library count and queue button set up below, so the picture shows its parts together.
    const auto session = open("8/8/4k3/8/8/3K4/6N1/8 w - - 0 1");
    session->analysisVM().setPhase(AnalysisPhase::batch(0.426));
    LibraryGame game(QUuid::createUuid(), QUuid(), {}, "A", "B", "*", std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, "1. e4 e5 *", QDateTime::currentDateTimeUtc());
    state.gameLibrary().addGames({game});
    GameTags tags;
    tags.white = QStringLiteral("Magnus Carlsen");
    tags.black = QStringLiteral("Hikaru Nakamura");
    BatchAnalysisQueueTesting::publish(
        queue, {std::make_shared<GameDocument>(chess::Position::standard(), tags)}, 3, 5, 0.5);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        // Scheme and palette are set before the bar is created, so it is built inside a window
        // that already has its colours.
        window.setProperty("corvane.colorScheme", int(scheme));
        window.setPalette(paletteFor(scheme));
        (new QVBoxLayout(&window))->addWidget(new StatusBarView(state, &window));
        // The window is exactly as high as the bar, so any layout margin would squeeze it.
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(900, StatusBarView::barHeight);
        window.show();
        // Waits for the window to be exposed before it is grabbed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString name = scheme == ColorScheme::light ? QStringLiteral("status-bar-light.png")
                                                          : QStringLiteral("status-bar-dark.png");
        // Fails only if the image cannot be written; what it shows is not compared with anything.
        EXPECT_TRUE(window.grab().save(shots + QLatin1Char('/') + name));
    }
}

} // namespace
} // namespace corvane
