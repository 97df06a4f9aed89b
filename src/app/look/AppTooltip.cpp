/*
 * Keeps each widget's tooltip text in a property on the widget, apart from the tooltip Qt shows.
 * With tooltips switched off only the shown one is emptied, so a change of the setting can restore
 * it from the property. AppTooltips remembers the widgets through guarded pointers and doesn't own
 * them.
 */
#include "app/look/AppTooltip.h"

#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QWidget>

namespace corvane {

namespace {

const char* const textProperty = "corvane.tooltipText";

void applyTooltip(QWidget* widget, bool enabled) {
    const QString text = widget->property(textProperty).toString();
    widget->setToolTip(enabled ? displayedTooltip(text) : QString());
}

} // namespace

QString displayedTooltip(const QString& text) {
    // A tooltip that looks like markup would be drawn as rich text.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

AppTooltips::AppTooltips(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key != QLatin1String(AppTooltip::enabledKey))
            return;
        // Must come before the loop, which uses each pointer without a null check.
        prune();
        const bool on = enabled();
        for (const auto& w : widgets_)
            applyTooltip(w, on);
    });
}

bool AppTooltips::enabled() const {
    return settings_.boolean(AppTooltip::enabledKey, true);
}

void AppTooltips::give(QWidget* widget, const QString& text) {
    if (!widget)
        return;
    widget->setProperty(textProperty, text);
    widget->setAccessibleName(text);
    applyTooltip(widget, enabled());
    // A widget given a second text is already listed; returning here avoids a double entry and a
    // second connection.
    for (const auto& w : widgets_) {
        if (w == widget)
            return;
    }
    widgets_.emplace_back(widget);
    // Qt clears guarded pointers before it emits destroyed, so prune already finds this one null.
    connect(widget, &QObject::destroyed, this, &AppTooltips::prune);
}

void AppTooltips::giveKey(QWidget* widget, const char* key) {
    give(widget, QCoreApplication::translate("Corvane", key));
}

void AppTooltips::prune() {
    std::erase_if(widgets_, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

QString appTooltipText(const QWidget* widget) {
    return widget ? widget->property(textProperty).toString() : QString();
}

void giveTooltip(AppTooltips* tooltips, QWidget* widget, const QString& text) {
    if (tooltips) {
        tooltips->give(widget, text);
    } else if (widget) {
        // Without an AppTooltips the text and accessible name are still stored, but no tooltip is
        // set.
        widget->setProperty(textProperty, text);
        widget->setAccessibleName(text);
    }
}

} // namespace corvane
