#include "core/positions/PositionQuery.h"

#include "core/positions/PositionKey.h"

#include <QStringList>

namespace corvane {

namespace {

bool hasFenShape(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 4)
        return false;
    if (fields[1] != QLatin1String("w") && fields[1] != QLatin1String("b"))
        return false;
    const QStringList ranks = fields[0].split(QLatin1Char('/'));
    if (ranks.size() != 8)
        return false;
    for (const QString& rank : ranks) {
        int squares = 0;
        for (QChar c : rank) {
            if (c >= QLatin1Char('1') && c <= QLatin1Char('8'))
                squares += c.digitValue();
            else if (QStringLiteral("pnbrqkPNBRQK").contains(c))
                squares += 1;
            else
                return false;
        }
        if (squares != 8)
            return false;
    }
    return true;
}

} // namespace

PositionQuery::PositionQuery(const QString& text)
    : fen(text), key(PositionKey::hex(PositionKey::zobrist(text))), canonicalFEN(PositionKey::fen4(text)) {}

std::optional<PositionQuery> PositionQuery::restored(const std::optional<QString>& stored) {
    if (!stored)
        return std::nullopt;
    const QString trimmed = stored->trimmed();
    if (!hasFenShape(trimmed))
        return std::nullopt;
    return PositionQuery(trimmed);
}

} // namespace corvane
