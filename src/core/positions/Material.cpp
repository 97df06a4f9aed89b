/*
 * Answers material questions about a position by arithmetic on piece values. staticExchange copies
 * the position into a 64-square map and removes one capturer after another, asking
 * leastValuableAttacker for the next; that helper tries each piece found by attackers on a board
 * of its own to see whether its king stays out of check. maxThreat runs the exchange over the
 * enemy pieces, and sacrifice weighs it against captureValue. The exchange ignores whose turn it
 * is in the position: the caller names the side that starts.
 */
#include "core/positions/Material.h"

#include <array>
#include <optional>
#include <vector>

namespace corvane::Material {

namespace {

using chess::Color;
using chess::PieceKind;

struct Placed {
    Color color;
    PieceKind kind;
};

// Square to piece, changed as the exchange is played out.
using BoardMap = std::array<std::optional<Placed>, 64>;

BoardMap boardMap(const chess::Position& position) {
    BoardMap map;
    for (const chess::Piece& piece : position.pieces())
        map[piece.square] = Placed{piece.color, piece.kind};
    return map;
}

// Checking file and rank separately keeps a step from the h-file from landing on the a-file. The
// empty result is also what ends the ray loops in attackers.
std::optional<chess::Square> offset(chess::Square from, int df, int dr) {
    const int file = chess::fileOf(from) + df;
    const int rank = chess::rankOf(from) + dr;
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        return std::nullopt;
    return chess::makeSquare(file, rank);
}

constexpr std::array<std::pair<int, int>, 8> knightSteps{
    {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}};
constexpr std::array<std::pair<int, int>, 8> kingSteps{
    {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};
constexpr std::array<std::pair<int, int>, 4> straightRays{{{0, 1}, {0, -1}, {1, 0}, {-1, 0}}};
constexpr std::array<std::pair<int, int>, 4> diagonalRays{{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};

struct Attacker {
    chess::Square square;
    PieceKind kind;
};

bool holds(const BoardMap& map, chess::Square square, Color colour, PieceKind kind) {
    return map[square] && map[square]->color == colour && map[square]->kind == kind;
}

// Knights, the king, pawns, then the first piece along each ray.
std::vector<Attacker> attackers(chess::Square target, Color colour, const BoardMap& map) {
    std::vector<Attacker> found;
    for (const auto& [df, dr] : knightSteps) {
        if (const auto s = offset(target, df, dr); s && holds(map, *s, colour, PieceKind::knight))
            found.push_back({*s, PieceKind::knight});
    }
    for (const auto& [df, dr] : kingSteps) {
        if (const auto s = offset(target, df, dr); s && holds(map, *s, colour, PieceKind::king))
            found.push_back({*s, PieceKind::king});
    }
    // The step goes from the target back to the pawn, so it is the reverse of the pawn's advance:
    // White pawns that capture on e5 stand on d4 and f4, one rank lower.
    const int pawnRank = colour == Color::white ? -1 : 1;
    for (const int df : {-1, 1}) {
        if (const auto s = offset(target, df, pawnRank); s && holds(map, *s, colour, PieceKind::pawn))
            found.push_back({*s, PieceKind::pawn});
    }
    auto scan = [&](const auto& rays, PieceKind slider) {
        for (const auto& [df, dr] : rays) {
            for (auto s = offset(target, df, dr); s; s = offset(*s, df, dr)) {
                if (!map[*s])
                    continue;
                const Placed piece = *map[*s];
                if (piece.color == colour && (piece.kind == slider || piece.kind == PieceKind::queen))
                    found.push_back({*s, piece.kind});
                // The first piece met closes the ray, whatever its colour. A rook behind another
                // rook is found once staticExchange has taken the front one off the map.
                break;
            }
        }
    };
    scan(straightRays, PieceKind::rook);
    scan(diagonalRays, PieceKind::bishop);
    return found;
}

bool attacked(chess::Square square, Color by, const BoardMap& map) {
    return !attackers(square, by, map).empty();
}

std::optional<Attacker> leastValuableAttacker(chess::Square target, Color colour, const BoardMap& map) {
    std::optional<Attacker> best;
    for (const Attacker& attacker : attackers(target, colour, map)) {
        // The capture is tried on a copy, so a rejected candidate leaves the caller's board as it
        // was. Emptying the start square opens the lines behind the piece, which is how a pin
        // shows up.
        BoardMap copy = map;
        copy[attacker.square].reset();
        copy[target] = Placed{colour, attacker.kind};
        bool exposed = false;
        if (attacker.kind == PieceKind::king) {
            // A capturing king ends up on the target itself, so that is the square to test. Any
            // defender left there rules the king out.
            exposed = attacked(target, chess::opposite(colour), copy);
        } else {
            // With no king of this colour on the board, the loop finds nothing and the capture
            // counts as allowed.
            for (chess::Square s = 0; s < 64; ++s) {
                if (holds(copy, s, colour, PieceKind::king)) {
                    exposed = attacked(s, chess::opposite(colour), copy);
                    break;
                }
            }
        }
        // Relies on chess::index rising with piece value, king last. The strict comparison keeps
        // the first of two equal pieces in the order attackers lists them.
        if (!exposed && (!best || chess::index(attacker.kind) < chess::index(best->kind)))
            best = attacker;
    }
    return best;
}

} // namespace

double pieceValue(PieceKind kind) {
    // Indexed by chess::index, so the entries must keep the order of PieceKind.
    static constexpr double values[] = {100, 320, 330, 500, 900, 10000};
    return values[chess::index(kind)];
}

double balance(const chess::Position& position, Color colour) {
    double total = 0;
    for (const chess::Piece& piece : position.pieces()) {
        if (piece.kind != PieceKind::king)
            total += piece.color == colour ? pieceValue(piece.kind) : -pieceValue(piece.kind);
    }
    return total;
}

double staticExchange(chess::Square square, const chess::Position& position, Color capturing) {
    BoardMap map = boardMap(position);
    const auto target = map[square];
    if (!target || target->color == capturing || target->kind == PieceKind::king)
        return 0;
    // gain[k] is the running balance for the side making capture k, counted from 0, if the
    // exchange stopped there. Each new entry is the value of the piece now standing on the square
    // minus the previous entry.
    std::vector<double> gain{pieceValue(target->kind)};
    map[square].reset();
    Color side = capturing;
    auto attacker = leastValuableAttacker(square, side, map);
    if (!attacker)
        return 0;
    // Every capture is played out before the values are folded back.
    while (attacker) {
        gain.push_back(pieceValue(attacker->kind) - gain.back());
        map[attacker->square].reset();
        side = chess::opposite(side);
        attacker = leastValuableAttacker(square, side, map);
    }
    const std::size_t captures = gain.size() - 1;
    // The last entry assumes a recapture that never came, so folding starts one before it. A pawn
    // takes a knight and is retaken by a pawn: gain is 320, -220, 320, and gain[0] becomes
    // -max(-320, -220) = 220. The first capture is forced, so a rook taking a pawn guarded by a
    // pawn gives -400. After a single capture the loop does not run.
    for (std::size_t k = captures - 1; k >= 1; --k)
        gain[k - 1] = -std::max(-gain[k - 1], gain[k]);
    return gain[0];
}

double captureValue(const chess::Move& move, const chess::Position& before) {
    if (const auto taken = before.pieceAt(move.to))
        return pieceValue(taken->kind);
    const auto mover = before.pieceAt(move.from);
    if (mover && mover->kind == PieceKind::pawn && chess::fileOf(move.from) != chess::fileOf(move.to))
        return 100;
    return 0;
}

double maxThreat(const chess::Position& position, Color colour) {
    // Starting empty rather than at 0 lets a losing exchange be the answer when nothing better
    // exists: a lone pawn guarded by its king and attacked by a rook gives -400. An enemy piece
    // that cannot be taken contributes 0.
    std::optional<double> best;
    for (const chess::Piece& piece : position.pieces(chess::opposite(colour))) {
        if (piece.kind == PieceKind::king)
            continue;
        const double gain = staticExchange(piece.square, position, colour);
        if (!best || gain > *best)
            best = gain;
    }
    return best.value_or(0);
}

double nonPawnMaterial(const chess::Position& position) {
    double total = 0;
    for (const chess::Piece& piece : position.pieces()) {
        if (piece.kind != PieceKind::pawn && piece.kind != PieceKind::king)
            total += pieceValue(piece.kind);
    }
    return total;
}

double sacrifice(const chess::Move& move, const chess::Position& before, const chess::Position& after) {
    const auto mover = before.pieceAt(move.from);
    // Without a piece on the start square, the side to move after the move stands in for the
    // opponent.
    const Color opponent = mover ? chess::opposite(mover->color) : after.sideToMove();
    // Positive when the mover gives up material: a rook takes a knight and is lost to a pawn, 500
    // - 320 = 180. A knight taking an unguarded pawn gives -100.
    return staticExchange(move.to, after, opponent) - captureValue(move, before);
}

} // namespace corvane::Material
