#pragma once

// The JSON files that sit beside the study PGN files of a store folder (and
// "tags.json" in the data folder), as plain records with their encoding.
// Files written by one version are read by the next: keys and types are
// fixed. Every decoder gives nothing for a file that is not wholly valid.

#include "chess/Piece.h"
#include "core/library/PositionOccurrence.h"
#include "core/util/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>

namespace corvane {

namespace studyfiles {

inline const QString foldersFileName = QStringLiteral("study-folders.json");
inline const QString indexFileName = QStringLiteral("studies-index.json");
inline const QString metaFileName = QStringLiteral("studies-meta.json");
inline const QString tagsFileName = QStringLiteral("tags.json");
inline const QString positionIndexFileName = QStringLiteral("positions-index.json");
inline const QString pendingFilingFileName = QStringLiteral("pending-filing.json");

} // namespace studyfiles

// A folder of the store's folder tree; it holds no files, the organisation
// index says which studies are in it.
struct StudyFolder {
    QUuid id;
    QString name;
    // None for a root folder.
    std::optional<QUuid> parentID;
    // Position among its siblings; none until an order is set.
    std::optional<int> sortIndex;

    bool operator==(const StudyFolder&) const = default;
};

size_t qHash(const StudyFolder& folder, size_t seed = 0);

// A study's place in the organisation: its folder, tags and manual position.
struct StudyIndexEntry {
    std::optional<QUuid> folderID;
    // No duplicates once added through the store; the order means nothing.
    QList<QUuid> tagIDs;
    std::optional<int> sortIndex;

    bool operator==(const StudyIndexEntry&) const = default;
};

// A study that long work (a pack install) writes, with the folder and tags it
// is to get: recorded before its file is written and dropped once the
// organisation holds them, so that an interruption loses neither.
struct PendingFiling {
    QString fileName;
    // Folder names from the root, made as needed; none leaves the study where it is.
    std::optional<QStringList> folderPath;
    QList<QUuid> tagIDs;
    // A folder made before the record (an imported lot), filed into while it is there.
    std::optional<QUuid> folderID{};
    // An exercise of an imported lot: its game's number in a source known by its content.
    struct ImportedFrom {
        QString sourceKey;
        int number = 0;
        bool operator==(const ImportedFrom&) const = default;
    };
    std::optional<ImportedFrom> importedFrom{};
    // Its file was not written when its import was cut: it waits for the source to be
    // imported again, and a file found under its name is not its to file.
    bool cut = false;

    bool operator==(const PendingFiling&) const = default;
};

// What the studies list shows of a study, so it need not parse the file.
struct StudyMetaRecord {
    int mainLineCount = 0;
    int variationCount = 0;
    // SAN of the moves among the first five nodes of the main line.
    QStringList firstMoves;
    std::optional<QString> previewFEN;
    QDateTime computedAt;
    // Who plays the first move and its number; older files carry none and
    // read as White at move 1.
    struct FirstMove {
        chess::Color side = chess::Color::white;
        int number = 1;
        bool operator==(const FirstMove&) const = default;
    };
    std::optional<FirstMove> firstMove{};

    bool operator==(const StudyMetaRecord&) const = default;
};

// A tag of the application. The colour stays the raw text of the file, so a
// colour this version does not know survives a rewrite.
struct Tag {
    QUuid id;
    QString name;
    std::optional<QString> colorID;
    QDateTime createdAt;

    bool operator==(const Tag&) const = default;
};

// The studies' position index as stored.
struct StudyPositionIndexFile {
    static constexpr int keyVersion = 3;

    // Study id → "<modification ms since 1970>-<size>".
    QHash<QUuid, QString> stamps;
    // Studies whose indexing stopped at the node limit.
    QSet<QUuid> truncated;
    // Zobrist key as 16 lower-case hex digits → where it occurs.
    QHash<QString, QList<PositionOccurrence>> occurrences;

    bool operator==(const StudyPositionIndexFile&) const = default;
};

namespace studyfiles {

// A map keyed by study id is stored as one array alternating id text and
// value: an odd length fails the whole array, a repeated id keeps its later
// value. Written in the order of the id texts, so that an unchanged map gives the same bytes.
template <typename T, typename Encode> QJsonArray encodeIdMap(const QHash<QUuid, T>& map, Encode encode) {
    QList<std::pair<QString, QUuid>> ids;
    ids.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        ids.append({json::uuidText(it.key()), it.key()});
    std::sort(ids.begin(), ids.end());
    QJsonArray array;
    for (const auto& [text, id] : ids) {
        array.append(text);
        array.append(encode(map.value(id)));
    }
    return array;
}

template <typename T, typename Decode>
std::optional<QHash<QUuid, T>> decodeIdMap(const QJsonValue& value, Decode decode) {
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    if (array.size() % 2 != 0)
        return std::nullopt;
    QHash<QUuid, T> map;
    map.reserve(array.size() / 2);
    for (qsizetype i = 0; i < array.size(); i += 2) {
        const std::optional<QUuid> id = json::uuidValue(array.at(i));
        if (!id)
            return std::nullopt;
        std::optional<T> item = decode(array.at(i + 1));
        if (!item)
            return std::nullopt;
        map.insert(*id, std::move(*item));
    }
    return map;
}

// A JSON object or array; nothing for anything else.
std::optional<QJsonValue> parse(const QByteArray& bytes);

// "study-folders.json": pretty-printed, keys sorted.
QByteArray encodeFolders(const QList<StudyFolder>& folders);
std::optional<QList<StudyFolder>> decodeFolders(const QByteArray& bytes);

// "studies-index.json": pretty-printed, keys sorted.
QByteArray encodeIndex(const QHash<QUuid, StudyIndexEntry>& index);
std::optional<QHash<QUuid, StudyIndexEntry>> decodeIndex(const QByteArray& bytes);

// "studies-meta.json": compact. Nothing when a date cannot be written.
std::optional<QByteArray> encodeMeta(const QHash<QUuid, StudyMetaRecord>& records);
std::optional<QHash<QUuid, StudyMetaRecord>> decodeMeta(const QByteArray& bytes);

// "tags.json": pretty-printed, keys sorted. Nothing when a date cannot be written.
std::optional<QByteArray> encodeTags(const QList<Tag>& tags);
std::optional<QList<Tag>> decodeTags(const QByteArray& bytes);

// "pending-filing.json": compact, in the order of the records.
QByteArray encodePendingFiling(const QList<PendingFiling>& records);
std::optional<QList<PendingFiling>> decodePendingFiling(const QByteArray& bytes);

// What can still be read of a damaged file, entry by entry, and how many
// entries could not be (a cut tail counting as one).
template <typename T> struct Salvaged {
    T value;
    qsizetype unreadable = 0;
};
// An id followed by its entry makes a pair; anything else is skipped.
Salvaged<QHash<QUuid, StudyIndexEntry>> salvageIndex(const QByteArray& bytes);
Salvaged<QList<StudyFolder>> salvageFolders(const QByteArray& bytes);
Salvaged<QList<PendingFiling>> salvagePendingFiling(const QByteArray& bytes);

// "positions-index.json": compact. Another key version reads as nothing;
// study ids that are not UUID text are dropped from the stamps and truncated.
QByteArray encodePositionIndex(const StudyPositionIndexFile& index);
std::optional<StudyPositionIndexFile> decodePositionIndex(const QByteArray& bytes);

} // namespace studyfiles

// One organisation file of a store folder, read whole and written whole and
// atomically. A damaged file is copied aside (keepDamagedCopy) before any
// write over it; a write refuses to go on while that copy cannot be made.
//
// A write is decided on the store's thread, in the order of the changes it
// holds, and may be made later on another thread: a write decided later and
// made first is never replaced by an earlier one.
class GuardedStudyFile {
  public:
    explicit GuardedStudyFile(QString path);

    const QString& path() const;
    // The whole file; nothing when it is missing or cannot be read.
    std::optional<QByteArray> read() const;
    // Called after each read: a damaged file waits for its copy.
    void setDamaged(bool damaged);
    bool isDamaged() const;
    // Copies the damaged file's bytes aside now: the copy's path, or nothing
    // with the French reason in `error`, the file then still waiting for its copy.
    std::optional<QString> setAside(const QByteArray& bytes, QString* error);

    class Write {
      public:
        Write(Write&& other) noexcept;
        Write& operator=(Write&& other) noexcept;
        ~Write();
        // Any thread. On failure `error` receives a French description.
        bool run(QString* error);

      private:
        friend class GuardedStudyFile;
        struct Shared;
        Write(std::shared_ptr<Shared> shared, quint64 order, QByteArray bytes);
        std::shared_ptr<Shared> shared_;
        quint64 order_ = 0;
        QByteArray bytes_;
    };
    Write reserve(QByteArray bytes);
    // reserve and run at once. On failure `error` receives a French description.
    bool write(const QByteArray& bytes, QString* error);
    // Some write decided has not been made yet: the file is older than what it is to hold.
    bool writePending() const;

  private:
    std::shared_ptr<Write::Shared> shared_;
};
} // namespace corvane
