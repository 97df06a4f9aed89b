#include "app/browser/AllGamesBrowserViewModel.h"

#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>

namespace corvane {

namespace {

constexpr qint32 undatedMonth = std::numeric_limits<qint32>::min();
const std::array<QString, 4> timeClassWords{QStringLiteral("bullet"), QStringLiteral("blitz"),
                                            QStringLiteral("rapid"), QStringLiteral("classical")};

enum ResultClass : qint8 { draw, decisive, other };

// Orders UTF-16 texts by Unicode scalar value: the surrogates, which stand
// for scalars above U+FFFF, are lifted above the rest of the BMP.
int compareScalars(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        const auto lift = [](char16_t c) -> quint32 {
            if (c >= 0xE000)
                return c - 0x800;
            if (c >= 0xD800)
                return c + 0x2000;
            return c;
        };
        return lift(x) < lift(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QString nfc(const QString& text) {
    // Below U+0300 nothing composes: most names and every address stay as they are.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
    return plain ? text : text.normalized(QString::NormalizationForm_C);
}

qint64 dateKey(const std::optional<QDateTime>& date) {
    return date && date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

qint8 timeClassOf(const std::optional<QString>& timeControl) {
    if (!timeControl)
        return -1;
    const QString lowered = timeControl->toLower();
    for (std::size_t i = 0; i < timeClassWords.size(); ++i)
        if (lowered.contains(timeClassWords[i]))
            return qint8(i);
    return -1;
}

qint8 resultClassOf(const QString& result) {
    if (result == QStringLiteral("1/2-1/2"))
        return draw;
    if (result == QStringLiteral("1-0") || result == QStringLiteral("0-1"))
        return decisive;
    return other;
}

QString sortDescriptor(const std::optional<LibraryQuery::Sort>& sort) {
    if (!sort)
        return {};
    return LibraryQuery::sortKeyText(sort->key) +
           (sort->ascending ? QStringLiteral(":asc") : QStringLiteral(":desc"));
}

QString effectiveSidebarOrder(const QString& id) {
    if (id == QStringLiteral("recentlyOpened") || id == QStringLiteral("joueur"))
        return id;
    return QStringLiteral("datePartie");
}

} // namespace

namespace detail {

// One merged row and what the filters and orders read of it, made once.
struct UnifiedRow {
    UnifiedGameItem item;
    QString id;
    QString idOrderKey;
    // Lower-cased White, Black, ECO code and opening name, split by NUL.
    QString searchText;
    qint8 timeClass = -1;
    qint8 resultClass = other;
    bool isLocal = false;
    qint64 date = 0;
    qint64 recency = 0;
    QString sourceID;
};

struct UnifiedRows {
    std::vector<UnifiedRow> rows;
    // Made on first use, then kept with the rows.
    mutable std::vector<qint32> months;
    mutable QHash<QString, std::shared_ptr<const std::vector<qint32>>> orders;

    const std::vector<qint32>& monthsInLocalTime() const {
        if (months.size() == rows.size())
            return months;
        months.reserve(rows.size());
        const QTimeZone zone = QTimeZone::systemTimeZone();
        for (const UnifiedRow& row : rows) {
            const std::optional<QDateTime> date = row.item.date();
            if (!date || !date->isValid()) {
                months.push_back(undatedMonth);
                continue;
            }
            const QDate local = date->toTimeZone(zone).date();
            months.push_back(qint32(local.year() * 12 + local.month() - 1));
        }
        return months;
    }
};

} // namespace detail

namespace {

using detail::UnifiedRow;
using detail::UnifiedRows;
using Order = std::vector<qint32>;

UnifiedRow makeRow(UnifiedGameItem item, QString id) {
    UnifiedRow row{.item = std::move(item), .id = std::move(id)};
    const UnifiedGameItem& game = row.item;
    row.idOrderKey = nfc(row.id);
    const QChar separator(u'\0');
    row.searchText = game.white().toLower() + separator + game.black().toLower() + separator +
                     game.ecoCode().value_or(QString()).toLower() + separator +
                     game.ecoName().value_or(QString()).toLower();
    row.timeClass = timeClassOf(game.timeControl());
    row.resultClass = resultClassOf(game.result());
    row.isLocal = game.isLocal();
    row.date = dateKey(game.date());
    row.recency = dateKey(game.addedDate());
    // With an address the identity is that address already.
    const bool hasURL = game.isLocal() ? bool(game.libraryGame()->url) : bool(game.onlineGame()->url);
    row.sourceID = hasURL ? row.id : game.sourceIdentifier();
    return row;
}

std::shared_ptr<UnifiedRows> mergedRows(const QList<LibraryGame>& games, const QList<OnlineGameEntry>& online,
                                        bool includeLocal, bool includeOnline) {
    auto merged = std::make_shared<UnifiedRows>();
    QHash<QString, qint32> byKey;
    const qsizetype expected = (includeLocal ? games.size() : 0) + (includeOnline ? online.size() : 0);
    byKey.reserve(expected);
    merged->rows.reserve(std::size_t(expected));
    if (includeLocal) {
        for (const LibraryGame& game : games) {
            QString key = LibraryGame::sourceKey(game.url, game.pgn);
            const auto found = byKey.constFind(key);
            if (found != byKey.constEnd()) {
                // The later game of a key stands for it.
                merged->rows[std::size_t(*found)] = makeRow(UnifiedGameItem::local(game), std::move(key));
                continue;
            }
            byKey.insert(key, qint32(merged->rows.size()));
            merged->rows.push_back(makeRow(UnifiedGameItem::local(game), std::move(key)));
        }
    }
    if (includeOnline) {
        for (const OnlineGameEntry& entry : online) {
            QString key = LibraryGame::sourceKey(entry.game.url, entry.game.pgn);
            if (byKey.contains(key))
                continue;
            byKey.insert(key, qint32(merged->rows.size()));
            merged->rows.push_back(
                makeRow(UnifiedGameItem::online(entry.game, entry.accountUsername), std::move(key)));
        }
    }
    return merged;
}

// Lets the library's column sort read a merged row without copying it.
struct RowRef {
    const UnifiedRow* row;
    qint32 index;
    QString rowID() const { return row->id; }
    QString white() const { return row->item.white(); }
    QString black() const { return row->item.black(); }
    QString result() const { return row->item.result(); }
    std::optional<QString> timeControl() const { return row->item.timeControl(); }
    std::optional<QString> ecoCode() const { return row->item.ecoCode(); }
    std::optional<QDateTime> date() const { return row->item.date(); }
};

Order columnOrder(const UnifiedRows& merged, const LibraryQuery::Sort& sort) {
    QList<RowRef> refs;
    refs.reserve(qsizetype(merged.rows.size()));
    for (std::size_t i = 0; i < merged.rows.size(); ++i)
        refs.push_back({&merged.rows[i], qint32(i)});
    Order order;
    order.reserve(merged.rows.size());
    for (const RowRef& ref : LibraryQuery::sorted(refs, sort))
        order.push_back(ref.index);
    return order;
}

Order sidebarOrder(const UnifiedRows& merged, const QString& sortID) {
    const std::vector<UnifiedRow>& rows = merged.rows;
    Order order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    const auto byIdentity = [&](qint32 a, qint32 b) {
        return compareScalars(rows[std::size_t(a)].idOrderKey, rows[std::size_t(b)].idOrderKey) < 0;
    };
    if (sortID == QStringLiteral("joueur")) {
        std::vector<QString> whites(rows.size());
        std::vector<QString> blacks(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            whites[i] = nfc(rows[i].item.white().toLower());
            blacks[i] = nfc(rows[i].item.black().toLower());
        }
        std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
            if (const int c = compareScalars(whites[std::size_t(a)], whites[std::size_t(b)]))
                return c < 0;
            if (const int c = compareScalars(blacks[std::size_t(a)], blacks[std::size_t(b)]))
                return c < 0;
            return byIdentity(a, b);
        });
        return order;
    }
    const bool recency = sortID == QStringLiteral("recentlyOpened");
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        const qint64 da = recency ? rows[std::size_t(a)].recency : rows[std::size_t(a)].date;
        const qint64 db = recency ? rows[std::size_t(b)].recency : rows[std::size_t(b)].date;
        if (da != db)
            return da > db;
        return byIdentity(a, b);
    });
    return order;
}

} // namespace

// One cache slot: its key and list as the model keeps them, and under them
// the merged rows, their order and the filtered rows, each reused while its
// own inputs hold.
struct AllGamesBrowserViewModel::Slot {
    struct RowsKey {
        qint64 libraryRevision = 0;
        qint64 onlineRevision = 0;
        bool includeLocal = false;
        bool includeOnline = false;
        bool operator==(const RowsKey&) const = default;
    };
    struct FilterKey {
        QString orderKey;
        QSet<QString> timeClasses;
        QSet<QString> results;
        bool nonImported = false;
        QSet<QString> importedKeys;
        bool inQueue = false;
        QStringList queued;
        std::optional<YearMonth> month;
        bool operator==(const FilterKey&) const = default;
    };

    std::optional<UnifiedCacheKey> key;
    UnifiedGameList list;

    std::optional<RowsKey> rowsKey;
    std::shared_ptr<const UnifiedRows> rows;
    std::optional<FilterKey> filterKey;
    std::shared_ptr<const Order> filtered;
    QString query;
    std::shared_ptr<const Order> searched;
};

UnifiedGameList::UnifiedGameList() = default;

qsizetype UnifiedGameList::size() const {
    return order_ ? qsizetype(order_->size()) : 0;
}

const UnifiedGameItem& UnifiedGameList::at(qsizetype index) const {
    return rows_->rows[std::size_t((*order_)[std::size_t(index)])].item;
}

QStringList UnifiedGameList::ids() const {
    QStringList ids;
    ids.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        ids.push_back(rows_->rows[std::size_t((*order_)[std::size_t(i)])].id);
    return ids;
}

QList<UnifiedGameItem> UnifiedGameList::toList() const {
    QList<UnifiedGameItem> items;
    items.reserve(size());
    for (const UnifiedGameItem& item : *this)
        items.push_back(item);
    return items;
}

const QSet<QString>& AllGamesBrowserViewModel::allTimeClasses() {
    static const QSet<QString> all{QStringLiteral("bullet"), QStringLiteral("blitz"), QStringLiteral("rapid"),
                                   QStringLiteral("classical")};
    return all;
}

const QSet<QString>& AllGamesBrowserViewModel::allResults() {
    static const QSet<QString> all{QStringLiteral("win"), QStringLiteral("loss"), QStringLiteral("draw")};
    return all;
}

AllGamesBrowserViewModel::AllGamesBrowserViewModel(QObject* parent)
    : QObject(parent), unifiedSlot_(std::make_unique<Slot>()), corpusSlot_(std::make_unique<Slot>()) {}

AllGamesBrowserViewModel::~AllGamesBrowserViewModel() = default;

#define CORVANE_COMPARING_SETTER(Setter, Type, member, signal)                                               \
    void AllGamesBrowserViewModel::Setter(Type value) {                                                      \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal();                                                                                       \
    }

CORVANE_COMPARING_SETTER(setSearchText, const QString&, searchText_, searchTextChanged)
CORVANE_COMPARING_SETTER(setSort, const std::optional<LibraryQuery::Sort>&, sort_, sortChanged)
CORVANE_COMPARING_SETTER(setSidebarSortID, const QString&, sidebarSortID_, sidebarSortIDChanged)
CORVANE_COMPARING_SETTER(setSelectedMonth, const std::optional<YearMonth>&, selectedMonth_,
                         selectedMonthChanged)
CORVANE_COMPARING_SETTER(setIncludeTimeClasses, const QSet<QString>&, includeTimeClasses_,
                         includeTimeClassesChanged)
CORVANE_COMPARING_SETTER(setShowOnlyResults, const QSet<QString>&, showOnlyResults_, showOnlyResultsChanged)
CORVANE_COMPARING_SETTER(setShowOnlyNonImported, bool, showOnlyNonImported_, showOnlyNonImportedChanged)
CORVANE_COMPARING_SETTER(setShowOnlyInAnalysisQueue, bool, showOnlyInAnalysisQueue_,
                         showOnlyInAnalysisQueueChanged)
CORVANE_COMPARING_SETTER(setOldestLoadedMonth, const std::optional<YearMonth>&, oldestLoadedMonth_,
                         oldestLoadedMonthChanged)
CORVANE_COMPARING_SETTER(setReachedEndOfOnlineHistory, bool, reachedEndOfOnlineHistory_,
                         reachedEndOfOnlineHistoryChanged)
CORVANE_COMPARING_SETTER(setIsLoading, bool, isLoading_, isLoadingChanged)
CORVANE_COMPARING_SETTER(setErrorMessage, const std::optional<QString>&, errorMessage_, errorMessageChanged)

#undef CORVANE_COMPARING_SETTER

void AllGamesBrowserViewModel::setOnlineGames(QList<OnlineGameEntry> games) {
    onlineGames_ = std::move(games);
    ++onlineRevision_;
    emit onlineGamesChanged();
}

AllGamesBrowserViewModel::UnifiedCacheKey
AllGamesBrowserViewModel::keyFor(qint64 libraryRevision, bool includeLocal, bool includeOnline) const {
    UnifiedCacheKey key{.libraryRevision = libraryRevision,
                        .onlineRevision = onlineRevision_,
                        .includeLocal = includeLocal,
                        .includeOnline = includeOnline,
                        .searchText = searchText_,
                        .sortDescriptor = sortDescriptor(sort_),
                        .sidebarSortID = sidebarSortID_,
                        .selectedMonth = selectedMonth_,
                        .includeTimeClasses = includeTimeClasses_,
                        .showOnlyResults = showOnlyResults_,
                        .showOnlyNonImported = showOnlyNonImported_,
                        .showOnlyInAnalysisQueue = showOnlyInAnalysisQueue_};
    if (showOnlyInAnalysisQueue_ && batchQueue_) {
        for (const auto& document : batchQueue_->pending())
            if (document && document->sourceIdentifier())
                key.queuedSourceIDs.push_back(*document->sourceIdentifier());
        key.queuedSourceIDs.sort();
    }
    return key;
}

UnifiedGameList AllGamesBrowserViewModel::unifiedItems(const QList<LibraryGame>& games,
                                                       qint64 libraryRevision,
                                                       const QSet<QString>& importedKeys, bool includeLocal,
                                                       bool includeOnline) {
    const bool corpus = includeLocal && includeOnline;
    Slot& slot = corpus ? *corpusSlot_ : *unifiedSlot_;
    UnifiedCacheKey key = keyFor(libraryRevision, includeLocal, includeOnline);
    if (slot.key && *slot.key == key)
        return slot.list;
    slot.list = build(slot, key, games, importedKeys);
    slot.key = std::move(key);
    ++buildCount_;
    if (corpus)
        ++corpusRevision_;
    return slot.list;
}

UnifiedGameList AllGamesBrowserViewModel::buildUnifiedList(const QList<LibraryGame>& games,
                                                           const QSet<QString>& importedKeys,
                                                           bool includeLocal, bool includeOnline) const {
    Slot fresh;
    return build(fresh, keyFor(0, includeLocal, includeOnline), games, importedKeys);
}

UnifiedGameList AllGamesBrowserViewModel::build(Slot& slot, const UnifiedCacheKey& key,
                                                const QList<LibraryGame>& games,
                                                const QSet<QString>& importedKeys) const {
    // Merge: once per library and online state.
    const Slot::RowsKey rowsKey{key.libraryRevision, key.onlineRevision, key.includeLocal, key.includeOnline};
    if (!slot.rows || !slot.rowsKey || !(*slot.rowsKey == rowsKey)) {
        slot.rows = mergedRows(games, onlineGames_, key.includeLocal, key.includeOnline);
        slot.rowsKey = rowsKey;
        slot.filterKey.reset();
    }
    const UnifiedRows& merged = *slot.rows;

    // Order, before the filters: each keeps the rows' relative order, and
    // every order is total, so filtering a sorted list is sorting a filtered one.
    const QString orderKey = sort_ ? QStringLiteral("column:") + key.sortDescriptor
                                   : QStringLiteral("sidebar:") + effectiveSidebarOrder(sidebarSortID_);
    std::shared_ptr<const Order>& sorted = merged.orders[orderKey];
    if (!sorted)
        sorted = std::make_shared<const Order>(
            sort_ ? columnOrder(merged, *sort_)
                  : sidebarOrder(merged, effectiveSidebarOrder(sidebarSortID_)));

    Slot::FilterKey filterKey{.orderKey = orderKey,
                              .timeClasses = key.includeTimeClasses,
                              .results = key.showOnlyResults,
                              .nonImported = key.showOnlyNonImported,
                              .importedKeys = key.showOnlyNonImported ? importedKeys : QSet<QString>(),
                              .inQueue = key.showOnlyInAnalysisQueue,
                              .queued = key.queuedSourceIDs,
                              .month = key.selectedMonth};
    if (!slot.filtered || !slot.filterKey || !(*slot.filterKey == filterKey)) {
        const bool byTimeClass = key.includeTimeClasses.size() < 4;
        std::array<bool, 4> timeClassKept{};
        for (std::size_t i = 0; i < timeClassWords.size(); ++i)
            timeClassKept[i] = key.includeTimeClasses.contains(timeClassWords[i]);
        const bool byResult = key.showOnlyResults.size() < 3;
        const bool drawKept = key.showOnlyResults.contains(QStringLiteral("draw"));
        const bool decisiveKept = key.showOnlyResults.contains(QStringLiteral("win")) ||
                                  key.showOnlyResults.contains(QStringLiteral("loss"));
        const QSet<QString> queued(key.queuedSourceIDs.begin(), key.queuedSourceIDs.end());
        const std::vector<qint32>* months = key.selectedMonth ? &merged.monthsInLocalTime() : nullptr;
        const qint32 wantedMonth =
            key.selectedMonth ? qint32(key.selectedMonth->year * 12 + key.selectedMonth->month - 1) : 0;
        auto filtered = std::make_shared<Order>();
        filtered->reserve(sorted->size());
        for (const qint32 index : *sorted) {
            const UnifiedRow& row = merged.rows[std::size_t(index)];
            if (byTimeClass && row.timeClass >= 0 && !timeClassKept[std::size_t(row.timeClass)])
                continue;
            if (byResult &&
                ((row.resultClass == draw && !drawKept) || (row.resultClass == decisive && !decisiveKept)))
                continue;
            if (key.showOnlyNonImported && (row.isLocal || importedKeys.contains(row.id)))
                continue;
            if (key.showOnlyInAnalysisQueue && !queued.contains(row.sourceID))
                continue;
            if (months && (*months)[std::size_t(index)] != wantedMonth)
                continue;
            filtered->push_back(index);
        }
        slot.filtered = std::move(filtered);
        slot.filterKey = std::move(filterKey);
        slot.query.clear();
        slot.searched.reset();
    }

    // Search: a query that extends the last one looks only among its matches.
    const QString query = key.searchText.trimmed().toLower();
    if (query.isEmpty())
        return UnifiedGameList(slot.rows, slot.filtered);
    if (slot.searched && query == slot.query)
        return UnifiedGameList(slot.rows, slot.searched);
    const std::shared_ptr<const Order>& source =
        slot.searched && !slot.query.isEmpty() && query.contains(slot.query) ? slot.searched : slot.filtered;
    auto searched = std::make_shared<Order>();
    // The fields are joined by NUL, which a query without one cannot span.
    const bool joined = !query.contains(QChar(u'\0'));
    for (const qint32 index : *source) {
        const UnifiedRow& row = merged.rows[std::size_t(index)];
        bool found = false;
        if (joined) {
            found = row.searchText.contains(query);
        } else {
            const UnifiedGameItem& game = row.item;
            found = game.white().toLower().contains(query) || game.black().toLower().contains(query) ||
                    game.ecoCode().value_or(QString()).toLower().contains(query) ||
                    game.ecoName().value_or(QString()).toLower().contains(query);
        }
        if (found)
            searched->push_back(index);
    }
    slot.query = query;
    slot.searched = std::move(searched);
    return UnifiedGameList(slot.rows, slot.searched);
}

QList<UnifiedGameItem> AllGamesBrowserViewModel::sortedForSidebar(const QList<UnifiedGameItem>& items) const {
    UnifiedRows rows;
    rows.rows.reserve(std::size_t(items.size()));
    for (const UnifiedGameItem& item : items)
        rows.rows.push_back(makeRow(item, item.id()));
    QList<UnifiedGameItem> sorted;
    sorted.reserve(items.size());
    for (const qint32 index : sidebarOrder(rows, effectiveSidebarOrder(sidebarSortID_)))
        sorted.push_back(items[index]);
    return sorted;
}

size_t qHash(const AllGamesBrowserViewModel::MonthCacheKey& key, size_t seed) {
    return qHashMulti(seed, key.platform, key.username, key.year, key.month);
}

} // namespace corvane
