#pragma once

#include <QStringView>

#include <cstdint>

namespace corvane::ChessUtilities {

// Index of a square name, either case ("e4", "E4" -> 28); 64 for anything else.
std::uint8_t squareIndex(QStringView text);

} // namespace corvane::ChessUtilities
