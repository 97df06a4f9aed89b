#include "app/statistics/DashboardLook.h"

#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>

namespace corvane {

QFont dashboardFont(double points, QFont::Weight weight, bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

ToneLabel::ToneLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
}

void ToneLabel::setTone(AdaptiveColor color) {
    color_ = color;
    applyColor();
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColor();
}

void ToneLabel::showEvent(QShowEvent* event) {
    applyColor();
    QLabel::showEvent(event);
}

void ToneLabel::applyColor() {
    if (applying_)
        return;
    const QColor color = color_.resolve(this);
    if (palette().color(QPalette::WindowText) == color)
        return;
    applying_ = true;
    setTextColor(this, color);
    applying_ = false;
}

SymbolView::SymbolView(const QString& symbol, int pixelSize, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(pixelSize), color_(color) {
    setFixedSize(pixelSize, pixelSize);
}

void SymbolView::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, SymbolIcons::pixmap(symbol_, size_, color_.resolve(this), devicePixelRatioF()));
}

} // namespace corvane
