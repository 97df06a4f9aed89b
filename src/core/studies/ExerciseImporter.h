#pragma once

#include "core/studies/StudyEntry.h"
#include "core/studies/StudyFolderFiles.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

class StudiesStore;

// Turns PGN material from outside into exercises of the exercises store: one
// exercise per game of a file, or per PGN file of a folder, filed under a new
// exercise folder named after the source. Main thread, synchronous.
namespace ExerciseImporter {

struct Result {
    StudyFolder folder;
    // Files written (or copied) into the store's folder.
    int imported = 0;
    // Per game "NN — event", per copied file its name, in import order.
    QStringList failed;
};

// None when the file cannot be read or holds no game; nothing is created then.
std::optional<Result> importFile(const QString& filePath, StudiesStore& store);
// The folder's visible "*.pgn" files (any case), not its sub-folders, copied
// as they are; none when there is no such file.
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
