/*
 * Builds a sample dashboard report in memory, without a database or game files. The variant helper
 * derives an opening's figures from its game count, the family helper sums variants into a group,
 * and richReport puts both together with colour, rating, timeline and activity data. Counts and
 * scores are fixed, but timeline and activity dates are taken from today, so a drawing of them
 * changes with the day it is made.
 */
#pragma once

#include "core/statistics/DashboardStats.h"

#include <QDate>

#include <tuple>

// A statistics report with every section filled, for the suites that draw the dashboard.
namespace corvane::test {

using namespace DashboardStats;

// Losses take what the integer divisions leave, so the three results add up to games: 14 gives 7
// wins, 3 draws and 4 losses. The verdict looks at the game count alone, not at the loss, and
// turns strong and reliable from 8 games on.
inline OpeningStat variant(const QString& eco, const QString& name, Color color, qint64 games, double loss) {
    OpeningStat v;
    v.eco = eco;
    v.name = name;
    v.userColor = color;
    v.games = games;
    v.wins = games / 2;
    v.draws = games / 4;
    v.losses = games - v.wins - v.draws;
    v.avgAccuracy = 68 + double(games % 17);
    v.openingDataGames = games;
    v.avgOpeningEPLoss = loss;
    v.shrunkDeltaEPLoss = loss - 1.5;
    v.verdict = games >= 8 ? Verdict::strong : Verdict::neutral;
    v.verdictReliable = games >= 8;
    return v;
}

// Needs at least one variant, since front() is read. Counts are summed, but the opening loss is
// the first variant's, not an average: 14 games at 3.1 and 6 at 1.2 give 20 games at 3.1.
inline FamilyStat family(const QString& name, Color color, std::vector<OpeningStat> variants,
                         Verdict verdict) {
    FamilyStat f;
    f.familyKey = name;
    f.familyName = name;
    f.userColor = color;
    for (const OpeningStat& v : variants) {
        f.games += v.games;
        f.wins += v.wins;
        f.draws += v.draws;
        f.losses += v.losses;
    }
    f.avgAccuracy = 74.3;
    f.openingDataGames = f.games;
    f.avgOpeningEPLoss = variants.front().avgOpeningEPLoss;
    f.shrunkDeltaEPLoss = f.avgOpeningEPLoss - 1.5;
    f.verdict = verdict;
    f.verdictReliable = f.games >= 8;
    // Moved last, because the loop and front() above still read the vector.
    f.variants = std::move(variants);
    return f;
}

// A report holding every section, with a gap in its timeline.
inline Report richReport() {
    Report r;
    r.totalGames = 212;
    r.analyzedGames = 148;
    r.detectedUsernames = {"Alice"};
    ColorStats& s = r.userColorStats;
    s.whiteGames = 76;
    s.blackGames = 72;
    // Accuracy is stored as a sum beside its own game count, so dividing gives 78.4 back. Black
    // has 70 such games out of 72, which keeps the two counts apart.
    s.whiteAccuracySum = 76 * 78.4;
    s.whiteAccuracyGames = 76;
    s.blackAccuracySum = 70 * 74.1;
    s.blackAccuracyGames = 70;
    s.whiteWins = 40, s.whiteDraws = 12, s.whiteLosses = 24;
    s.blackWins = 31, s.blackDraws = 15, s.blackLosses = 26;
    // White gets one game more than black, so 70 gives 36 and 35, with black's accuracy four
    // points lower. For bullet's 2 games the result divisions all give 0.
    auto byClass = [](qint64 games, double accuracy) {
        ColorStats c;
        c.whiteGames = games / 2 + 1;
        c.blackGames = games / 2;
        c.whiteAccuracySum = accuracy * double(c.whiteGames);
        c.whiteAccuracyGames = c.whiteGames;
        c.blackAccuracySum = (accuracy - 4) * double(c.blackGames);
        c.blackAccuracyGames = c.blackGames;
        c.whiteWins = games / 3;
        c.blackDraws = games / 5;
        c.blackLosses = games / 4;
        return c;
    };
    r.accuracyByTimeClass = {
        {"bullet", byClass(2, 61)}, {"blitz", byClass(70, 74)}, {"rapid", byClass(60, 81)}};
    r.familyStats = {
        family("Sicilienne", Color::white,
               {variant("B22", "Sicilienne, Alapine", Color::white, 14, 3.1),
                variant("B90", "Sicilienne, Najdorf", Color::white, 6, 1.2)},
               Verdict::weak),
        family("Partie italienne", Color::white, {variant("C50", "Partie italienne", Color::white, 18, 0.4)},
               Verdict::strong),
        family("Défense française", Color::black,
               {variant("C02", "Française, avance", Color::black, 9, 2.2),
                variant("C11", "Française, classique", Color::black, 4, 0.9)},
               Verdict::preciseButLosing),
    };
    OpeningHighlight strong;
    strong.familyName = "Partie italienne";
    strong.games = 18;
    strong.avgAccuracy = 82.4;
    strong.shrunkDeltaAccuracy = 3.1;
    strong.avgOpeningEPLoss = 0.4;
    strong.verdict = Verdict::strong;
    OpeningHighlight weak = strong;
    weak.familyName = "Sicilienne";
    weak.variantName = "Sicilienne, Alapine";
    weak.intraFamily = true;
    weak.games = 14;
    weak.avgAccuracy = 69.8;
    weak.shrunkDeltaAccuracy = -2.7;
    weak.avgOpeningEPLoss = 3.1;
    weak.verdict = Verdict::weak;
    r.strongestOpening = strong;
    r.weakestOpening = weak;

    r.timelineGranularity = TimeGranularity::week;
    // dayOfWeek runs from 1 for Monday to 7, so a Wednesday steps back two days; 77 days more make
    // the twelfth point the current week.
    const QDate firstMonday =
        QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek()).addDays(-7 * 11);
    for (int i = 0; i < 12; ++i) {
        TimelinePoint p;
        p.date = firstMonday.addDays(7 * i).startOfDay();
        p.label = QStringLiteral("sem. %1").arg(i);
        p.games = 3 + (i * 7) % 9;
        // Week 5 is the gap: 11 games played, none analysed, accuracy 0. Week 0 has a single
        // analysed game out of 3.
        p.analyzedGames = i == 5 ? 0 : (i == 0 ? 1 : p.games - 1);
        p.avgAccuracy = p.analyzedGames ? 68 + (i * 13) % 17 : 0;
        r.timeline.push_back(p);
        RatingPoint rp;
        rp.date = p.date;
        rp.timeClass = "blitz";
        // Climbs with dips rather than in a straight line: 1480, 1475, 1470, then 1507.
        rp.rating = 1480 + i * 9 - (i % 3) * 14;
        rp.games = 2;
        r.ratingTimeline.push_back(rp);
    }
    r.ratingTimeClasses = {"blitz"};
    const std::tuple<const char*, qint64, qint64, qint64, double> ranges[] = {{"≤ 1199", 1, 1, 0, 0},
                                                                              {"1200–1399", 14, 3, 6, 79.2},
                                                                              {"1400–1599", 22, 9, 19, 75.6},
                                                                              {"≥ 2200", 2, 0, 5, 66.3}};
    qint64 id = 0;
    for (const auto& [label, wins, draws, losses, accuracy] : ranges) {
        EloRangeStat e;
        e.id = id++;
        e.label = QString::fromUtf8(label);
        e.stats.whiteWins = wins;
        e.stats.whiteDraws = draws;
        e.stats.whiteLosses = losses;
        e.stats.whiteGames = wins + draws + losses;
        // An accuracy of 0 in the table means none is known: the first range keeps its 2 games but
        // gets no accuracy sum or count.
        if (accuracy > 0) {
            e.stats.whiteAccuracySum = accuracy * double(e.stats.whiteGames);
            e.stats.whiteAccuracyGames = e.stats.whiteGames;
        }
        r.eloRanges.push_back(e);
    }
    // Odd offsets have no entry at all, while every tenth day has one holding 0, so both forms of
    // an idle day occur.
    for (int d = 0; d < 90; d += 2)
        r.dailyActivity.insert(QDate::currentDate().addDays(-d).startOfDay(), (d * 7) % 5);
    using C = MoveClassification;
    // Each side lacks a kind the other has: white has no great or missed moves, black no brilliant
    // ones.
    r.classifications.white = {{C::brilliant, 3}, {C::best, 410},      {C::excellent, 260}, {C::good, 190},
                               {C::book, 220},    {C::inaccuracy, 95}, {C::mistake, 41},    {C::blunder, 22}};
    r.classifications.black = {{C::great, 6},    {C::best, 380}, {C::excellent, 240},
                               {C::good, 170},   {C::book, 210}, {C::inaccuracy, 110},
                               {C::mistake, 52}, {C::missed, 9}, {C::blunder, 30}};
    return r;
}

} // namespace corvane::test
