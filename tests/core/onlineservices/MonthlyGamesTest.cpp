/*
 * Follows a month of games from the request a platform receives to the list or the error text that
 * a caller gets. Tests of the whole path go through the importer to a loopback server, with both
 * hosts set in SetUp before the first fetch; fetch turns an import error into its text, and games
 * insists on success. Other checks call the chesscom and lichess functions directly with small
 * inputs, to try one reading rule at a time.
 */
#include "core/onlineservices/MonthlyGames.h"
#include "concurrency/MainThread.h"
#include "core/onlineservices/LoopbackOnlineClients.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QTimeZone>
#include <QUuid>
#include <gtest/gtest.h>

using namespace corvane;
using test::HttpAnswer;

namespace {

QByteArray fixture(const char* name) {
    return QByteArray::fromStdString(test::readFile(test::testDataPath(std::string("online/") + name)));
}

// States UTC explicitly, so the expected dates do not depend on the machine's time zone.
QDateTime utc(int year, int month, int day, int hour) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

std::vector<QString> ids(const std::vector<OnlineGame>& games) {
    std::vector<QString> out;
    for (const auto& game : games)
        out.push_back(game.id);
    return out;
}

// The importer is a base and so is built before the scoped settings. That is why the hosts are
// written in SetUp, when both exist, and not in a constructor of the base.
class MonthlyGamesTest : public ::testing::Test, protected test::LoopbackImporter {
  protected:
    void SetUp() override {
        mainThreadPoster().reset();
        pointHostsAtServer({OnlineHost::chessComAPI, OnlineHost::lichessSite});
    }

    // The games, or the error's description.
    std::variant<std::vector<OnlineGame>, QString> fetch(OnlinePlatform platform, const QString& name,
                                                         YearMonth month) {
        try {
            return importer.fetchGames(platform, name, month);
        } catch (const OnlineImportError& error) {
            return error.description();
        }
    }
    std::vector<OnlineGame> games(OnlinePlatform platform, const QString& name, YearMonth month) {
        auto result = fetch(platform, name, month);
        if (auto* error = std::get_if<QString>(&result)) {
            // ADD_FAILURE lets the function go on and return a value, where an ASSERT would need a
            // void function. The test has failed by then, even if the caller expects an empty
            // list.
            ADD_FAILURE() << error->toStdString();
            return {};
        }
        return std::get<std::vector<OnlineGame>>(result);
    }

    test::ScopedSettings settings;
};

TEST_F(MonthlyGamesTest, ChessComMonthIsAskedAndMappedNewestFirst) {
    server.route("GET", "/pub/player/player%20one/games/2024/03",
                 {HttpAnswer::withStatus(200, fixture("chesscom-month.json"))});
    // The name is lower-cased and its space escaped for the path, and the month is padded to two
    // digits: player%20one and 03.
    const auto list = games(OnlinePlatform::chesscom, "Player One", {2024, 3});

    const auto log = server.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(log[0].header("User-Agent"), corvaneUserAgent().toUtf8());
    EXPECT_TRUE(log[0].rawQuery.isEmpty());

    // The chess960 game and the one without PGN are dropped; 12:00, then the
    // two at 10:00 in archive order, then the one without an end time.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].id, "https://www.chess.com/game/daily/1004");
    EXPECT_EQ(list[1].id, "https://www.chess.com/game/live/1000");
    EXPECT_FALSE(list[2].url.has_value()) << "the game without an address";
    EXPECT_EQ(list[3].id, "https://www.chess.com/game/live/1001");

    const OnlineGame& first = list[1];
    EXPECT_EQ(first.platform, OnlinePlatform::chesscom);
    EXPECT_EQ(first.white, "Player One");
    EXPECT_EQ(first.black, "Rival");
    EXPECT_EQ(first.whiteElo, 1500);
    EXPECT_EQ(first.blackElo, 1480);
    EXPECT_EQ(first.result, "1-0");
    EXPECT_EQ(first.timeControl, "3+2");
    EXPECT_EQ(first.timeClass, "blitz");
    // For this platform the opening's label is stored in ecoCode and ecoName stays empty; a
    // Lichess game can fill both.
    EXPECT_EQ(first.ecoCode, "Sicilian Defense Najdorf");
    EXPECT_FALSE(first.ecoName.has_value());
    EXPECT_EQ(first.endDate, utc(2024, 3, 1, 10));
    EXPECT_EQ(first.url, QUrl("https://www.chess.com/game/live/1000"));
    EXPECT_EQ(first.pgn, "[Event \"Live Chess\"]\n\n1. e4 e5 1-0");

    EXPECT_EQ(list[0].timeControl, "Daily");
    EXPECT_EQ(list[0].result, "0-1");
    EXPECT_FALSE(list[0].ecoCode.has_value()) << "a null eco";

    // A player without a name keeps its rating; a missing player has neither.
    const OnlineGame& unnamed = list[3];
    EXPECT_EQ(unnamed.white, "?");
    EXPECT_EQ(unnamed.whiteElo, 1200);
    EXPECT_EQ(unnamed.blackElo, std::nullopt);
    EXPECT_EQ(unnamed.result, "1/2-1/2");
    EXPECT_EQ(unnamed.timeControl, "Rapid");
    EXPECT_EQ(unnamed.ecoCode, "Queens Pawn Opening");
    EXPECT_FALSE(unnamed.endDate.has_value());

    const OnlineGame& noAddress = list[2];
    EXPECT_EQ(noAddress.white, "?");
    EXPECT_EQ(noAddress.whiteElo, std::nullopt);
    EXPECT_EQ(noAddress.timeControl, "1.5+0");
    EXPECT_EQ(noAddress.result, "1/2-1/2");
    EXPECT_FALSE(QUuid::fromString(noAddress.id).isNull()) << noAddress.id.toStdString();

    // Such a game gets a new id at each download.
    const auto again = games(OnlinePlatform::chesscom, "Player One", {2024, 3});
    ASSERT_EQ(again.size(), 4u);
    EXPECT_NE(again[2].id, noAddress.id);
    // The other ids equal the games' addresses and so repeat; index 2, a random UUID, is left out
    // of the comparison.
    EXPECT_EQ(ids({again[0], again[1], again[3]}), ids({list[0], list[1], list[3]}));
}

TEST_F(MonthlyGamesTest, AChessComArchiveWithAWrongTypeFailsWhole) {
    struct Case {
        const char* body;
        const char* failing;
    };
    // The second column is the path the error has to name, with indexes from 0: two games with the
    // bad date in the second give games[1].end_time. Types are not converted, so a rating of
    // "1500" or 1500.5 is an error, and one bad game fails the whole month.
    const Case cases[] = {
        {"{}", "games"},
        {R"({"games": null})", "games"},
        {R"({"games": {}})", "games"},
        {R"({"games": [1]})", "games[0]"},
        {R"({"games": [{"pgn": "1. e4 *"}, {"pgn": "1. d4 *", "end_time": "yesterday"}]})",
         "games[1].end_time"},
        {R"({"games": [{"pgn": "1. e4 *", "white": {"rating": "1500"}}]})", "games[0].white.rating"},
        {R"({"games": [{"pgn": "1. e4 *", "white": {"rating": 1500.5}}]})", "games[0].white.rating"},
        {R"({"games": [{"pgn": "1. e4 *", "rated": "yes"}]})", "games[0].rated"},
        // A dropped game is still read whole.
        {R"({"games": [{"rules": "chess960", "black": []}]})", "games[0].black"},
        {"<html>busy</html>", "JSON"},
        {"", "JSON"},
    };
    for (const auto& c : cases) {
        try {
            chesscom::gamesFromArchive(c.body);
            ADD_FAILURE() << c.body << ": no error";
        } catch (const OnlineImportError& error) {
            EXPECT_EQ(error.kind(), OnlineImportError::Kind::decoding) << c.body;
            EXPECT_TRUE(
                error.description().startsWith("Réponse du serveur illisible (" + QString(c.failing) + " : "))
                << c.body << " → " << error.description().toStdString();
            EXPECT_TRUE(error.description().endsWith(").")) << c.body;
        }
    }
    // Not Qt's English words: the reader says where the text went wrong.
    try {
        chesscom::gamesFromArchive("<html>busy</html>");
    } catch (const OnlineImportError& error) {
        EXPECT_EQ(error.description().toStdString(),
                  "Réponse du serveur illisible (JSON : texte invalide à la position 1).");
    }
    // Nulls stand for absent keys; an empty month is no error.
    EXPECT_TRUE(chesscom::gamesFromArchive(R"({"games": []})").empty());
    // A null rules key does not make the game a variant, so it is kept, and a null player is shown
    // as a question mark.
    const auto nulls = chesscom::gamesFromArchive(
        R"({"games": [{"pgn": "1. e4 *", "url": null, "white": null, "rules": null, "end_time": null}]})");
    ASSERT_EQ(nulls.size(), 1u);
    EXPECT_EQ(nulls[0].white, "?");

    // Through the importer, the decoding error ends the download.
    server.route("GET", "/pub/player/x/games/2024/12", {HttpAnswer::withStatus(200, "{}")});
    // An empty object is valid JSON but lacks its games key, so the caller gets the error text and
    // not an empty month.
    const auto result = fetch(OnlinePlatform::chesscom, "X", {2024, 12});
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(std::get<QString>(result), "Réponse du serveur illisible (games : clé absente).");
}

TEST_F(MonthlyGamesTest, ChessComTimeControlsResultsAndOpenings) {
    using O = std::optional<QString>;
    struct TC {
        O timeControl, timeClass, expected;
    };
    // Seconds become minutes with one decimal at most: 90 gives 1.5 and 100 gives 1.7. An
    // unreadable increment counts as 0, a slash means a daily game, and a text without a readable
    // start comes back unchanged. The time class is used, with a capital, only when there is no
    // time control; an empty one still counts as present.
    const TC controls[] = {
        {"600", {}, "10+0"},    {"180+2", {}, "3+2"}, {"90", {}, "1.5+0"},       {"30", {}, "0.5+0"},
        {"600+x", {}, "10+0"},  {"100", {}, "1.7+0"}, {"1/259200", {}, "Daily"}, {"abc", "blitz", "abc"},
        {"", {}, ""},           {"+", {}, "+"},       {"60+1+2", {}, "1+0"},     {{}, "rapid", "Rapid"},
        {{}, "daily", "Daily"}, {{}, {}, {}},
    };
    for (const auto& c : controls)
        EXPECT_EQ(chesscom::timeControl(c.timeControl, c.timeClass), c.expected)
            << c.timeControl.value_or("(none)").toStdString();

    struct R {
        O white, black;
        const char* expected;
    };
    // A win for White comes before one for Black, so two wins give 1-0. Failing both, a draw word
    // on either side is enough, and the remaining pairs leave the result open. The words are
    // compared with their case, hence the star for Win.
    const R results[] = {
        {"win", "win", "1-0"},
        {"win", "checkmated", "1-0"},
        {"resigned", "win", "0-1"},
        {"timeout", "timevsinsufficient", "1/2-1/2"},
        {"agreed", "agreed", "1/2-1/2"},
        {"stalemate", {}, "1/2-1/2"},
        {{}, "repetition", "1/2-1/2"},
        {"insufficient", {}, "1/2-1/2"},
        {"50move", {}, "1/2-1/2"},
        {"abandoned", "checkmated", "*"},
        {{}, {}, "*"},
        {"Win", {}, "*"},
    };
    for (const auto& c : results)
        EXPECT_EQ(chesscom::result(c.white, c.black), c.expected)
            << c.white.value_or("-").toStdString() << "/" << c.black.value_or("-").toStdString();

    struct E {
        const char* eco;
        O expected;
    };
    // The label is the last segment of the address, decoded, with hyphens turned to spaces and a
    // closing slash ignored. The text without any slash is returned as it is, and the one that is
    // no valid address gives nothing.
    const E openings[] = {
        {"https://www.chess.com/openings/Sicilian-Defense-Najdorf", "Sicilian Defense Najdorf"},
        {"https://www.chess.com/openings/Queens-Gambit-Declined-Exchange-Variation/",
         "Queens Gambit Declined Exchange Variation"},
        {"https://www.chess.com/openings/Caro-Kann%20Defense", "Caro Kann Defense"},
        {"Kings-Indian", "Kings-Indian"},
        {"http://[bad", {}},
    };
    for (const auto& c : openings)
        EXPECT_EQ(chesscom::openingLabel(c.eco), c.expected) << c.eco;
}

TEST_F(MonthlyGamesTest, LichessMonthIsAskedWithItsWindowAndMappedNewestFirst) {
    server.route("GET", "/api/games/user/alice",
                 {HttpAnswer::withStatus(200, fixture("lichess-month.ndjson"))});
    const auto list = games(OnlinePlatform::lichess, " Alice\n", {2024, 2});

    const auto log = server.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/api/games/user/alice");
    // The window runs from 1 February to 1 March 2024, UTC, in milliseconds. The difference of
    // 2505600000 is 29 days, so the leap day is included.
    EXPECT_EQ(log[0].rawQuery, "since=1706745600000&until=1709251200000&max=300&pgnInJson=true&clocks=true"
                               "&evals=false&opening=true");
    EXPECT_EQ(log[0].header("Accept"), QByteArray("application/x-ndjson"));
    EXPECT_FALSE(log[0].header("Authorization").has_value());

    // The cut line and the line without PGN are skipped; 14:00, 12:00, no date.
    ASSERT_EQ(ids(list), (std::vector<QString>{"aaaaaaa3", "aaaaaaa1", "aaaaaaa5"}));
    const OnlineGame& blitz = list[1];
    EXPECT_EQ(blitz.platform, OnlinePlatform::lichess);
    EXPECT_EQ(blitz.white, "Alice");
    EXPECT_EQ(blitz.black, "Stockfish lvl 5");
    EXPECT_EQ(blitz.whiteElo, 1800);
    EXPECT_EQ(blitz.blackElo, std::nullopt);
    EXPECT_EQ(blitz.result, "1-0");
    EXPECT_EQ(blitz.timeControl, "3+2");
    EXPECT_EQ(blitz.timeClass, "blitz");
    EXPECT_EQ(blitz.ecoCode, "B90");
    EXPECT_EQ(blitz.ecoName, "Sicilian Defense: Najdorf Variation");
    EXPECT_EQ(blitz.endDate, utc(2024, 2, 9, 12));
    // The page address is built from the configured host and the game's id, which is why it points
    // at the loopback server.
    EXPECT_EQ(blitz.url, server.url("/aaaaaaa1"));
    EXPECT_EQ(blitz.pgn, "[Event \"Rated blitz game\"]\n\n1. e4 c5 1-0");

    EXPECT_EQ(list[0].timeControl, "Ultrabullet");
    EXPECT_EQ(list[0].result, "1/2-1/2");
    EXPECT_EQ(list[2].white, "?");
    EXPECT_EQ(list[2].blackElo, std::nullopt);
    EXPECT_EQ(list[2].result, "*") << "out of time without a winner";
    EXPECT_EQ(list[2].timeControl, "Correspondence");
    EXPECT_FALSE(list[2].ecoCode.has_value());
}

TEST_F(MonthlyGamesTest, LichessLinesAreReadAloneAndBodiesInEitherEncoding) {
    const QUrl site("https://lichess.org");
    const QByteArray pgn = R"("pgn":"1. e4 *")";
    const QByteArray players = R"("players":{"white":{"user":{"name":"A"}},"black":{"user":{"name":"B"}}})";
    // Builds a line whose players and PGN are in order, so the fragment passed in is the only
    // thing that can spoil it.
    auto line = [&](const QByteArray& extra) { return "{" + extra + "," + players + "," + pgn + "}"; };

    // Lines that are not a game with its PGN give nothing, never an error.
    const QByteArray rejected[] = {
        "not json",
        "[1,2]",
        "{" + players + "," + pgn + "}",
        line(R"("id":7)"),
        R"({"id":"x",)" + pgn + "}",
        R"({"id":"x","players":{"white":{}},)" + pgn + "}",
        R"({"id":"x","players":{"white":{"rating":"high"},"black":{}},)" + pgn + "}",
        R"({"id":"x","players":{"white":{"user":"A"},"black":{}},)" + pgn + "}",
        line(R"("id":"x","clock":{"initial":"3m"})"),
        line(R"("id":"x","lastMoveAt":"today")"),
        line(R"("id":"x","opening":"B90")"),
        R"({"id":"x",)" + players + R"(,"pgn":""})",
    };
    for (const auto& bytes : rejected)
        EXPECT_FALSE(lichess::gameFromLine(bytes, site).has_value()) << bytes.constData();

    // The until instant of a month is its last game's date exactly, in seconds.
    const auto onTheHour = lichess::gameFromLine(line(R"("id":"abcdefgh","lastMoveAt":1709251200000)"), site);
    ASSERT_TRUE(onTheHour);
    // The field is in milliseconds, and 1709251200000 is 1 March 2024 at midnight UTC.
    EXPECT_EQ(onTheHour->endDate, utc(2024, 3, 1, 0));
    EXPECT_EQ(onTheHour->url, QUrl("https://lichess.org/abcdefgh"));
    // An id cannot lead the page address elsewhere on the site.
    EXPECT_EQ(lichess::gameFromLine(line(R"("id":"../x?y")"), site)->url->toString(QUrl::FullyEncoded),
              "https://lichess.org/..%2Fx%3Fy");

    // The byte E9 followed by a quote is not valid UTF-8, so the body is read as Latin-1, where it
    // is é. The line break at the end adds no second game.
    const QByteArray latin1 =
        "{\"id\":\"l1\",\"players\":{\"white\":{\"user\":{\"name\":\"Jos\xe9\"}},\"black\":{}},"
        "\"pgn\":\"1. e4 *\"}\n";
    const auto decoded = lichess::gamesFromBody(latin1, site);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].white, QString::fromUtf8("José"));
    EXPECT_TRUE(lichess::gamesFromBody({}, site).empty());
    EXPECT_TRUE(lichess::gamesFromBody("\n\n", site).empty());

    // Clocks and speeds, winners and statuses.
    using O = std::optional<QString>;
    // Initial time and increment are both needed: 180 and 2 give 3+2, but 180 alone falls back to
    // the speed. That word gets one capital and the rest in lower case, so ultraBullet becomes
    // Ultrabullet.
    EXPECT_EQ(lichess::timeControl(180, 2, "blitz"), "3+2");
    EXPECT_EQ(lichess::timeControl(90, 1, {}), "1.5+1");
    EXPECT_EQ(lichess::timeControl(30, 0, {}), "0.5+0");
    EXPECT_EQ(lichess::timeControl(180, {}, "blitz"), "Blitz");
    EXPECT_EQ(lichess::timeControl({}, {}, "ultraBullet"), "Ultrabullet");
    EXPECT_EQ(lichess::timeControl({}, {}, {}), O{});
    // A winner settles the result whatever the status says; without one, only draw and stalemate
    // among these count as a draw.
    EXPECT_EQ(lichess::result("white", "draw"), "1-0");
    EXPECT_EQ(lichess::result("black", {}), "0-1");
    EXPECT_EQ(lichess::result({}, "draw"), "1/2-1/2");
    EXPECT_EQ(lichess::result({}, "stalemate"), "1/2-1/2");
    EXPECT_EQ(lichess::result({}, "outoftime"), "*");
    EXPECT_EQ(lichess::result({}, {}), "*");
}

TEST_F(MonthlyGamesTest, MonthWindowsAndTheirFailures) {
    // The second value is the start of the next month, so December 2023 ends at 1 January 2024.
    // The months 0 and 13 give nothing instead of rolling over into a neighbouring year.
    EXPECT_EQ(lichess::monthRange(2024, 2), (std::pair<qint64, qint64>{1706745600000, 1709251200000}));
    EXPECT_EQ(lichess::monthRange(2023, 12), (std::pair<qint64, qint64>{1701388800000, 1704067200000}));
    EXPECT_FALSE(lichess::monthRange(2024, 0).has_value());
    EXPECT_FALSE(lichess::monthRange(2024, 13).has_value());
    EXPECT_EQ(chesscom::monthPath("X", 2024, 12), "/pub/player/x/games/2024/12");
    EXPECT_EQ(chesscom::monthPath("X", 987, 3), "/pub/player/x/games/987/03");

    // An impossible month is refused before anything is sent.
    EXPECT_EQ(std::get<QString>(fetch(OnlinePlatform::lichess, "alice", {2024, 13})),
              "Erreur réseau : Date invalide");
    // The window is worked out before the request goes out, so a month of 13 ends in an error and
    // the server sees nothing.
    EXPECT_TRUE(server.log().empty());
    EXPECT_TRUE(clock.sleeps().empty()) << "no slot was taken";
}

TEST_F(MonthlyGamesTest, UserNamesTravelAsOneEncodedSegment) {
    // An escaped slash cannot open a further path segment and an escaped question mark cannot
    // start the query, so the name stays one segment of the path.
    server.route("GET", "/pub/player/a%2Fb%3Fc%20d/games/2024/01",
                 {HttpAnswer::withStatus(200, R"({"games":[]})")});
    server.route("GET", "/api/games/user/a%2Fb%3Fc%20d", {HttpAnswer::withStatus(200, "")});
    EXPECT_TRUE(games(OnlinePlatform::chesscom, "A/b?C d", {2024, 1}).empty());
    EXPECT_TRUE(games(OnlinePlatform::lichess, "A/b?C d", {2024, 1}).empty()) << "an empty body is no game";
    const auto log = server.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/pub/player/a%2Fb%3Fc%20d/games/2024/01");
    EXPECT_EQ(log[1].path, "/api/games/user/a%2Fb%3Fc%20d");
    EXPECT_TRUE(log[0].rawQuery.isEmpty());
    EXPECT_TRUE(log[1].rawQuery.startsWith("since=1704067200000&")) << log[1].rawQuery.constData();

    // Lower-casing comes before escaping: Ü is turned to ü and then written as its UTF-8 bytes C3
    // BC.
    EXPECT_EQ(encodedUserSegment("Ünïcode.Name_~-"), "%C3%BCn%C3%AFcode.name_~-");
    EXPECT_EQ(encodedUserSegment("a+b@c"), "a+b@c");

    // The service's answers pass through: an unknown user, a blank name with no request.
    EXPECT_EQ(std::get<QString>(fetch(OnlinePlatform::lichess, "nobody", {2024, 1})),
              "Utilisateur introuvable sur cette plateforme.");
    EXPECT_EQ(std::get<QString>(fetch(OnlinePlatform::chesscom, " \t", {2024, 1})),
              "Utilisateur introuvable sur cette plateforme.");
    // Two requests from before and one for the unknown user; the blank name is refused without a
    // request, with the same text.
    EXPECT_EQ(server.log().size(), 3u);
}

} // namespace
