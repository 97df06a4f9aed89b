/*
 * Keeps the hub's figures in step with the game library and the online accounts. A change signal
 * arms a zero-delay timer, whose handler compares a text key of the library revision and the
 * accounts with the key of the last pass and starts a new pass if they differ. The pass works on a
 * copied input in statsReader_ and touches no field of the model; its result returns through the
 * application's event loop to finishPass. There the marks and figures are published, then any
 * request that arrived meanwhile is run.
 */
#include "app/hub/WelcomeModel.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/VisibleAnalyses.h"
#include "core/online/OnlinePlatform.h"
#include "core/settings/Settings.h"
#include "core/util/CountText.h"

#include <QCoreApplication>
#include <QSet>

namespace corvane {

WelcomeModel::WelcomeModel(AppState& appState, Navigator* navigator, AnalysisDB* analyses, QObject* parent)
    : QObject(parent), appState_(appState), navigator_(navigator), analyses_(analyses) {
    statsTask_.setSingleShot(true);
    statsTask_.setInterval(0);
    connect(&statsTask_, &QTimer::timeout, this, [this] {
        const QString key = statsTaskID();
        // The key is built when the timer fires, so a change undone since the signal starts no
        // pass.
        if (lastRunKey_ == key)
            return;
        // lastRunKey_ stays as it is here, so the timer restarted by finishPass still sees a
        // difference and runs the pass.
        if (passRunning_) {
            rerunWanted_ = true;
            return;
        }
        // Recorded before the pass starts: a change arriving while it runs then gives another key
        // and arms the timer.
        lastRunKey_ = key;
        startPass();
    });
    GameLibrary& library = appState_.gameLibrary();
    connect(&library, &GameLibrary::revisionChanged, this, &WelcomeModel::keyMayHaveChanged);
    connect(&library, &GameLibrary::gamesChanged, this, &WelcomeModel::gameCountChanged);
    if (OnlineAccountsStore* accounts = appState_.services().onlineAccounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, &WelcomeModel::keyMayHaveChanged);
    if (navigator_)
        connect(navigator_, &Navigator::showOnboardingTourChanged, this, &WelcomeModel::showsTourChanged);
    // lastRunKey_ is still empty and equals no key, so this first timeout runs a pass unless
    // refreshLibraryStats came first.
    statsTask_.start();
}

WelcomeModel::~WelcomeModel() {
    // Done in the body, while the members still exist. A result already queued to the application
    // finds its QPointer null and is dropped.
    statsReader_.shutdown();
}

// With "a" held, entering "b" and then a late leave of "a" keeps "b", because the ids differ. The
// signal goes out only when the held id changes.
void WelcomeModel::setHovered(bool inside, const QString& id) {
    if (inside) {
        if (hoveredCardID_ == id)
            return;
        hoveredCardID_ = id;
    } else {
        if (hoveredCardID_ != id)
            return;
        hoveredCardID_.reset();
    }
    emit hoveredCardIDChanged();
}

// Revision 7 without accounts gives "7|"; each account adds platform, name and active flag. The
// accounts' order is part of the key, so reordering them also counts as a change.
QString WelcomeModel::statsTaskID(qint64 revision, const QList<OnlineAccount>& accounts) {
    QStringList entries;
    for (const OnlineAccount& account : accounts)
        entries << rawValue(account.platform) + ':' + account.username + ':' +
                       (account.isActive ? QStringLiteral("true") : QStringLiteral("false"));
    return QString::number(revision) + '|' + entries.join(',');
}

QString WelcomeModel::statsTaskID() const {
    const OnlineAccountsStore* store = appState_.services().onlineAccounts;
    return statsTaskID(appState_.gameLibrary().revision(),
                       store ? store->accounts() : QList<OnlineAccount>{});
}

// Rows with accuracies (90, 0) and (80, 70) give 2 games and a mean of 240 / 3 = 80. The 0 enters
// neither sum nor count, and without a usable accuracy the mean is 0 instead of a division by
// zero.
LibraryStats WelcomeModel::statsOf(const QList<AnalyzedGameRow>& keptRows) {
    double sum = 0;
    int count = 0;
    for (const AnalyzedGameRow& row : keptRows) {
        for (double accuracy : {row.whiteAccuracy, row.blackAccuracy}) {
            if (accuracy > 0) {
                sum += accuracy;
                ++count;
            }
        }
    }
    return {int(keptRows.size()), count ? sum / count : 0.0};
}

// Runs both halves in turn on the calling thread. A null status skips only the marks.
LibraryStats WelcomeModel::computeLibraryStats(const QList<LibraryGame>& games,
                                               const QList<OnlineAccount>& accounts,
                                               LibraryAnalysisStatus* status, AnalysisDB* analyses) {
    if (status)
        status->refreshFromKnownKeys(games);
    return statsFromDatabase(games, accounts, analyses);
}

LibraryStats WelcomeModel::statsFromDatabase(const QList<LibraryGame>& games,
                                             const QList<OnlineAccount>& accounts, AnalysisDB* analyses) {
    return statsOf(VisibleAnalyses::readVisible(analyses, games, accounts));
}

void WelcomeModel::refreshLibraryStats() {
    // Several requests during one pass collapse into this flag and make one more pass.
    if (passRunning_) {
        rerunForced_ = true;
        return;
    }
    // Taking the current key keeps a timer that is already armed from repeating the same pass.
    lastRunKey_ = statsTaskID();
    startPass();
}

// Callers check passRunning_ first, so one pass is in flight at a time. Games and accounts are
// copied here, before the worker starts, and later changes don't reach it.
void WelcomeModel::startPass() {
    passRunning_ = true;
    const OnlineAccountsStore* store = appState_.services().onlineAccounts;
    const LibraryAnalysisStatus* status = appState_.services().libraryAnalysisStatus;
    PassInput input{appState_.gameLibrary().games(), store ? store->accounts() : QList<OnlineAccount>{},
                    status ? std::optional<qint64>(status->revision()) : std::nullopt};
    // Thousands of result files may be read when the analysis cache is cold.
    // A hub closed with deleteLater may outlive the state it reads.
    // The database outlives the model, whose destructor joins this reader.
    (void)statsReader_.submit([self = QPointer<WelcomeModel>(this), state = QPointer<AppState>(&appState_),
                               analyses = analyses_, input = std::move(input)](std::stop_token stop) {
        LibraryAnalysisStatus::KnownKeysScan scan;
        if (input.statusRevision)
            scan = LibraryAnalysisStatus::scanKnownKeys(input.games, stop);
        // Nothing is posted on this path, so passRunning_ stays set; the model shuts its reader
        // down only in its destructor.
        if (stop.stop_requested())
            return;
        // Here too: at start-up the database may still be opening, and every row is read.
        LibraryStats stats = statsFromDatabase(input.games, input.accounts, analyses);
        // Through the application object: the model may be gone by the time it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, state, input, scan = std::move(scan), stats]() mutable {
                // Both must be alive, since finishPass reads the application state through a plain
                // reference.
                if (self && state)
                    self->finishPass(input, std::move(scan), stats);
            },
            Qt::QueuedConnection);
    });
}

void WelcomeModel::finishPass(const PassInput& input, LibraryAnalysisStatus::KnownKeysScan scan,
                              LibraryStats stats) {
    LibraryAnalysisStatus* status = appState_.services().libraryAnalysisStatus;
    // If the pass began at revision 4 and the marks are now at 5, its scan is dropped, but its
    // figures are still used. An input without a revision matches none.
    if (status && input.statusRevision == status->revision())
        status->publishKnownKeys(std::move(scan));
    // Cleared before the signals, so a slot that calls refreshLibraryStats starts a pass at once.
    passRunning_ = false;
    ++statsPasses_;
    if (stats != libraryStats_) {
        libraryStats_ = stats;
        emit libraryStatsChanged();
    }
    emit statsPassFinished();
    // A forced rerun takes the current key and so covers a key-driven one too. The latter goes
    // back through the timer, which runs it only if the key still differs.
    if (std::exchange(rerunForced_, false)) {
        rerunWanted_ = false;
        refreshLibraryStats();
    } else if (std::exchange(rerunWanted_, false)) {
        statsTask_.start();
    }
}

void WelcomeModel::keyMayHaveChanged() {
    if (lastRunKey_ != statsTaskID())
        statsTask_.start();
}

// Without settings the tour counts as not seen. Once it is seen, only the navigator can bring it
// back.
bool WelcomeModel::showsTour() const {
    const Settings* settings = appState_.services().settings;
    if (!settings || !settings->boolean(QString::fromLatin1(onboardingSeenKey), false))
        return true;
    return navigator_ && navigator_->showOnboardingTour();
}

// The setting is written before the navigator changes, so whoever reacts to the navigator already
// reads the tour as seen. The last signal is needed on a first run, where the navigator's flag may
// have been false all along.
void WelcomeModel::finishOnboarding() {
    if (Settings* settings = appState_.services().settings)
        settings->setValue(QString::fromLatin1(onboardingSeenKey), true);
    if (navigator_)
        navigator_->setShowOnboardingTour(false);
    emit showsTourChanged();
}

int WelcomeModel::gameCount() const {
    return int(appState_.gameLibrary().games().size());
}

// The larger of the two, so the total never falls below the analysed count: 3 games and 5 analysed
// give 5.
int WelcomeModel::total() const {
    return std::max(gameCount(), libraryStats_.analyzed);
}

QString WelcomeModel::statsSubtitle(int total) {
    return total > 0 ? QStringLiteral("Précision · ouvertures · adversaires · activité")
                     : QStringLiteral("Importez des parties pour démarrer");
}

// French takes the singular for 0 as well as 1.
std::pair<QString, QString> WelcomeModel::analysedFigure(int analyzed) {
    return {groupedNumber(analyzed), analyzed <= 1 ? QStringLiteral("partie") : QStringLiteral("parties")};
}

// Analysed games come first: (4, 12) speaks of the 4 analysed, (0, 12) of the 12 in the library,
// (0, 0) invites an import.
QString WelcomeModel::openGamesStatus(int analyzed, int total) {
    if (analyzed >= 1)
        return countText(analyzed, u"analysée", u"analysées");
    if (total >= 1)
        return countText(total, u"partie", u"parties") + QStringLiteral(" dans votre bibliothèque");
    return QStringLiteral("Connectez un compte ou importez un PGN");
}

QString WelcomeModel::accuracyText(double mean) {
    return QString::number(mean, 'f', 1) + '%';
}

} // namespace corvane
