#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

// The ten colours a tag can have, in the order a colour picker offers them.
// The raw value is the case's name, which is what files store.
enum class TagColor { gray, red, orange, yellow, green, teal, blue, indigo, purple, pink };

namespace TagColors {

inline constexpr std::array<TagColor, 10> allCases{
    TagColor::gray, TagColor::red,  TagColor::orange, TagColor::yellow, TagColor::green,
    TagColor::teal, TagColor::blue, TagColor::indigo, TagColor::purple, TagColor::pink};

QString rawValue(TagColor color);
// Exactly the ten raw values, case-sensitive; nothing for any other text.
std::optional<TagColor> fromRaw(const QString& raw);
// The French name shown to the user ("Cyan" for teal).
QString label(TagColor color);

} // namespace TagColors

} // namespace corvane
