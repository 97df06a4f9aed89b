#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace corvane {

// What an item or a folder holds. The raw value is the case's name, which is
// what files store.
enum class PackItemKind { study, exercise, game };

namespace PackItemKinds {

inline constexpr std::array<PackItemKind, 3> allCases{PackItemKind::study, PackItemKind::exercise,
                                                      PackItemKind::game};

QString rawValue(PackItemKind kind);
// Exactly the three raw values; nothing for any other text.
std::optional<PackItemKind> fromRawValue(QStringView raw);

} // namespace PackItemKinds

// Who made the pack and when, and the identity and version that installed
// items carry in their marks.
struct PackMetadata {
    QUuid id;
    qint64 version = 1;
    QString name;
    QString author;
    std::optional<QString> authorURL;
    std::optional<QString> description;
    // UTC; a file keeps whole seconds only.
    QDateTime createdAt;
    std::optional<QString> language;
    std::optional<QString> appVersion;
    std::optional<QString> coverEmoji;
    // Carried as read; nothing sets or checks it.
    std::optional<QString> signature;

    bool operator==(const PackMetadata&) const = default;
};

struct PackFolder {
    QUuid id;
    QString name;
    std::optional<QUuid> parentID;
    PackItemKind kind = PackItemKind::study;

    bool operator==(const PackFolder&) const = default;
};

struct PackTag {
    QUuid id;
    QString name;
    // A tag colour's raw value, carried unchecked.
    std::optional<QString> colorID;

    bool operator==(const PackTag&) const = default;
};

struct PackItem {
    QUuid id;
    PackItemKind kind = PackItemKind::study;
    QString title;
    std::optional<QUuid> folderID;
    QList<QUuid> tagIDs;
    std::optional<QString> studyColor;
    std::optional<qint64> sortIndex;
    qint64 revision = 1;
    // PackContentHash::compute of `pgn`, recomputed whenever a pack is
    // written or read.
    QString contentHash;
    // Without pack marks.
    QString pgn;

    // The item with `contentHash` computed from `pgn` when none is given.
    static PackItem make(QUuid id, PackItemKind kind, QString title, std::optional<QUuid> folderID,
                         QList<QUuid> tagIDs, std::optional<QString> studyColor,
                         std::optional<qint64> sortIndex, qint64 revision, QString pgn,
                         std::optional<QString> contentHash = std::nullopt);

    bool operator==(const PackItem&) const = default;
};

// A pack file's document: studies, exercises and games with their folders
// and tags, carried from one library to another.
struct CorvanePack {
    static constexpr QLatin1StringView formatIdentifier{"corvane-pack"};
    // The highest format version read, and the one written.
    static constexpr qint64 currentFormatVersion = 1;
    // Without the dot.
    static constexpr QLatin1StringView fileExtension{"corvane"};

    QString format = formatIdentifier;
    qint64 formatVersion = currentFormatVersion;
    PackMetadata pack;
    QList<PackFolder> folders;
    QList<PackTag> tags;
    QList<PackItem> items;

    // The file's bytes: fixed format and version, fresh content hashes, keys
    // sorted, indented. It does not validate: callers validate first.
    QByteArray encode() const;
    // A pack file read and checked; throws PackError, and only that, on any
    // failure. Content hashes are computed from the PGN, never read.
    static CorvanePack decode(const QByteArray& bytes);
    // The first inconsistency, thrown as PackError (`empty` or `inconsistent`).
    void validate() const;
    qsizetype itemCount(PackItemKind kind) const;

    bool operator==(const CorvanePack&) const = default;
};

} // namespace corvane
