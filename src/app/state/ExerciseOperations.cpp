// The exercise operations of the application state: exercises are one-position
// studies of the exercises store, written, imported, annotated and deleted here.
#include "app/state/AppState.h"
#include "app/state/OffUIThread.h"

#include "concurrency/MainThread.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/positions/PositionDraft.h"
#include "core/studies/ExerciseImporter.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/CountText.h"
#include "core/util/ToastSink.h"

#include "chess/Position.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

namespace {

const QString createdSymbol = QStringLiteral("plus.square");
const QString importedSymbol = QStringLiteral("square.grid.2x2");
const QString deletedSymbol = QStringLiteral("trash");

QString standardised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool documentShowsFile(const GameDocument& document, const QString& path) {
    const std::optional<QUrl>& url = document.fileURL();
    return url && url->isLocalFile() && standardised(url->toLocalFile()) == standardised(path);
}

// A header value as PGN writes it: a quote or backslash cannot end the value
// early, and a line break cannot start a header of its own.
QString headerValue(QString value) {
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'"', QStringLiteral("\\\""));
    return value;
}

QString exerciseText(const QString& title, const QString& fen, const QString& side) {
    const std::pair<const char*, QString> headers[] = {
        {"Event", title},
        {"Site", QStringLiteral("Corvane")},
        {"Date", QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"))},
        {"Round", QStringLiteral("-")},
        {"White", QStringLiteral("Trait aux ") + side},
        {"Black", title},
        {"Result", QStringLiteral("*")},
        {"Type", QStringLiteral("Study")},
        {"SetUp", QStringLiteral("1")},
        {"FEN", fen},
        {"Solver", side},
    };
    QString text;
    for (const auto& [name, value] : headers)
        text +=
            u'[' + QLatin1String(name) + QStringLiteral(" \"") + headerValue(value) + QStringLiteral("\"]\n");
    return text + QStringLiteral("\n*\n");
}

// "?" is how PGN says a name is unknown.
QString playerName(const QString& tag) {
    const QString name = tag.trimmed();
    return name == u"?" ? QString() : name;
}

// What the reader found wrong in the imported exercises is said with the
// import's own message: said apart, one would replace the other at once.
void toastImport(const std::optional<ExerciseImporter::Result>& result, const QString& missing,
                 const QStringList& warnings) {
    if (!result) {
        toastError(missing);
    } else if (!result->error.isEmpty()) {
        toastError(QStringLiteral("Lot « ") + result->folder.name + QStringLiteral(" » non importé : ") +
                   result->error);
    } else if (!result->failed.isEmpty()) {
        toastError(
            (QStringList{QStringLiteral("Exercices ignorés : ") + result->failed.join(QStringLiteral(", "))} +
             warnings)
                .join(QStringLiteral(" · ")));
    } else {
        const QString imported =
            QStringLiteral("Lot « ") + result->folder.name +
            (result->resumed
                 ? QStringLiteral(" » complété — ") +
                       countText(result->imported, u"exercice ajouté", u"exercices ajoutés")
                 : QStringLiteral(" » importé — ") + countText(result->imported, u"exercice", u"exercices"));
        if (warnings.isEmpty())
            showToast(imported, ToastLevel::success, importedSymbol, 3);
        else
            showToast((QStringList{imported} + warnings).join(QStringLiteral(" · ")), ToastLevel::warning,
                      PGNDocumentImporter::warningSymbol, 6);
    }
}

} // namespace

std::optional<StudyEntry> AppState::createExercise(const QString& fen, const QString& title,
                                                   const std::optional<QUuid>& folderID, bool openAfter) {
    const QString givenFEN = fen.trimmed();
    const std::optional<PositionDraft> draft = PositionDraft::initFromFEN(givenFEN);
    if (!draft) {
        toastError(QStringLiteral("Position FEN invalide"));
        return std::nullopt;
    }
    QString name = title.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Nouvel exercice");
    const std::optional<chess::Position> position = chess::Position::fromFen(draft->fen().toStdString());
    const QString side = position && position->sideToMove() == chess::Color::black ? QStringLiteral("Noirs")
                                                                                   : QStringLiteral("Blancs");

    // Titles come from players' names: cleaned, the name cannot climb out of the folder.
    const QString path = ExerciseImporter::uniqueFileURL(
        ExerciseImporter::sanitizedFileName(name) + QStringLiteral(".pgn"), exercisesStore_.folder());
    QString error = QStringLiteral("nom de fichier refusé");
    const bool inside =
        standardised(QFileInfo(path).absolutePath()) == standardised(exercisesStore_.folder());
    if (!inside ||
        !writeFileAtomically(path, exerciseText(name, givenFEN, side).toUtf8(), std::nullopt, &error)) {
        toastError(QStringLiteral("Écriture impossible : ") + error);
        return std::nullopt;
    }

    exercisesStore_.reload();
    const auto findWritten = [&]() -> std::optional<StudyEntry> {
        for (const StudyEntry& entry : exercisesStore_.entries()) {
            if (standardised(entry.fileURL) == standardised(path))
                return entry;
        }
        return std::nullopt;
    };
    std::optional<StudyEntry> entry = findWritten();
    if (!entry) {
        toastError(QStringLiteral("Exercice créé mais introuvable dans le magasin"));
        return std::nullopt;
    }
    if (folderID) {
        exercisesStore_.moveStudy(folderID, entry->id);
        entry = findWritten();
    }
    if (openAfter) {
        showToast(QStringLiteral("Exercice créé — jouez la solution puis Ctrl+S"), ToastLevel::success,
                  createdSymbol, 3);
        // Read afresh: the session's edits must not reach the store's cached copy before a save.
        try {
            openDocument(exercisesStore_.parseStudyFile(*entry));
        } catch (const std::exception&) {
        }
    } else {
        showToast(QStringLiteral("Position ajoutée aux exercices"), ToastLevel::success, createdSymbol, 3);
    }
    return entry;
}

void AppState::tellInterruptedExerciseLots() {
    QStringList told;
    for (const StudiesStore::InterruptedLot& lot : exercisesStore_.interruptedLots()) {
        const std::optional<QString> name = exercisesStore_.folderName(lot.folderID);
        if (!name)
            continue;
        told << QStringLiteral("L'import du lot « ") + *name + QStringLiteral(" » a été interrompu : ") +
                    countText(lot.filed, u"exercice", u"exercices") + QStringLiteral(" sur ") +
                    groupedNumber(lot.filed + lot.missing) +
                    QStringLiteral(". Importez de nouveau son fichier ou son dossier pour y ajouter ") +
                    (lot.missing == 1 ? QStringLiteral("l'exercice manquant")
                                      : QStringLiteral("les ") + countText(lot.missing, u"exercice manquant",
                                                                           u"exercices manquants")) +
                    QStringLiteral(", sans doublon.");
    }
    if (!told.isEmpty())
        showToast(told.join(QStringLiteral(" · ")), ToastLevel::warning, PGNDocumentImporter::warningSymbol,
                  10);
}

void AppState::createExerciseFromFocusedPosition() {
    GameSession* session = sessionsStore_.focusedSession();
    if (!session)
        return;
    const GameDocument& document = session->document();
    QStringList names;
    for (const QString& tag : {document.tags().white, document.tags().black}) {
        const QString name = playerName(tag);
        if (!name.isEmpty())
            names.append(name);
    }
    const QString title =
        names.isEmpty() ? QStringLiteral("Position capturée") : names.join(QStringLiteral(" – "));
    createExercise(QString::fromStdString(document.currentPosition().fen()), title, std::nullopt, false);
}

namespace {

// One import from its start to its end, on the UI thread.
struct ImportRun {
    QString path;
    bool folder = false;
    // The source as the user named it, and what is said when it gives nothing.
    QString name;
    QString missing;
    AppState::ExercisesImported imported;
    QStringList warnings;
};

struct SourceRead {
    ExerciseImporter::Read read;
    QList<PendingFiling> waiting;
    QStringList warnings;
};

struct LotWritten {
    ExerciseImporter::Written written;
    StudiesStore::Listing listing;
    // The files written, read as the browser will read them, living on the UI thread.
    std::vector<std::pair<QString, std::shared_ptr<GameDocument>>> documents;
    QStringList warnings;
    // The lot's filing worked out beside the listing, from the organisation as
    // it was: encoding an index of thousands is more than a turn of the UI thread.
    std::optional<StudiesStore::FilingPlan> filing;
};

// The listing and the filing of what was written, from the store as it was.
void listAndPlan(LotWritten& out, const StudiesStore::ListingBase& base,
                 StudiesStore::Organisation organisation) {
    out.listing = StudiesStore::list(base);
    out.filing = StudiesStore::planFiling(
        std::move(organisation), ExerciseImporter::listedRecords(base.folder, out.written, out.listing));
}

// Posted a few times a second at most: the UI thread has better to do than count.
ExerciseImporter::Progress progressPoster(AppState& state, const ExerciseImportProgress& shown) {
    QPointer<AppState> guard(&state);
    auto lastPost = std::make_shared<std::chrono::steady_clock::time_point>();
    return [guard, shown, lastPost](int done) {
        const auto now = std::chrono::steady_clock::now();
        if (done != shown.total && now - *lastPost < std::chrono::milliseconds(100))
            return;
        *lastPost = now;
        postToMainThread([guard, shown, done] {
            // Late for its step: the import went on to the next, or ended.
            if (!guard)
                return;
            const std::optional<ExerciseImportProgress>& current = guard->ui().exerciseImportProgress();
            if (!current || current->source != shown.source || current->lot != shown.lot)
                return;
            ExerciseImportProgress progress = shown;
            progress.done = done;
            guard->ui().setExerciseImportProgress(progress);
        });
    };
}

void endImport(AppState& state) {
    state.ui().setExerciseImportProgress(std::nullopt);
}

// The filing taken in memory (none when it was filed on the UI thread) is
// written off the UI thread, and the records are done with once it is; left
// behind, they file the lot at the next start. The import ends then.
void writeFiling(AppState& state, StudiesStore::OrganisationWrites writes, QList<PendingFiling> records) {
    offUIThread(
        state,
        [folder = state.exercisesStore().folder(), writes = std::move(writes),
         records = std::move(records)]() mutable {
            QString error;
            if (writes.run(error)) {
                QString dropError;
                StudiesStore::replacePendingFiling(folder, records, {}, dropError);
            }
            // Thousands of entries: freed here, they would cost the UI thread a turn.
            writes = {};
            return error;
        },
        [](AppState& on, const QString& error) {
            if (!error.isEmpty())
                toastError(QStringLiteral("Lot d'exercices NON rangé : ") + error +
                           QStringLiteral(". Corvane réessaiera au prochain lancement."));
            endImport(on);
        });
}

// The files are in the listing: filed into their lot, their documents kept
// for the browser, the outcome told.
void fileImport(AppState& state, const std::shared_ptr<ImportRun>& run,
                const std::shared_ptr<const ExerciseImporter::Lot>& lot, LotWritten out, int attempt) {
    StudiesStore& store = state.exercisesStore();
    const bool current = store.isCurrent(out.listing) && out.filing && store.isCurrent(*out.filing);
    // A store changed meanwhile (an exercise renamed) is listed again off the
    // UI thread, a few times at most before the UI thread lists it itself.
    if (!current && attempt < 3) {
        offUIThread(
            state,
            [base = store.listingBase(), organisation = store.organisation(),
             out = std::move(out)]() mutable {
                listAndPlan(out, base, std::move(organisation));
                return std::move(out);
            },
            [run, lot, attempt](AppState& on, LotWritten again) {
                fileImport(on, run, lot, std::move(again), attempt + 1);
            });
        return;
    }
    // Kept and filed before the listing is taken: whoever it tells reads them
    // at once, and finds each in its lot.
    QHash<QString, const StudyEntry*> listed;
    for (const StudyEntry& entry : std::as_const(out.listing.entries))
        listed.insert(QDir::cleanPath(QFileInfo(entry.fileURL).absoluteFilePath()), &entry);
    for (auto& [path, document] : out.documents)
        if (const StudyEntry* entry = listed.value(path))
            store.keepDocument(*entry, std::move(document));
    StudiesStore::OrganisationWrites writes;
    ExerciseImporter::Result result;
    if (current) {
        result = ExerciseImporter::resultOf(*lot, out.written);
        writes = store.adopt(std::move(out.listing), std::move(*out.filing));
    } else {
        // Changed again and again meanwhile: filed here.
        result = ExerciseImporter::fileLot(store, *lot, out.written, out.listing);
        store.adopt(std::move(out.listing));
    }
    toastImport(result, run->missing, run->warnings + out.warnings);
    // In a turn of its own: showing a lot of thousands is work enough for one.
    if (run->imported)
        QMetaObject::invokeMethod(
            &state, [imported = run->imported, result] { imported(result); }, Qt::QueuedConnection);
    writeFiling(state, std::move(writes), out.written.records);
}

// The source is read: its lot is opened here, before any file is written,
// and the files are written off the UI thread.
void writeImport(AppState& state, const std::shared_ptr<ImportRun>& run, SourceRead read) {
    if (read.read.stopped)
        return endImport(state);
    run->warnings = read.warnings;
    if (!read.read.source) {
        toastImport(std::nullopt,
                    read.read.refusal.isEmpty() ? run->missing
                                                : QStringLiteral("Échec de l'import de « ") + run->name +
                                                      QStringLiteral(" » : ") + read.read.refusal,
                    run->warnings);
        if (run->imported)
            run->imported(std::nullopt);
        return endImport(state);
    }
    StudiesStore& store = state.exercisesStore();
    auto lot = std::make_shared<const ExerciseImporter::Lot>(
        ExerciseImporter::openLot(*read.read.source, read.waiting, store));
    const ExerciseImportProgress writing{
        run->name, lot->folder.name, 0,
        int(lot->cut ? lot->cut->records.size() : qsizetype(read.read.source->exercises.size()))};
    state.ui().setExerciseImportProgress(writing);
    offUIThread(
        state,
        [source = std::move(*read.read.source), lot, folder = store.folder(), base = store.listingBase(),
         organisation = store.organisation(), progress = progressPoster(state, writing),
         ui = QThread::currentThread()](std::stop_token stop) mutable {
            LotWritten out;
            const PGNDocumentImporter::WarningCapture capture;
            out.written = ExerciseImporter::writeLot(source, *lot, folder, stop, progress);
            if (out.written.stopped)
                return out;
            listAndPlan(out, base, std::move(organisation));
            // Here rather than on the UI thread, and what the reader says of them is said with the import.
            for (const QString& path : std::as_const(out.written.paths)) {
                if (stop.stop_requested())
                    break;
                try {
                    std::shared_ptr<GameDocument> document = StudiesStore::readStudyFile(path);
                    document->moveToThread(ui);
                    out.documents.emplace_back(path, std::move(document));
                } catch (const std::exception&) {
                    // An unreadable file is the browser's to show, as for any exercise.
                }
            }
            out.warnings = capture.messages();
            return out;
        },
        [run, lot](AppState& on, LotWritten out) {
            // Stopped as Corvane quits: the store files what was written when it next opens.
            if (out.written.stopped)
                return endImport(on);
            fileImport(on, run, lot, std::move(out), 0);
        });
}

void startImport(AppState& state, std::shared_ptr<ImportRun> run) {
    if (state.ui().exerciseImportProgress()) {
        toastError(QStringLiteral("Un import d'exercices est déjà en cours : « ") + run->name +
                   QStringLiteral(" » n'est pas importé"));
        return;
    }
    const ExerciseImportProgress reading{run->name, {}, 0, 0};
    state.ui().setExerciseImportProgress(reading);
    offUIThread(
        state,
        [path = run->path, folder = run->folder, store = state.exercisesStore().folder(),
         progress = progressPoster(state, reading)](std::stop_token stop) {
            SourceRead out;
            const PGNDocumentImporter::WarningCapture capture;
            out.read = folder ? ExerciseImporter::readFolder(path, stop)
                              : ExerciseImporter::readFile(path, stop, progress);
            if (out.read.source)
                out.waiting = StudiesStore::pendingFiling(store);
            out.warnings = capture.messages();
            return out;
        },
        [run](AppState& on, SourceRead read) { writeImport(on, run, std::move(read)); });
}

std::shared_ptr<ImportRun> importRun(const QString& path, bool folder, AppState::ExercisesImported imported) {
    const QString name = folder ? QDir(path).dirName() : QFileInfo(path).fileName();
    const QString missing = folder ? QStringLiteral("Aucun fichier PGN dans « ")
                                   : QStringLiteral("Aucune partie lisible dans « ");
    return std::make_shared<ImportRun>(
        ImportRun{path, folder, name, missing + name + QStringLiteral(" »"), std::move(imported), {}});
}

} // namespace

void AppState::importExercisesFromFolder(const QString& folderPath, ExercisesImported imported) {
    startImport(*this, importRun(folderPath, true, std::move(imported)));
}

void AppState::importExercisesFromFile(const QString& filePath, ExercisesImported imported) {
    startImport(*this, importRun(filePath, false, std::move(imported)));
}

void AppState::chooseExercisesFileToImport(ExercisesImported imported) {
    if (const auto path = panels_.openPGNWith ? panels_.openPGNWith(exercisesFileWording) : std::nullopt)
        importExercisesFromFile(*path, std::move(imported));
}

void AppState::chooseExercisesFolderToImport(ExercisesImported imported) {
    if (const auto path = panels_.openFolder ? panels_.openFolder(exercisesFolderWording) : std::nullopt)
        importExercisesFromFolder(*path, std::move(imported));
}

void AppState::openExercise(const StudyEntry& entry) {
    std::shared_ptr<GameDocument> document;
    try {
        document = exercisesStore_.parseStudyFile(entry);
    } catch (const std::exception& error) {
        toastError(QStringLiteral("Ouverture impossible : ") + errorText(error));
        return;
    }
    openDocument(std::move(document));
}

std::optional<QString> AppState::exerciseTheme(const StudyEntry& entry) {
    // The store's own entry carries the file's date, which keeps its read cache honest.
    StudyEntry current = entry;
    for (const StudyEntry& listed : exercisesStore_.entries()) {
        if (listed.id == entry.id)
            current = listed;
    }
    try {
        const std::shared_ptr<GameDocument> document = exercisesStore_.document(current);
        const auto found = document->tags().other.constFind(QStringLiteral("Theme"));
        if (found != document->tags().other.cend())
            return *found;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void AppState::setExerciseTheme(const StudyEntry& entry, const QString& theme) {
    const QString value = theme.trimmed();
    try {
        const std::shared_ptr<GameDocument> document = exercisesStore_.parseStudyFile(entry);
        document->mutateTags([&](GameTags& tags) {
            if (value.isEmpty())
                tags.other.remove(QStringLiteral("Theme"));
            else
                tags.other.insert(QStringLiteral("Theme"), value);
        });
        document->markChanged(true, false);
        document->setStudy(true);
        exercisesStore_.save(*document, true);
    } catch (const std::exception& error) {
        toastError(QStringLiteral("Thème non enregistré : ") + errorText(error));
    }
}

void AppState::renameExercise(const StudyEntry& entry, const QString& title) {
    const QString name = title.trimmed();
    if (name.isEmpty() || name == entry.title)
        return;
    try {
        exercisesStore_.renameStudy(entry, name);
    } catch (const std::exception& error) {
        toastError(QStringLiteral("Renommage impossible : ") + errorText(error));
    }
}

void AppState::moveExercises(const QList<QUuid>& ids, const std::optional<QUuid>& folderID) {
    for (const QUuid& id : ids)
        exercisesStore_.moveStudy(folderID, id);
}

std::vector<StudyEntry> AppState::exercisesInFolder(const std::optional<QUuid>& folderID) const {
    if (folderID)
        return exercisesStore_.studiesInFolderTree(*folderID);
    std::vector<StudyEntry> unfiled;
    for (const StudyEntry& entry : exercisesStore_.entries()) {
        if (!entry.folderID)
            unfiled.push_back(entry);
    }
    return unfiled;
}

std::vector<StudyEntry> AppState::exercisesWithoutSolution(const std::optional<QUuid>& folderID) {
    std::vector<StudyEntry> exercises = exercisesInFolder(folderID);
    sortExercisesByTitle(exercises);
    std::vector<StudyEntry> unsolved;
    for (const StudyEntry& entry : exercises)
        if (!exerciseHasSolution(entry))
            unsolved.push_back(entry);
    return unsolved;
}

bool AppState::exerciseHasSolution(const StudyEntry& entry) {
    try {
        const std::shared_ptr<GameDocument> document = exercisesStore_.document(entry);
        return document && !document->root()->children().empty();
    } catch (const std::exception&) {
        return false;
    }
}

void AppState::deleteExercises(const std::vector<StudyEntry>& entries) {
    QStringList failed;
    int deleted = 0;
    for (const StudyEntry& entry : entries) {
        // Only the active session is compared, as the browser shows it beside the list.
        if (GameSession* active = sessionsStore_.focusedSession();
            active && documentShowsFile(active->document(), entry.fileURL))
            closeSession(active->id());
        try {
            exercisesStore_.deleteStudy(entry);
            ++deleted;
        } catch (const std::exception&) {
            failed.append(entry.title);
        }
    }
    if (!failed.isEmpty())
        toastError(QStringLiteral("Échec : ") + failed.join(QStringLiteral(", ")));
    else
        showToast(deleted < 2 ? QStringLiteral("Exercice supprimé")
                              : QString::number(deleted) + QStringLiteral(" exercices supprimés"),
                  ToastLevel::success, deletedSymbol, 3);
}

} // namespace corvane
