#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/online/OnlineAccount.h"
#include "core/statistics/DashboardStats.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <stop_token>

namespace corvane {

class AnalysisDB;
class GameLibrary;
class LibraryAnalysisStatus;
class OnlineAccountsStore;
class Settings;

// The usernames of the user's own accounts, trimmed, blank ones left out,
// in stored order; neither lower-cased nor deduplicated.
QStringList configuredUsernames(const QList<OnlineAccount>& accounts);
// The names joined with " · ", else the invitation to configure one.
QString insightsSubtitle(const QStringList& usernames);

// The statistics dashboard's state, without widgets: its stored settings, the
// last published report and the recomputation that replaces it. A
// recomputation waits 300 ms after the last change, then builds the report on
// the dashboard's own worker and publishes it here; a newer one supersedes it.
class DashboardModel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* scopeKey = "insightsDashboardScope";
    static constexpr const char* accountFilterKey = "insightsAccountFilter";
    static constexpr const char* timelineGranularityKey = "insightsTimelineGranularity";
    static constexpr const char* ratingTimeClassKey = "insightsRatingTimeClass";
    static constexpr int debounceMs = 300;
    static constexpr int indicatorDelayMs = 300;

    // What one build is given, captured on the UI thread.
    struct Inputs {
        QList<LibraryGame> games;
        QList<OnlineAccount> accounts;
        DashboardStats::AccuracyByGameID accuracies;
        QStringList users;
        DashboardStats::Scope scope = DashboardStats::Scope::me;
        std::optional<DashboardStats::TimeGranularity> granularity;
    };
    // Runs on the worker; reads the analysed-game rows itself.
    using Builder = std::function<DashboardStats::Report(const Inputs&, std::stop_token)>;

    struct Services {
        Settings& settings;
        GameLibrary& library;
        LibraryAnalysisStatus* analysisStatus = nullptr;
        OnlineAccountsStore* accounts = nullptr;
        AnalysisDB* analyses = nullptr;
    };

    DashboardModel(Services services, QStringList usernames, QObject* parent = nullptr);
    ~DashboardModel() override;

    // Tests replace the builder; the default reads the rows and builds the report.
    void setBuilder(Builder builder) { builder_ = std::move(builder); }
    static Builder defaultBuilder(AnalysisDB* analyses);

    const QStringList& usernames() const { return usernames_; }
    // A change of the names counted recomputes: the old names' figures would stay otherwise.
    void setUsernames(const QStringList& usernames);

    QString scopeRaw() const;
    void setScopeRaw(const QString& raw);
    bool scopeIsAll() const { return scopeRaw() == QLatin1String("all"); }
    QString accountFilterRaw() const;
    void setAccountFilterRaw(const QString& raw);
    QString timelineGranularityRaw() const;
    void setTimelineGranularityRaw(const QString& raw);
    QString ratingTimeClassRaw() const;
    void setRatingTimeClassRaw(const QString& raw);

    static QStringList effectiveUsernames(const QString& scopeRaw, const QString& accountFilterRaw,
                                          const QStringList& usernames);
    QStringList effectiveUsernames() const;
    static QString accountsSignature(const QList<OnlineAccount>& accounts);

    const std::optional<DashboardStats::Report>& report() const { return report_; }
    bool isRecomputing() const { return recomputing_; }

    // Shown: the analysis status is refreshed and a recomputation starts.
    // Hidden: the pending recomputation is cancelled.
    void setShown(bool shown);
    void scheduleRecompute();
    void cancelRecompute();

    // The two waits, for tests that run them by hand.
    QTimer& debounceTimer() { return debounce_; }
    QTimer& indicatorTimer() { return indicator_; }
    // What the waits run when they end.
    void startBuild();
    void raiseIndicator();
    int buildsStarted() const { return buildsStarted_; }

    // The families table's view state; kept across recomputations.
    const QSet<QString>& expandedFamilies() const { return expandedFamilies_; }
    void setFamilyExpanded(const QString& id, bool expanded);
    const std::optional<QString>& hoveredRowID() const { return hoveredRowID_; }
    // Leaving clears only the row still held, so enter and leave may come in either order.
    void setRowHovered(const QString& id, bool inside);

  signals:
    void reportChanged();
    void isRecomputingChanged();
    void usernamesChanged();
    // The scope or the account filter.
    void filtersChanged();
    void timelineGranularityChanged();
    void ratingTimeClassChanged();
    void expandedFamiliesChanged();
    void hoveredRowIDChanged();

  private:
    void settingChanged(const QString& key);
    void accountsChanged();
    void buildFinished(quint64 generation, DashboardStats::Report report);
    void setRecomputing(bool on);

    Services services_;
    QStringList usernames_;
    Builder builder_;
    std::optional<DashboardStats::Report> report_;
    bool recomputing_ = false;
    bool shown_ = false;
    QString accountsSignature_;
    QTimer debounce_;
    QTimer indicator_;
    // Bumped by every schedule and cancel: a build of an older number is dropped.
    quint64 generation_ = 0;
    quint64 lastSubmitted_ = 0;
    int buildsStarted_ = 0;
    std::stop_source buildStop_;
    QSet<QString> expandedFamilies_;
    std::optional<QString> hoveredRowID_;
    // Last: joined first, before the state its jobs post back to goes.
    SerialExecutor worker_{"statistics"};
};

} // namespace corvane
