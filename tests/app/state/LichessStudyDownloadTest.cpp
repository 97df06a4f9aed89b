/*
 * Downloads Lichess studies from a loopback TLS server and checks the request sent, the preview
 * built from the answer, the message for each failure and where the token may travel. A test
 * registers answers with route(), then calls fetchPreview with the parameters that download()
 * bundles: the fixture's network thread, the site's address and an optional token. Failures arrive
 * as a thrown ImportError, which errorOf() turns into text. The server's log is read afterwards to
 * see which headers really went out.
 */
#include "app/state/LichessStudyDownload.h"
#include "core/onlineservices/NetworkThread.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::HttpAnswer;

// The Event tag carries both names around " : ". From "Repertoire : Finale" the preview takes
// "Repertoire" as the study and "Finale" as the chapter title.
const QByteArray twoChapters = "[Event \"Repertoire : Ouverture\"]\n\n1. e4 e5 *\n\n"
                               "[Event \"Repertoire : Finale\"]\n\n1. d4 d5 *\n";

// The site over TLS, trusted by this client only, as the real one is over https.
class LichessStudyDownloadApp : public ::testing::Test {
  protected:
    LichessStudyImporter::Download download(std::optional<QString> token = std::nullopt) {
        return {.network = &network, .site = site.url(), .token = std::move(token)};
    }
    // An unexpected success comes back as "(no error)", so it shows up as a mismatch in the
    // caller's comparison. Only ImportError is caught; another exception leaves the helper and
    // fails the test.
    QString errorOf(const QString& id, std::optional<QString> token = std::nullopt) {
        try {
            LichessStudyImporter::fetchPreview(id, download(std::move(token)));
        } catch (const LichessStudyImporter::ImportError& error) {
            return error.description();
        }
        return "(no error)";
    }

    test::LoopbackHttpServer site{test::LoopbackHttpServer::Transport::tls};
    // Declared after the site, so it is destroyed first and the client is gone before the server
    // it talks to.
    NetworkThread network{test::LoopbackHttpServer::trustingTestAuthority()};
};

TEST_F(LichessStudyDownloadApp, TheStudyIsAskedDirectlyAndPreviewedAnew) {
    site.route("GET", "/api/study/Good1234.pgn", {HttpAnswer::withStatus(200, twoChapters)});
    const auto first = LichessStudyImporter::fetchPreview("Good1234", download("lip_token"));
    EXPECT_EQ(first.studyName, "Repertoire");
    ASSERT_EQ(first.chapters.size(), 2);
    EXPECT_EQ(first.chapters[1].title, "Finale");

    // This copy is taken before the second download, so it holds the request with the token alone.
    // The request without a token is read from a fresh log further down.
    const auto log = site.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rawQuery, "variations=true");
    EXPECT_EQ(log[0].header("Accept"), QByteArray("application/x-chess-pgn"));
    EXPECT_EQ(log[0].header("Authorization"), QByteArray("Bearer lip_token"));

    // Each preview of the same study has new identities.
    const auto second = LichessStudyImporter::fetchPreview("Good1234", download());
    EXPECT_FALSE(first == second);
    EXPECT_NE(first.chapters[0].id, second.chapters[0].id);
    EXPECT_FALSE(site.log().back().header("Authorization").has_value()) << "no token, no header";
}

TEST_F(LichessStudyDownloadApp, StatusesAndSizes) {
    constexpr qint64 cap = LichessStudyImporter::maxStudyBytes;
    QByteArray exact = twoChapters;
    // Trailing newlines bring the body to exactly the cap without adding a game, so a single extra
    // byte is what separates the accepted study from the refused one.
    exact.append(cap - exact.size(), '\n');
    HttpAnswer overStreamed = HttpAnswer::withStatus(200, exact + "\n");
    // A chunked HTTP answer announces no total length, so the excess can only be noticed while the
    // bytes arrive.
    overStreamed.chunked = true;
    site.route("GET", "/api/study/Priv1234.pgn", {HttpAnswer::withStatus(401)});
    site.route("GET", "/api/study/Gone1234.pgn", {HttpAnswer::withStatus(404)});
    site.route("GET", "/api/study/Fail1234.pgn", {HttpAnswer::withStatus(500)});
    site.route("GET", "/api/study/Busy1234.pgn", {HttpAnswer::withStatus(429)});
    site.route("GET", "/api/study/Void1234.pgn", {HttpAnswer::withStatus(200)});
    site.route("GET", "/api/study/Junk1234.pgn", {HttpAnswer::withStatus(200, "\xff\xfe")});
    // Readable text with an unclosed tag and an unclosed comment. It gets as far as the PGN reader
    // and so earns a message of its own, unlike the two undecodable bytes above, which are
    // reported like an empty study.
    site.route("GET", "/api/study/Bad01234.pgn",
               {HttpAnswer::withStatus(200, "xyz\n\n[Event \"b\n\n{open\n")});
    site.route("GET", "/api/study/Full1234.pgn", {HttpAnswer::withStatus(200, exact)});
    site.route("GET", "/api/study/Over1234.pgn", {overStreamed});

    struct Case {
        const char* id;
        std::optional<QString> token;
        QString expected;
    };
    // A 401 reads differently with and without a token: connect the account, or regenerate the
    // token. A 404, an empty body and undecodable bytes share one message, while other statuses
    // show their number. The last id has no route at all, and its message speaks of the id, not of
    // a status.
    const Case cases[] = {
        {"Priv1234", std::nullopt,
         QString::fromUtf8(
             "Étude privée. Connectez votre compte Lichess dans Réglages → Comptes pour y accéder.")},
        {"Priv1234", QString("lip_old"),
         QString::fromUtf8(
             "Étude privée et votre token Lichess est rejeté. Régénérez-le dans Réglages → Comptes.")},
        {"Gone1234", std::nullopt, QString::fromUtf8("L'étude est vide ou inaccessible.")},
        {"Fail1234", std::nullopt, QString::fromUtf8("Téléchargement échoué : HTTP 500")},
        {"Busy1234", std::nullopt, QString::fromUtf8("Téléchargement échoué : HTTP 429")},
        {"Void1234", std::nullopt, QString::fromUtf8("L'étude est vide ou inaccessible.")},
        {"Junk1234", std::nullopt, QString::fromUtf8("L'étude est vide ou inaccessible.")},
        {"Over1234", std::nullopt, QString::fromUtf8("Téléchargement échoué : Réponse trop volumineuse")},
        {"bad/id", std::nullopt, QString::fromUtf8("URL ou ID Lichess invalide.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.id, c.token), c.expected) << c.id;
    EXPECT_EQ(errorOf("Bad01234"), "PGN invalide : Aucune partie lisible");
    // Exactly the cap is read whole.
    EXPECT_EQ(LichessStudyImporter::fetchPreview("Full1234", download()).chapters.size(), 2);

    // Plain http carries it only to this machine, where the site is served while testing.
    test::LoopbackHttpServer plain;
    plain.route("GET", "/api/study/Good1234.pgn", {HttpAnswer::withStatus(200, twoChapters)});
    // The parameters are written out here because download() points at the TLS site.
    LichessStudyImporter::fetchPreview("Good1234",
                                       {.network = &network, .site = plain.url(), .token = "lip_x"});
    ASSERT_EQ(plain.log().size(), 1u);
    EXPECT_EQ(plain.log()[0].header("Authorization"), QByteArray("Bearer lip_x"));
}

// A redirect carries our headers along: the token must never reach another origin.
TEST_F(LichessStudyDownloadApp, ARedirectToAnotherOriginIsRefusedAndTheTokenStaysHome) {
    test::LoopbackHttpServer elsewhere{test::LoopbackHttpServer::Transport::tls};
    // A valid study waits at the target, so following the redirect would succeed and errorOf()
    // would say so. The refusal therefore cannot come from a missing page.
    elsewhere.route("GET", "/api/study/Away1234.pgn", {HttpAnswer::withStatus(200, twoChapters)});
    const auto redirect = [](const QUrl& target) {
        HttpAnswer moved = HttpAnswer::withStatus(302);
        moved.headers.emplace_back("Location", target.toEncoded());
        return moved;
    };
    site.route("GET", "/api/study/Away1234.pgn",
               {redirect(elsewhere.url("/api/study/Away1234.pgn?variations=true"))});
    site.route("GET", "/api/study/Here1234.pgn",
               {redirect(site.url("/api/study/Moved123.pgn?variations=true"))});
    site.route("GET", "/api/study/Moved123.pgn", {HttpAnswer::withStatus(200, twoChapters)});

    EXPECT_EQ(errorOf("Away1234", QString("lip_secret")),
              QString::fromUtf8("Téléchargement échoué : Redirection vers un autre serveur refusée"));
    // An empty log passes too: the rule is not that no request arrives here, but that none arrives
    // with the token.
    for (const auto& request : elsewhere.log())
        EXPECT_FALSE(request.header("Authorization").has_value()) << "the token reached another port";

    // Within the same origin the redirect is followed, token and all.
    EXPECT_EQ(LichessStudyImporter::fetchPreview("Here1234", download("lip_secret")).chapters.size(), 2);
    // The log also holds the refused request and the one that was redirected, so only its last
    // entry tells where the token ended up.
    const auto log = site.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().path, "/api/study/Moved123.pgn");
    EXPECT_EQ(log.back().header("Authorization"), QByteArray("Bearer lip_secret"));
}

} // namespace
} // namespace corvane
