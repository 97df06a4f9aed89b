#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// A search for the games and studies that reach a position. Two queries are
// the same when their keys are, whatever the move counters or spacing.
struct PositionQuery {
    QString fen;          // as the search was made
    QString key;          // Zobrist key, 16 lower-case hexadecimal digits
    QString canonicalFEN; // the four FEN fields that matter

    // Never fails: text that is no FEN is keyed by its fallback hash.
    explicit PositionQuery(const QString& fen);

    // "fen", "key" and "canonicalFEN", all required.
    QJsonObject toJson() const;
    static std::optional<PositionQuery> fromJson(const QJsonValue& value);

    friend bool operator==(const PositionQuery& a, const PositionQuery& b) { return a.key == b.key; }

  private:
    PositionQuery() = default;
};

inline size_t qHash(const PositionQuery& query, size_t seed = 0) {
    return qHash(query.key, seed);
}

// How many results of a position search are shown.
namespace PositionSearchLimits {

inline constexpr qint64 maxShown = 500;
inline constexpr qint64 frequentThreshold = 200;

struct Plan {
    qint64 total = 0;
    qint64 shown = 0;

    bool isTruncated() const { return shown < total; }
    bool operator==(const Plan&) const = default;
};

Plan plan(qint64 total, qint64 limit);
bool isFrequent(qint64 count);

// The first `limit` elements; the whole list for a negative limit.
template <typename T> QList<T> capped(const QList<T>& list, qint64 limit) {
    if (limit < 0 || limit >= list.size())
        return list;
    return list.first(limit);
}

} // namespace PositionSearchLimits

// The last position search, remembered across launches.
namespace PositionSearchMemory {

// The active search's FEN, or the empty text.
inline const QString queryKey = QStringLiteral("parties.recherchePosition");
// Whether the position search was the browser's current place.
inline const QString placeKey = QStringLiteral("parties.recherchePositionLieu");

// Nothing unless the stored text, trimmed, is a plausible board.
std::optional<PositionQuery> restore(const QString& stored);

// Eight ranks of eight squares, one king of each colour, "w" or "b" to move;
// the castling and en-passant fields are not examined.
bool isPlausibleBoard(const QString& fen);

} // namespace PositionSearchMemory

} // namespace corvane
