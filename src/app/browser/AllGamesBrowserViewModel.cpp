#include "app/browser/AllGamesBrowserViewModel.h"

#include "concurrency/SerialExecutor.h"
#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/util/JsonCoding.h"

#include <QByteArrayMatcher>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <type_traits>

namespace corvane {

namespace {

using LibraryQuery::detail::compareScalars;

constexpr qint32 undatedMonth = std::numeric_limits<qint32>::min();
constexpr qint64 undated = std::numeric_limits<qint64>::min();
const std::array<QString, 4> timeClassWords{QStringLiteral("bullet"), QStringLiteral("blitz"),
                                            QStringLiteral("rapid"), QStringLiteral("classical")};

enum ResultClass : qint8 { draw, decisive, other };

qint64 dateKey(const QDateTime& date) {
    return date.isValid() ? date.toMSecsSinceEpoch() : undated;
}

qint64 dateKey(const std::optional<QDateTime>& date) {
    return date ? dateKey(*date) : undated;
}

qint8 timeClassOf(const std::optional<QString>& timeControl) {
    if (!timeControl)
        return -1;
    // Time controls are short ASCII ("180+2", "Blitz"): lowered into a buffer
    // with no allocation, where most are found to hold no letter at all.
    std::array<char16_t, 32> lowered{};
    const qsizetype size = timeControl->size();
    bool letters = false;
    bool plain = size <= qsizetype(lowered.size());
    for (qsizetype k = 0; plain && k < size; ++k) {
        char16_t c = (*timeControl)[k].unicode();
        if (c >= 0x80) {
            plain = false;
            break;
        }
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        letters = letters || (c >= u'a' && c <= u'z');
        lowered[std::size_t(k)] = c;
    }
    if (plain) {
        if (letters)
            for (std::size_t i = 0; i < timeClassWords.size(); ++i)
                if (QStringView(lowered.data(), size).contains(timeClassWords[i]))
                    return qint8(i);
        return -1;
    }
    if (std::none_of(timeControl->cbegin(), timeControl->cend(), [](QChar c) { return c.isLetter(); }))
        return -1;
    for (std::size_t i = 0; i < timeClassWords.size(); ++i)
        if (timeControl->contains(timeClassWords[i], Qt::CaseInsensitive))
            return qint8(i);
    return -1;
}

qint8 resultClassOf(const QString& result) {
    if (result.size() == 7 && result == u"1/2-1/2")
        return draw;
    if (result.size() == 3 && (result == u"1-0" || result == u"0-1"))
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

// The merged rows: each refers to its game in the library or online list it
// came from, with what the filters and orders read of it made once. A row's
// UnifiedGameItem is made on first read only.
struct UnifiedRows {
    struct Row {
        // Index into `library`, or -1 - index into `online`.
        qint32 source = 0;
        // The given game whose identity the row has: an index into the identities' entries.
        qint32 entry = 0;
        qint64 date = undated;
    };
    // A text in one of the shared buffers.
    struct Span {
        qint32 start = 0;
        qint32 size = 0;
    };

    QList<LibraryGame> library;
    QList<OnlineGameEntry> online;
    // One row per identity.
    bool deduped = false;
    LargeVector<Row> rows;
    // The identity of every game given, library then online, merged or not,
    // in one buffer rather than 100,000 strings: the next merge reuses those
    // of games it shares with this one. `rank` is each row's place in
    // ascending identity order (NFC, scalar values, then merge order): every
    // order's last tie-break. Made by a merge, then never changed: rows made
    // again over games changed in place share them, and the same `Identities`
    // means the same identity for each row.
    struct Identities {
        LargeVector<char16_t> text;
        LargeVector<Span> entries;
        LargeVector<qint32> rank;
    };
    std::shared_ptr<Identities> identities = std::make_shared<Identities>();
    // Lower-cased White, Black, ECO code and opening name of every row, split
    // by NUL, which a query without one cannot span; row i ends at searchEnds[i].
    // A byte a character: a row whose text lower-cased leaves Latin-1 has
    // nothing here and its text in `wideTexts`.
    LargeVector<char> searchBuffer;
    LargeVector<qint32> searchEnds;
    QHash<qint32, QString> wideTexts;

    // Each row's item, made on first read. The slots stay untouched until a
    // row is read: the table reads a screenful of 100,000.
    struct ItemSlots {
        std::size_t count = 0;
        UnifiedGameItem** pointers = nullptr;
        std::vector<std::unique_ptr<UnifiedGameItem>> made;
        explicit ItemSlots(std::size_t rows)
            : count(rows), pointers(static_cast<UnifiedGameItem**>(
                               largeblocks::allocateZeroed(rows * sizeof(UnifiedGameItem*)))) {}
        ~ItemSlots() { largeblocks::releaseZeroed(pointers, count * sizeof(UnifiedGameItem*)); }
        ItemSlots(const ItemSlots&) = delete;
        ItemSlots& operator=(const ItemSlots&) = delete;
    };

    // Made on first use, then kept with the rows.
    mutable std::unique_ptr<ItemSlots> items;
    mutable std::vector<qint32> months;
    mutable LargeVector<qint8> timeClasses;
    mutable LargeVector<qint8> resultClasses;
    mutable std::vector<QString> idTexts;
    mutable std::vector<QString> sourceIDs;
    mutable std::vector<size_t> tagHashes;
    mutable std::array<std::vector<qint32>, std::size(LibraryQuery::allSortKeys)> textRanks;
    mutable QHash<QString, std::shared_ptr<const LargeVector<qint32>>> orders;

    bool isLocal(std::size_t i) const { return rows[i].source >= 0; }
    const LibraryGame& libraryGame(std::size_t i) const { return library[rows[i].source]; }
    const OnlineGameEntry& onlineEntry(std::size_t i) const { return online[-1 - rows[i].source]; }

    template <class F> decltype(auto) withGame(std::size_t i, F&& f) const {
        return isLocal(i) ? f(libraryGame(i)) : f(onlineEntry(i).game);
    }

    const UnifiedGameItem& item(std::size_t i) const {
        UnifiedGameItem*& slot = items->pointers[i];
        if (!slot) {
            items->made.push_back(std::make_unique<UnifiedGameItem>(
                isLocal(i) ? UnifiedGameItem::local(libraryGame(i))
                           : UnifiedGameItem::online(onlineEntry(i).game, onlineEntry(i).accountUsername)));
            slot = items->made.back().get();
        }
        return *slot;
    }

    QStringView entryID(std::size_t entry) const {
        const Span span = identities->entries[entry];
        return QStringView(identities->text.data() + span.start, span.size);
    }
    QStringView id(std::size_t i) const { return entryID(std::size_t(rows[i].entry)); }

    // Whether row i's search text holds `query` (lower-cased, without NUL);
    // `narrow` is the query in Latin-1, when it has such a form.
    bool rowContains(std::size_t i, const QString& query, const std::optional<QByteArray>& narrow) const {
        if (!wideTexts.isEmpty())
            if (const auto wide = wideTexts.constFind(qint32(i)); wide != wideTexts.constEnd())
                return wide->contains(query);
        if (!narrow)
            return false;
        const qint32 start = i == 0 ? 0 : searchEnds[i - 1];
        const std::string_view text(searchBuffer.data() + start, std::size_t(searchEnds[i] - start));
        return text.find(std::string_view(narrow->constData(), std::size_t(narrow->size()))) !=
               std::string_view::npos;
    }

    static void append(LargeVector<char16_t>& buffer, QStringView text) {
        buffer.insert(buffer.end(), text.utf16(), text.utf16() + text.size());
    }

    // Appends the text lower-cased; false when that leaves Latin-1, with
    // the buffer then cut back to the row's start by the caller.
    bool appendLowered(const QString& text) {
        const std::size_t start = searchBuffer.size();
        searchBuffer.resize(start + std::size_t(text.size()));
        char* out = searchBuffer.data() + start;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            // Within Latin-1, lower-casing is one to one: À–Þ but × go down by 32, as A–Z do.
            if (unit >= 0x80 && unit < 0x100) {
                const bool upper = unit >= 0xC0 && unit <= 0xDE && unit != 0xD7;
                *out++ = char(upper ? unit + 32 : unit);
                continue;
            }
            if (unit >= 0x100) {
                // Full case mapping may change the length: only such names pay for it.
                searchBuffer.resize(start);
                const QString lowered = text.toLower();
                if (!QtPrivate::isLatin1(lowered))
                    return false;
                for (const QChar l : lowered)
                    searchBuffer.push_back(char(l.unicode()));
                return true;
            }
            *out++ = char(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit);
        }
        return true;
    }

    // One row per source, in the order given; `source` is an index into
    // `library`, or -1 - an index into `online`.
    void add(qint32 source, qint32 entry) {
        Row row{.source = source, .entry = entry};
        const auto fill = [&](const auto& game, qint64 date) {
            row.date = date;
            const std::size_t start = searchBuffer.size();
            const QString* const fields[] = {&game.white, &game.black,
                                             game.ecoCode ? &*game.ecoCode : nullptr,
                                             game.ecoName ? &*game.ecoName : nullptr};
            bool narrow = true;
            for (std::size_t f = 0; f < std::size(fields) && narrow; ++f) {
                if (f > 0)
                    searchBuffer.push_back('\0');
                if (fields[f])
                    narrow = appendLowered(*fields[f]);
            }
            if (!narrow) {
                searchBuffer.resize(start);
                QString wide;
                for (std::size_t f = 0; f < std::size(fields); ++f) {
                    if (f > 0)
                        wide += QChar(u'\0');
                    if (fields[f])
                        wide += fields[f]->toLower();
                }
                wideTexts.insert(qint32(rows.size()), wide);
            }
            searchEnds.push_back(qint32(searchBuffer.size()));
        };
        if (source >= 0) {
            const LibraryGame& game = library.at(source);
            fill(game, dateKey(game.date));
        } else {
            const OnlineGame& game = online.at(-1 - source).game;
            fill(game, dateKey(game.endDate));
        }
        rows.push_back(row);
    }

    // As add, for the row `previousRow` of `previous` whose game sits at the
    // same place: its search text is copied when the game's searched texts
    // are those it was made from. `changed` gathers what differs (Field bits).
    void addLike(const Row& previousRow, std::size_t at, const UnifiedRows& previous, unsigned& changed) {
        const qint32 source = previousRow.source;
        const bool same = source >= 0 ? sameSearched(library.at(source), previous.library.at(source), changed)
                                      : sameSearched(online.at(-1 - source).game,
                                                     previous.online.at(-1 - source).game, changed);
        if (!same) {
            add(source, previousRow.entry);
        } else {
            const qint32 start = at == 0 ? 0 : previous.searchEnds[at - 1];
            const qint32 end = previous.searchEnds[at];
            searchBuffer.insert(searchBuffer.end(), previous.searchBuffer.data() + start,
                                previous.searchBuffer.data() + end);
            if (!previous.wideTexts.isEmpty())
                if (const auto wide = previous.wideTexts.constFind(qint32(at));
                    wide != previous.wideTexts.cend())
                    wideTexts.insert(qint32(rows.size()), *wide);
            searchEnds.push_back(qint32(searchBuffer.size()));
            Row row = previousRow;
            const auto& date = source >= 0 ? library.at(source).date : online.at(-1 - source).game.endDate;
            const auto& before =
                source >= 0 ? previous.library.at(source).date : previous.online.at(-1 - source).game.endDate;
            if (!sameDate(date, before))
                row.date = dateKey(date);
            rows.push_back(row);
        }
        if (rows.back().date != previousRow.date)
            changed |= dateField;
    }

    // Copies of one date are alike to the byte: what is not is compared as a date.
    static bool sameDate(const QDateTime& a, const QDateTime& b) {
        return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(QDateTime)) ==
                   0 ||
               a == b;
    }
    static bool sameDate(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
        return a.has_value() == b.has_value() && (!a || sameDate(*a, *b));
    }

    // What an order reads of the games.
    enum Field : unsigned {
        whiteField = 1,
        blackField = 2,
        resultField = 4,
        timeField = 8,
        ecoField = 16,
        dateField = 32,
        addedField = 64,
        tagsField = 128,
    };

    template <class Game> static bool sameSearched(const Game& game, const Game& before, unsigned& changed) {
        const auto sameOptional = [](const std::optional<QString>& a, const std::optional<QString>& b) {
            return a.has_value() == b.has_value() && (!a || sharesText(*a, *b));
        };
        // Shared texts are equal: only the others are compared.
        const auto differs = [](const QString& a, const QString& b) { return !sharesText(a, b) && a != b; };
        const auto differsOptional = [&](const std::optional<QString>& a, const std::optional<QString>& b) {
            return a.has_value() != b.has_value() || (a && differs(*a, *b));
        };
        if (differs(game.white, before.white))
            changed |= whiteField;
        if (differs(game.black, before.black))
            changed |= blackField;
        if (differs(game.result, before.result))
            changed |= resultField;
        if (differsOptional(game.timeControl, before.timeControl))
            changed |= timeField;
        if (differsOptional(game.ecoCode, before.ecoCode))
            changed |= ecoField;
        if constexpr (std::is_same_v<Game, LibraryGame>) {
            if (!sameDate(game.addedAt, before.addedAt))
                changed |= addedField;
            if (game.tagIDs != before.tagIDs)
                changed |= tagsField;
        }
        return sharesText(game.white, before.white) && sharesText(game.black, before.black) &&
               sameOptional(game.ecoCode, before.ecoCode) && sameOptional(game.ecoName, before.ecoName);
    }

    // Same data, not merely equal: a buffer still shared with a live copy cannot
    // change in place, so what was made from it then still holds.
    static bool sharesText(const QString& a, const QString& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    }

    // Marks the rows whose search text holds `query` (lower-cased, without
    // NUL), in one pass over the whole buffer rather than a search per row.
    std::vector<char> rowsContaining(const QString& query, const std::optional<QByteArray>& narrow) const {
        std::vector<char> found(rows.size(), 0);
        for (auto wide = wideTexts.cbegin(); wide != wideTexts.cend(); ++wide)
            found[std::size_t(wide.key())] = wide->contains(query);
        // Text beyond Latin-1 is only in the wide rows.
        if (!narrow)
            return found;
        const QByteArrayMatcher matcher(*narrow);
        const qsizetype size = qsizetype(searchBuffer.size());
        const qsizetype length = narrow->size();
        qsizetype from = 0;
        std::size_t row = 0;
        while ((from = matcher.indexIn(searchBuffer.data(), size, from)) >= 0) {
            while (row < searchEnds.size() && searchEnds[row] <= from)
                ++row;
            if (row == searchEnds.size())
                break;
            // Rows are not separated: a hit running into the next row is none.
            if (from + length <= searchEnds[row]) {
                found[row] = 1;
                from = searchEnds[row];
            } else {
                ++from;
            }
        }
        return found;
    }

    const std::vector<qint32>& monthsInLocalTime() const {
        if (months.size() == rows.size())
            return months;
        months.reserve(rows.size());
        const QTimeZone zone = QTimeZone::systemTimeZone();
        for (const Row& row : rows) {
            if (row.date == undated) {
                months.push_back(undatedMonth);
                continue;
            }
            const QDate local = QDateTime::fromMSecsSinceEpoch(row.date, zone).date();
            months.push_back(qint32(local.year() * 12 + local.month() - 1));
        }
        return months;
    }

    // Each row's time class (-1 for none) and result class: read by their
    // filters only, which are off until the user narrows them.
    const LargeVector<qint8>& timeClassesOfRows() const {
        return classesOfRows(timeClasses, [](const auto& game) { return timeClassOf(game.timeControl); });
    }
    const LargeVector<qint8>& resultClassesOfRows() const {
        return classesOfRows(resultClasses, [](const auto& game) { return resultClassOf(game.result); });
    }
    template <class ClassOf>
    const LargeVector<qint8>& classesOfRows(LargeVector<qint8>& classes, const ClassOf& classOf) const {
        if (classes.size() == rows.size())
            return classes;
        classes.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            classes.push_back(withGame(i, classOf));
        return classes;
    }

    // Each row's tag ids folded; 0 for online rows and rows without tags.
    const std::vector<size_t>& libraryTagHashes() const {
        if (tagHashes.size() == rows.size())
            return tagHashes;
        tagHashes.assign(rows.size(), 0);
        QtPrivate::QHashCombine combine;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!isLocal(i) || libraryGame(i).tagIDs.isEmpty())
                continue;
            size_t h = 1;
            for (const QUuid& id : libraryGame(i).tagIDs)
                h = combine(h, id);
            tagHashes[i] = h;
        }
        return tagHashes;
    }

    // The rows' identities as strings, for the callers that keep them: made
    // once, so that each new order or filter of the rows copies none.
    const std::vector<QString>& idStrings() const {
        if (idTexts.size() == rows.size())
            return idTexts;
        idTexts.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            idTexts.push_back(id(i).toString());
        return idTexts;
    }

    // What the analysis queue knows a game by.
    const std::vector<QString>& sourceIdentifiers() const {
        if (sourceIDs.size() == rows.size())
            return sourceIDs;
        sourceIDs.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // With an address the identity is that address already.
            const bool hasURL = withGame(i, [](const auto& game) { return bool(game.url); });
            if (hasURL)
                sourceIDs.push_back(idStrings()[i]);
            else
                sourceIDs.push_back(isLocal(i) ? json::uuidText(libraryGame(i).id())
                                               : onlineEntry(i).game.id);
        }
        return sourceIDs;
    }

    // Each row's rank among the column's texts, compared as the library's
    // column sort compares them; equal texts share a rank. Distinct texts are
    // few, so only they are normalised and sorted.
    const std::vector<qint32>& ranksOf(LibraryQuery::SortKey key) const {
        std::vector<qint32>& ranks = textRanks[std::size_t(key)];
        if (ranks.size() == rows.size())
            return ranks;
        const auto textOf = [&](std::size_t i) -> QString {
            return withGame(i, [&](const auto& game) -> QString {
                switch (key) {
                case LibraryQuery::SortKey::white:
                    return game.white;
                case LibraryQuery::SortKey::black:
                    return game.black;
                case LibraryQuery::SortKey::result:
                    return game.result;
                case LibraryQuery::SortKey::time:
                    return game.timeControl.value_or(QString());
                case LibraryQuery::SortKey::eco:
                    return game.ecoCode.value_or(QString());
                case LibraryQuery::SortKey::date:
                    break;
                }
                return {};
            });
        };
        QHash<QString, qint32> distinct;
        std::vector<QString> values;
        ranks.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString text = textOf(i);
            auto found = distinct.constFind(text);
            if (found == distinct.constEnd()) {
                found = distinct.insert(text, qint32(values.size()));
                values.push_back(LibraryQuery::detail::sortText(key, text));
            }
            ranks[i] = *found;
        }
        std::vector<qint32> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
            return compareScalars(values[std::size_t(a)], values[std::size_t(b)]) < 0;
        });
        std::vector<qint32> rankOfValue(values.size());
        qint32 rank = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k > 0 &&
                compareScalars(values[std::size_t(order[k - 1])], values[std::size_t(order[k])]) != 0)
                ++rank;
            rankOfValue[std::size_t(order[k])] = rank;
        }
        for (qint32& r : ranks)
            r = rankOfValue[std::size_t(r)];
        return ranks;
    }
};

} // namespace detail

namespace {

using detail::UnifiedRows;
using Order = LargeVector<qint32>;

// The text as a string for a look-up, without copying it: only while `text` lives.
QString rawText(QStringView text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), text.size());
}

// The unit of `text` at `depth` in scalar order, -1 past its end.
int unitAt(QStringView text, qsizetype depth) {
    return depth < text.size() ? int(LibraryQuery::detail::scalarOrderUnit(text[depth].unicode())) : -1;
}

// Sorts entries by their texts in scalar order, equal texts by entry. A
// three-way radix quicksort that skips shared prefixes: addresses share
// long ones, which a comparison sort would read again at every comparison.
template <class TextOf>
void sortIdentities(qint32* first, qint32* last, qsizetype depth, const TextOf& textOf) {
    while (last - first > 1) {
        if (last - first <= 12) {
            std::sort(first, last, [&](qint32 a, qint32 b) {
                const int c = compareScalars(textOf(a).mid(depth), textOf(b).mid(depth));
                return c != 0 ? c < 0 : a < b;
            });
            return;
        }
        // Skip what the whole range shares: addresses of one site agree on
        // their first twenty units or so.
        const QStringView head = textOf(first[0]);
        qsizetype shared = head.size() - depth;
        for (const qint32* i = first + 1; i < last && shared > 0; ++i) {
            const QStringView text = textOf(*i);
            const qsizetype n = std::min(shared, text.size() - depth);
            shared = std::mismatch(head.begin() + depth, head.begin() + depth + std::max<qsizetype>(n, 0),
                                   text.begin() + depth)
                         .first -
                     (head.begin() + depth);
        }
        depth += std::max<qsizetype>(shared, 0);
        const int a = unitAt(head, depth);
        const int b = unitAt(textOf(first[(last - first) / 2]), depth);
        const int c = unitAt(textOf(last[-1]), depth);
        const int pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        qint32* lt = first;
        qint32* gt = last;
        for (qint32* i = first; i < gt;) {
            const int unit = unitAt(textOf(*i), depth);
            if (unit < pivot)
                std::swap(*lt++, *i++);
            else if (unit > pivot)
                std::swap(*i, *--gt);
            else
                ++i;
        }
        sortIdentities(first, lt, depth, textOf);
        sortIdentities(gt, last, depth, textOf);
        if (pivot < 0) {
            // Equal texts: merge order decides.
            std::sort(lt, gt);
            return;
        }
        first = lt;
        last = gt;
        ++depth;
    }
}

bool sharesSource(const std::optional<QUrl>& a, const QString& aPGN, const std::optional<QUrl>& b,
                  const QString& bPGN) {
    if (a.has_value() != b.has_value())
        return false;
    if (a)
        return const_cast<QUrl&>(*a).data_ptr() == const_cast<QUrl&>(*b).data_ptr();
    return UnifiedRows::sharesText(aPGN, bPGN);
}

const QString& pgnOf(const LibraryGame& game) {
    return game.pgn;
}
const QString& pgnOf(const OnlineGameEntry& entry) {
    return entry.game.pgn;
}
const std::optional<QUrl>& urlOf(const LibraryGame& game) {
    return game.url;
}
const std::optional<QUrl>& urlOf(const OnlineGameEntry& entry) {
    return entry.game.url;
}

// Appends the game's identity to `merged`, copied from `previous` when the
// game at the same place there (its entry `previousEntry`) shares its address
// or text: formatting 100,000 addresses is most of a merge, and a library
// change leaves nearly all of them as they were.
template <class Game>
void appendIdentity(UnifiedRows& merged, const Game& game, const UnifiedRows* previous,
                    const QList<Game>* previousGames, std::size_t index, std::size_t previousEntry,
                    const QString* known = nullptr) {
    LargeVector<char16_t>& text = merged.identities->text;
    const auto start = qint32(text.size());
    if (previous && index < std::size_t(previousGames->size()) &&
        previousEntry < previous->identities->entries.size() &&
        sharesSource(urlOf(game), pgnOf(game), urlOf(previousGames->at(qsizetype(index))),
                     pgnOf(previousGames->at(qsizetype(index))))) {
        UnifiedRows::append(text, previous->entryID(previousEntry));
    } else if (known) {
        UnifiedRows::append(text, *known);
    } else {
        UnifiedRows::append(text, LibraryGame::sourceKey(urlOf(game), pgnOf(game)));
    }
    merged.identities->entries.push_back({start, qint32(text.size()) - start});
}

// Every game of `merged` has the identity of the game at its place in
// `previous`: the games changed in place only (an opening classified, a tag),
// and the identities' order, duplicates and ranks are those of `previous`.
bool sameIdentities(const UnifiedRows& merged, const UnifiedRows& previous) {
    if (merged.deduped != previous.deduped || merged.library.size() != previous.library.size() ||
        merged.online.size() != previous.online.size())
        return false;
    for (qsizetype i = 0; i < merged.library.size(); ++i)
        if (!sharesSource(urlOf(merged.library.at(i)), pgnOf(merged.library.at(i)),
                          urlOf(previous.library.at(i)), pgnOf(previous.library.at(i))))
            return false;
    for (qsizetype i = 0; i < merged.online.size(); ++i)
        if (!sharesSource(urlOf(merged.online.at(i)), pgnOf(merged.online.at(i)),
                          urlOf(previous.online.at(i)), pgnOf(previous.online.at(i))))
            return false;
    return true;
}

// The fields an order of the rows reads, as UnifiedRows::Field bits.
unsigned orderFields(const QString& orderKey) {
    using F = UnifiedRows::Field;
    if (orderKey == u"sidebar:joueur")
        return F::whiteField | F::blackField;
    if (orderKey == u"sidebar:recentlyOpened")
        return F::addedField | F::dateField;
    if (orderKey.startsWith(u"sidebar:"))
        return F::dateField;
    const std::pair<LibraryQuery::SortKey, unsigned> columns[] = {
        {LibraryQuery::SortKey::white, F::whiteField},   {LibraryQuery::SortKey::black, F::blackField},
        {LibraryQuery::SortKey::result, F::resultField}, {LibraryQuery::SortKey::time, F::timeField},
        {LibraryQuery::SortKey::eco, F::ecoField},       {LibraryQuery::SortKey::date, F::dateField}};
    for (const auto& [key, field] : columns)
        if (orderKey.startsWith(QStringLiteral("column:") + LibraryQuery::sortKeyText(key) + u':'))
            return field;
    return ~0u;
}

// The rows of `previous` over the games of `merged`, which changed in place:
// nothing is sorted again, the search texts of the games left as they were
// are copied, and the orders that read nothing that changed are kept.
std::shared_ptr<UnifiedRows> remergedInPlace(std::shared_ptr<UnifiedRows> merged,
                                             const UnifiedRows& previous) {
    merged->identities = previous.identities;
    merged->rows.reserve(previous.rows.size());
    merged->searchEnds.reserve(previous.rows.size());
    merged->searchBuffer.reserve(previous.searchBuffer.size() + previous.searchBuffer.size() / 8);
    unsigned changed = 0;
    for (std::size_t i = 0; i < previous.rows.size(); ++i)
        merged->addLike(previous.rows[i], i, previous, changed);
    for (auto it = previous.orders.cbegin(); it != previous.orders.cend(); ++it)
        if ((orderFields(it.key()) & changed) == 0)
            merged->orders.insert(it.key(), it.value());
    if ((changed & UnifiedRows::tagsField) == 0 && previous.tagHashes.size() == previous.rows.size())
        merged->tagHashes = previous.tagHashes;
    // Made of the identities and the addresses, which did not change.
    if (previous.idTexts.size() == previous.rows.size())
        merged->idTexts = previous.idTexts;
    if (previous.sourceIDs.size() == previous.rows.size())
        merged->sourceIDs = previous.sourceIDs;
    merged->items = std::make_unique<UnifiedRows::ItemSlots>(merged->rows.size());
    return merged;
}

// The rows of `library` then `online`, in that order; with `dedupe`, one row
// per identity: the last library game that has it, else the first online one.
// Sorting the identities both finds the duplicates and ranks the rows.
// Letting go of many rows, and of the copy of the games they may be the last
// to hold, takes longer than a frame: the last owner's release of a large
// list is done on a background queue.
void releaseRows(UnifiedRows* rows, SerialExecutor* queue) {
    constexpr std::size_t inline_ = 5000;
    if (!queue || rows->rows.size() < inline_) {
        delete rows;
        return;
    }
    queue->post([held = std::shared_ptr<UnifiedRows>(rows)] {});
}

std::shared_ptr<UnifiedRows> mergedRows(SerialExecutor* releaseQueue, QList<LibraryGame> library,
                                        QList<OnlineGameEntry> online, bool dedupe,
                                        const UnifiedRows* previous = nullptr,
                                        const QList<QString>* libraryKeys = nullptr) {
    using Span = UnifiedRows::Span;
    std::shared_ptr<UnifiedRows> merged(
        new UnifiedRows, [releaseQueue](UnifiedRows* rows) { releaseRows(rows, releaseQueue); });
    merged->library = std::move(library);
    merged->online = std::move(online);
    const std::size_t libraryCount = std::size_t(merged->library.size());
    const std::size_t count = libraryCount + std::size_t(merged->online.size());
    const auto sourceOf = [&](std::size_t entry) {
        return entry < libraryCount ? qint32(entry) : qint32(-1 - qint32(entry - libraryCount));
    };
    merged->deduped = dedupe;
    if (previous && sameIdentities(*merged, *previous))
        return remergedInPlace(std::move(merged), *previous);

    // Addresses run to a few dozen characters.
    UnifiedRows::Identities& identities = *merged->identities;
    identities.text.reserve(count * 64);
    identities.entries.reserve(count);
    // Each entry's text as identity order reads it: its identity, or that in NFC where it differs.
    LargeVector<Span> sortTexts;
    sortTexts.reserve(count);
    const std::size_t previousLibraryCount = previous ? std::size_t(previous->library.size()) : 0;
    const QList<QString>* knownKeys =
        libraryKeys && std::size_t(libraryKeys->size()) == libraryCount ? libraryKeys : nullptr;
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (entry < libraryCount)
            appendIdentity(*merged, merged->library.at(qsizetype(entry)), previous,
                           previous ? &previous->library : nullptr, entry, entry,
                           knownKeys ? &knownKeys->at(qsizetype(entry)) : nullptr);
        else
            appendIdentity(*merged, merged->online.at(qsizetype(entry - libraryCount)), previous,
                           previous ? &previous->online : nullptr, entry - libraryCount,
                           previousLibraryCount + (entry - libraryCount));
        const QStringView id = merged->entryID(entry);
        // Below U+0300 nothing composes: most identities are such addresses
        // and need no normalising.
        if (std::all_of(id.begin(), id.end(), [](QChar c) { return c.unicode() < 0x300; })) {
            sortTexts.push_back(identities.entries.back());
            continue;
        }
        const QString normal = id.toString().normalized(QString::NormalizationForm_C);
        const auto start = qint32(identities.text.size());
        UnifiedRows::append(identities.text, normal);
        sortTexts.push_back({start, qint32(normal.size())});
    }
    const char16_t* const texts = identities.text.data();
    const auto sortText = [&](std::size_t entry) {
        return QStringView(texts + sortTexts[entry].start, sortTexts[entry].size);
    };
    LargeVector<qint32> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0);
    sortIdentities(sorted.data(), sorted.data() + count, 0,
                   [&](qint32 entry) -> QStringView { return sortText(std::size_t(entry)); });

    // Each identity's row sits where the identity first appears; `winner`
    // holds its source there and `rank` its place in identity order.
    constexpr qint32 none = std::numeric_limits<qint32>::min();
    LargeVector<qint32> winner(count, none);
    LargeVector<qint32> rank(count, 0);
    qint32 nextRank = 0;
    for (std::size_t run = 0; run < count;) {
        // A run of canonically equal identities; within it, exact texts in order of first appearance.
        std::size_t end = run + 1;
        while (end < count && sortText(std::size_t(sorted[run])) == sortText(std::size_t(sorted[end])))
            ++end;
        if (end == run + 1) {
            winner[std::size_t(sorted[run])] = sourceOf(std::size_t(sorted[run]));
            rank[std::size_t(sorted[run])] = nextRank++;
            run = end;
            continue;
        }
        std::vector<bool> taken(end - run, false);
        for (std::size_t first = run; first < end; ++first) {
            if (taken[first - run])
                continue;
            const std::size_t head = std::size_t(sorted[first]);
            qint32 lastLocal = head < libraryCount ? qint32(head) : none;
            for (std::size_t other = first + 1; dedupe && other < end; ++other) {
                const std::size_t entry = std::size_t(sorted[other]);
                if (taken[other - run] || merged->entryID(entry) != merged->entryID(head))
                    continue;
                taken[other - run] = true;
                if (entry < libraryCount)
                    lastLocal = qint32(entry);
            }
            winner[head] = lastLocal != none ? lastLocal : sourceOf(head);
            rank[head] = nextRank++;
        }
        run = end;
    }

    merged->rows.reserve(std::size_t(nextRank));
    merged->searchEnds.reserve(std::size_t(nextRank));
    identities.rank.reserve(std::size_t(nextRank));
    // Names and openings run to a hundred characters a game at most, nearly
    // always; what is reserved and never written costs nothing.
    merged->searchBuffer.reserve(std::size_t(nextRank) * 128);
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (winner[entry] == none)
            continue;
        merged->add(winner[entry], qint32(entry));
        identities.rank.push_back(rank[entry]);
    }
    merged->items = std::make_unique<UnifiedRows::ItemSlots>(merged->rows.size());
    return merged;
}

// Rows ordered by a primary key, then by identity; `primary` returns a value
// whose natural order is wanted.
template <class Primary> Order orderBy(const UnifiedRows& merged, Primary&& primary) {
    struct Entry {
        decltype(primary(std::size_t(0))) key;
        qint32 identity;
        qint32 index;
    };
    // Made for each new order and dropped at once: malloc's reused memory suits it better than a fresh
    // mapping.
    std::vector<Entry> entries(merged.rows.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {primary(i), merged.identities->rank[i], qint32(i)};
    // Identity ranks are distinct, so the order is total and any sort is stable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.identity < b.identity;
    });
    Order order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].index;
    return order;
}

Order columnOrder(const UnifiedRows& merged, const LibraryQuery::Sort& sort) {
    // Whatever the direction, ties go to the ascending identity.
    if (sort.key == LibraryQuery::SortKey::date) {
        std::vector<qint64> dates(merged.rows.size());
        for (std::size_t i = 0; i < dates.size(); ++i) {
            // The row's kept date is the column's key, but for a present invalid date.
            if (merged.rows[i].date != undated) {
                dates[i] = merged.rows[i].date;
                continue;
            }
            dates[i] = merged.withGame(i, [&](const auto& game) {
                if constexpr (std::is_same_v<std::decay_t<decltype(game)>, LibraryGame>)
                    return LibraryQuery::detail::sortDate(game.date);
                else
                    return LibraryQuery::detail::sortDate(game.endDate);
            });
        }
        // ~x reverses the order without overflowing at the distant past.
        return orderBy(merged, [&](std::size_t i) { return sort.ascending ? dates[i] : ~dates[i]; });
    }
    const std::vector<qint32>& ranks = merged.ranksOf(sort.key);
    return orderBy(merged, [&](std::size_t i) { return sort.ascending ? ranks[i] : -ranks[i]; });
}

Order sidebarOrder(const UnifiedRows& merged, const QString& sortID) {
    if (sortID == QStringLiteral("joueur")) {
        const std::vector<qint32>& whites = merged.ranksOf(LibraryQuery::SortKey::white);
        const std::vector<qint32>& blacks = merged.ranksOf(LibraryQuery::SortKey::black);
        return orderBy(merged, [&](std::size_t i) { return (qint64(whites[i]) << 32) | quint32(blacks[i]); });
    }
    // Newest first; ~x keeps the undated last.
    if (sortID == QStringLiteral("recentlyOpened")) {
        LargeVector<qint64> added(merged.rows.size());
        for (std::size_t i = 0; i < added.size(); ++i)
            added[i] = merged.withGame(i, [](const auto& game) {
                if constexpr (std::is_same_v<std::decay_t<decltype(game)>, LibraryGame>)
                    return dateKey(game.addedAt);
                else
                    return dateKey(game.endDate);
            });
        return orderBy(merged, [&](std::size_t i) { return ~added[i]; });
    }
    return orderBy(merged, [&](std::size_t i) { return ~merged.rows[i].date; });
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
    return rows_->item(std::size_t((*order_)[std::size_t(index)]));
}

QStringList UnifiedGameList::ids() const {
    if (!order_)
        return {};
    const std::vector<QString>& texts = rows_->idStrings();
    QStringList ids;
    ids.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        ids.push_back(texts[std::size_t((*order_)[std::size_t(i)])]);
    return ids;
}

QString UnifiedGameList::idAt(qsizetype index) const {
    const auto row = std::size_t((*order_)[std::size_t(index)]);
    // One row's identity is read where it lies rather than making every row's.
    if (rows_->idTexts.size() != rows_->rows.size())
        return rows_->id(row).toString();
    return rows_->idTexts[row];
}

bool UnifiedGameList::sameIDsAs(const UnifiedGameList& other) const {
    if (size() != other.size())
        return false;
    if (size() == 0 || isSameAs(other))
        return true;
    // Rows that share their identities have the same one at each place.
    if (rows_->identities == other.rows_->identities &&
        std::equal(order_->begin(), order_->end(), other.order_->begin()))
        return true;
    for (qsizetype i = 0; i < size(); ++i)
        if (rows_->id(std::size_t((*order_)[std::size_t(i)])) !=
            other.rows_->id(std::size_t((*other.order_)[std::size_t(i)])))
            return false;
    return true;
}

std::optional<qsizetype> UnifiedGameList::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < size(); ++i)
        if (rows_->id(std::size_t((*order_)[std::size_t(i)])) == id)
            return i;
    return std::nullopt;
}

QList<UnifiedGameItem> UnifiedGameList::itemsWithIDs(const QSet<QString>& ids) const {
    QList<UnifiedGameItem> items;
    if (ids.isEmpty())
        return items;
    for (qsizetype i = 0; i < size() && items.size() < ids.size(); ++i) {
        const auto row = std::size_t((*order_)[std::size_t(i)]);
        if (ids.contains(rawText(rows_->id(row))))
            items.push_back(rows_->item(row));
    }
    return items;
}

size_t UnifiedGameList::libraryTagsHash() const {
    if (!order_)
        return 0;
    const std::vector<size_t>& rowHashes = rows_->libraryTagHashes();
    QtPrivate::QHashCombine combine;
    size_t h = 0;
    for (const qint32 index : *order_)
        if (const size_t row = rowHashes[std::size_t(index)])
            h = combine(h, row);
    return h;
}

QList<UnifiedGameItem> UnifiedGameList::toList() const {
    QList<UnifiedGameItem> items;
    items.reserve(size());
    for (const UnifiedGameItem& item : *this)
        items.push_back(item);
    return items;
}

UnifiedGameList UnifiedGameList::filtered(const std::function<bool(const RowRef&)>& keep) const {
    if (!order_)
        return {};
    auto kept = std::make_shared<LargeVector<qint32>>();
    qsizetype position = 0;
    forEachRow(0, size(), [&](const RowRef& row) {
        if (keep(row))
            kept->push_back((*order_)[std::size_t(position)]);
        ++position;
    });
    return UnifiedGameList(rows_, std::move(kept));
}

void UnifiedGameList::forEachRow(qsizetype from, qsizetype to,
                                 const std::function<void(const RowRef&)>& visit) const {
    if (!order_)
        return;
    const std::vector<QString>& sourceIDs = rows_->sourceIdentifiers();
    for (qsizetype k = std::max<qsizetype>(from, 0); k < std::min(to, size()); ++k) {
        const auto i = std::size_t((*order_)[std::size_t(k)]);
        const bool local = rows_->isLocal(i);
        visit(RowRef{.library = local ? &rows_->libraryGame(i) : nullptr,
                     .online = local ? nullptr : &rows_->onlineEntry(i),
                     .sourceIdentifier = sourceIDs[i]});
    }
}

UnifiedGameList UnifiedGameList::first(qsizetype count) const {
    if (count >= size())
        return *this;
    return UnifiedGameList(rows_, std::make_shared<const LargeVector<qint32>>(
                                      order_->begin(), order_->begin() + std::max<qsizetype>(count, 0)));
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

AllGamesBrowserViewModel::AllGamesBrowserViewModel(SerialExecutor* releaseQueue, QObject* parent)
    : QObject(parent), releaseQueue_(releaseQueue), unifiedSlot_(std::make_unique<Slot>()),
      corpusSlot_(std::make_unique<Slot>()) {}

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
    // A reload that brings no online game again leaves the rows as they were.
    UnifiedCacheKey key{.libraryRevision = libraryRevision,
                        .onlineRevision = onlineGames_.isEmpty() ? 0 : onlineRevision_,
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
        const QList<QString>* keys = key.includeLocal && sourceKeysOf_ ? sourceKeysOf_(games) : nullptr;
        slot.rows = mergedRows(releaseQueue_, key.includeLocal ? games : QList<LibraryGame>(),
                               key.includeOnline ? onlineGames_ : QList<OnlineGameEntry>(), true,
                               slot.rows.get(), keys);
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
        const LargeVector<qint8>* timeClasses = byTimeClass ? &merged.timeClassesOfRows() : nullptr;
        const LargeVector<qint8>* resultClasses = byResult ? &merged.resultClassesOfRows() : nullptr;
        const std::vector<qint32>* months = key.selectedMonth ? &merged.monthsInLocalTime() : nullptr;
        const std::vector<QString>* sourceIDs =
            key.showOnlyInAnalysisQueue ? &merged.sourceIdentifiers() : nullptr;
        const qint32 wantedMonth =
            key.selectedMonth ? qint32(key.selectedMonth->year * 12 + key.selectedMonth->month - 1) : 0;
        auto filtered = std::make_shared<Order>();
        filtered->reserve(sorted->size());
        for (const qint32 index : *sorted) {
            const UnifiedRows::Row& row = merged.rows[std::size_t(index)];
            if (timeClasses) {
                const qint8 timeClass = (*timeClasses)[std::size_t(index)];
                if (timeClass >= 0 && !timeClassKept[std::size_t(timeClass)])
                    continue;
            }
            if (resultClasses) {
                const qint8 resultClass = (*resultClasses)[std::size_t(index)];
                if ((resultClass == draw && !drawKept) || (resultClass == decisive && !decisiveKept))
                    continue;
            }
            if (key.showOnlyNonImported &&
                (row.source >= 0 || importedKeys.contains(rawText(merged.id(std::size_t(index))))))
                continue;
            if (sourceIDs && !queued.contains((*sourceIDs)[std::size_t(index)]))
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
    // A fresh query of a few letters over most rows: one scan of the whole
    // buffer, which skips ahead, beats a search per row; a letter or two is
    // found early in most rows, and a search per row then stops sooner.
    const bool wholeScan =
        joined && query.size() >= 3 && source == slot.filtered && source->size() * 4 >= merged.rows.size();
    const std::optional<QByteArray> narrowQuery =
        QtPrivate::isLatin1(query) ? std::optional<QByteArray>(query.toLatin1()) : std::nullopt;
    const std::vector<char> scanned =
        wholeScan ? merged.rowsContaining(query, narrowQuery) : std::vector<char>();
    for (const qint32 index : *source) {
        bool found = false;
        if (wholeScan) {
            found = scanned[std::size_t(index)];
        } else if (joined) {
            found = merged.rowContains(std::size_t(index), query, narrowQuery);
        } else {
            found = merged.withGame(std::size_t(index), [&](const auto& game) {
                return game.white.toLower().contains(query) || game.black.toLower().contains(query) ||
                       game.ecoCode.value_or(QString()).toLower().contains(query) ||
                       game.ecoName.value_or(QString()).toLower().contains(query);
            });
        }
        if (found)
            searched->push_back(index);
    }
    slot.query = query;
    slot.searched = std::move(searched);
    return UnifiedGameList(slot.rows, slot.searched);
}

QList<UnifiedGameItem> AllGamesBrowserViewModel::sortedForSidebar(const QList<UnifiedGameItem>& items) const {
    QList<LibraryGame> library;
    QList<OnlineGameEntry> online;
    for (const UnifiedGameItem& item : items) {
        if (const LibraryGame* game = item.libraryGame())
            library.push_back(*game);
        else
            online.push_back({*item.onlineGame(), item.accountUsername()});
    }
    const std::shared_ptr<const UnifiedRows> rows =
        mergedRows(releaseQueue_, std::move(library), std::move(online), false);
    QList<UnifiedGameItem> sorted;
    sorted.reserve(items.size());
    for (const qint32 index : sidebarOrder(*rows, effectiveSidebarOrder(sidebarSortID_)))
        sorted.push_back(rows->item(std::size_t(index)));
    return sorted;
}

size_t qHash(const AllGamesBrowserViewModel::MonthCacheKey& key, size_t seed) {
    return qHashMulti(seed, key.platform, key.username, key.year, key.month);
}

} // namespace corvane
