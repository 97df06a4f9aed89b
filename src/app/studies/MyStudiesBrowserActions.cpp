/*
 * Carries out the commands of the studies browser. Commands on the selection take it from the
 * model, and then the work goes to AppState, to the pack export or to a flag in the UI state that
 * asks for a screen or prompt. Deleting asks first through the model's alert and reports the
 * outcome in a toast. The object keeps only references to the state and the model, so both must
 * outlive it.
 */
#include "app/studies/MyStudiesBrowserActions.h"

#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "app/studies/MyStudiesBrowserModel.h"
#include "core/util/ToastSink.h"

namespace corvane {

namespace {

const QString failureSymbol = QStringLiteral("xmark.octagon.fill");
const QString deletedSymbol = QStringLiteral("trash");
const QString failurePrefix = QStringLiteral("Échec de la suppression : ");

// Returns a copy, which stays valid when a deletion changes the store's list. Empty when the id is
// no longer in the store.
std::optional<StudyEntry> storeEntry(StudiesStore& store, const QUuid& id) {
    for (const StudyEntry& entry : store.entries())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// Shared by the deletion of a selection and of a single study, so the two alerts differ only in
// object name and message.
MyStudiesBrowserModel::AlertRequest deletionRequest(const QString& objectName, const QString& message) {
    MyStudiesBrowserModel::AlertRequest request;
    request.objectName = objectName;
    request.message = message;
    request.informativeText = QStringLiteral("Cette action est irréversible.");
    request.buttons = {QStringLiteral("Supprimer"), QStringLiteral("Annuler")};
    request.warning = true;
    return request;
}

} // namespace

MyStudiesBrowserActions::MyStudiesBrowserActions(AppState& appState, MyStudiesBrowserModel& model)
    : appState_(appState), model_(model) {}

void MyStudiesBrowserActions::openSelectedStudy() {
    const QSet<QUuid>& selected = model_.selectedStudyIDs();
    if (selected.isEmpty())
        return;
    // A QSet has no order, so with several studies selected the one opened does not follow the
    // table.
    if (const std::optional<StudyEntry> entry = storeEntry(appState_.studiesStore(), *selected.cbegin()))
        appState_.openStudy(*entry);
}

void MyStudiesBrowserActions::openStatistics(const QUuid& studyID) {
    const std::optional<StudyEntry> entry = storeEntry(appState_.studiesStore(), studyID);
    if (!entry)
        return;
    // The entry is set before the flag, so whatever reacts to the flag finds the right study.
    appState_.ui().setRepertoireStatsEntry(*entry);
    appState_.ui().setShowRepertoireStats(true);
}

void MyStudiesBrowserActions::importFromLichess() {
    appState_.ui().setShowImportLichessStudy(true);
}

void MyStudiesBrowserActions::importFromPGNFile() {
    appState_.chooseStudyFileToImport();
}

void MyStudiesBrowserActions::exportSelectedStudies() {
    const std::vector<StudyEntry> entries = model_.selectedStudiesInTableOrder();
    if (!entries.empty())
        appState_.exportStudies(entries, std::nullopt, std::nullopt, {}, false);
}

void MyStudiesBrowserActions::exportSelectedStudiesAsPack() {
    std::vector<StudyEntry> studies;
    // Goes through the store and keeps the selected ids, so the pack follows the store's order,
    // whereas exportSelectedStudies() follows the table's. Ids no longer in the store drop out.
    for (const StudyEntry& entry : appState_.studiesStore().entries())
        if (model_.selectedStudyIDs().contains(entry.id))
            studies.push_back(entry);
    if (!studies.empty())
        requestPackExport(appState_, studies, {}, {}, QString());
}

void MyStudiesBrowserActions::confirmDeleteSelectedStudies() {
    // A copy, so the loop below is not disturbed if the model's selection changes while studies
    // are being deleted.
    const QSet<QUuid> selected = model_.selectedStudyIDs();
    if (selected.isEmpty())
        return;
    const QString message = selected.size() == 1
                                ? QStringLiteral("Supprimer cette étude ?")
                                : QStringLiteral("Supprimer %1 études ?").arg(selected.size());
    if (!model_.runAlert(deletionRequest(QStringLiteral("corvane.myStudies.alert.deleteStudies"), message))
             .accepted())
        return;
    QStringList failed;
    int deleted = 0;
    for (const QUuid& id : selected) {
        // Looked up afresh: earlier deletions have changed the store's list.
        const std::optional<StudyEntry> entry = storeEntry(appState_.studiesStore(), id);
        // A study already gone counts neither as deleted nor as failed; if all are gone, no toast
        // appears.
        if (!entry)
            continue;
        // Caught for each study, so one failure does not keep the rest from being deleted.
        try {
            appState_.deleteStudy(*entry);
            ++deleted;
        } catch (const std::exception&) {
            failed << entry->title;
        }
    }
    // Cleared after failures too, so studies that could not be deleted have to be selected again.
    model_.clearSelection();
    // A failure takes precedence: with three selected and one failing, the toast names that one
    // and does not mention the two deleted.
    if (!failed.isEmpty())
        showToast(failurePrefix + failed.join(QStringLiteral(", ")), ToastLevel::error, failureSymbol, 5);
    else if (deleted == 1)
        showToast(QStringLiteral("Étude supprimée"), ToastLevel::success, deletedSymbol, 3);
    else if (deleted > 1)
        showToast(QString::number(deleted) + QStringLiteral(" études supprimées"), ToastLevel::success,
                  deletedSymbol, 3);
}

// Acts on the entry it is given, whatever is selected, and leaves the selection as it is. With a
// single study, the toast gives the error's text instead of the title.
void MyStudiesBrowserActions::confirmDeleteStudy(const StudyEntry& entry) {
    if (!model_
             .runAlert(deletionRequest(QStringLiteral("corvane.myStudies.alert.deleteStudy"),
                                       QStringLiteral("Supprimer l'étude « %1 » ?").arg(entry.title)))
             .accepted())
        return;
    try {
        appState_.deleteStudy(entry);
    } catch (const std::exception& error) {
        showToast(failurePrefix + AppState::errorText(error), ToastLevel::error, failureSymbol, 5);
        return;
    }
    showToast(QStringLiteral("Étude supprimée"), ToastLevel::success, deletedSymbol, 3);
}

void MyStudiesBrowserActions::requestNewStudy() {
    appState_.ui().setShowNewStudyPrompt(true);
}

} // namespace corvane
