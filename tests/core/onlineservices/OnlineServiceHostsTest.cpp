/*
 * Pins down how the online services are addressed and how their answers are read. A host resolves
 * to its built-in address unless the settings hold an acceptable override, and a request path is
 * then appended to that base. The other tests cover the user agent text, the wait taken from a
 * rate-limited response and the French wording of import errors. The settings are shared, so the
 * one test that writes them opens a ScopedSettings first.
 */
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineImportError.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(OnlineServiceHosts, DefaultsAndOnlySecureOrLocalOverrides) {
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    const std::pair<OnlineHost, const char*> defaults[] = {
        {OnlineHost::lichessSite, "https://lichess.org"},
        {OnlineHost::lichessExplorer, "https://explorer.lichess.ovh"},
        {OnlineHost::lichessTablebase, "https://tablebase.lichess.ovh"},
        {OnlineHost::chessComAPI, "https://api.chess.com"},
        {OnlineHost::chessComSite, "https://www.chess.com"},
    };
    for (const auto& [host, url] : defaults)
        EXPECT_EQ(baseURL(host, settings), QUrl(url)) << url;

    struct Case {
        const char* setting;
        const char* expected;
    };
    const Case cases[] = {
        {"https://mirror.example", "https://mirror.example"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://localhost:8123", "http://localhost:8123"},
        {"http://[::1]:8123", "http://[::1]:8123"},
        {"http://mirror.example", "https://api.chess.com"},
        {"ftp://127.0.0.1", "https://api.chess.com"},
        {"pas une adresse", "https://api.chess.com"},
    };
    // Each round overwrites the same key, so a refused value has to fall back to the built-in
    // address and not to the previous override: plain http to mirror.example comes right after an
    // accepted loopback address. Plain http passes for the three loopback forms, and ftp is
    // refused even there.
    for (const auto& c : cases) {
        settings.setValue(settingsKey(OnlineHost::chessComAPI), QString(c.setting));
        EXPECT_EQ(baseURL(OnlineHost::chessComAPI, settings), QUrl(c.expected)) << c.setting;
    }
    EXPECT_EQ(settingsKey(OnlineHost::lichessSite), QString("onlineServices/lichessSite"));
}

TEST(OnlineServiceHosts, PathsFollowTheBaseWithOrWithoutItsSlash) {
    EXPECT_EQ(serviceURL(QUrl("https://api.chess.com"), "/pub/player/x/games/2025/03"),
              QUrl("https://api.chess.com/pub/player/x/games/2025/03"));
    // The base keeps its own path: /base/ and /a join as /base/a, with neither a doubled slash nor
    // /a replacing /base.
    EXPECT_EQ(serviceURL(QUrl("http://127.0.0.1:9/base/"), "/a"), QUrl("http://127.0.0.1:9/base/a"));
}

TEST(OnlineServiceHosts, UserAgentNamesLinuxAndAContactOnlyWhenConfigured) {
    EXPECT_EQ(userAgentFor("1.2.3", ""), QString("Corvane/1.2.3 (Linux)"));
    EXPECT_EQ(userAgentFor("1.2.3", "dev@example.org"),
              QString("Corvane/1.2.3 (Linux; contact: dev@example.org)"));
    EXPECT_EQ(corvaneUserAgent(), userAgentFor(CORVANE_PROJECT_VERSION, CORVANE_PROJECT_CONTACT));
}

// The value is trimmed, read as a decimal number and held between 1 and 300, so -4 gives 1 and 900
// gives 300. Text that is not wholly a number gives nothing, a date and 12s alike. nan has to be
// refused too: comparisons with it are false, so a plain clamp would let it through.
TEST(RetryAfterSeconds, ReadsANumberOfSecondsClampedToOneAndThreeHundred) {
    struct Case {
        std::optional<QByteArray> header;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12", 12.0},          {" \t120\t ", 120.0},
        {"1.5", 1.5},          {"0", 1.0},
        {"-4", 1.0},           {"900", 300.0},
        {"300", 300.0},        {std::nullopt, std::nullopt},
        {"", std::nullopt},    {"Wed, 21 Oct 2025 07:28:00 GMT", std::nullopt},
        {"12s", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& c : cases) {
        HttpResponse response;
        response.status = 429;
        // An absent header and one with an empty value are separate cases, both without a result.
        if (c.header)
            response.headers.emplace_back("retry-after", *c.header);
        EXPECT_EQ(retryAfterSeconds(response), c.expected) << c.header.value_or("(absent)").constData();
    }
}

// Every case reaches the user as it is: each reads in French.
TEST(OnlineImportError, EveryDescriptionIsFrench) {
    const std::pair<OnlineImportError, const char*> cases[] = {
        {OnlineImportError::network("Hors-ligne"), "Erreur réseau : Hors-ligne"},
        {OnlineImportError::unreachable("Impossible de se connecter au serveur"),
         "Erreur réseau : Impossible de se connecter au serveur"},
        {OnlineImportError::decoding("JSON : texte invalide à la position 0"),
         "Réponse du serveur illisible (JSON : texte invalide à la position 0)."},
        {OnlineImportError::userNotFound(), "Utilisateur introuvable sur cette plateforme."},
        {OnlineImportError::rateLimited(), "Trop de requêtes — patientez un instant puis réessayez."},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(error.description(), QString::fromUtf8(expected));
        // what() carries the same text as UTF-8, compared here byte for byte.
        EXPECT_STREQ(error.what(), expected);
    }
}

} // namespace
