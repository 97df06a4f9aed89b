#pragma once

#include "core/library/SmartFolderCriteria.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <concepts>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {

// Which games a filter shows and in which order a games table lists them.
// Results are judged from the side of the player named in the criteria, or
// else of the user, described by the user's own account names (trimmed and
// lower-cased by the caller).
namespace LibraryQuery {

enum class SortKey { white, black, result, time, eco, date };

inline constexpr SortKey allSortKeys[] = {SortKey::white, SortKey::black, SortKey::result,
                                          SortKey::time,  SortKey::eco,   SortKey::date};

QString sortKeyText(SortKey key);
std::optional<SortKey> sortKeyFromText(const QString& text);

struct Sort {
    SortKey key = SortKey::date;
    bool ascending = true;
    bool operator==(const Sort&) const = default;
};

template <typename Row>
concept SortableRow = requires(const Row& row) {
    { row.rowID() } -> std::convertible_to<QString>;
    { row.white() } -> std::convertible_to<QString>;
    { row.black() } -> std::convertible_to<QString>;
    { row.result() } -> std::convertible_to<QString>;
    { row.timeControl() } -> std::convertible_to<std::optional<QString>>;
    { row.ecoCode() } -> std::convertible_to<std::optional<QString>>;
    { row.date() } -> std::convertible_to<std::optional<QDateTime>>;
};

struct MatchSubject {
    QString white;
    QString black;
    QString result;
    std::optional<QDateTime> date;
    std::optional<QString> ecoCode;
    std::optional<QString> ecoName;
    std::optional<QString> timeControl;
    // The class an online source gives; library games derive it from the time control.
    std::optional<QString> timeClass;
    std::optional<QUrl> url;
    // Absent when the caller knows no tags for the game.
    std::optional<QSet<QUuid>> tagIDs;
    bool isAnalyzed = false;
    // searchKey() of the subject, when the caller keeps it; built on each match otherwise.
    std::optional<QString> searchKey{};
};

// The lower-cased text a search looks in: the players, the opening and the address.
QString searchKey(const QString& white, const QString& black, const std::optional<QString>& ecoCode,
                  const std::optional<QString>& ecoName, const std::optional<QUrl>& url);
// The criteria's search text in the form searchKey() is matched with; empty when it searches nothing.
QString searchNeedle(const SmartFolderCriteria& criteria);

bool matches(const MatchSubject& subject, const SmartFolderCriteria& criteria, const QSet<QString>& handles);
// "win", "loss", "draw" or "ongoing".
QString normalizedResult(const QString& result, const QString& white, const QString& black,
                         const SmartFolderCriteria& criteria, const QSet<QString>& handles);
bool playerIsWhite(const QString& white, const QString& black, const SmartFolderCriteria& criteria,
                   const QSet<QString>& handles);
// "bullet", "blitz", "rapid", "classical", or none.
std::optional<QString> timeClass(const std::optional<QString>& timeControl);

namespace detail {

// The compared value of one row, made comparable once before sorting.
struct SortEntry {
    QString text;
    qint64 date = std::numeric_limits<qint64>::min();
    QString rowID;
};

QString sortText(SortKey key, const QString& text);
// A UTF-16 unit remapped so that comparing units compares scalar values:
// surrogates (scalars past U+FFFF) move above U+E000…U+FFFF.
inline constexpr char16_t scalarOrderUnit(char16_t unit) {
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}
// Texts ordered by Unicode scalar value, not by UTF-16 unit.
int compareScalars(QStringView a, QStringView b);
qint64 sortDate(const std::optional<QDateTime>& date);
// Positions of the entries in sort order.
std::vector<qsizetype> sortOrder(std::vector<SortEntry>& entries, const Sort& sort);

} // namespace detail

// A sorted copy; ties fall back to ascending row identity whatever the direction.
template <typename Container>
requires SortableRow<typename Container::value_type> Container sorted(const Container& rows,
                                                                      const Sort& sort) {
    std::vector<detail::SortEntry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) {
        detail::SortEntry entry;
        switch (sort.key) {
        case SortKey::white:
            entry.text = detail::sortText(sort.key, row.white());
            break;
        case SortKey::black:
            entry.text = detail::sortText(sort.key, row.black());
            break;
        case SortKey::result:
            entry.text = detail::sortText(sort.key, row.result());
            break;
        case SortKey::time:
            entry.text = detail::sortText(sort.key, row.timeControl().value_or(QString()));
            break;
        case SortKey::eco:
            entry.text = detail::sortText(sort.key, row.ecoCode().value_or(QString()));
            break;
        case SortKey::date:
            entry.date = detail::sortDate(row.date());
            break;
        }
        entry.rowID = row.rowID();
        entries.push_back(std::move(entry));
    }
    const auto order = detail::sortOrder(entries, sort);
    Container result;
    result.reserve(rows.size());
    for (const qsizetype index : order)
        result.push_back(rows[index]);
    return result;
}

} // namespace LibraryQuery

} // namespace corvane
