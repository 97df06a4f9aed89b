#pragma once

#include "core/studies/StudiesStore.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyFolderFiles.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

// Turns PGN material from outside into exercises of the exercises store: one
// exercise per game of a file, or per PGN file of a folder, filed under a new
// exercise folder named after the source. The reading and the writing are
// apart, so that both can leave the main thread, where only the store's
// folders and filing are touched. Every exercise is recorded before the
// first file is written: an import cut short is filed when the store next
// opens, and importing the same source again writes only what it lacked.
namespace ExerciseImporter {

struct Result {
    StudyFolder folder;
    // Files written (or copied) into the store's folder.
    int imported = 0;
    // Per game "NN — event", per copied file its name, in import order.
    QStringList failed;
    // The lot an earlier import of the same source left cut, completed now.
    bool resumed = false;
    // Why nothing was written: the exercises could not be recorded first.
    QString error;
};

// One exercise before it is written: its place in the source (from 1), its
// title, the file name it asks for, and its text or the file it copies.
struct Exercise {
    int number = 0;
    QString title;
    QString fileName;
    QString text;
    QString copiedFile;
};

// A source as read, on any thread.
struct Source {
    QString lotName;
    // The source by its content: the same material imported again finds the lot it left cut.
    QString key;
    std::vector<Exercise> exercises;
};

struct Read {
    // None when the source cannot be read or holds nothing to import.
    std::optional<Source> source;
    // The reader's own words when it refused the file as a whole (its size).
    QString refusal;
    bool stopped = false;
};

// Called with the games read, or the files written, so far.
using Progress = std::function<void(int done)>;

// Any thread. A stop ends them between two games or files, with no source.
Read readFile(const QString& filePath, std::stop_token stop = {}, const Progress& progress = {});
// The folder's visible "*.pgn" files (any case), not its sub-folders, copied
// as they are, in the order file browsers show them.
Read readFolder(const QString& folderPath, std::stop_token stop = {});

// The lot an import of this source left cut, with the records of the
// exercises it still lacks; none when the waiting records name none.
struct CutLot {
    QUuid folderID;
    QList<PendingFiling> records;
};
std::optional<CutLot> cutLot(const Source& source, const QList<PendingFiling>& waiting);

// Main thread, before any file is written: the lot the source left cut while
// the store still has it, else a new folder named after the source.
struct Lot {
    StudyFolder folder;
    std::optional<CutLot> cut;
};
Lot openLot(const Source& source, const QList<PendingFiling>& waiting, StudiesStore& store);

struct Written {
    // This import's records, as they were kept before the first file.
    QList<PendingFiling> records;
    // The files written, standardised.
    QSet<QString> paths;
    int imported = 0;
    QStringList failed;
    QString error;
    bool stopped = false;
};
// Records the lot's exercises (only those a cut lot lacks), then writes them
// in order, never over a file already there. Any thread; the store's folder
// is touched, not the store.
Written writeLot(const Source& source, const Lot& lot, const QString& storeFolder, std::stop_token stop = {},
                 const Progress& progress = {});

// Main thread, once the files are written: those the listing shows go into
// the lot, before the store takes the listing, so that its listeners see each
// in its lot. Their records are then done with (StudiesStore::replacePendingFiling).
Result fileLot(StudiesStore& store, const Lot& lot, const Written& written,
               const StudiesStore::Listing& listing);
// What an import of the lot tells once its written files are filed.
Result resultOf(const Lot& lot, const Written& written);
// The records fileLot files: those of the written files the listing holds.
// Any thread.
QList<PendingFiling> listedRecords(const QString& storeFolder, const Written& written,
                                   const StudiesStore::Listing& listing);

// All of the above at once, on the main thread. None when the source gives
// nothing; nothing is created then.
std::optional<Result> importFile(const QString& filePath, StudiesStore& store);
std::optional<Result> importFolder(const QString& folderPath, StudiesStore& store);

// The path of `fileName` in the folder when nothing stands there, else the
// first free "<stem> (2).<ext>", "<stem> (3).<ext>"…; nothing is reserved.
QString uniqueFileURL(const QString& fileName, const QString& folderPath);
// The nine characters file systems refuse become "-", the ends are trimmed,
// at most 60 characters are kept; "Exercice" when nothing is left. Control
// characters and a leading "." become "_", so no hidden or odd file comes out.
QString sanitizedFileName(const QString& text);

} // namespace ExerciseImporter

// Exercises with a manual position first, by that position, then the others
// by title as file browsers order names; stable.
void sortExercisesByTitle(std::vector<StudyEntry>& entries);

} // namespace corvane
