#pragma once

#include <QString>

#include <optional>

namespace corvane {

// How moves are shown: French piece letters (the default) or English ones.
// Only the display changes; stored moves and PGN keep the English letters.
namespace NotationStyle {

enum class Style { french, english };

inline constexpr auto settingsKey = "tessalt.notation.style";

QString rawValue(Style style);
// Exactly "french" or "english".
std::optional<Style> fromRawValue(const QString& raw);

} // namespace NotationStyle

// English only when the stored text is exactly "english".
NotationStyle::Style storedNotationStyle();

// The SAN text with its leading piece letter and promotion piece in French
// (K R, Q D, R T, B F, N C); files, ranks and signs are left alone.
QString localizedSAN(const QString& san);
// Numbered move text ("12... Nf6 13. Qd2") with each move localized; the
// move numbers are left alone.
QString localizedMoveText(const QString& text);

} // namespace corvane
