/*
 * Pins the wording and the colour bands that turn statistics into what the user reads, along with
 * the order of opening families. The functions are called directly on plain values, with no report
 * or fixture behind them. Cases sit on the exact limits, on NaN and on absent values, where a
 * changed comparison would show first. Expected texts are in French and compared whole, so a
 * change of wording must be made here too.
 */
#include "core/statistics/DashboardStats.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::DashboardStats;

TEST(VerdictTexts, BadgesAndTones) {
    struct Case {
        Verdict verdict;
        bool reliable;
        const char* badge;
        VerdictTone tone;
    };
    // Without enough reliability the verdict is hidden: strong and weak share one badge and a
    // muted tone. Once reliable, each verdict has its own badge, and the two mixed ones share the
    // nuanced tone.
    const Case cases[] = {
        {Verdict::strong, false, "À confirmer", VerdictTone::muted},
        {Verdict::weak, false, "À confirmer", VerdictTone::muted},
        {Verdict::strong, true, "Point fort", VerdictTone::positive},
        {Verdict::weak, true, "Point faible", VerdictTone::negative},
        {Verdict::neutral, true, "Neutre", VerdictTone::muted},
        {Verdict::preciseButLosing, true, "Précis mais stérile", VerdictTone::nuanced},
        {Verdict::impreciseButWinning, true, "Imprécis mais efficace", VerdictTone::nuanced},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verdictBadgeText(c.verdict, c.reliable), QString::fromUtf8(c.badge)) << c.badge;
        EXPECT_EQ(verdictTone(c.verdict, c.reliable), c.tone) << c.badge;
    }
}

TEST(VerdictTexts, Bands) {
    // Each lower limit belongs to its band: 55 is already good and 45 still neutral, while 44.9 is
    // poor. NaN fails every comparison with a limit, so it must end in the last band, poor.
    const std::pair<double, WinRateBand> rates[] = {{55, WinRateBand::good},
                                                    {45, WinRateBand::neutral},
                                                    {44.9, WinRateBand::poor},
                                                    {std::nan(""), WinRateBand::poor}};
    for (const auto& [rate, band] : rates)
        EXPECT_EQ(winRateBand(rate), band) << rate;
    // Both limits belong to neutral, and a band changes only past them: 0.51 is worse because a
    // positive value is a loss. NaN lands in neutral here, unlike the win rate.
    const std::pair<double, EPDeltaBand> losses[] = {{0.5, EPDeltaBand::neutral},
                                                     {-0.5, EPDeltaBand::neutral},
                                                     {0.51, EPDeltaBand::worse},
                                                     {-0.51, EPDeltaBand::better},
                                                     {std::nan(""), EPDeltaBand::neutral}};
    for (const auto& [value, band] : losses)
        EXPECT_EQ(epDeltaBand(value), band) << value;
}

TEST(VerdictTexts, EquityLossReadsAsASignedFigure) {
    // A first argument of 0 gives no text at all, even with a value of 3.0 beside it.
    EXPECT_FALSE(epDeltaText(0, 3.0));
    // The sign is turned round for the reader: a loss of 2.46 reads as minus 2.5%, and a loss of
    // -1.04 as a gain of +1.0%. Zero takes the minus side. The sign is U+2212, not the keyboard
    // hyphen, so comparing with "-" would fail.
    EXPECT_EQ(epDeltaText(1, 0.0), QStringLiteral("\u22120.0%"));
    EXPECT_EQ(epDeltaText(1, 2.46), QStringLiteral("\u22122.5%"));
    EXPECT_EQ(epDeltaText(1, -1.04), QStringLiteral("+1.0%"));
}

TEST(VerdictTexts, NamesSeenFromTheUsersSide) {
    const QString sicilian = QStringLiteral("Sicilian Defense");
    // The two colours are compared with each other: equal makes the opening the user's own,
    // different makes it one played against them, and no colour leaves the bare name.
    EXPECT_EQ(familyDisplayName(sicilian, std::nullopt, Color::white), sicilian);
    EXPECT_EQ(familyDisplayName(sicilian, Color::black, Color::black),
              QStringLiteral("Votre Sicilian Defense"));
    EXPECT_EQ(familyDisplayName(sicilian, Color::black, Color::white),
              QStringLiteral("Contre la Sicilian Defense"));
    EXPECT_EQ(familyContextText(sicilian, std::nullopt, Color::white),
              QStringLiteral("Dans Sicilian Defense"));
    EXPECT_EQ(familyContextText(sicilian, Color::white, Color::white),
              QStringLiteral("Dans votre Sicilian Defense"));
    EXPECT_EQ(familyContextText(sicilian, Color::white, Color::black),
              QStringLiteral("Contre la Sicilian Defense"));

    // A name wins over the code. An empty name and an absent one both fall back to the code, which
    // is shown as given, without a change of case.
    EXPECT_EQ(openingDisplayName(QStringLiteral("B33"), QStringLiteral("Mine")), QStringLiteral("Mine"));
    EXPECT_EQ(openingDisplayName(QStringLiteral("z99"), QString()), QStringLiteral("Ouverture z99"));
    EXPECT_EQ(openingDisplayName(QStringLiteral("z99"), std::nullopt), QStringLiteral("Ouverture z99"));
}

TEST(VerdictTexts, FamiliesByOpeningCostKeepTiesInOrder) {
    const auto family = [](const char* key, Color color, double cost) {
        FamilyStat f;
        f.familyKey = QString::fromLatin1(key);
        f.userColor = color;
        f.shrunkDeltaEPLoss = cost;
        return f;
    };
    // "b" has the highest cost but the wrong colour, so it would come first if the filter were
    // lost. "a" and "d" tie at 1 and must stay in input order behind "c", which needs a stable
    // sort.
    const std::vector<FamilyStat> families = {family("a", Color::white, 1), family("b", Color::black, 9),
                                              family("c", Color::white, 2), family("d", Color::white, 1)};
    QStringList keys;
    for (const FamilyStat& f : familiesByOpeningCost(families, Color::white))
        keys << f.familyKey;
    EXPECT_EQ(keys, QStringList({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_TRUE(familiesByOpeningCost({}, Color::white).empty());
    EXPECT_TRUE(familiesByOpeningCost({family("a", Color::white, 1)}, Color::black).empty());
}
