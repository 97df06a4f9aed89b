/*
 * Maps each move class to a pair of colours for the two schemes, and gives reports one fixed
 * colour out of that pair.
 */
#include "app/look/MoveClassificationColors.h"

namespace corvane {

AdaptiveColor color(MoveClassification c) {
    // There is no default case, so compilers that check enum switches can warn when a new class
    // has no colour.
    switch (c) {
    case MoveClassification::brilliant:
        return {0x137874, 0x1BACA6};
    case MoveClassification::excellent:
        return {0x157498, 0x1B98C6};
    case MoveClassification::book:
        return {0x816933, 0xC4A86B};
    case MoveClassification::best:
        return {0x3D792E, 0x51A03C};
    case MoveClassification::great:
        return {0x2C7B30, 0x56C35C};
    case MoveClassification::good:
        return {0x5C742B, 0x96BC4B};
    case MoveClassification::inaccuracy:
        return {0x966116, 0xE5A54B};
    case MoveClassification::mistake:
        return {0xAF501C, 0xE07840};
    case MoveClassification::missed:
        return {0xA244B1, 0xBD73C9};
    case MoveClassification::blunder:
        return {0xD22222, 0xE66666};
    case MoveClassification::forced:
        return {0x676C75, 0x8A8F98};
    }
    // Reached only by a value outside the cases above, which gets the same grey as forced.
    return {0x676C75, 0x8A8F98};
}

QColor reportColor(MoveClassification c) {
    return colorFromHex(color(c).light);
}

} // namespace corvane
