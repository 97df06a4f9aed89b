/*
 * Supplies the wording of a pack composer and two list models that present its state: the visible
 * items, and the places that group them. The models never change the selection themselves; a check
 * goes out through the callback given at construction. Views hear of the outcome only when
 * selectionChanged or statesChanged is called, or refresh when the rows themselves differ. The
 * items model keeps a list of row indexes between refreshes, while the places model reads its
 * groups from the state on each call.
 */
#include "app/packs/PackComposerModels.h"

#include "core/studies/StudiesStore.h"
#include "core/studies/StudyMetadataBuilder.h"
#include "core/util/CountText.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace corvane {

namespace {

// The strings are looked up in the "PackComposer" context, so translations must be filed under
// that name.
QString translated(const char* text) {
    return QCoreApplication::translate("PackComposer", text);
}

} // namespace

namespace PackComposerTexts {

QString natureName(PackComposerNature nature) {
    switch (nature) {
    case PackComposerNature::studies:
        return translated("Études");
    case PackComposerNature::exercises:
        return translated("Exercices");
    // Leaves the switch for the final return, which gives the function a result on every path; the
    // other texts with this shape do the same.
    case PackComposerNature::games:
        break;
    }
    return translated("Parties");
}

QString natureSymbol(PackComposerNature nature) {
    return everythingIcon(nature);
}

QString tabCount(int selected, int total) {
    return groupedNumber(selected) + u'/' + groupedNumber(total);
}

QString searchPlaceholder(PackComposerNature nature) {
    switch (nature) {
    case PackComposerNature::studies:
        return translated("Rechercher une étude…");
    case PackComposerNature::exercises:
        return translated("Rechercher un exercice…");
    case PackComposerNature::games:
        break;
    }
    return translated("Rechercher un joueur, une ouverture…");
}

// Tells two kinds of empty list apart: a search that matched nothing, and a library with nothing
// of this nature.
QString emptyText(PackComposerNature nature, bool catalogueHasItems) {
    switch (nature) {
    case PackComposerNature::studies:
        return catalogueHasItems ? translated("Aucune étude ne correspond à la recherche.")
                                 : translated("Aucune étude dans votre bibliothèque.");
    case PackComposerNature::exercises:
        return catalogueHasItems ? translated("Aucun exercice ne correspond à la recherche.")
                                 : translated("Aucun exercice dans votre bibliothèque.");
    case PackComposerNature::games:
        break;
    }
    return catalogueHasItems ? translated("Aucune partie ne correspond à la recherche.")
                             : translated("Aucune partie dans votre bibliothèque.");
}

QString placesHeader(PackComposerNature nature) {
    return nature == PackComposerNature::exercises ? translated("LOTS") : translated("DOSSIERS");
}

// The zero test comes first, so an empty place, 0 of 0, counts as none rather than all. With 5
// members, 2 checked is partial and 5 is all.
PlaceCheckState placeCheckState(int checked, int total) {
    if (checked <= 0)
        return PlaceCheckState::none;
    return checked >= total ? PlaceCheckState::all : PlaceCheckState::partial;
}

QString placeCheckSymbol(PlaceCheckState state) {
    switch (state) {
    case PlaceCheckState::none:
        return QStringLiteral("square");
    case PlaceCheckState::partial:
        return QStringLiteral("minus.square.fill");
    case PlaceCheckState::all:
        break;
    }
    return QStringLiteral("checkmark.square.fill");
}

// An untouched place shows only its size: 0 of 12 reads "12", while 3 of 12 reads "3/12".
QString placeCountText(int taken, int total) {
    return placeCheckState(taken, total) == PlaceCheckState::none ? groupedNumber(total)
                                                                  : tabCount(taken, total);
}

// Describes what a click on the box would do. With 12 of 12 taken it offers to remove them; with 3
// of 12 it offers to take all 12 and adds that 3 are already in the pack. An empty place gets the
// taking text with 0.
QString placeCheckHelp(int taken, int total, const QString& placeName, PackComposerNature nature) {
    // Both are set in each case below; a new nature needs its own pair, since there is no fallback
    // text.
    const char* take = nullptr;
    const char* release = nullptr;
    switch (nature) {
    case PackComposerNature::studies:
        take = "Prendre les %1 études de « %2 »";
        release = "Retirer du paquet les %1 études de « %2 »";
        break;
    case PackComposerNature::exercises:
        take = "Prendre les %1 exercices de « %2 »";
        release = "Retirer du paquet les %1 exercices de « %2 »";
        break;
    case PackComposerNature::games:
        take = "Prendre les %1 parties de « %2 »";
        release = "Retirer du paquet les %1 parties de « %2 »";
        break;
    }
    // Arguments in one call: a name holding "%1" stays as it is.
    if (total >= 1 && taken == total)
        return translated(release).arg(groupedNumber(total), placeName);
    QString text = translated(take).arg(groupedNumber(total), placeName);
    if (taken >= 1)
        text += u' ' + translated("(déjà dans le paquet : %1)").arg(taken);
    return text;
}

QString placeOpenHelp(const QString& placeName, PackComposerNature nature) {
    switch (nature) {
    case PackComposerNature::studies:
        return translated("Voir les études de « %1 »").arg(placeName);
    case PackComposerNature::exercises:
        return translated("Voir les exercices de « %1 »").arg(placeName);
    case PackComposerNature::games:
        break;
    }
    return translated("Voir les parties de « %1 »").arg(placeName);
}

// `check` picks the sentence about the box; otherwise the one about the name is given.
QString placeHint(PackComposerNature nature, bool check) {
    if (nature == PackComposerNature::exercises)
        return check ? translated("La case prend tout le lot.") : translated("Le nom ouvre le lot à droite.");
    return check ? translated("La case prend tout le dossier.")
                 : translated("Le nom ouvre le dossier à droite.");
}

QString bulkTitle(bool allVisibleSelected) {
    return allVisibleSelected ? translated("Tout décocher") : translated("Tout cocher");
}

QString bulkHelp(bool allVisibleSelected) {
    return allVisibleSelected ? translated("Décocher seulement ce que la liste affiche")
                              : translated("Cocher seulement ce que la liste affiche");
}

QString studySideHelp(std::optional<chess::Color> side) {
    if (!side)
        return {};
    return *side == chess::Color::white ? translated("Répertoire des Blancs")
                                        : translated("Répertoire des Noirs");
}

QString studySummaryHelp(int mainLineCount, int variationCount) {
    return translated("%1 coups · %2 variantes").arg(mainLineCount).arg(variationCount);
}

// Without metadata or first moves the text is empty. The moves are localized in a copy, so the
// study's own list keeps its notation.
QString firstMovesText(const PackComposerItem::Study& study, NotationStyle::Style style) {
    if (!study.meta || study.meta->firstMoves.isEmpty())
        return {};
    QStringList moves = study.meta->firstMoves;
    if (style == NotationStyle::Style::french)
        for (QString& san : moves)
            san = localizedSAN(san);
    return StudyMetadataBuilder::formatMoves(moves, study.meta->firstSide, study.meta->firstMoveNumber);
}

// Metadata alone is not enough: with both counts at 0 and no first moves there would be nothing to
// show.
bool showsStudySummary(const PackComposerItem::Study& study) {
    return study.meta && (study.meta->mainLineCount != 0 || study.meta->variationCount != 0 ||
                          !study.meta->firstMoves.isEmpty());
}

// Sorts the tags by name, keeps the first three for display and counts the rest: five tags give
// three dots and an overflow of 2. The argument is taken by value because it is sorted and cut
// here.
TagDots tagDots(std::vector<Tag> resolved) {
    // Rows ask at every paint; making a collator costs more than the sort.
    thread_local QCollator collator = [] {
        QCollator made{QLocale()};
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    // The collator outlives the call, so a change of the default locale has to be noticed here,
    // and its options are then set again.
    if (collator.locale() != QLocale()) {
        collator.setLocale(QLocale());
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    // A stable sort, so tags whose names compare equal keep the order they came in and the dots do
    // not swap between paints.
    std::stable_sort(resolved.begin(), resolved.end(), [&](const Tag& a, const Tag& b) {
        return compareAsFileBrowsers(collator, a.name, b.name) < 0;
    });
    TagDots dots;
    QStringList names;
    // Gathered before the list is cut, so the help also names the tags that have no dot.
    for (const Tag& tag : resolved)
        names << tag.name;
    dots.help = names.join(QStringLiteral(" · "));
    // Must be computed before the resize below, after which the size is at most 3.
    dots.overflow = std::max(0, int(resolved.size()) - 3);
    if (resolved.size() > 3)
        resolved.resize(3);
    dots.shown = std::move(resolved);
    return dots;
}

} // namespace PackComposerTexts

// ---- Items --------------------------------------------------------------------------------

PackComposerItemsModel::PackComposerItemsModel(const PackComposerState& state, Check check, QObject* parent)
    : QAbstractListModel(parent), state_(state), check_(std::move(check)), rows_(state.visibleItems()) {}

int PackComposerItemsModel::rowCount(const QModelIndex& parent) const {
    // List rows have no children, so a valid parent has to report 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

// Goes through two levels: the row picks an entry of rows_, and that entry is an index into the
// current catalogue. The second check covers a catalogue that has become shorter since the last
// refresh; such a row yields null, and data then returns an empty value.
const PackComposerItem* PackComposerItemsModel::itemAt(int row) const {
    if (row < 0 || row >= int(rows_.size()))
        return nullptr;
    const auto& items = state_.currentCatalogue().items;
    const int index = rows_[size_t(row)];
    return index < int(items.size()) ? &items[size_t(index)] : nullptr;
}

QVariant PackComposerItemsModel::data(const QModelIndex& index, int role) const {
    const PackComposerItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (const auto* study = item->study())
            return study->title;
        // An item that holds no study must hold a game, since its two players make up the text.
        return item->game()->white + QStringLiteral(" — ") + item->game()->black;
    case Qt::CheckStateRole:
        // Asked from the state each time, so the model has no copy of the selection to keep in
        // step.
        return state_.isSelected(item->id) ? Qt::Checked : Qt::Unchecked;
    case itemIndexRole:
        // The catalogue index, not the row. The lookup needs no check of its own because itemAt
        // has already accepted this row.
        return rows_[size_t(index.row())];
    case idRole:
        return item->id;
    default:
        return {};
    }
}

// Passes the wish on to the callback and emits nothing itself; the view repaints once
// selectionChanged is called. Only Qt::Checked counts as checking, so a partial state is reported
// as unchecking.
bool PackComposerItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const PackComposerItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item || role != Qt::CheckStateRole || !check_)
        return false;
    check_(item->id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags PackComposerItemsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be checked but not selected: the check box alone says what is in the pack.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void PackComposerItemsModel::refresh() {
    // The reset has to open before rows_ is replaced, so that views drop their old indexes while
    // these still match the rows.
    beginResetModel();
    rows_ = state_.visibleItems();
    endResetModel();
}

void PackComposerItemsModel::selectionChanged() {
    // With no rows the last index would be -1, which is not a valid range for the signal. Only the
    // check state is named, as the texts do not depend on the selection.
    if (!rows_.empty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole});
}

// ---- Places -------------------------------------------------------------------------------

PackComposerPlacesModel::PackComposerPlacesModel(const PackComposerState& state, Toggle toggle,
                                                 QObject* parent)
    : QAbstractListModel(parent), state_(state), toggle_(std::move(toggle)) {}

int PackComposerPlacesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(state_.currentCatalogue().groups.size());
}

// The pointer leads into the catalogue's own list, so use it at once and do not keep it across a
// change of the catalogue.
const PackComposerPlaceGroup* PackComposerPlacesModel::groupAt(int row) const {
    const auto& groups = state_.currentCatalogue().groups;
    return row >= 0 && row < int(groups.size()) ? &groups[size_t(row)] : nullptr;
}

QVariant PackComposerPlacesModel::data(const QModelIndex& index, int role) const {
    const PackComposerPlaceGroup* group = index.isValid() ? groupAt(index.row()) : nullptr;
    if (!group)
        return {};
    // Wrapped in a lambda so that the members are counted only for the roles that need the number.
    const auto checked = [&] { return state_.checkedCount(*group); };
    switch (role) {
    case Qt::DisplayRole:
        return group->name;
    case iconRole:
        return group->icon;
    case Qt::CheckStateRole: {
        switch (PackComposerTexts::placeCheckState(checked(), int(group->members.size()))) {
        case PlaceCheckState::none:
            return Qt::Unchecked;
        case PlaceCheckState::partial:
            return Qt::PartiallyChecked;
        case PlaceCheckState::all:
            return Qt::Checked;
        }
        // Ends the case even if no enumerator matched; otherwise control would run on into the
        // next role.
        return {};
    }
    case placeStateRole:
        // The same state as the check role, but as a plain int of PlaceCheckState.
        return int(PackComposerTexts::placeCheckState(checked(), int(group->members.size())));
    case countTextRole:
        return PackComposerTexts::placeCountText(checked(), int(group->members.size()));
    case openRole:
        return group->place == state_.currentPlace();
    case separatorAfterRole:
        return state_.currentCatalogue().needsSeparatorAfter(size_t(index.row()));
    case checkHelpRole:
    case Qt::AccessibleDescriptionRole:
        return PackComposerTexts::placeCheckHelp(checked(), int(group->members.size()), group->name,
                                                 state_.nature());
    // The row stands for its name's button, its description for its box.
    case openHelpRole:
    case Qt::AccessibleTextRole:
        return PackComposerTexts::placeOpenHelp(group->name, state_.nature());
    case checkHoveredRole:
        return state_.hoveredCheckPlace() == group->place;
    case nameHoveredRole:
        return state_.hoveredNamePlace() == group->place;
    default:
        return {};
    }
}

// The value is ignored: only the row is reported, and the receiver of the toggle works out whether
// to take or release the place.
bool PackComposerPlacesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Q_UNUSED(value);
    if (!index.isValid() || !groupAt(index.row()) || role != Qt::CheckStateRole || !toggle_)
        return false;
    toggle_(index.row());
    return true;
}

Qt::ItemFlags PackComposerPlacesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// Nothing is replaced between the two calls, because the rows are read straight from the state;
// the pair only makes views ask for everything again.
void PackComposerPlacesModel::refresh() {
    beginResetModel();
    endResetModel();
}

void PackComposerPlacesModel::statesChanged() {
    // No roles are listed, so views treat all of them as changed. That fits the places, where
    // counts, the open place and both hover flags are read from the state.
    if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0), index(rows - 1));
}

} // namespace corvane
