#pragma once

#include <QString>

#include <optional>

namespace corvane {

// A position to search for. Two queries are equal when their keys are.
struct PositionQuery {
    QString fen;
    QString key; // 16 lower-case hexadecimal digits of the Zobrist key
    QString canonicalFEN;

    // Never fails and does not check the text.
    explicit PositionQuery(const QString& fen);

    // A stored text, trimmed: nothing when absent or not shaped as FEN (four
    // fields at least, side "w" or "b", eight ranks of eight squares).
    static std::optional<PositionQuery> restored(const std::optional<QString>& stored);

    friend bool operator==(const PositionQuery& a, const PositionQuery& b) { return a.key == b.key; }
};

} // namespace corvane
