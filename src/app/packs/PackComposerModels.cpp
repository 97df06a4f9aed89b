#include "app/packs/PackComposerModels.h"

#include <QCoreApplication>

namespace corvane {

namespace {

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
    case PackComposerNature::games:
        break;
    }
    return translated("Parties");
}

QString natureSymbol(PackComposerNature nature) {
    return everythingIcon(nature);
}

QString tabCount(int selected, int total) {
    return QStringLiteral("%1/%2").arg(selected).arg(total);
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

QString emptyText(PackComposerNature nature, bool searching) {
    switch (nature) {
    case PackComposerNature::studies:
        return searching ? translated("Aucune étude ne correspond à la recherche.")
                         : translated("Aucune étude dans votre bibliothèque.");
    case PackComposerNature::exercises:
        return searching ? translated("Aucun exercice ne correspond à la recherche.")
                         : translated("Aucun exercice dans votre bibliothèque.");
    case PackComposerNature::games:
        break;
    }
    return searching ? translated("Aucune partie ne correspond à la recherche.")
                     : translated("Aucune partie dans votre bibliothèque.");
}

QString placesHeader(PackComposerNature nature) {
    return nature == PackComposerNature::exercises ? translated("LOTS") : translated("DOSSIERS");
}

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

} // namespace PackComposerTexts

// ---- Items --------------------------------------------------------------------------------

PackComposerItemsModel::PackComposerItemsModel(const PackComposerState& state, Check check, QObject* parent)
    : QAbstractListModel(parent), state_(state), check_(std::move(check)), rows_(state.visibleItems()) {}

int PackComposerItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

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
        return item->game()->white + QStringLiteral(" — ") + item->game()->black;
    case Qt::CheckStateRole:
        return state_.isSelected(item->id) ? Qt::Checked : Qt::Unchecked;
    case itemIndexRole:
        return rows_[size_t(index.row())];
    case idRole:
        return item->id;
    default:
        return {};
    }
}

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
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void PackComposerItemsModel::refresh() {
    beginResetModel();
    rows_ = state_.visibleItems();
    endResetModel();
}

void PackComposerItemsModel::selectionChanged() {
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

const PackComposerPlaceGroup* PackComposerPlacesModel::groupAt(int row) const {
    const auto& groups = state_.currentCatalogue().groups;
    return row >= 0 && row < int(groups.size()) ? &groups[size_t(row)] : nullptr;
}

QVariant PackComposerPlacesModel::data(const QModelIndex& index, int role) const {
    const PackComposerPlaceGroup* group = index.isValid() ? groupAt(index.row()) : nullptr;
    if (!group)
        return {};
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
        return {};
    }
    case placeStateRole:
        return int(PackComposerTexts::placeCheckState(checked(), int(group->members.size())));
    case countTextRole:
        return PackComposerTexts::tabCount(checked(), int(group->members.size()));
    case openRole:
        return group->place == state_.currentPlace();
    case separatorAfterRole: {
        // The fixed places stand apart from the folders, when there are folders.
        const auto& groups = state_.currentCatalogue().groups;
        const size_t next = size_t(index.row()) + 1;
        return group->place.kind != PackComposerPlace::Kind::folder && next < groups.size() &&
               groups[next].place.kind == PackComposerPlace::Kind::folder;
    }
    default:
        return {};
    }
}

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

void PackComposerPlacesModel::refresh() {
    beginResetModel();
    endResetModel();
}

void PackComposerPlacesModel::statesChanged() {
    if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0), index(rows - 1));
}

} // namespace corvane
