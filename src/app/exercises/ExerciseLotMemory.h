#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// Which exercise folder the browser opens on, and how the choice is kept in
// "exercices.lotSelectionne": "" before any choice, "hors-lot" for the
// exercises in no folder, else the folder's id in upper case.
namespace ExerciseLotMemory {

inline constexpr auto settingKey = "exercices.lotSelectionne";
inline constexpr auto horsLotText = "hors-lot";

struct Resolved {
    // None: the exercises in no folder.
    std::optional<QUuid> lot;
    friend bool operator==(const Resolved&, const Resolved&) = default;
};

// None when the text no longer names a place to show: empty, not an id, a
// folder that is not a root folder any more, or "hors-lot" with nothing unfiled.
std::optional<Resolved> resolve(const QString& stored, const QList<QUuid>& rootFolderIDs, int unfiledCount);
// The folder to show: the resolved one, else the first root, else no folder.
std::optional<QUuid> chosenLot(const QString& stored, const QList<QUuid>& rootFolderIDs, int unfiledCount);
QString storedText(const std::optional<QUuid>& lot);

} // namespace ExerciseLotMemory

} // namespace corvane
