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
#include <QWidget>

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
    // A copy already there, as the pack wrote it, that only needs its folder or tags again.
    bool refile = false;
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
    bool refiled = false;
    // Empty when written (or, for a game, marked).
    QString failure;
};

// A store as the worker sees it: its folder, its studies and organisation
// when the install began, and the base its listing afterwards starts from.
struct StoreView {
    QString folder;
    QList<StudyEntry> entries;
    StudiesStore::ListingBase listingBase;
    StudiesStore::Organisation organisation;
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

// One job per item the plan installs or files again, in the plan's order.
std::vector<ItemJob> jobsFor(const PackInstallPlan& plan, const std::vector<StoreView>& stores,
                             const QHash<QUuid, QUuid>& tagMap) {
    QHash<QUuid, const PackFolder*> folders;
    for (const PackFolder& folder : plan.folders)
        if (!folders.contains(folder.id))
            folders.insert(folder.id, &folder);
    // Looked up by id: thousands of copies filed again, each searched for, would grow with their square.
    std::vector<QSet<QUuid>> localFolders;
    std::vector<QHash<QUuid, const StudyEntry*>> localEntries;
    for (const StoreView& store : stores) {
        QSet<QUuid>& ids = localFolders.emplace_back();
        for (const StudyFolder& folder : store.organisation.folders)
            ids.insert(folder.id);
        QHash<QUuid, const StudyEntry*>& entries = localEntries.emplace_back();
        for (const StudyEntry& local : store.entries)
            if (!entries.contains(local.id))
                entries.insert(local.id, &local);
    }
    std::vector<ItemJob> jobs;
    jobs.reserve(size_t(plan.entries.size()));
    for (qsizetype i = 0; i < plan.entries.size(); ++i) {
        const PackItemPlan& entry = plan.entries[i];
        const PackItemAction action = entry.action();
        const bool refile = action == PackItemAction::skip && entry.refiles && entry.existing &&
                            entry.existing->localID && entry.item.kind != PackItemKind::game;
        if (action == PackItemAction::skip && !refile)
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
            const std::optional<QUuid> reuse = (action == PackItemAction::replace || refile) && entry.existing
                                                   ? entry.existing->localID
                                                   : std::nullopt;
            const StudyEntry* local = reuse ? localEntries[size_t(job.store)].value(*reuse) : nullptr;
            if (refile && !local)
                continue;
            job.reused = reuse.has_value();
            job.refile = refile;
            if (local)
                job.reuseTarget = local->fileURL;
            // A copy the user has keeps the folder it is in; one in none (or in one the
            // folder file lost) goes back to the pack's.
            const bool unfiled =
                local && (!local->folderID || !localFolders[size_t(job.store)].contains(*local->folderID));
            if ((!job.reused || (refile && unfiled)) && entry.item.folderID)
                if (const PackFolder* folder = folders.value(*entry.item.folderID))
                    job.folderPath = folderPathOf(*folder, folders);
            for (const QUuid& tagID : entry.item.tagIDs)
                if (const auto mapped = tagMap.constFind(tagID); mapped != tagMap.constEnd())
                    job.tagIDs.append(*mapped);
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
    // This install's own records, for each store.
    std::vector<QList<PendingFiling>> own;
    // A damaged record file kept aside, said with the outcome.
    QStringList notes;
    bool stopped = false;
};

// The worker's part: every item's text checked against its hash and marked,
// every study and exercise named, its filing recorded, then written. Names
// are taken here, after any earlier install on the same executor has written
// its own. A stop request ends it between two files: what was written is
// filed when the store next opens. The progress counts the files written.
Written writeItems(const std::vector<ItemJob>& jobs, const std::vector<StoreView>& stores,
                   const PackFileWriter& write, const std::function<void(qsizetype, bool last)>& progress,
                   std::stop_token stop) {
    std::vector<QSet<QString>> taken;
    std::vector<QString> canonical;
    for (const StoreView& store : stores) {
        taken.push_back(takenNames(store));
        canonical.push_back(QFileInfo(store.folder).canonicalFilePath());
    }
    Written written;
    written.waiting.resize(stores.size());
    written.own.resize(stores.size());
    std::vector<QList<PendingFiling>> records(stores.size());
    written.outcomes.reserve(jobs.size());
    for (const ItemJob& job : jobs) {
        ItemOutcome& out = written.outcomes.emplace_back();
        out.entry = job.entry;
        out.store = job.store;
        if (job.refile) {
            out.refiled = true;
            out.target = job.reuseTarget;
            records[size_t(job.store)].append({QFileInfo(out.target).fileName(), job.folderPath, job.tagIDs});
            continue;
        }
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
        QString setAside;
        const bool recorded = StudiesStore::replacePendingFiling(stores[s].folder, {}, records[s], error,
                                                                 &written.waiting[s], &setAside);
        if (!setAside.isEmpty())
            written.notes << setAside;
        if (recorded) {
            written.waiting[s] += records[s];
            written.own[s] = records[s];
            continue;
        }
        for (ItemOutcome& out : written.outcomes)
            if (out.store == int(s) && out.failure.isEmpty() && !out.target.isEmpty())
                out.failure = error + QLatin1Char('.');
    }
    qsizetype done = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (stop.stop_requested()) {
            written.stopped = true;
            return written;
        }
        progress(done, false);
        const ItemJob& job = jobs[i];
        ItemOutcome& out = written.outcomes[i];
        if (!out.failure.isEmpty() || job.refile)
            continue;
        const QString marked = PackPGNMarks::write(job.marks, job.item.pgn);
        if (job.item.kind == PackItemKind::game) {
            out.marked = marked;
            ++done;
            continue;
        }
        const int error = write ? write(out.target, marked.toUtf8()) : EINVAL;
        if (error != 0)
            out.failure = frenchSystemErrorText(error);
        else
            ++done;
    }
    progress(done, true);
    return written;
}

// What the worker hands back for each store: its folder listed once the
// files were written, the filing of its waiting studies worked out, and the
// outcomes whose files the listing does not show.
struct StoreWork {
    StudiesStore::Listing listing;
    StudiesStore::FilingPlan filing;
    QList<PendingFiling> records;
    QList<qsizetype> unlisted;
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

// The waiting studies whose files the listing shows: a file that is not there
// gets nothing, nor one an interrupted exercise import has yet to write.
QList<PendingFiling> listedRecords(const QList<PendingFiling>& waiting, const QString& folder,
                                   const QSet<QString>& listed) {
    const QDir dir(folder);
    QList<PendingFiling> records;
    for (const PendingFiling& record : waiting)
        if (!record.cut && listed.contains(dir.filePath(record.fileName)))
            records.append(record);
    return records;
}

// What the install is done with once its filing is saved: what it filed, and
// its own records whatever became of their files. What other work waits for stays.
QList<PendingFiling> doneWith(const QList<PendingFiling>& filed, const QList<PendingFiling>& own) {
    QList<PendingFiling> done = filed;
    QSet<QString> names;
    for (const PendingFiling& record : filed)
        names.insert(record.fileName);
    for (const PendingFiling& record : own)
        if (!names.contains(record.fileName))
            done.append(record);
    return done;
}

// The listing, the filing and what the listing misses, from the store as it
// was: thousands of new files are read, filed and encoded here rather than
// on the UI thread.
StoreWork storeWork(const StudiesStore::ListingBase& base, StudiesStore::Organisation organisation,
                    const QList<PendingFiling>& waiting, const std::vector<ItemOutcome>& outcomes,
                    int store) {
    StoreWork work{StudiesStore::list(base), {}, {}, {}};
    const QSet<QString> listed = listedPaths(work.listing.entries);
    work.records = listedRecords(waiting, base.folder, listed);
    work.filing = StudiesStore::planFiling(std::move(organisation), work.records);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const ItemOutcome& out = outcomes[i];
        if (out.store == store && out.failure.isEmpty() && !out.target.isEmpty() &&
            !listed.contains(out.target))
            work.unlisted.append(qsizetype(i));
    }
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
    // The window that asked for the pack: the outcome is told there while it is on screen.
    QPointer<QWidget> origin;
};

// How the install went, in one message a person can read.
struct InstallOutcome {
    QString text;
    bool failed = false;
};

InstallOutcome outcomeOf(const PackInstallPlan& plan, const std::vector<ItemOutcome>& outcomes) {
    std::vector<const ItemOutcome*> byEntry(size_t(plan.entries.size()), nullptr);
    for (const ItemOutcome& out : outcomes)
        byEntry[size_t(out.entry)] = &out;
    qint64 added = 0, updated = 0, refiled = 0, unchanged = 0;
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
        } else if (out->refiled) {
            ++refiled;
        } else if (plan.entries[i].action() == PackItemAction::replace) {
            ++updated;
        } else {
            ++added;
        }
    }

    if (failed.isEmpty())
        return {
            QStringLiteral("Paquet installé — ") + countText(added, u"ajouté", u"ajoutés") +
                QStringLiteral(", ") + groupedNumber(updated) + QStringLiteral(" mis à jour, ") +
                (refiled > 0 ? countText(refiled, u"rangé", u"rangés") + QStringLiteral(", ") : QString()) +
                countText(unchanged, u"inchangé", u"inchangés"),
            false};
    if (added + updated + refiled == 0)
        return {(failed.size() == 1 ? QStringLiteral("Aucun élément installé (")
                                    : QStringLiteral("Aucun des ") + groupedNumber(failed.size()) +
                                          QStringLiteral(" éléments n'a été installé (")) +
                    fewTitles(failed) + QStringLiteral(") — ") + reason,
                true};
    return {
        QStringLiteral("Paquet installé en partie : ") +
            countText(added + updated + refiled, u"élément installé", u"éléments installés") +
            QStringLiteral(", ") + groupedNumber(failed.size()) +
            (failed.size() == 1 ? QStringLiteral(" non installé (") : QStringLiteral(" non installés (")) +
            fewTitles(failed) + QStringLiteral(") — ") + reason,
        true};
}

// What the install's end tells, once the organisation files are written.
struct Telling {
    InstallOutcome outcome;
    QString organisationError;
    QStringList notes;
};

// The install window goes first: a message on it would go with it. A failure
// then stays on the window the user is in until it is read, and a pack opened
// meanwhile waits for that; a success is a toast.
void endInstall(AppState& appState, const std::function<void()>& finished, QWidget* origin,
                const Telling& telling) {
    appState.ui().setPackInstallProgress(std::nullopt);
    QString text = telling.outcome.text;
    if (!telling.organisationError.isEmpty())
        text = QStringLiteral("Dossiers et étiquettes des éléments installés NON enregistrés : ") +
               telling.organisationError + QStringLiteral(". Corvane réessaiera au prochain lancement.\n\n") +
               text;
    if (!telling.notes.isEmpty())
        text += QStringLiteral("\n\n") + telling.notes.join(u' ');
    const bool alert =
        telling.outcome.failed || !telling.organisationError.isEmpty() || !telling.notes.isEmpty();
    // A pack opened meanwhile is planned against the stores as they now are, in the same window.
    if (!alert)
        appState.offerWaitingPack();
    if (finished)
        finished();
    if (!alert) {
        showToast(text, ToastLevel::success, QStringLiteral("shippingbox"), 3);
        return;
    }
    appState.ui().presentError(text, origin);
    appState.offerWaitingPack();
}

// Each store's organisation files written off the UI thread, then what waited
// to be filed dropped; the worker's result is freed there too.
struct StoreWrites {
    QString folder;
    StudiesStore::OrganisationWrites writes;
    // The records the install is done with once its filing is saved.
    QList<PendingFiling> done;
    // The filing made on the UI thread could not be saved: everything still waits.
    QString failure;
};

void writeOrganisation(AppState& appState, std::shared_ptr<const InstallContext> context, WorkerResult result,
                       std::vector<StoreWrites> stores, InstallOutcome outcome) {
    std::function<void()> finished = context->finished;
    QPointer<QWidget> origin = context->origin;
    offUIThread(
        appState,
        [context = std::move(context), result = std::move(result), stores = std::move(stores),
         outcome = std::move(outcome)]() mutable {
            Telling telling{std::move(outcome), {}, std::move(result.written.notes)};
            for (StoreWrites& store : stores) {
                QString error = store.failure;
                if (error.isEmpty() && store.writes.run(error)) {
                    QString setAside;
                    QString dropError;
                    StudiesStore::replacePendingFiling(store.folder, store.done, {}, dropError, nullptr,
                                                       &setAside);
                    if (!setAside.isEmpty())
                        telling.notes << setAside;
                } else if (telling.organisationError.isEmpty()) {
                    telling.organisationError = error;
                }
            }
            // Thousands of entries: freed here, they would cost the UI thread a turn.
            stores.clear();
            result = {};
            context.reset();
            return telling;
        },
        [finished = std::move(finished), origin = std::move(origin)](
            AppState& state, const Telling& telling) { endInstall(state, finished, origin, telling); });
}

// The UI thread's part, once the files are written and both listings hold:
// games imported, each store's listing and filing taken, the message made;
// the organisation files are then written off the UI thread.
void finishPackInstall(AppState& appState, std::shared_ptr<const InstallContext> context,
                       WorkerResult result) {
    const PackInstallPlan& plan = context->plan;
    std::vector<ItemOutcome>& outcomes = result.written.outcomes;
    const std::array<StudiesStore*, 2> stores{&appState.studiesStore(), &appState.exercisesStore()};
    for (ItemOutcome& out : outcomes) {
        const PackItem& item = plan.entries[out.entry].item;
        if (out.failure.isEmpty() && item.kind == PackItemKind::game &&
            !appState.installPackGame(out.marked, item, context->tagMap))
            out.failure = QStringLiteral("sa partie ne se lit pas.");
    }

    const auto unlisted = [&](ItemOutcome& out) {
        // Ours alone, and listed nowhere: it goes rather than linger unseen.
        if (out.created)
            QFile::remove(out.target);
        out.failure = QStringLiteral("son fichier n'apparaît pas dans la liste.");
    };
    std::vector<StoreWrites> writes;
    for (int s = 0; s < 2; ++s) {
        StudiesStore& store = *stores[size_t(s)];
        StoreWork& work = result.stores[size_t(s)];
        const QList<PendingFiling>& own = result.written.own[size_t(s)];
        StoreWrites& done = writes.emplace_back(StoreWrites{store.folder(), {}, {}, {}});
        if (store.isCurrent(work.listing) && store.isCurrent(work.filing)) {
            for (const qsizetype i : std::as_const(work.unlisted))
                unlisted(outcomes[size_t(i)]);
            done.done = doneWith(work.records, own);
            done.writes = store.adopt(std::move(work.listing), std::move(work.filing));
            continue;
        }
        // Changed again and again meanwhile: listed and filed here.
        store.adopt(std::move(work.listing));
        const QList<PendingFiling>& waiting = result.written.waiting[size_t(s)];
        if (waiting.isEmpty())
            continue;
        const QSet<QString> listed = listedPaths(store.entries());
        for (ItemOutcome& out : outcomes)
            if (out.store == s && out.failure.isEmpty() && !out.target.isEmpty() &&
                !listed.contains(out.target))
                unlisted(out);
        const QList<PendingFiling> records = listedRecords(waiting, store.folder(), listed);
        done.done = doneWith(records, own);
        store.fileRecords(records, &done.failure);
    }
    InstallOutcome outcome = outcomeOf(plan, outcomes);
    writeOrganisation(appState, std::move(context), std::move(result), std::move(writes), std::move(outcome));
}

// A listing and a filing are taken only while their store is as it was when
// they began: a store changed meanwhile (a study renamed or moved) is listed
// and filed again off the UI thread, a few times at most before the UI
// thread does it itself.
void finishWhenListed(AppState& appState, std::shared_ptr<const InstallContext> context, WorkerResult result,
                      int attempt) {
    const std::array<StudiesStore*, 2> stores{&appState.studiesStore(), &appState.exercisesStore()};
    std::vector<int> stale;
    std::vector<std::pair<StudiesStore::ListingBase, StudiesStore::Organisation>> bases;
    for (int s = 0; s < 2; ++s) {
        const StudiesStore& store = *stores[size_t(s)];
        const StoreWork& work = result.stores[size_t(s)];
        if (store.isCurrent(work.listing) && store.isCurrent(work.filing))
            continue;
        stale.push_back(s);
        bases.emplace_back(store.listingBase(), store.organisation());
    }
    if (stale.empty() || attempt >= 3) {
        finishPackInstall(appState, std::move(context), std::move(result));
        return;
    }
    std::vector<StoreWork> staleWork;
    for (const int s : stale)
        staleWork.push_back(std::move(result.stores[size_t(s)]));
    offUIThread(
        appState,
        [bases = std::move(bases), staleWork = std::move(staleWork), result = std::move(result),
         stale]() mutable {
            // Thousands of entries: freed here, they would cost the UI thread a turn.
            staleWork.clear();
            for (size_t i = 0; i < bases.size(); ++i) {
                const size_t s = size_t(stale[i]);
                result.stores[s] = storeWork(bases[i].first, std::move(bases[i].second),
                                             result.written.waiting[s], result.written.outcomes, int(s));
            }
            return std::move(result);
        },
        [context = std::move(context), attempt](AppState& state, WorkerResult result) mutable {
            finishWhenListed(state, std::move(context), std::move(result), attempt + 1);
        });
}

} // namespace

void installPack(AppState& appState, const PackInstallPlan& plan, const PackFileWriter& write,
                 std::function<void()> finished) {
    appState.ui().setPackInstallPlan(std::nullopt);

    auto context = std::make_shared<InstallContext>(
        InstallContext{plan, {}, std::move(finished), appState.packOrigin()});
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
        views.push_back({store->folder(), store->entries(), store->listingBase(), store->organisation()});
    const qsizetype total =
        std::count_if(plan.entries.cbegin(), plan.entries.cend(),
                      [](const PackItemPlan& e) { return e.action() != PackItemAction::skip; });
    appState.ui().setPackInstallProgress(PackInstallProgress{0, total});
    QPointer<AppState> guard(&appState);
    // Posted a few times a second at most: the UI thread has better to do than count.
    auto lastPost = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto progress = [guard, total, lastPost](qsizetype done, bool last) {
        const auto now = std::chrono::steady_clock::now();
        if (!last && now - *lastPost < std::chrono::milliseconds(100))
            return;
        *lastPost = now;
        postToMainThread([guard, done, total] {
            if (guard && guard->ui().packInstallProgress())
                guard->ui().setPackInstallProgress(PackInstallProgress{done, total});
        });
    };
    std::shared_ptr<const InstallContext> forWorker = context;
    std::shared_ptr<const InstallContext> forEnd = std::move(context);
    offUIThread(
        appState,
        [context = std::move(forWorker), views = std::move(views), write,
         progress](std::stop_token stop) mutable {
            WorkerResult result{
                writeItems(jobsFor(context->plan, views, context->tagMap), views, write, progress, stop), {}};
            if (!result.written.stopped)
                for (size_t s = 0; s < views.size(); ++s)
                    result.stores.push_back(storeWork(views[s].listingBase, std::move(views[s].organisation),
                                                      result.written.waiting[s], result.written.outcomes,
                                                      int(s)));
            // The UI thread's copies are the last ones: freed here, not there.
            views.clear();
            context.reset();
            return result;
        },
        [context = std::move(forEnd)](AppState& state, WorkerResult result) mutable {
            // Stopped as Corvane quits: the store files what was written when it next opens.
            if (result.written.stopped) {
                state.ui().setPackInstallProgress(std::nullopt);
                return;
            }
            finishWhenListed(state, std::move(context), std::move(result), 0);
        });
}

} // namespace corvane
