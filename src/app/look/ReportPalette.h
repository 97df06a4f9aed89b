#pragma once

#include <QColor>

// The fixed colours of printed report pages. They never follow the window's
// scheme: a report reads the same wherever it was made.
namespace corvane {

// Fractions 0–1 of sRGB, fully opaque.
inline QColor rgbColor(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

namespace ReportPalette {

inline const QColor pdfGold = rgbColor(212 / 255.0, 175 / 255.0, 55 / 255.0);
inline const QColor pdfGoldRule = QColor::fromRgbF(pdfGold.redF(), pdfGold.greenF(), pdfGold.blueF(), 0.55f);
inline const QColor pdfInk = QColor::fromRgbF(0, 0, 0, 0.88f);
inline const QColor pdfMuted = QColor::fromRgbF(0, 0, 0, 0.45f);
inline const QColor pdfHairline = QColor::fromRgbF(0, 0, 0, 0.08f);
inline const QColor pdfOrange = rgbColor(245 / 255.0, 166 / 255.0, 35 / 255.0);
inline const QColor pdfGreen = rgbColor(0.2, 0.7, 0.3);

// Text styles of a page on white.
inline const QColor textPrimary{0, 0, 0};
inline const QColor textSecondary = QColor::fromRgbF(60 / 255.0f, 60 / 255.0f, 67 / 255.0f, 0.60f);
inline const QColor textTertiary = QColor::fromRgbF(60 / 255.0f, 60 / 255.0f, 67 / 255.0f, 0.30f);

} // namespace ReportPalette

} // namespace corvane
