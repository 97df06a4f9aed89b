/*
 * Converts between square indices and names: 28 has file 4 and rank 3, hence "e4", and parsing
 * refuses anything outside a1 to h8.
 */
#include "chess/Square.h"

namespace corvane::chess {

std::string squareName(Square s) {
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

std::optional<Square> parseSquare(std::string_view name) {
    if (name.size() != 2 || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8')
        return std::nullopt;
    return makeSquare(name[0] - 'a', name[1] - '1');
}

} // namespace corvane::chess
