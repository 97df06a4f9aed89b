#include "app/board/BoardColors.h"

namespace corvane::BoardColors {

QColor classColor(MoveClassification c, bool dark) {
    struct Pair {
        QRgb light;
        QRgb dark;
    };
    static constexpr Pair pairs[] = {
        {0x137874, 0x1BACA6}, // brilliant
        {0x157498, 0x1B98C6}, // excellent
        {0x816933, 0xC4A86B}, // book
        {0x3D792E, 0x51A03C}, // best
        {0x2C7B30, 0x56C35C}, // great
        {0x5C742B, 0x96BC4B}, // good
        {0x966116, 0xE5A54B}, // inaccuracy
        {0xAF501C, 0xE07840}, // mistake
        {0xA244B1, 0xBD73C9}, // missed
        {0xD22222, 0xE66666}, // blunder
        {0x676C75, 0x8A8F98}, // forced
    };
    const Pair& p = pairs[static_cast<int>(c)];
    return QColor(dark ? p.dark : p.light);
}

QColor secondaryText(bool dark) {
    return QColor(dark ? 0x666677 : 0x8A8A9A);
}

QColor systemOrange(bool dark) {
    return QColor(dark ? 0xFF9F0A : 0xFF9500);
}

} // namespace corvane::BoardColors
