#pragma once

#include "core/packs/CorvanePack.h"
#include "core/util/RandomUuid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace corvane {

// One study, exercise or game to put in a pack.
struct PackDraftItem {
    PackItemKind kind = PackItemKind::study;
    // Untrimmed.
    QString title;
    // May carry old pack marks.
    QString pgn;
    // Folder names from the root, separated by "/".
    std::optional<QString> folderPath;
    QStringList tagNames;
    std::optional<QString> studyColor;
    std::optional<qint64> sortIndex;
    // The item id of the source's pack marks.
    std::optional<QUuid> existingItemID;

    bool operator==(const PackDraftItem&) const = default;
};

namespace PackBuilder {

inline constexpr char16_t folderPathSeparator = u'/';

// Where fresh ids come from; tests give their own.
using NewID = std::function<QUuid()>;

// A new pack of the drafts, in their order, with their folder tree and tags;
// every id from `newID`, every revision 1. Marks are stripped from the PGN.
// `tagColors` maps a tag name (any case) to a colour id. It never fails and
// checks nothing: an empty draft list gives a pack that validation refuses.
CorvanePack build(const PackMetadata& metadata, const QList<PackDraftItem>& drafts,
                  const QHash<QString, QString>& tagColors, const NewID& newID = randomUuid);

// The next version of `previous`: its id and version + 1, and the ids of
// the items, folders and tags found again (items by `existingItemID`, then
// by title within their kind); an item's revision rises only when its
// content hash changed.
CorvanePack build(const CorvanePack& previous, const PackMetadata& metadata,
                  const QList<PackDraftItem>& drafts, const QHash<QString, QString>& tagColors,
                  const NewID& newID = randomUuid);

} // namespace PackBuilder

} // namespace corvane
