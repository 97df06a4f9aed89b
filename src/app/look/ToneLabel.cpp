#include "app/look/ToneLabel.h"

#include "app/look/TextColor.h"

#include <QEvent>

namespace corvane {

ToneLabel::ToneLabel(const QString& text, AdaptiveColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    applyColor();
}

ToneLabel::ToneLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : ToneLabel(text, color, parent) {
    setFont(font);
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

} // namespace corvane
