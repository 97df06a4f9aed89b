/*
 * Judges exchanges, threats, sacrifices, mates and dead endings from the positions it is given.
 * staticExchange is the base: isSacrifice, isTrappedPiece, hangingSquares and hangingPieceRelieved
 * each compare its result with a threshold. It speaks for the side opposite to the piece on the
 * square, whoever's turn it is, which is why withSideToMove may have to rebuild the position
 * first. No state is kept between calls.
 */
#include "core/positions/PositionalSignals.h"

#include "chess/Attacks.h"
#include "chess/Board.h"
#include "chess/MoveGen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::PositionalSignals {

namespace {

// The king's 1000 sorts it behind the other pieces and makes a recapture with it ruinous while the
// square is still attacked, so the exchange declines that recapture.
int exchangeValue(chess::PieceKind kind) {
    static constexpr int values[] = {1, 3, 3, 5, 9, 1000};
    return values[chess::index(kind)];
}

// The same position with `side` to move, for listing that side's legal
// captures; nothing when the library refuses it (the other king in check).
std::optional<chess::Position> withSideToMove(const chess::Position& position, chess::Color side) {
    // Returned as it is, so an en-passant chance survives only when the turn does not change.
    if (position.sideToMove() == side)
        return position;
    // Placement and castling kept; the en-passant chance belonged to the other turn.
    std::string fen = position.fen();
    fen.resize(fen.find(' '));
    fen += side == chess::Color::white ? " w " : " b ";
    const std::pair<char, int> rights[] = {{'K', chess::whiteKingSide},
                                           {'Q', chess::whiteQueenSide},
                                           {'k', chess::blackKingSide},
                                           {'q', chess::blackQueenSide}};
    bool any = false;
    for (const auto& [letter, bit] : rights) {
        if (position.castlingRights() & bit) {
            fen += letter;
            any = true;
        }
    }
    if (!any)
        fen += '-';
    fen += " - 0 1";
    return chess::Position::fromFen(fen);
}

} // namespace

int staticExchange(chess::Square square, const chess::Position& position) {
    const auto target = position.pieceAt(square);
    if (!target)
        return 0;
    const chess::Color attacking = chess::opposite(target->color);
    const std::optional<chess::Position> asAttacker = withSideToMove(position, attacking);

    std::vector<int> lists[2];
    for (chess::Color colour : {chess::Color::white, chess::Color::black}) {
        std::vector<int>& list = lists[chess::index(colour)];
        for (chess::Square from : chess::attackers(position, square, colour)) {
            // Only captures that are legal count for the attacking side, so a pinned piece is left
            // out. Without a position for that side to move, its attackers are taken unfiltered;
            // the defenders are not filtered in either case.
            if (colour == attacking && asAttacker &&
                !chess::legalDestinations(*asAttacker, from).contains(square))
                continue;
            list.push_back(exchangeValue(position.pieceAt(from)->kind));
        }
        std::sort(list.begin(), list.end());
    }

    std::vector<int>* side = &lists[chess::index(attacking)];
    if (side->empty())
        return 0;
    // gain[i] is the net result for the side making capture i if the exchange ends there. The
    // first entry is simply the value of the piece on the square.
    std::vector<int> gain{exchangeValue(target->kind)};
    std::size_t next[2] = {0, 0};
    chess::Color mover = attacking;
    int v = (*side)[next[chess::index(mover)]++];
    std::size_t i = 0;
    for (;;) {
        // Worked out ahead, as if the piece that just captured, worth v, were taken in turn. When
        // the loop ends this last entry is left unused, because i has not moved on to it.
        gain.push_back(v - gain[i]);
        // Neither stopping nor going on can now change the outcome, so the remaining captures need
        // no look.
        if (std::max(-gain[i], gain[i + 1]) < 0)
            break;
        mover = chess::opposite(mover);
        const std::vector<int>& list = lists[chess::index(mover)];
        std::size_t& at = next[chess::index(mover)];
        if (at >= list.size())
            break;
        v = list[at++];
        ++i;
    }
    // Works back from the last capture, letting each side after the first choose to stop. A rook
    // taking a knight guarded by a pawn gives gain 3, 2, -1 and ends with i = 1, so gain[0]
    // becomes -max(-3, 2) = -2: the first capture is forced and the result can be negative.
    for (std::size_t j = i; j >= 1; --j)
        gain[j - 1] = -std::max(-gain[j - 1], gain[j]);
    return gain[0];
}

int legalMoveCount(const chess::Position& position, int limit) {
    return corvane::chess::legalMoveCount(position, limit);
}

QString rawValue(DeadPosition kind) {
    switch (kind) {
    case DeadPosition::bareKings:
        return QStringLiteral("bareKings");
    case DeadPosition::lonelyMinor:
        return QStringLiteral("lonelyMinor");
    case DeadPosition::sameColourBishops:
        return QStringLiteral("sameColourBishops");
    }
    return {};
}

// A single pawn, rook or queen settles the answer at once, so only knights and bishops are
// collected and the kings are passed over.
std::optional<DeadPosition> deadPosition(const chess::Position& position) {
    std::vector<chess::Piece> minors;
    for (const chess::Piece& piece : position.pieces()) {
        switch (piece.kind) {
        case chess::PieceKind::pawn:
        case chess::PieceKind::rook:
        case chess::PieceKind::queen:
            return std::nullopt;
        case chess::PieceKind::knight:
        case chess::PieceKind::bishop:
            minors.push_back(piece);
            break;
        case chess::PieceKind::king:
            break;
        }
    }
    if (minors.empty())
        return DeadPosition::bareKings;
    if (minors.size() == 1)
        return DeadPosition::lonelyMinor;
    if (minors.size() == 2) {
        const chess::Piece& a = minors[0];
        const chess::Piece& b = minors[1];
        // The parity of file plus rank tells the two square colours apart: c1 and f8 share it, c1
        // and c8 do not.
        const auto shade = [](chess::Square s) { return (chess::fileOf(s) + chess::rankOf(s)) % 2; };
        if (a.kind == chess::PieceKind::bishop && b.kind == chess::PieceKind::bishop && a.color != b.color &&
            shade(a.square) == shade(b.square))
            return DeadPosition::sameColourBishops;
    }
    return std::nullopt;
}

bool isInCheck(const chess::Position& position) {
    return position.isCheck();
}

bool isMated(const chess::Position& position) {
    // The namespace is spelled out because the argument's type also brings the chess function of
    // the same name into the lookup.
    return isInCheck(position) && PositionalSignals::legalMoveCount(position, 2) == 0;
}

bool isSacrifice(const chess::Move& move, const chess::Position& before, const chess::Position& after) {
    if (before.isCheck())
        return false;
    // Read from the position after the move, so a promoted pawn counts as the piece it has become.
    const auto moved = after.pieceAt(move.to);
    if (!moved || moved->kind == chess::PieceKind::pawn)
        return false;
    if (const auto taken = before.pieceAt(move.to)) {
        // With the king at 0, any capture it makes returns false here, and its other moves do so
        // below. A knight taking a bishop is 3 against 3 and stops too; a rook taking a knight, 3
        // against 5, goes on.
        static constexpr int captureValues[] = {1, 3, 3, 5, 9, 0};
        if (captureValues[chess::index(taken->kind)] >= captureValues[chess::index(moved->kind)])
            return false;
    } else if (moved->kind == chess::PieceKind::king) {
        return false;
    }
    return staticExchange(move.to, after) > 1;
}

bool isTrappedPiece(chess::Square square, const chess::Position& position) {
    const auto piece = position.pieceAt(square);
    if (!piece || piece->kind == chess::PieceKind::pawn || piece->kind == chess::PieceKind::king ||
        staticExchange(square, position) <= 0)
        return false;
    // One destination where the exchange wins nothing for the other side is enough to escape, an
    // even trade included. With no legal destination the loop does not run, and the threatened
    // piece counts as trapped.
    for (const chess::Square to : chess::legalDestinations(position, square)) {
        chess::Board board(position);
        if (board.move(square, to) && staticExchange(to, board.position()) <= 0)
            return false;
    }
    return true;
}

std::vector<chess::Square> hangingSquares(const chess::Position& position, chess::Color colour) {
    std::vector<chess::Square> squares;
    for (const chess::Piece& piece : position.pieces(colour)) {
        if (staticExchange(piece.square, position) > 0)
            squares.push_back(piece.square);
    }
    return squares;
}

bool hangingPieceRelieved(const chess::Position& before, chess::Color colour, int amount,
                          std::optional<chess::Square> excluded, const chess::Position& after) {
    for (const chess::Piece& piece : before.pieces(colour)) {
        // The king is skipped because in check its value of 1000 would pass any ordinary amount.
        // An empty excluded equals no square, so it then leaves nothing out.
        if (piece.kind == chess::PieceKind::king || piece.square == excluded ||
            staticExchange(piece.square, before) < amount)
            continue;
        const auto now = after.pieceAt(piece.square);
        // Pieces are followed by square, not by identity: one that moved away counts as relieved
        // even if it is attacked where it now stands, and a piece of the same colour that replaced
        // it is judged in its place.
        if (!now || now->color != colour || staticExchange(piece.square, after) < amount)
            return true;
    }
    return false;
}

int kingZoneAttackCount(const chess::Position& position, chess::Color colour) {
    const auto pieces = position.pieces(colour);
    const auto king = std::find_if(pieces.begin(), pieces.end(),
                                   [](const chess::Piece& p) { return p.kind == chess::PieceKind::king; });
    if (king == pieces.end())
        return 0;
    int count = chess::isAttacked(position, king->square, chess::opposite(colour)) ? 1 : 0;
    // These are the squares the king itself attacks, at most eight, so the total with its own
    // square is at most 9, or 4 in a corner.
    for (const chess::Square s : chess::attackedSquares(position, king->square)) {
        if (chess::isAttacked(position, s, chess::opposite(colour)))
            ++count;
    }
    return count;
}

} // namespace corvane::PositionalSignals
