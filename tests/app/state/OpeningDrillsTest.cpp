/*
 * Checks how a set of games becomes an opening drill: a scratch document whose tree merges the
 * games' moves, with training started on it. The building runs after the call returns, so tests
 * wait with waitUntil until training exists or the expected toasts have arrived. Refusals are
 * checked through toasts and the absence of a focused session. The smart folder test goes through
 * the library, the analysis cache and the analysis status, which must be filled in that spirit
 * before the drill starts.
 */
#include "app/state/OpeningDrills.h"
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveAnnotation.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

class OpeningDrillsTest : public test::StateFixture {
  protected:
    AppServices services() override {
        // Only these two services are named; the other members of the aggregate keep their default
        // values.
        return {.settings = &Settings::shared(), .libraryAnalysisStatus = &analysisStatus};
    }
    GameSession* focused() { return state.sessionsStore().focusedSession(); }
    // Null both when no session is focused and when the focused one has no training, so one wait
    // on it covers the opening of the session and the start of the drill.
    TrainingController* training() { return focused() ? focused()->training().get() : nullptr; }
    bool toasted(const QString& message) {
        return std::any_of(toasts.cbegin(), toasts.cend(),
                           [&](const test::RecordedToast& t) { return t.message == message; });
    }
    // The result goes into the Result tag and also ends the move text: "1. e4 e5" with the default
    // result gives "1. e4 e5 1-0". Both values are passed to a single arg call, so they are
    // substituted in one pass.
    static LibraryGame game(const QString& moves, const QString& result = QStringLiteral("1-0")) {
        return LibraryGame(
            QUuid::createUuid(), QUuid(), {}, QStringLiteral("W"), QStringLiteral("B"), result, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            QStringLiteral("[White \"W\"]\n[Black \"B\"]\n[Result \"%1\"]\n\n%2 %1\n").arg(result, moves),
            QDateTime::currentDateTimeUtc());
    }

    // Built from dir, a member of the base class, which is therefore already constructed at this
    // point.
    LibraryAnalysisStatus analysisStatus{dir.filePath("analysisStatusKeys.json")};
};

TEST_F(OpeningDrillsTest, OneGameIsRefusedAtOnce) {
    OpeningDrills::startFromGames(state, {game(QStringLiteral("1. e4 e5"))}, QStringLiteral("Dossier"));
    ASSERT_EQ(toasts.size(), 1u) << "refused before any task starts";
    EXPECT_EQ(toasts[0].message, "Au moins 2 parties sont nécessaires pour un drill d'ouverture");
    EXPECT_EQ(toasts[0].level, ToastLevel::error);
    EXPECT_EQ(toasts[0].icon, "xmark.octagon.fill");
    EXPECT_EQ(toasts[0].seconds, 5);
    // Gives any queued task a chance to run; the count staying at 1 shows that the refusal left
    // nothing behind.
    QApplication::processEvents();
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_FALSE(focused());
}

TEST_F(OpeningDrillsTest, GamesBecomeATrainedScratchTreeAndQuittingShowsTheGamesBrowser) {
    // Sixty games, so the reading takes three slices; one does not parse.
    QList<LibraryGame> games;
    // Even values of i give 30 games with 1. d4 and odd ones 29 games with 1. e4, hence the two
    // children expected at the root.
    for (int i = 0; i < 59; ++i)
        games << game(i % 2 ? QStringLiteral("1. e4 c5 2. Nf3") : QStringLiteral("1. d4 d5"));
    LibraryGame unreadable = game(QStringLiteral("1. e4"));
    // There is no square or piece for "Zz9", so this game adds no branch, yet the building toast
    // still counts it among the 60.
    unreadable.pgn = QStringLiteral("1. Zz9 e5 1-0");
    games << unreadable;
    OpeningDrills::startFromGames(state, games, QStringLiteral("Tournoi"));
    EXPECT_TRUE(toasts.empty()) << "the building runs after the call returns";
    ASSERT_TRUE(test::waitUntil([&] { return training() != nullptr; }));

    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts[0].message, "Construction de l'arbre d'ouverture (60 parties)…");
    EXPECT_EQ(toasts[0].level, ToastLevel::info);
    EXPECT_EQ(toasts[0].icon, "info.circle.fill");
    EXPECT_EQ(toasts[0].seconds, 3);
    const GameDocument& document = focused()->document();
    EXPECT_TRUE(document.isScratch());
    EXPECT_EQ(document.tags().event, "Ouverture · Tournoi");
    EXPECT_EQ(document.root()->children().size(), 2u);
    EXPECT_EQ(training()->title(), "Ouverture · Tournoi");
    EXPECT_FALSE(training()->studyID());
    EXPECT_EQ(training()->mode(), TrainingMode::all);
    EXPECT_EQ(training()->chosenColor(), chess::Color::white);

    // The spy has to exist before quit, because the request is checked straight after that call
    // without waiting.
    QSignalSpy browser(&state, &AppState::gamesBrowserRequested);
    training()->quit();
    EXPECT_FALSE(training());
    EXPECT_EQ(browser.count(), 1);
}

TEST_F(OpeningDrillsTest, NoSharedOpeningIsSaid) {
    OpeningDrills::start(state,
                         {{QStringLiteral("1. Qz0 *"), QString()}, {QStringLiteral("1. Zz9"), QString()}},
                         QStringLiteral("x"));
    // The refusal is the second toast, at index 1, so the wait is for two toasts and not for the
    // first one alone.
    ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts[1].message, "Aucune ouverture commune n'a pu être extraite de ces parties");
    EXPECT_EQ(toasts[1].level, ToastLevel::error);
    EXPECT_FALSE(focused());
}

TEST_F(OpeningDrillsTest, SmartFolderDrillsItsMatchingGamesUnderItsName) {
    OpeningDrills::startForSmartFolder(state, QUuid::createUuid());
    QApplication::processEvents();
    EXPECT_TRUE(toasts.empty()) << "an unknown saved view does nothing";

    // Two analysed games open with 1.d4, two that are not with 1.e4.
    QList<LibraryGame> games{game(QStringLiteral("1. d4 d5")), game(QStringLiteral("1. d4 Nf6")),
                             game(QStringLiteral("1. e4 e5")), game(QStringLiteral("1. e4 c5"))};
    for (int i = 0; i < games.size(); ++i) {
        const auto document = PGNDocumentImporter::parse(games[i].pgn);
        // All four games get their cache key, but only the first two get a saved analysis below.
        // The status can then tell them apart by what the cache holds.
        games[i].analysisCacheKey = AnalysisCache::cacheKey(*document);
        if (i >= 2)
            continue;
        QHash<QUuid, MoveAnnotation> annotations;
        for (const MoveNode::Ptr& node : document->mainLine())
            annotations.insert(node->id(), MoveAnnotation{});
        // The evaluations number one more than the nodes of the main line.
        AnalysisCache::save(annotations, std::vector<double>(document->mainLine().size() + 1, 50.0),
                            *document);
    }
    state.gameLibrary().addGames(games);
    // The refresh is given the library's own games, so it has to come after addGames and after the
    // analyses are saved.
    analysisStatus.refreshFromKnownKeys(state.gameLibrary().games());
    SmartFolderCriteria criteria;
    criteria.analyzedOnly = true;
    const SmartFolder view = state.gameLibrary().createSmartFolder(QStringLiteral("Analysées"), criteria);

    OpeningDrills::startForSmartFolder(state, view.id);
    ASSERT_TRUE(test::waitUntil([&] { return training() != nullptr; }));
    EXPECT_TRUE(toasted("Construction de l'arbre d'ouverture (2 parties)…"));
    EXPECT_EQ(focused()->document().tags().event, "Ouverture · Analysées");
    // Without the filter the 1. e4 games would add a second child here, and the toast would speak
    // of 4 games.
    ASSERT_EQ(focused()->document().root()->children().size(), 1u);
    EXPECT_EQ(focused()->document().root()->children()[0]->san(), QStringLiteral("d4"));
}

} // namespace
} // namespace corvane
