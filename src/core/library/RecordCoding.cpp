/*
 * Converts dates, UUIDs, URLs and sets to JSON values and back, and reports bad input by
 * exception. The `required` and `optional` templates settle missing and null keys, then hand the
 * value to a `decode` specialisation here. Each specialisation checks the JSON type first and
 * throws typeMismatch; where the content can still be bad, it then throws dataCorrupted. The
 * explicit checks matter because Qt's own conversions return a default value instead of failing.
 */
#include "core/library/RecordCoding.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

std::string describe(RecordDecodingError::Kind kind, const QString& key) {
    QString text;
    switch (kind) {
    case RecordDecodingError::Kind::keyNotFound: text = QStringLiteral("clé manquante « %1 »"); break;
    case RecordDecodingError::Kind::valueNotFound: text = QStringLiteral("valeur absente pour « %1 »"); break;
    case RecordDecodingError::Kind::typeMismatch: text = QStringLiteral("type inattendu pour « %1 »"); break;
    case RecordDecodingError::Kind::dataCorrupted: text = QStringLiteral("valeur illisible pour « %1 »"); break;
    }
    return text.arg(key).toStdString();
}

[[noreturn]] void mismatch(const QString& key) {
    throw RecordDecodingError(RecordDecodingError::Kind::typeMismatch, key);
}

[[noreturn]] void corrupted(const QString& key) {
    throw RecordDecodingError(RecordDecodingError::Kind::dataCorrupted, key);
}

} // namespace

// The base class is initialised first, so `describe` reads `key` before it is moved into `key_`.
RecordDecodingError::RecordDecodingError(Kind kind, QString key)
    : std::runtime_error(describe(kind, key)), kind_(kind), key_(std::move(key)) {}

// what() holds the French cause as UTF-8; typeMismatch on "ply" reads "Enregistrement illisible :
// type inattendu pour « ply »."
QString RecordDecodingError::userMessage() const {
    return QStringLiteral("Enregistrement illisible : %1.").arg(QString::fromStdString(what()));
}

namespace RecordCoding {

// Works in whole milliseconds before dividing: 2001-01-01T00:00:01.500Z gives 978307201500 -
// 978307200000 = 1500, hence 1.5. Earlier dates come out negative.
double secondsSinceReferenceDate(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - referenceDateOffsetSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    // Rounded rather than truncated: 1.005 * 1000 falls just under 1005 in floating point, and
    // truncation would lose a millisecond.
    const auto ms = qint64(std::llround(seconds * 1000.0)) + referenceDateOffsetSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString urlText(const QUrl& url) { return QString::fromUtf8(url.toEncoded()); }

QJsonValue encode(const QDateTime& date) { return secondsSinceReferenceDate(date); }
QJsonValue encode(const QUuid& id) { return uuidText(id); }
QJsonValue encode(const QUrl& url) { return urlText(url); }

QJsonArray encode(const QSet<QString>& texts) {
    // QSet's iteration order can change from one run to the next, so the texts are sorted before
    // writing.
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
    if (!value.isString())
        mismatch(key);
    return value.toString();
}

template <> qint64 decode<qint64>(const QJsonValue& value, const QString& key) {
    if (!value.isDouble())
        mismatch(key);
    // A fraction or a number beyond 64 bits is no integer.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(sentinel);
    if (integer == sentinel && value.toDouble() != double(sentinel))
        corrupted(key);
    return integer;
}

template <> bool decode<bool>(const QJsonValue& value, const QString& key) {
    if (!value.isBool())
        mismatch(key);
    return value.toBool();
}

template <> QDateTime decode<QDateTime>(const QJsonValue& value, const QString& key) {
    if (!value.isDouble())
        mismatch(key);
    const double seconds = value.toDouble();
    // llround has no defined result for an infinity or a NaN.
    if (!std::isfinite(seconds))
        corrupted(key);
    return dateFromReferenceSeconds(seconds);
}

template <> QUuid decode<QUuid>(const QJsonValue& value, const QString& key) {
    const QString text = decode<QString>(value, key);
    // fromString gives a null UUID for text it cannot parse, so a null result is accepted only
    // when the text spells the null UUID itself. It also takes the form in braces, which the
    // length test refuses.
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

template <typename T> QSet<T> decodeSet(const QJsonValue& value, const QString& key) {
    if (!value.isArray())
        mismatch(key);
    QSet<T> result;
    // Duplicates collapse into one element. A single bad element, null included, throws for the
    // whole set, and the error names the array's key.
    for (const auto& element : value.toArray())
        result.insert(decode<T>(element, key));
    return result;
}

template <> QSet<QString> decode<QSet<QString>>(const QJsonValue& value, const QString& key) {
    return decodeSet<QString>(value, key);
}

template <> QSet<QUuid> decode<QSet<QUuid>>(const QJsonValue& value, const QString& key) {
    return decodeSet<QUuid>(value, key);
}

QJsonObject requireObject(const QJsonValue& value) {
    // The top level has no key of its own, so the error carries an empty one.
    if (!value.isObject())
        mismatch(QString());
    return value.toObject();
}

} // namespace RecordCoding

} // namespace corvane
