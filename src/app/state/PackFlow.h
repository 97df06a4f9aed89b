#pragma once

#include "core/library/LibraryGame.h"
#include "core/studies/StudyEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace corvane {

class AppState;

// What installing a read pack file would change, confirmed by the user in
// the install window. Only its identity is known until packs are read.
struct PackInstallPlan {
    QUuid id;

    bool operator==(const PackInstallPlan&) const = default;
};

// The summary of a study's main line the composer shows beside its title.
struct PackComposerStudyMeta {
    int mainLineCount = 0;
    int variationCount = 0;
    QStringList firstMoves;

    bool operator==(const PackComposerStudyMeta&) const = default;
};

// Turns the chosen items into a pack to export; with nothing chosen it says
// so by a toast. The source name names a whole folder being exported, else
// it is empty.
void requestPackExport(AppState& appState, const std::vector<StudyEntry>& studies,
                       const std::vector<StudyEntry>& exercises, const QList<LibraryGame>& games,
                       const QString& sourceName);

// Drops the pending plan first, then applies the confirmed one.
void installPack(AppState& appState, const PackInstallPlan& plan);

} // namespace corvane
