/*
 * Steps in for Fusion at a few drawing calls and passes the rest on to it. A chosen segment is
 * drawn in two calls, its fill in drawPrimitive and its label in drawControl; both ask
 * isChosenSegment, so fill and text colour change together. A scroll bar is split into its groove,
 * painted once into a cached pixmap, and its other parts, which Fusion draws on top at every
 * paint.
 */
#include "app/look/AppStyle.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace corvane {

// QProxyStyle takes ownership of the Fusion style it wraps, as QApplication does of the style
// given to setStyle.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::install() {
    QApplication::setStyle(new AppStyle);
}

namespace {
constexpr const char* segmentProperty = "corvane.segment";
} // namespace

void AppStyle::markSegment(QAbstractButton* button) {
    button->setProperty(segmentProperty, true);
}

bool AppStyle::isChosenSegment(const QStyleOption* option, const QWidget* widget) {
    // An unmarked button has no such property, and the invalid QVariant reads as false.
    return widget && option && (option->state & State_On) && widget->property(segmentProperty).toBool();
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
        // Fusion goes first, with its fill and mark; the outline below is then laid over its
        // frame.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion frames boxes and circles a shade off the window, unseen on a dark one.
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            return;
        const bool enabled = option->state & State_Enabled;
        const bool box = element == PE_IndicatorCheckBox;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, !box);
        painter->setPen(QPen((enabled ? Palette::textTertiary : Palette::textDisabled).resolve(widget), 1));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so a
        // 13-pixel box is drawn as 12 to stay inside. The circle is antialiased and moves in by
        // half a pixel instead.
        if (box)
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        else
            painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    if (element != PE_PanelButtonCommand || !isChosenSegment(option, widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A disabled choice keeps its fill, in the grey of disabled texts, so it
    // still reads without looking pressable.
    QColor fill = (option->state & State_Enabled ? Palette::accent : Palette::textDisabled).resolve(widget);
    if ((option->state & State_Enabled) && (option->state & State_Sunken))
        fill = fill.darker(112);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(fill.darker(115), 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButtonLabel || !button || !isChosenSegment(option, widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // White reads on the light scheme's accent, the window's ground on the dark
    // one's brighter blue; a disabled choice's grey takes the button's ground.
    QStyleOptionButton chosen(*button);
    // The widget can't be null from here on, since isChosenSegment is false without one.
    const bool light = colorSchemeOf(widget) == ColorScheme::light;
    const QColor text = !(button->state & State_Enabled) ? Palette::surfaceRaised.resolve(widget)
                        : light                          ? QColor(Qt::white)
                                                         : Palette::background.resolve(widget);
    // Set in all three groups, so the label gets this colour whichever one the button's state
    // selects. The change is made on a copy; the caller's option stays as it was.
    chosen.palette.setColor(QPalette::Active, QPalette::ButtonText, text);
    chosen.palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
    chosen.palette.setColor(QPalette::Disabled, QPalette::ButtonText, text);
    QProxyStyle::drawControl(element, &chosen, painter, widget);
}

// Returns the groove's picture for this bar, painting it on the first request and again once the
// cache has dropped it. The ratio is part of the key, so screens of different density don't share
// a picture.
QPixmap AppStyle::groove(const QStyleOptionSlider& bar, const QWidget* widget, qreal ratio) const {
    // Everything of the option the groove is drawn from, but the slider's place.
    const QString key = QStringLiteral("corvane.scrollBarGroove|%1|%2x%3|%4|%5|%6|%7|%8")
                            .arg(int(bar.orientation))
                            .arg(bar.rect.width())
                            .arg(bar.rect.height())
                            .arg(int(bar.state))
                            .arg(int(bar.activeSubControls))
                            .arg(bar.palette.cacheKey())
                            .arg(int(bar.direction))
                            .arg(ratio);
    QPixmap made;
    if (QPixmapCache::find(key, &made))
        return made;
    // Sized in device pixels: a bar of 14 by 300 at ratio 2 gets 28 by 600, and still covers 14 by
    // 300 once the ratio is set on it.
    made = QPixmap(bar.rect.size() * ratio);
    made.setDevicePixelRatio(ratio);
    made.fill(Qt::transparent);
    QStyleOptionSlider only(bar);
    // The pixmap has its own origin, so the bar's place in its window must go; bars alike but for
    // their place can then share one picture.
    only.rect.moveTopLeft(QPoint(0, 0));
    only.subControls = SC_ScrollBarGroove;
    {
        // The inner scope ends the painter before the pixmap is put in the cache. The call names
        // QProxyStyle because this class's own override would see the groove and come back here
        // without end.
        QPainter painter(&made);
        QProxyStyle::drawComplexControl(CC_ScrollBar, &only, &painter, widget);
    }
    QPixmapCache::insert(key, made);
    return made;
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // An empty bar goes straight to Fusion, as there would be no pixmap to paint on.
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove) || bar->rect.isEmpty()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(bar->rect.topLeft(), groove(*bar, widget, ratio));
    QStyleOptionSlider rest(*bar);
    // The groove is taken out of the second pass; left in, Fusion would paint it again over the
    // picture.
    rest.subControls &= ~SC_ScrollBarGroove;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

} // namespace corvane
