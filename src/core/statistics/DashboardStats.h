/*
 * Defines the records that game statistics pass through and declares the functions that work on
 * them. Metas, each one game seen from one side, feed the timeline, rating-range and annotation
 * functions. Openings go from OpeningBucket through makeOpeningStats to makeFamilyStats, and
 * pickHighlights reads the resulting families; the order is fixed because each step takes the
 * previous step's result. The opening and family buckets hold sums with their counts, while the
 * matching stats hold averages beside the number of games behind them, so an average can be turned
 * back into its sum.
 */
#pragma once

#include "chess/Piece.h"
#include "concurrency/Hook.h"
#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/library/LibraryGame.h"
#include "core/model/DocumentPly.h"
#include "core/model/MoveClassification.h"
#include "core/statistics/EloBracket.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// A forward declaration is enough, since the clock is only taken by const reference here.
class Clock;

// The statistics over the user's analysed games: plain records and free
// functions. Nothing is kept between calls; everything runs on any thread.
namespace DashboardStats {

using Color = chess::Color;

// Unknown is a value of its own, and the default in UserGameMeta, so a result not yet set does not
// pass for a loss.
enum class ResultBucket { win, draw, loss, unknown };

enum class Scope { me, all };
QString rawValue(Scope scope);
std::optional<Scope> scopeFromRaw(const QString& raw);

enum class TimeGranularity { day, week, month };
// Runs from the finest step to the coarsest.
inline constexpr TimeGranularity allGranularities[] = {TimeGranularity::day, TimeGranularity::week,
                                                       TimeGranularity::month};
QString rawValue(TimeGranularity granularity);
std::optional<TimeGranularity> granularityFromRaw(const QString& raw);

// Joins two measures: the shrunk accuracy difference and the score rate against the global one.
// The two mixed values are for cases where the measures point in opposite directions.
enum class Verdict { strong, weak, preciseButLosing, impreciseButWinning, neutral };
QString rawValue(Verdict verdict);
std::optional<Verdict> verdictFromRaw(const QString& raw);

// One counted game seen from one side.
struct UserGameMeta {
    Color userColor = Color::white;
    double accuracy = 0; // 0: none
    std::optional<qint64> opponentElo;
    ResultBucket resultBucket = ResultBucket::unknown;
    std::optional<QDateTime> date;
    std::optional<QString> timeClass;
    std::optional<QString> ecoCode;
    std::optional<QString> ecoName;
    QUuid gameID;
    std::optional<QString> cacheKey;
};

// Keeps sums and counts instead of averages so that merged ranges stay correct: 80 over one game
// and 70 over three make 290 / 4 = 72.5, while averaging the two averages would give 75. Accuracy
// has its own game counts because a game can be counted without having an accuracy.
struct ColorStats {
    qint64 whiteGames = 0;
    qint64 blackGames = 0;
    double whiteAccuracySum = 0;
    double blackAccuracySum = 0;
    qint64 whiteAccuracyGames = 0;
    qint64 blackAccuracyGames = 0;
    qint64 whiteWins = 0;
    qint64 whiteDraws = 0;
    qint64 whiteLosses = 0;
    qint64 blackWins = 0;
    qint64 blackDraws = 0;
    qint64 blackLosses = 0;

    qint64 games() const { return whiteGames + blackGames; }
    double whiteAccuracy() const;
    double blackAccuracy() const;
    double accuracy() const;
    double whiteWinRate() const;
    double blackWinRate() const;
    double winRate() const;

    // The one way a ColorStats is filled.
    void add(const UserGameMeta& meta);
    // Field by field, for merged ranges.
    void merge(const ColorStats& other);

    // The double sums are compared exactly, with no tolerance, so the same games added in another
    // order can give records that differ.
    bool operator==(const ColorStats&) const = default;
};

struct MonthlyPoint {
    int year = 0;
    int month = 0;
    QString label;
    qint64 games = 0;
    double avgAccuracy = 0;

    const QString& id() const { return label; }
    bool operator==(const MonthlyPoint&) const = default;
};

struct TimelinePoint {
    QDateTime date;
    QString label;
    qint64 games = 0;
    double avgAccuracy = 0;
    qint64 analyzedGames = 0;

    const QDateTime& id() const { return date; }
    // Tells an average that is zero for lack of data from a measured one; check it before using
    // avgAccuracy.
    bool hasAnalyzedGames() const { return analyzedGames > 0; }
    bool operator==(const TimelinePoint&) const = default;
};

struct RatingPoint {
    QDateTime date;
    QString label;
    QString timeClass;
    qint64 rating = 0;
    qint64 games = 0;

    // "rapid|1709251200.0": the seconds in their shortest exact decimal, always with a point.
    QString id() const;
    bool operator==(const RatingPoint&) const = default;
};

struct EloRangeStat {
    qint64 id = 0;
    std::optional<qint64> lower;
    std::optional<qint64> upper;
    QString label;
    ColorStats stats;

    bool operator==(const EloRangeStat&) const = default;
};

// One opening as played from one side. The averages rest on accuracyGames and openingDataGames,
// not on games, and are 0 when their own count is 0.
struct OpeningStat {
    QString eco;
    std::optional<QString> name;
    Color userColor = Color::white;
    qint64 games = 0;
    double avgAccuracy = 0;
    qint64 wins = 0;
    qint64 draws = 0;
    qint64 losses = 0;
    // Average minus the global figure, so positive means more accurate than usual; 0 when no game
    // has an accuracy.
    double deltaVsGlobalAccuracy = 0;
    qint64 accuracyGames = 0;
    double avgOpeningEPLoss = 0;
    qint64 openingDataGames = 0;
    // Here positive is the bad direction: more was lost in this opening than globally.
    double deltaVsGlobalEPLoss = 0;
    // The raw difference pulled toward zero by shrink(), so that a handful of games cannot
    // dominate. Verdicts and highlights use this value, not the raw one.
    double shrunkDeltaAccuracy = 0;
    double shrunkDeltaEPLoss = 0;
    double scoreRate = 0;
    // The side whose choice the opening is, read from its name; unset when the name is missing or
    // tells nothing. It can differ from userColor, as when the user faces the opening.
    std::optional<Color> owner;
    Verdict verdict = Verdict::neutral;
    // Depends on the accuracy evidence alone. An unreliable verdict is still stored, and the badge
    // and tone functions decide how to show it.
    bool verdictReliable = false;

    QString id() const;
    bool operator==(const OpeningStat&) const = default;
};

// Openings of one family played from one side, so a family met with both colours gives two records
// with the same familyKey.
struct FamilyStat {
    QString familyKey;
    QString familyName;
    Color userColor = Color::white;
    std::optional<Color> owner;
    qint64 games = 0;
    qint64 wins = 0;
    qint64 draws = 0;
    qint64 losses = 0;
    double avgAccuracy = 0;
    qint64 accuracyGames = 0;
    double avgOpeningEPLoss = 0;
    qint64 openingDataGames = 0;
    double deltaVsGlobalAccuracy = 0;
    double shrunkDeltaAccuracy = 0;
    double deltaVsGlobalEPLoss = 0;
    double shrunkDeltaEPLoss = 0;
    double scoreRate = 0;
    Verdict verdict = Verdict::neutral;
    bool verdictReliable = false;
    // Most played first; each element is a full copy of its OpeningStat.
    std::vector<OpeningStat> variants;

    QString id() const;
    bool operator==(const FamilyStat&) const = default;
};

// Describes either a whole family or a single variant of it. For a family, variantName and eco
// stay unset.
struct OpeningHighlight {
    QString familyKey;
    QString familyName;
    std::optional<QString> variantName;
    std::optional<QString> eco;
    Color userColor = Color::white;
    std::optional<Color> owner;
    qint64 games = 0;
    double avgAccuracy = 0;
    double deltaVsGlobalAccuracy = 0;
    double shrunkDeltaAccuracy = 0;
    double avgOpeningEPLoss = 0;
    double scoreRate = 0;
    Verdict verdict = Verdict::neutral;
    // True when pickHighlights compared variants of one family with each other instead of
    // comparing families.
    bool intraFamily = false;

    bool operator==(const OpeningHighlight&) const = default;
};

// Moves of each class played by each side; a class without a move has no entry.
struct ClassificationDistribution {
    QHash<MoveClassification, qint64> white;
    QHash<MoveClassification, qint64> black;

    qint64 whiteTotal() const;
    qint64 blackTotal() const;
    bool operator==(const ClassificationDistribution&) const = default;
};

struct OpeningMetrics {
    double openingEPLoss = 0;
    std::optional<int> theoryExitPly;
    std::optional<int> firstMistakePly;
    std::optional<MoveClassification> firstMistakeClassification;

    bool operator==(const OpeningMetrics&) const = default;
};

struct AnnotationPass {
    ClassificationDistribution distribution;
    // Cache key, then the side counted.
    QHash<QString, QHash<Color, OpeningMetrics>> metricsByKey;
};

struct Report {
    qint64 totalGames = 0;
    qint64 analyzedGames = 0;
    QStringList detectedUsernames;
    ColorStats userColorStats;
    double globalScoreRate = 0;
    double globalOpeningEPLoss = 0;
    QHash<QString, ColorStats> accuracyByTimeClass;
    std::vector<MonthlyPoint> accuracyByMonth;
    std::vector<TimelinePoint> timeline;
    TimeGranularity timelineGranularity = TimeGranularity::month;
    std::vector<RatingPoint> ratingTimeline;
    QStringList ratingTimeClasses;
    std::vector<OpeningStat> openingStats;
    std::vector<FamilyStat> familyStats;
    // Either highlight can be missing without the other, so test both separately.
    std::optional<OpeningHighlight> strongestOpening;
    std::optional<OpeningHighlight> weakestOpening;
    // Start of the day (local time) → games.
    QHash<QDateTime, qint64> dailyActivity;
    QHash<EloBracket, ColorStats> byEloBracket;
    std::vector<EloRangeStat> eloRanges;
    ClassificationDistribution classifications;
    bool countsBothColors = false;
};

// Working accumulators of the passes.
struct OpeningBucket {
    QString eco;
    std::optional<QString> name;
    Color userColor = Color::white;
    qint64 games = 0;
    // Divide by accuracyGames, never by games: a game without an accuracy would otherwise pull the
    // average down.
    double accuracySum = 0;
    qint64 accuracyGames = 0;
    double epLossSum = 0;
    qint64 epLossGames = 0;
    qint64 wins = 0;
    qint64 draws = 0;
    qint64 losses = 0;
};

struct TimelineBucket {
    QDateTime start;
    qint64 games = 0;
    double accSum = 0;
    qint64 accGames = 0;
};

struct RatingBucket {
    QDateTime start;
    QDateTime lastPlayed;
    qint64 rating = 0;
    qint64 games = 0;
};

// makeFamilyStats fills the first three members by position. Swapping familyKey and familyName
// would still compile, as both are strings, but would exchange their contents.
struct FamilyBucket {
    QString familyKey;
    QString familyName;
    Color userColor = Color::white;
    std::vector<OpeningStat> variants{};
    qint64 games = 0;
    qint64 wins = 0;
    qint64 draws = 0;
    qint64 losses = 0;
    double accSum = 0;
    qint64 accGames = 0;
    double epSum = 0;
    qint64 epGames = 0;
};

// Strength of the pull toward zero in shrink(): a group of 8 games keeps half of its difference,
// one of 24 keeps three quarters (24 / 32).
inline constexpr double shrinkPriorGames = 8.0;
// Compared with the games that have an accuracy, both for a reliable verdict and for a family to
// enter the highlights.
inline constexpr int minGamesForVerdict = 8;
// Applies to the shrunk difference. With 8 games the raw difference must reach 2 points, since 2 *
// 8 / 16 = 1.
inline constexpr double minReliableAccuracyDelta = 1.0;
// Lower than the bar for families, as it only decides which variants of one family may be
// compared.
inline constexpr int minVariantGames = 3;
// Higher than minReliableAccuracyDelta, so a shrunk difference of 1.2 can be reliable and still
// neutral.
inline constexpr double verdictAccuracyThreshold = 1.5;
// A gap between score rates, which only matters once the accuracy threshold is met; by itself it
// never moves a verdict away from neutral.
inline constexpr double verdictScoreRateThreshold = 0.1;
inline constexpr int maxDayBuckets = 45;
inline constexpr int maxWeekBuckets = 30;
inline constexpr double minGamesPerBucket = 2.0;
inline constexpr int minGamesForFineEloRanges = 30;
inline constexpr int minGamesPerEloRange = 3;

bool isOpeningMistake(MoveClassification classification);

// The analysis-cache folder, installed by the application at launch. Unset,
// the annotation pass reads nothing.
Hook<QString()>& analysisCacheDirectory();

std::optional<QString> timeClass(const std::optional<QString>& timeControl);
ResultBucket resultBucket(const QString& result, bool forWhite);
double scoreRate(qint64 wins, qint64 draws, qint64 losses);

// Short month name and the year's last two digits ("janv. 24"); the month is clamped to 1…12.
QString monthLabel(int year, int month);
QDateTime monthStart(const QDateTime& date);
QDateTime periodStart(const QDateTime& date, TimeGranularity granularity);

using TimelineTable = QHash<QDateTime, TimelineBucket>;
TimelineTable timelineBuckets(const std::vector<UserGameMeta>& metas, TimeGranularity granularity,
                              const QDateTime& windowStart);
double averageGamesPerBucket(const TimelineTable& table);
// Day when 45 periods at most hold 2 games each on average, else week for 30 weeks, else month.
TimeGranularity chooseGranularity(const TimelineTable& days, const TimelineTable& weeks);
// "5 janv." in French, "Jan 5" elsewhere; the one-argument form uses the locale of the process's first call.
QString dayLabel(const QDate& day, const QLocale& locale);
QString dayLabel(const QDate& day);
// "5 janv.", "sem. du 5 janv." (the Monday) or "janv. 24".
QString periodLabel(const QDateTime& start, TimeGranularity granularity);
TimelinePoint timelinePoint(const TimelineBucket& bucket, TimeGranularity granularity);
// A RatingBucket does not carry its time class, so the outer key is what supplies it.
std::vector<RatingPoint> ratingPoints(const QHash<QString, QHash<QDateTime, RatingBucket>>& buckets,
                                      TimeGranularity granularity);

AnnotationPass buildAnnotationPass(const QList<LibraryGame>& games, const QList<AnalyzedGameRow>& rows,
                                   const std::vector<UserGameMeta>& metas, bool countsBothColors);

// Opening and family figures.
double shrink(double difference, qint64 games);
// Expects an accuracy difference that has already been through shrink(), and two score rates on
// the same scale.
Verdict verdict(double shrunkAccuracyDelta, double scoreRate, double globalScoreRate);
// The side that chooses the opening, when its name tells.
std::optional<Color> openingOwner(const std::optional<QString>& name);
// Returns the families in hash order; makeFamilyStats is the one that sorts them.
std::vector<FamilyStat> familyStatsFromBuckets(const QHash<QString, FamilyBucket>& buckets,
                                               double globalAccuracy, double globalOpeningEPLoss,
                                               double globalScoreRate);
OpeningHighlight variantHighlight(const OpeningStat& opening, const QString& familyKey,
                                  const QString& familyName, bool intraFamily);

// Verdict words and bands; texts go through the translation lookup, their key the French text.
enum class VerdictTone { positive, negative, nuanced, muted };
// Bands for a percentage from 0 to 100, not for a fraction.
enum class WinRateBand { good, neutral, poor };
enum class EPDeltaBand { worse, neutral, better };
QString verdictLabel(Verdict verdict);
QString verdictBadgeText(Verdict verdict, bool reliable);
VerdictTone verdictTone(Verdict verdict, bool reliable);
QString familyDisplayName(const QString& name, std::optional<Color> owner, Color userColor);
QString familyContextText(const QString& familyName, std::optional<Color> owner, Color userColor);
QString openingDisplayName(const QString& eco, const std::optional<QString>& name);
std::optional<QString> epDeltaText(qint64 games, double value);
WinRateBand winRateBand(double winRate);
EPDeltaBand epDeltaBand(double value);
std::vector<FamilyStat> familiesByOpeningCost(const std::vector<FamilyStat>& families, Color color);

// Adds one stored analysis to the pass; the key must be one the analysis cache makes.
void accumulateCachedAnalysis(const QString& cacheKey, QSet<Color> colors,
                              const DocumentPly::Origin& defaultOrigin, AnnotationPass& pass);

// The order of the result follows the hash and must not be relied on.
std::vector<OpeningStat> makeOpeningStats(const QHash<QString, OpeningBucket>& buckets, double globalAccuracy,
                                          double globalOpeningEPLoss, double globalScoreRate);
// Expects the output of makeOpeningStats, because it rebuilds each sum from an average and its
// game count.
std::vector<FamilyStat> makeFamilyStats(const std::vector<OpeningStat>& openingStats, double globalAccuracy,
                                        double globalOpeningEPLoss, double globalScoreRate);
// The first element is the strongest opening, the second the weakest.
std::pair<std::optional<OpeningHighlight>, std::optional<OpeningHighlight>>
pickHighlights(const std::vector<FamilyStat>& familyStats);

std::vector<EloRangeStat> makeEloRanges(const std::vector<UserGameMeta>& metas);

using AccuracyByGameID = QHash<QUuid, LibraryAnalysisStatus::Accuracy>;

// Names match players case-blind; "now" and the calendar are read from `clock` in local time.
Report buildReport(const QList<LibraryGame>& games, const QList<AnalyzedGameRow>& rows,
                   const QStringList& usernames, const AccuracyByGameID& accuracyByGameID, Scope scope,
                   bool includeAnnotations, std::optional<TimeGranularity> granularity, const Clock& clock);

} // namespace DashboardStats

} // namespace corvane
