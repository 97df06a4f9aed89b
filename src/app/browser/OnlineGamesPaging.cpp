#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/online/OnlinePlatform.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/onlineservices/OnlineGameImporter.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

qint64 endDateKey(const OnlineGameEntry& entry) {
    const std::optional<QDateTime>& date = entry.game.endDate;
    return date && date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

bool newerFirst(const OnlineGameEntry& a, const OnlineGameEntry& b) {
    return endDateKey(a) > endDateKey(b);
}

} // namespace

// One page or one chosen month being fetched.
struct AllGamesBrowserViewModel::OnlineLoad {
    quint64 generation = 0;
    // A page walks back month by month; a chosen month is fetched alone.
    bool paging = false;
    QList<OnlineAccount> accounts;
    YearMonth month;
    qsizetype baseline = 0;
    int monthsWalked = 0;
    // Months in which at least one download succeeded, or with nothing to ask.
    int monthsAnswered = 0;
    // Once a month's downloads all failed, the pages restart from it.
    bool holdOldestMonth = false;
    // The month under way.
    qsizetype pending = 0;
    int monthSuccesses = 0;
    int monthFailures = 0;
    // The whole load's.
    int downloads = 0;
    int failures = 0;
    // Each account that brought nothing, once, with its first reason.
    QList<AllGamesBrowserViewModel::AccountFailure> failedAccounts;
    // A download failed for lack of a path to its service.
    bool unreachable = false;
};

OnlineSources::Fetch OnlineSources::fetchFrom(OnlineGameImporter& importer) {
    return [&importer](OnlinePlatform platform, const QString& username, YearMonth month,
                       std::function<void(Answer)> done) {
        importer.fetchGames(platform, username, month,
                            [done = std::move(done)](OnlineGameImporter::GamesResult result) {
                                done({std::move(result.games), std::move(result.error)});
                            });
    };
}

bool AllGamesBrowserViewModel::isCurrent(const OnlineLoad& load) const {
    return load.generation == onlineGeneration_;
}

void AllGamesBrowserViewModel::loadMoreOnlineGames() {
    if (isLoading_)
        return;
    auto load = std::make_shared<OnlineLoad>();
    load->paging = true;
    load->month = oldestLoadedMonth_      ? oldestLoadedMonth_->previous()
                  : sources_.currentMonth ? sources_.currentMonth()
                                          : YearMonth::current();
    load->baseline = onlineGames_.size();
    startOnlineLoad(std::move(load));
}

void AllGamesBrowserViewModel::loadMonth(YearMonth month) {
    if (isLoading_)
        return;
    auto load = std::make_shared<OnlineLoad>();
    load->month = month;
    startOnlineLoad(std::move(load));
}

void AllGamesBrowserViewModel::reloadOnlineGames() {
    cancelOnlineLoad();
    setOnlineGames({});
    setOldestLoadedMonth(std::nullopt);
    setReachedEndOfOnlineHistory(false);
    loadMoreOnlineGames();
}

void AllGamesBrowserViewModel::cancelOnlineLoad() {
    ++onlineGeneration_;
    setIsLoading(false);
}

void AllGamesBrowserViewModel::startOnlineLoad(std::shared_ptr<OnlineLoad> load) {
    load->generation = ++onlineGeneration_;
    // Without an importer there is nothing to ask.
    if (sources_.accounts && sources_.fetch)
        load->accounts = sources_.accounts->activeAccounts();
    setIsLoading(true);
    onlineFailure_.reset();
    setErrorMessage(std::nullopt);
    if (!isCurrent(*load))
        return;
    if (load->accounts.isEmpty() && !load->paging) {
        setIsLoading(false);
        return;
    }
    fetchOnlineMonth(load);
}

void AllGamesBrowserViewModel::fetchOnlineMonth(const std::shared_ptr<OnlineLoad>& load) {
    load->pending = load->accounts.size();
    load->monthSuccesses = 0;
    load->monthFailures = 0;
    if (load->accounts.isEmpty()) {
        onlineMonthDone(load);
        return;
    }
    const YearMonth month = load->month;
    // A copy: an answer given at once may end the load and start another.
    const QList<OnlineAccount> accounts = load->accounts;
    for (const OnlineAccount& account : accounts) {
        if (!isCurrent(*load))
            return;
        const MonthCacheKey key{account.platform, account.username.toLower(), month.year, month.month};
        if (auto cached = monthCache_.constFind(key); cached != monthCache_.cend()) {
            onlineAnswer(load, *cached, std::nullopt);
            continue;
        }
        QPointer<AllGamesBrowserViewModel> self(this);
        const QString username = account.username;
        const OnlinePlatform platform = account.platform;
        sources_.fetch(account.platform, username, month,
                       [self, load, key, username, platform](OnlineSources::Answer answer) {
                           if (!self || !self->isCurrent(*load))
                               return;
                           if (answer.error) {
                               if (answer.error->isUnreachable())
                                   load->unreachable = true;
                               self->onlineAnswer(
                                   load, {}, AccountFailure{platform, username, answer.error->description()});
                               return;
                           }
                           QList<OnlineGameEntry> entries;
                           entries.reserve(qsizetype(answer.games.size()));
                           for (OnlineGame& game : answer.games)
                               entries.push_back({std::move(game), username});
                           self->monthCache_.insert(key, entries);
                           self->onlineAnswer(load, entries, std::nullopt);
                       });
    }
}

void AllGamesBrowserViewModel::onlineAnswer(const std::shared_ptr<OnlineLoad>& load,
                                            const QList<OnlineGameEntry>& entries,
                                            const std::optional<AccountFailure>& failure) {
    --load->pending;
    ++load->downloads;
    if (failure) {
        ++load->monthFailures;
        ++load->failures;
        const bool known = std::any_of(
            load->failedAccounts.cbegin(), load->failedAccounts.cend(), [&](const AccountFailure& seen) {
                return seen.platform == failure->platform &&
                       seen.username.compare(failure->username, Qt::CaseInsensitive) == 0;
            });
        if (!known) {
            load->failedAccounts.push_back(*failure);
            // Said at once, not at the end of the page: the games on screen
            // are only part of the list from now on.
            tellOnlineFailure(*load);
        }
    } else {
        ++load->monthSuccesses;
        mergeOnlineGames(entries);
        // A view told of the merge may have started another load.
        if (!isCurrent(*load))
            return;
    }
    if (load->pending == 0)
        onlineMonthDone(load);
}

void AllGamesBrowserViewModel::onlineMonthDone(const std::shared_ptr<OnlineLoad>& load) {
    if (!load->paging) {
        finishOnlineLoad(*load);
        return;
    }
    const bool monthFailed = load->monthSuccesses == 0 && load->monthFailures > 0;
    load->holdOldestMonth = load->holdOldestMonth || monthFailed;
    if (!load->holdOldestMonth)
        setOldestLoadedMonth(load->month);
    if (!monthFailed)
        ++load->monthsAnswered;
    ++load->monthsWalked;
    load->month = load->month.previous();
    if (!isCurrent(*load))
        return;
    const bool limited = sources_.rateLimits && sources_.rateLimits->isAnyLimited();
    // Without a path to the services, older months would only fail the same
    // way, each after its own time-outs: the page ends on the first.
    const bool cutOff = monthFailed && load->unreachable;
    if (limited || cutOff || onlineGames_.size() - load->baseline >= pageSize ||
        load->monthsWalked == maxMonthsPerPage) {
        finishOnlineLoad(*load);
        return;
    }
    fetchOnlineMonth(load);
}

QString AllGamesBrowserViewModel::AccountFailure::text() const {
    return QStringLiteral("Parties de ") + username + QStringLiteral(" (") + displayName(platform) +
           QStringLiteral(") non chargées — ") + reason;
}

void AllGamesBrowserViewModel::tellOnlineFailure(const OnlineLoad& load) {
    // Without a network the place says so, as the offline toolbar does.
    const bool unreachable = load.unreachable && load.failures == load.downloads;
    QStringList lines;
    for (const AccountFailure& failure : load.failedAccounts)
        lines << failure.text();
    const QString detail = lines.join(u'\n');
    onlineFailure_ = OnlineFailure{unreachable, detail, load.failedAccounts};
    setErrorMessage(unreachable ? offlineNotice() : detail);
}

void AllGamesBrowserViewModel::finishOnlineLoad(const OnlineLoad& load) {
    if (load.paging && onlineGames_.size() == load.baseline && load.monthsAnswered >= maxMonthsPerPage)
        setReachedEndOfOnlineHistory(true);
    if (!load.failedAccounts.isEmpty()) {
        // The answers after the first failure may have settled whether the network is missing.
        tellOnlineFailure(load);
        if (sources_.journal) {
            DiagnosticJournal::Metrics metrics;
            metrics.total = load.downloads;
            metrics.completed = load.downloads - load.failures;
            sources_.journal->record(DiagnosticJournal::Kind::importFailed, std::nullopt, metrics);
        }
    }
    if (isCurrent(load))
        setIsLoading(false);
}

void AllGamesBrowserViewModel::mergeOnlineGames(const QList<OnlineGameEntry>& entries) {
    QSet<QString> known;
    known.reserve(onlineGames_.size());
    for (const OnlineGameEntry& entry : onlineGames_)
        known.insert(entry.game.id);
    QList<OnlineGameEntry> added;
    for (const OnlineGameEntry& entry : entries)
        if (!known.contains(entry.game.id)) {
            known.insert(entry.game.id);
            added.push_back(entry);
        }
    if (added.isEmpty())
        return;
    // The list is kept in order: only the new games need sorting, and a
    // merge keeps the listed game first among equal dates.
    std::stable_sort(added.begin(), added.end(), newerFirst);
    QList<OnlineGameEntry> merged;
    merged.reserve(onlineGames_.size() + added.size());
    std::merge(onlineGames_.cbegin(), onlineGames_.cend(), added.cbegin(), added.cend(),
               std::back_inserter(merged), newerFirst);
    setOnlineGames(std::move(merged));
}

} // namespace corvane
