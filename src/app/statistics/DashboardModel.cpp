/*
 * Keeps the dashboard's report in step with the settings, the library, the analyses and the
 * accounts. A change that matters goes to scheduleRecompute, which raises generation_, stops the
 * running build and restarts a short wait; startBuild then gathers the inputs as values and hands
 * them to a worker. The result returns through the event loop to buildFinished, which keeps it
 * only if no newer request has come. While the dashboard is hidden no build is started, and a
 * second timer announces a build only once it has lasted a while.
 */
#include "app/statistics/DashboardModel.h"

#include "app/state/OnlineAccountsStore.h"
#include "core/analysisstore/VisibleAnalyses.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/settings/Settings.h"
#include "core/util/Clock.h"

namespace corvane {

QStringList configuredUsernames(const QList<OnlineAccount>& accounts) {
    QStringList names;
    for (const OnlineAccount& account : accounts) {
        // Only accounts marked as the user's own count, in the order of the list; names that are
        // blank once trimmed are left out.
        if (!account.isMine)
            continue;
        const QString name = account.username.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QString insightsSubtitle(const QStringList& usernames) {
    if (usernames.isEmpty())
        return QStringLiteral("Configurez votre pseudo dans Réglages → Comptes en ligne");
    return usernames.join(QStringLiteral(" · "));
}

DashboardModel::DashboardModel(Services services, QStringList usernames, QObject* parent)
    : QObject(parent), services_(services), usernames_(std::move(usernames)),
      builder_(defaultBuilder(services.analyses)) {
    // Each new request restarts this timer, so a burst of changes ends in one build.
    debounce_.setSingleShot(true);
    debounce_.setInterval(debounceMs);
    indicator_.setSingleShot(true);
    indicator_.setInterval(indicatorDelayMs);
    connect(&debounce_, &QTimer::timeout, this, &DashboardModel::startBuild);
    connect(&indicator_, &QTimer::timeout, this, &DashboardModel::raiseIndicator);
    connect(&services_.settings, &Settings::changed, this, &DashboardModel::settingChanged);
    connect(&services_.library, &GameLibrary::revisionChanged, this, &DashboardModel::scheduleRecompute);
    // The analysis status and the accounts may be null and are tested before each use; the
    // settings and the library are always there.
    if (services_.analysisStatus)
        connect(services_.analysisStatus, &LibraryAnalysisStatus::revisionChanged, this,
                &DashboardModel::scheduleRecompute);
    if (services_.accounts) {
        // Taken before connecting, so that the first accountsChanged has something to compare
        // with.
        accountsSignature_ = accountsSignature(services_.accounts->accounts());
        connect(services_.accounts, &OnlineAccountsStore::accountsChanged, this,
                &DashboardModel::accountsChanged);
    }
}

DashboardModel::~DashboardModel() {
    // A build still running finishes before the state it reads goes.
    buildStop_.request_stop();
    worker_.shutdown();
}

DashboardModel::Builder DashboardModel::defaultBuilder(AnalysisDB* analyses) {
    // Runs on the worker and captures only the database pointer. The stop is checked between
    // reading the rows and computing. The empty report returned then is never shown, because a
    // stop is requested only together with a new generation or in the destructor.
    return [analyses](const Inputs& in, std::stop_token stop) {
        const QList<AnalyzedGameRow> rows = VisibleAnalyses::readVisible(analyses, in.games, in.accounts);
        if (stop.stop_requested())
            return DashboardStats::Report{};
        return DashboardStats::buildReport(in.games, rows, in.users, in.accuracies, in.scope, true,
                                           in.granularity, Clock::system());
    };
}

void DashboardModel::setUsernames(const QStringList& usernames) {
    if (usernames == usernames_)
        return;
    // Must be read before the assignment. If the filter already narrows the report to "p1", adding
    // "p2" changes the names but not the effective ones: the signal goes out and no build is
    // started.
    const QStringList before = effectiveUsernames();
    usernames_ = usernames;
    emit usernamesChanged();
    if (effectiveUsernames() != before)
        scheduleRecompute();
}

QString DashboardModel::scopeRaw() const {
    return services_.settings.string(QString::fromLatin1(scopeKey), QStringLiteral("me"));
}

void DashboardModel::setScopeRaw(const QString& raw) {
    // The setters only write the setting. Signals and rebuilds come from settingChanged, so a
    // change made elsewhere takes the same path.
    services_.settings.setValue(QString::fromLatin1(scopeKey), raw);
}

QString DashboardModel::accountFilterRaw() const {
    return services_.settings.string(QString::fromLatin1(accountFilterKey));
}

void DashboardModel::setAccountFilterRaw(const QString& raw) {
    services_.settings.setValue(QString::fromLatin1(accountFilterKey), raw);
}

QString DashboardModel::timelineGranularityRaw() const {
    return services_.settings.string(QString::fromLatin1(timelineGranularityKey), QStringLiteral("auto"));
}

void DashboardModel::setTimelineGranularityRaw(const QString& raw) {
    services_.settings.setValue(QString::fromLatin1(timelineGranularityKey), raw);
}

QString DashboardModel::ratingTimeClassRaw() const {
    return services_.settings.string(QString::fromLatin1(ratingTimeClassKey));
}

void DashboardModel::setRatingTimeClassRaw(const QString& raw) {
    services_.settings.setValue(QString::fromLatin1(ratingTimeClassKey), raw);
}

QStringList DashboardModel::effectiveUsernames(const QString& scopeRaw, const QString& accountFilterRaw,
                                               const QStringList& usernames) {
    if (scopeRaw == QLatin1String("all"))
        return usernames;
    // A filter naming an account that is gone is ignored: with "p1" and "p2", the filter "p1"
    // gives just that name, while "p3" gives both.
    if (!accountFilterRaw.isEmpty() && usernames.contains(accountFilterRaw))
        return {accountFilterRaw};
    return usernames;
}

QStringList DashboardModel::effectiveUsernames() const {
    return effectiveUsernames(scopeRaw(), accountFilterRaw(), usernames_);
}

QString DashboardModel::accountsSignature(const QList<OnlineAccount>& accounts) {
    // One "platform:name:true" or "platform:name:false" part per account, in list order, so a
    // change to other fields leaves the signature equal and starts no build.
    QStringList parts;
    for (const OnlineAccount& account : accounts)
        parts.append(rawValue(account.platform) + QLatin1Char(':') + account.username + QLatin1Char(':') +
                     (account.isActive ? QStringLiteral("true") : QStringLiteral("false")));
    return parts.join(QLatin1Char(','));
}

void DashboardModel::setShown(bool shown) {
    if (shown == shown_)
        return;
    // Set before the refresh and the request below, as scheduleRecompute starts its wait only when
    // shown_ is true. If the refresh itself reports a new revision, the wait merely starts over.
    shown_ = shown;
    if (!shown) {
        cancelRecompute();
        return;
    }
    if (services_.analysisStatus)
        services_.analysisStatus->refresh(services_.library.games());
    scheduleRecompute();
}

void DashboardModel::scheduleRecompute() {
    // Raised even while hidden, so that a build still under way cannot deliver a report older than
    // the change.
    ++generation_;
    buildStop_.request_stop();
    if (shown_)
        debounce_.start();
}

void DashboardModel::cancelRecompute() {
    // The indicator is left alone here: the end of the running build clears it in buildFinished.
    ++generation_;
    buildStop_.request_stop();
    debounce_.stop();
}

void DashboardModel::startBuild() {
    debounce_.stop();
    if (!shown_)
        return;
    Inputs inputs;
    inputs.games = services_.library.games();
    if (services_.accounts)
        inputs.accounts = services_.accounts->accounts();
    if (services_.analysisStatus)
        inputs.accuracies = services_.analysisStatus->accuracyByGameID();
    // Everything is read here, on the model's own side, so the worker never calls back into the
    // settings or the stores for it.
    inputs.users = effectiveUsernames();
    inputs.scope = scopeIsAll() ? DashboardStats::Scope::all : DashboardStats::Scope::me;
    inputs.granularity = DashboardStats::granularityFromRaw(timelineGranularityRaw());

    // The number travels with the build. generation_ may move on while it runs, whereas
    // lastSubmitted_ keeps the number of the newest build handed over.
    const quint64 generation = generation_;
    lastSubmitted_ = generation;
    ++buildsStarted_;
    indicator_.start();
    // A stop source stays stopped once asked, so each build needs a fresh one, made before its
    // token is taken below. The previous build keeps its own token and its stop.
    buildStop_ = std::stop_source{};
    // Only values cross: the builder shares nothing with this object.
    worker_.post(
        [this, generation, stop = buildStop_.get_token(), builder = builder_, inputs = std::move(inputs)] {
            // A superseded build may stop short: its report is dropped anyway, but its end still clears the
            // indicator.
            DashboardStats::Report report;
            if (!stop.stop_requested())
                report = builder(inputs, stop);
            // The queued call runs buildFinished on this object's thread, so report_ and the
            // timers are never touched from the worker.
            QMetaObject::invokeMethod(
                this,
                [this, generation, report = std::move(report)]() mutable {
                    buildFinished(generation, std::move(report));
                },
                Qt::QueuedConnection);
        });
}

void DashboardModel::buildFinished(quint64 generation, DashboardStats::Report report) {
    // A newer build keeps its own wait for the indicator.
    if (generation == lastSubmitted_)
        indicator_.stop();
    setRecomputing(false);
    // Build 5 ends after a change raised generation_ to 6: its report is dropped. If build 6 is
    // not handed over yet, lastSubmitted_ is still 5 and the indicator's wait ends above;
    // otherwise that wait belongs to build 6 and goes on.
    if (generation != generation_)
        return;
    // Stored before the signal, so that listeners read the new report.
    report_ = std::move(report);
    emit reportChanged();
}

void DashboardModel::raiseIndicator() {
    indicator_.stop();
    setRecomputing(true);
}

void DashboardModel::setRecomputing(bool on) {
    if (recomputing_ == on)
        return;
    recomputing_ = on;
    emit isRecomputingChanged();
}

void DashboardModel::setFamilyExpanded(const QString& id, bool expanded) {
    // An unchanged state returns early and sends no signal.
    if (expanded == expandedFamilies_.contains(id))
        return;
    if (expanded)
        expandedFamilies_.insert(id);
    else
        expandedFamilies_.remove(id);
    emit expandedFamiliesChanged();
}

void DashboardModel::setRowHovered(const QString& id, bool inside) {
    if (inside) {
        if (hoveredRowID_ == id)
            return;
        hoveredRowID_ = id;
    } else {
        // Leaving a row clears the mark only if that row still holds it. When the pointer goes
        // from A to B and B's entry arrives first, A's late leave must not wipe out B.
        if (hoveredRowID_ != id)
            return;
        hoveredRowID_.reset();
    }
    emit hoveredRowIDChanged();
}

void DashboardModel::settingChanged(const QString& key) {
    // Scope and filter decide whose games are counted, so they need a new report.
    if (key == QLatin1String(scopeKey) || key == QLatin1String(accountFilterKey)) {
        emit filtersChanged();
        scheduleRecompute();
    } else if (key == QLatin1String(timelineGranularityKey)) {
        emit timelineGranularityChanged();
        scheduleRecompute();
    } else if (key == QLatin1String(ratingTimeClassKey)) {
        // The rating's time control is not among the build's inputs; the view only has to show the
        // same report differently.
        emit ratingTimeClassChanged();
    }
}

void DashboardModel::accountsChanged() {
    // Connected only when there is an accounts store, so the pointer is not null here.
    const QString signature = accountsSignature(services_.accounts->accounts());
    if (signature == accountsSignature_)
        return;
    accountsSignature_ = signature;
    scheduleRecompute();
}

} // namespace corvane
