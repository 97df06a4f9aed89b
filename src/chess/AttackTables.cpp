#include "chess/AttackTables.h"

#include <vector>

namespace corvane::chess {

namespace tables {
std::array<std::array<Bitboard, 64>, 2> pawn;
std::array<Bitboard, 64> knight;
std::array<Bitboard, 64> king;
std::array<Magic, 64> bishopMagic;
std::array<Magic, 64> rookMagic;
std::array<std::array<Bitboard, 64>, 64> between;
std::array<std::array<Bitboard, 64>, 64> line;
} // namespace tables

namespace {

constexpr int rookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int bishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

Bitboard slide(Square s, Bitboard occupied, const int (&dirs)[4][2])
{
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

Bitboard leaper(Square s, std::initializer_list<std::pair<int, int>> steps)
{
    Bitboard result = 0;
    for (auto [df, dr] : steps) {
        const int f = fileOf(s) + df, r = rankOf(s) + dr;
        if (f >= 0 && f < 8 && r >= 0 && r < 8)
            result |= bit(makeSquare(f, r));
    }
    return result;
}

// Deterministic, so start-up time and table layout never vary.
struct Prng {
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ULL;
    }
    std::uint64_t sparse() { return next() & next() & next(); }
};

constexpr Bitboard rank1 = 0xffULL, rank8 = rank1 << 56;
constexpr Bitboard fileA = 0x0101010101010101ULL, fileH = fileA << 7;

void initMagics(std::array<tables::Magic, 64>& magics, std::vector<Bitboard>& storage,
                const int (&dirs)[4][2])
{
    // Seeds per rank known to find magics quickly.
    constexpr std::uint64_t seeds[8] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};
    std::vector<Bitboard> occupancy(4096), reference(4096);
    std::vector<int> epoch(4096, 0);
    int attempt = 0;
    std::size_t offset = 0;
    std::vector<std::size_t> offsets(64);

    for (Square s = 0; s < 64; ++s) {
        const Bitboard edges = ((rank1 | rank8) & ~(rankOf(s) == 0 ? rank1 : rankOf(s) == 7 ? rank8 : 0)) |
                               ((fileA | fileH) & ~(fileOf(s) == 0 ? fileA : fileOf(s) == 7 ? fileH : 0));
        tables::Magic& m = magics[s];
        m.mask = slide(s, 0, dirs) & ~edges;
        m.shift = 64 - popCount(m.mask);

        // Every subset of the mask (carry-rippler), with its true attacks.
        int size = 0;
        Bitboard b = 0;
        do {
            occupancy[size] = b;
            reference[size] = slide(s, b, dirs);
            ++size;
            b = (b - m.mask) & m.mask;
        } while (b);

        offsets[s] = offset;
        storage.resize(offset + size);
        Bitboard* table = storage.data() + offset;
        Prng rng{seeds[rankOf(s)]};
        for (int i = 0; i < size;) {
            do
                m.magic = rng.sparse();
            while (popCount((m.magic * m.mask) >> 56) < 6);
            ++attempt;
            for (i = 0; i < size; ++i) {
                const unsigned slot = m.slot(occupancy[i]);
                if (epoch[slot] < attempt) {
                    epoch[slot] = attempt;
                    table[slot] = reference[i];
                } else if (table[slot] != reference[i]) {
                    break;
                }
            }
        }
        offset += size;
        std::fill(epoch.begin(), epoch.end(), 0);
        attempt = 0;
    }
    // Pointers only once the storage no longer moves.
    for (Square s = 0; s < 64; ++s)
        magics[s].attacks = storage.data() + offsets[s];
}

std::vector<Bitboard> bishopStorage;
std::vector<Bitboard> rookStorage;

struct Init {
    Init()
    {
        for (Square s = 0; s < 64; ++s) {
            tables::knight[s] = leaper(s, {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}});
            tables::king[s] = leaper(s, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}});
            tables::pawn[0][s] = leaper(s, {{-1, 1}, {1, 1}});
            tables::pawn[1][s] = leaper(s, {{-1, -1}, {1, -1}});
        }
        bishopStorage.reserve(5248);
        rookStorage.reserve(102400);
        initMagics(tables::bishopMagic, bishopStorage, bishopDirs);
        initMagics(tables::rookMagic, rookStorage, rookDirs);
        for (Square a = 0; a < 64; ++a) {
            for (Square b = 0; b < 64; ++b) {
                tables::between[a][b] = 0;
                tables::line[a][b] = 0;
                if (a == b)
                    continue;
                for (const auto* dirs : {&rookDirs, &bishopDirs}) {
                    if (slide(a, 0, *dirs) & bit(b)) {
                        tables::line[a][b] = (slide(a, 0, *dirs) & slide(b, 0, *dirs)) | bit(a) | bit(b);
                        tables::between[a][b] = slide(a, bit(b), *dirs) & slide(b, bit(a), *dirs);
                    }
                }
            }
        }
    }
};

// Before every default-priority static initialiser of the program.
__attribute__((init_priority(101))) Init init;

} // namespace

Bitboard pieceAttacks(Color c, PieceKind k, Square s, Bitboard occupied)
{
    switch (k) {
    case PieceKind::pawn: return pawnAttacks(c, s);
    case PieceKind::knight: return knightAttacks(s);
    case PieceKind::bishop: return bishopAttacks(s, occupied);
    case PieceKind::rook: return rookAttacks(s, occupied);
    case PieceKind::queen: return queenAttacks(s, occupied);
    case PieceKind::king: return kingAttacks(s);
    }
    return 0;
}

} // namespace corvane::chess
