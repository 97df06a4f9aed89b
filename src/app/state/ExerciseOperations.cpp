// The exercise operations of the application state: exercises are one-position
// studies of the exercises store, written, imported, annotated and deleted here.
#include "app/state/AppState.h"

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

#include <functional>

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
    } else if (!result->failed.isEmpty()) {
        toastError(
            (QStringList{QStringLiteral("Exercices ignorés : ") + result->failed.join(QStringLiteral(", "))} +
             warnings)
                .join(QStringLiteral(" · ")));
    } else {
        const QString imported = QStringLiteral("Lot « ") + result->folder.name +
                                 QStringLiteral(" » importé — ") +
                                 countText(result->imported, u"exercice", u"exercices");
        if (warnings.isEmpty())
            showToast(imported, ToastLevel::success, importedSymbol, 3);
        else
            showToast((QStringList{imported} + warnings).join(QStringLiteral(" · ")), ToastLevel::warning,
                      PGNDocumentImporter::warningSymbol, 6);
    }
}

// Reads each exercise of the new folder once, as the browser will, so that
// what its reader has to say is said now rather than at some later reading.
void readImported(const std::optional<ExerciseImporter::Result>& result, StudiesStore& store) {
    if (!result)
        return;
    for (const StudyEntry& entry : store.studiesInFolderTree(result->folder.id)) {
        try {
            store.document(entry);
        } catch (const std::exception&) {
            // An unreadable file is the browser's to show, as for any exercise.
        }
    }
}

std::optional<QUuid> folderOf(const std::optional<ExerciseImporter::Result>& result) {
    return result ? std::optional(result->folder.id) : std::nullopt;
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

// The import, with what the reader has to say about its files kept for the
// import's own message.
std::optional<ExerciseImporter::Result>
runImport(StudiesStore& store, const std::function<std::optional<ExerciseImporter::Result>()>& import,
          const QString& missing) {
    std::optional<ExerciseImporter::Result> result;
    QStringList warnings;
    {
        const PGNDocumentImporter::WarningCapture capture;
        result = import();
        readImported(result, store);
        warnings = capture.messages();
    }
    toastImport(result, missing, warnings);
    return result;
}

std::optional<ExerciseImporter::Result> runFolderImport(const QString& folderPath, StudiesStore& store) {
    return runImport(
        store, [&] { return ExerciseImporter::importFolder(folderPath, store); },
        QStringLiteral("Aucun fichier PGN dans « ") + QDir(folderPath).dirName() + QStringLiteral(" »"));
}

std::optional<ExerciseImporter::Result> runFileImport(const QString& filePath, StudiesStore& store) {
    return runImport(
        store, [&] { return ExerciseImporter::importFile(filePath, store); },
        QStringLiteral("Aucune partie lisible dans « ") + QFileInfo(filePath).fileName() +
            QStringLiteral(" »"));
}

} // namespace

int AppState::importExercisesFromFolder(const QString& folderPath) {
    const auto result = runFolderImport(folderPath, exercisesStore_);
    return result ? result->imported : 0;
}

int AppState::importExercisesFromFile(const QString& filePath) {
    const auto result = runFileImport(filePath, exercisesStore_);
    return result ? result->imported : 0;
}

std::optional<QUuid> AppState::chooseExercisesFileToImport() {
    const auto path = panels_.openPGNWith ? panels_.openPGNWith(exercisesFileWording) : std::nullopt;
    return path ? folderOf(runFileImport(*path, exercisesStore_)) : std::nullopt;
}

std::optional<QUuid> AppState::chooseExercisesFolderToImport() {
    const auto path = panels_.openFolder ? panels_.openFolder(exercisesFolderWording) : std::nullopt;
    return path ? folderOf(runFolderImport(*path, exercisesStore_)) : std::nullopt;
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
