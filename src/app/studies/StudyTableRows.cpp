/*
 * Turns studies, their metadata and the model's state into plain values: id texts for drags,
 * hashes that change with the content, the strings of a row or of an empty list, and trees of menu
 * entries. Nothing here keeps state or builds a widget. payloadText and parsePayload are the two
 * ends of a drag and must agree on the form idText gives. The menus are a snapshot of the model at
 * the time of the call, but their closures act later, on the store, the model or the actions
 * object.
 */
#include "app/studies/StudyTableRows.h"
#include "core/util/CountText.h"

#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "core/studies/StudiesStore.h"

#include <QHash>

namespace corvane::studytable {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString payloadText(const QList<StudyEntry>& studies) {
    QStringList lines;
    lines.reserve(studies.size());
    for (const StudyEntry& study : studies)
        lines << idText(study.id);
    return lines.join(u'\n');
}

// Undoes payloadText, though the text may come from elsewhere. Trimming also takes off the
// carriage return of a CRLF line end. Duplicates stay, so the result can hold an id twice.
QList<QUuid> parsePayload(const QString& text) {
    QList<QUuid> ids;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        // Only the bare 36-character form: braces or a prefix are someone else's text.
        if (trimmed.size() != 36)
            continue;
        // Text of the right length can still be no id; fromString then gives a null id, which is
        // dropped.
        const QUuid id = QUuid::fromString(trimmed);
        if (!id.isNull())
            ids << id;
    }
    return ids;
}

// Each round takes the previous hash as its seed, so the same studies in another order give
// another value, barring a collision. Titles are not hashed: an edit shows through modifiedAt.
qint64 tableRevision(const QList<StudyEntry>& studies) {
    size_t hash = qHashMulti(0, studies.size());
    for (const StudyEntry& study : studies)
        hash = qHashMulti(hash, study.id, study.modifiedAt.toMSecsSinceEpoch());
    return qint64(hash);
}

// computedAt is hashed too, so a later computation gives a new value even when the counts and the
// preview come out the same.
qint64 rowRevision(const MyStudiesBrowserModel::StudyMetadata& metadata) {
    return qint64(qHashMulti(0, metadata.computedAt.toMSecsSinceEpoch(), metadata.mainLineCount,
                             metadata.variationCount, metadata.firstMovesPreview));
}

QString metadataTaskKey(const StudyEntry& study) {
    return idText(study.id) + u'|' + QString::number(study.modifiedAt.toSecsSinceEpoch());
}

ColorLabel colorLabel(const std::optional<chess::Color>& color) {
    if (!color)
        return {QStringLiteral("Couleur non définie"), std::nullopt};
    return {*color == chess::Color::white ? QStringLiteral("Blancs") : QStringLiteral("Noirs"), color};
}

QString countsText(int mainLineCount, int variationCount) {
    return countText(mainLineCount, u"coup", u"coups") + QStringLiteral(" · ") +
           countText(variationCount, u"variante", u"variantes");
}

RowLook rowLook(const StudyEntry& study, const MyStudiesBrowserModel::StudyMetadata& metadata,
                const std::optional<QString>& folderPath) {
    RowLook look;
    look.title = study.title;
    look.color = colorLabel(study.studyColor);
    look.folderPath = folderPath;
    // never() marks metadata that was not computed; a time at or before it counts as loading. The
    // counts below are filled in all the same, so a reader of the look must test loading first.
    look.loading = metadata.computedAt <= MyStudiesBrowserModel::StudyMetadata::never();
    look.moves = QString::number(metadata.mainLineCount);
    // At 0 the optional stays empty, while countsText still spells the zero out.
    if (metadata.variationCount >= 1)
        look.variations = QString::number(metadata.variationCount);
    look.countsText = countsText(metadata.mainLineCount, metadata.variationCount);
    // Title, colour, folder if there is one, then the counts: a white study "Najdorf" in
    // "Siciliennes" with 12 moves and no variation reads "Najdorf, Blancs, Siciliennes, 12 coups ·
    // 0 variante".
    QStringList parts{look.title, look.color.text};
    if (folderPath)
        parts << *folderPath;
    parts << (look.loading ? QStringLiteral("Chargement…") : look.countsText);
    look.accessibleText = parts.join(QStringLiteral(", "));
    return look;
}

EmptyTexts emptyTexts(const MyStudiesBrowserModel::SelectedFolder& place) {
    using Kind = MyStudiesBrowserModel::SelectedFolder::Kind;
    switch (place.kind) {
    case Kind::folder:
        return {QStringLiteral("Dossier vide"),
                QStringLiteral("Ce dossier ne contient aucune étude. Déplace-en depuis la sélection.")};
    case Kind::orphan:
        return {QStringLiteral("Aucune étude orpheline"),
                QStringLiteral("Toutes vos études sont déjà rangées dans un dossier.")};
    // Leaves the switch for the general texts below, which also end the function for a value
    // outside the enumerators.
    case Kind::all:
        break;
    }
    return {QStringLiteral("Aucune étude"),
            QStringLiteral("Créez votre premier répertoire ou importez une étude Lichess.")};
}

// An empty optional passed to move means out of any folder. Each closure holds its own copy of
// move, because the reference may be gone by the time an item is chosen.
Menu folderSubmenu(const QList<std::pair<QUuid, QString>>& choices,
                   const std::function<void(const std::optional<QUuid>&)>& move) {
    Menu menu{MenuEntry::item(QStringLiteral("Aucun dossier"), [move] { move(std::nullopt); })};
    if (choices.isEmpty())
        return menu;
    menu.push_back(MenuEntry::separator());
    for (const auto& [id, path] : choices)
        menu.push_back(MenuEntry::item(path, [move, id = id] { move(id); }));
    return menu;
}

// The closures copy the study but hold appState, model and actions by reference, so these three
// must outlive the menu.
Menu studyRowMenu(const StudyEntry& study, AppState& appState, MyStudiesBrowserModel& model,
                  MyStudiesBrowserActions& actions) {
    const QSet<QUuid>& selected = model.selectedStudyIDs();
    const QList<std::pair<QUuid, QString>> folders = model.folderChoices();
    // Both tests matter: with three studies selected, a right-click on a fourth gets that study's
    // own menu, and so does a click on a lone selected one.
    if (selected.contains(study.id) && selected.size() >= 2) {
        // The number in the titles is fixed here, while the actions below pass no ids and work on
        // the selection as it stands when they run.
        const int n = int(selected.size());
        // A heading rather than a choice: disabled, and with an empty action.
        MenuEntry count = MenuEntry::item(QString::number(n) + QStringLiteral(" études sélectionnées"), {});
        count.enabled = false;
        MenuEntry remove = MenuEntry::item(QStringLiteral("Supprimer la sélection (%1)").arg(n),
                                           [&actions] { actions.confirmDeleteSelectedStudies(); });
        remove.destructive = true;
        return {count,
                MenuEntry::separator(),
                MenuEntry::submenu(QStringLiteral("Déplacer la sélection vers"),
                                   folderSubmenu(folders,
                                                 [&model](const std::optional<QUuid>& folder) {
                                                     model.moveSelectedStudies(folder);
                                                 })),
                MenuEntry::separator(),
                MenuEntry::item(QStringLiteral("Exporter la sélection (%1)…").arg(n),
                                [&actions] { actions.exportSelectedStudies(); }),
                MenuEntry::item(QStringLiteral("Créer un paquet…"),
                                [&actions] { actions.exportSelectedStudiesAsPack(); }),
                MenuEntry::separator(),
                remove};
    }

    Menu colors;
    const std::pair<QString, std::optional<chess::Color>> choices[] = {
        {QStringLiteral("Blancs"), chess::Color::white},
        {QStringLiteral("Noirs"), chess::Color::black},
        {QStringLiteral("Auto (détection)"), std::nullopt}};
    for (const auto& [title, color] : choices) {
        // The init-capture copies color out of the structured binding, which goes away with the
        // loop's turn.
        MenuEntry entry = MenuEntry::item(title, [&appState, study, color = color] {
            try {
                appState.studiesStore().setStudyColor(color, study);
            } catch (...) {
                // The study keeps its colour; nothing is said.
            }
        });
        entry.checkable = true;
        // Two empty optionals compare equal, so a study without a colour ticks "Auto (détection)",
        // and one set to white ticks "Blancs".
        entry.checked = study.studyColor == color;
        colors.push_back(std::move(entry));
    }
    MenuEntry remove = MenuEntry::item(QStringLiteral("Supprimer"),
                                       [&actions, study] { actions.confirmDeleteStudy(study); });
    remove.destructive = true;
    return {MenuEntry::item(QStringLiteral("Ouvrir"), [&appState, study] { appState.openStudy(study); }),
            MenuEntry::separator(),
            MenuEntry::item(QStringLiteral("Réviser cette ouverture"),
                            [&appState, study] {
                                TrainingLaunchers::startTraining(appState, study, nullptr, TrainingMode::all);
                            }),
            MenuEntry::item(QStringLiteral("Voir les statistiques"),
                            [&actions, study] { actions.openStatistics(study.id); }),
            MenuEntry::separator(),
            MenuEntry::submenu(QStringLiteral("Côté joué"), std::move(colors)),
            MenuEntry::separator(),
            MenuEntry::item(QStringLiteral("Exporter cette étude…"),
                            [&appState, study] {
                                appState.exportStudies({study}, std::nullopt, std::nullopt, {}, false);
                            }),
            MenuEntry::separator(),
            MenuEntry::submenu(QStringLiteral("Déplacer vers"),
                               folderSubmenu(folders,
                                             [&appState, id = study.id](const std::optional<QUuid>& folder) {
                                                 // The target comes from the submenu: a folder's id,
                                                 // or nothing for "Aucun dossier". Moving needs just
                                                 // the study's id, so the closure copies that alone.
                                                 appState.studiesStore().moveStudy(folder, id);
                                             })),
            MenuEntry::separator(),
            remove};
}

} // namespace corvane::studytable
