/*
 * Stores a move's annotation as JSON and reads it back. Encoding writes five fixed keys and adds
 * the optional ones only when they hold a value. Decoding is all or nothing: a missing required
 * key, a value of the wrong form or one bad engine line makes the whole annotation absent, so
 * callers never see a half-filled one. Both lists of lines share the same pair of helpers.
 */
#include "core/model/MoveAnnotation.h"

#include "core/util/JsonCoding.h"

#include <QJsonArray>

namespace corvane {
namespace {

QJsonArray linesToJson(const std::vector<EngineLine>& lines) {
    QJsonArray array;
    for (const EngineLine& line : lines)
        array.append(line.toJson());
    return array;
}

// An empty array is valid and gives an empty vector; nothing is returned only for a value that is
// no array or holds a line that does not decode.
std::optional<std::vector<EngineLine>> linesFromJson(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    std::vector<EngineLine> lines;
    for (const QJsonValue& item : value.toArray()) {
        auto line = EngineLine::fromJson(item);
        if (!line)
            return std::nullopt;
        lines.push_back(std::move(*line));
    }
    return lines;
}

} // namespace

QJsonObject MoveAnnotation::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("classification"), MoveClassificationInfo::rawValue(classification));
    object.insert(QStringLiteral("winPercentBefore"), winPercentBefore);
    object.insert(QStringLiteral("winPercentAfter"), winPercentAfter);
    object.insert(QStringLiteral("bestLines"), linesToJson(bestLines));
    object.insert(QStringLiteral("accuracy"), accuracy);
    if (bestMoveFromSquare)
        object.insert(QStringLiteral("bestMoveFromSquare"), *bestMoveFromSquare);
    if (bestMoveToSquare)
        object.insert(QStringLiteral("bestMoveToSquare"), *bestMoveToSquare);
    // An enriched list that is present but empty is still written, as an empty array. The
    // difference matters after reading back, since effectiveLines prefers even an empty enriched
    // list to bestLines.
    if (enrichedLines)
        object.insert(QStringLiteral("enrichedLines"), linesToJson(*enrichedLines));
    if (enrichedDepth)
        object.insert(QStringLiteral("enrichedDepth"), *enrichedDepth);
    return object;
}

std::optional<MoveAnnotation> MoveAnnotation::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MoveAnnotation annotation;

    const auto raw = json::requiredString(object, QStringLiteral("classification"));
    // A missing text and an unknown class both end up as no value here, so the joint check below
    // covers the two cases.
    const auto classification = raw ? MoveClassificationInfo::fromRawValue(*raw) : std::nullopt;
    const auto before = json::requiredDouble(object, QStringLiteral("winPercentBefore"));
    const auto after = json::requiredDouble(object, QStringLiteral("winPercentAfter"));
    auto bestLines = linesFromJson(object.value(QStringLiteral("bestLines")));
    const auto accuracy = json::requiredDouble(object, QStringLiteral("accuracy"));
    if (!classification || !before || !after || !bestLines || !accuracy)
        return std::nullopt;
    annotation.classification = *classification;
    annotation.winPercentBefore = *before;
    annotation.winPercentAfter = *after;
    annotation.bestLines = std::move(*bestLines);
    annotation.accuracy = *accuracy;

    // Each call puts its result straight into the annotation's field; a false return rejects the
    // whole annotation.
    if (!json::optionalInt(object, QStringLiteral("bestMoveFromSquare"), annotation.bestMoveFromSquare) ||
        !json::optionalInt(object, QStringLiteral("bestMoveToSquare"), annotation.bestMoveToSquare) ||
        !json::optionalInt(object, QStringLiteral("enrichedDepth"), annotation.enrichedDepth))
        return std::nullopt;
    const QJsonValue enriched = object.value(QStringLiteral("enrichedLines"));
    // Absence has to be told apart before decoding, because linesFromJson answers a missing key
    // and a malformed list alike. Missing or null leaves the field empty, anything else must
    // decode.
    if (!enriched.isUndefined() && !enriched.isNull()) {
        annotation.enrichedLines = linesFromJson(enriched);
        if (!annotation.enrichedLines)
            return std::nullopt;
    }
    return annotation;
}

} // namespace corvane
