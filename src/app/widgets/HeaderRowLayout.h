#pragma once

#include "app/widgets/ItemListLayout.h"

namespace corvane {

// A header's title and its trailing controls on one row when the width holds
// the title's least and the controls' own width, else the controls under the
// title. The height follows the width rather than the last resize, so a copy
// measured off screen wraps as the shown one does. The title takes what the
// controls leave; the controls keep to the trailing edge.
class HeaderRowLayout : public ItemListLayout {
  public:
    explicit HeaderRowLayout(int spacing, QWidget* parent = nullptr);

    // The first item added is the title, the second the controls.
    void addLayout(QLayout* layout);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

    // Whether a width, margins included, puts the controls under the title.
    bool wrapsAt(int width) const;

  private:
    QLayoutItem* title() const;
    QLayoutItem* controls() const;
    int rowHeight() const;

    int spacing_;
};

} // namespace corvane
