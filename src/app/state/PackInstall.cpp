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
#include "core/util/CountText.h"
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
    // Where a new study goes and the tags it gets, as local names and ids.
    std::optional<QStringList> folderPath;
    QList<QUuid> tagIDs;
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
std::vector<ItemJob> jobsFor(const PackInstallPlan& plan, const std::vector<StoreView>& stores,
                             const QHash<QUuid, QUuid>& tagMap) {
    QHash<QUuid, const PackFolder*> folders;
    for (const PackFolder& folder : plan.folders)
        if (!folders.contains(folder.id))
            folders.insert(folder.id, &folder);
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
            // A copy the user has keeps the folder it is in.
            if (!job.reused && entry.item.folderID)
                if (const PackFolder* folder = folders.value(*entry.item.folderID))
                    job.folderPath = folderPathOf(*folder, folders);
            for (const QUuid& tagID : entry.item.tagIDs)
                if (const auto local = tagMap.constFind(tagID); local != tagMap.constEnd())
                    job.tagIDs.append(*local);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// What the worker did: each item's outcome, and for each store the studies
// waiting for their folder and tags (this install's and any an earlier one left).
struct Written {
    std::vector<ItemOutcome> outcomes;
    std::vector<QList<PendingFiling>> waiting;
    bool stopped = false;
};

// The worker's part: every item's text checked against its hash and marked,
// every study and exercise named, its filing recorded, then written. Names
// are taken here, after any earlier install on the same executor has written
// its own. A stop request ends it between two files: what was written is
// filed when the store next opens.
Written writeItems(const std::vector<ItemJob>& jobs, const std::vector<StoreView>& stores,
                   const PackFileWriter& write, const std::function<void(qsizetype)>& progress,
                   std::stop_token stop) {
    std::vector<QSet<QString>> taken;
    std::vector<QString> canonical;
    for (const StoreView& store : stores) {
        taken.push_back(takenNames(store));
        canonical.push_back(QFileInfo(store.folder).canonicalFilePath());
    }
    Written written;
    written.waiting.resize(stores.size());
    std::vector<QList<PendingFiling>> records(stores.size());
    written.outcomes.reserve(jobs.size());
    for (const ItemJob& job : jobs) {
        ItemOutcome& out = written.outcomes.emplace_back();
        out.entry = job.entry;
        out.store = job.store;
        // A plan is a value anyone could have edited: its text must still be the one planned.
        if (PackContentHash::compute(job.item.pgn) != job.item.contentHash) {
            out.failure = textChanged();
            continue;
        }
        if (job.item.kind == PackItemKind::game)
            continue;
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
        records[size_t(job.store)].append({QFileInfo(out.target).fileName(), job.folderPath, job.tagIDs});
    }
    // Before any file: an interruption then loses no folder nor tag of what was written.
    for (size_t s = 0; s < stores.size(); ++s) {
        QString error;
        if (StudiesStore::addPendingFiling(stores[s].folder, records[s], written.waiting[s], error))
            continue;
        for (ItemOutcome& out : written.outcomes)
            if (out.store == int(s) && out.failure.isEmpty() && !out.target.isEmpty())
                out.failure = error + QLatin1Char('.');
    }
    qsizetype done = 0;
    for (size_t i = 0; i < jobs.size(); ++i, ++done) {
        if (stop.stop_requested()) {
            written.stopped = true;
            return written;
        }
        progress(done);
        const ItemJob& job = jobs[i];
        ItemOutcome& out = written.outcomes[i];
        if (!out.failure.isEmpty())
            continue;
        const QString marked = PackPGNMarks::write(job.marks, job.item.pgn);
        if (job.item.kind == PackItemKind::game) {
            out.marked = marked;
            continue;
        }
        const int error = write ? write(out.target, marked.toUtf8()) : EINVAL;
        if (error != 0)
            out.failure = frenchSystemErrorText(error);
    }
    progress(done);
    return written;
}

// What the worker hands back: the items as written, and for each store its
// folder listed once the files were written and the folders its waiting
// studies go to worked out.
struct StoreWork {
    StudiesStore::Listing listing;
    StudiesStore::FolderPathsPlan folderPlan;
};
struct WorkerResult {
    Written written;
    std::vector<StoreWork> stores;
};

// Paths as the store and the worker both make them, from the store's folder and the file's name.
QSet<QString> listedPaths(const QList<StudyEntry>& entries) {
    QSet<QString> paths;
    paths.reserve(entries.size());
    for (const StudyEntry& entry : entries)
        paths.insert(entry.fileURL);
    return paths;
}

// The waiting studies whose files the listing shows: a file that is not there gets nothing.
QList<PendingFiling> listedRecords(const QList<PendingFiling>& waiting, const QString& folder,
                                   const QSet<QString>& listed) {
    const QDir dir(folder);
    QList<PendingFiling> records;
    for (const PendingFiling& record : waiting)
        if (listed.contains(dir.filePath(record.fileName)))
            records.append(record);
    return records;
}

// The listing and the folders as they are now, from the store's folder and
// folder list: thousands of new files are read and encoded here rather than
// on the UI thread.
StoreWork storeWork(const StudiesStore::ListingBase& base, const QList<StudyFolder>& folders,
                    const QList<PendingFiling>& waiting) {
    StoreWork work{StudiesStore::list(base), {}};
    const QList<PendingFiling> records =
        listedRecords(waiting, base.folder, listedPaths(work.listing.entries));
    work.folderPlan = StudiesStore::planFolderPaths(folders, StudiesStore::folderPathsOf(records));
    return work;
}

// The outcome in one message a person can read: counts, a few titles, the reason.
QString fewTitles(const QStringList& titles) {
    if (titles.size() <= 4)
        return titles.join(QLatin1String(", "));
    return titles.mid(0, 3).join(QLatin1String(", ")) + QStringLiteral(" et ") +
           groupedNumber(titles.size() - 3) + QStringLiteral(" autres");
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

// What an install keeps from its start to its end.
struct InstallContext {
    PackInstallPlan plan;
    QHash<QUuid, QUuid> tagMap;
    std::function<void()> finished;
};

// One toast, or the alert when the folders or tags could not be saved: no
// later toast may hide that.
void tellOutcome(AppState& appState, const PackInstallPlan& plan, const std::vector<ItemOutcome>& outcomes,
                 const QString& organisationError) {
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

    QString text;
    if (failed.isEmpty())
        text = QStringLiteral("Paquet installé — %1 ajoutés, %2 mis à jour, %3 inchangés")
                   .arg(added)
                   .arg(updated)
                   .arg(unchanged);
    else if (added + updated == 0)
        text = (failed.size() == 1 ? QStringLiteral("Aucun élément installé (")
                                   : QStringLiteral("Aucun des ") + groupedNumber(failed.size()) +
                                         QStringLiteral(" éléments n'a été installé (")) +
               fewTitles(failed) + QStringLiteral(") — ") + reason;
    else
        text = QStringLiteral("Paquet installé en partie : ") +
               countText(added + updated, u"élément installé", u"éléments installés") + QStringLiteral(", ") +
               groupedNumber(failed.size()) +
               (failed.size() == 1 ? QStringLiteral(" non installé (") : QStringLiteral(" non installés (")) +
               fewTitles(failed) + QStringLiteral(") — ") + reason;

    if (!organisationError.isEmpty()) {
        appState.ui().presentError(
            QStringLiteral("Dossiers et étiquettes des éléments installés NON enregistrés : ") +
            organisationError + QStringLiteral(". Corvane réessaiera au prochain lancement.\n\n") + text);
        return;
    }
    if (failed.isEmpty())
        showToast(text, ToastLevel::success, QStringLiteral("shippingbox"), 3);
    else
        showToast(text, ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 6);
}

// The UI thread's part, once the files are written and both listings hold:
// games imported, each store's listing taken, the studies filed with one
// write of each organisation file, then the one message.
void finishPackInstall(AppState& appState, const InstallContext& context, WorkerResult& result) {
    const PackInstallPlan& plan = context.plan;
    std::vector<ItemOutcome>& outcomes = result.written.outcomes;
    const std::array<StudiesStore*, 2> stores{&appState.studiesStore(), &appState.exercisesStore()};
    for (ItemOutcome& out : outcomes) {
        const PackItem& item = plan.entries[out.entry].item;
        if (out.failure.isEmpty() && item.kind == PackItemKind::game &&
            !appState.installPackGame(out.marked, item, context.tagMap))
            out.failure = QStringLiteral("sa partie ne se lit pas.");
    }

    QString organisationError;
    for (int s = 0; s < 2; ++s) {
        StudiesStore& store = *stores[size_t(s)];
        StoreWork& work = result.stores[size_t(s)];
        store.adopt(std::move(work.listing));
        const QList<PendingFiling>& waiting = result.written.waiting[size_t(s)];
        if (waiting.isEmpty())
            continue;
        const QSet<QString> listed = listedPaths(store.entries());
        for (ItemOutcome& out : outcomes) {
            if (out.store != s || !out.failure.isEmpty() || out.target.isEmpty() ||
                listed.contains(out.target))
                continue;
            // Ours alone, and listed nowhere: it goes rather than linger unseen.
            if (out.created)
                QFile::remove(out.target);
            out.failure = QStringLiteral("son fichier n'apparaît pas dans la liste.");
        }
        QString error;
        if (store.fileRecords(listedRecords(waiting, store.folder(), listed), std::move(work.folderPlan),
                              &error))
            store.clearPendingFiling();
        else if (organisationError.isEmpty())
            organisationError = error;
    }
    tellOutcome(appState, plan, outcomes, organisationError);
}

void endInstall(AppState& appState, const InstallContext& context) {
    appState.ui().setPackInstallProgress(std::nullopt);
    // A pack opened meanwhile is planned against the stores as they now are.
    appState.readWaitingPackFile();
    if (context.finished)
        context.finished();
}

// A listing is taken only while its store is as it was when it began: a
// store changed meanwhile (a study renamed or saved) is listed again off the
// UI thread, a few times at most before the UI thread lists it itself.
void finishWhenListed(AppState& appState, std::shared_ptr<const InstallContext> context, WorkerResult result,
                      int attempt) {
    const std::array<StudiesStore*, 2> stores{&appState.studiesStore(), &appState.exercisesStore()};
    std::vector<int> stale;
    std::vector<std::pair<StudiesStore::ListingBase, QList<StudyFolder>>> bases;
    for (int s = 0; s < 2; ++s) {
        const StudiesStore& store = *stores[size_t(s)];
        const StoreWork& work = result.stores[size_t(s)];
        if (store.isCurrent(work.listing) && store.studyFolders() == work.folderPlan.base)
            continue;
        stale.push_back(s);
        bases.emplace_back(store.listingBase(), store.studyFolders());
    }
    if (stale.empty() || attempt >= 3) {
        finishPackInstall(appState, *context, result);
        endInstall(appState, *context);
        return;
    }
    std::vector<QList<PendingFiling>> waiting;
    std::vector<StoreWork> staleWork;
    for (const int s : stale) {
        waiting.push_back(result.written.waiting[size_t(s)]);
        staleWork.push_back(std::move(result.stores[size_t(s)]));
    }
    offUIThread(
        appState,
        [bases = std::move(bases), waiting = std::move(waiting), staleWork = std::move(staleWork)]() mutable {
            // Thousands of entries: freed here, they would cost the UI thread a turn.
            staleWork.clear();
            std::vector<StoreWork> works;
            for (size_t i = 0; i < bases.size(); ++i)
                works.push_back(storeWork(bases[i].first, bases[i].second, waiting[i]));
            return works;
        },
        [context = std::move(context), result = std::move(result), stale,
         attempt](AppState& state, std::vector<StoreWork> works) mutable {
            for (size_t i = 0; i < stale.size(); ++i)
                result.stores[size_t(stale[i])] = std::move(works[i]);
            finishWhenListed(state, std::move(context), std::move(result), attempt + 1);
        });
}

} // namespace

void installPack(AppState& appState, const PackInstallPlan& plan, const PackFileWriter& write,
                 std::function<void()> finished) {
    appState.ui().setPackInstallPlan(std::nullopt);

    auto context = std::make_shared<InstallContext>(InstallContext{plan, {}, std::move(finished)});
    if (TagsStore* tags = appState.services().tags) {
        for (const PackTag& tag : plan.tags) {
            // A nameless tag would come back unsaved, its id pointing nowhere.
            if (tag.name.trimmed().isEmpty())
                continue;
            const std::optional<TagColor> colour =
                tag.colorID ? TagColors::fromRaw(*tag.colorID) : std::nullopt;
            context->tagMap.insert(tag.id, tags->createTag(tag.name, colour).id);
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
        [context = std::shared_ptr<const InstallContext>(context), views = std::move(views), write,
         progress](std::stop_token stop) {
            WorkerResult result{
                writeItems(jobsFor(context->plan, views, context->tagMap), views, write, progress, stop), {}};
            if (result.written.stopped)
                return result;
            for (size_t s = 0; s < views.size(); ++s)
                result.stores.push_back(
                    storeWork(views[s].listingBase, views[s].folders, result.written.waiting[s]));
            return result;
        },
        [context](AppState& state, WorkerResult result) {
            // Stopped as Corvane quits: the store files what was written when it next opens.
            if (result.written.stopped) {
                state.ui().setPackInstallProgress(std::nullopt);
                return;
            }
            finishWhenListed(state, context, std::move(result), 0);
        });
}

} // namespace corvane
