/*
 * Converts the records kept about studies to and from JSON and guards the files that hold them. A
 * decode function can refuse a file as a whole, while a salvage function keeps the elements it can
 * read and counts the others. GuardedStudyFile hands out numbered Write objects that may run later
 * and in another order; they share one state, through which an overtaken write is skipped and
 * writes to the file go one at a time. A file marked as damaged is copied aside before anything is
 * written over it.
 */
#include "core/studies/StudyFolderFiles.h"

#include "core/library/RecordHashing.h"
#include "core/util/AtomicFile.h"
#include "core/util/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace corvane {

using namespace json;

// Each step feeds its result into the next as the seed. Equal folders must hash alike, so a field
// may be added here only if equality compares it too.
size_t qHash(const StudyFolder& folder, size_t seed) {
    using RecordHashing::combine;
    seed = combine(seed, folder.id);
    seed = combine(seed, folder.name);
    seed = combine(seed, folder.parentID);
    return combine(seed, folder.sortIndex);
}

namespace studyfiles {

namespace {

// Callers treat false as a reason to refuse the whole record.
bool optionalUuid(const QJsonObject& object, const QString& key, std::optional<QUuid>& out) {
    return optionalField(object, key, out, uuidValue);
}

template <typename T>
void insertOptional(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    // An int goes in as a plain JSON number, and an empty one adds no key at all rather than a
    // null.
    if constexpr (std::is_same_v<T, int>) {
        if (value)
            object.insert(key, *value);
    } else {
        insertIfPresent(object, key, value);
    }
}

// The elements of an array, each decoded; nothing when one fails.
template <typename T, typename Decode>
std::optional<QList<T>> decodeList(const QJsonValue& value, Decode decode) {
    // An empty array gives an empty list, which callers can tell from the nothing returned for a
    // value that is no array.
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        std::optional<T> item = decode(element);
        // One bad element discards those already decoded: two good tags followed by a bad one give
        // nothing, not a list of two.
        if (!item)
            return std::nullopt;
        list.append(std::move(*item));
    }
    return list;
}

QByteArray pretty(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

std::optional<StudyFolder> folderFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = uuidValue(object.value(QStringLiteral("id")));
    std::optional<QString> name = requiredString(object, QStringLiteral("name"));
    // The condition below fills the optional fields straight into this object while it checks
    // them. A refusal may leave it half filled, but then it is never returned.
    StudyFolder folder;
    if (!id || !name || !optionalUuid(object, QStringLiteral("parentID"), folder.parentID) ||
        !optionalInt(object, QStringLiteral("sortIndex"), folder.sortIndex))
        return std::nullopt;
    folder.id = *id;
    folder.name = std::move(*name);
    return folder;
}

QJsonObject indexEntryToJson(const StudyIndexEntry& entry) {
    QJsonObject object;
    insertOptional(object, QStringLiteral("folderID"), entry.folderID);
    insertOptional(object, QStringLiteral("sortIndex"), entry.sortIndex);
    QJsonArray tags;
    for (const QUuid& tag : entry.tagIDs)
        tags.append(uuidText(tag));
    // Written also when empty: readers require it.
    object.insert(QStringLiteral("tagIDs"), tags);
    return object;
}

std::optional<StudyIndexEntry> indexEntryFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A missing key reads as an undefined value, which is no array, so an entry without its tag
    // list is refused.
    std::optional<QList<QUuid>> tags = decodeList<QUuid>(object.value(QStringLiteral("tagIDs")), uuidValue);
    StudyIndexEntry entry;
    if (!tags || !optionalUuid(object, QStringLiteral("folderID"), entry.folderID) ||
        !optionalInt(object, QStringLiteral("sortIndex"), entry.sortIndex))
        return std::nullopt;
    entry.tagIDs = std::move(*tags);
    return entry;
}

QJsonObject metaToJson(const StudyMetaRecord& record) {
    QJsonObject object;
    object.insert(QStringLiteral("mainLineCount"), record.mainLineCount);
    object.insert(QStringLiteral("variationCount"), record.variationCount);
    object.insert(QStringLiteral("firstMoves"), QJsonArray::fromStringList(record.firstMoves));
    insertOptional(object, QStringLiteral("previewFEN"), record.previewFEN);
    object.insert(QStringLiteral("computedAt"), encode(record.computedAt));
    if (record.firstMove)
        object.insert(QStringLiteral("firstMove"),
                      QJsonObject{{QStringLiteral("number"), record.firstMove->number},
                                  {QStringLiteral("side"), record.firstMove->side == chess::Color::black
                                                               ? QStringLiteral("black")
                                                               : QStringLiteral("white")}});
    return object;
}

std::optional<StudyMetaRecord> metaFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto mainLine = integerValue<int>(object.value(QStringLiteral("mainLineCount")));
    const auto variations = integerValue<int>(object.value(QStringLiteral("variationCount")));
    std::optional<QStringList> moves = requiredStrings(object, QStringLiteral("firstMoves"));
    const std::optional<QDateTime> computedAt = dateValue(object.value(QStringLiteral("computedAt")));
    StudyMetaRecord record;
    if (!mainLine || !variations || !moves || !computedAt ||
        !optionalString(object, QStringLiteral("previewFEN"), record.previewFEN))
        return std::nullopt;
    record.mainLineCount = *mainLine;
    record.variationCount = *variations;
    record.firstMoves = std::move(*moves);
    record.computedAt = *computedAt;
    // One that cannot be read counts as absent: the rest of the record stays usable.
    const QJsonObject first = object.value(QStringLiteral("firstMove")).toObject();
    // A firstMove that is missing or no object has become an empty object above, so both lookups
    // find nothing and the field stays unset.
    const auto number = integerValue<int>(first.value(QStringLiteral("number")));
    const QString side = first.value(QStringLiteral("side")).toString();
    // The number 3 with the side "black" is accepted; the number 0, or a side spelled "Black",
    // leaves the field unset.
    if (number && *number >= 1 && (side == QLatin1String("white") || side == QLatin1String("black")))
        record.firstMove = StudyMetaRecord::FirstMove{
            side == QLatin1String("black") ? chess::Color::black : chess::Color::white, *number};
    return record;
}

QJsonObject pendingFilingToJson(const PendingFiling& record) {
    QJsonObject object;
    object.insert(QStringLiteral("fileName"), record.fileName);
    // No path and an empty path stay distinct: the first writes no key, the second an empty array.
    if (record.folderPath)
        object.insert(QStringLiteral("folderPath"), QJsonArray::fromStringList(*record.folderPath));
    QJsonArray tags;
    for (const QUuid& tag : record.tagIDs)
        tags.append(uuidText(tag));
    object.insert(QStringLiteral("tagIDs"), tags);
    insertOptional(object, QStringLiteral("folderID"), record.folderID);
    if (record.importedFrom)
        object.insert(QStringLiteral("importedFrom"),
                      QJsonObject{{QStringLiteral("sourceKey"), QJsonValue(record.importedFrom->sourceKey)},
                                  {QStringLiteral("number"), QJsonValue(record.importedFrom->number)}});
    // Written only when true, since the reader takes a missing key as false.
    if (record.cut)
        object.insert(QStringLiteral("cut"), true);
    return object;
}

std::optional<PendingFiling::ImportedFrom> importedFromValue(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<QString> key = requiredString(object, QStringLiteral("sourceKey"));
    const std::optional<int> number = integerValue<int>(object.value(QStringLiteral("number")));
    // An import needs a key that is not empty and a number counted from 1, so 0 is refused.
    if (!key || key->isEmpty() || !number || *number < 1)
        return std::nullopt;
    return PendingFiling::ImportedFrom{std::move(*key), *number};
}

std::optional<PendingFiling> pendingFilingFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<QString> fileName = requiredString(object, QStringLiteral("fileName"));
    std::optional<QList<QUuid>> tags = decodeList<QUuid>(object.value(QStringLiteral("tagIDs")), uuidValue);
    PendingFiling record;
    // A name of the store's folder itself, nothing that could lead out of it.
    if (!fileName || fileName->isEmpty() || fileName->contains(u'/') || fileName->startsWith(u'.') || !tags ||
        !optionalField(object, QStringLiteral("folderPath"), record.folderPath, stringsValue) ||
        !optionalUuid(object, QStringLiteral("folderID"), record.folderID) ||
        !optionalField(object, QStringLiteral("importedFrom"), record.importedFrom, importedFromValue))
        return std::nullopt;
    // Decoded into an optional first, because the record's own field is a plain bool that could
    // not show whether the key was there.
    std::optional<bool> cut;
    if (!optionalField(object, QStringLiteral("cut"), cut, boolValue))
        return std::nullopt;
    record.cut = cut.value_or(false);
    record.fileName = std::move(*fileName);
    record.tagIDs = std::move(*tags);
    return record;
}

std::optional<Tag> tagFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = uuidValue(object.value(QStringLiteral("id")));
    std::optional<QString> name = requiredString(object, QStringLiteral("name"));
    const std::optional<QDateTime> createdAt = dateValue(object.value(QStringLiteral("createdAt")));
    Tag tag;
    if (!id || !name || !createdAt || !optionalString(object, QStringLiteral("colorID"), tag.colorID))
        return std::nullopt;
    tag.id = *id;
    tag.name = std::move(*name);
    tag.createdAt = *createdAt;
    return tag;
}

} // namespace

// Gives arrays and objects back as one value type and leaves it to the caller to check which of
// the two it got.
std::optional<QJsonValue> parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}

// Holds only texts and integers, so unlike encodeMeta and encodeTags it needs no check for finite
// numbers and always has a result.
QByteArray encodeFolders(const QList<StudyFolder>& folders) {
    QJsonArray array;
    for (const StudyFolder& folder : folders) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), uuidText(folder.id));
        object.insert(QStringLiteral("name"), folder.name);
        insertOptional(object, QStringLiteral("parentID"), folder.parentID);
        insertOptional(object, QStringLiteral("sortIndex"), folder.sortIndex);
        array.append(object);
    }
    return pretty(array);
}

std::optional<QList<StudyFolder>> decodeFolders(const QByteArray& bytes) {
    const std::optional<QJsonValue> value = parse(bytes);
    return value ? decodeList<StudyFolder>(*value, folderFromJson) : std::nullopt;
}

QByteArray encodeIndex(const QHash<QUuid, StudyIndexEntry>& index) {
    return pretty(encodeIdMap(index, indexEntryToJson));
}

std::optional<QHash<QUuid, StudyIndexEntry>> decodeIndex(const QByteArray& bytes) {
    const std::optional<QJsonValue> value = parse(bytes);
    return value ? decodeIdMap<StudyIndexEntry>(*value, indexEntryFromJson) : std::nullopt;
}

std::optional<QByteArray> encodeMeta(const QHash<QUuid, StudyMetaRecord>& records) {
    const QJsonArray array = encodeIdMap(records, metaToJson);
    // JSON cannot express NaN or infinity, and Qt writes null in their place. Giving nothing keeps
    // the caller from saving a file with a value that was lost.
    if (!allNumbersFinite(array))
        return std::nullopt;
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QHash<QUuid, StudyMetaRecord>> decodeMeta(const QByteArray& bytes) {
    const std::optional<QJsonValue> value = parse(bytes);
    return value ? decodeIdMap<StudyMetaRecord>(*value, metaFromJson) : std::nullopt;
}

std::optional<QByteArray> encodeTags(const QList<Tag>& tags) {
    QJsonArray array;
    for (const Tag& tag : tags) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), uuidText(tag.id));
        object.insert(QStringLiteral("name"), tag.name);
        insertOptional(object, QStringLiteral("colorID"), tag.colorID);
        object.insert(QStringLiteral("createdAt"), encode(tag.createdAt));
        array.append(object);
    }
    // The same check as in encodeMeta: a tag with a number that JSON cannot hold yields no bytes
    // at all.
    if (!allNumbersFinite(array))
        return std::nullopt;
    return pretty(array);
}

std::optional<QList<Tag>> decodeTags(const QByteArray& bytes) {
    const std::optional<QJsonValue> value = parse(bytes);
    return value ? decodeList<Tag>(*value, tagFromJson) : std::nullopt;
}

QByteArray encodePendingFiling(const QList<PendingFiling>& records) {
    QJsonArray array;
    for (const PendingFiling& record : records)
        array.append(pendingFilingToJson(record));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<PendingFiling>> decodePendingFiling(const QByteArray& bytes) {
    const std::optional<QJsonValue> value = parse(bytes);
    return value ? decodeList<PendingFiling>(*value, pendingFilingFromJson) : std::nullopt;
}

namespace {

template <typename T, typename Decode>
Salvaged<QList<T>> salvageList(const QByteArray& bytes, Decode decode) {
    ArrayElements read = readArrayElements(bytes);
    // The count starts with what the array reader could not read. If it reports 1 and hands over 4
    // elements of which one fails to decode, the result holds 3 items and a count of 2.
    Salvaged<QList<T>> salvaged{{}, read.unreadable};
    for (const QJsonValue& element : std::as_const(read.elements)) {
        if (std::optional<T> item = decode(element))
            salvaged.value.append(std::move(*item));
        else
            ++salvaged.unreadable;
    }
    return salvaged;
}

} // namespace

Salvaged<QHash<QUuid, StudyIndexEntry>> salvageIndex(const QByteArray& bytes) {
    const ArrayElements read = readArrayElements(bytes);
    Salvaged<QHash<QUuid, StudyIndexEntry>> salvaged{{}, read.unreadable};
    const QList<QJsonValue>& elements = read.elements;
    // Ids and entries alternate in the array. A failure moves on by one element, not two, so that
    // a lost half does not shift the pairs after it: in id1, entry1, entry2, id3, entry3 the lone
    // entry2 is counted and id3 still finds its entry. An id followed by an unreadable entry
    // counts twice, once for each element.
    for (qsizetype i = 0; i < elements.size();) {
        const std::optional<QUuid> id = uuidValue(elements[i]);
        // The bound keeps an id at the very end, with nothing after it, from reading past the
        // list.
        std::optional<StudyIndexEntry> entry =
            id && i + 1 < elements.size() ? indexEntryFromJson(elements[i + 1]) : std::nullopt;
        if (!entry) {
            ++salvaged.unreadable;
            ++i;
            continue;
        }
        // When an id occurs twice, the later entry replaces the earlier one.
        salvaged.value.insert(*id, std::move(*entry));
        i += 2;
    }
    return salvaged;
}

Salvaged<QList<StudyFolder>> salvageFolders(const QByteArray& bytes) {
    return salvageList<StudyFolder>(bytes, folderFromJson);
}

Salvaged<QList<PendingFiling>> salvagePendingFiling(const QByteArray& bytes) {
    return salvageList<PendingFiling>(bytes, pendingFilingFromJson);
}

QByteArray encodePositionIndex(const StudyPositionIndexFile& index) {
    QJsonObject stamps;
    // JSON object keys are texts, so the ids are written in text form and read back with
    // uuidValue.
    for (auto it = index.stamps.cbegin(); it != index.stamps.cend(); ++it)
        stamps.insert(uuidText(it.key()), it.value());
    QJsonObject occurrences;
    for (auto it = index.occurrences.cbegin(); it != index.occurrences.cend(); ++it) {
        QJsonArray list;
        for (const PositionOccurrence& occurrence : it.value())
            list.append(occurrence.toJson());
        occurrences.insert(it.key(), list);
    }
    QJsonObject object;
    // Lets decodePositionIndex refuse a file whose keys were made under another version.
    object.insert(QStringLiteral("keyVersion"), StudyPositionIndexFile::keyVersion);
    object.insert(QStringLiteral("stamps"), stamps);
    object.insert(QStringLiteral("truncated"), encode(index.truncated));
    object.insert(QStringLiteral("occurrences"), occurrences);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<StudyPositionIndexFile> decodePositionIndex(const QByteArray& bytes) {
    const std::optional<QJsonValue> value = parse(bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject object = value->toObject();
    // A missing version, or one that is no integer, gives an empty optional, which differs from
    // the constant and is refused as well.
    if (integerValue<int>(object.value(QStringLiteral("keyVersion"))) != StudyPositionIndexFile::keyVersion)
        return std::nullopt;
    const QJsonValue stamps = object.value(QStringLiteral("stamps"));
    const QJsonValue truncated = object.value(QStringLiteral("truncated"));
    const QJsonValue occurrences = object.value(QStringLiteral("occurrences"));
    // All three parts must be there even when they hold nothing; the encoder writes them in every
    // case.
    if (!stamps.isObject() || !truncated.isArray() || !occurrences.isObject())
        return std::nullopt;
    StudyPositionIndexFile index;
    const QJsonObject stampObject = stamps.toObject();
    for (auto it = stampObject.begin(); it != stampObject.end(); ++it) {
        const std::optional<QUuid> id = uuidValue(it.key());
        std::optional<QString> stamp = stringValue(it.value());
        // A stamp that is no text refuses the file, whereas a stamp under an unreadable id is
        // merely left out.
        if (!stamp)
            return std::nullopt;
        if (id)
            index.stamps.insert(*id, std::move(*stamp));
    }
    for (const QJsonValue& element : truncated.toArray()) {
        // An unreadable id is skipped here without refusing the file.
        if (const std::optional<QUuid> id = uuidValue(element))
            index.truncated.insert(*id);
    }
    const QJsonObject occurrenceObject = occurrences.toObject();
    index.occurrences.reserve(occurrenceObject.size());
    for (auto it = occurrenceObject.begin(); it != occurrenceObject.end(); ++it) {
        std::optional<QList<PositionOccurrence>> list =
            decodeList<PositionOccurrence>(it.value(), PositionOccurrence::fromJson);
        // Unlike an unreadable id above, one bad occurrence refuses the whole index instead of
        // leaving a position with part of its list.
        if (!list)
            return std::nullopt;
        index.occurrences.insert(it.key(), std::move(*list));
    }
    return index;
}

} // namespace studyfiles

namespace {

// Atomically, or the French reason without its full stop: it goes between brackets.
bool writeWhole(const QString& path, const QByteArray& bytes, QString& reason) {
    AtomicFileWriter file(path);
    // The steps stop at the first failure, and the error number is then read from the same writer.
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    // A number of 0 means that no system error was recorded; EIO stands in so that the text still
    // describes a failure.
    reason = frenchSystemErrorText(file.errorNumber() != 0 ? file.errorNumber() : EIO);
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return false;
}

} // namespace

// Owned jointly by the file object and its writes, so a write can still run after the
// GuardedStudyFile is gone. The mutex covers the damage flag, the last written order and the disk
// work; the pending count is atomic because it changes outside the lock.
struct GuardedStudyFile::Write::Shared {
    explicit Shared(QString p) : path(std::move(p)) {}
    const QString path;
    std::mutex mutex;
    // While true, the next write must first copy the existing file aside.
    bool damaged = false;
    // Orders are given on the store's thread; `written` is the last one on disk.
    quint64 reserved = 0;
    // Starts at 0, below the first order given, which is 1, so the first write is never taken for
    // an overtaken one.
    quint64 written = 0;
    // Writes reserved and neither finished nor dropped.
    std::atomic<int> pending = 0;
};

GuardedStudyFile::GuardedStudyFile(QString path)
    : shared_(std::make_shared<Write::Shared>(std::move(path))) {}

const QString& GuardedStudyFile::path() const {
    return shared_->path;
}

std::optional<QByteArray> GuardedStudyFile::read() const {
    return readWholeFile(shared_->path);
}

void GuardedStudyFile::setDamaged(bool damaged) {
    // A write holds this mutex during its disk work, so the call may wait for one to end.
    const std::lock_guard lock(shared_->mutex);
    shared_->damaged = damaged;
}

bool GuardedStudyFile::isDamaged() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->damaged;
}

namespace {

QString setAsideFailure(const QString& name, int error) {
    // With no error number to describe, a general wording takes the place of the system's text.
    QString reason = error != 0 ? frenchSystemErrorText(error) : QStringLiteral("écriture impossible");
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return QStringLiteral("la copie de « %1 » endommagé n'a pas pu être faite (%2)").arg(name, reason);
}

} // namespace

std::optional<QString> GuardedStudyFile::setAside(const QByteArray& bytes, QString* error) {
    const std::lock_guard lock(shared_->mutex);
    int errorNumber = 0;
    std::optional<QString> copy = keepDamagedCopy(shared_->path, bytes, &errorNumber);
    // When the copy fails the file stays marked, so the next write tries again to make one before
    // it replaces the contents.
    shared_->damaged = !copy;
    if (!copy && error)
        *error = setAsideFailure(QFileInfo(shared_->path).fileName(), errorNumber);
    return copy;
}

GuardedStudyFile::Write GuardedStudyFile::reserve(QByteArray bytes) {
    // The counter is raised without the lock, so reservations must all come from one thread. The
    // order is fixed here, not when the write runs.
    return Write(shared_, ++shared_->reserved, std::move(bytes));
}

bool GuardedStudyFile::write(const QByteArray& bytes, QString* error) {
    // Takes an order like any other write: one reserved earlier but still waiting finds itself
    // overtaken once this succeeds.
    return reserve(bytes).run(error);
}

bool GuardedStudyFile::writePending() const {
    return shared_->pending > 0;
}

GuardedStudyFile::Write::Write(std::shared_ptr<Shared> shared, quint64 order, QByteArray bytes)
    : shared_(std::move(shared)), order_(order), bytes_(std::move(bytes)) {
    ++shared_->pending;
}

// The pending count travels with the pointer. The source is left without one, so its destructor
// does not lower the count a second time.
GuardedStudyFile::Write::Write(Write&& other) noexcept
    : shared_(std::move(other.shared_)), order_(other.order_), bytes_(std::move(other.bytes_)) {}

GuardedStudyFile::Write& GuardedStudyFile::Write::operator=(Write&& other) noexcept {
    if (this != &other) {
        // The write held until now is given up unrun, so its share of the pending count is
        // returned before the pointer is replaced.
        if (shared_)
            --shared_->pending;
        shared_ = std::move(other.shared_);
        order_ = other.order_;
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

GuardedStudyFile::Write::~Write() {
    // Covers a write dropped without being run; one that has run or was moved from holds no
    // pointer any more.
    if (shared_)
        --shared_->pending;
}

bool GuardedStudyFile::Write::run(QString* error) {
    // A write that was already run or moved from has nothing left to do and reports success.
    if (!shared_)
        return true;
    // Emptying the member makes a second run harmless and leaves the guard below, not the
    // destructor, to lower the pending count.
    const std::shared_ptr<Shared> shared = std::move(shared_);
    // Declared before the lock, so it runs after the unlock and on every return path. The count
    // therefore drops only once the disk work is over.
    const auto done = qScopeGuard([&] { --shared->pending; });
    // Held to the end, so that the order check stays true until the new order is recorded. If
    // orders 1 and 2 are reserved and 2 runs first, written becomes 2 and order 1 returns true
    // without touching the disk.
    const std::lock_guard lock(shared->mutex);
    // A later write already on disk holds this one's changes.
    if (order_ < shared->written)
        return true;
    const QString name = QFileInfo(shared->path).fileName();
    // A damaged file that no longer exists leaves nothing to keep, so the write goes ahead.
    if (shared->damaged && QFileInfo::exists(shared->path)) {
        // The contents are read again from the disk, so the copy holds what is about to be
        // replaced.
        const std::optional<QByteArray> old = readWholeFile(shared->path);
        int errorNumber = 0;
        // What cannot be kept is not written over.
        if (!old || !keepDamagedCopy(shared->path, *old, &errorNumber)) {
            if (error)
                *error = old ? setAsideFailure(name, errorNumber)
                             : QStringLiteral("la copie de « %1 » endommagé n'a pas pu être faite (lecture "
                                              "impossible)")
                                   .arg(name);
            return false;
        }
    }
    // Cleared before writing, because the copy is already made: a retry after a failed write does
    // not make another.
    shared->damaged = false;
    QString reason;
    if (!writeWhole(shared->path, bytes_, reason)) {
        if (error)
            *error = QStringLiteral("écriture de « %1 » impossible (%2)").arg(name, reason);
        return false;
    }
    // Recorded only on success. If order 3 fails while order 2 still waits, order 2 is not skipped
    // and its contents can still reach the disk.
    shared->written = order_;
    return true;
}

} // namespace corvane
