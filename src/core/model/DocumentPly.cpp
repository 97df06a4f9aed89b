/*
 * Converts between plies, full-move numbers and sides by mapping each turn to one integer, so that
 * stepping and measuring become plain addition and subtraction. An Origin read from a game's FEN
 * tag fixes where ply 1 lies on that scale, and the number, side and label of a ply all come from
 * the same index.
 */
#include "core/model/DocumentPly.h"

#include <algorithm>

namespace corvane::DocumentPly {

namespace {

// Consecutive plies have consecutive indices: White's even, Black's odd.
constexpr std::int64_t plyIndex(std::int64_t number, chess::Color side) {
    // White's move 1 is 2, Black's move 1 is 3 and White's move 2 is 4.
    return 2 * number + (side == chess::Color::black ? 1 : 0);
}

// Floor division and parity, so that the inverse of plyIndex holds for every index.
constexpr std::int64_t numberOf(std::int64_t index) {
    // The shift rounds down where `/ 2` would round towards zero: index -1 is Black's move -1, but
    // -1 / 2 would give 0.
    return index >> 1;
}
constexpr chess::Color sideOf(std::int64_t index) {
    return (index & 1) ? chess::Color::black : chess::Color::white;
}

std::int64_t indexOfPly(std::int64_t ply, const Origin& origin) {
    // Ply 1 is the origin itself, hence the -1. If Black starts at move 12 (index 25), ply 2 has
    // index 26, White's move 13.
    return plyIndex(origin.firstMoveNumber, origin.firstMover) + ply - 1;
}

} // namespace

std::optional<QString> fenTag(const QString& pgn) {
    static const QString opener = QStringLiteral("[FEN \"");
    const qsizetype start = pgn.indexOf(opener);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + opener.size();
    const qsizetype end = pgn.indexOf(QLatin1Char('"'), valueStart);
    if (end < 0)
        return std::nullopt;
    // Trims by moving two bounds inwards; when they meet, the value was blank and counts as
    // absent.
    qsizetype from = valueStart;
    qsizetype to = end;
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && isBlank(pgn.at(from)))
        ++from;
    while (to > from && isBlank(pgn.at(to - 1)))
        --to;
    if (from == to)
        return std::nullopt;
    return pgn.mid(from, to - from);
}

Origin origin(const QString& pgn) {
    const std::optional<QString> fen = fenTag(pgn);
    if (!fen)
        return Origin::standard();
    // A FEN that cannot be parsed is treated like a missing one, so callers always get a usable
    // origin.
    const std::optional<chess::Position> position = chess::Position::fromFen(fen->toStdString());
    if (!position)
        return Origin::standard();
    return Origin(position->sideToMove(), position->fullmoveNumber());
}

chess::Color moverColor(std::int64_t ply, const Origin& origin) {
    return sideOf(indexOfPly(ply, origin));
}

// Ply 0 gives the turn before the first move: number 0 and Black for the standard origin.
std::int64_t moveNumber(std::int64_t ply, const Origin& origin) {
    return numberOf(indexOfPly(ply, origin));
}

// With Black starting at move 12 and the marker "...", ply 1 reads "12..." and ply 2 reads "13.".
QString label(std::int64_t ply, const QString& blackMarker, const Origin& origin) {
    const QString number = QString::number(moveNumber(ply, origin));
    return moverColor(ply, origin) == chess::Color::white ? number + QLatin1Char('.') : number + blackMarker;
}

// Three plies after Black's move 5 is index 11 + 3 = 14, White's move 7. Negative plies step
// backwards.
Turn advance(std::int64_t plies, std::int64_t number, chess::Color side) {
    const std::int64_t index = plyIndex(number, side) + plies;
    return Turn{numberOf(index), sideOf(index)};
}

// Signed: White's move 7 lies 14 - 11 = 3 plies after Black's move 5, and -3 the other way round.
std::int64_t plyDistance(std::int64_t number, chess::Color side, std::int64_t fromNumber,
                         chess::Color fromSide) {
    return plyIndex(number, side) - plyIndex(fromNumber, fromSide);
}

bool whiteJustMoved(const chess::Position& position) {
    return position.sideToMove() == chess::Color::black;
}

// The counter rises after Black's move. After Black's move 12 it reads 13, so one is taken off;
// after White's move it still fits. The floor of 1 covers a starting position with counter 1.
std::int64_t lastMoveNumber(const chess::Position& position) {
    const std::int64_t counter = position.fullmoveNumber();
    if (whiteJustMoved(position))
        return counter;
    return std::max<std::int64_t>(counter - 1, 1);
}

} // namespace corvane::DocumentPly
