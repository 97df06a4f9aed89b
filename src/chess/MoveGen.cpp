/*
 * Generates legal moves directly, with no make-and-test pass: checks and pins are worked out first
 * and then limit where each piece may go. The generator is a template over the side to move and
 * over a sink, which either stores moves (Collect) or adds up their number (Count). The public
 * functions are thin wrappers that choose the sink. perft stores moves at the inner plies and only
 * counts them at the last one. Both sinks must treat each call alike, or counts and lists would
 * disagree.
 */
#include "chess/MoveGen.h"

#include "chess/AttackTables.h"
#include "chess/PositionAccess.h"

#include <algorithm>

namespace corvane::chess {

namespace {

using K = PieceKind;

constexpr Bitboard fileA = 0x0101010101010101ULL;
constexpr Bitboard fileH = fileA << 7;
constexpr Bitboard rank1 = 0xffULL;

constexpr Bitboard rankBits(int r) {
    return rank1 << (8 * r);
}

// Moves are either collected or only counted; one generator serves both.
struct Collect {
    MoveList& list;
    // Applied as moves are stored, so a narrowed list keeps the generator's order; the generating
    // work itself is not reduced.
    Bitboard only = ~Bitboard{0}; // destinations wanted

    void add(Square from, Bitboard targets) {
        targets &= only;
        for (; targets; targets &= targets - 1)
            list.push(Move(from, std::countr_zero(targets)));
    }
    void addPromotions(Square from, Bitboard targets) {
        for (targets &= only; targets; targets &= targets - 1) {
            const Square to = std::countr_zero(targets);
            list.push(Move(from, to, K::queen));
            list.push(Move(from, to, K::rook));
            list.push(Move(from, to, K::bishop));
            list.push(Move(from, to, K::knight));
        }
    }
    // Pawn moves by shift: from = to - shift.
    void addPawns(Bitboard targets, int shift) {
        for (targets &= only; targets; targets &= targets - 1) {
            const Square to = std::countr_zero(targets);
            // With a shift of 16, e4 (28) comes from e2 (12); Black's shifts are negative, so
            // there the origin is the higher number.
            list.push(Move(to - shift, to));
        }
    }
    void addPawnPromotions(Bitboard targets, int shift) {
        for (targets &= only; targets; targets &= targets - 1) {
            const Square to = std::countr_zero(targets);
            addPromotions(to - shift, bit(to));
        }
    }
};

// Hardware selects the popcount instruction when inlined into a function
// built for it (see countMoves), else the portable form.
template <bool Hardware> struct Count {
    std::uint64_t n = 0;
    [[gnu::always_inline]] static int bits(Bitboard b) {
        if constexpr (Hardware)
            return __builtin_popcountll(b);
        else
            return popCount(b);
    }
    [[gnu::always_inline]] void add(Square, Bitboard targets) { n += bits(targets); }
    // Four per square, to match the four moves that Collect stores.
    [[gnu::always_inline]] void addPromotions(Square, Bitboard targets) { n += 4 * bits(targets); }
    [[gnu::always_inline]] void addPawns(Bitboard targets, int) { n += bits(targets); }
    [[gnu::always_inline]] void addPawnPromotions(Bitboard targets, int) { n += 4 * bits(targets); }
};

// Shifting by a negative amount is undefined, so Black's pawn moves turn into right shifts.
constexpr Bitboard shiftBy(Bitboard b, int shift) {
    return shift > 0 ? b << shift : b >> -shift;
}

inline Bitboard attackersOf(const Position& p, Square s, Color by, Bitboard occupied) {
    // Pawn attacks are looked up from `s` with the other colour: a white pawn attacks e4 from d3
    // or f3, the squares a black pawn on e4 would attack.
    return (pawnAttacks(opposite(by), s) & p.bitboard(by, K::pawn)) |
           (knightAttacks(s) & p.bitboard(by, K::knight)) | (kingAttacks(s) & p.bitboard(by, K::king)) |
           (bishopAttacks(s, occupied) & (p.bitboard(by, K::bishop) | p.bitboard(by, K::queen))) |
           (rookAttacks(s, occupied) & (p.bitboard(by, K::rook) | p.bitboard(by, K::queen)));
}

// The yes-or-no form of attackersOf. It stops at the first hit and tries the occupancy-free
// look-ups before the sliders.
inline bool attacked(const Position& p, Square s, Color by, Bitboard occupied) {
    if ((knightAttacks(s) & p.bitboard(by, K::knight)) ||
        (pawnAttacks(opposite(by), s) & p.bitboard(by, K::pawn)) ||
        (kingAttacks(s) & p.bitboard(by, K::king)))
        return true;
    const Bitboard queens = p.bitboard(by, K::queen);
    return (bishopAttacks(s, occupied) & (p.bitboard(by, K::bishop) | queens)) ||
           (rookAttacks(s, occupied) & (p.bitboard(by, K::rook) | queens));
}

// The colour is a template argument, so directions and ranks are compile-time constants. The side
// to move must have a king: countr_zero of an empty set gives 64, which is no square.
template <Color Us, class Sink> [[gnu::always_inline]] inline void generate(const Position& p, Sink& sink) {
    constexpr Color Them = opposite(Us);
    constexpr int up = Us == Color::white ? 8 : -8;
    constexpr Bitboard promotionRank = rankBits(Us == Color::white ? 7 : 0);
    constexpr Bitboard doubleRank = rankBits(Us == Color::white ? 2 : 5); // after one step

    const Bitboard occ = p.occupied();
    const Bitboard own = p.occupied(Us);
    const Bitboard enemy = p.occupied(Them);
    const Square ksq = std::countr_zero(p.bitboard(Us, K::king));
    const Bitboard checkers = attackersOf(p, ksq, Them, occ);

    // King: its destination must be safe once the king has left its square,
    // so sliders see through the square it vacates.
    {
        const Bitboard occNoKing = occ ^ bit(ksq);
        // An enemy piece on `to` needs no masking when the king takes it, since a piece does not
        // attack its own square. A defended piece is still refused.
        Bitboard safe = 0;
        for (Bitboard t = kingAttacks(ksq) & ~own; t; t &= t - 1) {
            const Square to = std::countr_zero(t);
            if (!attacked(p, to, Them, occNoKing))
                safe |= bit(to);
        }
        sink.add(ksq, safe);
    }
    // Clearing the lowest bit leaves something only when there are two checkers. No other piece
    // can answer both, so the king's moves are the whole list.
    if (checkers & (checkers - 1))
        return;

    // Against a single check a piece must capture the checker or step between: with the king on e1
    // and a rook on e8 the mask is e2 to e8.
    const Bitboard checkMask =
        checkers ? betweenSquares(ksq, std::countr_zero(checkers)) | checkers : ~Bitboard{0};
    const Bitboard targetMask = ~own & checkMask;

    const Bitboard theirQueens = p.bitboard(Them, K::queen);
    const Bitboard theirDiagonal = p.bitboard(Them, K::bishop) | theirQueens;
    const Bitboard theirStraight = p.bitboard(Them, K::rook) | theirQueens;
    Bitboard pinned = 0;
    // Slider attacks on an empty board find every enemy slider lined up with the king, whatever
    // stands between. Exactly one blocker means a pin, and it counts only if it is ours; no
    // blocker means the slider is already giving check.
    for (Bitboard snipers = (bishopAttacks(ksq, 0) & theirDiagonal) | (rookAttacks(ksq, 0) & theirStraight);
         snipers; snipers &= snipers - 1) {
        const Bitboard blockers = betweenSquares(ksq, std::countr_zero(snipers)) & occ;
        if (blockers && !(blockers & (blockers - 1)))
            pinned |= blockers & own;
    }

    // Knights: a pinned knight never moves.
    for (Bitboard b = p.bitboard(Us, K::knight) & ~pinned; b; b &= b - 1) {
        const Square from = std::countr_zero(b);
        sink.add(from, knightAttacks(from) & targetMask);
    }
    const Bitboard ourQueens = p.bitboard(Us, K::queen);
    // Queens pass through this loop and the next, once for diagonals and once for straight lines;
    // the two sets never overlap, so no move comes twice.
    for (Bitboard b = p.bitboard(Us, K::bishop) | ourQueens; b; b &= b - 1) {
        const Square from = std::countr_zero(b);
        Bitboard t = bishopAttacks(from, occ) & targetMask;
        // A pinned slider may still move along the pin, up to capturing the pinning piece.
        if (pinned & bit(from))
            t &= lineThrough(ksq, from);
        sink.add(from, t);
    }
    for (Bitboard b = p.bitboard(Us, K::rook) | ourQueens; b; b &= b - 1) {
        const Square from = std::countr_zero(b);
        Bitboard t = rookAttacks(from, occ) & targetMask;
        if (pinned & bit(from))
            t &= lineThrough(ksq, from);
        sink.add(from, t);
    }

    // Pawns off pins move as a set; pinned ones one by one along their pin.
    const Bitboard pawns = p.bitboard(Us, K::pawn);
    const Bitboard empty = ~occ;
    {
        const Bitboard free = pawns & ~pinned;
        const Bitboard single = shiftBy(free, up) & empty;
        // Built from `single` before the check mask is applied: with the king on a4 and a rook on
        // h4, e2e4 blocks the check although e2e3 does not.
        const Bitboard twice = shiftBy(single & doubleRank, up) & empty & checkMask;
        const Bitboard pushes = single & checkMask;
        constexpr int upLeft = up - 1, upRight = up + 1;
        // Pawns on the edge file are dropped first, or the shift would wrap round the board: a2
        // (8) plus 7 is 15, which is h2.
        const Bitboard left = shiftBy(free & ~fileA, upLeft) & enemy & checkMask;
        const Bitboard right = shiftBy(free & ~fileH, upRight) & enemy & checkMask;
        sink.addPawns(pushes & ~promotionRank, up);
        sink.addPawns(twice, 2 * up);
        sink.addPawns(left & ~promotionRank, upLeft);
        sink.addPawns(right & ~promotionRank, upRight);
        sink.addPawnPromotions(pushes & promotionRank, up);
        sink.addPawnPromotions(left & promotionRank, upLeft);
        sink.addPawnPromotions(right & promotionRank, upRight);
    }
    for (Bitboard b = pawns & pinned; b; b &= b - 1) {
        const Square from = std::countr_zero(b);
        // The pin line does the sorting: a pawn pinned along its file keeps its pushes, one pinned
        // on a diagonal can at most capture along it, and one pinned along a rank has no move
        // here.
        const Bitboard pin = lineThrough(ksq, from);
        Bitboard t = pawnAttacks(Us, from) & enemy;
        const Bitboard one = shiftBy(bit(from), up) & empty;
        t |= one | (shiftBy(one & doubleRank, up) & empty);
        t &= pin & checkMask;
        sink.add(from, t & ~promotionRank);
        sink.addPromotions(from, t & promotionRank);
    }

    // En passant: both pawns leave the capturer's rank, so test the king directly.
    const Square ep = p.enPassantTarget();
    if (ep != noSquare) {
        const Square victim = ep - up;
        for (Bitboard b = pawnAttacks(Them, ep) & pawns; b; b &= b - 1) {
            const Square from = std::countr_zero(b);
            // The pin scan misses the case of king a5, pawns d5 and e5 and rook h5, because two
            // blockers stand between. Here the board after the capture is tested instead, and that
            // also covers existing checks, so the check mask is not needed.
            const Bitboard after = (occ ^ bit(from) ^ bit(victim)) | bit(ep);
            const bool exposed = (bishopAttacks(ksq, after) & theirDiagonal) ||
                                 (rookAttacks(ksq, after) & theirStraight) ||
                                 (knightAttacks(ksq) & p.bitboard(Them, K::knight)) ||
                                 (pawnAttacks(Us, ksq) & p.bitboard(Them, K::pawn) & ~bit(victim));
            if (!exposed)
                sink.add(from, bit(ep));
        }
    }

    // Castling: rights imply king and rook at home (the FEN reader sees to it).
    if (!checkers) {
        constexpr Square home = Us == Color::white ? 4 : 60;
        constexpr int kingSide = Us == Color::white ? whiteKingSide : blackKingSide;
        constexpr int queenSide = Us == Color::white ? whiteQueenSide : blackQueenSide;
        const int rights = p.castlingRights();
        // The king may neither cross nor land on an attacked square.
        if ((rights & kingSide) && !(occ & (bit(home + 1) | bit(home + 2))) &&
            !attacked(p, home + 1, Them, occ) && !attacked(p, home + 2, Them, occ))
            sink.add(home, bit(home + 2));
        // The square next to the rook (b1 or b8) must be empty but may be attacked, since the king
        // does not cross it.
        if ((rights & queenSide) && !(occ & (bit(home - 1) | bit(home - 2) | bit(home - 3))) &&
            !attacked(p, home - 1, Them, occ) && !attacked(p, home - 2, Them, occ))
            sink.add(home, bit(home - 2));
    }
}

template <class Sink> [[gnu::always_inline]] inline void generateAll(const Position& p, Sink& sink) {
    if (p.sideToMove() == Color::white)
        generate<Color::white>(p, sink);
    else
        generate<Color::black>(p, sink);
}

// generateAll is always inlined, so this wrapper gives the list-making callers one shared copy.
void collectMoves(const Position& p, Collect& collect) {
    generateAll(p, collect);
}

std::uint64_t countPortable(const Position& p) {
    Count<false> c;
    generateAll(p, c);
    return c.n;
}

// Counting is mostly popcounts; the instruction is several times faster than
// the portable form, so use it wherever the processor has it.
__attribute__((target("popcnt"))) std::uint64_t countHardware(const Position& p) {
    Count<true> c;
    generateAll(p, c);
    return c.n;
}

// Chosen before any default-priority static initialiser can count moves.
struct CounterChoice {
    std::uint64_t (*count)(const Position&);
    // The explicit init call is required because this constructor can run before the runtime has
    // filled in its processor data.
    CounterChoice() {
        __builtin_cpu_init();
        count = __builtin_cpu_supports("popcnt") ? countHardware : countPortable;
    }
};
__attribute__((init_priority(101))) const CounterChoice counter;

inline std::uint64_t countMoves(const Position& p) {
    return counter.count(p);
}

// `depth` must be at least 1; from 0 it would step past the stopping case. perft sees to that.
std::uint64_t perftRecursive(const Position& p, int depth) {
    if (depth == 1)
        return countMoves(p);
    MoveList list;
    Collect collect{list};
    collectMoves(p, collect);
    std::uint64_t nodes = 0;
    for (Move m : list)
        nodes += perftRecursive(PositionAccess::after(p, m), depth - 1);
    return nodes;
}

} // namespace

// Compares the promotion too, so a bare e7e8 does not match the four promoting moves.
bool MoveList::contains(Move m) const {
    return std::find(begin(), end(), m) != end();
}

MoveList legalMoves(const Position& position) {
    MoveList list;
    Collect collect{list};
    collectMoves(position, collect);
    return list;
}

MoveList legalMovesTo(const Position& position, Square to) {
    MoveList list;
    Collect collect{list, bit(to)};
    collectMoves(position, collect);
    return list;
}

// The limit caps the result but does not stop the count early. A negative limit is raised to 0
// first, as -1 cast to unsigned would be a huge number and lift the cap.
int legalMoveCount(const Position& position, int limit) {
    return static_cast<int>(
        std::min<std::uint64_t>(countMoves(position), static_cast<std::uint64_t>(std::max(limit, 0))));
}

SquareSet legalDestinations(const Position& position, Square from) {
    SquareSet result;
    if (!isSquare(from))
        return result;
    for (Move m : legalMoves(position))
        if (m.from == from)
            result.insert(m.to);
    return result;
}

std::uint64_t perft(const Position& position, int depth) {
    // At depth 0 the position itself is the single leaf.
    if (depth <= 0)
        return 1;
    return perftRecursive(position, depth);
}

} // namespace corvane::chess
