/*
 * Gives each tag colour its opaque RGB value from a fixed table.
 */
#include "app/look/TagColorValues.h"

namespace corvane::TagColors {

QColor color(TagColor tagColor) {
    static constexpr float values[][3] = {{0.62f, 0.62f, 0.64f}, {0.95f, 0.30f, 0.30f}, {0.98f, 0.58f, 0.18f},
                                          {0.95f, 0.80f, 0.20f}, {0.34f, 0.78f, 0.40f}, {0.30f, 0.78f, 0.78f},
                                          {0.20f, 0.55f, 0.95f}, {0.40f, 0.40f, 0.85f}, {0.65f, 0.35f, 0.85f},
                                          {0.95f, 0.40f, 0.65f}};
    // The enumerator's number is the row, so TagColor must keep this table's order and stay within
    // its ten rows, 0 to 9.
    const auto& v = values[int(tagColor)];
    return QColor::fromRgbF(v[0], v[1], v[2], 1.0f);
}

} // namespace corvane::TagColors
