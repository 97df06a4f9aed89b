/*
 * Follows openings through their statistics: raw sums per code and colour become opening stats,
 * these are grouped into families, and highlights are picked from the families. The helpers build
 * the input of each stage, so that the highlight tests can set shrunk deltas directly without
 * going through the earlier stages. Verdict, shrinking and the owner deduced from a name are also
 * checked on their own.
 */
#include "core/statistics/DashboardStats.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::DashboardStats;

namespace {

// The sum is the average times the count, so the code under test gets the given accuracy back when
// it divides. Extra games raise the game count without touching the accuracy figures. A null name
// leaves the field unset.
OpeningBucket bucket(const char* eco, const char* name, Color color, qint64 accuracyGames, double accuracy,
                     qint64 extraGames = 0) {
    OpeningBucket b;
    b.eco = QString::fromLatin1(eco);
    if (name)
        b.name = QString::fromLatin1(name);
    b.userColor = color;
    b.games = accuracyGames + extraGames;
    b.accuracyGames = accuracyGames;
    b.accuracySum = accuracy * double(accuracyGames);
    // Winning every game gives a score rate of 1.0, equal to the default global rate in statsOf,
    // so accuracy alone moves the verdict.
    b.wins = b.games;
    return b;
}

std::vector<OpeningStat> statsOf(const std::vector<OpeningBucket>& buckets, double globalAccuracy,
                                 double globalScoreRate = 1.0) {
    QHash<QString, OpeningBucket> table;
    // The key joins code and colour as in "B33|b". A second bucket with the same pair would
    // replace the first.
    for (const OpeningBucket& b : buckets)
        table.insert(b.eco + u'|' + (b.userColor == Color::white ? u'w' : u'b'), b);
    auto stats = makeOpeningStats(table, globalAccuracy, 0, globalScoreRate);
    // QHash iterates in no fixed order, so sorting by games, then by code, lets the tests index
    // the result.
    std::stable_sort(stats.begin(), stats.end(), [](const OpeningStat& a, const OpeningStat& b) {
        return a.games != b.games ? a.games > b.games : a.eco < b.eco;
    });
    return stats;
}

// Games and accuracy games are set equal; fields not assigned here keep their defaults.
FamilyStat familyOf(const char* key, qint64 accuracyGames, double shrunk,
                    std::vector<OpeningStat> variants = {}) {
    FamilyStat f;
    f.familyKey = QString::fromLatin1(key);
    f.familyName = f.familyKey;
    f.accuracyGames = accuracyGames;
    f.games = accuracyGames;
    f.shrunkDeltaAccuracy = shrunk;
    f.variants = std::move(variants);
    return f;
}

OpeningStat variant(const char* eco, qint64 accuracyGames, double shrunk) {
    OpeningStat s;
    s.eco = QString::fromLatin1(eco);
    s.name = s.eco;
    s.accuracyGames = accuracyGames;
    s.games = accuracyGames;
    s.shrunkDeltaAccuracy = shrunk;
    return s;
}

} // namespace

// The delta is scaled by n / (n + 8): 80 against 77 over 8 games gives 3 * 8 / 16 = 1.5, and over
// 7 games 3 * 7 / 15 = 1.4. The third case inverts this to land on 1.2. Each bucket has one extra
// game without accuracy, so the unreliable second case has 8 games but only 7 that count.
TEST(OpeningStats, ShrunkDeltasDecideVerdictAndReliability) {
    struct Case {
        qint64 games;
        double accuracy;
        double shrunk;
        Verdict verdict;
        bool reliable;
    };
    const Case cases[] = {
        {8, 80, 1.5, Verdict::strong, true},
        {7, 80, 1.4, Verdict::neutral, false},
        {20, 77 + 1.2 * 28.0 / 20.0, 1.2, Verdict::neutral, true},
        {8, 74, -1.5, Verdict::weak, true},
        {0, 0, 0, Verdict::neutral, false},
    };
    for (const Case& c : cases) {
        const auto stats =
            statsOf({bucket("B33", "Sicilian Defense", Color::black, c.games, c.accuracy, 1)}, 77);
        ASSERT_EQ(stats.size(), 1u);
        EXPECT_NEAR(stats[0].shrunkDeltaAccuracy, c.shrunk, 1e-9) << c.games;
        EXPECT_EQ(stats[0].verdict, c.verdict) << c.games;
        EXPECT_EQ(stats[0].verdictReliable, c.reliable) << c.games;
        EXPECT_EQ(stats[0].owner, Color::black);
    }
    // A strong accuracy with a score rate a tenth below the global one.
    EXPECT_EQ(verdict(1.5, 0.4, 0.5 + 0.1), Verdict::preciseButLosing);
    EXPECT_EQ(verdict(1.5, 0.4, 0.5), Verdict::strong); // 0.4 - 0.5 is just above -0.1
    // The mirror case: weak accuracy, but a score rate 0.2 above the global one.
    EXPECT_EQ(verdict(-1.5, 0.7, 0.5), Verdict::impreciseButWinning);
    // Comparisons with NaN are false, so no threshold is met and the verdict stays neutral.
    EXPECT_EQ(verdict(std::nan(""), 1, 0), Verdict::neutral);
    // 3 * 24 / (24 + 8) = 2.25; with no games the delta shrinks to 0.
    EXPECT_EQ(shrink(3, 24), 2.25);
    EXPECT_EQ(shrink(3, 0), 0);
}

// The word "Gambit" does not settle the side: Benko belongs to black, Queen's Gambit Declined to
// white. A name nobody is known to own, an empty one and a missing one all give no owner.
TEST(OpeningStats, OwnerFromTheName) {
    const std::pair<const char*, std::optional<Color>> cases[] = {
        {"King's Indian Attack", Color::white},
        {"Benko Gambit", Color::black},
        {"Albin Countergambit", Color::black},
        {"Grünfeld Defense", Color::black},
        {"Gr\u00fcnfeld", Color::black},
        {"Queen's Gambit Declined", Color::white},
        {"Ruy Lopez", Color::white},
        {"Sicilian Defense: Najdorf Variation", Color::black},
        {"Mieses", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, owner] : cases)
        EXPECT_EQ(openingOwner(QString::fromUtf8(name)), owner) << name;
    EXPECT_EQ(openingOwner(std::nullopt), std::nullopt);
}

TEST(OpeningStats, FamiliesGroupPerColourWithWeightedAverages) {
    std::vector<OpeningBucket> buckets = {
        bucket("B90", "Sicilian Defense: Najdorf Variation", Color::white, 2, 90),
        bucket("B90", "Sicilian Defense: Najdorf Variation", Color::black, 4, 60),
        bucket("B33", "Sicilian Defense: Sveshnikov", Color::black, 1, 90, 5),
    };
    // The bucket helper does not set the loss sums, so they are filled in here: averages of 2 over
    // four games and 5 over one.
    buckets[1].epLossSum = 8;
    buckets[1].epLossGames = 4;
    buckets[2].epLossSum = 5;
    buckets[2].epLossGames = 1;
    const auto openings = statsOf(buckets, 70);
    const auto families = makeFamilyStats(openings, 70, 1.0, 1.0);
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[0].id(), QStringLiteral("sicilian-defense|b"));
    EXPECT_EQ(families[1].id(), QStringLiteral("sicilian-defense|w"));
    EXPECT_EQ(families[0].familyName, QStringLiteral("Sicilian Defense"));
    EXPECT_EQ(families[0].games, 10);
    EXPECT_EQ(families[0].accuracyGames, 5);
    // Weighted by accuracy games: (240 + 90) / 5 = 66, where a plain mean of the two variants
    // would give 75. The loss below works alike: 13 / 5 = 2.6, or 1.6 above the global 1.0.
    EXPECT_DOUBLE_EQ(families[0].avgAccuracy, (4 * 60 + 90) / 5.0);
    EXPECT_DOUBLE_EQ(families[0].avgOpeningEPLoss, 13 / 5.0);
    EXPECT_DOUBLE_EQ(families[0].deltaVsGlobalEPLoss, 13 / 5.0 - 1.0);
    EXPECT_EQ(families[0].owner, Color::black);
    ASSERT_EQ(families[0].variants.size(), 2u);
    EXPECT_EQ(families[0].variants[0].eco, QStringLiteral("B33")); // more games first
    // Without a name, the code names the opening and its family.
    const auto unnamed =
        makeFamilyStats(statsOf({bucket("Z99", nullptr, Color::white, 1, 50)}, 50), 50, 0, 1);
    // at() throws on an empty result, which fails the test instead of reading past the end.
    EXPECT_EQ(unnamed.at(0).familyName, QStringLiteral("Ouverture Z99"));
}

// A family needs 8 accuracy games to be considered, so "c" loses to "a" despite its larger delta.
// When a strong and a weak family both exist, they are the pair; otherwise the main family's
// variants are compared, each needing 3 games.
TEST(OpeningStats, HighlightsPickFamiliesOrVariants) {
    // A strong and a weak family.
    auto picked = pickHighlights({familyOf("a", 8, 2.0), familyOf("b", 10, -1.0), familyOf("c", 7, 5.0)});
    // Fatal on purpose: the lines below dereference both optionals.
    ASSERT_TRUE(picked.first && picked.second);
    EXPECT_EQ(picked.first->familyKey, QStringLiteral("a"));
    EXPECT_EQ(picked.second->familyKey, QStringLiteral("b"));
    EXPECT_FALSE(picked.first->intraFamily);
    EXPECT_FALSE(picked.first->variantName);
    // Two of each: the strongest and the weakest, wherever they stand.
    picked = pickHighlights(
        {familyOf("s1", 8, 1.2), familyOf("w1", 9, -1.3), familyOf("s2", 10, 2.5), familyOf("w2", 8, -1.6)});
    ASSERT_TRUE(picked.first && picked.second);
    EXPECT_EQ(picked.first->familyKey, QStringLiteral("s2"));
    EXPECT_EQ(picked.second->familyKey, QStringLiteral("w2"));

    // One strong family; the main family has three variants with enough games.
    picked = pickHighlights(
        {familyOf("main", 20, 0.2, {variant("B1", 3, 0.1), variant("B2", 5, 0.9), variant("B3", 9, -0.4)}),
         familyOf("strong", 8, 1.1)});
    ASSERT_TRUE(picked.first && picked.second);
    EXPECT_TRUE(picked.first->intraFamily);
    // All three variants qualify; 0.9 is the highest delta and -0.4 the lowest.
    EXPECT_EQ(picked.first->eco, QStringLiteral("B2"));
    EXPECT_EQ(picked.second->eco, QStringLiteral("B3"));
    EXPECT_EQ(picked.first->familyKey, QStringLiteral("main"));

    // A single eligible variant: the strong family, no weakest.
    picked = pickHighlights({familyOf("main", 20, 0.2, {variant("B1", 3, 0.1), variant("B2", 2, 0.9)}),
                             familyOf("strong", 8, 1.1)});
    ASSERT_TRUE(picked.first);
    EXPECT_EQ(picked.first->familyKey, QStringLiteral("strong"));
    // B2 has only 2 games, which leaves B1 with nothing to be compared with.
    EXPECT_FALSE(picked.second);

    // Two candidates: one each, whatever their values.
    picked = pickHighlights({familyOf("main", 9, 0, {variant("B1", 3, 0.01), variant("B2", 4, 0.02)})});
    ASSERT_TRUE(picked.first && picked.second);
    EXPECT_EQ(picked.first->eco, QStringLiteral("B2"));
    EXPECT_EQ(picked.second->eco, QStringLiteral("B1"));

    // Seven games are one too few, however large the delta, and there are no variants to fall back
    // on.
    picked = pickHighlights({familyOf("few", 7, 9)});
    EXPECT_FALSE(picked.first || picked.second);
}
