#pragma once

#include <QString>

class QWidget;

namespace corvane {

namespace AppTooltip {
inline constexpr const char* enabledKey = "ui.tooltipsEnabled";
}

// Whether hover help is shown; "ui.tooltipsEnabled", true when absent.
bool tooltipsEnabled();

// Gives the widget its help text: always as its accessible name, and as its
// hover tooltip while tooltips are enabled. A change of the setting reaches
// every widget given a text here. The text is shown verbatim, never as markup.
void appTooltip(QWidget* widget, const QString& text);
// The same with a French text key looked up in the translations first.
void appTooltipKey(QWidget* widget, const char* key);

// The help text given to the widget, whatever the setting.
QString appTooltipText(const QWidget* widget);

} // namespace corvane
