#pragma once

#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"
#include "core/library/LibraryQuery.h"
#include "core/library/UnifiedGameItem.h"
#include "core/online/OnlineAccount.h"
#include "core/online/OnlineGame.h"
#include "core/online/YearMonth.h"
#include "core/onlineservices/OnlineImportError.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/util/LargeBlocks.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class DiagnosticJournal;
class SerialExecutor;
class OnlineAccountsStore;
class OnlineGameImporter;
class OnlineRateLimitStatus;

// An online game with the user name of the account it was fetched for.
struct OnlineGameEntry {
    OnlineGame game;
    QString accountUsername;
};

namespace detail {
struct UnifiedRows;
}

// What the online pages are fetched from and reported to. The browser hands
// the application's own; tests a scripted importer and a fixed month.
struct OnlineSources {
    // One account's month: its games, newest first, or why they could not be had.
    struct Answer {
        std::vector<OnlineGame> games;
        std::optional<OnlineImportError> error;
    };
    // Downloads one account's month; `done` runs later, on the UI thread.
    using Fetch = std::function<void(OnlinePlatform platform, const QString& username, YearMonth month,
                                     std::function<void(Answer)> done)>;
    Fetch fetch{};
    QPointer<OnlineAccountsStore> accounts{};
    // A page stops once a service refuses requests.
    QPointer<OnlineRateLimitStatus> rateLimits{};
    DiagnosticJournal* journal = nullptr;
    // The month a first page starts from; the calendar's when none.
    std::function<YearMonth()> currentMonth{};

    static Fetch fetchFrom(OnlineGameImporter& importer);
};

// The games browser's rows in their final order. It refers to rows built once
// per library and online state, so filtering or searching copies no game.
class UnifiedGameList {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = UnifiedGameItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const UnifiedGameItem*;
        using reference = const UnifiedGameItem&;

        const UnifiedGameItem& operator*() const { return list_->at(index_); }
        const UnifiedGameItem* operator->() const { return &list_->at(index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

      private:
        friend class UnifiedGameList;
        const_iterator(const UnifiedGameList* list, qsizetype index) : list_(list), index_(index) {}
        const UnifiedGameList* list_;
        qsizetype index_;
    };

    UnifiedGameList();
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const UnifiedGameItem& at(qsizetype index) const;
    const UnifiedGameItem& operator[](qsizetype index) const { return at(index); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // The rows' identities, in order.
    QStringList ids() const;
    QString idAt(qsizetype index) const;
    // The same identities in the same order, compared in place.
    bool sameIDsAs(const UnifiedGameList& other) const;
    // The first row with that identity, found without making any row's item.
    std::optional<qsizetype> indexOf(const QString& id) const;
    // The rows whose identity is among `ids`, in order; no other row's item is made.
    QList<UnifiedGameItem> itemsWithIDs(const QSet<QString>& ids) const;
    // The library rows' tag ids folded in row order into one value, each
    // row's read once per merge: a table stamp over 100,000 rows.
    size_t libraryTagsHash() const;
    // The rows copied out, for callers that keep them.
    QList<UnifiedGameItem> toList() const;

    // One row as a filter reads it, without making its item.
    struct RowRef {
        const LibraryGame* library = nullptr;
        const OnlineGameEntry* online = nullptr;
        // What the analysis queue knows the game by: its URL, else its id.
        const QString& sourceIdentifier;
    };
    // The rows `keep` accepts, in order; the rows are shared, no game is copied.
    UnifiedGameList filtered(const std::function<bool(const RowRef&)>& keep) const;
    // Visits the rows from `from` up to, not including, `to`, in order.
    void forEachRow(qsizetype from, qsizetype to, const std::function<void(const RowRef&)>& visit) const;
    // The first `count` rows.
    UnifiedGameList first(qsizetype count) const;
    // The same rows in the same order, by identity: no row is compared.
    bool isSameAs(const UnifiedGameList& other) const {
        return rows_ == other.rows_ && order_ == other.order_;
    }

  private:
    friend class AllGamesBrowserViewModel;
    UnifiedGameList(std::shared_ptr<const detail::UnifiedRows> rows,
                    std::shared_ptr<const LargeVector<qint32>> order)
        : rows_(std::move(rows)), order_(std::move(order)) {}

    std::shared_ptr<const detail::UnifiedRows> rows_;
    std::shared_ptr<const LargeVector<qint32>> order_;
};

// The games browser's model: the toolbar's filters and orders, the search
// text, the online games fetched so far, and the cached merged list of
// library and online games. Main thread only; nothing is saved. Each observed
// field has its signal, sent only on a real change, except `onlineGames`,
// which sends one on every assignment.
// What the browser says while no network reaches the online accounts.
inline QString offlineNotice() {
    return QStringLiteral("Pas de connexion réseau — les parties locales restent accessibles, les comptes en "
                          "ligne sont en pause");
}

class AllGamesBrowserViewModel : public QObject {
    Q_OBJECT
  public:
    // Everything the merged list depends on besides the library's games.
    struct UnifiedCacheKey {
        qint64 libraryRevision = 0;
        qint64 onlineRevision = 0;
        bool includeLocal = false;
        bool includeOnline = false;
        QString searchText;
        QString sortDescriptor;
        QString sidebarSortID;
        std::optional<YearMonth> selectedMonth;
        QSet<QString> includeTimeClasses;
        QSet<QString> showOnlyResults;
        bool showOnlyNonImported = false;
        bool showOnlyInAnalysisQueue = false;
        // While the queue filter is on, the queued games' source ids, sorted:
        // games entering or leaving the queue change the list too.
        QStringList queuedSourceIDs{};
        bool operator==(const UnifiedCacheKey&) const = default;
    };

    // What the saved views' counts depend on; the counting belongs to the sidebar.
    struct SmartFolderCountsKey {
        qint64 corpusRevision = 0;
        QList<SmartFolder> smartFolders;
        QSet<QUuid> analyzedLocal;
        QSet<QString> analyzedOnline;
        QStringList playerUsernames;
        bool operator==(const SmartFolderCountsKey&) const = default;
    };

    // The games of one account and month, once fetched.
    struct MonthCacheKey {
        OnlinePlatform platform = OnlinePlatform::lichess;
        QString username;
        qint64 year = 0;
        qint64 month = 0;
        bool operator==(const MonthCacheKey&) const = default;
    };

    static constexpr qint64 pageSize = 50;
    static constexpr qint64 maxMonthsPerPage = 3;
    // The complete sets: with them the two filters are not applied.
    static const QSet<QString>& allTimeClasses();
    static const QSet<QString>& allResults();

    // With a queue, the rows of a large library are let go of there rather
    // than on the UI thread; without one, where they are dropped.
    explicit AllGamesBrowserViewModel(SerialExecutor* releaseQueue = nullptr, QObject* parent = nullptr);
    ~AllGamesBrowserViewModel() override;

    // The queue whose pending games the "in analysis" filter keeps.
    void setBatchQueue(BatchAnalysisQueue* queue) { batchQueue_ = queue; }
    // The library games' source keys, when the list given is the library's:
    // a merge then takes them rather than hashing every game's text.
    using SourceKeysOf = std::function<const QList<QString>*(const QList<LibraryGame>&)>;
    void setSourceKeysOf(SourceKeysOf keysOf) { sourceKeysOf_ = std::move(keysOf); }
    void setOnlineSources(OnlineSources sources) { sources_ = std::move(sources); }

    // The next page of online games: the months before `oldestLoadedMonth`
    // (from the current one when none), up to `maxMonthsPerPage` of them or
    // until `pageSize` games were added. Nothing while a load runs.
    void loadMoreOnlineGames();
    // Forgets the loaded pages (not the month cache) and loads the first again.
    void reloadOnlineGames();
    // Adds one month of every active account; the pages are not moved.
    void loadMonth(YearMonth month);
    // Stops the running load; what it merged stays.
    void cancelOnlineLoad();

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const std::optional<LibraryQuery::Sort>& sort() const { return sort_; }
    void setSort(const std::optional<LibraryQuery::Sort>& sort);
    const QString& sidebarSortID() const { return sidebarSortID_; }
    void setSidebarSortID(const QString& id);
    const std::optional<YearMonth>& selectedMonth() const { return selectedMonth_; }
    void setSelectedMonth(const std::optional<YearMonth>& month);
    const QSet<QString>& includeTimeClasses() const { return includeTimeClasses_; }
    void setIncludeTimeClasses(const QSet<QString>& classes);
    const QSet<QString>& showOnlyResults() const { return showOnlyResults_; }
    void setShowOnlyResults(const QSet<QString>& results);
    bool showOnlyNonImported() const { return showOnlyNonImported_; }
    void setShowOnlyNonImported(bool on);
    bool showOnlyInAnalysisQueue() const { return showOnlyInAnalysisQueue_; }
    void setShowOnlyInAnalysisQueue(bool on);
    const std::optional<YearMonth>& oldestLoadedMonth() const { return oldestLoadedMonth_; }
    void setOldestLoadedMonth(const std::optional<YearMonth>& month);
    bool reachedEndOfOnlineHistory() const { return reachedEndOfOnlineHistory_; }
    void setReachedEndOfOnlineHistory(bool reached);
    const QList<OnlineGameEntry>& onlineGames() const { return onlineGames_; }
    // Every assignment counts as a change.
    void setOnlineGames(QList<OnlineGameEntry> games);
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const std::optional<QString>& message);
    // An account whose games the last load could not bring, and why.
    struct AccountFailure {
        OnlinePlatform platform = OnlinePlatform::lichess;
        QString username;
        // The download's French description.
        QString reason;
        // "Parties de alix (Lichess) non chargées — Erreur réseau : HTTP 500".
        QString text() const;
        bool operator==(const AccountFailure&) const = default;
    };
    // Why the last load brought nothing from an account, as the empty place tells it.
    struct OnlineFailure {
        // Every download failed for lack of a path to its service.
        bool unreachable = false;
        // One line per account.
        QString detail;
        QList<AccountFailure> accounts;
        bool operator==(const OnlineFailure&) const = default;
    };
    const std::optional<OnlineFailure>& onlineFailure() const { return onlineFailure_; }

    qint64 onlineRevision() const { return onlineRevision_; }
    qint64 corpusRevision() const { return corpusRevision_; }
    QHash<MonthCacheKey, QList<OnlineGameEntry>>& monthCache() { return monthCache_; }
    std::optional<SmartFolderCountsKey> cachedCountsKey;
    QHash<QUuid, qint64> cachedCounts;
    // The last place's rows, kept while nothing they depend on changes; the
    // place filters own it.
    struct PlaceRowsCache;
    std::shared_ptr<PlaceRowsCache> placeRowsCache;

    // The merged, filtered and ordered list, cached in two slots: both
    // sources (the corpus) and any other choice. `importedKeys` is read only
    // while "not imported" is on.
    UnifiedGameList unifiedItems(const QList<LibraryGame>& games, qint64 libraryRevision,
                                 const QSet<QString>& importedKeys, bool includeLocal, bool includeOnline);
    // The same list built afresh, sharing nothing with the caches.
    UnifiedGameList buildUnifiedList(const QList<LibraryGame>& games, const QSet<QString>& importedKeys,
                                     bool includeLocal, bool includeOnline) const;
    // How many times a slot was rebuilt.
    qint64 buildCount() const { return buildCount_; }

    // The browser's own order of rows: "recentlyOpened", "joueur", else by date.
    QList<UnifiedGameItem> sortedForSidebar(const QList<UnifiedGameItem>& items) const;

  signals:
    void searchTextChanged();
    void sortChanged();
    void sidebarSortIDChanged();
    void selectedMonthChanged();
    void includeTimeClassesChanged();
    void showOnlyResultsChanged();
    void showOnlyNonImportedChanged();
    void showOnlyInAnalysisQueueChanged();
    void oldestLoadedMonthChanged();
    void reachedEndOfOnlineHistoryChanged();
    void onlineGamesChanged();
    void isLoadingChanged();
    void errorMessageChanged();

  private:
    struct Slot;
    struct OnlineLoad;

    bool isCurrent(const OnlineLoad& load) const;
    void startOnlineLoad(std::shared_ptr<OnlineLoad> load);
    void fetchOnlineMonth(const std::shared_ptr<OnlineLoad>& load);
    void onlineAnswer(const std::shared_ptr<OnlineLoad>& load, const QList<OnlineGameEntry>& entries,
                      const std::optional<AccountFailure>& failure);
    // Publishes the load's failed accounts as `errorMessage` and `onlineFailure`.
    void tellOnlineFailure(const OnlineLoad& load);
    void onlineMonthDone(const std::shared_ptr<OnlineLoad>& load);
    void finishOnlineLoad(const OnlineLoad& load);
    void mergeOnlineGames(const QList<OnlineGameEntry>& entries);

    UnifiedCacheKey keyFor(qint64 libraryRevision, bool includeLocal, bool includeOnline) const;
    UnifiedGameList build(Slot& slot, const UnifiedCacheKey& key, const QList<LibraryGame>& games,
                          const QSet<QString>& importedKeys) const;

    QString searchText_;
    std::optional<LibraryQuery::Sort> sort_;
    QString sidebarSortID_ = QStringLiteral("datePartie");
    std::optional<YearMonth> selectedMonth_;
    QSet<QString> includeTimeClasses_ = allTimeClasses();
    QSet<QString> showOnlyResults_ = allResults();
    bool showOnlyNonImported_ = false;
    bool showOnlyInAnalysisQueue_ = false;
    std::optional<YearMonth> oldestLoadedMonth_;
    bool reachedEndOfOnlineHistory_ = false;
    QList<OnlineGameEntry> onlineGames_;
    qint64 onlineRevision_ = 0;
    QHash<MonthCacheKey, QList<OnlineGameEntry>> monthCache_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    std::optional<OnlineFailure> onlineFailure_;
    qint64 corpusRevision_ = 0;
    qint64 buildCount_ = 0;
    QPointer<BatchAnalysisQueue> batchQueue_;
    SourceKeysOf sourceKeysOf_;
    OnlineSources sources_;
    // Bumped by each load and cancellation: answers to an older load are dropped.
    quint64 onlineGeneration_ = 0;
    SerialExecutor* releaseQueue_ = nullptr;
    std::unique_ptr<Slot> unifiedSlot_;
    std::unique_ptr<Slot> corpusSlot_;
};

size_t qHash(const AllGamesBrowserViewModel::MonthCacheKey& key, size_t seed = 0);

} // namespace corvane
