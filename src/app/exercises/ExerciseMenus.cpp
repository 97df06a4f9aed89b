/*
 * Builds menus as plain values from its inputs, without touching a store or a widget. menuIDs
 * settles which exercises a right-click concerns, and rowMenu turns them into items, with
 * folderItems supplying the destinations of its submenu. Each item carries its own copy of the
 * ids, so what it acts on stays fixed even if the selection changes before it runs.
 */
#include "app/exercises/ExerciseMenus.h"

namespace corvane::ExerciseMenus {

namespace {

Item action(const QString& title, Command command, QList<QUuid> ids) {
    Item item;
    item.title = title;
    item.command = command;
    item.ids = std::move(ids);
    return item;
}

Item divider() {
    Item item;
    item.kind = Item::Kind::divider;
    return item;
}

} // namespace

QSet<QUuid> menuIDs(const std::optional<QUuid>& clickedRow, const QSet<QUuid>& selection) {
    if (!clickedRow)
        return {};
    if (selection.contains(*clickedRow))
        return selection;
    return {*clickedRow};
}

QList<Item> folderItems(const QList<StudyFolder>& rootFolders, const QList<QUuid>& ids, Command command) {
    QList<Item> items;
    items.append(action(QStringLiteral("Aucun lot"), command, ids));
    for (const StudyFolder& folder : rootFolders) {
        Item item = action(folder.name, command, ids);
        item.lot = folder.id;
        items.append(std::move(item));
    }
    return items;
}

QList<Item> rowMenu(const RowInput& input) {
    QList<Item> items;
    if (input.ids.isEmpty())
        return items;

    QList<QUuid> shownIDs;
    std::optional<StudyEntry> lone;
    // Walks the list rather than the set because a QSet has no order; this is what puts shownIDs
    // in list order.
    for (const StudyEntry& entry : input.shown) {
        if (!input.ids.contains(entry.id))
            continue;
        shownIDs.append(entry.id);
        // Needs a single id that is also listed. A lone id outside the shown list leaves this
        // empty, and the menu starts at "Classer dans".
        if (input.ids.size() == 1)
            lone = entry;
    }

    if (lone) {
        const QList<QUuid> own{lone->id};
        items.append(action(QStringLiteral("Ouvrir sur l'échiquier"), Command::open, own));
        // Calling an empty std::function would throw, so it is tested first. Without one, solving
        // is offered instead of training.
        if (input.hasSolution && input.hasSolution(*lone)) {
            items.append(action(QStringLiteral("S'entraîner à partir d'ici"), Command::train, own));
        } else {
            Item solve = action(QStringLiteral("Résoudre avec le moteur"), Command::solve, own);
            // A second run is never queued.
            solve.enabled = !input.solving;
            items.append(std::move(solve));
        }
        items.append(divider());
        items.append(action(QStringLiteral("Renommer"), Command::rename, own));
        items.append(action(QStringLiteral("Thème…"), Command::theme, own));
        items.append(action(QStringLiteral("Exporter cet exercice…"), Command::exportOne, own));
    }

    // Moves and deletion take every id, shown or not; their order does not matter.
    const QList<QUuid> allIDs(input.ids.cbegin(), input.ids.cend());
    Item file;
    file.kind = Item::Kind::submenu;
    file.title = QStringLiteral("Classer dans");
    file.children = folderItems(input.rootFolders, allIDs, Command::moveTo);
    items.append(std::move(file));
    // A single exercise has its own export item above, so this one starts at two.
    if (input.ids.size() >= 2)
        items.append(action(QStringLiteral("Exporter la sélection (%1)…").arg(input.ids.size()),
                            Command::exportSelection, shownIDs));
    items.append(action(QStringLiteral("Créer un paquet…"), Command::pack, shownIDs));
    items.append(divider());
    Item remove = action(QStringLiteral("Supprimer"), Command::remove, allIDs);
    remove.destructive = true;
    items.append(std::move(remove));
    return items;
}

QString deletionQuestion(const QList<StudyEntry>& doomed) {
    // Only exactly one entry is named by its title; an empty list would take the plural form with
    // 0.
    if (doomed.size() == 1)
        return QStringLiteral("Supprimer « %1 » ?").arg(doomed.first().title);
    return QStringLiteral("Supprimer %1 exercices ?").arg(doomed.size());
}

} // namespace corvane::ExerciseMenus
