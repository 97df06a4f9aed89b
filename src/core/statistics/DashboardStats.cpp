/*
 * Turns library games and analyzed rows into one dashboard report: totals, daily activity,
 * accuracy and results by colour, time class, month and opponent rating, rating curves and opening
 * tables. buildReport drives the work: it flattens both inputs into small per-side PlayedGame
 * records, then runs separate passes over them, sharing the opening metrics of the annotation pass
 * and the overall averages used as baselines. Calendar and PeriodStarts work out local day and
 * month starts as UTC milliseconds up front, so the passes mostly compare integers. The helpers
 * before them parse stored names, compute ratios that tolerate empty input and write labels.
 */
#include "core/statistics/DashboardStats.h"

#include "core/util/Clock.h"
#include "core/util/TimeControlParser.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace corvane::DashboardStats {

// A value other than Scope::all is written as "me"; scopeFromRaw reads both texts back.
QString rawValue(Scope scope) {
    return scope == Scope::all ? QStringLiteral("all") : QStringLiteral("me");
}

// The match is exact and case-sensitive. Unknown or empty text gives no scope, which leaves the
// default to the caller.
std::optional<Scope> scopeFromRaw(const QString& raw) {
    if (raw == u"me")
        return Scope::me;
    if (raw == u"all")
        return Scope::all;
    return std::nullopt;
}

// With no default label, a compiler that warns about switches can point out a granularity added
// without a text here. The return after the switch covers values outside the enum.
QString rawValue(TimeGranularity granularity) {
    switch (granularity) {
    case TimeGranularity::day:
        return QStringLiteral("day");
    case TimeGranularity::week:
        return QStringLiteral("week");
    case TimeGranularity::month:
        return QStringLiteral("month");
    }
    return {};
}

// Searches by way of rawValue, so writing and reading share one set of texts. A granularity
// missing from allGranularities could be written but not read back.
std::optional<TimeGranularity> granularityFromRaw(const QString& raw) {
    for (const TimeGranularity g : allGranularities)
        if (rawValue(g) == raw)
            return g;
    return std::nullopt;
}

QString rawValue(Verdict verdict) {
    switch (verdict) {
    case Verdict::strong:
        return QStringLiteral("strong");
    case Verdict::weak:
        return QStringLiteral("weak");
    case Verdict::preciseButLosing:
        return QStringLiteral("preciseButLosing");
    case Verdict::impreciseButWinning:
        return QStringLiteral("impreciseButWinning");
    case Verdict::neutral:
        return QStringLiteral("neutral");
    }
    return {};
}

// The verdicts are listed by hand here: a new one has to be added to this list as well as to
// rawValue, or its stored text reads back as nothing.
std::optional<Verdict> verdictFromRaw(const QString& raw) {
    for (const Verdict v : {Verdict::strong, Verdict::weak, Verdict::preciseButLosing,
                            Verdict::impreciseButWinning, Verdict::neutral})
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

namespace {

// An empty count gives 0 instead of a division by zero, so a result of 0 can also mean that there
// was nothing to average.
double ratio(double sum, qint64 count) {
    return count > 0 ? sum / double(count) : 0;
}

// A percentage from 0 to 100, unlike scoreRate, which runs from 0 to 1. Draws weigh in the total
// but not as wins: 3 wins, 1 draw and 2 losses give 50.
double winRateOf(qint64 wins, qint64 total) {
    return total > 0 ? double(wins) / double(total) * 100 : 0;
}

} // namespace

double ColorStats::whiteAccuracy() const {
    return ratio(whiteAccuracySum, whiteAccuracyGames);
}
double ColorStats::blackAccuracy() const {
    return ratio(blackAccuracySum, blackAccuracyGames);
}
// Weighted by games, not the mean of the two colours' averages: one White game at 90 and two Black
// games summing to 120 give 210 / 3 = 70, where the mean of 90 and 60 would be 75.
double ColorStats::accuracy() const {
    return ratio(whiteAccuracySum + blackAccuracySum, whiteAccuracyGames + blackAccuracyGames);
}
double ColorStats::whiteWinRate() const {
    return winRateOf(whiteWins, whiteWins + whiteDraws + whiteLosses);
}
double ColorStats::blackWinRate() const {
    return winRateOf(blackWins, blackWins + blackDraws + blackLosses);
}
// Pools the counts of both colours before dividing, for the same weighting as accuracy(). Games
// with an unknown result are in none of these counts.
double ColorStats::winRate() const {
    return winRateOf(whiteWins + blackWins,
                     whiteWins + whiteDraws + whiteLosses + blackWins + blackDraws + blackLosses);
}

namespace {

// One counted side of a game as the report's passes read it, in a few words
// pointing back at its game or row: a full record per side of a hundred
// thousand games is tens of megabytes allocated and freed on every report.
struct PlayedGame {
    // One of the two is set.
    const LibraryGame* game = nullptr;
    // Both pointers borrow from the lists passed to buildReport, so a record must not outlive
    // them.
    const AnalyzedGameRow* row = nullptr;
    // Zero or less is read as "no accuracy" by the passes, which then leave the game out of both
    // the sum and its divisor.
    double accuracy = 0;
    qint64 elo = 0;        // the opponent's, when rated
    // Holds 0 when there is no date, which is also a real instant, so check dated before reading
    // it.
    qint64 dateMs = 0;     // when dated
    qint16 timeClass = -1; // index in the report's time classes; -1: none
    // The side this record counts. When both sides count, one game yields two records that differ
    // here and in accuracy, opponent rating and result.
    Color userColor = Color::white;
    ResultBucket resultBucket = ResultBucket::unknown;
    bool rated = false;
    bool dated = false;
    // A date can be present and still be an invalid QDateTime; then dated is set and this is not.
    bool validDate = false;

    // These three hand back references into the borrowed record, so no date or text is copied per
    // game.
    const std::optional<QDateTime>& date() const { return game ? game->date : row->playedAt; }
    const std::optional<QString>& ecoCode() const { return game ? game->ecoCode : row->eco; }
    const std::optional<QString>& ecoName() const { return game ? game->ecoName : row->opening; }
    // Null when a library game has no key; metricsOf then reports no metrics for it.
    const QString* cacheKey() const {
        if (row)
            return &row->cacheKey;
        return game->analysisCacheKey ? &*game->analysisCacheKey : nullptr;
    }
};

// The same reads over both kinds of record.
bool hasDate(const UserGameMeta& meta) {
    return meta.date.has_value();
}
bool hasDate(const PlayedGame& game) {
    return game.dated;
}
// Dereferences the optional, so hasDate must have been true. The same holds for dateValid and
// dateOf on this type.
qint64 dateMs(const UserGameMeta& meta) {
    return meta.date->toMSecsSinceEpoch();
}
qint64 dateMs(const PlayedGame& game) {
    return game.dateMs;
}
bool dateValid(const UserGameMeta& meta) {
    return meta.date->isValid();
}
bool dateValid(const PlayedGame& game) {
    return game.validDate;
}
const QDateTime& dateOf(const UserGameMeta& meta) {
    return *meta.date;
}
const QDateTime& dateOf(const PlayedGame& game) {
    return *game.date();
}
std::optional<qint64> opponentElo(const UserGameMeta& meta) {
    return meta.opponentElo;
}
// The rated flag decides, not the number, so a stored 0 is not mistaken for a missing rating.
std::optional<qint64> opponentElo(const PlayedGame& game) {
    return game.rated ? std::optional(game.elo) : std::nullopt;
}

// Adds one side of a game to the half of the totals that belongs to its colour. A game without
// accuracy still counts as a game and in the results, but cannot pull the average towards 0. An
// unknown result adds to the games alone, so the win rates leave it out.
template <class Game> void addGame(ColorStats& stats, const Game& meta) {
    const bool white = meta.userColor == Color::white;
    (white ? stats.whiteGames : stats.blackGames) += 1;
    if (meta.accuracy > 0) {
        (white ? stats.whiteAccuracySum : stats.blackAccuracySum) += meta.accuracy;
        (white ? stats.whiteAccuracyGames : stats.blackAccuracyGames) += 1;
    }
    switch (meta.resultBucket) {
    case ResultBucket::win:
        (white ? stats.whiteWins : stats.blackWins) += 1;
        break;
    case ResultBucket::draw:
        (white ? stats.whiteDraws : stats.blackDraws) += 1;
        break;
    case ResultBucket::loss:
        (white ? stats.whiteLosses : stats.blackLosses) += 1;
        break;
    case ResultBucket::unknown:
        break;
    }
}

} // namespace

void ColorStats::add(const UserGameMeta& meta) {
    addGame(*this, meta);
}

// Adds sums and counts, not averages, so the averages read afterwards stay weighted by games.
// eloRanges relies on this to fold ranges together; a new total in ColorStats has to be added here
// too.
void ColorStats::merge(const ColorStats& o) {
    whiteGames += o.whiteGames;
    blackGames += o.blackGames;
    whiteAccuracySum += o.whiteAccuracySum;
    blackAccuracySum += o.blackAccuracySum;
    whiteAccuracyGames += o.whiteAccuracyGames;
    blackAccuracyGames += o.blackAccuracyGames;
    whiteWins += o.whiteWins;
    whiteDraws += o.whiteDraws;
    whiteLosses += o.whiteLosses;
    blackWins += o.blackWins;
    blackDraws += o.blackDraws;
    blackLosses += o.blackLosses;
}

// Joins the class and the date in seconds, written without regard to locale. Whole seconds get
// ".0", so 1700000000000 ms in blitz gives "blitz|1700000000.0", and 500 ms more gives
// "blitz|1700000000.5".
QString RatingPoint::id() const {
    const double seconds = double(date.toMSecsSinceEpoch()) / 1000.0;
    // The largest double takes 309 digits in fixed notation, so the buffer is large enough for the
    // conversion to succeed.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return timeClass + u'|' + text;
}

// The same opening played with both colours gets two ids, such as "B33|w" and "B33|b".
QString OpeningStat::id() const {
    return eco + u'|' + (userColor == Color::white ? u'w' : u'b');
}

QString FamilyStat::id() const {
    return familyKey + u'|' + (userColor == Color::white ? u'w' : u'b');
}

qint64 ClassificationDistribution::whiteTotal() const {
    qint64 total = 0;
    for (const qint64 n : white)
        total += n;
    return total;
}

qint64 ClassificationDistribution::blackTotal() const {
    qint64 total = 0;
    for (const qint64 n : black)
        total += n;
    return total;
}

// Inaccuracies and missed chances count here along with the graver classes.
bool isOpeningMistake(MoveClassification c) {
    return c == MoveClassification::inaccuracy || c == MoveClassification::mistake ||
           c == MoveClassification::missed || c == MoveClassification::blunder;
}

// One hook for the whole process, made on the first call, so static initializers elsewhere can use
// it whatever order they run in. The caller gets a reference and changes the shared object.
Hook<QString()>& analysisCacheDirectory() {
    static Hook<QString()> hook;
    return hook;
}

// A bound belongs to the slower class: 179 seconds is bullet, 180 blitz, 600 rapid and 1500
// classical. A missing control, or one that baseSeconds cannot read, has no class.
std::optional<QString> timeClass(const std::optional<QString>& timeControl) {
    static const QString bullet = QStringLiteral("bullet"), blitz = QStringLiteral("blitz"),
                         rapid = QStringLiteral("rapid"), classical = QStringLiteral("classical");
    if (!timeControl)
        return std::nullopt;
    const std::optional<double> base = TimeControlParser::baseSeconds(timeControl);
    if (!base)
        return std::nullopt;
    if (*base < 180)
        return bullet;
    if (*base < 600)
        return blitz;
    if (*base < 1500)
        return rapid;
    return classical;
}

// Reads the result from one side's view: "1-0" is a win for White and a loss for Black. Text that
// is neither a decisive score nor "1/2-1/2" is unknown.
ResultBucket resultBucket(const QString& result, bool forWhite) {
    // Read by hand: called for every game of the report.
    if (result.size() == 3 && result[1] == u'-') {
        if (result[0] == u'1' && result[2] == u'0')
            return forWhite ? ResultBucket::win : ResultBucket::loss;
        if (result[0] == u'0' && result[2] == u'1')
            return forWhite ? ResultBucket::loss : ResultBucket::win;
        // Three characters such as "0-0" cannot be the longer draw text, so the comparison below
        // is skipped.
        return ResultBucket::unknown;
    }
    if (result == u"1/2-1/2")
        return ResultBucket::draw;
    return ResultBucket::unknown;
}

// A share from 0 to 1 with a draw worth half a win: 5 wins, 2 draws and 3 losses give 6 / 10 =
// 0.6. No games give 0.
double scoreRate(qint64 wins, qint64 draws, qint64 losses) {
    const qint64 total = wins + draws + losses;
    if (total < 1)
        return 0;
    return (double(wins) + double(draws) / 2.0) / double(total);
}

QString monthLabel(int year, int month) {
    // Taken once, as the labels of one run should not change language midway.
    static const QStringList names = [] {
        QStringList list;
        const QLocale locale;
        for (int m = 1; m <= 12; ++m) {
            const QString name = locale.monthName(m, QLocale::ShortFormat);
            // The month's number stands in when the locale has no short name, which keeps the list
            // at twelve entries for the index below.
            list.append(name.isEmpty() ? QString::number(m) : name);
        }
        return list;
    }();
    // Keeps the index inside the list: month 0 reads as January and 13 as December.
    const int m = std::clamp(month, 1, 12);
    const QString digits = QString::number(year);
    // The last two digits, so 2024 becomes "24"; a year of one digit is kept as it is.
    return names[m - 1] + u' ' + digits.right(2);
}

// The month is the local one, but its start is returned in UTC. At UTC+1, 23:30 UTC on 31 March is
// already April, and the result is 23:00 UTC on 31 March. If no valid start can be formed, the
// date comes back unchanged.
QDateTime monthStart(const QDateTime& date) {
    const QDate day = date.toLocalTime().date();
    const QDate first(day.year(), day.month(), 1);
    if (!first.isValid())
        return date;
    const QDateTime start = first.startOfDay();
    return start.isValid() ? start.toUTC() : date;
}

QDateTime periodStart(const QDateTime& date, TimeGranularity granularity) {
    const QDate day = date.toLocalTime().date();
    // Kept in UTC: hashing a local-time date converts it through mktime each time.
    switch (granularity) {
    case TimeGranularity::day:
        return day.startOfDay().toUTC();
    // Wednesday is day 3, so 1 - 3 steps back two days to Monday; Sunday is day 7 and steps back
    // six.
    case TimeGranularity::week:
        // ISO weeks start on Monday whatever the locale says.
        return day.addDays(1 - day.dayOfWeek()).startOfDay().toUTC();
    case TimeGranularity::month:
        return monthStart(date);
    }
    return date;
}

namespace {

// The local start of every day from the window's first to the last date
// counted, worked out once: converting each game's date to local time costs
// more than the rest of the report.
class PeriodStarts {
  public:
    // Past this many days the dates are taken one by one.
    static constexpr qint64 maxDays = 4000;

    // Finds the latest valid date at or after the window start and lists the local days up to it.
    // If there is none, or the span cannot be covered, the table stays empty, startOf answers
    // none, and timelineBuckets takes the dates one by one.
    template <class Game> PeriodStarts(const std::vector<Game>& metas, const QDateTime& windowStart) {
        const qint64 windowStartMs = windowStart.toMSecsSinceEpoch();
        std::optional<qint64> lastMs;
        for (const Game& meta : metas)
            if (hasDate(meta) && dateValid(meta)) {
                const qint64 ms = dateMs(meta);
                if (ms >= windowStartMs && (!lastMs || ms > *lastMs))
                    lastMs = ms;
            }
        if (!lastMs)
            return;
        first_ = windowStart.toLocalTime().date();
        const QDate last = QDateTime::fromMSecsSinceEpoch(*lastMs).toLocalTime().date();
        // Without the limit, a single game dated centuries ahead would make the loop below list
        // each day up to it.
        if (!first_.isValid() || !last.isValid() || last < first_ || first_.daysTo(last) > maxDays)
            return;
        // Runs one day past the last, because a day's end is the next day's start: three days give
        // four entries.
        for (QDate d = first_; d <= last.addDays(1); d = d.addDays(1)) {
            const QDateTime start = d.startOfDay();
            // A partly filled table would pass startOf's size test, so one day without a valid
            // start empties it altogether.
            if (!start.isValid()) {
                days_.clear();
                weekBack_.clear();
                monthBack_.clear();
                return;
            }
            days_.push_back(start.toMSecsSinceEpoch());
            // At most 6 here and 30 for months, so a qint8 holds both.
            weekBack_.push_back(qint8(d.dayOfWeek() - 1));
            monthBack_.push_back(qint8(d.day() - 1));
        }
    }

    // None for a date outside the days worked out.
    std::optional<qint64> startOf(qint64 ms, TimeGranularity granularity) const {
        // The last entry is only an end, so a date equal to it lies outside, and fewer than two
        // entries cover no day at all.
        if (days_.size() < 2 || ms < days_.front() || ms >= days_.back())
            return std::nullopt;
        // Days are 24 hours but across a clock change: a guess off by one at most, then corrected.
        const qint64 last = qint64(days_.size()) - 2;
        // If the first day has 23 hours, a date half an hour into the second lies 23.5 hours in:
        // the division gives 0 and the second loop moves it to 1. After a 25-hour day the guess
        // can be one too high, and the first loop steps it back.
        qint64 day = std::clamp((ms - days_.front()) / 86'400'000, qint64(0), last);
        while (day > 0 && days_[size_t(day)] > ms)
            --day;
        while (day < last && days_[size_t(day) + 1] <= ms)
            ++day;
        qint64 back = 0; // days back to the period's first
        switch (granularity) {
        case TimeGranularity::day:
            break;
        case TimeGranularity::week:
            back = weekBack_[size_t(day)];
            break;
        case TimeGranularity::month:
            back = monthBack_[size_t(day)];
            break;
        }
        if (day >= back)
            return days_[size_t(day - back)];
        // The period began before the window. If the window opens on a Wednesday, that day's week
        // starts at day 0 - 2, which the table does not hold, so the start is worked out from the
        // calendar.
        const QDateTime start = first_.addDays(day - back).startOfDay();
        return start.isValid() ? std::optional(start.toMSecsSinceEpoch()) : std::nullopt;
    }

  private:
    // The local date of the first entry in days_, needed to count back to periods that begin
    // before it.
    QDate first_;
    std::vector<qint64> days_; // each day's start, then the next day's
    // Days back from each day to its period's first: ISO weeks start on Monday whatever the locale says.
    std::vector<qint8> weekBack_;
    std::vector<qint8> monthBack_;
};

// Groups the dated games from windowStart on by the start of their period. The first pass counts
// under plain integers taken from starts; if a single date is not covered there, its partial
// counts are dropped and the second pass counts all games again through periodStart. The two ways
// are thus not mixed in one table, and both key it in UTC. Periods without games get no bucket.
template <class Game>
TimelineTable timelineBuckets(const std::vector<Game>& metas, TimeGranularity granularity,
                              const QDateTime& windowStart, const PeriodStarts& starts) {
    TimelineTable table;
    const qint64 windowStartMs = windowStart.toMSecsSinceEpoch();
    QHash<qint64, TimelineBucket> byStart;
    bool whole = true;
    for (const Game& meta : metas) {
        if (!hasDate(meta) || dateMs(meta) < windowStartMs)
            continue;
        const std::optional<qint64> start = starts.startOf(dateMs(meta), granularity);
        if (!start) {
            whole = false;
            break;
        }
        TimelineBucket& bucket = byStart[*start];
        ++bucket.games;
        // Games without accuracy count towards games but not accGames, so the average divides by
        // the right number.
        if (meta.accuracy > 0) {
            bucket.accSum += meta.accuracy;
            ++bucket.accGames;
        }
    }
    if (whole) {
        table.reserve(byStart.size());
        for (auto it = byStart.begin(); it != byStart.end(); ++it) {
            // The date object is built once per bucket here, not once per game.
            it->start = QDateTime::fromMSecsSinceEpoch(it.key(), QTimeZone::utc());
            table.insert(it->start, *it);
        }
        return table;
    }

    // A date the days do not cover: each date on its own.
    for (const Game& meta : metas) {
        if (!hasDate(meta) || dateMs(meta) < windowStartMs)
            continue;
        const QDateTime key = periodStart(dateOf(meta), granularity);
        auto it = table.find(key);
        if (it == table.end())
            it = table.insert(key, TimelineBucket{key});
        ++it->games;
        if (meta.accuracy > 0) {
            it->accSum += meta.accuracy;
            ++it->accGames;
        }
    }
    return table;
}

} // namespace

// Builds its own day table for a single grouping; buildReport calls the template directly to share
// one table between several.
TimelineTable timelineBuckets(const std::vector<UserGameMeta>& metas, TimeGranularity granularity,
                              const QDateTime& windowStart) {
    return timelineBuckets(metas, granularity, windowStart, PeriodStarts(metas, windowStart));
}

// Averages over the periods that have games, as empty ones have no bucket: 10 games on two days of
// a month give 5, not 10 / 30.
double averageGamesPerBucket(const TimelineTable& table) {
    if (table.isEmpty())
        return 0;
    qint64 games = 0;
    for (const TimelineBucket& bucket : table)
        games += bucket.games;
    return double(games) / double(table.size());
}

// Tries the finest step first. Days or weeks are kept if there are few enough buckets and enough
// games in the average one; months are the fallback and are not tested.
TimeGranularity chooseGranularity(const TimelineTable& days, const TimelineTable& weeks) {
    if (days.size() <= maxDayBuckets && averageGamesPerBucket(days) >= minGamesPerBucket)
        return TimeGranularity::day;
    if (weeks.size() <= maxWeekBuckets && averageGamesPerBucket(weeks) >= minGamesPerBucket)
        return TimeGranularity::week;
    return TimeGranularity::month;
}

// Only the order is decided here; the month's name comes from the locale passed in.
QString dayLabel(const QDate& day, const QLocale& locale) {
    // Day before month where the language writes it so.
    const bool dayFirst = locale.language() == QLocale::French;
    return locale.toString(day, dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

QString dayLabel(const QDate& day) {
    // Made once for the process, as the labels of one run should not change language midway.
    static const QLocale locale;
    return dayLabel(day, locale);
}

// Starts are stored in UTC, so the day must be read back in local time: at UTC+2, the day of 5
// March is stored as 22:00 UTC on 4 March and would otherwise be labelled a day early.
QString periodLabel(const QDateTime& start, TimeGranularity granularity) {
    const QDate day = start.toLocalTime().date();
    switch (granularity) {
    case TimeGranularity::day:
        return dayLabel(day);
    case TimeGranularity::week:
        // The day follows directly, so a translation has to keep the trailing space. The French
        // text itself is shown when no translation is found.
        return QCoreApplication::translate("DashboardStats", "sem. du ") + dayLabel(day);
    case TimeGranularity::month:
        break;
    }
    // An invalid day falls back to year 0 and month 1 instead of passing on the parts of an
    // invalid date.
    return monthLabel(day.isValid() ? day.year() : 0, day.isValid() ? day.month() : 1);
}

TimelinePoint timelinePoint(const TimelineBucket& bucket, TimeGranularity granularity) {
    TimelinePoint point;
    point.date = bucket.start;
    point.label = periodLabel(bucket.start, granularity);
    point.games = bucket.games;
    // Comes out as 0 when no game of the period has an accuracy; analyzedGames tells that case
    // from a real value.
    point.avgAccuracy = ratio(bucket.accSum, bucket.accGames);
    point.analyzedGames = bucket.accGames;
    return point;
}

// The points come out in hash order, class by class, so the caller has to sort them, as
// buildReport does.
std::vector<RatingPoint> ratingPoints(const QHash<QString, QHash<QDateTime, RatingBucket>>& buckets,
                                      TimeGranularity granularity) {
    std::vector<RatingPoint> points;
    for (auto byClass = buckets.begin(); byClass != buckets.end(); ++byClass)
        for (const RatingBucket& bucket : byClass.value())
            points.push_back({bucket.start, periodLabel(bucket.start, granularity), byClass.key(),
                              bucket.rating, bucket.games});
    return points;
}

namespace {

// Cuts the opponents' ratings into equal steps, then folds the thin steps at either end into one
// open range each. Thin steps between well-filled ones stay as they are, and a step without games
// does not appear. Unrated games are ignored; if none is rated the result is empty.
template <class Game> std::vector<EloRangeStat> eloRanges(const std::vector<Game>& metas) {
    qint64 rated = 0;
    for (const Game& meta : metas)
        rated += opponentElo(meta) ? 1 : 0;
    if (rated == 0)
        return {};
    // Enough rated games allow steps of 100 points; otherwise steps of 200 keep more games in
    // each.
    const qint64 step = rated >= minGamesForFineEloRanges ? 100 : 200;
    // Integer division finds the step's start: with a step of 200, 1730 / 200 * 200 = 1600, so the
    // game falls in 1600 to 1799. The map keeps the starts in rising order, which the merging from
    // both ends needs.
    std::map<qint64, ColorStats> byStart;
    for (const Game& meta : metas)
        if (const std::optional<qint64> elo = opponentElo(meta))
            addGame(byStart[*elo / step * step], meta);

    struct Range {
        qint64 start;
        qint64 end;
        ColorStats stats;
    };
    std::vector<Range> ranges;
    ranges.reserve(byStart.size());
    for (const auto& [start, stats] : byStart)
        ranges.push_back({start, start + step - 1, stats});

    const auto sparse = [](const Range& r) { return r.stats.games() < minGamesPerEloRange; };
    size_t low = 0; // ranges [0, low) merged at the low end
    while (low < ranges.size() && sparse(ranges[low]))
        ++low;
    size_t high = ranges.size(); // ranges [high, size) merged at the high end
    // Stopping at low keeps a range from being merged at both ends. When all ranges are thin, the
    // low end takes them all and there is no high range.
    while (high > low && sparse(ranges[high - 1]))
        --high;

    std::vector<EloRangeStat> result;
    if (low > 0) {
        // Inner ranges carry their start in the first field. This one is open below, so it takes
        // the smallest qint64, which sorts before them.
        EloRangeStat merged{std::numeric_limits<qint64>::min(), std::nullopt, ranges[low - 1].end, {}, {}};
        for (size_t i = 0; i < low; ++i)
            merged.stats.merge(ranges[i].stats);
        // If 800 to 999 and 1000 to 1199 are both thin, they become one range labelled up to 1199.
        merged.label = QStringLiteral("\u2264 ") + QString::number(ranges[low - 1].end);
        result.push_back(std::move(merged));
    }
    for (size_t i = low; i < high; ++i)
        result.push_back({ranges[i].start, ranges[i].start, ranges[i].end,
                          QString::number(ranges[i].start) + u'\u2013' + QString::number(ranges[i].end),
                          ranges[i].stats});
    if (high < ranges.size()) {
        // The mirror of the low end: the largest qint64 in the first field, the first merged
        // range's start as lower bound, and no upper bound.
        EloRangeStat merged{std::numeric_limits<qint64>::max(), ranges[high].start, std::nullopt, {}, {}};
        for (size_t i = high; i < ranges.size(); ++i)
            merged.stats.merge(ranges[i].stats);
        merged.label = QStringLiteral("\u2265 ") + QString::number(ranges[high].start);
        result.push_back(std::move(merged));
    }
    return result;
}

} // namespace

std::vector<EloRangeStat> makeEloRanges(const std::vector<UserGameMeta>& metas) {
    return eloRanges(metas);
}

namespace {

// Day and month starts of the report's windows in local time, computed once per
// report: converting every game's date to local time would dominate the build.
class Calendar {
  public:
    // Lays out two windows from the clock's current time: 90 local days for activity, and twelve
    // calendar months for the timelines. The clock is kept by reference, so it must outlive the
    // calendar.
    explicit Calendar(const Clock& clock) : clock_(clock) {
        const QDateTime now = clock.wallNow().toLocalTime();
        const QDate today = now.date();
        // Today is one of the 90 days, hence 89 back. The loop goes on to tomorrow, whose start
        // marks the end of today.
        const QDate firstDay = today.addDays(-89);
        for (QDate d = firstDay; d <= today.addDays(1); d = d.addDays(1))
            dayStarts_.push_back(d.startOfDay().toMSecsSinceEpoch());
        QDateTime activityStart = firstDay.startOfDay();
        if (!activityStart.isValid())
            activityStart = now;
        activityStartMs_ = activityStart.toMSecsSinceEpoch();

        const QDate thisMonth(today.year(), today.month(), 1);
        // This month and the eleven before it: in June 2024 the window opens on 1 July 2023.
        const QDate firstMonth = thisMonth.addMonths(-11);
        windowStart_ = firstMonth.isValid() ? firstMonth.startOfDay() : now;
        if (!windowStart_.isValid())
            windowStart_ = now;
        // Local-time dates convert through mktime on every read: keep them in UTC.
        windowStart_ = windowStart_.toUTC();
        windowStartMs_ = windowStart_.toMSecsSinceEpoch();
        // Holds one month past the current one, as its start closes the last month for monthOf.
        for (QDate m = firstMonth; m <= thisMonth.addMonths(1); m = m.addMonths(1))
            months_.push_back({m.startOfDay().toMSecsSinceEpoch(), m.year(), m.month()});
    }

    const QDateTime& windowStart() const { return windowStart_; }
    qint64 windowStartMs() const { return windowStartMs_; }

    // The start of the date's day when that start lies in the activity window.
    std::optional<qint64> activityDay(const QDateTime& date) const {
        const qint64 ms = date.toMSecsSinceEpoch();
        if (ms < activityStartMs_)
            return std::nullopt;
        qint64 start;
        if (ms < dayStarts_.back()) {
            // upper_bound gives the first day that starts after the date, so the entry before it
            // is the date's own day. The early return above keeps that step back inside the list.
            start = *(std::upper_bound(dayStarts_.begin(), dayStarts_.end(), ms) - 1);
        } else {
            // From tomorrow on the list holds no day, so the date is converted on its own.
            start = date.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
        }
        // The clock is read again, so if midnight has passed since the calendar was built, games
        // of the new day still count while later days are dropped. A time later today counts too,
        // since the day's start is compared.
        if (start > clock_.wallNow().toMSecsSinceEpoch())
            return std::nullopt;
        return start;
    }

    struct Month {
        qint64 startMs;
        int year;
        int month;
    };
    // The date's month, for a date at or after the window start.
    Month monthOf(const QDateTime& date) const { return monthOf(date.toMSecsSinceEpoch(), date); }
    // Both arguments must be the same instant: ms is looked up in the list, and date is read only
    // when ms falls outside it.
    Month monthOf(qint64 ms, const QDateTime& date) const {
        if (ms >= months_.front().startMs && ms < months_.back().startMs) {
            const auto it = std::upper_bound(months_.begin(), months_.end(), ms,
                                             [](qint64 v, const Month& m) { return v < m.startMs; });
            return *(it - 1);
        }
        // Reached for months past the current one, for example. The year, month and start all come
        // from the same local day, so they agree.
        const QDate day = date.toLocalTime().date();
        return {monthStart(date).toMSecsSinceEpoch(), day.year(), day.month()};
    }

  private:
    const Clock& clock_;
    std::vector<qint64> dayStarts_; // the window's days and tomorrow
    qint64 activityStartMs_ = 0;
    QDateTime windowStart_;
    qint64 windowStartMs_ = 0;
    std::vector<Month> months_; // the window's months and the next one
};

// The user's own rating in one game, unlike PlayedGame::elo, which is the opponent's. Samples need
// a known user side, so none exist when both sides count.
struct RatingSample {
    QDateTime date;
    qint64 rating;
    QString timeClass;
};

} // namespace

// Reads the library games first, then the rows whose cache key no library game holds, so a game
// present in both is counted once. Scope::all makes two records of an analyzed game, one per
// colour; Scope::me makes at most one, for the user's side. Without a granularity the data chooses
// one, and without annotations the opening loss is 0.
Report buildReport(const QList<LibraryGame>& games, const QList<AnalyzedGameRow>& rows,
                   const QStringList& usernames, const AccuracyByGameID& accuracyByGameID, Scope scope,
                   bool includeAnnotations, std::optional<TimeGranularity> granularity, const Clock& clock) {
    Report report;
    const bool both = scope == Scope::all;

    QSet<QString> names;
    names.reserve(usernames.size());
    // Names are compared in lower case, so "Anna" matches "anna".
    for (const QString& name : usernames)
        names.insert(name.toLower());
    // A few thousand names recur over a hundred thousand games: each is lowered once.
    QHash<QString, bool> players;
    const auto plays = [&](const QString& player) {
        if (names.isEmpty())
            return false;
        auto it = players.constFind(player);
        if (it == players.constEnd())
            it = players.insert(player, names.contains(player.toLower()));
        return *it;
    };
    // White is tested first, so a user on both sides counts as White.
    const auto userColor = [&](const QString& white, const QString& black) -> std::optional<Color> {
        if (plays(white))
            return Color::white;
        if (plays(black))
            return Color::black;
        return std::nullopt;
    };

    // Each control's class, as an index in `classNames`.
    QHash<QString, qint16> classOfControl;
    QStringList classNames;
    const auto timeClassOf = [&](const std::optional<QString>& control) -> qint16 {
        if (!control)
            return -1;
        auto it = classOfControl.constFind(*control);
        if (it == classOfControl.constEnd()) {
            // The -1 is cached too, so a control that has no class is parsed once.
            qint16 index = -1;
            if (const std::optional<QString> name = timeClass(control)) {
                // timeClass has four names to give, so a linear search is enough.
                index = qint16(classNames.indexOf(*name));
                if (index < 0) {
                    index = qint16(classNames.size());
                    classNames.append(*name);
                }
            }
            it = classOfControl.insert(*control, index);
        }
        return *it;
    };

    const Calendar calendar(clock);
    QHash<qint64, qint64> activity;
    // Called before the tests on the user and on accuracy, so activity also counts games that
    // yield no record.
    const auto countActivity = [&](const std::optional<QDateTime>& date) {
        if (!date)
            return;
        if (const auto day = calendar.activityDay(*date))
            ++activity[*day];
    };

    report.totalGames = games.size();
    QSet<QString> libraryKeys;
    libraryKeys.reserve(games.size());
    std::vector<PlayedGame> metas;
    // The most records that can be added, two per game when both sides count, so the vector does
    // not regrow.
    metas.reserve(size_t(games.size() + rows.size()) * (both ? 2 : 1));
    std::vector<RatingSample> samples;

    // Completes a copy of the source record for one side. The caller passes the other side's
    // rating as the opponent's, and the result is turned to the given colour: "0-1" for Black is
    // stored as a win.
    const auto addMeta = [&](PlayedGame meta, Color color, double accuracy, std::optional<qint64> opponentElo,
                             const QString& result, const std::optional<QDateTime>& date, qint16 tc) {
        meta.userColor = color;
        meta.accuracy = accuracy;
        meta.rated = opponentElo.has_value();
        meta.elo = opponentElo.value_or(0);
        meta.resultBucket = resultBucket(result, color == Color::white);
        meta.dated = date.has_value();
        meta.validDate = date && date->isValid();
        meta.dateMs = date ? date->toMSecsSinceEpoch() : 0;
        meta.timeClass = tc;
        metas.push_back(meta);
    };

    for (const LibraryGame& game : games) {
        countActivity(game.date);
        // Done before the loop can skip the game, so the rows below are checked against the keys
        // of all library games, including those without accuracy.
        if (game.analysisCacheKey)
            libraryKeys.insert(*game.analysisCacheKey);
        const qint16 tc = timeClassOf(game.timeControl);
        // Left empty when both sides count, which also keeps such games out of the rating samples.
        const std::optional<Color> user = both ? std::nullopt : userColor(game.white, game.black);
        const bool countsWhite = both || user == Color::white;
        const bool countsBlack = both || user == Color::black;
        // Comes before the accuracy lookup because a game that was not analyzed still tells the
        // user's rating. It needs a date and a time class to be placed on a curve.
        if (user && game.date && tc >= 0) {
            const std::optional<qint64> rating = *user == Color::white ? game.whiteElo : game.blackElo;
            // A rating of 0 or less is taken as missing, so it cannot drag a curve down.
            if (rating && *rating > 0)
                samples.push_back({*game.date, *rating, classNames[tc]});
        }
        // A library game without an entry here gives no record and is absent from the accuracy,
        // result and opening figures, though it stays in the total.
        const auto accuracy = accuracyByGameID.constFind(game.id());
        if (accuracy == accuracyByGameID.constEnd())
            continue;
        const PlayedGame source{.game = &game};
        if (countsWhite)
            addMeta(source, Color::white, accuracy->white, game.blackElo, game.result, game.date, tc);
        if (countsBlack)
            addMeta(source, Color::black, accuracy->black, game.whiteElo, game.result, game.date, tc);
    }

    for (const AnalyzedGameRow& row : rows) {
        // The library game with this key has already been counted.
        if (libraryKeys.contains(row.cacheKey))
            continue;
        // The total and the activity take in the row even if the user played neither side; the
        // records and samples do not.
        ++report.totalGames;
        countActivity(row.playedAt);
        const qint16 tc = timeClassOf(row.timeControl);
        const std::optional<Color> user = both ? std::nullopt : userColor(row.white, row.black);
        if (!both && !user)
            continue;
        if (user && row.playedAt && tc >= 0) {
            const std::optional<qint64> rating = *user == Color::white ? row.whiteElo : row.blackElo;
            if (rating && *rating > 0)
                samples.push_back({*row.playedAt, *rating, classNames[tc]});
        }
        const PlayedGame source{.row = &row};
        if (both || user == Color::white)
            addMeta(source, Color::white, row.whiteAccuracy, row.blackElo, row.result, row.playedAt, tc);
        if (both || user == Color::black)
            addMeta(source, Color::black, row.blackAccuracy, row.whiteElo, row.result, row.playedAt, tc);
    }

    report.dailyActivity.reserve(activity.size());
    for (auto it = activity.constBegin(); it != activity.constEnd(); ++it)
        report.dailyActivity.insert(QDateTime::fromMSecsSinceEpoch(it.key(), QTimeZone::utc()), it.value());

    for (const PlayedGame& meta : metas)
        addGame(report.userColorStats, meta);
    const ColorStats& all = report.userColorStats;
    const double globalAccuracy = all.accuracy();
    // When both sides count, a win for one is a loss for the other, so this comes out at 0.5 as
    // soon as one result is known. Together with the global accuracy it is a baseline for the
    // opening tables below.
    report.globalScoreRate = scoreRate(all.whiteWins + all.blackWins, all.whiteDraws + all.blackDraws,
                                       all.whiteLosses + all.blackLosses);

    AnnotationPass pass;
    if (includeAnnotations) {
        // The pass reads the library games' sides; the rows it reads whole,
        // when both sides count.
        std::vector<UserGameMeta> sides;
        sides.reserve(metas.size());
        for (const PlayedGame& meta : metas) {
            if (!meta.game)
                continue;
            UserGameMeta side;
            // Colour and game id are the fields filled in here; the rest keep their defaults.
            side.userColor = meta.userColor;
            side.gameID = meta.game->id();
            sides.push_back(std::move(side));
        }
        pass = buildAnnotationPass(games, rows, sides, both);
    }
    report.classifications = pass.distribution;

    // Looks up the cache key, then the colour, and gives null on a miss, so that the callers leave
    // the game out of the loss average instead of adding 0. The pointer leads into
    // pass.metricsByKey, which must not change while it is in use.
    const auto metricsOf = [&](const PlayedGame& meta) -> const OpeningMetrics* {
        if (pass.metricsByKey.isEmpty())
            return nullptr;
        const QString* key = meta.cacheKey();
        if (!key)
            return nullptr;
        const auto entry = pass.metricsByKey.constFind(*key);
        if (entry == pass.metricsByKey.constEnd())
            return nullptr;
        const auto side = entry->constFind(meta.userColor);
        return side == entry->constEnd() ? nullptr : &*side;
    };
    {
        double sum = 0;
        qint64 count = 0;
        for (const PlayedGame& meta : metas)
            if (const OpeningMetrics* metrics = metricsOf(meta)) {
                sum += metrics->openingEPLoss;
                ++count;
            }
        report.globalOpeningEPLoss = ratio(sum, count);
    }

    {
        // Optional because classNames can hold a class met only in games without a record; such a
        // class is left out of the report instead of appearing with zeros.
        std::vector<std::optional<ColorStats>> byClass(size_t(classNames.size()));
        for (const PlayedGame& meta : metas)
            if (meta.timeClass >= 0) {
                std::optional<ColorStats>& stats = byClass[size_t(meta.timeClass)];
                if (!stats)
                    stats.emplace();
                addGame(*stats, meta);
            }
        for (size_t i = 0; i < byClass.size(); ++i)
            if (byClass[i])
                report.accuracyByTimeClass.insert(classNames[qsizetype(i)], *byClass[i]);
    }

    {
        struct Month {
            int year;
            int month;
            double sum = 0;
            qint64 accuracyGames = 0;
            qint64 games = 0;
        };
        // Keyed by the month's start: the same order as its "%04d-%02d" text.
        std::map<qint64, Month> months;
        const qint64 windowStartMs = calendar.windowStartMs();
        for (const PlayedGame& meta : metas) {
            if (!meta.dated || meta.dateMs < windowStartMs)
                continue;
            const Calendar::Month m = calendar.monthOf(meta.dateMs, *meta.date());
            // Keeps the month already there, so the year and month are set by its first game and
            // later ones just add to it.
            auto it = months.try_emplace(m.startMs, Month{m.year, m.month}).first;
            if (meta.accuracy > 0) {
                it->second.sum += meta.accuracy;
                ++it->second.accuracyGames;
            }
            // Counts records, so a game adds 2 when both sides count. Its accuracy divisor is kept
            // apart.
            ++it->second.games;
        }
        for (const auto& [start, m] : months)
            report.accuracyByMonth.push_back(
                {m.year, m.month, monthLabel(m.year, m.month), m.games, ratio(m.sum, m.accuracyGames)});
    }

    // Shared by the two or three groupings that follow. Days and weeks are both needed to choose a
    // step; months are grouped only when chosen.
    const PeriodStarts starts(metas, calendar.windowStart());
    const TimelineTable days = timelineBuckets(metas, TimeGranularity::day, calendar.windowStart(), starts);
    const TimelineTable weeks = timelineBuckets(metas, TimeGranularity::week, calendar.windowStart(), starts);
    const TimeGranularity chosen = granularity ? *granularity : chooseGranularity(days, weeks);
    const TimelineTable kept = chosen == TimeGranularity::day ? days
                               : chosen == TimeGranularity::week
                                   ? weeks
                                   : timelineBuckets(metas, chosen, calendar.windowStart(), starts);
    {
        // The table is a hash without a useful order, so the buckets are sorted by start for the
        // timeline.
        std::vector<TimelineBucket> buckets(kept.begin(), kept.end());
        std::stable_sort(buckets.begin(), buckets.end(),
                         [](const TimelineBucket& a, const TimelineBucket& b) { return a.start < b.start; });
        for (const TimelineBucket& bucket : buckets)
            report.timeline.push_back(timelinePoint(bucket, chosen));
        report.timelineGranularity = chosen;
    }

    {
        QHash<QString, QHash<QDateTime, RatingBucket>> buckets;
        QHash<QString, qint64> counts;
        const qint64 windowStartMs = calendar.windowStartMs();
        for (const RatingSample& sample : samples) {
            if (sample.date.toMSecsSinceEpoch() < windowStartMs)
                continue;
            // Months come from the calendar's list, which spares most dates a local conversion;
            // days and weeks are worked out date by date. Either way the key is in UTC.
            const QDateTime key =
                chosen == TimeGranularity::month
                    ? QDateTime::fromMSecsSinceEpoch(calendar.monthOf(sample.date).startMs, QTimeZone::utc())
                    : periodStart(sample.date, chosen);
            ++counts[sample.timeClass];
            QHash<QDateTime, RatingBucket>& table = buckets[sample.timeClass];
            auto it = table.find(key);
            if (it == table.end()) {
                table.insert(key, {key, sample.date, sample.rating, 1});
            } else {
                ++it->games;
                // The latest rating of the period stands, whatever order the samples come in: 1512
                // at 18:00 replaces 1500 at 10:00 but not the reverse. At equal times the later
                // sample wins, so a row prevails over a library game.
                if (sample.date >= it->lastPlayed) {
                    it->lastPlayed = sample.date;
                    it->rating = sample.rating;
                }
            }
        }
        report.ratingTimeline = ratingPoints(buckets, chosen);
        // Sorts by class, then date, so that a class's points form one run in time order.
        std::stable_sort(report.ratingTimeline.begin(), report.ratingTimeline.end(),
                         [](const RatingPoint& a, const RatingPoint& b) {
                             if (a.timeClass != b.timeClass)
                                 return a.timeClass < b.timeClass;
                             return a.date < b.date;
                         });
        // The class with the most rated games in the window comes first; the name settles ties, so
        // the order does not depend on the hash.
        QStringList classes = counts.keys();
        std::sort(classes.begin(), classes.end(), [&](const QString& a, const QString& b) {
            const qint64 ca = counts.value(a), cb = counts.value(b);
            return ca != cb ? ca > cb : a < b;
        });
        report.ratingTimeClasses = classes;
    }

    {
        // By code for each colour first: a "B33|w" key made for every game costs more than the pass.
        QHash<QString, OpeningBucket> byCode[2];
        for (const PlayedGame& meta : metas) {
            const std::optional<QString>& eco = meta.ecoCode();
            if (!eco || eco->isEmpty())
                continue;
            const std::optional<QString>& ecoName = meta.ecoName();
            // White is 0 and Black 1; the loop that joins the two tables below relies on this.
            QHash<QString, OpeningBucket>& side = byCode[meta.userColor == Color::white ? 0 : 1];
            auto it = side.find(*eco);
            if (it == side.end())
                it = side.insert(*eco, OpeningBucket{*eco, ecoName, meta.userColor});
            OpeningBucket& bucket = *it;
            if (meta.accuracy > 0) {
                bucket.accuracySum += meta.accuracy;
                ++bucket.accuracyGames;
            }
            // Has its own divisor, since a game can have an accuracy but no opening metrics, or
            // the reverse.
            if (const OpeningMetrics* metrics = metricsOf(meta)) {
                bucket.epLossSum += metrics->openingEPLoss;
                ++bucket.epLossGames;
            }
            ++bucket.games;
            switch (meta.resultBucket) {
            case ResultBucket::win:
                ++bucket.wins;
                break;
            case ResultBucket::draw:
                ++bucket.draws;
                break;
            case ResultBucket::loss:
                ++bucket.losses;
                break;
            case ResultBucket::unknown:
                break;
            }
            // The bucket starts with the name of its first game; if that game had none, the first
            // later name that is not empty is taken.
            if (!bucket.name && ecoName && !ecoName->isEmpty())
                bucket.name = ecoName;
        }
        // Joins both colours under keys of the form "B33|w", built here once per opening and
        // colour.
        QHash<QString, OpeningBucket> buckets;
        buckets.reserve(byCode[0].size() + byCode[1].size());
        for (int side = 0; side < 2; ++side)
            for (auto it = byCode[side].cbegin(); it != byCode[side].cend(); ++it)
                buckets.insert(it.key() + u'|' + (side == 0 ? u'w' : u'b'), *it);
        report.openingStats =
            makeOpeningStats(buckets, globalAccuracy, report.globalOpeningEPLoss, report.globalScoreRate);
        // Most played first, then by code, which frees the result from the order of the hash.
        std::stable_sort(report.openingStats.begin(), report.openingStats.end(),
                         [](const OpeningStat& a, const OpeningStat& b) {
                             return a.games != b.games ? a.games > b.games : a.eco < b.eco;
                         });
        report.familyStats = makeFamilyStats(report.openingStats, globalAccuracy, report.globalOpeningEPLoss,
                                             report.globalScoreRate);
        // The highlights are picked among the families, not the single openings, so the family
        // table has to be ready first.
        std::tie(report.strongestOpening, report.weakestOpening) = pickHighlights(report.familyStats);
    }

    {
        // The enum value is the index, so the brackets must be numbered from 0 without gaps.
        // Brackets without a rated game stay empty and are not reported.
        std::array<std::optional<ColorStats>, EloBrackets::allCases.size()> byBracket;
        for (const PlayedGame& meta : metas)
            if (meta.rated) {
                std::optional<ColorStats>& stats = byBracket[size_t(EloBrackets::forRating(meta.elo))];
                if (!stats)
                    stats.emplace();
                addGame(*stats, meta);
            }
        for (const EloBracket bracket : EloBrackets::allCases)
            if (const std::optional<ColorStats>& stats = byBracket[size_t(bracket)])
                report.byEloBracket.insert(bracket, *stats);
    }

    report.eloRanges = eloRanges(metas);

    // With both sides counted, an analyzed game has put in exactly two records, so 240 records are
    // 120 games.
    report.analyzedGames = both ? qint64(metas.size()) / 2 : qint64(metas.size());
    // The names are reported as they were passed in, not in the lower case used for matching.
    for (const QString& name : usernames)
        if (!name.isEmpty())
            report.detectedUsernames.append(name);
    // Tells the reader of the report that its per-side counts hold two entries for a game.
    report.countsBothColors = both;
    return report;
}

} // namespace corvane::DashboardStats
