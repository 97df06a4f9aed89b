/*
 * Turns FEN text into a Position at two levels of strictness. parseFen takes the fields that
 * readFenFields has split and checked for form, sets up the board, refuses positions that break
 * its rules, and then drops castling rights and en-passant squares the board does not support.
 * readFenForKey has a looser reader of its own and applies none of those board checks. Failure
 * leaves the returned optional empty, and the first failed test decides the error.
 */
#include "chess/Fen.h"

#include "chess/Attacks.h"
#include "chess/PositionAccess.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace corvane::chess {

std::string fenErrorText(FenError error) {
    switch (error) {
    case FenError::empty:
        return "La position FEN est vide.";
    case FenError::badPlacement:
        return "La disposition des pièces de la position FEN est invalide.";
    case FenError::badSideToMove:
        return "Le trait de la position FEN est invalide (« w » ou « b » attendu).";
    case FenError::badCastling:
        return "Les droits de roque de la position FEN sont invalides.";
    case FenError::badEnPassant:
        return "La case de prise en passant de la position FEN est invalide.";
    case FenError::badClock:
        return "Les compteurs de coups de la position FEN sont invalides.";
    case FenError::tooManyFields:
        return "La position FEN a trop de champs.";
    case FenError::wrongKingCount:
        return "Il faut exactement un roi de chaque couleur.";
    case FenError::pawnOnBackRank:
        return "Un pion ne peut pas se trouver sur la première ou la dernière rangée.";
    case FenError::opponentInCheck:
        return "Le camp qui n'a pas le trait est en échec.";
    case FenError::tooManyPieces:
        return "Un camp ne peut pas avoir plus de 16 pièces.";
    case FenError::tooManyPawns:
        return "Un camp ne peut pas avoir plus de 8 pions.";
    case FenError::tooManyPromotedPieces:
        return "Un camp a plus de pièces promues que de pions manquants.";
    }
    return "Position FEN invalide.";
}

namespace {

// Wider than the separator of readFenForKey, which splits on the space character alone.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Nine digits at most give 999999999, which fits a 32-bit int. from_chars accepts a minus sign,
// hence the test for negative values, and it stops at the first foreign character, so "12x" is
// caught by comparing end with the end of the text.
std::optional<int> readCounter(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

bool holds(const Position& p, Square s, Color c, PieceKind k) {
    return p.bitboard(c, k) & bit(s);
}

// Material no game can reach; beyond it the move generator's bounds no longer hold.
std::optional<FenError> impossibleMaterial(const Position& p) {
    using K = PieceKind;
    for (Color c : {Color::white, Color::black}) {
        if (popCount(p.occupied(c)) > 16)
            return FenError::tooManyPieces;
        const int pawns = popCount(p.bitboard(c, K::pawn));
        if (pawns > 8)
            return FenError::tooManyPawns;
        // Clamped at zero so that a lost piece of one kind does not offset an extra one of
        // another: no queen and three rooks still count as one promotion.
        auto beyond = [&](K kind, int start) { return std::max(0, popCount(p.bitboard(c, kind)) - start); };
        const int promoted =
            beyond(K::queen, 1) + beyond(K::rook, 2) + beyond(K::bishop, 2) + beyond(K::knight, 2);
        // Each extra piece must have cost a pawn. With 6 pawns, two queens and three knights make
        // 2 promotions and pass; with 7 pawns the same pieces are refused. The pawn test above
        // keeps the right side from going negative.
        if (promoted > 8 - pawns)
            return FenError::tooManyPromotedPieces;
    }
    return std::nullopt;
}

} // namespace

FenFieldsResult readFenFields(std::string_view fen) {
    FenFieldsResult result;
    // Returns result with only the error set, since fields is filled in at the very end.
    auto fail = [&](FenError e) {
        result.error = e;
        return result;
    };

    std::array<std::string_view, 7> fields;
    int count = 0;
    for (std::size_t i = 0; i < fen.size();) {
        while (i < fen.size() && isBlank(fen[i]))
            ++i;
        const std::size_t start = i;
        while (i < fen.size() && !isBlank(fen[i]))
            ++i;
        // Trailing blanks leave an empty stretch here, which is not a field.
        if (i > start) {
            if (count == 6)
                return fail(FenError::tooManyFields);
            fields[count++] = fen.substr(start, i - start);
        }
    }
    if (count == 0)
        return fail(FenError::empty);

    FenFields read;
    // FEN lists the ranks from the eighth down, each from the a-file, so reading starts at a8.
    int rank = 7, file = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            // A slash must close a full rank, and none may follow the first rank.
            if (file != 8 || rank == 0)
                return fail(FenError::badPlacement);
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            // Digits add up, so "44" is a full empty rank, while a 5 after four squares makes 9
            // and is refused.
            file += c - '0';
            if (file > 8)
                return fail(FenError::badPlacement);
        } else if (auto piece = parseFenLetter(c)) {
            if (file >= 8)
                return fail(FenError::badPlacement);
            read.board[makeSquare(file, rank)] = piece;
            ++file;
        } else {
            return fail(FenError::badPlacement);
        }
    }
    // The loop checks a rank only at its slash, so the last rank and the number of ranks are
    // checked here.
    if (rank != 0 || file != 8)
        return fail(FenError::badPlacement);

    if (count < 2 || (fields[1] != "w" && fields[1] != "b"))
        return fail(FenError::badSideToMove);
    read.side = fields[1] == "w" ? Color::white : Color::black;

    if (count >= 3 && fields[2] != "-") {
        // Letters may come in any order, and a repeated one sets the same bit again.
        for (char c : fields[2]) {
            switch (c) {
            case 'K':
                read.castling |= whiteKingSide;
                break;
            case 'Q':
                read.castling |= whiteQueenSide;
                break;
            case 'k':
                read.castling |= blackKingSide;
                break;
            case 'q':
                read.castling |= blackQueenSide;
                break;
            default:
                return fail(FenError::badCastling);
            }
        }
    }

    if (count >= 4 && fields[3] != "-") {
        // Any square name passes here; whether a double step could have left it is for parseFen to
        // judge.
        auto s = parseSquare(fields[3]);
        if (!s)
            return fail(FenError::badEnPassant);
        read.enPassant = *s;
    }

    if (count >= 5) {
        auto h = readCounter(fields[4]);
        if (!h)
            return fail(FenError::badClock);
        read.halfmove = *h;
    }
    if (count >= 6) {
        auto f = readCounter(fields[5]);
        if (!f)
            return fail(FenError::badClock);
        read.fullmove = *f == 0 ? 1 : *f;
    }
    result.fields = read;
    return result;
}

FenResult parseFen(std::string_view fen) {
    FenResult result;
    auto fail = [&](FenError e) {
        result.error = e;
        return result;
    };
    const FenFieldsResult read = readFenFields(fen);
    if (!read.fields)
        return fail(read.error);
    const FenFields& fields = *read.fields;

    Position p;
    for (Square s = 0; s < 64; ++s)
        if (const auto& piece = fields.board[s])
            PositionAccess::put(p, piece->first, piece->second, s);
    const Color side = fields.side;
    PositionAccess::setSide(p, side);

    // This comes before the check test below, which needs the one king square of the side not to
    // move.
    if (popCount(p.bitboard(Color::white, PieceKind::king)) != 1 ||
        popCount(p.bitboard(Color::black, PieceKind::king)) != 1)
        return fail(FenError::wrongKingCount);
    if (auto error = impossibleMaterial(p))
        return fail(*error);
    constexpr Bitboard backRanks = 0xff000000000000ffULL;
    if (p.bitboard(PieceKind::pawn) & backRanks)
        return fail(FenError::pawnOnBackRank);
    // If the side to move already attacks the enemy king, the previous move left that king in
    // check.
    if (isAttacked(p, p.kingSquare(opposite(side)), side))
        return fail(FenError::opponentInCheck);

    // Rights without their king and rook at home would let an engine castle
    // through nothing; drop them.
    using K = PieceKind;
    // Home squares by number: a1 is 0, e1 is 4, h1 is 7, a8 is 56, e8 is 60 and h8 is 63. A
    // missing king costs its side both rights, a missing rook only its own: "KQkq" without a rook
    // on h1 becomes "Qkq".
    int rights = fields.castling;
    if (!holds(p, 4, Color::white, K::king))
        rights &= ~(whiteKingSide | whiteQueenSide);
    if (!holds(p, 7, Color::white, K::rook))
        rights &= ~whiteKingSide;
    if (!holds(p, 0, Color::white, K::rook))
        rights &= ~whiteQueenSide;
    if (!holds(p, 60, Color::black, K::king))
        rights &= ~(blackKingSide | blackQueenSide);
    if (!holds(p, 63, Color::black, K::rook))
        rights &= ~blackKingSide;
    if (!holds(p, 56, Color::black, K::rook))
        rights &= ~blackQueenSide;
    PositionAccess::setCastling(p, rights);
    // The bits that were written but did not survive.
    result.droppedCastling = fields.castling & ~rights;

    // Keep the square only behind a pawn that can just have made a double step.
    Square ep = fields.enPassant;
    if (ep != noSquare) {
        // The pawn must stand just past the square, with that square and the pawn's origin empty.
        // With White to move, e6 (44) needs a black pawn on e5 (36) and nothing on e6 or e7 (52).
        // The rank test comes first and keeps the steps of 8 on the board. Whether a pawn stands
        // ready to capture is not asked.
        const bool plausible = side == Color::white
                                   ? rankOf(ep) == 5 && holds(p, ep - 8, Color::black, K::pawn) &&
                                         !(p.occupied() & (bit(ep) | bit(ep + 8)))
                                   : rankOf(ep) == 2 && holds(p, ep + 8, Color::white, K::pawn) &&
                                         !(p.occupied() & (bit(ep) | bit(ep - 8)));
        if (!plausible) {
            ep = noSquare;
            result.droppedEnPassant = true;
        }
    }
    PositionAccess::setEnPassant(p, ep);
    PositionAccess::setClocks(p, fields.halfmove, fields.fullmove);

    result.position = p;
    return result;
}

bool isValidFen(std::string_view fen) {
    return parseFen(fen).position.has_value();
}

// Reads the first four fields and ignores whatever follows, so clocks are neither needed nor
// checked.
std::optional<Position> readFenForKey(std::string_view fen) {
    std::array<std::string_view, 4> fields;
    int count = 0;
    for (std::size_t i = 0; i < fen.size() && count < 4;) {
        while (i < fen.size() && fen[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < fen.size() && fen[i] != ' ')
            ++i;
        if (i > start)
            fields[count++] = fen.substr(start, i - start);
    }
    if (count < 4)
        return std::nullopt;

    Position p;
    int rank = 7, file = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            // Unlike readFenFields, this does not ask for a full rank. The limits on rank and file
            // remain because makeSquare needs coordinates on the board.
            if (rank == 0)
                return std::nullopt;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                return std::nullopt;
        } else if (auto piece = parseFenLetter(c)) {
            if (file >= 8)
                return std::nullopt;
            PositionAccess::put(p, piece->first, piece->second, makeSquare(file, rank));
            ++file;
        } else {
            return std::nullopt;
        }
    }
    PositionAccess::setSide(p, fields[1] == "w" ? Color::white : Color::black);
    int rights = 0;
    // Other characters, "-" included, add no bit.
    for (char c : fields[2])
        rights |= c == 'K'   ? whiteKingSide
                  : c == 'Q' ? whiteQueenSide
                  : c == 'k' ? blackKingSide
                  : c == 'q' ? blackQueenSide
                             : 0;
    PositionAccess::setCastling(p, rights);
    if (const auto ep = parseSquare(fields[3]); ep && (rankOf(*ep) == 2 || rankOf(*ep) == 5))
        PositionAccess::setEnPassant(p, *ep);
    return p;
}

} // namespace corvane::chess
