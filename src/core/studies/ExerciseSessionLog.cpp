/*
 * Keeps the finished sessions in memory and mirrors them to one JSON file. A record goes from
 * fromSession to append, which saves the whole list through encode; reload goes the other way,
 * through decode, recordFrom and missFrom, where one bad value refuses the entire text. Records
 * whose save failed wait in unsaved_, which reload merges back in and a later successful append
 * clears.
 */
#include "core/studies/ExerciseSessionLog.h"

#include "core/storage/CodableFileStore.h"
#include "core/studies/TrainingSession.h"
#include "core/util/JsonCoding.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace corvane {

QString ExerciseMiss::id() const {
    return exerciseID ? json::uuidText(*exerciseID) : title;
}

// Covers the same fields as the equality operator, so equal misses hash alike. Whether there is an
// id is hashed on its own, to tell a missing id from a null one.
size_t qHash(const ExerciseMiss& miss, size_t seed) {
    return qHashMulti(seed, miss.exerciseID.has_value(), miss.exerciseID.value_or(QUuid()), miss.title,
                      miss.revealed);
}

// Each call draws a new id, so two records made from one session count as two sessions in the log.
ExerciseSessionRecord ExerciseSessionRecord::fromSession(const TrainingSession& session,
                                                         const QString& source, const QDateTime& date) {
    ExerciseSessionRecord record;
    record.id = QUuid::createUuid();
    record.date = date;
    record.source = source;
    record.size = session.totalLines();
    record.accuracy = session.wholeAccuracyPercent();
    for (const TrainingSession::ReportItem& item : session.report())
        record.misses.append({item.studyID, item.title, item.revealed});
    return record;
}

namespace {

// Written in UTC and whole seconds: 10:00:00.750 becomes 10:00:00Z. A record read back may
// therefore not equal the one that was appended, so compare records by id.
QString dateText(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODate);
}

// A text without an offset is read as local time, then turned into UTC like the others.
std::optional<QDateTime> dateFromText(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<ExerciseMiss> missFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto title = json::requiredString(object, QStringLiteral("title"));
    const auto revealed = json::boolValue(object.value(QStringLiteral("revealed")));
    if (!title || !revealed)
        return std::nullopt;
    ExerciseMiss miss{std::nullopt, *title, *revealed};
    if (!json::optionalField(object, QStringLiteral("exerciseID"), miss.exerciseID, json::uuidValue))
        return std::nullopt;
    return miss;
}

// All or nothing: each key must be there with the right type, "misses" included, even if its array
// is empty. One unreadable miss refuses the record.
std::optional<ExerciseSessionRecord> recordFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto accuracy = json::integerValue<int>(object.value(QStringLiteral("accuracy")));
    const auto date = dateFromText(object.value(QStringLiteral("date")));
    const auto id = json::uuidValue(object.value(QStringLiteral("id")));
    const auto size = json::integerValue<int>(object.value(QStringLiteral("size")));
    const auto source = json::requiredString(object, QStringLiteral("source"));
    const QJsonValue misses = object.value(QStringLiteral("misses"));
    if (!accuracy || !date || !id || !size || !source || !misses.isArray())
        return std::nullopt;
    // Filled by position in the order the struct declares its fields. Size and accuracy are both
    // int, so swapping them there would still compile and mix up the values here.
    ExerciseSessionRecord record{*id, *date, *source, *size, *accuracy, {}};
    for (const QJsonValue& entry : misses.toArray()) {
        const auto miss = missFrom(entry);
        if (!miss)
            return std::nullopt;
        record.misses.append(*miss);
    }
    return record;
}

} // namespace

// The key names must stay those that recordFrom and missFrom look up, or the next decode refuses
// the whole file.
QByteArray ExerciseSessionLog::encode(const QList<ExerciseSessionRecord>& records) {
    QJsonArray array;
    for (const ExerciseSessionRecord& record : records) {
        QJsonArray misses;
        for (const ExerciseMiss& miss : record.misses) {
            QJsonObject object{{QStringLiteral("revealed"), miss.revealed},
                               {QStringLiteral("title"), miss.title}};
            // The key is left out when there is no id, rather than written as null.
            if (miss.exerciseID)
                object.insert(QStringLiteral("exerciseID"), json::uuidText(*miss.exerciseID));
            misses.append(object);
        }
        // QJsonObject keeps its keys sorted, as the file wants them.
        array.append(QJsonObject{{QStringLiteral("accuracy"), record.accuracy},
                                 {QStringLiteral("date"), dateText(record.date)},
                                 {QStringLiteral("id"), json::uuidText(record.id)},
                                 {QStringLiteral("misses"), misses},
                                 {QStringLiteral("size"), record.size},
                                 {QStringLiteral("source"), record.source}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// An empty array decodes to an empty list, while a malformed text or one bad record gives none;
// reload treats both as an empty log.
std::optional<QList<ExerciseSessionRecord>> ExerciseSessionLog::decode(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ExerciseSessionRecord> records;
    for (const QJsonValue& value : document.array()) {
        const auto record = recordFrom(value);
        if (!record)
            return std::nullopt;
        records.append(*record);
    }
    return records;
}

ExerciseSessionLog::ExerciseSessionLog(const QString& folder, QObject* parent)
    : QObject(parent), filePath_(QDir(folder).filePath(QString::fromLatin1(fileName))) {
    // The signal this emits reaches nobody, as no listener can be connected during construction;
    // users read records() first.
    reload();
}

void ExerciseSessionLog::reload() {
    QList<ExerciseSessionRecord> records =
        CodableFileStore::load<QList<ExerciseSessionRecord>>(filePath_, &ExerciseSessionLog::decode)
            .value_or(QList<ExerciseSessionRecord>());
    // A record whose save failed lives only here until quit: the file must not erase it.
    for (const ExerciseSessionRecord& kept : std::as_const(unsaved_)) {
        // save() can be called directly and leaves unsaved_ as it is, so a waiting record may
        // already be in the file; the id check keeps it from showing twice.
        if (std::none_of(records.cbegin(), records.cend(),
                         [&](const ExerciseSessionRecord& read) { return read.id == kept.id; }))
            records.append(kept);
    }
    // Newest first must hold before the cut below, which drops the tail. The sort is stable, so at
    // equal dates the file's records stay ahead of the unsaved ones.
    std::stable_sort(
        records.begin(), records.end(),
        [](const ExerciseSessionRecord& a, const ExerciseSessionRecord& b) { return a.date > b.date; });
    if (records.size() > maximumRecords)
        records.resize(maximumRecords);
    records_ = std::move(records);
    emit recordsChanged();
}

// The record goes to the front whatever its date; only reload sorts. Listeners are told before the
// save, so they see the record even when writing fails.
void ExerciseSessionLog::append(const ExerciseSessionRecord& record) {
    records_.prepend(record);
    if (records_.size() > maximumRecords)
        records_.resize(maximumRecords);
    emit recordsChanged();
    // Each save writes the full list, so one success also covers earlier failures: after two
    // failed appends, a third that succeeds writes all three and nothing is left waiting.
    if (save())
        unsaved_.clear();
    else
        unsaved_.prepend(record);
}

bool ExerciseSessionLog::save() const {
    return CodableFileStore::save(
        records_, filePath_, [](const QList<ExerciseSessionRecord>& records) { return encode(records); });
}

} // namespace corvane
