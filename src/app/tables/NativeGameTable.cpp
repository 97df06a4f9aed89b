/*
 * Keeps a table view in step with the contents its caller hands over, and reports selections and
 * double clicks back. setContents stores the contents and calls refresh, which resets the model,
 * swaps its rows in place or leaves them alone, and then applySelection matches the view to the
 * wanted ids. A selection made in the view travels the other way, into contents_ and out as a
 * signal, and syncingSelection_ keeps the two directions from feeding each other. While a context
 * menu is open, refresh only notes that it is due, and closing the menu runs it.
 */
#include "app/tables/NativeGameTable.h"

#include "app/tables/RowMenuTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace corvane {

NativeGameTable::NativeGameTable(const QString& accessibilityIdentifier, QWidget* parent)
    : QWidget(parent), view_(new RowMenuTableView(this)), model_(new GameTableModel(this)),
      delegate_(new GameRowDelegate(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    if (!accessibilityIdentifier.isEmpty())
        view_->setObjectName(accessibilityIdentifier);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows move between rows; Tab and Shift+Tab leave the table, as they leave any list.
    view_->setTabKeyNavigation(false);
    view_->setAlternatingRowColors(false);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setFrameShape(QFrame::NoFrame);
    view_->viewport()->setAutoFillBackground(false);
    view_->horizontalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The header does not let sections go below its minimum, which could otherwise hold back a
    // small row height.
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setDefaultSectionSize(delegate_->rowHeight() + GameRowDelegate::rowSpacing);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setDragEnabled(true);
    view_->setDragDropMode(QAbstractItemView::DragOnly);
    view_->setDefaultDropAction(Qt::CopyAction);

    // The model and menuProvider_ are read when a menu is asked for, so a provider set later still
    // takes effect. A row without a game gets no menu.
    view_->setRowMenuProvider([this](int row) -> QMenu* {
        const DisplayableGame* game = model_->itemAt(row);
        return game && menuProvider_ ? menuProvider_(*game) : nullptr;
    });
    connect(view_, &RowMenuTableView::contextMenuClosed, this, &NativeGameTable::contextMenuClosed);
    // This has to follow setModel, which gives the view a new selection model.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NativeGameTable::selectionChangedInTable);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!model_->itemAt(index.row()))
            return;
        // Kept alive should the receiver replace the rows.
        const DisplayableGamePtr game = model_->sharedItemAt(index.row());
        emit gameDoubleClicked(*game);
    });
}

NativeGameTable::~NativeGameTable() {
    // The view outlives this object's members; an open menu must not call back.
    view_->setRowMenuProvider({});
    // The child objects are deleted after this class's members, and a signal sent during that time
    // would run slots that read them.
    disconnect(view_, nullptr, this, nullptr);
    disconnect(view_->selectionModel(), nullptr, this, nullptr);
}

void NativeGameTable::setContents(Contents contents) {
    // The wish to start at the top survives until a refresh carries it out. If contents with
    // fromTop arrive under an open menu and others without it follow, the table still goes to the
    // top.
    pendingFromTop_ = pendingFromTop_ || contents.fromTop;
    contents_ = std::move(contents);
    refresh();
}

void NativeGameTable::setRowPainter(GameRowDelegate::RowPainter painter) {
    delegate_->setRowPainter(std::move(painter));
    view_->viewport()->update();
}

void NativeGameTable::setRowHeight(int height) {
    delegate_->setRowHeight(height);
    view_->verticalHeader()->setDefaultSectionSize(height + GameRowDelegate::rowSpacing);
}

void NativeGameTable::setPasteboardItem(GameTableModel::PasteboardItem pasteboardItem) {
    model_->setPasteboardItem(std::move(pasteboardItem));
}

void NativeGameTable::setMenuProvider(MenuProvider provider) {
    menuProvider_ = std::move(provider);
}

// Takes the cheapest source first: rows supplied ready-made, then the list the model already
// holds, then a new one. Handing back the model's own pointer lets refresh recognise unchanged
// rows without comparing them.
GameRowsPtr NativeGameTable::rowsOfContents() const {
    if (contents_.rows)
        return contents_.rows;
    // The same row objects in the same order have the same ids: no id is read again.
    const auto* shown = dynamic_cast<const GameRowsList*>(&model_->rows());
    if (shown &&
        std::equal(contents_.items.begin(), contents_.items.end(), shown->items().begin(),
                   shown->items().end(), [](const auto& a, const auto& b) { return a.get() == b.get(); }))
        return model_->sharedRows();
    std::vector<QString> ids;
    // Ids and items are paired by position, so supplied ids count only when there are as many as
    // items. With 3 ids for 4 items, each id is read from its item instead.
    if (contents_.ids && contents_.ids->size() == contents_.items.size()) {
        ids = *contents_.ids;
    } else {
        ids.reserve(contents_.items.size());
        for (const DisplayableGamePtr& item : contents_.items)
            ids.push_back(item->idString());
    }
    return std::make_shared<GameRowsList>(contents_.items, std::move(ids));
}

void NativeGameTable::refresh() {
    // The rows under an open menu stay where they are.
    if (view_->contextMenuOpen()) {
        refreshDeferredDuringMenu_ = true;
        return;
    }
    GameRowsPtr rows = rowsOfContents();
    const bool sameRows = rows == model_->sharedRows() || rows->sameRowsAs(model_->rows());
    const bool idsChanged = !sameRows && !rows->sameIDsAs(model_->rows());
    // Two hashes that still share their data are equal, which spares the walk over the rows.
    const bool rowsChanged =
        !contents_.rowRevisions.isSharedWith(lastRowRevisions_) && shownRowRevisionsChanged(*rows);

    // Cleared only past the menu check, so a deferred refresh still finds it set.
    const bool fromTop = std::exchange(pendingFromTop_, false);
    // Other ids, another revision or a changed revision of a shown row call for a full reset. When
    // only the row objects differ, the branch below swaps them without one.
    if (idsChanged || contents_.revision != lastRevision_ || rowsChanged) {
        QScrollBar* vertical = view_->verticalScrollBar();
        QScrollBar* horizontal = view_->horizontalScrollBar();
        // A reset can lose the scroll position, so both offsets are read before it.
        const int x = horizontal->value();
        const int y = fromTop ? 0 : vertical->value();
        // A selection change raised by the reset is not the user's. With the flag set it is
        // ignored, and contents_.selectedIDs stays intact for applySelection.
        syncingSelection_ = true;
        model_->resetRows(rows);
        syncingSelection_ = false;
        lastRevision_ = contents_.revision;
        // A table at the top stays at the top.
        if (y > 0) {
            // A scroll bar clamps a value to its current range, so the geometry is updated for the
            // new rows before the old offsets go back.
            view_->updateGeometriesNow();
            horizontal->setValue(x);
            vertical->setValue(y);
        }
    } else if (!sameRows) {
        model_->replaceRowsInPlace(rows);
    }
    if (fromTop)
        view_->verticalScrollBar()->setValue(0);
    lastRowRevisions_ = contents_.rowRevisions;
    // Runs even when the rows are unchanged, since the wanted selection alone may differ.
    applySelection();
}

// A row revision present on one side only counts as changed; ids that are not shown play no part.
bool NativeGameTable::shownRowRevisionsChanged(const GameRows& rows) const {
    const QHash<QString, qint64>& next = contents_.rowRevisions;
    if (next.isEmpty() && lastRowRevisions_.isEmpty())
        return false;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const QString id = rows.idAt(row);
        const auto now = next.constFind(id);
        const auto before = lastRowRevisions_.constFind(id);
        const bool hasNow = now != next.constEnd();
        const bool hadBefore = before != lastRowRevisions_.constEnd();
        // By the time the values are compared both lookups have succeeded, so no end iterator is
        // dereferenced.
        if (hasNow != hadBefore || (hasNow && *now != *before))
            return true;
    }
    return false;
}

// Turns the wanted ids into sorted row numbers and selects them only if they differ from the
// current ones. Ids without a row are skipped here but stay in contents_.selectedIDs, so they can
// be selected once their rows appear.
void NativeGameTable::applySelection() {
    std::vector<int> wanted;
    wanted.reserve(size_t(contents_.selectedIDs.size()));
    for (const QString& id : contents_.selectedIDs)
        if (const int row = model_->rowOf(id); row >= 0)
            wanted.push_back(row);
    std::sort(wanted.begin(), wanted.end());

    QItemSelectionModel* selection = view_->selectionModel();
    std::vector<int> current;
    for (const QModelIndex& index : selection->selectedRows())
        current.push_back(index.row());
    std::sort(current.begin(), current.end());
    if (current == wanted)
        return;

    QItemSelection rows;
    // Joins neighbouring rows into one range each. Rows 2, 3, 4 and 7 become the ranges 2 to 4 and
    // 7 to 7.
    for (size_t i = 0; i < wanted.size();) {
        size_t end = i + 1;
        while (end < wanted.size() && wanted[end] == wanted[end - 1] + 1)
            ++end;
        rows.select(model_->index(wanted[i], 0), model_->index(wanted[end - 1], 0));
        i = end;
    }
    syncingSelection_ = true;
    // The indexes name column 0 only, and the Rows flag widens them to whole rows. An empty set of
    // ranges clears the selection.
    selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncingSelection_ = false;
}

void NativeGameTable::selectionChangedInTable() {
    if (syncingSelection_)
        return;
    QSet<QString> ids;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        if (model_->itemAt(index.row()))
            ids.insert(model_->rows().idAt(std::size_t(index.row())));
    if (ids == contents_.selectedIDs)
        return;
    // Stored before the signal goes out, so a receiver that calls back into this table meets the
    // new selection.
    contents_.selectedIDs = ids;
    emit selectedIDsChanged(ids);
}

// One refresh is enough however many were put off, because it works from the latest contents_.
void NativeGameTable::contextMenuClosed() {
    if (!refreshDeferredDuringMenu_)
        return;
    refreshDeferredDuringMenu_ = false;
    refresh();
}

} // namespace corvane
