/*
 * Converts drawn arrows and coloured squares to and from PGN tokens and JSON objects. Small
 * helpers each check one field and return nothing when it is unusable, and the readers build an
 * object only when all of its fields passed. JSON keeps the id, while a PGN token has no room for
 * one, so a drawing read from a token gets a new id.
 */
#include "core/model/BoardAnnotations.h"

#include "core/model/ChessUtilities.h"
#include "core/util/JsonCoding.h"

#include <QJsonValue>

namespace corvane {

namespace {

// Indexed by the enum's numeric value, so the letters must stay in the order green, red, yellow,
// blue.
const char* const colorLetters[] = {"G", "R", "Y", "B"};

std::optional<chess::Square> squareOf(QStringView name) {
    const std::uint8_t s = ChessUtilities::squareIndex(name);
    // Board squares are 0 to 63; a result of 64 or more means the name gave no square.
    if (s >= 64)
        return std::nullopt;
    return s;
}

QString squareName(chess::Square s) {
    return QString::fromStdString(chess::squareName(s));
}

std::optional<chess::Square> squareFromJson(const QJsonValue& v) {
    const auto square = json::integerValue<int>(v);
    // The range is checked while the value is still an int, before it becomes a Square: 64 and -1
    // are refused.
    if (!square || *square < 0 || *square > 63)
        return std::nullopt;
    return *square;
}

std::optional<QUuid> uuidFromJson(const QJsonValue& v) {
    const auto text = json::stringValue(v);
    if (!text)
        return std::nullopt;
    const QUuid id(*text);
    // QUuid turns malformed text into the null id, so this one test refuses both bad text and an
    // all-zero id.
    if (id.isNull())
        return std::nullopt;
    return id;
}

std::optional<AnnotationColor> colorFromJson(const QJsonValue& v) {
    const auto raw = json::stringValue(v);
    if (!raw)
        return std::nullopt;
    return AnnotationColorInfo::fromRawValue(*raw);
}

} // namespace

QString AnnotationColorInfo::rawValue(AnnotationColor c) {
    return QString::fromLatin1(colorLetters[static_cast<int>(c)]);
}

std::optional<AnnotationColor> AnnotationColorInfo::fromRawValue(const QString& raw) {
    for (AnnotationColor c : allCases)
        if (raw == QLatin1String(colorLetters[static_cast<int>(c)]))
            return c;
    return std::nullopt;
}

std::optional<BoardArrow> BoardArrow::fromPgnToken(const QString& token) {
    // The exact length makes the fixed cuts below cover the whole token: "Ge2e4" splits into "G",
    // "e2" and "e4", and anything trailing is refused.
    if (token.size() != 5)
        return std::nullopt;
    const auto color = AnnotationColorInfo::fromRawValue(token.left(1));
    const auto from = squareOf(QStringView(token).mid(1, 2));
    const auto to = squareOf(QStringView(token).mid(3, 2));
    if (!color || !from || !to)
        return std::nullopt;
    // Equality compares ids too, so reading the same token twice gives two arrows that are not
    // equal.
    return BoardArrow(QUuid::createUuid(), *from, *to, *color);
}

QString BoardArrow::pgnToken() const {
    return AnnotationColorInfo::rawValue(color_) + squareName(from_) + squareName(to_);
}

// Squares are written as numbers, not names, which is the form squareFromJson expects; the key
// names must match those in fromJson.
QJsonObject BoardArrow::toJson() const {
    return QJsonObject{{"id", json::uuidText(id_)},
                       {"from", from_},
                       {"to", to_},
                       {"color", AnnotationColorInfo::rawValue(color_)}};
}

std::optional<BoardArrow> BoardArrow::fromJson(const QJsonObject& object) {
    const auto id = uuidFromJson(object.value(QLatin1String("id")));
    const auto from = squareFromJson(object.value(QLatin1String("from")));
    const auto to = squareFromJson(object.value(QLatin1String("to")));
    const auto color = colorFromJson(object.value(QLatin1String("color")));
    // One missing or invalid field drops the whole arrow; no default is filled in.
    if (!id || !from || !to || !color)
        return std::nullopt;
    return BoardArrow(*id, *from, *to, *color);
}

std::optional<BoardCircle> BoardCircle::fromPgnToken(const QString& token) {
    // One colour letter and a two-character square name: "Rd4" gives "R" and "d4".
    if (token.size() != 3)
        return std::nullopt;
    const auto color = AnnotationColorInfo::fromRawValue(token.left(1));
    const auto square = squareOf(QStringView(token).mid(1, 2));
    if (!color || !square)
        return std::nullopt;
    return BoardCircle(QUuid::createUuid(), *square, *color);
}

QString BoardCircle::pgnToken() const {
    return AnnotationColorInfo::rawValue(color_) + squareName(square_);
}

QJsonObject BoardCircle::toJson() const {
    return QJsonObject{
        {"id", json::uuidText(id_)}, {"square", square_}, {"color", AnnotationColorInfo::rawValue(color_)}};
}

std::optional<BoardCircle> BoardCircle::fromJson(const QJsonObject& object) {
    const auto id = uuidFromJson(object.value(QLatin1String("id")));
    const auto square = squareFromJson(object.value(QLatin1String("square")));
    const auto color = colorFromJson(object.value(QLatin1String("color")));
    if (!id || !square || !color)
        return std::nullopt;
    return BoardCircle(*id, *square, *color);
}

} // namespace corvane
