#pragma once

#include "chess/Square.h"

#include <QHash>
#include <QString>

namespace corvane {

// One candidate move of the engine, drawn by the board as an arrow.
struct EngineSuggestion {
    chess::Square from = 0;
    chess::Square to = 0;
    // Index of the line among the engine lines, 0 for the best.
    int rank = 0;

    // "g1-f3-0".
    QString id() const {
        return QString::fromStdString(chess::squareName(from) + '-' + chess::squareName(to) + '-' +
                                      std::to_string(rank));
    }
    friend bool operator==(const EngineSuggestion&, const EngineSuggestion&) = default;
};

inline size_t qHash(const EngineSuggestion& s, size_t seed = 0) {
    return qHashMulti(seed, s.from, s.to, s.rank);
}

} // namespace corvane
