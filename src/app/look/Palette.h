#pragma once

#include "app/look/AdaptiveColor.h"

#include <QColor>

// The named colours every view draws with. Adaptive ones take their light or
// dark value from the window's scheme; fixed ones never change.
namespace corvane::Palette {

inline constexpr AdaptiveColor background{0xFAFAFE, 0x1A1A2E};
inline constexpr AdaptiveColor backgroundAlt{0xF3F3F8, 0x16162A};
inline constexpr AdaptiveColor backgroundDeep{0xEAEAEF, 0x12122A};
inline constexpr AdaptiveColor surface{0xF6F6FA, 0x1E1E38};
inline constexpr AdaptiveColor surfaceRaised{0xFFFFFF, 0x22223A};
inline constexpr AdaptiveColor surfaceMuted{0xE2E2EC, 0x2A2A4A};
inline constexpr AdaptiveColor selection{0xD0DCF2, 0x3A3A6A};
// A table's selected row, its texts in white: the accent is too bright under
// white (4.9:1 light, 2.7:1 dark) for the thin strokes of small figures.
inline constexpr AdaptiveColor selectionFill{0x2659BE, 0x2659BE};
inline constexpr AdaptiveColor borderSubtle{0xEAEAEF, 0x22223A};
inline constexpr AdaptiveColor border{0xE0E0E8, 0x2A2A4A};
inline constexpr AdaptiveColor borderStrong{0xDCDCE6, 0x333355};
inline constexpr AdaptiveColor borderEmphasis{0xC8C8D4, 0x3A3A5A};
inline constexpr AdaptiveColor strokeMuted{0xA8A8B8, 0x555566};
inline constexpr AdaptiveColor textTitle{0x111122, 0xFFFFFF};
inline constexpr AdaptiveColor textPrimary{0x222233, 0xCCCCCC};
inline constexpr AdaptiveColor textSecondary{0x444466, 0xAAAACC};
inline constexpr AdaptiveColor textTertiary{0x6A6A7C, 0x888899};
inline constexpr AdaptiveColor textQuaternary{0x8A8A9A, 0x666677};
// Grey enough to look disabled, dark or light enough to read on every ground (3:1).
inline constexpr AdaptiveColor textDisabled{0x7A7A88, 0x8888A0};
inline constexpr AdaptiveColor textContrast{0x000000, 0xDDDDEE};
inline constexpr AdaptiveColor textSubdued{0x8088A0, 0x666688};
inline constexpr AdaptiveColor accent{0x2A6FCC, 0x4A9EFF};
// The desktop's orange, for the squares of a premove.
inline constexpr AdaptiveColor systemOrange{0xFF9500, 0xFF9F0A};
// The desktop's other accent hues.
inline constexpr AdaptiveColor systemPurple{0xAF52DE, 0xBF5AF2};
inline constexpr AdaptiveColor systemTeal{0x30B0C7, 0x40C8E0};
inline constexpr AdaptiveColor systemPink{0xFF2D55, 0xFF375F};

inline constexpr AdaptiveColor success{0x2C7B30, 0x56C35C};
inline constexpr AdaptiveColor warning{0x966116, 0xE5A54B};
inline constexpr AdaptiveColor danger{0xD22222, 0xE66666};
inline constexpr AdaptiveColor outcomeWin{0x2C7B30, 0x56C35C};
inline constexpr AdaptiveColor outcomeLoss{0xD22222, 0xE66666};
inline constexpr AdaptiveColor outcomeDraw{0x6C6C6C, 0x999999};
inline constexpr AdaptiveColor scoreHigh{0x2C7B30, 0x56C35C};
inline constexpr AdaptiveColor scoreGood{0x5C742B, 0x96BC4B};
inline constexpr AdaptiveColor scoreFair{0x966116, 0xE5A54B};
inline constexpr AdaptiveColor scoreLow{0xD22222, 0xE66666};

// Print twins of the score scale, for the report: the light values.
inline const QColor scoreHighPrint = colorFromHex(scoreHigh.light);
inline const QColor scoreGoodPrint = colorFromHex(scoreGood.light);
inline const QColor scoreFairPrint = colorFromHex(scoreFair.light);
inline const QColor scoreLowPrint = colorFromHex(scoreLow.light);

inline const QColor miniBoardLight{240, 217, 181};
inline const QColor miniBoardDark{181, 136, 99};
inline const QColor miniBoardLastMove{245, 166, 35, 128};
inline const QColor engineArrow{21, 120, 27};
inline const QColor evalBarWhite{240, 240, 240};
inline const QColor evalBarBlack{51, 51, 51};
inline const QColor sideWhite{240, 240, 240};
// On a light ground a white mark (a side's dot, the evaluation bar's white
// share) fades into the card: there it takes this edge, a full pixel wide,
// dark enough to show at 3:1 on the lightest card.
inline const QColor whiteMarkRim = colorFromHex(textTertiary.light);
inline const QColor sideBlack{34, 34, 34};

} // namespace corvane::Palette
