#include "core/evaluation/CachedEvaluation.h"

#include "core/util/JsonCoding.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane {

namespace {

constexpr double referenceDateOffset = double(json::referenceDateOffsetSeconds);

} // namespace

double CachedEvaluation::secondsSince1970() const {
    return timestamp + referenceDateOffset;
}

double CachedEvaluation::now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

std::optional<QJsonObject> CachedEvaluation::toJson() const {
    QJsonArray lineArray;
    for (const CachedLine& line : lines) {
        QJsonObject object;
        if (line.evalCentipawns)
            object.insert(QStringLiteral("evalCentipawns"), *line.evalCentipawns);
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
    if (!json::allNumbersFinite(object))
        return std::nullopt;
    return object;
}

std::optional<CachedEvaluation> CachedEvaluation::fromJson(const QJsonObject& object) {
    const auto fenKey = json::requiredString(object, QStringLiteral("fenKey"));
    std::optional<int> depth;
    std::optional<int> multiPV;
    const bool integersRead = json::optionalInt(object, QStringLiteral("depth"), depth) &&
                              json::optionalInt(object, QStringLiteral("multiPV"), multiPV);
    const auto timestamp = json::requiredDouble(object, QStringLiteral("timestamp"));
    const auto engineVersion = json::requiredString(object, QStringLiteral("engineVersion"));
    const QJsonValue lines = object.value(QStringLiteral("lines"));
    if (!fenKey || !integersRead || !depth || !multiPV || !timestamp || !engineVersion || !lines.isArray())
        return std::nullopt;

    CachedEvaluation evaluation;
    evaluation.fenKey = *fenKey;
    evaluation.depth = *depth;
    evaluation.multiPV = *multiPV;
    evaluation.timestamp = *timestamp;
    evaluation.engineVersion = *engineVersion;
    for (const QJsonValue& lineValue : lines.toArray()) {
        if (!lineValue.isObject())
            return std::nullopt;
        const QJsonObject lineObject = lineValue.toObject();
        CachedLine line;
        const auto moves = json::requiredStrings(lineObject, QStringLiteral("movesLAN"));
        if (!moves ||
            !json::optionalDouble(lineObject, QStringLiteral("evalCentipawns"), line.evalCentipawns) ||
            !json::optionalInt(lineObject, QStringLiteral("evalMate"), line.evalMate))
            return std::nullopt;
        line.movesLAN = *moves;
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
