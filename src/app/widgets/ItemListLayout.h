#pragma once

#include <QLayout>
#include <QList>

namespace corvane {

// A layout that owns its items in the order added; placing them is the
// subclass's. Adding or taking one invalidates the layout.
class ItemListLayout : public QLayout {
  public:
    using QLayout::QLayout;
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

  protected:
    QList<QLayoutItem*> items_;
};

} // namespace corvane
