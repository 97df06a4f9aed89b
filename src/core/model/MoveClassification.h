#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

enum class NAG;

// Quality class of a played move, shown in the move list, on the board and in reports.
// The raw value (and the stored form) is the case name.
enum class MoveClassification {
    brilliant,
    excellent,
    book,
    best,
    great,
    good,
    inaccuracy,
    mistake,
    missed,
    blunder,
    forced,
};

namespace MoveClassificationInfo {

inline constexpr std::array<MoveClassification, 11> allCases = {
    MoveClassification::brilliant,  MoveClassification::excellent, MoveClassification::book,
    MoveClassification::best,       MoveClassification::great,     MoveClassification::good,
    MoveClassification::inaccuracy, MoveClassification::mistake,   MoveClassification::missed,
    MoveClassification::blunder,    MoveClassification::forced,
};

QString rawValue(MoveClassification c);
// Exact match on the raw value; any other text gives nothing.
std::optional<MoveClassification> fromRawValue(const QString& raw);

QString label(MoveClassification c);
// The label looked up as a translatable text, the label itself being the key.
QString localizedLabel(MoveClassification c);
QString symbol(MoveClassification c);
QString compactGlyph(MoveClassification c);
std::optional<QString> sfSymbolName(MoveClassification c);
// The move glyph the class stands for in PGN when a move has none of its own.
std::optional<NAG> nag(MoveClassification c);
inline std::optional<NAG> glyph(MoveClassification c) {
    return nag(c);
}
bool isError(MoveClassification c);

} // namespace MoveClassificationInfo

} // namespace corvane
