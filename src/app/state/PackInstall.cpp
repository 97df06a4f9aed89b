// Applying a confirmed install plan: tags, studies and exercises as marked
// PGN files, games through the library's import, one toast at the end.
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"

#include "core/library/TagColor.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackPGNMarks.h"
#include "core/packs/PortableFilename.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/TagsStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Every name the folder holds, hidden ones and non-studies included: a new
// file must replace none of them.
QSet<QString> takenNames(const StudiesStore& store) {
    QSet<QString> taken;
    for (const StudyEntry& entry : store.entries())
        taken.insert(QFileInfo(entry.fileURL).fileName());
    const QStringList onDisk =
        QDir(store.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : onDisk)
        taken.insert(name);
    return taken;
}

// The file, links resolved, lies directly in the folder.
bool liesDirectlyIn(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QString();
    if (!resolved.isEmpty())
        return QFileInfo(resolved).absolutePath() == canonicalFolder;
    // Not there yet: a name of its own, with nothing in the way, not even a dangling link.
    return !info.isSymLink() && QFileInfo(info.absolutePath()).canonicalFilePath() == canonicalFolder &&
           info.fileName() != u"." && info.fileName() != u"..";
}

} // namespace

bool writePackFileAtomically(const QString& path, const QByteArray& bytes) {
    return writeFileAtomically(path, bytes);
}

QStringList packFolderPath(const PackFolder& folder, const QList<PackFolder>& folders) {
    QStringList names{folder.name};
    QSet<QUuid> visited{folder.id};
    const PackFolder* current = &folder;
    while (current->parentID) {
        const QUuid parent = *current->parentID;
        if (visited.contains(parent))
            break;
        visited.insert(parent);
        const auto it =
            std::find_if(folders.begin(), folders.end(), [&](const PackFolder& f) { return f.id == parent; });
        if (it == folders.end())
            break;
        names.prepend(it->name);
        current = &*it;
    }
    return names;
}

bool AppState::installPackGame(const QString& markedPGN, const PackItem& item,
                               const QHash<QUuid, QUuid>& tagMap) {
    const std::shared_ptr<GameDocument> parsed = PGNDocumentImporter::tryParse(markedPGN);
    if (!parsed)
        return false;
    // As the library stores it: the marks then hold the hash of that very text.
    const QString exported = PGNExporter::exportGame(*parsed);
    std::optional<PackPGNMarks::Marks> marks = PackPGNMarks::read(exported);
    if (!marks)
        return false;
    marks->contentHash = PackContentHash::compute(exported);
    const std::shared_ptr<GameDocument> remarked =
        PGNDocumentImporter::tryParse(PackPGNMarks::write(*marks, exported));
    if (!remarked)
        return false;
    importToLibrary({remarked});
    for (const LibraryGame& game : gameLibrary_.games()) {
        const auto held = PackPGNMarks::read(game.pgn);
        if (!held || held->itemID != item.id)
            continue;
        const QUuid gameID = game.id();
        for (const QUuid& tagID : item.tagIDs)
            if (const auto local = tagMap.constFind(tagID); local != tagMap.constEnd())
                gameLibrary_.addTag(*local, gameID);
        break;
    }
    return true;
}

bool AppState::installPackStudy(const QString& markedPGN, const PackItem& item, const PackInstallPlan& plan,
                                StudiesStore& store, const QHash<QUuid, QUuid>& tagMap,
                                const std::optional<QUuid>& reuse, const PackFileWriter& write) {
    QString target;
    if (reuse) {
        for (const StudyEntry& entry : store.entries())
            if (entry.id == *reuse) {
                target = entry.fileURL;
                break;
            }
    }
    const bool created = target.isEmpty();
    if (created) {
        QString name = PortableFilename::make(item.title, QStringLiteral("pgn"));
        // A hidden file would never be listed.
        if (name.startsWith(u'.'))
            name.prepend(u'_');
        target = QDir(store.folder()).filePath(PortableFilename::unique(name, takenNames(store)));
    }
    if (!liesDirectlyIn(target, store.folder()) || (created && QFileInfo::exists(target)))
        return false;
    if (!write || !write(target, markedPGN.toUtf8()))
        return false;
    store.reload();
    const QString wanted = standardized(target);
    const auto& entries = store.entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const StudyEntry& e) { return standardized(e.fileURL) == wanted; });
    if (found == entries.end()) {
        // Ours alone, and listed nowhere: it goes rather than linger unseen.
        if (created)
            QFile::remove(target);
        return false;
    }
    const QUuid studyID = found->id;
    if (!reuse && item.folderID) {
        const auto folder = std::find_if(plan.folders.begin(), plan.folders.end(),
                                         [&](const PackFolder& f) { return f.id == *item.folderID; });
        if (folder != plan.folders.end())
            if (const auto local =
                    store.ensureFolderPath(packFolderPath(*folder, plan.folders), std::nullopt))
                store.moveStudy(local, studyID);
    }
    for (const QUuid& tagID : item.tagIDs)
        if (const auto local = tagMap.constFind(tagID); local != tagMap.constEnd())
            store.addTag(*local, studyID);
    return true;
}

void installPack(AppState& appState, const PackInstallPlan& plan, const PackFileWriter& write) {
    appState.ui().setPackInstallPlan(std::nullopt);

    QHash<QUuid, QUuid> tagMap;
    if (TagsStore* tags = appState.services().tags) {
        for (const PackTag& tag : plan.tags) {
            // A nameless tag would come back unsaved, its id pointing nowhere.
            if (tag.name.trimmed().isEmpty())
                continue;
            const std::optional<TagColor> colour =
                tag.colorID ? TagColors::fromRaw(*tag.colorID) : std::nullopt;
            tagMap.insert(tag.id, tags->createTag(tag.name, colour).id);
        }
    }

    qint64 added = 0, updated = 0, unchanged = 0;
    QStringList failed;
    for (const PackItemPlan& entry : plan.entries) {
        const PackItemAction action = entry.action();
        if (action == PackItemAction::skip) {
            ++unchanged;
            continue;
        }
        const PackItem& item = entry.item;
        bool ok = false;
        // A plan is a value anyone could have edited: its text must still be the one planned.
        if (PackContentHash::compute(item.pgn) == item.contentHash) {
            const PackPGNMarks::Marks marks{plan.metadata.id, item.id, plan.metadata.version, item.revision,
                                            item.contentHash};
            const QString marked = PackPGNMarks::write(marks, item.pgn);
            const std::optional<QUuid> reuse =
                action == PackItemAction::replace && entry.existing ? entry.existing->localID : std::nullopt;
            switch (item.kind) {
            case PackItemKind::game:
                ok = appState.installPackGame(marked, item, tagMap);
                break;
            case PackItemKind::study:
                ok = appState.installPackStudy(marked, item, plan, appState.studiesStore(), tagMap, reuse,
                                               write);
                break;
            case PackItemKind::exercise:
                ok = appState.installPackStudy(marked, item, plan, appState.exercisesStore(), tagMap, reuse,
                                               write);
                break;
            }
        }
        if (!ok)
            failed << entry.displayTitle();
        else if (action == PackItemAction::replace)
            ++updated;
        else
            ++added;
    }
    appState.studiesStore().reload();
    appState.exercisesStore().reload();

    if (failed.isEmpty())
        showToast(QStringLiteral("Paquet installé — %1 ajoutés, %2 mis à jour, %3 inchangés")
                      .arg(added)
                      .arg(updated)
                      .arg(unchanged),
                  ToastLevel::success, QStringLiteral("shippingbox"), 3);
    else
        showToast(QStringLiteral("Paquet installé, sauf : ") + failed.join(QLatin1String(", ")),
                  ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 3);
}

} // namespace corvane
