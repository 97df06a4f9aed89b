#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Reads the value of a PGN TimeControl tag ("180+2", "40/7200:3600", "1/259200").
namespace TimeControlParser {

inline constexpr double maxBaseSeconds = 604800;
inline constexpr double maxIncrementSeconds = 3600;

// Base time of each player in seconds; none when absent, unreadable or out of range.
std::optional<double> baseSeconds(const std::optional<QString>& timeControl);
// Increment per move in seconds; 0 when there is none or it is out of range.
double increment(const std::optional<QString>& timeControl);

} // namespace TimeControlParser

} // namespace corvane
