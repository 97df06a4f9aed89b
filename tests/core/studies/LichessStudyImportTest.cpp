/*
 * Checks the import of Lichess studies in three steps: finding the study's id in what the user
 * typed, turning PGN text into a preview with titles, folders and colours, and downloading that
 * text. The downloads go through the real service but end at a local server, so status codes can
 * be chosen and headers read back. Failures are compared through the French text shown to the
 * user.
 */
#include "core/studies/LichessStudyImport.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace std::chrono_literals;
using test::HttpAnswer;
using Kind = LichessStudyImport::ImportError::Kind;

namespace {

// Three chapters as Lichess exports them: names, a folder, and one chapter
// whose main line branches on White's moves only (a repertoire for Black).
const QString threeChapters = QString::fromUtf8(R"([Event "Sicilienne : Najdorf"]
[StudyName "Sicilienne"]
[ChapterName "Najdorf"]
[StudyFolder "Ouvertures/Noirs"]

1. e4 c5 2. Nf3 (2. c3 d5) d6 *

[Event "Sicilienne : Dragon"]
[White "?"]

1. e4 c5 2. Nf3 d6 (2... Nc6) *

[Event "?"]
[White "Carlsen"]
[Black "Caruana"]

1. d4 d5 *
)");

// Gives the text of an import error, or a marker when nothing was thrown, so a missing error shows
// up as a plain mismatch. Other exceptions pass through and fail the test.
QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const LichessStudyImport::ImportError& error) {
        return error.description();
    }
    return "(no error)";
}

TEST(LichessStudyImport, StudyIdsFromTextOrAddress) {
    struct Case {
        const char* text;
        std::optional<QString> id;
    };
    // An id is exactly eight ASCII letters or digits: seven, nine, a hyphen or an accent are
    // refused. In an address it must come right after the lower-case study segment; when abc
    // stands there, the valid id further on is not taken instead.
    const Case cases[] = {
        {"AbCd1234", "AbCd1234"},
        {"  AbCd1234\n", "AbCd1234"},
        {"https://lichess.org/study/AbCd1234", "AbCd1234"},
        {"https://lichess.org/study/AbCd1234/Xyz98765", "AbCd1234"},
        {"https://lichess.org/study/AbCd1234/Xyz98765#3", "AbCd1234"},
        {"https://lichess.org/study/abc", std::nullopt},
        {"https://lichess.org/study/abc/AbCd1234", std::nullopt},
        {"https://lichess.org/Study/AbCd1234", std::nullopt},
        {"https://lichess.org/AbCd1234", std::nullopt},
        {"AbCd123", std::nullopt},
        {"AbCd12345", std::nullopt},
        {"AbCd-234", std::nullopt},
        {"AbCdé234", std::nullopt},
        {"", std::nullopt},
        {"%%%", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LichessStudyImport::parseStudyID(QString::fromUtf8(c.text)), c.id) << c.text;
}

TEST(LichessStudyImport, PreviewOfAStudyText) {
    // The last argument is the name used when the text has none. Here StudyName is present, so
    // Repli must not appear.
    const auto preview = LichessStudyImport::previewFromPGN(threeChapters, "Repli");
    EXPECT_EQ(preview.studyName, "Sicilienne");
    ASSERT_EQ(preview.chapters.size(), 3);
    EXPECT_EQ(preview.chapters[0].title, "Najdorf");
    EXPECT_EQ(preview.chapters[0].folderPath, "Ouvertures/Noirs");
    // The only variation, 2. c3, is an alternative for White. A repertoire branches on the
    // opponent's moves, so this one is for Black.
    EXPECT_EQ(preview.chapters[0].detectedColor, chess::Color::black);
    EXPECT_TRUE(preview.chapters[0].pgn.contains("2. c3 d5")) << preview.chapters[0].pgn.toStdString();
    // Without a ChapterName the title comes from the Event tag, less the study name in front of
    // the colon. Its variation, 2... Nc6, is Black's, which gives White.
    EXPECT_EQ(preview.chapters[1].title, "Dragon");
    EXPECT_EQ(preview.chapters[1].detectedColor, chess::Color::white);
    EXPECT_FALSE(preview.chapters[1].folderPath.has_value());
    // With no chapter name and an Event of a question mark, the two players make the title, joined
    // by an en dash.
    EXPECT_EQ(preview.chapters[2].title, QString::fromUtf8("Carlsen \u2013 Caruana"));
    // No variation means no sign of a side, so the colour stays empty.
    EXPECT_EQ(preview.chapters[2].detectedColor, std::nullopt);
    // The core's previews carry no identity: the same text gives the same preview.
    EXPECT_EQ(preview, LichessStudyImport::previewFromPGN(threeChapters, "Repli"));

    EXPECT_EQ(
        LichessStudyImport::previewFromPGN("1. e4 e5 *", LichessStudyImport::fallbackStudyName()).studyName,
        QString::fromUtf8("Étude Lichess"));
    // Text with no readable game is an error, not a preview without chapters.
    EXPECT_EQ(errorOf([] { LichessStudyImport::previewFromPGN("xyz\n\n[Event \"b\n\n{open\n", "R"); }),
              "PGN invalide : Aucune partie lisible");
}

class LichessStudyDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // These providers are shared by the whole process, so a value left by another test would
        // change the answers here.
        LichessService::onlineCheck().reset();
        LichessService::accessTokenProvider().reset();
        LichessCache::rootDirectoryProvider().install(
            [root = cacheRoot.path()] { return std::optional<QString>(root); });
        // Points the Lichess address at the local server; without it the requests would go to the
        // real site.
        Settings::shared().setValue(settingsKey(OnlineHost::lichessSite), server.url().toString());
    }
    // The cache root must not go on naming a temporary folder that is removed with the fixture.
    void TearDown() override { LichessCache::rootDirectoryProvider().reset(); }

    // Keeps only the error text; a success gives the marker of errorOf.
    QString fetch(const QString& text, std::optional<QString> token = std::nullopt) {
        return errorOf([&] { LichessStudyImport::fetchPreview(service, text, token); });
    }

    test::ScopedSettings settings;
    test::TempDir cacheRoot;
    LichessCache cache;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    NetworkThread network;
    // Declared last because it holds pointers to the members above: it is built after them and
    // destroyed first.
    LichessService service{
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache}};
};

TEST_F(LichessStudyDownload, ClientOutcomesBecomeTheImportsTexts) {
    // The header asks for a wait of 30 seconds, which the last part of the test looks for in the
    // client.
    HttpAnswer busy = HttpAnswer::withStatus(429);
    busy.headers.emplace_back("Retry-After", "30");
    server.route("GET", "/api/study/Good1234.pgn", {HttpAnswer::withStatus(200, threeChapters.toUtf8())});
    server.route("GET", "/api/study/Priv1234.pgn", {HttpAnswer::withStatus(401)});
    server.route("GET", "/api/study/Gone1234.pgn", {HttpAnswer::withStatus(404)});
    server.route("GET", "/api/study/Fail1234.pgn", {HttpAnswer::withStatus(500)});
    server.route("GET", "/api/study/Void1234.pgn", {HttpAnswer::withStatus(200, " \n\t\n")});
    server.route("GET", "/api/study/Busy1234.pgn", {busy});

    // The address names a chapter, yet the route answers for the study alone, so the whole study
    // is fetched with its 3 chapters.
    const auto preview = LichessStudyImport::fetchPreview(
        service, "https://lichess.org/study/Good1234/Chap0001", std::nullopt);
    EXPECT_EQ(preview.studyName, "Sicilienne");
    EXPECT_EQ(preview.chapters.size(), 3);

    EXPECT_EQ(fetch("Priv1234"),
              QString::fromUtf8("Étude privée. Connectez votre compte Lichess dans Réglages "
                                "→ Comptes pour y accéder."));
    // The same 401 as before, but a token was sent this time, so the text speaks of a rejected
    // token instead of a missing account.
    EXPECT_EQ(
        fetch("Priv1234", QString("lip_x")),
        QString::fromUtf8("Étude privée et votre token Lichess est rejeté. Régénérez-le dans Réglages → "
                          "Comptes."));
    EXPECT_EQ(server.log().back().header("Authorization"), QByteArray("Bearer lip_x"));
    // A connected account's token goes when the caller gives none, and its refusal is told as such.
    LichessService::accessTokenProvider().install([] { return std::optional<QString>("lip_stored"); });
    EXPECT_EQ(fetch("Priv1234"),
              LichessStudyImport::ImportError(Kind::privateStudyTokenRejected).description());
    EXPECT_EQ(server.log().back().header("Authorization"), QByteArray("Bearer lip_stored"));
    // Removed so that the fetches below go out without a token again.
    LichessService::accessTokenProvider().reset();
    EXPECT_EQ(fetch("Gone1234"), QString::fromUtf8("L'étude est vide ou inaccessible."));
    // A body of white space has status 200 but no game, and is reported like the 404.
    EXPECT_EQ(fetch("Void1234"), QString::fromUtf8("L'étude est vide ou inaccessible."));
    EXPECT_EQ(fetch("Fail1234"), QString::fromUtf8("Téléchargement échoué : HTTP 500"));
    // Counted first, so the next check proves that a bad address is refused before anything is
    // sent.
    const size_t sent = server.log().size();
    EXPECT_EQ(fetch("https://lichess.org/study/abc"), "URL ou ID Lichess invalide.");
    EXPECT_EQ(server.log().size(), sent) << "no request without an id";

    // Comes last because the 429 blocks the service all these fetches share.
    EXPECT_EQ(fetch("Busy1234"), QString::fromUtf8("Trop de requêtes — réessayez dans un instant."));
    // Both times come from the fake clock, so the difference can be compared exactly.
    EXPECT_EQ(service.blockedUntil() - clock.now(), 30s) << "the client's block is set";
    EXPECT_EQ(LichessStudyImport::ImportError(Kind::rateLimited),
              LichessStudyImport::ImportError(Kind::rateLimited));
    // Equality covers the detail text as well as the kind.
    EXPECT_FALSE(LichessStudyImport::ImportError(Kind::network, "a") ==
                 LichessStudyImport::ImportError(Kind::network, "b"));
}

} // namespace
