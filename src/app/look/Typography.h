#pragma once

#include <QFont>

// The named fonts: the system font (or its monospaced twin) at a point size and weight.
namespace corvane::Typography {

const QFont& regular11();
const QFont& medium11();
const QFont& semibold11();
const QFont& semibold12();
const QFont& regular13();
const QFont& medium13();
const QFont& semibold15();
const QFont& regular16();
const QFont& semibold16();
const QFont& bold18();
const QFont& monoRegular12();
const QFont& monoSemibold12();
const QFont& monoRegular13();
const QFont& monoMedium13();
const QFont& monoSemibold13();
const QFont& monoBold16();
const QFont& monoBold20();
const QFont& monoBold24();

// The system font, semibold, at a size that follows a drawing's scale.
QFont semibold(double points);
// The system font, or its monospaced twin, at any size and weight (scaled move texts).
QFont sized(double points, QFont::Weight weight, bool monospaced = false);
// The upper-case title of a side panel's header ("COUPS", "NOTES"): 11 points, tracked.
QFont panelTitle();

} // namespace corvane::Typography
