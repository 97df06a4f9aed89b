/*
 * Passes the notation style and the measuring flag down the widget tree as dynamic properties,
 * which readers find by walking up to the nearest widget that has one. Setting a style stores it,
 * asks the subtree for new layout and paint, then notifies it by event. A root can also be tied to
 * the stored setting.
 */
#include "app/look/NotationEnvironment.h"

#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace corvane {

namespace {

const char* const styleProperty = "corvane.notationStyle";
const char* const measuringProperty = "corvane.measurementOnly";

// A null widget, or a chain where none has the property, gives an invalid variant, which the
// callers turn into their defaults.
QVariant inherited(const QWidget* widget, const char* property) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(property);
        if (v.isValid())
            return v;
    }
    return {};
}

// Text other than exactly "english" means french.
NotationStyle::Style styleOf(const QString& stored) {
    return stored == QLatin1String("english") ? NotationStyle::Style::english : NotationStyle::Style::french;
}

} // namespace

NotationStyle::Style notationStyle(const QWidget* widget) {
    const QVariant v = inherited(widget, styleProperty);
    return v.isValid() ? static_cast<NotationStyle::Style>(v.toInt()) : NotationStyle::Style::french;
}

void setNotationStyle(QWidget* widget, NotationStyle::Style style) {
    // Only the widget's own value counts here, not an inherited one, so a first call always stores
    // and notifies.
    const QVariant old = widget->property(styleProperty);
    if (old.isValid() && old.toInt() == static_cast<int>(style))
        return;
    widget->setProperty(styleProperty, static_cast<int>(style));
    // Move texts change width: rows measure again as well as repaint.
    widget->updateGeometry();
    widget->update();
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        child->updateGeometry();
        child->update();
    }
    // The property is already set, so a handler that asks for the style gets the new one. Each
    // child is sent the event because sendEvent does not pass it down.
    QEvent changed(notationStyleChangeEvent());
    QCoreApplication::sendEvent(widget, &changed);
    for (QWidget* child : children)
        QCoreApplication::sendEvent(child, &changed);
}

QEvent::Type notationStyleChangeEvent() {
    // Registered once: registerEventType returns a new number on each call, and receivers must
    // compare against the same one.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool isMeasurementOnly(const QWidget* widget) {
    return inherited(widget, measuringProperty).toBool();
}

void setMeasurementOnly(QWidget* widget, bool measuring) {
    widget->setProperty(measuringProperty, measuring);
}

void followStoredNotationStyle(QWidget* root, Settings& settings) {
    const QString key = QString::fromLatin1(NotationStyle::settingsKey);
    setNotationStyle(root, styleOf(settings.string(key)));
    // With root as the context object, Qt drops the connection when root is destroyed.
    QObject::connect(&settings, &Settings::changed, root, [root, &settings, key](const QString& changed) {
        if (changed == key)
            setNotationStyle(root, styleOf(settings.string(key)));
    });
}

} // namespace corvane
