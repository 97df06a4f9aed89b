/*
 * Checks the texts, colours and search filters that the statistics screen derives from a Report,
 * without creating a widget. Small builders fill a Report or an opening family by hand, the
 * functions under test turn it into cards, table rows, chips or criteria, and the results are
 * compared with literal French texts and palette entries. The tests share no state, so their order
 * does not matter. Many inputs sit on or just beside a threshold, so changing a rounding or a
 * comparison shows up here.
 */
#include "app/statistics/DashboardFigures.h"
#include "app/look/Palette.h"
#include "app/statistics/ActivityAndDistribution.h"
#include "app/statistics/DashboardHeader.h"
#include "app/statistics/EloTable.h"

#include <gtest/gtest.h>

namespace corvane {

// Both schemes must agree for two colours to be equal. Two palette entries with the same pair of
// values therefore cannot be told apart by these tests.
inline bool operator==(const AdaptiveColor& a, const AdaptiveColor& b) {
    return a.light == b.light && a.dark == b.dark;
}

namespace {

using namespace DashboardStats;

// The totals are given apart from the counts per colour and nothing ties them together, so a test
// can state 120 games in the library with 37 on each side.
Report reportWith(const ColorStats& stats, qint64 total = 0, qint64 analyzed = 0) {
    Report report;
    report.userColorStats = stats;
    report.totalGames = total;
    report.analyzedGames = analyzed;
    return report;
}

// The key serves as the name too. Each code makes one variant, in the order given and even when it
// is empty, so a test can pick a variant by its index.
FamilyStat family(const QString& key, Color color, double shrunk, QStringList ecos = {"B20"}) {
    FamilyStat f;
    f.familyKey = key;
    f.familyName = key;
    f.userColor = color;
    f.shrunkDeltaEPLoss = shrunk;
    for (const QString& eco : ecos) {
        OpeningStat v;
        v.eco = eco;
        v.userColor = color;
        f.variants.push_back(v);
    }
    return f;
}

// The cards are read by position: games at 0, accuracy at 1, win rate at 2 and library total at 3.
// Reordering them breaks these checks even if each card is right.
TEST(KeyFiguresTest, CardsSplitByColourAndGuardEveryDivision) {
    ColorStats noAccuracy;
    noAccuracy.whiteGames = 3;
    noAccuracy.blackGames = 2;
    auto cards = keyFigures(reportWith(noAccuracy, 5, 5));
    // Nothing to average is no score: a dash, without the poor band's colour.
    EXPECT_EQ(cards[1].value, "—");
    EXPECT_TRUE(cards[1].tone == Palette::textTertiary);
    EXPECT_EQ(cards[1].whiteText, "B —");
    EXPECT_EQ(cards[1].blackText, "N —");
    // French keeps the singular after zero, hence "partie" without an s.
    EXPECT_EQ(cards[1].note, "sur 0 partie");
    // The five games carry no win, draw or loss here. The win rate is expected to be a dash rather
    // than 0%, so a count of games alone is not enough to give a rate.
    EXPECT_EQ(cards[2].value, "—");
    EXPECT_TRUE(cards[2].tone == Palette::textTertiary);

    ColorStats whiteOnly;
    whiteOnly.whiteGames = 5;
    // Three wins, one draw and one loss give 3 / 5 = 60%. A draw worth half a win would give 70%.
    whiteOnly.whiteWins = 3;
    whiteOnly.whiteDraws = 1;
    whiteOnly.whiteLosses = 1;
    // The mean is 79.96, which prints as 80.0% but lies below the edge at 80, so the text and the
    // colour band differ on purpose.
    whiteOnly.whiteAccuracySum = 79.96 * 2;
    whiteOnly.whiteAccuracyGames = 2;
    cards = keyFigures(reportWith(whiteOnly, 5, 5));
    EXPECT_EQ(cards[0].value, "5");
    // The details list holds just the two sides, with no third entry for a note. Black's zero
    // stays a figure, "N 0", whereas a rate without games is a dash.
    EXPECT_EQ(keyFigureDetails(cards[0].whiteText, cards[0].blackText, cards[0].note),
              (QStringList{"B 5", "N 0"}));
    EXPECT_EQ(cards[1].value, "80.0%");
    EXPECT_TRUE(cards[1].tone == Palette::scoreGood) << "banded on the unrounded mean";
    EXPECT_EQ(cards[1].whiteText, "B 80.0%");
    EXPECT_EQ(cards[1].blackText, "N —");
    // Draws are not half wins.
    EXPECT_EQ(cards[2].value, "60%");
    EXPECT_EQ(cards[2].whiteText, "B 60%");
    EXPECT_EQ(cards[2].blackText, "N —");
    EXPECT_TRUE(cards[0].tone == Palette::accent);

    // The whole library counts each game from both sides.
    ColorStats both;
    // The games card adds the sides, 37 + 37 = 74, while the last card takes its 120 and 37 from
    // the report's own totals.
    both.whiteGames = 37;
    both.blackGames = 37;
    cards = keyFigures(reportWith(both, 120, 37));
    EXPECT_EQ(cards[0].value, "74");
    EXPECT_EQ(cards[0].whiteText, "B 37");
    EXPECT_EQ(cards[0].blackText, "N 37");
    EXPECT_EQ(cards[3].value, "120");
    EXPECT_EQ(keyFigureDetails(cards[3].whiteText, cards[3].blackText, cards[3].note),
              QStringList{"37 analysées"});
    EXPECT_TRUE(cards[3].tone == Palette::textTertiary);
}

// Each value goes through both scales. Lower edges are inclusive: 80, 60 and 40 for accuracy, 55
// and 45 for the win rate.
TEST(KeyFiguresTest, ColourScalesTakeTheHigherBandAtTheirEdges) {
    struct Case {
        double value;
        AdaptiveColor accuracy;
        AdaptiveColor winRate;
    };
    // 54.6 would round to 55 yet keeps the middle win-rate colour, and 79.96 stays under the top
    // accuracy band, so neither scale may round before it compares.
    const Case cases[] = {
        {80, Palette::scoreHigh, Palette::success},       {79.96, Palette::scoreGood, Palette::success},
        {60, Palette::scoreGood, Palette::success},       {55, Palette::scoreFair, Palette::success},
        {54.6, Palette::scoreFair, Palette::textPrimary}, {45, Palette::scoreFair, Palette::textPrimary},
        {40, Palette::scoreFair, Palette::danger},        {39.9, Palette::scoreLow, Palette::danger},
        {0, Palette::scoreLow, Palette::danger},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(accuracyColor(c.value) == c.accuracy) << c.value;
        EXPECT_TRUE(winRateColor(c.value) == c.winRate) << c.value;
    }
}

TEST(FamiliesTableTest, ColumnsKeepTheTenCostliestInReportOrderOnTies) {
    Report report;
    // The costs repeat 0, 1, 2, 3, except F3, which gets 11. F3 leads, then F7 and F11 at 3, three
    // families at 2 and three at 1. That leaves one place for the zeros, and F0 takes it ahead of
    // F4 and F8 because ties keep the report's order.
    for (int i = 0; i < 12; ++i)
        report.familyStats.push_back(family(QString("F%1").arg(i), Color::white, i == 3 ? 11 : i % 4));
    const std::vector<FamilyStat> rows = familyColumnRows(report, Color::white);
    ASSERT_EQ(rows.size(), 10u);
    QStringList keys;
    for (const FamilyStat& f : rows)
        keys.append(f.familyKey);
    EXPECT_EQ(keys, (QStringList{"F3", "F7", "F11", "F2", "F6", "F10", "F1", "F5", "F9", "F0"}));
    EXPECT_TRUE(familyColumnRows(report, Color::black).empty());
}

TEST(FamiliesTableTest, CostTextsAndColours) {
    // A zero first argument overrides the other two: 3.2 and 2 would otherwise give a figure and a
    // colour.
    const CostLook none = costLook(0, 3.2, 2);
    EXPECT_EQ(none.text, QString(QChar(0x2014)));
    EXPECT_TRUE(none.color == Palette::textQuaternary);
    EXPECT_FALSE(none.hasTooltip);
    // The sign shown is the reverse of the value's, since a positive value is a loss: 2.34 reads
    // as minus 2.3%, -1.04 as +1.0%, and zero takes the minus. The escape uses exactly four
    // digits, so the text is U+2212 followed by "0.0%".
    EXPECT_EQ(costLook(4, 0, 0).text, QString::fromUtf8("\u22120.0%"));
    EXPECT_TRUE(costLook(4, 0, 0).hasTooltip);
    EXPECT_EQ(costLook(4, -1.04, 0).text, "+1.0%");
    EXPECT_EQ(costLook(4, 2.34, 0).text, QString::fromUtf8("\u22122.3%"));
    // The colour follows the third argument, not the cost printed. Exactly 0.5 either way stays
    // neutral; only beyond it does the colour turn.
    EXPECT_TRUE(costLook(4, 1, 0.5).color == Palette::textSecondary);
    EXPECT_TRUE(costLook(4, 1, -0.5).color == Palette::textSecondary);
    EXPECT_TRUE(costLook(4, 1, 0.51).color == Palette::danger);
    EXPECT_TRUE(costLook(4, 1, -0.51).color == Palette::success);
    EXPECT_EQ(accuracyText(79.96).text, "80.0%");
    EXPECT_TRUE(accuracyText(79.96).color == Palette::scoreGood);
}

TEST(FamiliesTableTest, ChipsLeaveOutOnlyAReliableNeutral) {
    EXPECT_FALSE(rowVerdictChip(Verdict::neutral, true));
    // An unreliable verdict gives the same chip whatever it is, so even a strong one is not
    // announced as such.
    for (Verdict v : {Verdict::neutral, Verdict::strong}) {
        const auto chip = rowVerdictChip(v, false);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->text, QString::fromUtf8("À confirmer"));
        EXPECT_TRUE(chip->color == Palette::textTertiary);
    }
    const auto sterile = rowVerdictChip(Verdict::preciseButLosing, true);
    ASSERT_TRUE(sterile);
    EXPECT_EQ(sterile->text, QString::fromUtf8("Précis mais stérile"));
    EXPECT_TRUE(sterile->color == Palette::warning);
    EXPECT_TRUE(verdictChipLook(Verdict::weak, true).color == Palette::danger);
    EXPECT_TRUE(verdictChipLook(Verdict::strong, true).color == Palette::success);

    // The five pieces are the three counts at 0, 2 and 4 with the separators between them, which
    // lets each count have its own colour.
    const auto wdl = winDrawLossTexts(3, 1, 2);
    EXPECT_EQ(wdl[0].text + wdl[1].text + wdl[2].text + wdl[3].text + wdl[4].text, "3/1/2");
    EXPECT_TRUE(wdl[0].color == Palette::success);
    EXPECT_TRUE(wdl[2].color == Palette::textSecondary);
    EXPECT_TRUE(wdl[4].color == Palette::danger);
    // Thousands are split by U+202F, the narrow no-break space, so a plain space in the expected
    // text would not match.
    const auto many = winDrawLossTexts(1500, 0, 2);
    EXPECT_EQ(many[0].text, QString::fromUtf8("1\u202F500"));
}

TEST(FamiliesTableTest, ShowGamesFiltersOnCodesAndTheFirstCountedName) {
    // The empty code in the middle must vanish from the family's filter, yet its variant keeps
    // index 1 for the last check below.
    const FamilyStat sicilian = family("Sicilienne", Color::black, 1, {"B20", "", "B90"});
    struct Case {
        const char* scope;
        QStringList names;
        std::optional<QString> player;
    };
    // Only "all" drops the player when names exist; "other" behaves as "me" does. The last row
    // skips an empty name and takes "xyz".
    const Case cases[] = {
        {"all", {"Abc", "xyz"}, std::nullopt},  {"me", {"Abc", "xyz"}, QString("Abc")},
        {"me", {"xyz"}, QString("xyz")},        {"me", {}, std::nullopt},
        {"other", {"", "xyz"}, QString("xyz")},
    };
    for (const Case& c : cases) {
        const SmartFolderCriteria criteria = familyGamesCriteria(sicilian, c.scope, c.names);
        EXPECT_EQ(criteria.ecoCodes, (QSet<QString>{"B20", "B90"}));
        EXPECT_EQ(criteria.playerName, c.player) << c.scope;
        // The colour goes with the player: without a name it stays unset, even though the family
        // is Black's.
        EXPECT_EQ(criteria.playerColor, c.player ? std::optional<QString>("black") : std::nullopt);
    }
    EXPECT_TRUE(
        familyGamesCriteria(family("Sans code", Color::white, 0, {""}), "all", {}).ecoCodes.isEmpty());
    // A variant filters on its own code alone, here B90, and takes the player and colour by the
    // same rule as its family.
    const SmartFolderCriteria variant = variantGamesCriteria(sicilian.variants[2], "me", {"Abc"});
    EXPECT_EQ(variant.ecoCodes, QSet<QString>{"B90"});
    EXPECT_EQ(variant.playerColor, "black");
    EXPECT_TRUE(variantGamesCriteria(sicilian.variants[1], "all", {}).ecoCodes.isEmpty());
}

TEST(StatisticsTextsTest, EveryTextSaysOnlyWhatTheReportHolds) {
    ColorStats whiteOnly;
    whiteOnly.whiteGames = 4;
    whiteOnly.whiteWins = 2;
    whiteOnly.whiteLosses = 2;
    // White's accuracy is 280 / 4 = 70.0 and Black's is 120 / 2 = 60.0. Black's two draws make a
    // real rate of 0%, unlike the dash shown for a side without results.
    whiteOnly.whiteAccuracySum = 4 * 70.0;
    whiteOnly.whiteAccuracyGames = 4;
    ColorStats bothSides = whiteOnly;
    bothSides.blackGames = 2;
    bothSides.blackDraws = 2;
    bothSides.blackAccuracySum = 2 * 60.0;
    bothSides.blackAccuracyGames = 2;
    const QDateTime today = QDate(2026, 3, 10).startOfDay();
    // A day listed with zero games must not count as an active day, so this map gives the same
    // three zeros as an empty one. The other map gives 4 = 3 + 1 games, 2 days with games and 3 as
    // the larger count.
    const QHash<QDateTime, qint64> noGames{{today, 0}};
    const QHash<QDateTime, qint64> someGames{{today, 3}, {today.addDays(-1), 1}};
    struct Case {
        const char* name;
        QStringList pseudos;
        ColorStats stats;
        QHash<QDateTime, qint64> daily;
        QString note;
        bool offersAccounts;
        QStringList precisionSides;
        QStringList winRateSides;
        QStringList activity;
    };
    const QString noPseudo = "Sans pseudo configuré, chaque partie compte pour les deux camps.";
    const QString withPseudo =
        "Toute la bibliothèque : chaque partie compte pour les deux camps, pas seulement pour le vôtre.";
    const Case cases[] = {
        {"no pseudo",
         {},
         bothSides,
         someGames,
         noPseudo,
         true,
         {"B 70.0%", "N 60.0%"},
         {"B 50%", "N 0%"},
         {"4", "2", "3"}},
        {"a pseudo",
         {"Alice"},
         bothSides,
         someGames,
         withPseudo,
         false,
         {"B 70.0%", "N 60.0%"},
         {"B 50%", "N 0%"},
         {"4", "2", "3"}},
        {"no game as Black",
         {"Alice"},
         whiteOnly,
         someGames,
         withPseudo,
         false,
         {"B 70.0%", "N —"},
         {"B 50%", "N —"},
         {"4", "2", "3"}},
        {"no game in 90 days",
         {"Alice"},
         whiteOnly,
         noGames,
         withPseudo,
         false,
         {"B 70.0%", "N —"},
         {"B 50%", "N —"},
         {"0", "0", "0"}},
        {"nothing at all",
         {},
         ColorStats{},
         {},
         noPseudo,
         true,
         {"B —", "N —"},
         {"B —", "N —"},
         {"0", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report report = reportWith(c.stats, 10, 6);
        report.detectedUsernames = c.pseudos;
        // The flag is set for every row, so the note and the offer to open the accounts vary only
        // with the detected names.
        report.countsBothColors = true;
        EXPECT_EQ(bothSidesNoteText(report), c.note);
        EXPECT_EQ(bothSidesNoteOffersAccounts(report), c.offersAccounts);
        const auto cards = keyFigures(report);
        EXPECT_EQ((QStringList{cards[1].whiteText, cards[1].blackText}), c.precisionSides);
        EXPECT_EQ((QStringList{cards[2].whiteText, cards[2].blackText}), c.winRateSides);
        QStringList activity;
        for (const ActivityFigureText& figure : activityFigureTexts(activityFigures(c.daily)))
            activity.append(figure.value);
        EXPECT_EQ(activity, c.activity);
    }
    EXPECT_EQ(eloColumnTitles(),
              (QStringList{"Tranche", "Parties", "V / N / D", "Taux de victoire", "Précision"}));
}

} // namespace
} // namespace corvane
