/*
 * Turns tablebase answers into JSON and back. Both record types follow the same pattern: encoding
 * leaves absent distances out, and decoding gives either a complete record or nothing, never a
 * partly filled one. Categories pass through one table of texts in both directions, and a string
 * outside it is read as unknown, so encoding such a record again writes "unknown" and not the text
 * that was received.
 */
#include "core/openings/TablebaseRecords.h"

#include "core/openings/RecordArrays.h"
#include "core/util/JsonCoding.h"

#include <array>
#include <utility>

namespace corvane {

namespace {

// Used for both directions, so each text is spelled once. A new enumerator needs a row here and a
// larger array size; without the row it would be written as "unknown" and lost on the next read.
constexpr std::array<std::pair<TablebaseCategory, const char*>, 6> categoryTexts{{
    {TablebaseCategory::win, "win"},
    {TablebaseCategory::loss, "loss"},
    {TablebaseCategory::draw, "draw"},
    {TablebaseCategory::cursedWin, "cursed-win"},
    {TablebaseCategory::blessedLoss, "blessed-loss"},
    {TablebaseCategory::unknown, "unknown"},
}};

// An absent value leaves the key out instead of writing null. The cast matters where std::int64_t
// is long: QJsonValue takes qint64, which is long long, and the plain value would be ambiguous
// between its constructors.
void insertInteger(QJsonObject& object, const QString& key, const std::optional<std::int64_t>& value) {
    if (value)
        object.insert(key, qint64(*value));
}

} // namespace

QString rawText(TablebaseCategory category) {
    for (const auto& [c, text] : categoryTexts) {
        if (c == category)
            return QString::fromLatin1(text);
    }
    // Reached only by a value that has no row in the table.
    return QStringLiteral("unknown");
}

// The comparison is exact and case-sensitive: "cursed-win" is found, "Cursed-Win" is not.
std::optional<TablebaseCategory> tablebaseCategory(const QString& raw) {
    for (const auto& [c, text] : categoryTexts) {
        if (raw == QLatin1String(text))
            return c;
    }
    return std::nullopt;
}

// A missing key arrives here as an undefined value, which is no string, so a record without a
// category fails to decode.
std::optional<TablebaseCategory> decodeTablebaseCategory(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return tablebaseCategory(value.toString()).value_or(TablebaseCategory::unknown);
}

QJsonObject TablebaseResult::toJson() const {
    QJsonObject object{{QStringLiteral("category"), rawText(category)}};
    insertInteger(object, QStringLiteral("dtz"), dtz);
    insertInteger(object, QStringLiteral("dtm"), dtm);
    json::insertIfPresent(object, QStringLiteral("bestMove"), bestMove);
    return object;
}

std::optional<TablebaseResult> TablebaseResult::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    TablebaseResult result;
    const auto category = decodeTablebaseCategory(object.value(QStringLiteral("category")));
    // The optional readers write straight into result and report failure through their return
    // value. Whatever they had filled in by then is dropped with result.
    if (!category || !json::optionalInt64(object, QStringLiteral("dtz"), result.dtz) ||
        !json::optionalInt64(object, QStringLiteral("dtm"), result.dtm) ||
        !json::optionalString(object, QStringLiteral("bestMove"), result.bestMove))
        return std::nullopt;
    result.category = *category;
    return result;
}

QJsonObject SyzygyResponse::SyzygyMove::toJson() const {
    // The order of insertion does not matter, as QJsonObject keeps its keys sorted.
    QJsonObject object{
        {QStringLiteral("uci"), uci},
        {QStringLiteral("san"), san},
        {QStringLiteral("category"), rawText(category)},
    };
    insertInteger(object, QStringLiteral("dtz"), dtz);
    insertInteger(object, QStringLiteral("dtm"), dtm);
    return object;
}

std::optional<SyzygyResponse::SyzygyMove> SyzygyResponse::SyzygyMove::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SyzygyMove move;
    const auto uci = json::requiredString(object, QStringLiteral("uci"));
    const auto san = json::requiredString(object, QStringLiteral("san"));
    const auto category = decodeTablebaseCategory(object.value(QStringLiteral("category")));
    // Both notations of the move and its category are required; the two distances may be absent.
    if (!uci || !san || !category || !json::optionalInt64(object, QStringLiteral("dtz"), move.dtz) ||
        !json::optionalInt64(object, QStringLiteral("dtm"), move.dtm))
        return std::nullopt;
    move.uci = *uci;
    move.san = *san;
    move.category = *category;
    return move;
}

QJsonObject SyzygyResponse::toJson() const {
    QJsonObject object{
        {QStringLiteral("checkmate"), checkmate},
        {QStringLiteral("stalemate"), stalemate},
        {QStringLiteral("insufficient_material"), insufficientMaterial},
        {QStringLiteral("category"), rawText(category)},
        {QStringLiteral("moves"), records::encodeArray(moves)},
    };
    insertInteger(object, QStringLiteral("dtz"), dtz);
    insertInteger(object, QStringLiteral("dtm"), dtm);
    return object;
}

std::optional<SyzygyResponse> SyzygyResponse::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SyzygyResponse response;
    const auto checkmate = json::boolValue(object.value(QStringLiteral("checkmate")));
    const auto stalemate = json::boolValue(object.value(QStringLiteral("stalemate")));
    const auto insufficient = json::boolValue(object.value(QStringLiteral("insufficient_material")));
    const auto category = decodeTablebaseCategory(object.value(QStringLiteral("category")));
    // One move that does not decode makes the whole list, and with it the response, fail. An empty
    // array is a valid list, but a missing "moves" is not. Not const, so that the list can be
    // moved into the response below.
    auto moves = records::decodeArray<SyzygyMove>(object.value(QStringLiteral("moves")));
    // These test whether each flag was read, not what it says: a "checkmate" of false passes, a
    // missing one does not.
    if (!checkmate || !stalemate || !insufficient || !category || !moves ||
        !json::optionalInt64(object, QStringLiteral("dtz"), response.dtz) ||
        !json::optionalInt64(object, QStringLiteral("dtm"), response.dtm))
        return std::nullopt;
    response.checkmate = *checkmate;
    response.stalemate = *stalemate;
    response.insufficientMaterial = *insufficient;
    response.category = *category;
    response.moves = std::move(*moves);
    return response;
}

} // namespace corvane
