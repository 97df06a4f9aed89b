// Applying a confirmed install plan: tags, studies and exercises as marked
// PGN files, games through the library's import, one toast at the end.
#include "app/state/AppState.h"
#include "app/state/OffUIThread.h"
#include "app/state/PackFlow.h"

#include "concurrency/MainThread.h"
#include "core/library/TagColor.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackPGNMarks.h"
#include "core/packs/PackText.h"
#include "core/packs/PortableFilename.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/TagsStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/SystemErrorText.h"
#include "core/util/ToastSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <memory>

namespace corvane {

namespace {

// The file, links resolved, lies directly in the folder.
bool liesDirectlyIn(const QString& path, const QString& canonicalFolder) {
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

// packFolderPath over the folders by id, each step one look-up.
QStringList folderPathOf(const PackFolder& folder, const QHash<QUuid, const PackFolder*>& folders) {
    QStringList names{folder.name};
    QSet<QUuid> visited{folder.id};
    const PackFolder* current = &folder;
    while (current->parentID) {
        const QUuid parent = *current->parentID;
        if (visited.contains(parent))
            break;
        visited.insert(parent);
        const PackFolder* next = folders.value(parent);
        if (!next)
            break;
        names.prepend(next->name);
        current = next;
    }
    return names;
}

const QString& textChanged() {
    static const QString reason = QStringLiteral("son texte ne correspond plus au paquet.");
    return reason;
}

// One item to install, as the worker gets it: values only, no store.
struct ItemJob {
    qsizetype entry = 0;
    PackItem item;
    PackPGNMarks::Marks marks;
    // Studies and exercises: the store's folder, and the local copy's file
    // to write over (empty for a new file).
    int store = 0;
    QString folder;
    QString reuseTarget;
    bool reused = false;
};

// What the worker made of one item.
struct ItemOutcome {
    qsizetype entry = 0;
    int store = 0;
    // Games: the marked text the UI thread imports.
    QString marked;
    QString target;
    bool created = false;
    bool reused = false;
    // Empty when written (or, for a game, marked).
    QString failure;
};

// A store as the worker sees it: its folder, its studies when the install
// began, and the base its listing afterwards starts from.
struct StoreView {
    QString folder;
    QList<StudyEntry> entries;
    StudiesStore::ListingBase listingBase;
    QList<StudyFolder> folders;
};

// The names the store's folder holds, hidden ones and non-studies included:
// a new file must replace none of them. Lower-cased once, as names are compared so.
QSet<QString> takenNames(const StoreView& store) {
    QSet<QString> taken;
    for (const StudyEntry& entry : store.entries)
        taken.insert(packtext::lowerCased(QFileInfo(entry.fileURL).fileName()));
    const QStringList onDisk =
        QDir(store.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : onDisk)
        taken.insert(packtext::lowerCased(name));
    return taken;
}

// One job per item the plan installs, in the plan's order.
std::vector<ItemJob> jobsFor(const PackInstallPlan& plan, const std::vector<StoreView>& stores) {
    std::vector<ItemJob> jobs;
    jobs.reserve(size_t(plan.entries.size()));
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const PackItemPlan& entry = plan.entries[i];
        const PackItemAction action = entry.action();
        if (action == PackItemAction::skip)
            continue;
        ItemJob job;
        job.entry = i;
        job.item = entry.item;
        job.marks = PackPGNMarks::Marks{plan.metadata.id, entry.item.id, plan.metadata.version,
                                        entry.item.revision, entry.item.contentHash};
        if (entry.item.kind != PackItemKind::game) {
            job.store = entry.item.kind == PackItemKind::study ? 0 : 1;
            const StoreView& store = stores[size_t(job.store)];
            job.folder = store.folder;
            const std::optional<QUuid> reuse =
                action == PackItemAction::replace && entry.existing ? entry.existing->localID : std::nullopt;
            job.reused = reuse.has_value();
            if (reuse)
                for (const StudyEntry& local : store.entries)
                    if (local.id == *reuse) {
                        job.reuseTarget = local.fileURL;
                        break;
                    }
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The worker's part: every item's text checked against its hash and marked,
// every study and exercise written. Names are taken here, after any earlier
// install on the same executor has written its own.
std::vector<ItemOutcome> writeItems(const std::vector<ItemJob>& jobs, const std::vector<StoreView>& stores,
                                    const PackFileWriter& write,
                                    const std::function<void(qsizetype)>& progress) {
    std::vector<QSet<QString>> taken;
    std::vector<QString> canonical;
    for (const StoreView& store : stores) {
        taken.push_back(takenNames(store));
        canonical.push_back(QFileInfo(store.folder).canonicalFilePath());
    }
    std::vector<ItemOutcome> outcomes;
    outcomes.reserve(jobs.size());
    for (const ItemJob& job : jobs) {
        progress(qsizetype(outcomes.size()));
        ItemOutcome& out = outcomes.emplace_back();
        out.entry = job.entry;
        out.store = job.store;
        // A plan is a value anyone could have edited: its text must still be the one planned.
        if (PackContentHash::compute(job.item.pgn) != job.item.contentHash) {
            out.failure = textChanged();
            continue;
        }
        const QString marked = PackPGNMarks::write(job.marks, job.item.pgn);
        if (job.item.kind == PackItemKind::game) {
            out.marked = marked;
            continue;
        }
        out.reused = job.reused;
        out.created = job.reuseTarget.isEmpty();
        out.target = job.reuseTarget;
        if (out.created) {
            QString name = PortableFilename::make(job.item.title, QStringLiteral("pgn"));
            // A hidden file would never be listed.
            if (name.startsWith(u'.'))
                name.prepend(u'_');
            name = PortableFilename::uniqueAmongLowerCased(name, taken[size_t(job.store)]);
            taken[size_t(job.store)].insert(packtext::lowerCased(name));
            out.target = QDir(job.folder).filePath(name);
        }
        if (!liesDirectlyIn(out.target, canonical[size_t(job.store)]) ||
            (out.created && QFileInfo::exists(out.target))) {
            out.failure = QStringLiteral("son fichier sortirait du dossier ou en remplacerait un autre.");
            continue;
        }
        const int error = write ? write(out.target, marked.toUtf8()) : EINVAL;
        if (error != 0)
            out.failure = frenchSystemErrorText(error);
    }
    progress(qsizetype(outcomes.size()));
    return outcomes;
}

// The pack folders a store's new items go to, each with its path from the root.
struct FolderRequest {
    QSet<QUuid> wanted;
    QList<QUuid> ids;
    QList<QStringList> paths;
};

FolderRequest folderRequest(const QSet<QUuid>& wanted, const QList<PackFolder>& folders) {
    QHash<QUuid, const PackFolder*> byID;
    for (const PackFolder& folder : folders)
        if (!byID.contains(folder.id))
            byID.insert(folder.id, &folder);
    FolderRequest request{wanted, {}, {}};
    for (const QUuid& id : wanted) {
        const PackFolder* folder = byID.value(id);
        if (!folder)
            continue;
        request.ids << id;
        request.paths << folderPathOf(*folder, byID);
    }
    return request;
}

// The item was written as a new study or exercise, and belongs in a pack folder.
bool filesIntoAFolder(const ItemOutcome& out, const PackItem& item) {
    return out.failure.isEmpty() && !out.target.isEmpty() && !out.reused && item.folderID;
}

// What the worker hands back: each item's outcome, and for each store its
// folder listed once the files were written and its new folders worked out.
struct StoreWork {
    StudiesStore::Listing listing;
    FolderRequest folders;
    StudiesStore::FolderPathsPlan folderPlan;
};
struct WorkerResult {
    std::vector<ItemOutcome> outcomes;
    std::vector<StoreWork> stores;
};

// The local folder of each pack folder the written items go to, made with
// one write of the store's folder file: as the worker planned them when every
// written file was listed, else here.
QHash<QUuid, std::optional<QUuid>> localFolders(StudiesStore& store, const QSet<QUuid>& wanted,
                                                const QList<PackFolder>& folders, StoreWork& work) {
    QList<std::optional<QUuid>> local;
    FolderRequest request;
    if (wanted == work.folders.wanted) {
        request = std::move(work.folders);
        local = store.ensureFolderPaths(std::move(work.folderPlan));
    } else {
        request = folderRequest(wanted, folders);
        local = store.ensureFolderPaths(request.paths, std::nullopt);
    }
    QHash<QUuid, std::optional<QUuid>> found;
    for (qsizetype i = 0; i < request.ids.size(); ++i)
        found.insert(request.ids[i], local[i]);
    return found;
}

} // namespace

int writePackFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        return file.errorNumber() != 0 ? file.errorNumber() : EIO;
    return 0;
}

QStringList packFolderPath(const PackFolder& folder, const QList<PackFolder>& folders) {
    QHash<QUuid, const PackFolder*> byID;
    for (const PackFolder& f : folders)
        if (!byID.contains(f.id))
            byID.insert(f.id, &f);
    return folderPathOf(folder, byID);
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

namespace {

// The UI thread's part, once the files are written: games imported, each store
// listed once, the new items filed with one write of each organisation file,
// then the toast.
void finishPackInstall(AppState& appState, const PackInstallPlan& plan, const QHash<QUuid, QUuid>& tagMap,
                       WorkerResult& result) {
    std::vector<ItemOutcome>& outcomes = result.outcomes;
    const std::array<StudiesStore*, 2> stores{&appState.studiesStore(), &appState.exercisesStore()};
    for (ItemOutcome& out : outcomes) {
        const PackItem& item = plan.entries[out.entry].item;
        if (out.failure.isEmpty() && item.kind == PackItemKind::game &&
            !appState.installPackGame(out.marked, item, tagMap))
            out.failure = QStringLiteral("sa partie ne se lit pas.");
    }

    for (int s = 0; s < 2; ++s) {
        StudiesStore& store = *stores[size_t(s)];
        StoreWork& work = result.stores[size_t(s)];
        store.adopt(std::move(work.listing));
        // Paths as the store and the worker both make them, from the store's folder and the file's name.
        QHash<QString, QUuid> listed;
        QSet<QUuid> wantedFolders;
        bool wrote = false;
        for (ItemOutcome& out : outcomes) {
            if (out.store != s || !out.failure.isEmpty() || out.target.isEmpty())
                continue;
            if (!wrote) {
                wrote = true;
                listed.reserve(store.entries().size());
                for (const StudyEntry& e : store.entries())
                    listed.insert(e.fileURL, e.id);
            }
            if (!listed.contains(out.target)) {
                // Ours alone, and listed nowhere: it goes rather than linger unseen.
                if (out.created)
                    QFile::remove(out.target);
                out.failure = QStringLiteral("son fichier n'apparaît pas dans la liste.");
                continue;
            }
            const PackItem& item = plan.entries[out.entry].item;
            if (filesIntoAFolder(out, item))
                wantedFolders.insert(*item.folderID);
        }
        if (!wrote)
            continue;
        const QHash<QUuid, std::optional<QUuid>> folders =
            localFolders(store, wantedFolders, plan.folders, work);
        QList<StudiesStore::StudyFiling> filings;
        for (const ItemOutcome& out : outcomes) {
            if (out.store != s || !out.failure.isEmpty() || out.target.isEmpty())
                continue;
            const PackItem& item = plan.entries[out.entry].item;
            StudiesStore::StudyFiling filing{listed.value(out.target), false, std::nullopt, {}};
            if (!out.reused && item.folderID)
                if (const std::optional<QUuid> local = folders.value(*item.folderID)) {
                    filing.moves = true;
                    filing.folderID = local;
                }
            for (const QUuid& tagID : item.tagIDs)
                if (const auto local = tagMap.constFind(tagID); local != tagMap.constEnd())
                    filing.tagIDs.append(*local);
            filings.append(std::move(filing));
        }
        store.fileStudies(filings);
    }

    std::vector<const ItemOutcome*> byEntry(size_t(plan.entries.size()), nullptr);
    for (const ItemOutcome& out : outcomes)
        byEntry[size_t(out.entry)] = &out;
    qint64 added = 0, updated = 0, unchanged = 0;
    QStringList failed;
    QString reason;
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const ItemOutcome* out = byEntry[size_t(i)];
        if (!out) {
            ++unchanged;
        } else if (!out->failure.isEmpty()) {
            failed << plan.entries[i].displayTitle();
            if (reason.isEmpty())
                reason = out->failure;
        } else if (plan.entries[i].action() == PackItemAction::replace) {
            ++updated;
        } else {
            ++added;
        }
    }

    if (failed.isEmpty())
        showToast(QStringLiteral("Paquet installé — %1 ajoutés, %2 mis à jour, %3 inchangés")
                      .arg(added)
                      .arg(updated)
                      .arg(unchanged),
                  ToastLevel::success, QStringLiteral("shippingbox"), 3);
    else if (added + updated == 0)
        showToast(QStringLiteral("Aucun élément installé : ") + reason, ToastLevel::warning,
                  QStringLiteral("exclamationmark.triangle"), 3);
    else
        showToast(QStringLiteral("Paquet installé, sauf : ") + failed.join(QLatin1String(", ")) +
                      QStringLiteral(" — ") + reason,
                  ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 3);
}

} // namespace

void installPack(AppState& appState, const PackInstallPlan& plan, const PackFileWriter& write,
                 std::function<void()> finished) {
    appState.ui().setPackInstallPlan(std::nullopt);

    auto tagMap = std::make_shared<QHash<QUuid, QUuid>>();
    if (TagsStore* tags = appState.services().tags) {
        for (const PackTag& tag : plan.tags) {
            // A nameless tag would come back unsaved, its id pointing nowhere.
            if (tag.name.trimmed().isEmpty())
                continue;
            const std::optional<TagColor> colour =
                tag.colorID ? TagColors::fromRaw(*tag.colorID) : std::nullopt;
            tagMap->insert(tag.id, tags->createTag(tag.name, colour).id);
        }
    }

    const std::array<StudiesStore*, 2> stores{&appState.studiesStore(), &appState.exercisesStore()};
    std::vector<StoreView> views;
    for (StudiesStore* store : stores)
        views.push_back({store->folder(), store->entries(), store->listingBase(), store->studyFolders()});
    const qsizetype total =
        std::count_if(plan.entries.cbegin(), plan.entries.cend(),
                      [](const PackItemPlan& e) { return e.action() != PackItemAction::skip; });
    appState.ui().setPackInstallProgress(PackInstallProgress{0, total});
    QPointer<AppState> guard(&appState);
    // Posted a few times a second at most: the UI thread has better to do than count.
    auto lastPost = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto progress = [guard, total, lastPost](qsizetype done) {
        const auto now = std::chrono::steady_clock::now();
        if (done != total && now - *lastPost < std::chrono::milliseconds(100))
            return;
        *lastPost = now;
        postToMainThread([guard, done, total] {
            if (guard && guard->ui().packInstallProgress())
                guard->ui().setPackInstallProgress(PackInstallProgress{done, total});
        });
    };
    offUIThread(
        appState,
        [plan, views = std::move(views), write, progress] {
            WorkerResult result{writeItems(jobsFor(plan, views), views, write, progress), {}};
            // Thousands of new files and folders are read and encoded here rather than on the UI thread.
            for (int s = 0; s < int(views.size()); ++s) {
                const StoreView& view = views[size_t(s)];
                QSet<QUuid> wanted;
                for (const ItemOutcome& out : result.outcomes) {
                    const PackItem& item = plan.entries[out.entry].item;
                    if (out.store == s && filesIntoAFolder(out, item))
                        wanted.insert(*item.folderID);
                }
                StoreWork work{StudiesStore::list(view.listingBase), folderRequest(wanted, plan.folders), {}};
                work.folderPlan = StudiesStore::planFolderPaths(view.folders, work.folders.paths);
                result.stores.push_back(std::move(work));
            }
            return result;
        },
        [plan, tagMap, finished = std::move(finished)](AppState& state, WorkerResult result) {
            finishPackInstall(state, plan, *tagMap, result);
            state.ui().setPackInstallProgress(std::nullopt);
            if (finished)
                finished();
        });
}

} // namespace corvane
