/*
 * Builds the strip that sheets use for headers and footers; callers fetch its row through layout()
 * to add their widgets.
 */
#include "app/windows/sheets/SheetBars.h"

#include "app/look/Palette.h"

#include <QHBoxLayout>
#include <QWidget>

namespace corvane {

QWidget* sheetBar(QWidget* parent, int vertical) {
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    // Auto-fill paints the palette's Window role, hence the colour goes there.
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Palette::surface.resolve(parent));
    widget->setPalette(p);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(20, vertical, 20, vertical);
    return widget;
}

} // namespace corvane
