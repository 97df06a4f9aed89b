/*
 * Turns the stored text into the folder to show and back, with no state of its own. resolve
 * decides whether the text still names a usable place, chosenLot adds the fallback, and storedText
 * writes what resolve reads.
 */
#include "app/exercises/ExerciseLotMemory.h"

namespace corvane {

std::optional<ExerciseLotMemory::Resolved>
ExerciseLotMemory::resolve(const QString& stored, const QList<QUuid>& rootFolderIDs, int unfiledCount) {
    if (stored.isEmpty())
        return std::nullopt;
    if (stored == QLatin1String(horsLotText)) {
        // The outer optional says that the text resolved, the inner one that there is no folder.
        // Merging them would make "hors-lot" look like a failed lookup.
        if (unfiledCount > 0)
            return Resolved{std::nullopt};
        return std::nullopt;
    }
    const QUuid id = QUuid::fromString(stored);
    if (id.isNull() || !rootFolderIDs.contains(id))
        return std::nullopt;
    return Resolved{id};
}

std::optional<QUuid> ExerciseLotMemory::chosenLot(const QString& stored, const QList<QUuid>& rootFolderIDs,
                                                  int unfiledCount) {
    if (const std::optional<Resolved> resolved = resolve(stored, rootFolderIDs, unfiledCount))
        return resolved->lot;
    if (rootFolderIDs.isEmpty())
        return std::nullopt;
    return rootFolderIDs.first();
}

QString ExerciseLotMemory::storedText(const std::optional<QUuid>& lot) {
    return lot ? lot->toString(QUuid::WithoutBraces).toUpper() : QString::fromLatin1(horsLotText);
}

} // namespace corvane
