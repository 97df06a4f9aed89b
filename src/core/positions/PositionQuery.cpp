/*
 * Builds position searches, converts them to and from JSON, limits how many results are shown, and
 * revives a remembered search. A query made from text gets its key and canonical FEN from
 * PositionKey::canonical, while one read from JSON takes all three fields as stored. restore runs
 * isPlausibleBoard first, because the constructor itself takes any text.
 */
#include "core/positions/PositionQuery.h"

#include "core/positions/PositionKey.h"
#include "core/util/JsonCoding.h"

#include <QStringList>

#include <algorithm>

namespace corvane {

PositionQuery::PositionQuery(const QString& text) : fen(text) {
    const auto canonical = PositionKey::canonical(text);
    key = PositionKey::hex(canonical.zobrist);
    canonicalFEN = canonical.fen4;
}

QJsonObject PositionQuery::toJson() const {
    return QJsonObject{
        {QStringLiteral("fen"), fen},
        {QStringLiteral("key"), key},
        {QStringLiteral("canonicalFEN"), canonicalFEN},
    };
}

std::optional<PositionQuery> PositionQuery::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto fen = json::requiredString(object, QStringLiteral("fen"));
    const auto key = json::requiredString(object, QStringLiteral("key"));
    const auto canonical = json::requiredString(object, QStringLiteral("canonicalFEN"));
    // toObject gives an empty object for any other kind of value, so the reads above can run
    // before this test.
    if (!value.isObject() || !fen || !key || !canonical)
        return std::nullopt;
    PositionQuery query;
    query.fen = *fen;
    query.key = *key;
    query.canonicalFEN = *canonical;
    return query;
}

namespace PositionSearchLimits {

Plan plan(qint64 total, qint64 limit) {
    // Both numbers are floored at zero: 1200 results with a limit of 500 show 500. A negative
    // limit shows none here, whereas capped reads it as no limit.
    return Plan{total, std::min(std::max<qint64>(limit, 0), std::max<qint64>(total, 0))};
}

bool isFrequent(qint64 count) {
    return count >= frequentThreshold;
}

} // namespace PositionSearchLimits

namespace PositionSearchMemory {

std::optional<PositionQuery> restore(const QString& stored) {
    const QString text = stored.trimmed();
    if (!isPlausibleBoard(text))
        return std::nullopt;
    return PositionQuery(text);
}

bool isPlausibleBoard(const QString& fen) {
    const QStringList fields = fen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 4 || (fields[1] != QLatin1String("w") && fields[1] != QLatin1String("b")))
        return false;
    // Empty parts are kept, so a doubled slash yields an empty rank, which fails one of the two
    // counts below.
    const QStringList ranks = fields[0].split(QLatin1Char('/'));
    if (ranks.size() != 8)
        return false;
    int whiteKings = 0;
    int blackKings = 0;
    for (const QString& rank : ranks) {
        int squares = 0;
        for (const QChar c : rank) {
            // A digit stands for that many empty squares: 4P3 counts 4 + 1 + 3 = 8. The digits 0
            // and 9 are refused.
            if (c >= QLatin1Char('1') && c <= QLatin1Char('8'))
                squares += c.digitValue();
            else if (QStringLiteral("pnbrqkPNBRQK").contains(c))
                ++squares;
            else
                return false;
            whiteKings += c == QLatin1Char('K');
            blackKings += c == QLatin1Char('k');
        }
        if (squares != 8)
            return false;
    }
    return whiteKings == 1 && blackKings == 1;
}

} // namespace PositionSearchMemory

} // namespace corvane
