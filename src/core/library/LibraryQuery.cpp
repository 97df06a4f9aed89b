/*
 * Decides which games a set of criteria lets through and in which order rows stand. matches runs
 * the filters one after another and stops at the first that fails; the result filter depends on
 * the side the player had, which playerIsWhite works out from the criteria or the handles.
 * Searched text is lowered and composed on both sides, so searchKey and searchNeedle must keep the
 * same preparation. For sorting, sortText and sortDate give comparable values, and
 * detail::sortOrder turns a list of entries into positions. Nothing here keeps state between
 * calls.
 */
#include "core/library/LibraryQuery.h"

#include "core/util/JsonCoding.h"
#include "core/util/TextTrimming.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace corvane::LibraryQuery {

namespace {

// The day depends on the time zone of the machine: 23:30 UTC on 4 May is already 5 May at UTC+1.
QDate localDay(const QDateTime& when) {
    return when.toLocalTime().date();
}

// Trims spaces, tabs and the other Unicode space separators, never line breaks.
QString trimmed(const QString& text) {
    return text::trimmedWhere(text,
                              [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

// Canonically equivalent texts become equal once composed. Below U+0300 every
// text is already composed, which spares the common case a copy.
QString comparable(const QString& text) {
    const bool composed =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    return composed ? text : text.normalized(QString::NormalizationForm_C);
}

// Composing comes last so that the result is composed whatever lowering did: E followed by U+0301
// ends as the single character U+00E9.
QString lowered(const QString& text) {
    return comparable(text.toLower());
}

// Case counts here, so callers lower both texts first. They also keep out an empty needle, which
// any text contains.
bool contains(const QString& haystack, const QString& needle) {
    return comparable(haystack).contains(comparable(needle));
}

// Digits are checked one by one because toLongLong also accepts surrounding spaces and a plus
// sign. Empty text, a lone minus and a value beyond 64 bits give nothing.
std::optional<qint64> readInteger(const QString& text) {
    qsizetype i = 0;
    if (text.startsWith(u'-'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isSet(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

QString sortKeyText(SortKey key) {
    switch (key) {
    case SortKey::white:
        return QStringLiteral("white");
    case SortKey::black:
        return QStringLiteral("black");
    case SortKey::result:
        return QStringLiteral("result");
    case SortKey::time:
        return QStringLiteral("time");
    case SortKey::eco:
        return QStringLiteral("eco");
    case SortKey::date:
        return QStringLiteral("date");
    }
    return {};
}

std::optional<SortKey> sortKeyFromText(const QString& text) {
    for (const SortKey key : allSortKeys)
        if (sortKeyText(key) == text)
            return key;
    return std::nullopt;
}

// Only the part before the plus counts: "180+2" gives 180, which is not below 180, so blitz; "600"
// is rapid. A first part that is not a whole number, such as "1/86400", has no class.
std::optional<QString> timeClass(const std::optional<QString>& timeControl) {
    if (!timeControl)
        return std::nullopt;
    const QStringList pieces = timeControl->split(u'+', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const auto seconds = readInteger(pieces.first());
    if (!seconds)
        return std::nullopt;
    if (*seconds < 180)
        return QStringLiteral("bullet");
    if (*seconds < 480)
        return QStringLiteral("blitz");
    if (*seconds < 1500)
        return QStringLiteral("rapid");
    return QStringLiteral("classical");
}

// The first rule that applies decides: a colour given along with a player name, then the name
// found in White, then in Black, and White if neither. The handles count only when no name is
// given; they must be lower case, since the lowered names are looked up whole.
bool playerIsWhite(const QString& white, const QString& black, const SmartFolderCriteria& criteria,
                   const QSet<QString>& handles) {
    const QString player = criteria.playerName ? trimmed(*criteria.playerName) : QString();
    if (!player.isEmpty()) {
        if (criteria.playerColor == QStringLiteral("white"))
            return true;
        if (criteria.playerColor == QStringLiteral("black"))
            return false;
        const QString needle = player.toLower();
        if (contains(white.toLower(), needle))
            return true;
        if (contains(black.toLower(), needle))
            return false;
        return true;
    }
    if (handles.contains(white.toLower()))
        return true;
    if (handles.contains(black.toLower()))
        return false;
    return true;
}

QString normalizedResult(const QString& result, const QString& white, const QString& black,
                         const SmartFolderCriteria& criteria, const QSet<QString>& handles) {
    if (result == u"1-0" || result == u"0-1") {
        const bool whiteWon = result == u"1-0";
        // Two answers are compared: for 0-1 whiteWon is false, and with the player on Black
        // playerIsWhite is false too, so equal means a win.
        return whiteWon == playerIsWhite(white, black, criteria, handles) ? QStringLiteral("win")
                                                                          : QStringLiteral("loss");
    }
    if (result == u"1/2-1/2")
        return QStringLiteral("draw");
    return QStringLiteral("ongoing");
}

QString searchKey(const QString& white, const QString& black, const std::optional<QString>& ecoCode,
                  const std::optional<QString>& ecoName, const std::optional<QUrl>& url) {
    const QString address = url ? json::urlText(*url) : QString();
    QString haystack;
    haystack.reserve(white.size() + black.size() + address.size() + 64);
    haystack.append(white).append(u' ').append(black).append(u' ');
    if (ecoCode)
        haystack.append(*ecoCode);
    haystack.append(u' ');
    if (ecoName)
        haystack.append(*ecoName);
    haystack.append(u' ').append(address);
    QString key = lowered(haystack);
    key.squeeze();
    return key;
}

QString searchNeedle(const SmartFolderCriteria& criteria) {
    return criteria.searchText ? lowered(trimmed(*criteria.searchText)) : QString();
}

bool matches(const MatchSubject& subject, const SmartFolderCriteria& criteria, const QSet<QString>& handles) {
    // Criteria left empty filter nothing. A game without an ECO code fails as soon as codes are
    // asked for, whereas one without a date passes both bounds below.
    if (!criteria.ecoCodes.isEmpty() && (!subject.ecoCode || !criteria.ecoCodes.contains(*subject.ecoCode)))
        return false;
    // The bounds keep the time of day they were picked at, but games are
    // dated by day: a game of the bound's own day is inside.
    if (criteria.dateFrom && subject.date && localDay(*subject.date) < localDay(*criteria.dateFrom))
        return false;
    if (criteria.dateTo && subject.date && localDay(*subject.date) > localDay(*criteria.dateTo))
        return false;
    if (!criteria.results.isEmpty() && !criteria.results.contains(normalizedResult(
                                           subject.result, subject.white, subject.black, criteria, handles)))
        return false;
    if (!criteria.timeClasses.isEmpty()) {
        // A class supplied with the subject spares parsing the time control again. A game with no
        // class fails this filter.
        const auto cls = subject.timeClass ? subject.timeClass : timeClass(subject.timeControl);
        if (!cls || !criteria.timeClasses.contains(*cls))
            return false;
    }
    if (isSet(criteria.opponentContains) &&
        !contains((subject.white + u' ' + subject.black).toLower(), criteria.opponentContains->toLower()))
        return false;
    if (!criteria.requiredTagIDs.isEmpty()) {
        if (!subject.tagIDs)
            return false;
        for (const auto& tag : criteria.requiredTagIDs)
            if (!subject.tagIDs->contains(tag))
                return false;
    }
    if (criteria.analyzedOnly && !subject.isAnalyzed)
        return false;
    if (criteria.searchText) {
        const QString needle = searchNeedle(criteria);
        // Blank search text trims to nothing and filters nothing. A key supplied by the subject
        // must be prepared as in searchKey, or the lowered needle could miss it.
        if (!needle.isEmpty()) {
            const QString key = subject.searchKey ? *subject.searchKey
                                                  : searchKey(subject.white, subject.black, subject.ecoCode,
                                                              subject.ecoName, subject.url);
            if (!key.contains(needle))
                return false;
        }
    }
    if (criteria.playerName) {
        const QString player = trimmed(*criteria.playerName);
        if (!player.isEmpty()) {
            const QString needle = player.toLower();
            // With the colour "black" only Black is searched, with "white" only White; otherwise
            // either name will do.
            const bool inWhite =
                criteria.playerColor != QStringLiteral("black") && contains(subject.white.toLower(), needle);
            const bool inBlack =
                criteria.playerColor != QStringLiteral("white") && contains(subject.black.toLower(), needle);
            if (!inWhite && !inBlack)
                return false;
        }
    }
    return true;
}

namespace detail {

// UTF-16 units compared so that the result follows Unicode scalar values:
// surrogates move above the rest of the basic plane.
int compareScalars(QStringView a, QStringView b) {
    const auto* pa = a.utf16();
    const auto* pb = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    const auto [ia, ib] = std::mismatch(pa, pa + n, pb);
    // The first differing unit decides: 0xd83d, the start of a character beyond the basic plane,
    // is below 0xff5e as a number but must come after it.
    if (ia != pa + n)
        return scalarOrderUnit(*ia) < scalarOrderUnit(*ib) ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QString sortText(SortKey key, const QString& text) {
    return key == SortKey::white || key == SortKey::black ? lowered(text) : comparable(text);
}

// Undated games therefore come first in ascending order and last in descending order.
qint64 sortDate(const std::optional<QDateTime>& date) {
    // Absent sorts as the distant past.
    return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Returns positions and leaves the entries in place, except that their rowID is composed: dates
// 30, 10, 20 give {1, 2, 0} ascending and {0, 2, 1} descending.
std::vector<qsizetype> sortOrder(std::vector<SortEntry>& entries, const Sort& sort) {
    for (auto& entry : entries)
        entry.rowID = comparable(entry.rowID);
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    const bool byDate = sort.key == SortKey::date;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const SortEntry& a = entries[size_t(x)];
        const SortEntry& b = entries[size_t(y)];
        const int c =
            byDate ? (a.date < b.date ? -1 : (a.date > b.date ? 1 : 0)) : compareScalars(a.text, b.text);
        // Equal keys fall back to rowID, ascending in both directions, so the order does not
        // depend on the input order as long as the ids differ.
        if (c == 0)
            return compareScalars(a.rowID, b.rowID) < 0;
        return sort.ascending ? c < 0 : c > 0;
    });
    return order;
}

} // namespace detail

} // namespace corvane::LibraryQuery
