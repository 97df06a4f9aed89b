/*
 * Keeps the saved filters in one list in memory and announces its changes. Creating, editing and
 * deleting follow the same path: change the list, emit smartFoldersChanged, then ask the save
 * pipeline for a write. Replacing the whole list emits but requests no save.
 */
#include "core/gamelibrary/SmartFolderStore.h"

#include "core/gamelibrary/LibrarySavePipeline.h"

#include <algorithm>

namespace corvane {

SmartFolderStore::SmartFolderStore(LibrarySavePipeline& saves, QObject* parent)
    : QObject(parent), saves_(saves) {}

void SmartFolderStore::setSmartFolders(QList<SmartFolder> smartFolders) {
    if (smartFolders == smartFolders_) {
        smartFolders_ = std::move(smartFolders);
        return;
    }
    smartFolders_ = std::move(smartFolders);
    emit smartFoldersChanged();
}

// Points into smartFolders_, so use the result before the list next changes: adding or removing an
// entry can leave it dangling.
SmartFolder* SmartFolderStore::find(const QUuid& id) {
    const auto it = std::find_if(smartFolders_.begin(), smartFolders_.end(),
                                 [&](const SmartFolder& folder) { return folder.id == id; });
    return it == smartFolders_.end() ? nullptr : &*it;
}

std::optional<SmartFolder> SmartFolderStore::smartFolderWithID(const QUuid& id) const {
    for (const SmartFolder& folder : smartFolders_)
        if (folder.id == id)
            return folder;
    return std::nullopt;
}

SmartFolder SmartFolderStore::createSmartFolder(const QString& name, const SmartFolderCriteria& criteria) {
    const QString trimmed = name.trimmed();
    // The blank test runs on the trimmed text: "  Blitz " is stored as "Blitz", and "   " gets the
    // default name.
    SmartFolder folder{QUuid::createUuid(), trimmed.isEmpty() ? QStringLiteral("Sans titre") : trimmed,
                       criteria, QDateTime::currentDateTimeUtc()};
    smartFolders_.push_back(folder);
    // Emitted once the entry is in the list, so directly connected slots already read it.
    emit smartFoldersChanged();
    saves_.scheduleSave();
    return folder;
}

void SmartFolderStore::renameSmartFolder(const QUuid& id, const QString& name) {
    SmartFolder* folder = find(id);
    const QString trimmed = name.trimmed();
    if (!folder || trimmed.isEmpty())
        return;
    // A name equal to the current one still notifies and saves.
    folder->name = trimmed;
    emit smartFoldersChanged();
    saves_.scheduleSave();
}

void SmartFolderStore::updateSmartFolderCriteria(const QUuid& id, const SmartFolderCriteria& criteria) {
    SmartFolder* folder = find(id);
    if (!folder)
        return;
    folder->criteria = criteria;
    emit smartFoldersChanged();
    saves_.scheduleSave();
}

void SmartFolderStore::deleteSmartFolder(const QUuid& id) {
    smartFolders_.removeIf([&](const SmartFolder& folder) { return folder.id == id; });
    emit smartFoldersChanged();
    saves_.scheduleSave();
}

} // namespace corvane
