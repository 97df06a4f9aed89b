/*
 * Turns one set of folders, tags, saved views and callbacks into the flat row list that a Qt view
 * shows as the sidebar. setInputs builds a complete fresh list with buildRows and compares it with
 * rows_: a change in which things are listed resets the model and emits rowsRebuilt, while a
 * change in texts, counts or colours alone goes out as one dataChanged range. rows_ is the only
 * row state, and the lookups, data and flags all read from it. It is empty until the first
 * setInputs, so until then rowOf and headerRow return -1.
 */
#include "app/browser/frame/BrowserSidebarModel.h"

#include "app/look/AppTooltip.h"
#include "app/look/TagColorValues.h"
#include "core/library/RecordHashing.h"

#include <QSet>

namespace corvane {

// Covers the same four fields as the defaulted operator==, parentID included, so equal items hash
// alike. Hashing something that equality skips would break that.
size_t qHash(const BrowserSidebarInputs::FolderItem& item, size_t seed) {
    using RecordHashing::combine;
    return combine(combine(combine(combine(seed, item.id), item.name), item.parentID), item.count);
}

size_t qHash(const BrowserSidebarInputs::SmartFolderItem& item, size_t seed) {
    using RecordHashing::combine;
    return combine(combine(combine(seed, item.id), item.name), item.count);
}

size_t qHash(const BrowserSidebarInputs::TagItem& item, size_t seed) {
    using RecordHashing::combine;
    return combine(combine(combine(combine(seed, item.id), item.name), item.count), int(item.color));
}

namespace {

using Row = BrowserSidebarModel::Row;
using Kind = BrowserSidebarModel::Kind;
using Section = BrowserSidebarModel::Section;
using DropRole = BrowserSidebarModel::DropRole;

// Only the four fixed places have an identifier; the Position row falls to the default and gets a
// null string.
QString identifierOf(const BrowserPlace& place) {
    switch (place.kind()) {
    case BrowserPlace::Kind::library:
        return QStringLiteral("corvane.browser.place.library");
    case BrowserPlace::Kind::libraryRoot:
        return QStringLiteral("corvane.browser.place.libraryRoot");
    case BrowserPlace::Kind::all:
        return QStringLiteral("corvane.browser.place.all");
    case BrowserPlace::Kind::online:
        return QStringLiteral("corvane.browser.place.online");
    default:
        return {};
    }
}

// Leaves id null and count unset; buildRows adds a count, tooltip or drop role afterwards where
// the row has one.
Row placeRow(const BrowserPlace& place, Section section, const QString& title, const char* symbol) {
    Row row;
    row.kind = Kind::place;
    row.section = section;
    row.place = place;
    row.title = title;
    row.symbol = QLatin1String(symbol);
    row.identifier = identifierOf(place);
    return row;
}

// place stays unset, and that is what keeps headers out of rowOf.
Row makeHeaderRow(Section section, const QString& title, const QString& buttonText, bool hasButton) {
    Row row;
    row.kind = Kind::header;
    row.section = section;
    row.title = title;
    if (hasButton)
        row.buttonText = buttonText;
    return row;
}

// Rows that stand for the same thing, whatever their texts and counts.
bool sameIdentity(const Row& a, const Row& b) {
    // The place is built from the folder, tag or view id, so id needs no test of its own. Headers
    // have no place and are told apart by section.
    return a.kind == b.kind && a.section == b.section && a.place == b.place;
}

// symbol and identifier are left out because buildRows derives them from kind and place, which
// sameIdentity has already matched. A new field that can vary for the same row belongs here, or
// setInputs would store it without telling the view.
bool sameContent(const Row& a, const Row& b) {
    return a.title == b.title && a.count == b.count && a.color == b.color && a.tooltip == b.tooltip &&
           a.buttonText == b.buttonText && a.drop == b.drop && a.firstWithID == b.firstWithID;
}

} // namespace

BrowserSidebarModel::BrowserSidebarModel(QObject* parent) : QAbstractListModel(parent) {}

// Zero and one have their own wording; other counts go into the plural, so 3 gives "Les parties
// des 3 comptes cochés dans le menu Comptes".
QString BrowserSidebarModel::onlineTooltip(qint64 accountCount) {
    if (accountCount == 1)
        return QStringLiteral("Les parties du compte coché dans le menu Comptes");
    if (accountCount == 0)
        return QStringLiteral("Aucun compte actif — cochez un compte dans le menu Comptes");
    return QStringLiteral("Les parties des ") + QString::number(accountCount) +
           QStringLiteral(" comptes cochés dans le menu Comptes");
}

// QString::number ignores the locale, so 12345 reads "12345" without a group separator. The
// delegate calls this too, which keeps the painted count and CountTextRole alike.
QString BrowserSidebarModel::countText(qint64 count) {
    return QString::number(count);
}

std::vector<Row> BrowserSidebarModel::buildRows(const BrowserSidebarInputs& in) {
    std::vector<Row> rows;
    // The 10 leaves room for the rows that come from no list: at most eight, five places with
    // Position and three headers.
    rows.reserve(in.folders.size() + in.tags.size() + in.smartFolders.size() + 10);

    // Position stands first, so when it appears or goes the other rows shift by one and the model
    // resets.
    if (in.positionQuery) {
        Row row = placeRow(BrowserPlace::position(*in.positionQuery), Section::places,
                           QStringLiteral("Position"), "square.grid.3x3.topleft.filled");
        row.count = in.positionCount;
        row.tooltip =
            QStringLiteral("Les parties où la position cherchée apparaît, transpositions comprises");
        rows.push_back(std::move(row));
    }
    rows.push_back(
        placeRow(BrowserPlace::all(), Section::places, QStringLiteral("Toutes les parties"), "tray.full"));
    Row online =
        placeRow(BrowserPlace::online(), Section::places, QStringLiteral("Parties en ligne"), "globe");
    online.tooltip = onlineTooltip(in.onlineAccountCount);
    rows.push_back(std::move(online));

    Row libraryHeader = makeHeaderRow(Section::library, QStringLiteral("Bibliothèque"),
                                      QStringLiteral("Nouveau dossier"), bool(in.onCreateFolder));
    // Without onDropGames the header, library and unfiled rows keep DropRole::none, and the view
    // then refuses drags over them.
    if (in.onDropGames)
        libraryHeader.drop = DropRole::header;
    rows.push_back(std::move(libraryHeader));
    Row library = placeRow(BrowserPlace::library(), Section::library, QStringLiteral("Ma bibliothèque"),
                           "internaldrive");
    Row unfiled = placeRow(BrowserPlace::libraryRoot(), Section::library, QStringLiteral("Sans dossier"),
                           "folder.badge.minus");
    unfiled.count = in.rootCount;
    if (in.onDropGames) {
        library.drop = DropRole::library;
        unfiled.drop = DropRole::unfiled;
    }
    rows.push_back(std::move(library));
    rows.push_back(std::move(unfiled));

    // Ids met so far in the current section. It is cleared before the tags and again before the
    // saved views, so an id used by both a folder and a tag is first in each.
    QSet<QUuid> seen;
    // For ids A, B, A this gives true, true, false: the repeat is still listed, but with
    // firstWithID false.
    const auto firstTime = [&seen](const QUuid& id) {
        if (seen.contains(id))
            return false;
        seen.insert(id);
        return true;
    };
    for (const auto& folder : in.folders) {
        Row row;
        row.kind = Kind::folder;
        row.section = Section::library;
        row.place = BrowserPlace::folder(folder.id);
        row.id = folder.id;
        row.title = folder.name;
        row.symbol = QStringLiteral("folder");
        row.count = folder.count;
        row.drop = in.onDropGames ? DropRole::folder : DropRole::none;
        row.firstWithID = firstTime(folder.id);
        rows.push_back(std::move(row));
    }

    rows.push_back(makeHeaderRow(Section::tags, QStringLiteral("Tags"), QStringLiteral("Nouveau tag"),
                                 bool(in.onCreateTag)));
    seen.clear();
    for (const auto& tag : in.tags) {
        Row row;
        row.kind = Kind::tag;
        row.section = Section::tags;
        row.place = BrowserPlace::tag(tag.id);
        row.id = tag.id;
        row.title = tag.name;
        row.count = tag.count;
        row.color = tag.color;
        row.drop = in.onDropGamesToTag ? DropRole::tag : DropRole::none;
        row.firstWithID = firstTime(tag.id);
        rows.push_back(std::move(row));
    }

    rows.push_back(makeHeaderRow(Section::smartFolders, QStringLiteral("Vues sauvegardées"),
                                 QStringLiteral("Nouvelle vue sauvegardée"), bool(in.onCreateSmartFolder)));
    seen.clear();
    for (const auto& view : in.smartFolders) {
        // drop keeps its default, none: saved views take no games.
        Row row;
        row.kind = Kind::smartFolder;
        row.section = Section::smartFolders;
        row.place = BrowserPlace::smartFolder(view.id);
        row.id = view.id;
        row.title = view.name;
        row.symbol = QStringLiteral("gearshape.2.fill");
        row.count = view.count;
        row.firstWithID = firstTime(view.id);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A reset makes attached views lose their selection and index widgets, so it is kept for changes
// in the rows themselves. One more folder or two folders swapped resets; a renamed folder does
// not.
void BrowserSidebarModel::setInputs(const BrowserSidebarInputs& inputs) {
    std::vector<Row> fresh = buildRows(inputs);
    const bool sameRows =
        fresh.size() == rows_.size() && std::equal(fresh.begin(), fresh.end(), rows_.begin(), sameIdentity);
    if (!sameRows) {
        beginResetModel();
        rows_ = std::move(fresh);
        endResetModel();
        // Sent after endResetModel, once the new indexes are valid and listeners can select rows
        // and attach buttons.
        emit rowsRebuilt();
        return;
    }
    // Finds the smallest span holding all changes: if rows 2 and 5 differ, rows 3 and 4 are
    // reported with them. With no difference first stays -1 and nothing is emitted.
    int first = -1;
    int last = -1;
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (sameContent(fresh[i], rows_[i]))
            continue;
        if (first < 0)
            first = int(i);
        last = int(i);
    }
    // Replaced before the signal, since listeners read the rows back while handling it.
    rows_ = std::move(fresh);
    if (first >= 0)
        emit dataChanged(index(first), index(last));
}

// A header's unset place equals no BrowserPlace, so headers never match.
int BrowserSidebarModel::rowOf(const BrowserPlace& place) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].place == place)
            return int(i);
    return -1;
}

// Section::places has no header and gives -1; the other three have one as soon as setInputs has
// run.
int BrowserSidebarModel::headerRow(Section section) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == Kind::header && rows_[i].section == section)
            return int(i);
    return -1;
}

// Rows have no children, so a tree view on this model stays flat.
int BrowserSidebarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BrowserSidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::ToolTipRole:
        // tooltips_ is a QPointer: if the AppTooltips object is destroyed it reads null, and
        // tooltips show as if none had been set.
        if (row.tooltip.isEmpty() || (tooltips_ && !tooltips_->enabled()))
            return {};
        return row.tooltip;
    // Does not ask tooltips_, so assistive tools get the longer text even while tooltips are
    // switched off.
    case Qt::AccessibleTextRole:
        return row.tooltip.isEmpty() ? row.title : row.tooltip;
    case KindRole:
        return int(row.kind);
    case SymbolRole:
        return row.symbol.isEmpty() ? QVariant() : QVariant(row.symbol);
    case CountTextRole:
        // A missing count gives an invalid variant, while a count of zero gives "0".
        return row.count ? QVariant(countText(*row.count)) : QVariant();
    case TagColorRole:
        return row.color ? QVariant(TagColors::color(*row.color)) : QVariant();
    case IdentifierRole:
        return row.identifier;
    case ButtonTextRole:
        return row.buttonText;
    default:
        return {};
    }
}

Qt::ItemFlags BrowserSidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    // A header has no place to go to, so it must not become the selection.
    if (rows_[size_t(index.row())].kind == Kind::header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace corvane
