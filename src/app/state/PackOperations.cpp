// The AppState operations that feed the pack windows, and the pack flow's entry points.
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"

#include "core/util/ToastSink.h"

namespace corvane {

QHash<QUuid, QString> AppState::packComposerFolderNames() {
    QHash<QUuid, QString> names;
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_})
        for (const StudyFolder& folder : store->studyFolders())
            names.insert(folder.id, store->folderPath(folder.id));
    for (const GameFolder& folder : gameLibrary_.folders())
        names.insert(folder.id(), folder.name);
    return names;
}

QHash<QUuid, PackComposerStudyMeta> AppState::packComposerStudyMeta() {
    QHash<QUuid, PackComposerStudyMeta> metas;
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_})
        for (const StudyEntry& entry : store->entries())
            if (const auto record = store->metaRecord(entry))
                metas.insert(entry.id, {record->mainLineCount, record->variationCount, record->firstMoves});
    return metas;
}

void requestPackExport(AppState& appState, const std::vector<StudyEntry>& studies,
                       const std::vector<StudyEntry>& exercises, const QList<LibraryGame>& games,
                       const QString& sourceName) {
    Q_UNUSED(appState);
    Q_UNUSED(sourceName);
    // Building and writing the pack comes with the export sheet.
    if (studies.empty() && exercises.empty() && games.isEmpty())
        toastInfo(QStringLiteral("Rien à mettre dans un paquet"));
}

void installPack(AppState& appState, const PackInstallPlan& plan) {
    Q_UNUSED(plan);
    appState.ui().setPackInstallPlan(std::nullopt);
    // Applying the plan comes with pack reading.
}

} // namespace corvane
