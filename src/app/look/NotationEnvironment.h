#pragma once

#include "core/model/NotationStyle.h"

#include <QEvent>

class QWidget;

namespace corvane {

class Settings;

// The notation style and the measuring flag a widget draws with: the value
// set on it or on its nearest ancestor, french and false when none sets it.
NotationStyle::Style notationStyle(const QWidget* widget);
// Sets the style and redraws the widget and everything under it.
void setNotationStyle(QWidget* widget, NotationStyle::Style style);
// The event setNotationStyle sends to the widget and everything under it, for
// widgets that keep move texts made beforehand.
QEvent::Type notationStyleChangeEvent();

// Set on a copy laid out off screen only to measure it; such a copy is never shown.
bool isMeasurementOnly(const QWidget* widget);
void setMeasurementOnly(QWidget* widget, bool measuring);

// Keeps the root's style on the stored "tessalt.notation.style" for as long as the root lives.
void followStoredNotationStyle(QWidget* root, Settings& settings);

} // namespace corvane
