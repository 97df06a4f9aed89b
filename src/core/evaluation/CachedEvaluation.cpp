#include "core/evaluation/CachedEvaluation.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace corvane {

namespace {

std::optional<int> intValue(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// Missing and null both read as absent; anything else must be of the right kind.
bool isAbsent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

} // namespace

double CachedEvaluation::now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

std::optional<QJsonObject> CachedEvaluation::toJson() const {
    if (!std::isfinite(timestamp))
        return std::nullopt;
    QJsonArray lineArray;
    for (const CachedLine& line : lines) {
        QJsonObject object;
        if (line.evalCentipawns) {
            if (!std::isfinite(*line.evalCentipawns))
                return std::nullopt;
            object.insert(QStringLiteral("evalCentipawns"), *line.evalCentipawns);
        }
        if (line.evalMate)
            object.insert(QStringLiteral("evalMate"), *line.evalMate);
        object.insert(QStringLiteral("movesLAN"), QJsonArray::fromStringList(line.movesLAN));
        lineArray.append(object);
    }
    QJsonObject object;
    object.insert(QStringLiteral("fenKey"), fenKey);
    object.insert(QStringLiteral("depth"), depth);
    object.insert(QStringLiteral("multiPV"), multiPV);
    object.insert(QStringLiteral("lines"), lineArray);
    object.insert(QStringLiteral("timestamp"), timestamp);
    object.insert(QStringLiteral("engineVersion"), engineVersion);
    return object;
}

std::optional<CachedEvaluation> CachedEvaluation::fromJson(const QJsonObject& object) {
    const QJsonValue fenKey = object.value(QStringLiteral("fenKey"));
    const auto depth = intValue(object.value(QStringLiteral("depth")));
    const auto multiPV = intValue(object.value(QStringLiteral("multiPV")));
    const QJsonValue lines = object.value(QStringLiteral("lines"));
    const QJsonValue timestamp = object.value(QStringLiteral("timestamp"));
    const QJsonValue engineVersion = object.value(QStringLiteral("engineVersion"));
    if (!fenKey.isString() || !depth || !multiPV || !lines.isArray() || !timestamp.isDouble() ||
        !engineVersion.isString())
        return std::nullopt;

    CachedEvaluation evaluation;
    evaluation.fenKey = fenKey.toString();
    evaluation.depth = *depth;
    evaluation.multiPV = *multiPV;
    evaluation.timestamp = timestamp.toDouble();
    evaluation.engineVersion = engineVersion.toString();
    for (const QJsonValue& lineValue : lines.toArray()) {
        if (!lineValue.isObject())
            return std::nullopt;
        const QJsonObject lineObject = lineValue.toObject();
        CachedLine line;
        const QJsonValue centipawns = lineObject.value(QStringLiteral("evalCentipawns"));
        if (!isAbsent(centipawns)) {
            if (!centipawns.isDouble())
                return std::nullopt;
            line.evalCentipawns = centipawns.toDouble();
        }
        const QJsonValue mate = lineObject.value(QStringLiteral("evalMate"));
        if (!isAbsent(mate)) {
            auto value = intValue(mate);
            if (!value)
                return std::nullopt;
            line.evalMate = *value;
        }
        const QJsonValue moves = lineObject.value(QStringLiteral("movesLAN"));
        if (!moves.isArray())
            return std::nullopt;
        for (const QJsonValue& move : moves.toArray()) {
            if (!move.isString())
                return std::nullopt;
            line.movesLAN << move.toString();
        }
        evaluation.lines.push_back(std::move(line));
    }
    return evaluation;
}

std::optional<QByteArray> CachedEvaluation::encode() const {
    auto object = toJson();
    if (!object)
        return std::nullopt;
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

std::optional<CachedEvaluation> CachedEvaluation::decode(const QByteArray& payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

} // namespace corvane
