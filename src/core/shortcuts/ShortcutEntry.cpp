/*
 * Supplies the default shortcuts as two fixed tables, one for menu commands and one for the
 * rebindable in-game actions. Both yield ShortcutEntry rows: a menu row carries its own label and
 * no action, an action row carries its action and no label. Each list is built on its first
 * request and then shared, and all() joins them with the menu rows first. Categories have a French
 * text as their raw value, with a lookup back from it.
 */
#include "core/shortcuts/ShortcutEntry.h"

namespace corvane {

namespace ShortcutCategoryInfo {

// Unlike the actions' raw values, these are French words rather than case names, so rewording one
// also changes what fromRawValue accepts.
QString rawValue(ShortcutCategory category) {
    switch (category) {
    case ShortcutCategory::file:
        return QStringLiteral("Fichier");
    case ShortcutCategory::edit:
        return QStringLiteral("Édition");
    case ShortcutCategory::game:
        return QStringLiteral("Partie");
    case ShortcutCategory::navigation:
        return QStringLiteral("Navigation");
    case ShortcutCategory::analysis:
        return QStringLiteral("Analyse");
    case ShortcutCategory::view:
        return QStringLiteral("Affichage");
    case ShortcutCategory::help:
        return QStringLiteral("Aide");
    }
    return {};
}

// The match is exact, accents and capitals included: "Édition" is found, "edition" is not.
std::optional<ShortcutCategory> fromRawValue(const QString& raw) {
    for (ShortcutCategory category : allCases)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

} // namespace ShortcutCategoryInfo

namespace {

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers meta = Qt::MetaModifier;

// Ids and key names are decoded as Latin-1 and should stay ASCII, while labels hold accents and
// "…" and need UTF-8. The closing nullopt leaves the row without a ShortcutAction.
ShortcutEntry menuRow(const char* id, ShortcutCategory category, const char* label, const char* key,
                      Qt::KeyboardModifiers modifiers) {
    return ShortcutEntry{QString::fromLatin1(id),  category,  QString::fromUtf8(label),
                         QString::fromLatin1(key), modifiers, std::nullopt};
}

std::vector<ShortcutEntry> makeMenuEntries() {
    using C = ShortcutCategory;
    // Keys use the names of ShortcutBinding's table, so "delete" here means Backspace, or else a
    // single character. No two rows share both key and modifiers; a new row should keep to that.
    // Each row names its own category, so neighbours may differ: saveToLibrary is a game command
    // placed among the file ones.
    return {
        menuRow("newGame", C::file, "Nouvelle partie", "n", ctrl),
        menuRow("newStudy", C::file, "Nouvelle étude…", "n", shift | ctrl),
        menuRow("openPGN", C::file, "Ouvrir un fichier PGN…", "o", ctrl),
        menuRow("openURL", C::file, "Ouvrir depuis une URL…", "o", alt | ctrl),
        menuRow("browseGames", C::file, "Parcourir les parties…", "i", shift | ctrl),
        menuRow("browseInsights", C::file, "Statistiques (dashboard + pièges)…", "d", shift | ctrl),
        menuRow("save", C::file, "Enregistrer", "s", ctrl),
        menuRow("saveAs", C::file, "Enregistrer sous…", "s", shift | ctrl),
        menuRow("saveToLibrary", C::game, "Enregistrer dans Mes parties", "s", meta | ctrl),
        menuRow("exportAnalyzed", C::file, "Exporter avec l'analyse…", "e", shift | ctrl),
        menuRow("exportPDF", C::file, "Exporter en PDF…", "e", meta | ctrl),
        // Ctrl+W closes the window it is pressed in, a game's or another.
        menuRow("closeGame", C::file, "Fermer la fenêtre", "w", ctrl),
        menuRow("undo", C::edit, "Annuler", "z", ctrl),
        menuRow("redo", C::edit, "Rétablir", "z", shift | ctrl),
        menuRow("flipBoard", C::game, "Retourner l'échiquier", "f", ctrl),
        menuRow("deleteMove", C::game, "Supprimer le coup", "delete", none),
        menuRow("deleteVariation", C::game, "Supprimer la variante", "delete", shift),
        menuRow("promoteToMainLine", C::game, "Promouvoir en ligne principale", "up", ctrl),
        menuRow("promoteVariation", C::game, "Promouvoir la variante", "up", shift | ctrl),
        menuRow("copyPGN", C::game, "Copier le PGN", "c", shift | ctrl),
        menuRow("copyFEN", C::game, "Copier la FEN de la position", "f", shift | ctrl),
        menuRow("toggleGhost", C::game, "Dérouler la ligne en Aperçu", "g", alt | ctrl),
        menuRow("editComment", C::game, "Modifier le commentaire…", "e", ctrl),
        menuRow("focusNotes", C::game, "Aller aux notes", "n", alt | ctrl),
        menuRow("studySnapshots", C::game, "Instantanés de l'étude…", "i", meta | ctrl),
        menuRow("analyzeGame", C::analysis, "Analyser la partie", "a", shift | ctrl),
        menuRow("analysisQueue", C::analysis, "File d'analyse…", "q", shift | ctrl),
        menuRow("toggleInspector", C::view, "Panneau d'analyse", "i", alt | ctrl),
        menuRow("toggleExplorer", C::view, "Explorateur d'ouvertures", "e", alt | ctrl),
        menuRow("showShortcuts", C::help, "Raccourcis clavier…", "?", ctrl),
    };
}

// The desktop keeps Alt+Tab and Alt+Shift+Tab for switching windows, so the
// two tree-sibling actions take Ctrl instead.
std::vector<ShortcutEntry> makeActionEntries() {
    // Holds just what differs between action rows; the loop below fills in the id and category.
    struct Row {
        ShortcutAction action;
        const char* key;
        Qt::KeyboardModifiers modifiers;
    };
    using A = ShortcutAction;
    // This list is separate from allCases: an action added to the enum gets no default shortcut
    // until it has a row here. Ctrl+Alt+G for toggleGhost is the one combination that also appears
    // in the menu table, under the same id.
    const Row rows[] = {
        {A::navigatePrevious, "left", none},
        {A::navigateNext, "right", none},
        {A::jumpPrevMistake, "left", ctrl},
        {A::jumpNextMistake, "right", ctrl},
        {A::jumpPrevBranchPoint, "left", alt},
        {A::ghostStepBack, "left", shift},
        {A::ghostStepForward, "right", shift},
        {A::cycleSiblingsNext, "tab", none},
        {A::cycleSiblingsPrev, "tab", shift},
        {A::treeSiblingNext, "tab", ctrl},
        {A::treeSiblingPrev, "tab", ctrl | shift},
        {A::variationNext, "down", none},
        {A::variationPrev, "up", none},
        {A::cycleHoveredLineUp, "up", alt},
        {A::cycleHoveredLineDown, "down", alt},
        {A::toggleGhost, "g", alt | ctrl},
        {A::toggleHints, "i", none},
        {A::toggleBadges, "b", none},
        {A::exitMode, "escape", none},
    };
    std::vector<ShortcutEntry> entries;
    // The ghostStepBack row, for example, becomes an entry with id "ghostStepBack", key "left" and
    // Shift. The label stays empty because ShortcutActionInfo::label holds the wording.
    for (const Row& row : rows)
        entries.push_back(ShortcutEntry{ShortcutActionInfo::rawValue(row.action),
                                        ShortcutCategory::navigation, std::nullopt,
                                        QString::fromLatin1(row.key), row.modifiers, row.action});
    return entries;
}

} // namespace

// The static is filled once, on the first call, and is never changed, so references and pointers
// into it stay valid while the program runs.
const std::vector<ShortcutEntry>& ShortcutEntry::menuEntries() {
    static const std::vector<ShortcutEntry> entries = makeMenuEntries();
    return entries;
}

const std::vector<ShortcutEntry>& ShortcutEntry::actionEntries() {
    static const std::vector<ShortcutEntry> entries = makeActionEntries();
    return entries;
}

const std::vector<ShortcutEntry>& ShortcutEntry::all() {
    static const std::vector<ShortcutEntry> entries = [] {
        // Copies the menu rows, so an entry here has another address than its twin in
        // menuEntries(); compare ids, not pointers. The id "toggleGhost" occurs twice in the
        // joined list, once from each table, so an id alone does not single out a row.
        std::vector<ShortcutEntry> rows = menuEntries();
        rows.insert(rows.end(), actionEntries().begin(), actionEntries().end());
        return rows;
    }();
    return entries;
}

// Searches the menu table only, so "toggleGhost" gives the menu command, and an action's id such
// as "exitMode" gives nullptr. The result points into the shared list and is not the caller's to
// delete.
const ShortcutEntry* ShortcutEntry::menuEntry(const QString& id) {
    for (const ShortcutEntry& entry : menuEntries())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace corvane
