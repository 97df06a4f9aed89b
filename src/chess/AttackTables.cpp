/*
 * Computes the attack tables at compile time and offers one run-time lookup that picks a table by
 * piece kind. The walkers slide and leaper give the true sets. Leaper and line tables store them
 * per square, while slider sets go into one flat array per direction set, reached through a Magic
 * for each square. sliderAttacks fills that array and magics hands out pointers into it, so both
 * must visit the squares in the same order with the same block sizes.
 */
#include "chess/AttackTables.h"

#include <cstddef>
#include <utility>

namespace corvane::chess {

namespace {

constexpr int rookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int bishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Walks each ray until the board ends or a piece blocks it. The blocker's square is included
// whatever its colour, and s itself is not: a rook on a1 with a piece on a3 gets a2, a3 and b1 to
// h1.
constexpr Bitboard slide(Square s, Bitboard occupied, const int (&dirs)[4][2]) {
    Bitboard result = 0;
    for (const auto& d : dirs) {
        int f = fileOf(s) + d[0], r = rankOf(s) + d[1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            const Square t = makeSquare(f, r);
            result |= bit(t);
            if (occupied & bit(t))
                break;
            f += d[0];
            r += d[1];
        }
    }
    return result;
}

// File and rank are tested apart, since a step over the edge could still make a valid square
// number: a knight on h1 (7) going one file right and two ranks up would give 7 + 1 + 16 = 24,
// which is a4.
template <std::size_t N> constexpr Bitboard leaper(Square s, const std::pair<int, int> (&steps)[N]) {
    Bitboard result = 0;
    for (auto [df, dr] : steps) {
        const int f = fileOf(s) + df, r = rankOf(s) + dr;
        if (f >= 0 && f < 8 && r >= 0 && r < 8)
            result |= bit(makeSquare(f, r));
    }
    return result;
}

// Magic multipliers found once by a sparse random search (no two occupancies
// with different attacks share a slot); the perft tests guard them.
constexpr Bitboard bishopMagics[64] = {
    0x40106000a1160020ULL, 0x0020010250810120ULL, 0x2010010220280081ULL, 0x002806004050c040ULL,
    0x0002021018000000ULL, 0x2001112010000400ULL, 0x0881010120218080ULL, 0x1030820110010500ULL,
    0x0000120222042400ULL, 0x2000020404040044ULL, 0x8000480094208000ULL, 0x0003422a02000001ULL,
    0x000a220210100040ULL, 0x8004820202226000ULL, 0x0018234854100800ULL, 0x0100004042101040ULL,
    0x0004001004082820ULL, 0x0010000810010048ULL, 0x1014004208081300ULL, 0x2080818802044202ULL,
    0x0040880c00a00100ULL, 0x0080400200522010ULL, 0x0001000188180b04ULL, 0x0080249202020204ULL,
    0x1004400004100410ULL, 0x00013100a0022206ULL, 0x2148500001040080ULL, 0x4241080011004300ULL,
    0x4020848004002000ULL, 0x10101380d1004100ULL, 0x0008004422020284ULL, 0x01010a1041008080ULL,
    0x0808080400082121ULL, 0x0808080400082121ULL, 0x0091128200100c00ULL, 0x0202200802010104ULL,
    0x8c0a020200440085ULL, 0x01a0008080b10040ULL, 0x0889520080122800ULL, 0x100902022202010aULL,
    0x04081a0816002000ULL, 0x0000681208005000ULL, 0x8170840041008802ULL, 0x0a00004200810805ULL,
    0x0830404408210100ULL, 0x2602208106006102ULL, 0x1048300680802628ULL, 0x2602208106006102ULL,
    0x0602010120110040ULL, 0x0941010801043000ULL, 0x000040440a210428ULL, 0x0008240020880021ULL,
    0x0400002012048200ULL, 0x00ac102001210220ULL, 0x0220021002009900ULL, 0x84440c080a013080ULL,
    0x0001008044200440ULL, 0x0004c04410841000ULL, 0x2000500104011130ULL, 0x1a0c010011c20229ULL,
    0x0044800112202200ULL, 0x0434804908100424ULL, 0x0300404822c08200ULL, 0x48081010008a2a80ULL,
};
// Indexed by square, like bishopMagics. Both sets fit only the masks of relevantMask and the
// shifts derived from them, so changing those or the square numbering calls for new multipliers.
constexpr Bitboard rookMagics[64] = {
    0x0a80004000801220ULL, 0x8040004010002008ULL, 0x2080200010008008ULL, 0x1100100008210004ULL,
    0xc200209084020008ULL, 0x2100010004000208ULL, 0x0400081000822421ULL, 0x0200010422048844ULL,
    0x0800800080400024ULL, 0x0001402000401000ULL, 0x3000801000802001ULL, 0x4400800800100083ULL,
    0x0904802402480080ULL, 0x4040800400020080ULL, 0x0018808042000100ULL, 0x4040800080004100ULL,
    0x0040048001458024ULL, 0x00a0004000205000ULL, 0x3100808010002000ULL, 0x4825010010000820ULL,
    0x5004808008000401ULL, 0x2024818004000a00ULL, 0x0005808002000100ULL, 0x2100060004806104ULL,
    0x0080400880008421ULL, 0x4062220600410280ULL, 0x010a004a00108022ULL, 0x0000100080080080ULL,
    0x0021000500080010ULL, 0x0044000202001008ULL, 0x0000100400080102ULL, 0xc020128200040545ULL,
    0x0080002000400040ULL, 0x0000804000802004ULL, 0x0000120022004080ULL, 0x010a386103001001ULL,
    0x9010080080800400ULL, 0x8440020080800400ULL, 0x0004228824001001ULL, 0x000000490a000084ULL,
    0x0080002000504000ULL, 0x200020005000c000ULL, 0x0012088020420010ULL, 0x0010010080080800ULL,
    0x0085001008010004ULL, 0x0002000204008080ULL, 0x0040413002040008ULL, 0x0000304081020004ULL,
    0x0080204000800080ULL, 0x3008804000290100ULL, 0x1010100080200080ULL, 0x2008100208028080ULL,
    0x5000850800910100ULL, 0x8402019004680200ULL, 0x0120911028020400ULL, 0x0000008044010200ULL,
    0x0020850200244012ULL, 0x0020850200244012ULL, 0x0000102001040841ULL, 0x140900040a100021ULL,
    0x000200282410a102ULL, 0x000200282410a102ULL, 0x000200282410a102ULL, 0x4048240043802106ULL,
};

constexpr Bitboard rank1 = 0xffULL, rank8 = rank1 << 56;
constexpr Bitboard fileA = 0x0101010101010101ULL, fileH = fileA << 7;

// The squares whose occupancy can change a slider's attacks. The last square of a ray is left out,
// as it is reached whether or not a piece stands there. An edge the slider itself stands on is
// kept, because it moves along it: a rook on a1 gets a2 to a7 and b1 to g1, 12 bits.
constexpr Bitboard relevantMask(Square s, const int (&dirs)[4][2]) {
    const Bitboard edges = ((rank1 | rank8) & ~(rankOf(s) == 0   ? rank1
                                                : rankOf(s) == 7 ? rank8
                                                                 : 0)) |
                           ((fileA | fileH) & ~(fileOf(s) == 0   ? fileA
                                                : fileOf(s) == 7 ? fileH
                                                                 : 0));
    return slide(s, 0, dirs) & ~edges;
}

// Each square gets a block of two to the power of its mask bits. For rooks that is 4 corners of
// 4096, 24 other edge squares of 2048 and 36 inner squares of 1024, so 102400 entries.
constexpr std::size_t storageSize(const int (&dirs)[4][2]) {
    std::size_t size = 0;
    for (Square s = 0; s < 64; ++s)
        size += std::size_t{1} << popCount(relevantMask(s, dirs));
    return size;
}

// Every subset of each mask (carry-rippler) gets its true attacks in its slot.
template <std::size_t Size>
constexpr std::array<Bitboard, Size> sliderAttacks(const int (&dirs)[4][2],
                                                   const Bitboard (&multipliers)[64]) {
    std::array<Bitboard, Size> storage{};
    std::size_t offset = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard mask = relevantMask(s, dirs);
        // The attacks pointer can be null here because slot does not read it. No mask is empty (a
        // bishop's has at least 5 bits), so the shift stays below 64, where shifting a 64-bit
        // value would be undefined.
        const tables::Magic m{mask, multipliers[s], nullptr, unsigned(64 - popCount(mask))};
        Bitboard b = 0;
        // The test comes last because b is 0 both at the start and after the full mask. With a
        // mask of 101 in binary, b runs 000, 001, 100, 101 and back to 000.
        do {
            storage[offset + m.slot(b)] = slide(s, b, dirs);
            b = (b - mask) & mask;
        } while (b);
        offset += std::size_t{1} << popCount(mask);
    }
    return storage;
}

// Repeats the offsets of sliderAttacks, so storage must be the array built from the same
// directions and multipliers.
constexpr std::array<tables::Magic, 64> magics(const int (&dirs)[4][2], const Bitboard (&multipliers)[64],
                                               const Bitboard* storage) {
    std::array<tables::Magic, 64> result{};
    std::size_t offset = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard mask = relevantMask(s, dirs);
        result[s] = {mask, multipliers[s], storage + offset, unsigned(64 - popCount(mask))};
        offset += std::size_t{1} << popCount(mask);
    }
    return result;
}

constexpr std::pair<int, int> knightSteps[] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                               {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr std::pair<int, int> kingSteps[] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                             {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr std::pair<int, int> whitePawnSteps[] = {{-1, 1}, {1, 1}};
constexpr std::pair<int, int> blackPawnSteps[] = {{-1, -1}, {1, -1}};

template <std::size_t N>
constexpr std::array<Bitboard, 64> leaperTable(const std::pair<int, int> (&steps)[N]) {
    std::array<Bitboard, 64> table{};
    for (Square s = 0; s < 64; ++s)
        table[s] = leaper(s, steps);
    return table;
}

// between when `strictly`, else the whole line.
constexpr std::array<std::array<Bitboard, 64>, 64> lineTable(bool strictly) {
    std::array<std::array<Bitboard, 64>, 64> table{};
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            if (a == b)
                continue;
            for (const auto* dirs : {&rookDirs, &bishopDirs}) {
                // On an empty board a slider on a reaches b only when the two are aligned, and
                // then for just one direction set. Unaligned pairs keep their zero entry.
                if (slide(a, 0, *dirs) & bit(b)) {
                    // For a1 and d1 the blocked slides cover b1 to d1 and a1 to c1, which share b1
                    // and c1. Unblocked slides share the rest of the rank but neither starting
                    // square, so both are added back.
                    table[a][b] = strictly ? slide(a, bit(b), *dirs) & slide(b, bit(a), *dirs)
                                           : (slide(a, 0, *dirs) & slide(b, 0, *dirs)) | bit(a) | bit(b);
                }
            }
        }
    }
    return table;
}

// These arrays need static storage, as the Magic tables below keep pointers into them.
constexpr auto bishopStorage = sliderAttacks<storageSize(bishopDirs)>(bishopDirs, bishopMagics);
constexpr auto rookStorage = sliderAttacks<storageSize(rookDirs)>(rookDirs, rookMagics);

} // namespace

namespace tables {
// The header's extern declarations give these constexpr tables external linkage; without them each
// would be private to this source. White must stay first, to agree with index(c) in pawnAttacks.
constexpr std::array<std::array<Bitboard, 64>, 2> pawn = {leaperTable(whitePawnSteps),
                                                          leaperTable(blackPawnSteps)};
constexpr std::array<Bitboard, 64> knight = leaperTable(knightSteps);
constexpr std::array<Bitboard, 64> king = leaperTable(kingSteps);
constexpr std::array<Magic, 64> bishopMagic = magics(bishopDirs, bishopMagics, bishopStorage.data());
constexpr std::array<Magic, 64> rookMagic = magics(rookDirs, rookMagics, rookStorage.data());
constexpr std::array<std::array<Bitboard, 64>, 64> between = lineTable(true);
constexpr std::array<std::array<Bitboard, 64>, 64> line = lineTable(false);

} // namespace tables

// Only pawns depend on the colour, and only sliders on the occupancy.
Bitboard pieceAttacks(Color c, PieceKind k, Square s, Bitboard occupied) {
    switch (k) {
    case PieceKind::pawn:
        return pawnAttacks(c, s);
    case PieceKind::knight:
        return knightAttacks(s);
    case PieceKind::bishop:
        return bishopAttacks(s, occupied);
    case PieceKind::rook:
        return rookAttacks(s, occupied);
    case PieceKind::queen:
        return queenAttacks(s, occupied);
    case PieceKind::king:
        return kingAttacks(s);
    }
    return 0;
}

} // namespace corvane::chess
