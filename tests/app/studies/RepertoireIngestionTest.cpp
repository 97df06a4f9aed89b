/*
 * Runs the ingestion of library games into a study's drill statistics, and checks which games
 * count, which are marked as matched and what progress is shown. The fixture supplies a library, a
 * performance store, a parsed study and a fixed clock through sources(), then starts runs with
 * RepertoireIngestion::join and waits for `finished`. Results are read back from the library's
 * match dates and from the hits and misses kept per study. Games are chosen by comparing their
 * last match with the study's last change, so the fixed dates decide the outcome.
 */
#include "app/studies/RepertoireIngestion.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

// The study's last change is the threshold for choosing games, and the later date is what the
// fixed clock stamps on them. Fixed UTC times allow exact comparison.
const QDateTime studyChanged = QDateTime(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
const QDateTime ingestedAt = QDateTime(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc());
// White's book moves are e4, Nf3, Bb5 and Ba4, the last one being the move that the games do not
// play.
const QString studyMoves = QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *");
// Three of White's moves in the book, then 4. Bxc6 leaves it.
const QString userLine = QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 *");

// The games made here share the same moves and creation date. Only the players and the last match
// differ, so those alone explain a different result.
LibraryGame game(const QString& white, const QString& black,
                 std::optional<QDateTime> matched = std::nullopt) {
    LibraryGame made(QUuid::createUuid(), std::nullopt, {}, white, black, std::nullopt, std::nullopt,
                     std::nullopt, QStringLiteral("*"), std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     "[White \"" + white + "\"]\n[Black \"" + black + "\"]\n\n" + userLine + "\n",
                     studyChanged.addDays(-30), std::nullopt);
    made.lastMatchedAt = matched;
    return made;
}

class RepertoireIngestionTest : public testing::Test {
  protected:
    void SetUp() override {
        study.id = QUuid::createUuid();
        study.title = QStringLiteral("Espagnole");
        study.modifiedAt = studyChanged;
        document = PGNDocumentImporter::parse("[Event \"Espagnole\"]\n\n" + studyMoves + "\n");
        ASSERT_TRUE(document);
    }

    // The callbacks read the fixture's members when called, so a test may change `names` or
    // `studyReadable` between runs. They hold `this` and are of use only while the fixture lives.
    RepertoireIngestion::Sources sources() {
        RepertoireIngestion::Sources made;
        made.library = &library;
        made.ownNames = [this] { return names; };
        made.performance = &performance;
        // Counts the reads, and throws to play a study that cannot be loaded.
        made.loadStudy = [this](const StudyEntry&) {
            ++loads;
            if (!studyReadable)
                throw std::runtime_error("unreadable");
            return document;
        };
        made.now = [] { return ingestedAt; };
        return made;
    }

    // Runs one ingestion to its end; gives the texts it showed, in order.
    QList<std::optional<QString>> run() {
        // The first text is read before connecting, so `shown` begins with the state at the start.
        // A null text means that no count of games is being shown.
        RepertoireIngestion* ingestion = RepertoireIngestion::join(owner, study, sources());
        QList<std::optional<QString>> shown{ingestion->progress()};
        QObject::connect(ingestion, &RepertoireIngestion::progressChanged, &owner,
                         [&shown, ingestion] { shown.append(ingestion->progress()); });
        // The spy has to be in place before the event loop runs, or the end of a short run would
        // be missed and the wait would time out.
        QSignalSpy finished(ingestion, &RepertoireIngestion::finished);
        EXPECT_TRUE(finished.wait(20000));
        return shown;
    }

    // Looks the game up in the library, since the copies held by a test do not receive the mark.
    // An unknown id and an unmarked game both give no value.
    std::optional<QDateTime> matchedAt(const QUuid& id) const {
        for (const LibraryGame& each : library.games())
            if (each.id() == id)
                return each.lastMatchedAt;
        return std::nullopt;
    }
    std::int64_t hitsOf(const QString& key) { return performance.drillState(study.id).positions[key].hits; }
    // Adds hits and misses over the study's positions. Each of the user's moves that is looked up
    // in the book gives one of the two.
    std::int64_t recorded() {
        std::int64_t total = 0;
        for (const PositionStats& stats : performance.drillState(study.id).positions)
            total += stats.hits + stats.misses;
        return total;
    }

    // The folder comes first because the library and the performance store take their paths from
    // it; being destroyed in reverse order, both are gone before it is removed.
    QTemporaryDir folder;
    GameLibrary library{folder.path()};
    RepertoirePerformance performance{folder.filePath("drills")};
    QObject owner;
    StudyEntry study;
    std::shared_ptr<GameDocument> document;
    // Held in lower case: "Magnus" and "MAGNUS" match it, while " magnus" with its leading space
    // does not.
    QSet<QString> names{QStringLiteral("magnus")};
    bool studyReadable = true;
    int loads = 0;
};

// Two separate choices are at work. The match date decides which games are taken and marked,
// whoever played them; the player's name decides which of those add to the statistics.
TEST_F(RepertoireIngestionTest, WhoseGamesCountAndWhichAreMarked) {
    const LibraryGame lowerCase = game(QStringLiteral("Magnus"), QStringLiteral("Hikaru"));
    const LibraryGame leadingSpace = game(QStringLiteral(" magnus"), QStringLiteral("Hikaru"));
    const LibraryGame others = game(QStringLiteral("Fabiano"), QStringLiteral("Ding"));
    const LibraryGame alreadyMatched = game(QStringLiteral("magnus"), QStringLiteral("Ding"), studyChanged);
    const LibraryGame matchedBefore =
        game(QStringLiteral("MAGNUS"), QStringLiteral("Ding"), studyChanged.addDays(-1));
    library.setGames({lowerCase, leadingSpace, others, alreadyMatched, matchedBefore});

    const QList<std::optional<QString>> shown = run();
    // Of five games one was already matched at the study's last change, so the message says 4. It
    // counts the games taken, including those of other players.
    EXPECT_EQ(shown, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("Ingestion de 4 parties…"),
                                                    std::nullopt}));
    EXPECT_EQ(matchedAt(lowerCase.id()), ingestedAt);
    EXPECT_EQ(matchedAt(leadingSpace.id()), ingestedAt) << "marked, though not the user's";
    EXPECT_EQ(matchedAt(others.id()), ingestedAt);
    EXPECT_EQ(matchedAt(alreadyMatched.id()), studyChanged) << "matched on the study's last change: skipped";
    EXPECT_EQ(matchedAt(matchedBefore.id()), ingestedAt);
    // Two games of "magnus" as White: three book moves and one miss each.
    EXPECT_EQ(recorded(), 8);
    // The starting position comes before 1. e4, so each of the two counted games, `lowerCase` and
    // `matchedBefore`, adds one hit there.
    const QString start = RepertoirePerformance::positionKey(document->root()->position());
    EXPECT_EQ(hitsOf(start), 2);
}

// When a run cannot compare anything, the games stay unmarked, so a later run can still take them.
TEST_F(RepertoireIngestionTest, NothingIsMarkedWithoutOwnAccountsOrAReadableStudy) {
    const LibraryGame mine = game(QStringLiteral("magnus"), QStringLiteral("Hikaru"));
    struct Case {
        const char* name;
        QSet<QString> names;
        bool studyReadable;
    };
    // Each case fails for one reason only: the first has a readable study but no names, the second
    // a matching name but no study.
    for (const Case& each : {Case{"no own account", {}, true}, Case{"unreadable study", {"magnus"}, false}}) {
        SCOPED_TRACE(each.name);
        library.setGames({mine});
        names = each.names;
        studyReadable = each.studyReadable;
        const QList<std::optional<QString>> shown = run();
        // The list holds just the text read at the start: the run ends without announcing a number
        // of games.
        EXPECT_EQ(shown, (QList<std::optional<QString>>{std::nullopt})) << "only the computing text";
        EXPECT_FALSE(matchedAt(mine.id()).has_value());
        EXPECT_EQ(recorded(), 0);
    }
}

TEST_F(RepertoireIngestionTest, TwelveCandidatesKeepOneMessageAcrossSteps) {
    QList<LibraryGame> games;
    // Odd indexes are the user's games and even ones are not, six of each. As none was matched
    // before, all twelve are candidates.
    for (int i = 0; i < 12; ++i)
        games.append(
            game(i % 2 ? QStringLiteral("magnus") : QStringLiteral("Ding"), QStringLiteral("Hikaru")));
    library.setGames(games);
    const QList<std::optional<QString>> shown = run();
    // The number stays at 12 for the whole run; a message that changed as the work advanced would
    // add entries here.
    EXPECT_EQ(shown, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("Ingestion de 12 parties…"),
                                                    std::nullopt}));
    for (const LibraryGame& each : games)
        EXPECT_EQ(matchedAt(each.id()), ingestedAt);
    EXPECT_EQ(loads, 1) << "the study is read once for the whole run";
}

// Runs are shared per study: a second request gets the same object, so its games are not recorded
// twice.
TEST_F(RepertoireIngestionTest, ASecondRequestWhileRunningJoinsTheRun) {
    library.setGames({game(QStringLiteral("magnus"), QStringLiteral("Hikaru"))});
    // Both requests come before the event loop runs again, so the first run is still under way at
    // the second.
    RepertoireIngestion* first = RepertoireIngestion::join(owner, study, sources());
    RepertoireIngestion* second = RepertoireIngestion::join(owner, study, sources());
    EXPECT_EQ(first, second);
    StudyEntry other = study;
    // Only the id differs, so the id alone tells one study's run from another's.
    other.id = QUuid::createUuid();
    EXPECT_NE(RepertoireIngestion::join(owner, other, sources()), first) << "another study runs on its own";
    QSignalSpy finished(first, &RepertoireIngestion::finished);
    ASSERT_TRUE(finished.wait(20000));
    const QString start = RepertoirePerformance::positionKey(document->root()->position());
    EXPECT_EQ(hitsOf(start), 1) << "each key recorded once";
    // One game gives three hits and one miss; a second run on the same study would make it 8. The
    // other study's results are kept under its own id.
    EXPECT_EQ(recorded(), 4);
}

// Marking while the library's save holds its games would copy them all: the marks wait for the
// save, though not past their limit, as a suspended save stays pending.
TEST_F(RepertoireIngestionTest, MarksWaitForTheLibrarysSaveAndAreNeverLost) {
    QList<LibraryGame> games;
    // Every fourth index, 0 to 36, is a game of the user: 10 of the 40. All forty still have to be
    // marked.
    for (int i = 0; i < 40; ++i)
        games.append(
            game(i % 4 ? QStringLiteral("Ding") : QStringLiteral("magnus"), QStringLiteral("Hikaru")));
    struct Case {
        const char* name;
        std::chrono::milliseconds saveDelay;
        std::chrono::milliseconds markWaitLimit;
        bool endSaveOnceIngested;
    };
    // The save ends once every game is ingested, whatever the speed of the run.
    for (const Case& each :
         {Case{"a save that ends", std::chrono::hours(1), std::chrono::hours(1), true},
          Case{"a save that never ends", std::chrono::hours(1), std::chrono::milliseconds(50), false}}) {
        SCOPED_TRACE(each.name);
        library.setSaveDelay(each.saveDelay);
        // These copies carry no mark, so the second case starts with unmatched games again.
        library.setGames(games);
        library.scheduleSave();
        ASSERT_TRUE(library.hasPendingChanges());
        // Read after the games are set, so that the difference measured later comes from the marks
        // alone.
        const qint64 before = library.revision();
        RepertoireIngestion::Sources slow = sources();
        slow.markWaitLimit = each.markWaitLimit;
        RepertoireIngestion* ingestion = RepertoireIngestion::join(owner, study, slow);
        QSignalSpy finished(ingestion, &RepertoireIngestion::finished);
        if (each.endSaveOnceIngested) {
            // The statistics do not wait for the save: 10 games at 4 keys make 40 while the marks
            // are still held back.
            ASSERT_TRUE(test::waitUntil([&] { return recorded() == 40; })) << "4 keys for each of 10 games";
            EXPECT_EQ(library.revision(), before) << "no mark while the save holds the games";
            // Ends the pending save, which lets the waiting marks go in.
            library.flush();
        }
        ASSERT_TRUE(finished.wait(20000));
        for (const LibraryGame& each : games)
            EXPECT_EQ(matchedAt(each.id()), ingestedAt);
        // Forty marks raise the revision by one, so they are applied together and not game by
        // game.
        EXPECT_EQ(library.revision(), before + 1) << "one change for all the marks";
    }
}

} // namespace
} // namespace corvane
