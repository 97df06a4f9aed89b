// Applying a confirmed install plan: tags, studies and exercises as marked
// PGN files, games through the library's import, one toast at the end.
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"

#include "core/library/TagColor.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackPGNMarks.h"
#include "core/packs/PackText.h"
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
// file must replace none of them. Lower-cased once, as names are compared so.
QSet<QString> takenNames(const StudiesStore& store) {
    QSet<QString> taken;
    for (const StudyEntry& entry : store.entries())
        taken.insert(packtext::lowerCased(QFileInfo(entry.fileURL).fileName()));
    const QStringList onDisk =
        QDir(store.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : onDisk)
        taken.insert(packtext::lowerCased(name));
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

// A study or exercise file written by this install, waiting for its store's one reload.
struct WrittenStudy {
    qsizetype entry;
    StudiesStore* store;
    QString target;
    bool created;
    bool reused;
};

// The item's file written into the store's folder, or over the local copy
// `reuse` names; none when nothing was written. `taken` gains the new name.
std::optional<WrittenStudy> writePackStudy(const QString& markedPGN, const PackItem& item,
                                           StudiesStore& store, QSet<QString>& taken,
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
        name = PortableFilename::unique(name, taken);
        taken.insert(packtext::lowerCased(name));
        target = QDir(store.folder()).filePath(name);
    }
    if (!liesDirectlyIn(target, store.folder()) || (created && QFileInfo::exists(target)))
        return std::nullopt;
    if (!write || !write(target, markedPGN.toUtf8()))
        return std::nullopt;
    return WrittenStudy{0, &store, target, created, reuse.has_value()};
}

// After the store's reload: the written file's folder and tags; none when
// the reload does not list it.
std::optional<StudiesStore::StudyFiling> filePackStudy(const WrittenStudy& written,
                                                       const QHash<QString, QUuid>& listed,
                                                       const PackItem& item, const PackInstallPlan& plan,
                                                       const QHash<QUuid, QUuid>& tagMap) {
    StudiesStore& store = *written.store;
    const auto found = listed.constFind(standardized(written.target));
    if (found == listed.constEnd()) {
        // Ours alone, and listed nowhere: it goes rather than linger unseen.
        if (written.created)
            QFile::remove(written.target);
        return std::nullopt;
    }
    StudiesStore::StudyFiling filing{*found, false, std::nullopt, {}};
    if (!written.reused && item.folderID) {
        const auto folder = std::find_if(plan.folders.begin(), plan.folders.end(),
                                         [&](const PackFolder& f) { return f.id == *item.folderID; });
        if (folder != plan.folders.end())
            if (const auto local =
                    store.ensureFolderPath(packFolderPath(*folder, plan.folders), std::nullopt)) {
                filing.moves = true;
                filing.folderID = local;
            }
    }
    for (const QUuid& tagID : item.tagIDs)
        if (const auto local = tagMap.constFind(tagID); local != tagMap.constEnd())
            filing.tagIDs.append(*local);
    return filing;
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

    // Files are written first and each store is listed once after them: a
    // reload per file reads the whole folder again and grows with the store.
    std::vector<std::optional<bool>> installed(size_t(plan.entries.size()));
    std::vector<WrittenStudy> written;
    QHash<const StudiesStore*, QSet<QString>> taken;
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const PackItemPlan& entry = plan.entries[i];
        const PackItemAction action = entry.action();
        if (action == PackItemAction::skip)
            continue;
        const PackItem& item = entry.item;
        installed[size_t(i)] = false;
        // A plan is a value anyone could have edited: its text must still be the one planned.
        if (PackContentHash::compute(item.pgn) != item.contentHash)
            continue;
        const PackPGNMarks::Marks marks{plan.metadata.id, item.id, plan.metadata.version, item.revision,
                                        item.contentHash};
        const QString marked = PackPGNMarks::write(marks, item.pgn);
        const std::optional<QUuid> reuse =
            action == PackItemAction::replace && entry.existing ? entry.existing->localID : std::nullopt;
        if (item.kind == PackItemKind::game) {
            installed[size_t(i)] = appState.installPackGame(marked, item, tagMap);
            continue;
        }
        StudiesStore& store =
            item.kind == PackItemKind::study ? appState.studiesStore() : appState.exercisesStore();
        auto names = taken.find(&store);
        if (names == taken.end())
            names = taken.insert(&store, takenNames(store));
        if (std::optional<WrittenStudy> file = writePackStudy(marked, item, store, *names, reuse, write)) {
            file->entry = i;
            written.push_back(*file);
        }
    }

    for (StudiesStore* store : {&appState.studiesStore(), &appState.exercisesStore()}) {
        store->reload();
        if (std::none_of(written.begin(), written.end(),
                         [&](const WrittenStudy& f) { return f.store == store; }))
            continue;
        QHash<QString, QUuid> listed;
        for (const StudyEntry& e : store->entries())
            listed.insert(standardized(e.fileURL), e.id);
        QList<StudiesStore::StudyFiling> filings;
        for (const WrittenStudy& file : written)
            if (file.store == store) {
                auto filing = filePackStudy(file, listed, plan.entries[file.entry].item, plan, tagMap);
                installed[size_t(file.entry)] = filing.has_value();
                if (filing)
                    filings.append(std::move(*filing));
            }
        store->fileStudies(filings);
    }

    qint64 added = 0, updated = 0, unchanged = 0;
    QStringList failed;
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const std::optional<bool>& ok = installed[size_t(i)];
        if (!ok)
            ++unchanged;
        else if (!*ok)
            failed << plan.entries[i].displayTitle();
        else if (plan.entries[i].action() == PackItemAction::replace)
            ++updated;
        else
            ++added;
    }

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
