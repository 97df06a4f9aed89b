/*
 * Formats an engine line's score for display and converts the line to and from JSON. Scores are
 * kept from the view of the side to move, so evalText flips them for Black while winPercent and
 * plainEvalText leave them as they are. A mate distance takes precedence over centipawns.
 */
#include "core/model/EngineLine.h"

#include "core/util/JsonCoding.h"
#include "core/util/WinPercent.h"

#include <QJsonArray>

#include <cstdlib>

namespace corvane {

double EngineLine::winPercent() const {
    return WinPercent::fromScore(evalCentipawns, evalMate).value_or(50.0);
}

QString EngineLine::evalText(bool whiteToMove) const {
    if (evalMate) {
        // Widened before the sign change, because negating the lowest int would overflow.
        const long long mate = whiteToMove ? *evalMate : -static_cast<long long>(*evalMate);
        if (mate >= 1)
            return QStringLiteral("M%1").arg(mate);
        return QStringLiteral("-M%1").arg(std::llabs(mate));
    }
    if (evalCentipawns) {
        // With Black to move, a score of -35 becomes 0.35 and prints as "+0.35", good for White.
        const double pawns = (whiteToMove ? *evalCentipawns : -*evalCentipawns) / 100.0;
        // asprintf formats without the locale, so the decimal point stays a point.
        if (pawns < 0)
            return QString::asprintf("%.2f", pawns);
        return QString::asprintf("+%.2f", pawns);
    }
    return QStringLiteral("0.0");
}

// Passing true skips the flip, so the text keeps the view of the side to move.
QString EngineLine::plainEvalText() const {
    return evalText(true);
}

// "moves" is written even when empty, because fromJson rejects an object without it.
QJsonObject EngineLine::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("moves"), QJsonArray::fromStringList(moves));
    if (evalCentipawns)
        object.insert(QStringLiteral("evalCentipawns"), *evalCentipawns);
    if (evalMate)
        object.insert(QStringLiteral("evalMate"), *evalMate);
    return object;
}

std::optional<EngineLine> EngineLine::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    EngineLine line;
    const auto moves = json::requiredStrings(object, QStringLiteral("moves"));
    if (!moves)
        return std::nullopt;
    line.moves = *moves;
    // A score that fails to decode rejects the whole line instead of leaving it without a score.
    if (!json::optionalDouble(object, QStringLiteral("evalCentipawns"), line.evalCentipawns) ||
        !json::optionalInt(object, QStringLiteral("evalMate"), line.evalMate))
        return std::nullopt;
    return line;
}

} // namespace corvane
