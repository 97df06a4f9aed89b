/*
 * Checks how a game gets its opening: its moves are looked up in the table first, and the ECO and
 * opening tags are used when no row matches. The resulting identity holds a code, a name and a
 * family, which is the general part of the name with a key made from it. A two-row table in the
 * fixture keeps the expected values independent of the shipped data.
 */
#include "core/openings/OpeningClassifier.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningFamilies.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(OpeningFamilies, FamilyAndKey) {
    struct Case {
        const char* name;
        const char* familyName;
        const char* key;
    };
    // The family is the trimmed text before the first colon. Leading colons with nothing between
    // them are passed over, so ::Petrov: Three Knights gives Petrov. When only a blank stands
    // before the colon, the whole trimmed name is kept, as in : Najdorf. The key is in lower case
    // without accents.
    const Case cases[] = {
        {"Sicilian Defense: Najdorf Variation", "Sicilian Defense", "sicilian-defense"},
        {"Ruy López", "Ruy López", "ruy-lopez"},
        {"King's Indian Defense", "King's Indian Defense", "king-s-indian-defense"},
        {"Nimzo-Indian Defense: Normal Variation", "Nimzo-Indian Defense", "nimzo-indian-defense"},
        {"Réti Opening", "Réti Opening", "reti-opening"},
        {"Grünfeld Defense: Exchange, 7.Bc4", "Grünfeld Defense", "grunfeld-defense"},
        {" : Najdorf", ": Najdorf", "najdorf"},
        {"::Petrov: Three Knights", "Petrov", "petrov"},
        {"\tPetrov \t", "Petrov", "petrov"},
        {"", "", ""},
        {" :: ", "::", ""},
    };
    for (const Case& c : cases) {
        const OpeningFamily family = OpeningFamilies::family(QString::fromUtf8(c.name));
        EXPECT_EQ(family.name, QString::fromUtf8(c.familyName)) << c.name;
        EXPECT_EQ(family.key, QString::fromUtf8(c.key)) << c.name;
    }
    // A run of other characters becomes one hyphen, as for the bracket, comma and space after c4.
    EXPECT_EQ(OpeningFamilies::slug(QStringLiteral("Queen's Gambit Declined (2.c4), Main/Line")),
              "queen-s-gambit-declined-2-c4-main-line");
}

class OpeningClassifierTest : public ::testing::Test {
  protected:
    ECODatabase table = *ECODatabase::parse("eco\tname\tpgn\n"
                                            "B20\tSicilian Defense\t1. e4 c5\n"
                                            "C42\tPetrov's Defense\t1. e4 e5 2. Nf3 Nf6\n");
    // These moves follow neither row of the table, which is what lets a test reach the tags.
    QStringList unmatched = {QStringLiteral("d4"), QStringLiteral("d5")};
};

TEST_F(OpeningClassifierTest, TableMatchWinsOverTags) {
    const auto identity = OpeningClassifier::classify({QStringLiteral("e4"), QStringLiteral("c5")},
                                                      QStringLiteral("C42"), QStringLiteral("Petrov"), table);
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, (OpeningIdentity{"B20", "Sicilian Defense",
                                          OpeningFamily{"sicilian-defense", "Sicilian Defense"}}));
    EXPECT_EQ(OpeningClassifier::classify({QStringLiteral("e4"), QStringLiteral("c5")}, table), identity);
    EXPECT_FALSE(OpeningClassifier::classify(unmatched, table));
}

TEST_F(OpeningClassifierTest, FallsBackOnTheTags) {
    struct Case {
        std::optional<QString> eco;
        std::optional<QString> opening;
        std::optional<OpeningIdentity> expected;
    };
    // The code is trimmed but keeps its case, so c42 stays c42 although the table finds it as C42.
    // The name comes from the opening tag, then from the table, then from the code itself as
    // Ouverture A00. Without a code there is no identity, even when the opening is named.
    const Case cases[] = {
        {" C42\t", QStringLiteral(" Petrov "), OpeningIdentity{"C42", "Petrov", {"petrov", "Petrov"}}},
        {"C42", std::nullopt,
         OpeningIdentity{"C42", "Petrov's Defense", {"petrov-s-defense", "Petrov's Defense"}}},
        {"c42", QStringLiteral(" "),
         OpeningIdentity{"c42", "Petrov's Defense", {"petrov-s-defense", "Petrov's Defense"}}},
        {"A00", std::nullopt, OpeningIdentity{"A00", "Ouverture A00", {"ouverture-a00", "Ouverture A00"}}},
        {"   ", QStringLiteral("Petrov"), std::nullopt},
        {std::nullopt, QStringLiteral("Petrov"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpeningClassifier::classify(unmatched, c.eco, c.opening, table), c.expected)
            << c.eco.value_or("-").toStdString();
}

TEST(OpeningIdentity, JsonRoundTrip) {
    const OpeningIdentity identity{"B90", "Sicilian Defense: Najdorf Variation",
                                   OpeningFamily{"sicilian-defense", "Sicilian Defense"}};
    const QJsonObject json = identity.toJson();
    EXPECT_EQ(json.value("family").toObject().value("key").toString(), "sicilian-defense");
    EXPECT_EQ(json.value("ecoCode").toString(), "B90");
    EXPECT_EQ(OpeningIdentity::fromJson(json), identity);
    QJsonObject broken = json;
    // The family is required as written; it is not rebuilt from the name.
    broken.remove("family");
    EXPECT_FALSE(OpeningIdentity::fromJson(broken));
}

} // namespace
} // namespace corvane
