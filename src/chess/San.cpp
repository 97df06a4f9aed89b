/*
 * Writes moves as SAN and reads SAN back against a given position. Writing names the piece, adds
 * an origin hint only where another legal move would read the same, and plays the move to find the
 * check mark. Reading strips the text from its end, collects what it says about kind, origin,
 * destination and promotion, then tries the squares from which such a piece could come and accepts
 * the text only if exactly one legal move remains.
 */
#include "chess/San.h"

#include "chess/Legality.h"
#include "chess/MoveGen.h"

namespace corvane::chess {

namespace {

bool isCastling(const Position& p, Move m) {
    // An ordinary king step changes the index by 1, 7, 8 or 9, so a difference of 2 is castling.
    return (p.bitboard(PieceKind::king) & bit(m.from)) && (m.to - m.from == 2 || m.from - m.to == 2);
}

} // namespace

std::string toSan(const Position& p, Move m) {
    std::string san;
    san.reserve(8);
    const auto piece = p.pieceAt(m.from);
    if (!piece)
        return san;

    if (isCastling(p, m)) {
        san = m.to > m.from ? "O-O" : "O-O-O";
    } else {
        // An en-passant capture lands on an empty square, so the target has to be tested as well.
        const bool capture =
            p.pieceAt(m.to).has_value() || (piece->kind == PieceKind::pawn && m.to == p.enPassantTarget());
        if (piece->kind == PieceKind::pawn) {
            if (capture)
                san += static_cast<char>('a' + fileOf(m.from));
        } else {
            san += pieceLetter(piece->kind);
            // Least disambiguation: file, else rank, else both.
            bool clash = false, sameFile = false, sameRank = false;
            const Bitboard others = candidateOrigins(p, piece->kind, m.to) & ~bit(m.from);
            for (Square o : SquareSet(others)) {
                // A pinned piece that could otherwise reach the square causes no clash.
                if (!isLegalMove(p, Move(o, m.to)))
                    continue;
                clash = true;
                sameFile |= fileOf(o) == fileOf(m.from);
                sameRank |= rankOf(o) == rankOf(m.from);
            }
            if (clash) {
                // Rooks on a1 and h1 going to d1 differ by file, giving "Rad1"; on a1 and a5 going
                // to a3 they share it, giving "R1a3".
                if (!sameFile)
                    san += static_cast<char>('a' + fileOf(m.from));
                else if (!sameRank)
                    san += static_cast<char>('1' + rankOf(m.from));
                else
                    san += squareName(m.from);
            }
        }
        if (capture)
            san += 'x';
        san += squareName(m.to);
        if (m.promotion && isPromotionPiece(*m.promotion)) {
            san += '=';
            san += pieceLetter(*m.promotion);
        }
    }

    const Position next = p.after(m);
    // After the move the opponent is to move, so isCheck speaks of the opponent's king.
    if (next.isCheck())
        san += legalMoveCount(next, 1) == 0 ? '#' : '+';
    return san;
}

SanResult readSan(const Position& p, std::string_view text) {
    // The error starts as syntax, so an early return that sets nothing reports unreadable text.
    SanResult result;
    // Check marks and move assessments say nothing about which move it is.
    while (!text.empty() &&
           (text.back() == '+' || text.back() == '#' || text.back() == '!' || text.back() == '?'))
        text.remove_suffix(1);
    if (text.empty())
        return result;

    const bool castleLike = text[0] == 'O' || text[0] == '0';
    const bool longCastle = castleLike && (text == "O-O-O" || text == "0-0-0");
    if (longCastle || (castleLike && (text == "O-O" || text == "0-0"))) {
        const Square home = p.kingSquare(p.sideToMove());
        const Square to = longCastle ? home - 2 : home + 2;
        // Tested before the move is tried, since home + 2 for a king on h8 would be 65, off the
        // board.
        const bool homeSquare = home == (p.sideToMove() == Color::white ? 4 : 60);
        if (homeSquare && p.isLegal(Move(home, to)))
            result.move.emplace(home, to);
        else
            result.error = SanError::illegal;
        return result;
    }

    // Read from the end: promotion, destination, capture mark, origin hints, piece.
    std::optional<PieceKind> promotion;
    std::size_t end = text.size();
    auto promotionKind = [](char c) -> std::optional<PieceKind> {
        switch (c) {
        case 'Q':
        case 'q':
            return PieceKind::queen;
        case 'R':
        case 'r':
            return PieceKind::rook;
        case 'B':
        case 'b':
            return PieceKind::bishop;
        case 'N':
        case 'n':
            return PieceKind::knight;
        default:
            return std::nullopt;
        }
    };
    // "e8Q" loses one character here and "e8=Q" two, both leaving "e8" as the destination.
    if (end >= 3 && text[end - 1] >= 'A' && !(text[end - 1] >= '1' && text[end - 1] <= '8')) {
        promotion = promotionKind(text[end - 1]);
        if (!promotion)
            return result;
        --end;
        if (text[end - 1] == '=')
            --end;
    }
    // Too short for a square, as with "e=Q"; going on would make end - 2 wrap round.
    if (end < 2)
        return result;
    const auto to = parseSquare(text.substr(end - 2, 2));
    if (!to)
        return result;
    end -= 2;
    std::size_t begin = 0;
    PieceKind kind = PieceKind::pawn;
    if (end > 0 && text[0] >= 'A' && text[0] <= 'Z') {
        // Only upper case names a piece, so "bxc3" is read as a pawn from the b-file.
        const auto k = parsePieceLetter(text[0]);
        if (!k || *k == PieceKind::pawn)
            return result;
        kind = *k;
        begin = 1;
    }
    bool capture = false;
    if (end > begin && (text[end - 1] == 'x' || text[end - 1] == ':' || text[end - 1] == '-')) {
        // A dash only separates, as in "e2-e4". The flag matters for pawns, where it keeps "xd5"
        // from being read as a straight advance.
        capture = text[end - 1] != '-';
        --end;
    }
    int fromFile = -1, fromRank = -1;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'h' && fromFile < 0 && fromRank < 0)
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8' && fromRank < 0)
            fromRank = c - '1';
        else
            return result;
    }
    if (promotion && kind != PieceKind::pawn)
        return result;
    // A pawn named without its file moves straight ahead.
    if (kind == PieceKind::pawn && fromFile < 0 && !capture)
        fromFile = fileOf(*to);

    // Long algebraic without a piece letter ("g1f3") names the piece by its square.
    Bitboard origins = 0;
    const bool byOrigin = begin == 0 && fromFile >= 0 && fromRank >= 0;
    if (byOrigin) {
        const Square from = makeSquare(fromFile, fromRank);
        if (const auto piece = p.pieceAt(from))
            origins = candidateOrigins(p, piece->kind, *to) & bit(from);
        if (!origins && isLegalMove(p, Move(from, *to, promotion)))
            origins = bit(from); // castling written as a king move
    } else {
        origins = candidateOrigins(p, kind, *to);
    }
    int matches = 0;
    for (Square from : SquareSet(origins)) {
        if ((fromFile >= 0 && fileOf(from) != fromFile) || (fromRank >= 0 && rankOf(from) != fromRank))
            continue;
        const Move m(from, *to, promotion);
        // With a full origin and no piece letter, kind is still pawn whatever stands there, so the
        // general legality test is needed.
        if (!(byOrigin ? isLegalMove(p, m) : isLegalCandidate(p, kind, m)))
            continue;
        // Keep the first match but go on counting: "Nd2" with knights on b1 and f3, both free to
        // move, finds two and is ambiguous, while "Nbd2" skips f3 and finds one.
        if (++matches == 1)
            result.move = m;
    }
    if (matches == 1)
        return result;
    result.move.reset();
    result.error = matches == 0 ? SanError::illegal : SanError::ambiguous;
    return result;
}

std::optional<Move> parseSan(const Position& p, std::string_view san) {
    return readSan(p, san).move;
}

} // namespace corvane::chess
