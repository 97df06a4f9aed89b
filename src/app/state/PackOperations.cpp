// The AppState operations that feed the pack windows, and the pack flow's entry points.
#include "app/state/AppState.h"
#include "app/state/OffUIThread.h"
#include "app/state/PackFlow.h"
#include "core/util/CountText.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"
#include "core/packs/PortableFilename.h"
#include "core/studies/TagsStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/RandomUuid.h"
#include "core/util/SystemErrorText.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

// Folder names by id for both study stores and the game library, gathered in one map. Study and
// exercise folders give their path, game folders just their own name. An id met twice keeps the
// last value inserted.
QHash<QUuid, QString> AppState::packFolderNames() {
    QHash<QUuid, QString> names;
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_})
        for (const StudyFolder& folder : store->studyFolders())
            names.insert(folder.id, store->folderPath(folder.id));
    for (const GameFolder& folder : gameLibrary_.folders())
        names.insert(folder.id(), folder.name);
    return names;
}

// Entries without a meta record are left out, so a reader of the map must cope with a missing id.
QHash<QUuid, PackComposerStudyMeta> AppState::packStudyMetas() {
    QHash<QUuid, PackComposerStudyMeta> metas;
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_})
        for (const StudyEntry& entry : store->entries())
            if (const auto record = store->metaRecord(entry)) {
                // A record with no first move falls back to a default FirstMove, so side and
                // number are filled in either way and the result doesn't tell the two cases apart.
                const auto first = record->firstMove.value_or(StudyMetaRecord::FirstMove{});
                metas.insert(entry.id, {record->mainLineCount, record->variationCount, record->firstMoves,
                                        first.side, first.number});
            }
    return metas;
}

namespace {

// Takes a view, so the text must still be intact when this runs. A PGN without pack marks gives no
// id.
std::optional<QUuid> markedItemID(QStringView pgn) {
    if (const auto marks = PackPGNMarks::read(pgn))
        return marks->itemID;
    return std::nullopt;
}

// Tag names, sorted, of the ids the store knows; their colours go into the
// request's map, a later item overwriting an earlier one.
class TagGathering {
  public:
    // The store is borrowed and may be null, in which case no names or colours are gathered. Only
    // values leave this class, which lets the result go to another thread while the store stays
    // behind.
    explicit TagGathering(const TagsStore* tags) : tags_(tags) {}

    template <class Ids> QStringList names(const Ids& ids) {
        QStringList names;
        if (!tags_)
            return names;
        for (const QUuid& id : ids) {
            // An id the store doesn't know is skipped, so the list can be shorter than the ids
            // given.
            const std::optional<Tag> tag = tags_->tag(id);
            if (!tag)
                continue;
            names << tag->name;
            // Colours are keyed by name, not id. A tag without a colour adds nothing and leaves an
            // earlier colour under the same name in place.
            if (tag->colorID)
                colors_.insert(tag->name, *tag->colorID);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    const QHash<QString, QString>& colors() const { return colors_; }

  private:
    const TagsStore* tags_;
    QHash<QString, QString> colors_;
};

// Without its text yet: that is read off the UI thread.
PackDraftItem entryDraft(const StudyEntry& entry, PackItemKind kind, const StudiesStore& store,
                         TagGathering& tags) {
    PackDraftItem draft;
    draft.kind = kind;
    draft.title = entry.title;
    if (entry.folderID)
        draft.folderPath = store.folderPath(entry.folderID);
    draft.tagNames = tags.names(entry.tagIDs);
    // The colour travels as a plain word, and an entry without one leaves the draft's field at its
    // default.
    if (entry.studyColor)
        draft.studyColor =
            *entry.studyColor == chess::Color::white ? QStringLiteral("white") : QStringLiteral("black");
    if (entry.sortIndex)
        draft.sortIndex = *entry.sortIndex;
    return draft;
}

// Complete at once, since the library already holds the PGN in memory; study entries need a file
// read first. Players A and B give the title "A — B", the same form gatherPackLocalState uses.
PackDraftItem gameDraft(const LibraryGame& game, const GameLibrary& library, TagGathering& tags) {
    PackDraftItem draft;
    draft.kind = PackItemKind::game;
    draft.title = game.white + QStringLiteral(" — ") + game.black;
    draft.pgn = game.pgn;
    // A folder id the library no longer resolves leaves the draft without a folder.
    if (game.folderID)
        if (const auto folder = library.folderWithID(*game.folderID))
            draft.folderPath = folder->name;
    draft.tagNames = tags.names(game.tagIDs);
    draft.existingItemID = markedItemID(game.pgn);
    return draft;
}

// Holds values only, so the worker can fill in the text without touching a store.
struct FileDraft {
    QString path;
    PackDraftItem draft;
};

// Kept drafts stay in the order of the input files; unreadable holds titles, ready to show to the
// user.
struct LoadedDrafts {
    QList<PackDraftItem> kept;
    QStringList unreadable;
};

// Off the UI thread: each file as strict UTF-8, or its title among the unreadable.
LoadedDrafts loadFileDrafts(std::vector<FileDraft> files) {
    LoadedDrafts loaded;
    for (FileDraft& file : files) {
        const std::optional<QByteArray> bytes = readWholeFile(file.path);
        // A new decoder for each file, so an error in one doesn't carry over to the next.
        QStringDecoder utf8(QStringConverter::Utf8);
        QString text = bytes ? utf8(*bytes) : QString();
        // Decoding puts replacement characters in for bad bytes and carries on, so the text alone
        // wouldn't reveal the damage: hasError has to be asked.
        if (!bytes || utf8.hasError()) {
            loaded.unreadable << file.draft.title;
            continue;
        }
        // Must come before the move on the next line, which empties the text.
        file.draft.existingItemID = markedItemID(text);
        file.draft.pgn = std::move(text);
        loaded.kept << std::move(file.draft);
    }
    return loaded;
}

} // namespace

// Works in three steps: the stores are read here and turned into drafts, loadFileDrafts adds the
// texts on a worker, and the last callback hands everything to presentPackExportRequest. The
// worker gets copies or moved values, no reference to a store.
void requestPackExport(AppState& appState, const std::vector<StudyEntry>& studies,
                       const std::vector<StudyEntry>& exercises, const QList<LibraryGame>& games,
                       const QString& suggestedName) {
    TagGathering tags(appState.services().tags.data());
    QStringList missing;
    std::vector<FileDraft> files;
    const std::array<std::tuple<const std::vector<StudyEntry>*, PackItemKind, StudiesStore*>, 2> lists{{
        {&studies, PackItemKind::study, &appState.studiesStore()},
        {&exercises, PackItemKind::exercise, &appState.exercisesStore()},
    }};
    for (const auto& [entries, kind, store] : lists) {
        for (const StudyEntry& entry : *entries) {
            const auto& current = store->entries();
            const auto found = std::find(current.cbegin(), current.cend(), entry);
            // An entry that is no longer in its store is not exported; its title is reported
            // together with the files that couldn't be read.
            if (found == current.cend()) {
                missing << entry.title;
                continue;
            }
            // The store's copy: the caller's may predate a rename or a move.
            files.push_back({found->fileURL, entryDraft(*found, kind, *store, tags)});
        }
    }
    QList<PackDraftItem> gameDrafts;
    for (const LibraryGame& game : games)
        gameDrafts << gameDraft(game, appState.gameLibrary(), tags);

    appState.ui().setPackBuildInProgress(true);
    offUIThread(
        appState, [files = std::move(files)]() mutable { return loadFileDrafts(std::move(files)); },
        [gameDrafts, colors = tags.colors(), missing, suggestedName](AppState& state, LoadedDrafts loaded) {
            // Lowered before the request is presented, so the composer doesn't open on a build
            // that still looks busy. Games come first in the drafts, then studies, then exercises.
            state.ui().setPackBuildInProgress(false);
            presentPackExportRequest(state, gameDrafts + loaded.kept, colors, missing + loaded.unreadable,
                                     suggestedName);
        });
}

void presentPackExportRequest(AppState& appState, const QList<PackDraftItem>& drafts,
                              const QHash<QString, QString>& tagColors, const QStringList& unreadable,
                              const QString& suggestedName) {
    // With no draft left, the error toast stands alone: the unreadable titles are not listed and
    // no request is set.
    if (drafts.isEmpty()) {
        showToast(QStringLiteral("Rien à mettre dans un paquet"), ToastLevel::error,
                  QStringLiteral("xmark.octagon.fill"), 5);
        return;
    }
    if (!unreadable.isEmpty())
        showToast(QStringLiteral("Éléments illisibles, laissés de côté : ") +
                      unreadable.join(QStringLiteral(", ")),
                  ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 3);
    // Each request gets a new id, even for the same drafts. The summary starts empty and is
    // counted below: two studies and one game give 2 studies, 0 exercises and 1 game.
    PackExportRequest request{randomUuid(), drafts, tagColors, {}, suggestedName};
    for (const PackDraftItem& draft : drafts) {
        switch (draft.kind) {
        case PackItemKind::study:
            ++request.summary.studies;
            break;
        case PackItemKind::exercise:
            ++request.summary.exercises;
            break;
        case PackItemKind::game:
            ++request.summary.games;
            break;
        }
    }
    appState.ui().setPackExportRequest(request);
}

// Once the request is dropped, a later createPackFile returns at its first check.
void cancelPackExport(AppState& appState) {
    appState.ui().setPackExportRequest(std::nullopt);
    emit appState.packComposerCloseRequested();
}

// Consumes the pending request, asks for a path, then builds and writes the pack on a worker. The
// last callback reports the outcome.
void createPackFile(AppState& appState, const PackExportDraft& draft) {
    UIFlagsStore& ui = appState.ui();
    if (!ui.packExportRequest())
        return;
    // Copied because the next line clears the stored request while its drafts and colours are
    // still needed. Clearing it before the save panel opens means a second call made meanwhile
    // finds nothing to do.
    const PackExportRequest request = *ui.packExportRequest();
    ui.setPackExportRequest(std::nullopt);

    QList<PackDraftItem> drafts = request.drafts;
    // The form's choices are applied to the copied drafts here. Tag colours are dropped by the
    // same choice further down, so no colours go in for tags that were left out.
    for (PackDraftItem& item : drafts) {
        if (!draft.includeFolders)
            item.folderPath = std::nullopt;
        if (!draft.includeTags)
            item.tagNames.clear();
    }
    const PackExportDraft form = draft.trimmed();
    const QString extension = CorvanePack::fileExtension;
    // A save panel that was not set counts as a cancelled one: both give no path and end the
    // function.
    const auto& save = appState.panels().save;
    const std::optional<QString> path = save ? save(QStringLiteral("Créer le paquet"),
                                                    PortableFilename::make(form.name, extension), extension)
                                             : std::nullopt;
    if (!path || path->isEmpty())
        return;

    // An application without a version gives no value rather than an empty string.
    const QString version = QCoreApplication::applicationVersion();
    const PackMetadata metadata = form.makeMetadata(
        randomUuid(), 1, version.isEmpty() ? std::nullopt : std::optional<QString>(version));
    const QHash<QString, QString> tagColors =
        draft.includeTags ? request.tagColors : QHash<QString, QString>();
    const qsizetype count = drafts.size();

    ui.setPackBuildInProgress(true);
    // The write syncs to disk: it stays off the UI thread with the encoding.
    offUIThread(
        appState,
        [metadata, drafts, tagColors, path = *path]() -> std::optional<QString> {
            QByteArray bytes;
            try {
                const CorvanePack pack = PackBuilder::build(metadata, drafts, tagColors);
                // Can stop the build only by throwing. It runs before the file is opened, so a
                // refused pack leaves the chosen path untouched.
                pack.validate();
                bytes = pack.encode();
            } catch (const PackError& error) {
                // A PackError brings its own message for the user; other standard exceptions get a
                // general one.
                return error.description();
            } catch (const std::exception&) {
                return QStringLiteral("Le paquet n'a pas pu être encodé.");
            }
            AtomicFileWriter file(path);
            // The first step to fail skips the rest, and its error number supplies the message.
            // The commit comes last, after the whole content was written.
            if (!file.open() || !file.write(bytes) || !file.commit())
                return QStringLiteral("Échec de la création : ") + frenchSystemErrorText(file.errorNumber());
            return std::nullopt;
        },
        [count, author = form.author](AppState& state, const std::optional<QString>& error) {
            UIFlagsStore& flags = state.ui();
            flags.setPackBuildInProgress(false);
            // On failure the composer is not asked to close and the author is not remembered. Both
            // happen only once the file is written.
            if (error) {
                flags.presentError(*error);
                return;
            }
            emit state.packComposerCloseRequested();
            state.settings().setValue(QLatin1String(packAuthorKey), author);
            showToast(QStringLiteral("Paquet créé — ") + countText(count, u"élément", u"éléments"),
                      ToastLevel::success, QStringLiteral("shippingbox"), 3);
        });
}

namespace {

// The limit in the text is written by hand and doesn't follow packFileMaxBytes: change both
// together.
QString tooBig(qint64 bytes) {
    return QStringLiteral("Ce paquet fait ") + dataSizeText(bytes) +
           QStringLiteral(" : c'est trop gros pour être un paquet Corvane (limite 100 Mo).");
}

QString unreadable(const QString& reason) {
    return QStringLiteral("Impossible de lire ce fichier : ") + reason;
}

QString unreadableFor(int error) {
    // The shared wording speaks of the folder a write goes to; a read misses the file itself.
    return unreadable(error == ENOENT ? QStringLiteral("ce fichier n'existe pas.")
                                      : frenchSystemErrorText(error));
}

// Only a plain file is read: a pipe or a device would block the open, or never end.
std::optional<QString> refusalOfKind(mode_t mode) {
    // The regular file test would refuse a folder too; asking first gives it a clearer message.
    if (S_ISDIR(mode))
        return unreadable(QStringLiteral("c'est un dossier."));
    if (!S_ISREG(mode))
        return unreadable(QStringLiteral("ce n'est pas un fichier ordinaire."));
    return std::nullopt;
}

} // namespace

// Checks kind and size by path before opening, then checks the opened descriptor again, because
// the path may name another file by then. Either the bytes or an error is filled in, not both.
PackFileBytes readPackFileBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return {{}, unreadableFor(errno)};
    if (auto refused = refusalOfKind(before.st_mode))
        return {{}, *refused};
    // A file of exactly the limit passes. This early test spares opening one that is plainly too
    // large.
    if (before.st_size > packFileMaxBytes)
        return {{}, tooBig(before.st_size)};
    // Non-blocking, should a pipe take the file's place after the check.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {{}, unreadableFor(errno)};
    // Closes the descriptor on each return from here on, errors included.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return {{}, unreadableFor(errno)};
    if (auto refused = refusalOfKind(opened.st_mode))
        return {{}, *refused};
    // The size may still grow during the read: it stops one byte past the limit.
    QByteArray bytes(qsizetype(std::min<qint64>(opened.st_size, packFileMaxBytes) + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled <= packFileMaxBytes) {
        // Full but still within the limit, so the file grew. The buffer doubles up to one byte
        // past the limit, which leaves room for at least one more byte; a read of zero bytes would
        // look like the end of the file.
        if (filled == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, packFileMaxBytes + 1));
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, unreadableFor(errno)};
        if (got == 0)
            break;
        filled += got;
    }
    // Reached when the file grew past the limit after the size check. The size shown is what was
    // read, one byte over the limit, not the file's full size.
    if (filled > packFileMaxBytes)
        return {{}, tooBig(filled)};
    // Drops the spare, uninitialized tail of the buffer.
    bytes.truncate(filled);
    return {bytes, std::nullopt};
}

void AppState::openPackPanel() {
    // Asked before the panel: once it closes, no window may be active yet.
    QPointer<QWidget> origin = QApplication::activeWindow();
    // Asked for during an install, it waits its turn even when the install ended while the panel was open.
    const bool duringInstall = ui_.packInstallProgress().has_value();
    const auto path = panels_.openPack ? panels_.openPack() : std::nullopt;
    if (!path)
        return;
    if (duringInstall)
        waitForTurn(QUrl::fromLocalFile(*path), origin);
    else
        readPackFile(QUrl::fromLocalFile(*path), origin);
}

// Queues the file and tries the queue at once. While an install runs the offer does nothing and
// the file stays queued; if the install has ended, the first waiting pack may be read right away.
// A url already queued keeps its place and its first origin.
void AppState::waitForTurn(const QUrl& url, QWidget* origin) {
    if (std::none_of(packsWaiting_.cbegin(), packsWaiting_.cend(),
                     [&](const WaitingPack& waiting) { return waiting.url == url; }))
        packsWaiting_.append({url, origin});
    emit packInstallWindowRequested();
    offerWaitingPack();
}

namespace {

// A pack file read and planned, or the French reason it was not.
struct PackRead {
    std::optional<PackInstallPlan> plan;
    QString error;
};

// Runs on the worker and uses nothing but its arguments. The local files are gathered only after
// the pack decodes, so a bad pack costs no reading of the user's studies.
PackRead readAndPlan(const QString& path, const PackLocalSources& sources) {
    const PackFileBytes read = readPackFileBytes(path);
    if (read.error)
        return {std::nullopt, *read.error};
    CorvanePack pack;
    try {
        pack = CorvanePack::decode(read.bytes);
    } catch (const PackError& error) {
        return {std::nullopt, error.description()};
    } catch (...) {
        return {std::nullopt, QStringLiteral("Ce paquet est illisible.")};
    }
    return {PackInstallPlanner::plan(pack, gatherPackLocalState(sources)), {}};
}

} // namespace

// Reads and plans on a worker, then shows the plan, requeues the file or reports the error. The
// sources are copied here on the calling thread, before the work starts.
void AppState::readPackFile(const QUrl& url, QWidget* origin) {
    if (!url.isLocalFile()) {
        ui_.presentError(unreadable(QStringLiteral("ce n'est pas un fichier local.")), origin);
        return;
    }
    // Planned now, it would miss what the install is writing: it is read once that ends.
    if (ui_.packInstallProgress()) {
        waitForTurn(url, origin);
        return;
    }
    packOrigin_ = origin;
    // Numbers this read so that its callback can tell whether it is still the latest. If read 1
    // ends after read 2 began, 1 no longer equals packReads_ and the result is dropped, without
    // lowering the progress flag that now belongs to read 2.
    const quint64 read = ++packReads_;
    ui_.setPackReadInProgress(true);
    emit packInstallWindowRequested();
    offUIThread(
        *this,
        [path = url.toLocalFile(), sources = packLocalSources()] { return readAndPlan(path, sources); },
        [read, url, origin = QPointer<QWidget>(origin)](AppState& state, const PackRead& result) {
            // A pack opened later replaced this one.
            if (read != state.packReads_)
                return;
            UIFlagsStore& ui = state.ui_;
            // An install began during the read, so this plan doesn't reflect what it writes. The
            // file goes to the head of the queue, to be read again before the packs already
            // waiting.
            if (ui.packInstallProgress()) {
                state.packsWaiting_.prepend({url, origin});
            } else if (result.plan) {
                ui.setPackInstallPlan(result.plan);
                emit state.packInstallWindowRequested();
            }
            // Once the plan is there: the window closes when the read ends with nothing to show.
            ui.setPackReadInProgress(false);
            // No plan came out, so no answer to one would move the queue on: it is done here. The
            // progress flag is already down, as offerWaitingPack refuses during a read, and the
            // error is raised first so that the next pack waits for it.
            if (!result.error.isEmpty()) {
                ui.presentError(result.error, state.packOrigin_);
                state.offerWaitingPack();
            }
        });
}

// Can be called at any moment: it starts at most one read, and does nothing while an install, a
// read or a plan is pending.
void AppState::offerWaitingPack() {
    // A plan on screen is answered first: its install or its cancel offers the next.
    if (packsWaiting_.isEmpty() || ui_.packInstallProgress() || ui_.packReadInProgress() ||
        ui_.packInstallPlan())
        return;
    // Each message is read before the next pack comes over it.
    if (ui_.showError()) {
        // One connection is enough however many offers arrive while the message is up.
        if (!packOfferAfterAlerts_)
            packOfferAfterAlerts_ = connect(&ui_, &UIFlagsStore::showErrorChanged, this, [this] {
                if (ui_.showError())
                    return;
                // The member is emptied as the connection is cut, so a later message can set up a
                // new wait. The offer then starts over from its first check, since an install or a
                // read may have begun meanwhile.
                disconnect(std::exchange(packOfferAfterAlerts_, {}));
                offerWaitingPack();
            });
        return;
    }
    // Taken off the queue before the read, since readPackFile may put the same file back and
    // waitForTurn ignores a url that is still queued.
    const WaitingPack next = packsWaiting_.takeFirst();
    readPackFile(next.url, next.origin);
}

// The plan must be cleared first: offerWaitingPack returns early while one is set.
void AppState::cancelPackInstall() {
    ui_.setPackInstallPlan(std::nullopt);
    offerWaitingPack();
}

// Copies what planning needs out of the stores, so that gatherPackLocalState can run on a worker
// without them. File texts are not loaded here, only their paths.
PackLocalSources AppState::packLocalSources() const {
    PackLocalSources sources;
    const std::array<std::pair<const StudiesStore*, PackItemKind>, 2> stores{
        {{&studiesStore_, PackItemKind::study}, {&exercisesStore_, PackItemKind::exercise}}};
    for (const auto& [store, kind] : stores) {
        // Rebuilt for each store, so an entry's folder is looked up among its own store's folders.
        QSet<QUuid> folders;
        for (const StudyFolder& folder : store->studyFolders())
            folders.insert(folder.id);
        // A folder its file lost leaves the study in none.
        for (const StudyEntry& entry : store->entries())
            sources.files.push_back({entry.fileURL, kind, entry.title, entry.id,
                                     entry.folderID && folders.contains(*entry.folderID), entry.tagIDs});
    }
    sources.games = gameLibrary_.games();
    if (const TagsStore* tags = services_.tags)
        for (const Tag& tag : tags->allTags())
            sources.tagNames.insert(tag.id, tag.name);
    return sources;
}

// Does the gathering on the calling thread, file reads included, whereas readPackFile leaves it to
// a worker.
PackLocalState AppState::collectPackLocalState() {
    return gatherPackLocalState(packLocalSources());
}

PackLocalState gatherPackLocalState(const PackLocalSources& sources) {
    PackLocalState local;
    // Records the hash of any text, but an installed item only for one with pack marks, and
    // returns whether it had them. An unmarked study thus counts as known content without counting
    // as installed.
    const auto add = [&](const QString& text, PackItemKind kind, const QString& title, const QUuid& id) {
        const QString hash = PackContentHash::compute(text);
        local.knownContentHashes.insert(hash);
        const auto marks = PackPGNMarks::read(text);
        if (marks)
            local.installed.push_back({*marks, hash, kind, title, id});
        return marks.has_value();
    };
    for (const PackLocalSources::StudyFile& file : sources.files) {
        const std::optional<QByteArray> bytes = readWholeFile(file.path);
        // A file that can't be read is passed over without a message, and its content is simply
        // not known to the planner.
        if (!bytes)
            continue;
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8(*bytes);
        // The order matters: a badly decoded text stops here before it is hashed. Past this line
        // the file is marked, so only installed studies and exercises get a filing.
        if (utf8.hasError() || !add(text, file.kind, file.title, file.id))
            continue;
        PackLocalFiling& filing = local.filings[file.id];
        filing.inFolder = file.inFolder;
        // Tag ids without a known name are left out of the filing.
        for (const QUuid& tag : file.tagIDs)
            if (const auto name = sources.tagNames.constFind(tag); name != sources.tagNames.cend())
                filing.tagNames.append(*name);
    }
    // Games add hashes and installed items but no filing, so the returned flag is not needed.
    for (const LibraryGame& game : sources.games)
        add(game.pgn, PackItemKind::game, game.white + QStringLiteral(" — ") + game.black, game.id());
    return local;
}

} // namespace corvane
