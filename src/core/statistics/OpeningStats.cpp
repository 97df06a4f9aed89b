/*
 * Turns opening totals into averages, differences from the global figures, verdicts and display
 * texts. figuresOf does the arithmetic for single openings and for families alike, so both are
 * judged by the same rules. makeFamilyStats groups finished opening stats by family and side, and
 * pickHighlights then picks a best and a worst from the families or, failing that, from the
 * variants of one family. The remaining functions choose wording, tones and bands for values
 * already computed. No state is kept here, though names can come from the shared ECO database.
 */
#include "core/statistics/DashboardStats.h"
#include "core/statistics/StatsFormat.h"

#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningFamilies.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace corvane::DashboardStats {

namespace {

// The context string is part of the lookup, so it must match the one in the translation files.
// Without a translation Qt returns the key itself, here the French text.
QString tr(const char* key) {
    return QCoreApplication::translate("DashboardStats", key);
}

// An empty group gives 0 instead of a division by zero, so callers must look at the count to tell
// "no data" from a real 0.
double ratio(double sum, qint64 count) {
    return count > 0 ? sum / double(count) : 0;
}

QChar letter(Color color) {
    return color == Color::white ? u'w' : u'b';
}

// The name an opening goes by inside families and highlights.
QString plainOpeningName(const OpeningStat& opening) {
    // The game's own name wins over the ECO database. An empty string counts as no name.
    if (opening.name && !opening.name->isEmpty())
        return *opening.name;
    if (const auto name = ECODatabase::shared().nameForCode(opening.eco))
        return *name;
    // Left untranslated on purpose of grouping: this name feeds the family lookup, so it must not
    // change with the interface language. openingDisplayName is the translated counterpart.
    return QStringLiteral("Ouverture ") + opening.eco;
}

struct Figures {
    double avgAccuracy;
    double deltaAccuracy;
    double shrunkAccuracy;
    double avgEPLoss;
    double deltaEPLoss;
    double shrunkEPLoss;
    double scoreRate;
    Verdict verdict;
    bool reliable;
};

// The steps build on each other: average, difference from global, shrunk difference, then the
// verdict, which also needs the score rate.
Figures figuresOf(double accuracySum, qint64 accuracyGames, double epSum, qint64 epGames, qint64 wins,
                  qint64 draws, qint64 losses, double globalAccuracy, double globalEPLoss,
                  double globalScoreRate) {
    Figures f{};
    f.avgAccuracy = ratio(accuracySum, accuracyGames);
    // Without the count test an opening with no accuracy would get 0 minus the global average, for
    // example -75, and look disastrous.
    f.deltaAccuracy = accuracyGames > 0 ? f.avgAccuracy - globalAccuracy : 0;
    f.shrunkAccuracy = shrink(f.deltaAccuracy, accuracyGames);
    f.avgEPLoss = ratio(epSum, epGames);
    f.deltaEPLoss = epGames > 0 ? f.avgEPLoss - globalEPLoss : 0;
    f.shrunkEPLoss = shrink(f.deltaEPLoss, epGames);
    f.scoreRate = scoreRate(wins, draws, losses);
    f.verdict = verdict(f.shrunkAccuracy, f.scoreRate, globalScoreRate);
    // A verdict other than neutral already needs a shrunk difference of 1.5, so for those the game
    // count alone decides. The second test matters for neutral ones.
    f.reliable =
        accuracyGames >= minGamesForVerdict && std::fabs(f.shrunkAccuracy) >= minReliableAccuracyDelta;
    return f;
}

// Leaves variantName and eco unset and intraFamily false, which marks the highlight as a whole
// family.
OpeningHighlight familyHighlight(const FamilyStat& family) {
    OpeningHighlight h;
    h.familyKey = family.familyKey;
    h.familyName = family.familyName;
    h.userColor = family.userColor;
    h.owner = family.owner;
    h.games = family.games;
    h.avgAccuracy = family.avgAccuracy;
    h.deltaVsGlobalAccuracy = family.deltaVsGlobalAccuracy;
    h.shrunkDeltaAccuracy = family.shrunkDeltaAccuracy;
    h.avgOpeningEPLoss = family.avgOpeningEPLoss;
    h.scoreRate = family.scoreRate;
    h.verdict = family.verdict;
    return h;
}

} // namespace

// Scales a difference by games / (games + 8), so small samples stay near zero and large ones keep
// almost all of it. A difference of 3 becomes 1 with 4 games, 1.5 with 8 and 2.5 with 40.
double shrink(double difference, qint64 games) {
    // Catches negative counts too; -8 would make the divisor zero.
    if (games <= 0)
        return 0;
    return difference * double(games) / (double(games) + shrinkPriorGames);
}

Verdict verdict(double s, double rate, double globalRate) {
    // Plain double comparisons: 0.4 - 0.5 lands just above -0.1.
    const double delta = rate - globalRate;
    // The mixed cases must come before the plain ones, which test accuracy alone and would take
    // them. With s = 2, a rate of 0.35 and a global rate of 0.5, the gap of -0.15 gives
    // preciseButLosing instead of strong.
    if (s >= verdictAccuracyThreshold && delta <= -verdictScoreRateThreshold)
        return Verdict::preciseButLosing;
    if (s <= -verdictAccuracyThreshold && delta >= verdictScoreRateThreshold)
        return Verdict::impreciseButWinning;
    if (s >= verdictAccuracyThreshold)
        return Verdict::strong;
    if (s <= -verdictAccuracyThreshold)
        return Verdict::weak;
    return Verdict::neutral;
}

// Guesses the side from words in the name, and the first matching group wins. The order therefore
// goes from telling words to general ones, and moving a group changes results.
std::optional<Color> openingOwner(const std::optional<QString>& name) {
    if (!name || name->isEmpty())
        return std::nullopt;
    // The words below are lower case and unaccented ("grunfeld", "reti"), so the name must be
    // folded to that form before the search.
    const QString folded = OpeningFamilies::fold(*name);
    const auto any = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (folded.contains(QLatin1String(word)))
                return true;
        return false;
    };
    // Comes before "gambit", since a countergambit contains both words and belongs to Black.
    if (any({"counter"}))
        return Color::black;
    // Comes before "indian", so that a King's Indian Attack goes to White.
    if (any({"attack"}))
        return Color::white;
    if (any({"defense", "defence"}))
        return Color::black;
    // Comes before the general words, so that a Budapest Gambit goes to Black although "gambit"
    // alone means White.
    if (any({"grunfeld", "benoni", "benko", "budapest", "pirc", "alekhine", "scandinavian", "nimzowitsch",
             "indian", "dutch"}))
        return Color::black;
    if (any({"gambit", "opening", "game", "system"}))
        return Color::white;
    if (any({"london", "catalan", "english", "reti", "bird", "colle", "vienna", "italian", "ruy lopez",
             "scotch", "ponziani", "stonewall", "torre", "trompowsky", "veresov", "zukertort"}))
        return Color::white;
    return std::nullopt;
}

// Makes one stat per bucket, in hash order. Empty buckets are not dropped; their averages and
// differences are simply 0.
std::vector<OpeningStat> makeOpeningStats(const QHash<QString, OpeningBucket>& buckets, double globalAccuracy,
                                          double globalOpeningEPLoss, double globalScoreRate) {
    std::vector<OpeningStat> stats;
    stats.reserve(size_t(buckets.size()));
    for (const OpeningBucket& b : buckets) {
        const Figures f = figuresOf(b.accuracySum, b.accuracyGames, b.epLossSum, b.epLossGames, b.wins,
                                    b.draws, b.losses, globalAccuracy, globalOpeningEPLoss, globalScoreRate);
        OpeningStat s;
        s.eco = b.eco;
        s.name = b.name;
        s.userColor = b.userColor;
        s.games = b.games;
        s.avgAccuracy = f.avgAccuracy;
        s.wins = b.wins;
        s.draws = b.draws;
        s.losses = b.losses;
        s.deltaVsGlobalAccuracy = f.deltaAccuracy;
        s.accuracyGames = b.accuracyGames;
        s.avgOpeningEPLoss = f.avgEPLoss;
        s.openingDataGames = b.epLossGames;
        s.deltaVsGlobalEPLoss = f.deltaEPLoss;
        s.shrunkDeltaAccuracy = f.shrunkAccuracy;
        s.shrunkDeltaEPLoss = f.shrunkEPLoss;
        s.scoreRate = f.scoreRate;
        // Uses only the stored name, without the ECO database, so an unnamed opening has no owner
        // even when a name can be found to display.
        s.owner = openingOwner(b.name);
        s.verdict = f.verdict;
        s.verdictReliable = f.reliable;
        stats.push_back(std::move(s));
    }
    return stats;
}

std::vector<FamilyStat> makeFamilyStats(const std::vector<OpeningStat>& openingStats, double globalAccuracy,
                                        double globalOpeningEPLoss, double globalScoreRate) {
    QHash<QString, FamilyBucket> buckets;
    for (const OpeningStat& opening : openingStats) {
        const OpeningFamily family = OpeningFamilies::family(plainOpeningName(opening));
        // The side is part of the key, so the same family played as White and as Black is counted
        // apart.
        const QString key = family.key + u'|' + letter(opening.userColor);
        auto it = buckets.find(key);
        if (it == buckets.end())
            it = buckets.insert(key, FamilyBucket{family.key, family.name, opening.userColor});
        // This reference is good for the current pass of the loop only, as a later insert can move
        // the hash's contents.
        FamilyBucket& b = *it;
        b.variants.push_back(opening);
        b.games += opening.games;
        b.wins += opening.wins;
        b.draws += opening.draws;
        b.losses += opening.losses;
        // Multiplying by the count restores the sum, so each opening weighs as much as its games:
        // 70 over 2 games and 80 over 6 give 620 / 8 = 77.5, not 75.
        b.accSum += opening.avgAccuracy * double(opening.accuracyGames);
        b.accGames += opening.accuracyGames;
        b.epSum += opening.avgOpeningEPLoss * double(opening.openingDataGames);
        b.epGames += opening.openingDataGames;
    }
    std::vector<FamilyStat> families =
        familyStatsFromBuckets(buckets, globalAccuracy, globalOpeningEPLoss, globalScoreRate);
    // Most played first. Families with equal counts stay in hash order, which is not fixed.
    std::stable_sort(families.begin(), families.end(),
                     [](const FamilyStat& a, const FamilyStat& b) { return a.games > b.games; });
    return families;
}

// Runs the family totals through figuresOf afresh. Shrinking thus uses the family's whole game
// count, so a family of small variants can earn a reliable verdict that none of them has alone.
std::vector<FamilyStat> familyStatsFromBuckets(const QHash<QString, FamilyBucket>& buckets,
                                               double globalAccuracy, double globalOpeningEPLoss,
                                               double globalScoreRate) {
    std::vector<FamilyStat> families;
    families.reserve(size_t(buckets.size()));
    for (const FamilyBucket& b : buckets) {
        const Figures f = figuresOf(b.accSum, b.accGames, b.epSum, b.epGames, b.wins, b.draws, b.losses,
                                    globalAccuracy, globalOpeningEPLoss, globalScoreRate);
        FamilyStat s;
        s.familyKey = b.familyKey;
        s.familyName = b.familyName;
        s.userColor = b.userColor;
        s.owner = openingOwner(b.familyName);
        s.games = b.games;
        s.wins = b.wins;
        s.draws = b.draws;
        s.losses = b.losses;
        s.avgAccuracy = f.avgAccuracy;
        s.accuracyGames = b.accGames;
        s.avgOpeningEPLoss = f.avgEPLoss;
        s.openingDataGames = b.epGames;
        s.deltaVsGlobalAccuracy = f.deltaAccuracy;
        s.shrunkDeltaAccuracy = f.shrunkAccuracy;
        s.deltaVsGlobalEPLoss = f.deltaEPLoss;
        s.shrunkDeltaEPLoss = f.shrunkEPLoss;
        s.scoreRate = f.scoreRate;
        s.verdict = f.verdict;
        s.verdictReliable = f.reliable;
        s.variants = b.variants;
        // Sorts the copy held by the stat, as the bucket is const. Ties keep the order of the
        // opening stats.
        std::stable_sort(s.variants.begin(), s.variants.end(),
                         [](const OpeningStat& x, const OpeningStat& y) { return x.games > y.games; });
        families.push_back(std::move(s));
    }
    return families;
}

// Takes the family's key and name from the caller, because an OpeningStat does not know its
// family.
OpeningHighlight variantHighlight(const OpeningStat& opening, const QString& familyKey,
                                  const QString& familyName, bool intraFamily) {
    OpeningHighlight h;
    h.familyKey = familyKey;
    h.familyName = familyName;
    h.variantName = plainOpeningName(opening);
    h.eco = opening.eco;
    h.userColor = opening.userColor;
    h.owner = opening.owner;
    h.games = opening.games;
    h.avgAccuracy = opening.avgAccuracy;
    h.deltaVsGlobalAccuracy = opening.deltaVsGlobalAccuracy;
    h.shrunkDeltaAccuracy = opening.shrunkDeltaAccuracy;
    h.avgOpeningEPLoss = opening.avgOpeningEPLoss;
    h.scoreRate = opening.scoreRate;
    h.verdict = opening.verdict;
    h.intraFamily = intraFamily;
    return h;
}

// Tries three answers in turn: the best and worst families, then the best and worst variants of
// the main family, then whichever single family stands out. The pointers used on the way refer to
// the argument, and the results are copies.
std::pair<std::optional<OpeningHighlight>, std::optional<OpeningHighlight>>
pickHighlights(const std::vector<FamilyStat>& familyStats) {
    std::vector<const FamilyStat*> eligible, strong, weak;
    for (const FamilyStat& family : familyStats)
        if (family.accuracyGames >= minGamesForVerdict)
            eligible.push_back(&family);
    for (const FamilyStat* family : eligible) {
        // The bar is 1.0, below the 1.5 of a verdict, so a highlighted family can still have a
        // neutral verdict.
        if (family->shrunkDeltaAccuracy >= minReliableAccuracyDelta)
            strong.push_back(family);
        if (family->shrunkDeltaAccuracy <= -minReliableAccuracyDelta)
            weak.push_back(family);
    }
    std::stable_sort(strong.begin(), strong.end(), [](const FamilyStat* a, const FamilyStat* b) {
        return a->shrunkDeltaAccuracy > b->shrunkDeltaAccuracy;
    });
    std::stable_sort(weak.begin(), weak.end(), [](const FamilyStat* a, const FamilyStat* b) {
        return a->shrunkDeltaAccuracy < b->shrunkDeltaAccuracy;
    });
    // Families are used as a pair only when both sides have one. With shrunk differences of 2.4
    // and 1.1 and nothing negative, the search goes on inside a family.
    if (!strong.empty() && !weak.empty())
        return {familyHighlight(*strong.front()), familyHighlight(*weak.front())};
    if (eligible.empty())
        return {};

    // The main family is the one with the most games that have an accuracy. The strict comparison
    // keeps the earlier family on a tie, which is the more played one when the input comes from
    // makeFamilyStats.
    const FamilyStat* main = eligible.front();
    for (const FamilyStat* family : eligible)
        if (family->accuracyGames > main->accuracyGames)
            main = family;
    std::vector<const OpeningStat*> candidates;
    for (const OpeningStat& variant : main->variants)
        if (variant.accuracyGames >= minVariantGames)
            candidates.push_back(&variant);
    std::stable_sort(candidates.begin(), candidates.end(), [](const OpeningStat* a, const OpeningStat* b) {
        return a->shrunkDeltaAccuracy > b->shrunkDeltaAccuracy;
    });
    // Two candidates are needed, or the same variant would be both best and worst. The ranking is
    // relative: both may lie above the global average, or both below.
    if (candidates.size() >= 2)
        return {variantHighlight(*candidates.front(), main->familyKey, main->familyName, true),
                variantHighlight(*candidates.back(), main->familyKey, main->familyName, true)};

    // At most one of the two lists has an entry at this point, so at least one half of the pair
    // stays empty.
    std::pair<std::optional<OpeningHighlight>, std::optional<OpeningHighlight>> result;
    if (!strong.empty())
        result.first = familyHighlight(*strong.front());
    if (!weak.empty())
        result.second = familyHighlight(*weak.front());
    return result;
}

QString verdictLabel(Verdict v) {
    switch (v) {
    case Verdict::strong:
        return tr("Point fort");
    case Verdict::weak:
        return tr("Point faible");
    case Verdict::preciseButLosing:
        return tr("Précis mais stérile");
    case Verdict::impreciseButWinning:
        return tr("Imprécis mais efficace");
    case Verdict::neutral:
        return tr("Neutre");
    }
    // Reached only by a value outside the enum. Having no default case lets the compiler warn when
    // a new verdict lacks a label.
    return {};
}

// An unreliable verdict is replaced by a "to be confirmed" text, so its label never shows.
QString verdictBadgeText(Verdict v, bool reliable) {
    return reliable ? verdictLabel(v) : tr("À confirmer");
}

// Reliability is tested first: an unreliable strong verdict looks the same as a neutral one.
VerdictTone verdictTone(Verdict v, bool reliable) {
    if (!reliable)
        return VerdictTone::muted;
    switch (v) {
    case Verdict::strong:
        return VerdictTone::positive;
    case Verdict::weak:
        return VerdictTone::negative;
    case Verdict::preciseButLosing:
    case Verdict::impreciseButWinning:
        return VerdictTone::nuanced;
    case Verdict::neutral:
        return VerdictTone::muted;
    }
    return VerdictTone::muted;
}

// Words the family from the user's side: one owned by Black reads "Votre …" when the user has
// Black and "Contre la …" when the user has White. Without an owner the bare name is returned.
QString familyDisplayName(const QString& name, std::optional<Color> owner, Color userColor) {
    if (!owner)
        return name;
    return (*owner == userColor ? tr("Votre %1") : tr("Contre la %1")).arg(name);
}

QString familyContextText(const QString& familyName, std::optional<Color> owner, Color userColor) {
    if (!owner)
        return tr("Dans %1").arg(familyName);
    return (*owner == userColor ? tr("Dans votre %1") : tr("Contre la %1")).arg(familyName);
}

// Same order of names as plainOpeningName, but the last resort is translated because this text is
// only for display.
QString openingDisplayName(const QString& eco, const std::optional<QString>& name) {
    if (name && !name->isEmpty())
        return *name;
    if (const auto found = ECODatabase::shared().nameForCode(eco))
        return *found;
    return tr("Ouverture %1").arg(eco);
}

std::optional<QString> epDeltaText(qint64 games, double value) {
    if (games < 1)
        return std::nullopt;
    // The sign is turned round for the reader: a positive value is a greater loss and shows as a
    // minus, so 1.5 gives "−1.5%" and -0.5 gives "+0.5%".
    if (value >= 0)
        return StatsFormat::format(tr("\u2212%.1f%%"), {value});
    return StatsFormat::format(tr("+%.1f%%"), {std::fabs(value)});
}

// Both limits belong to the upper band: 55 is good and 45 is neutral. The rate is a percentage; a
// fraction such as 0.6 would come out as poor.
WinRateBand winRateBand(double rate) {
    if (rate >= 55)
        return WinRateBand::good;
    if (rate >= 45)
        return WinRateBand::neutral;
    return WinRateBand::poor;
}

// Exactly 0.5 or -0.5 is still neutral. Higher is worse, as the value measures a loss.
EPDeltaBand epDeltaBand(double value) {
    if (value > 0.5)
        return EPDeltaBand::worse;
    if (value < -0.5)
        return EPDeltaBand::better;
    return EPDeltaBand::neutral;
}

// Keeps one side's families, costliest first. Those without opening data have a difference of 0
// and so fall between the costly and the cheap ones.
std::vector<FamilyStat> familiesByOpeningCost(const std::vector<FamilyStat>& families, Color color) {
    std::vector<FamilyStat> kept;
    for (const FamilyStat& family : families)
        if (family.userColor == color)
            kept.push_back(family);
    std::stable_sort(kept.begin(), kept.end(), [](const FamilyStat& a, const FamilyStat& b) {
        return a.shrunkDeltaEPLoss > b.shrunkDeltaEPLoss;
    });
    return kept;
}

} // namespace corvane::DashboardStats
