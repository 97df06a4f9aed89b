/*
 * Turns draft items into a pack, either from nothing or as the next version of an earlier pack
 * whose ids are to be kept. Both build overloads end in assemble, which pairs drafts with earlier
 * items, then makes the items one by one, and reads the folder and tag lists last, because those
 * fill up as a side effect of making items. A folder or tag id is sought first among those of this
 * build, then in the earlier pack, and a fresh one is drawn only when both lack it.
 */
#include "core/packs/PackBuilder.h"

#include "core/packs/PackContentHash.h"
#include "core/packs/PackPGNMarks.h"
#include "core/packs/PackText.h"
#include "core/util/TextTrimming.h"

#include <QSet>

#include <limits>

namespace corvane::PackBuilder {

namespace {

// Stays at the largest qint64 instead of overflowing, which would be undefined behaviour for a
// signed type.
qint64 plusOne(qint64 value) {
    return value < std::numeric_limits<qint64>::max() ? value + 1 : value;
}

QString trimmedName(QStringView text) {
    return text::trimmedWhere(text, packtext::isWhiteSpaceOrLineEnd);
}

// Tab, LF, FF, CR and the separators of category Z; VT and NEL are not.
bool isTitleSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == 0x0C || u == u'\r')
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// For matching only: spaces made single, trimmed, lower-cased.
QString normalizedTitle(QStringView title) {
    // A white-space character is added, as a plain space, only when the text so far does not end
    // in one: "  Ruy\t\n Lopez " becomes " Ruy Lopez ", then "ruy lopez".
    QString spaced;
    spaced.reserve(title.size());
    for (const QChar c : title) {
        if (!isTitleSpace(c))
            spaced += c;
        else if (!spaced.endsWith(u' '))
            spaced += u' ';
    }
    return packtext::lowerCased(trimmedName(spaced));
}

// The kind is part of the key, so the same path under two kinds makes two separate folders.
struct FolderKey {
    PackItemKind kind;
    // Lower-cased names from the root, joined by "/".
    QString path;
    bool operator==(const FolderKey&) const = default;
};
// Must cover the same fields as operator==: QHash finds a key only if equal keys hash alike.
size_t qHash(const FolderKey& key, size_t seed = 0) {
    return qHashMulti(seed, PackItemKinds::rawValue(key.kind), key.path);
}

struct TitleKey {
    PackItemKind kind;
    QString title;
    bool operator==(const TitleKey&) const = default;
};
size_t qHash(const TitleKey& key, size_t seed = 0) {
    return qHashMulti(seed, PackItemKinds::rawValue(key.kind), key.title);
}

// One build's working state.
class Assembly {
  public:
    Assembly(const CorvanePack* previous, const QHash<QString, QString>& tagColors, const NewID& newID)
        : newID_(newID) {
        // Keys are lower-cased here because tagIDs looks colours up by lower-cased name. Of
        // spellings that differ only in case, the first one met is kept.
        for (auto it = tagColors.cbegin(); it != tagColors.cend(); ++it) {
            const QString key = packtext::lowerCased(it.key());
            if (!tagColors_.contains(key))
                tagColors_.insert(key, it.value());
        }
        if (!previous)
            return;
        previousItems_ = previous->items;
        QHash<QUuid, const PackFolder*> folderByID;
        for (const PackFolder& folder : previous->folders)
            if (!folderByID.contains(folder.id))
                folderByID.insert(folder.id, &folder);
        // A folder without a complete path is left out, so its id is not reused. Where two folders
        // share kind and path the last one's id stays, since insert replaces.
        for (const PackFolder& folder : previous->folders)
            if (const auto path = previousFolderPath(folder, folderByID))
                inheritedFolderIDs_.insert(FolderKey{folder.kind, *path}, folder.id);
        for (const PackTag& tag : previous->tags) {
            const QString key = packtext::lowerCased(tag.name);
            if (!inheritedTags_.contains(key))
                inheritedTags_.insert(key, tag);
        }
    }

    // The previous item each draft takes up, by draft position: first by the
    // item id the draft carries, then by title within the kind.
    QHash<qsizetype, PackItem> matchPrevious(const QList<PackDraftItem>& drafts) const {
        QHash<qsizetype, PackItem> matches;
        if (previousItems_.isEmpty())
            return matches;
        // Both indexes hold positions in previousItems_. Each title group lists them in pack
        // order, which decides who gets which item when titles repeat.
        QHash<QUuid, qsizetype> indexByID;
        QHash<TitleKey, QList<qsizetype>> groups;
        for (qsizetype i = 0; i < previousItems_.size(); ++i) {
            const PackItem& item = previousItems_[i];
            if (!indexByID.contains(item.id))
                indexByID.insert(item.id, i);
            groups[TitleKey{item.kind, normalizedTitle(item.title)}].append(i);
        }
        // Shared by both passes, so that no earlier id goes to two drafts. The id pass must end
        // before titles are tried: if draft 0 only has the title of an item and draft 1 carries
        // its id, draft 1 gets it and draft 0 does not.
        QSet<QUuid> used;
        for (qsizetype d = 0; d < drafts.size(); ++d) {
            const auto& id = drafts[d].existingItemID;
            // A second draft with the same id is left to the title pass. Kinds are not compared
            // here: a draft that names an id gets that item even if its kind differs.
            if (!id || used.contains(*id) || !indexByID.contains(*id))
                continue;
            matches.insert(d, previousItems_[indexByID.value(*id)]);
            used.insert(*id);
        }
        for (qsizetype d = 0; d < drafts.size(); ++d) {
            if (matches.contains(d))
                continue;
            const auto group = groups.constFind(TitleKey{drafts[d].kind, normalizedTitle(drafts[d].title)});
            if (group == groups.cend())
                continue;
            // Takes the first item still free: with three earlier items of one title and two
            // drafts matched by title, the drafts get the first two in pack order.
            for (const qsizetype i : *group) {
                if (used.contains(previousItems_[i].id))
                    continue;
                matches.insert(d, previousItems_[i]);
                used.insert(previousItems_[i].id);
                break;
            }
        }
        return matches;
    }

    // From the previous item come only the id and the revision; all else comes from the draft.
    // Calling this also grows folders_ and tags_, so the order of the calls sets the order of
    // those lists.
    PackItem makeItem(const PackDraftItem& draft, const PackItem* previous) {
        // Line ends are cut after the marks are stripped, so that any left at the edges by a
        // removed mark go too. The hash is taken from the very text the item stores.
        const QString pgn = text::trimmedWhere(PackPGNMarks::strip(draft.pgn), packtext::isLineEnd);
        const QString hash = PackContentHash::compute(pgn);
        QUuid id;
        // A new item keeps 1. A matched item at revision 4 stays at 4 while its content hash is
        // the same and goes to 5 when it differs; a new title, folder or tag alone does not raise
        // it.
        qint64 revision = 1;
        if (previous) {
            id = previous->id;
            // The previous text is hashed again: its stored hash is not trusted.
            revision = hash == PackContentHash::compute(previous->pgn) ? previous->revision
                                                                       : plusOne(previous->revision);
        } else {
            id = newID_();
        }
        QString title = trimmedName(draft.title);
        if (title.isEmpty())
            title = QStringLiteral("Sans titre");
        const auto folder = folderID(draft.folderPath, draft.kind);
        QList<QUuid> tags = tagIDs(draft.tagNames);
        return PackItem::make(id, draft.kind, title, folder, std::move(tags), draft.studyColor,
                              draft.sortIndex, revision, pgn, hash);
    }

    // Walks the path from the root, adds the folders not yet made and returns the id of the
    // deepest. "Openings/Sicilian" adds "Openings", then "Sicilian" with the first as parent; a
    // later "openings/sicilian" of that kind adds nothing. No path, or one of blank pieces only,
    // gives none.
    std::optional<QUuid> folderID(const std::optional<QString>& path, PackItemKind kind) {
        if (!path)
            return std::nullopt;
        std::optional<QUuid> parent;
        QString keyPath;
        for (const QStringView piece : QStringView(*path).split(folderPathSeparator, Qt::SkipEmptyParts)) {
            const QString name = trimmedName(piece);
            // Blank pieces vanish, so "A/ /B" names the same folder as "A/B".
            if (name.isEmpty())
                continue;
            if (!keyPath.isEmpty())
                keyPath += folderPathSeparator;
            keyPath += packtext::lowerCased(name);
            const FolderKey key{kind, keyPath};
            if (const auto found = folderIDByKey_.constFind(key); found != folderIDByKey_.cend()) {
                parent = *found;
                continue;
            }
            // An earlier id is reused only for the same kind and whole path. Renaming a folder
            // therefore gives new ids to it and to the folders below it, unless the new paths
            // existed before.
            const QUuid id = inheritedFolderIDs_.contains(key) ? inheritedFolderIDs_.value(key) : newID_();
            folders_.append(PackFolder{id, name, parent, kind});
            folderIDByKey_.insert(key, id);
            parent = id;
        }
        return parent;
    }

    // Ids come in order of first mention, without repeats: "Mate" and "mate" give one id. Unlike
    // folders, tags are not split by kind.
    QList<QUuid> tagIDs(const QStringList& names) {
        QList<QUuid> ids;
        for (const QString& raw : names) {
            const QString name = trimmedName(raw);
            if (name.isEmpty())
                continue;
            const QString key = packtext::lowerCased(name);
            QUuid id;
            if (const auto found = tagIDByName_.constFind(key); found != tagIDByName_.cend()) {
                id = *found;
            } else {
                const auto inherited = inheritedTags_.constFind(key);
                const bool wasThere = inherited != inheritedTags_.cend();
                id = wasThere ? inherited->id : newID_();
                // A colour passed in wins over the earlier pack's; with neither the tag has none.
                // Colour and spelling are settled by the tag's first use in this build.
                std::optional<QString> color;
                if (tagColors_.contains(key))
                    color = tagColors_.value(key);
                else if (wasThere)
                    color = inherited->colorID;
                tags_.append(PackTag{id, name, color});
                tagIDByName_.insert(key, id);
            }
            if (!ids.contains(id))
                ids.append(id);
        }
        return ids;
    }

    QList<PackFolder> folders() const { return folders_; }
    QList<PackTag> tags() const { return tags_; }

  private:
    // Lower-cased names from the root down to the folder; none when a parent
    // is missing or the walk comes back on itself.
    static std::optional<QString> previousFolderPath(const PackFolder& folder,
                                                     const QHash<QUuid, const PackFolder*>& folderByID) {
        // Goes up from the folder, putting each parent's name in front: "b" becomes "a/b". The
        // shape must stay that of keyPath in folderID, or inherited ids are not found.
        QString path = packtext::lowerCased(folder.name);
        QSet<QUuid> visited{folder.id};
        for (std::optional<QUuid> current = folder.parentID; current;) {
            const PackFolder* parent = folderByID.value(*current);
            if (!parent || visited.contains(*current))
                return std::nullopt;
            visited.insert(*current);
            path = packtext::lowerCased(parent->name) + folderPathSeparator + path;
            current = parent->parentID;
        }
        return path;
    }

    NewID newID_;
    // In order of creation, so a parent stands before its children.
    QList<PackFolder> folders_;
    QList<PackTag> tags_;
    // Ids given out in this build, as in tagIDByName_; the inherited maps hold the earlier pack's
    // and do not change after construction.
    QHash<FolderKey, QUuid> folderIDByKey_;
    QHash<QString, QUuid> tagIDByName_;
    QHash<FolderKey, QUuid> inheritedFolderIDs_;
    QHash<QString, PackTag> inheritedTags_;
    QList<PackItem> previousItems_;
    QHash<QString, QString> tagColors_;
};

CorvanePack assemble(const CorvanePack* previous, const PackMetadata& metadata,
                     const QList<PackDraftItem>& drafts, const QHash<QString, QString>& tagColors,
                     const NewID& newID) {
    // All drafts are matched before any item is made, since a later draft's id can claim an item
    // that an earlier draft would take by title.
    Assembly assembly(previous, tagColors, newID);
    const QHash<qsizetype, PackItem> matches = assembly.matchPrevious(drafts);
    CorvanePack pack;
    pack.pack = metadata;
    pack.items.reserve(drafts.size());
    for (qsizetype d = 0; d < drafts.size(); ++d) {
        const auto match = matches.constFind(d);
        // The pointer goes into matches, which must not change during this loop.
        pack.items.append(assembly.makeItem(drafts[d], match == matches.cend() ? nullptr : &*match));
    }
    pack.folders = assembly.folders();
    pack.tags = assembly.tags();
    return pack;
}

} // namespace

// Without a previous pack there is nothing to match, so an existingItemID in a draft has no effect
// here.
CorvanePack build(const PackMetadata& metadata, const QList<PackDraftItem>& drafts,
                  const QHash<QString, QString>& tagColors, const NewID& newID) {
    return assemble(nullptr, metadata, drafts, tagColors, newID);
}

CorvanePack build(const CorvanePack& previous, const PackMetadata& metadata,
                  const QList<PackDraftItem>& drafts, const QHash<QString, QString>& tagColors,
                  const NewID& newID) {
    // The id and version given in the metadata are overwritten: a previous version 3 gives 4
    // whatever the caller passed. The other fields are the caller's.
    PackMetadata next = metadata;
    next.id = previous.pack.id;
    next.version = plusOne(previous.pack.version);
    return assemble(&previous, next, drafts, tagColors, newID);
}

} // namespace corvane::PackBuilder
