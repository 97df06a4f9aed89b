/*
 * Converts tag colours to and from their stored text, and to their French label, through one table
 * indexed by the enum's numeric value.
 */
#include "core/library/TagColor.h"

namespace corvane::TagColors {

namespace {

struct Names {
    const char* raw;
    const char* label;
};

// Rows must follow the order of the enum's cases: TagColor::teal is 5 and picks the sixth row.
constexpr Names names[] = {{"gray", "Gris"},     {"red", "Rouge"}, {"orange", "Orange"}, {"yellow", "Jaune"},
                           {"green", "Vert"},    {"teal", "Cyan"}, {"blue", "Bleu"},     {"indigo", "Indigo"},
                           {"purple", "Violet"}, {"pink", "Rose"}};

} // namespace

QString rawValue(TagColor color) {
    return QLatin1String(names[int(color)].raw);
}

std::optional<TagColor> fromRaw(const QString& raw) {
    for (TagColor color : allCases)
        if (raw == QLatin1String(names[int(color)].raw))
            return color;
    return std::nullopt;
}

QString label(TagColor color) {
    return QString::fromUtf8(names[int(color)].label);
}

} // namespace corvane::TagColors
