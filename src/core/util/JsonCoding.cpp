#include "core/util/JsonCoding.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

std::string describe(RecordDecodingError::Kind kind, const QString& key) {
    QString text;
    switch (kind) {
    case RecordDecodingError::Kind::keyNotFound:
        text = QStringLiteral("clé manquante « %1 »");
        break;
    case RecordDecodingError::Kind::valueNotFound:
        text = QStringLiteral("valeur absente pour « %1 »");
        break;
    case RecordDecodingError::Kind::typeMismatch:
        text = QStringLiteral("type inattendu pour « %1 »");
        break;
    case RecordDecodingError::Kind::dataCorrupted:
        text = QStringLiteral("valeur illisible pour « %1 »");
        break;
    }
    return text.arg(key).toStdString();
}

[[noreturn]] void mismatch(const QString& key) {
    throw RecordDecodingError(RecordDecodingError::Kind::typeMismatch, key);
}

[[noreturn]] void corrupted(const QString& key) {
    throw RecordDecodingError(RecordDecodingError::Kind::dataCorrupted, key);
}

// The value a type check gave, or a typeMismatch naming the key.
template <typename T> T orMismatch(std::optional<T> value, const QString& key) {
    if (!value)
        mismatch(key);
    return std::move(*value);
}

} // namespace

RecordDecodingError::RecordDecodingError(Kind kind, QString key)
    : std::runtime_error(describe(kind, key)), kind_(kind), key_(std::move(key)) {}

QString RecordDecodingError::userMessage() const {
    return QStringLiteral("Enregistrement illisible : %1.").arg(QString::fromStdString(what()));
}

namespace json {

namespace {

// Missing and null leave `out` absent; any other value must read as T.
template <typename T, typename Read>
bool optionalField(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read) {
    out.reset();
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = read(value);
    return out.has_value();
}

} // namespace

double secondsSinceReferenceDate(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - referenceDateOffsetSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    const auto ms = qint64(std::llround(seconds * 1000.0)) + referenceDateOffsetSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString urlText(const QUrl& url) {
    return QString::fromUtf8(url.toEncoded());
}

std::optional<double> doubleValue(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> stringValue(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolValue(const QJsonValue& value) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QStringList> stringsValue(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue& item : array) {
        auto text = stringValue(item);
        if (!text)
            return std::nullopt;
        result.append(std::move(*text));
    }
    return result;
}

std::optional<double> requiredDouble(const QJsonObject& object, const QString& key) {
    return doubleValue(object.value(key));
}

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    return stringValue(object.value(key));
}

std::optional<QStringList> requiredStrings(const QJsonObject& object, const QString& key) {
    return stringsValue(object.value(key));
}

std::optional<std::int64_t> requiredInt64(const QJsonObject& object, const QString& key) {
    return integerValue<std::int64_t>(object.value(key));
}

bool optionalDouble(const QJsonObject& object, const QString& key, std::optional<double>& out) {
    return optionalField(object, key, out, doubleValue);
}

bool optionalInt(const QJsonObject& object, const QString& key, std::optional<int>& out) {
    return optionalField(object, key, out, integerValue<int>);
}

bool optionalInt64(const QJsonObject& object, const QString& key, std::optional<std::int64_t>& out) {
    return optionalField(object, key, out, integerValue<std::int64_t>);
}

bool optionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    return optionalField(object, key, out, stringValue);
}

bool allNumbersFinite(const QJsonValue& value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValue& item) { return allNumbersFinite(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(),
                           [](const QJsonValue& item) { return allNumbersFinite(item); });
    }
    return true;
}

QJsonValue encode(const QDateTime& date) {
    return secondsSinceReferenceDate(date);
}
QJsonValue encode(const QUuid& id) {
    return uuidText(id);
}
QJsonValue encode(const QUrl& url) {
    return urlText(url);
}

QJsonArray encode(const QSet<QString>& texts) {
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

QJsonArray encode(const QSet<QUuid>& ids) {
    QStringList sorted;
    sorted.reserve(ids.size());
    for (const auto& id : ids)
        sorted.append(uuidText(id));
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

template <> QString decode<QString>(const QJsonValue& value, const QString& key) {
    return orMismatch(stringValue(value), key);
}

template <> qint64 decode<qint64>(const QJsonValue& value, const QString& key) {
    if (!value.isDouble())
        mismatch(key);
    // A fraction or a number beyond 64 bits is no integer.
    const auto integer = integerValue<qint64>(value);
    if (!integer)
        corrupted(key);
    return *integer;
}

template <> bool decode<bool>(const QJsonValue& value, const QString& key) {
    return orMismatch(boolValue(value), key);
}

template <> QDateTime decode<QDateTime>(const QJsonValue& value, const QString& key) {
    const double seconds = orMismatch(doubleValue(value), key);
    if (!std::isfinite(seconds))
        corrupted(key);
    return dateFromReferenceSeconds(seconds);
}

template <> QUuid decode<QUuid>(const QJsonValue& value, const QString& key) {
    const QString text = decode<QString>(value, key);
    const QUuid id = QUuid::fromString(text);
    // Only the plain 36-character form is a stored UUID.
    if (text.size() != 36 || (id.isNull() && text != uuidText(QUuid())))
        corrupted(key);
    return id;
}

template <> QUrl decode<QUrl>(const QJsonValue& value, const QString& key) {
    const QString text = decode<QString>(value, key);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        corrupted(key);
    return url;
}

namespace {

template <typename T> QSet<T> decodeSet(const QJsonValue& value, const QString& key) {
    if (!value.isArray())
        mismatch(key);
    QSet<T> result;
    for (const auto& element : value.toArray())
        result.insert(decode<T>(element, key));
    return result;
}

} // namespace

template <> QSet<QString> decode<QSet<QString>>(const QJsonValue& value, const QString& key) {
    return decodeSet<QString>(value, key);
}

template <> QSet<QUuid> decode<QSet<QUuid>>(const QJsonValue& value, const QString& key) {
    return decodeSet<QUuid>(value, key);
}

QJsonObject requireObject(const QJsonValue& value) {
    if (!value.isObject())
        mismatch(QString());
    return value.toObject();
}

} // namespace json

} // namespace corvane
