/*
 * Keeps layout items in a list and deletes those still in it on destruction; takeAt() hands
 * ownership to the caller.
 */
#include "app/widgets/ItemListLayout.h"

namespace corvane {

ItemListLayout::~ItemListLayout() {
    qDeleteAll(items_);
}

void ItemListLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int ItemListLayout::count() const {
    return int(items_.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    // Gives null outside the list, which is how Qt's layout loops find the end.
    return items_.value(index);
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

} // namespace corvane
