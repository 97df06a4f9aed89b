/*
 * Reads engine and SAN move texts against a position, plays them out and counts the material they
 * win or lose. The line questions (balance, worst deficit, regained material) all run through
 * walkLine, which plays one move at a time and keeps a running balance, while two callbacks let a
 * question stop the walk or look at the board after a move. Single moves go through moveFromUCI
 * and playStep, which test a move first as plain squares and then as a queen promotion to learn
 * whether a piece choice is still due. Bad input ends a walk early, and the result so far stands.
 */
#include "core/model/ChessUtilities.h"

#include "chess/San.h"
#include "chess/Uci.h"
#include "core/positions/PositionalSignals.h"

#include <algorithm>

namespace corvane::ChessUtilities {

namespace {

// Values in whole pawns, looked up by chess::index, so the table must keep the order of that
// index. The king's 0 keeps it out of the balance.
int lineValue(chess::PieceKind kind) {
    static constexpr int values[] = {1, 3, 3, 5, 9, 0};
    return values[chess::index(kind)];
}

// One playing step, as a user plays it: the piece moved from its square to
// the target, a promotion completed with the move's piece. A promotion without
// a usable piece stays pending, so the position comes back unchanged.
std::optional<chess::Position> playStep(chess::Move move, const chess::Position& position) {
    // The promotion piece is dropped first, so a move that needs none is played even when one is
    // attached: "e2e4q" plays as e2e4.
    const chess::Move plain(move.from, move.to);
    if (position.isLegal(plain))
        return position.after(plain);
    // Squares that are legal only with a queen attached mean a promotion. If that fails too, the
    // move is illegal, which is a different answer from the unchanged position returned for a
    // pending promotion.
    if (!position.isLegal(chess::Move(move.from, move.to, chess::PieceKind::queen)))
        return std::nullopt;
    if (move.promotion && position.isLegal(move))
        return position.after(move);
    return position;
}

// Only lower-case letters count, so "e7e8Q" leaves the promotion without its piece.
std::optional<chess::PieceKind> promotionLetter(QChar c) {
    switch (c.unicode()) {
    case u'q':
        return chess::PieceKind::queen;
    case u'r':
        return chess::PieceKind::rook;
    case u'b':
        return chess::PieceKind::bishop;
    case u'n':
        return chess::PieceKind::knight;
    default:
        return std::nullopt;
    }
}

// Walks an engine line counting captures. `onStep` sees each move before it
// is played and ends the walk by returning true; `onPlayed` sees the position
// after each move.
struct LineWalk {
    // Seen from the side to move at the start. `lowest` begins at 0 and only falls, so it stays 0
    // in a line where that side is never behind.
    int balance = 0;
    int lowest = 0;
};

// What onStep learns about a move that has not been played yet. The mover is the side to move,
// whether or not the text turns out to be a legal move.
struct Step {
    bool occupied; // the destination holds a piece
    bool counted;  // ... of the other side: a capture
    chess::Color mover;
    chess::Square destination;
};

// Fillers for callers that want only the totals in LineWalk.
const auto noStepTest = [](const Step&) { return false; };
const auto nothingAfter = [](qsizetype, chess::Square, const chess::Position&) {};

// The walk ends without an error at the first text that is too short, names no square or cannot be
// played; `walk` then holds the totals up to there. A negative maxPlies counts as 0 and plays
// nothing.
template <typename OnStep, typename OnPlayed>
void walkLine(const QStringList& moves, const chess::Position& start, int maxPlies, LineWalk& walk,
              OnStep&& onStep, OnPlayed&& onPlayed) {
    chess::Position current = start;
    const chess::Color startSide = start.sideToMove();
    const qsizetype count = std::min<qsizetype>(moves.size(), std::max(maxPlies, 0));
    for (qsizetype i = 0; i < count; ++i) {
        const QString& text = moves[i];
        if (text.size() < 4)
            return;
        // Characters three and four of the text name the target: "e2e4" gives "e4", index 28.
        const std::uint8_t destination = squareIndex(QStringView(text).mid(2, 2));
        if (destination >= 64)
            return;
        const chess::Color mover = current.sideToMove();
        const auto piece = current.pieceAt(destination);
        // Must be read before the move is played, while the captured piece still stands on its
        // square.
        const bool counted = piece && piece->color != mover;
        if (counted) {
            // Added before onStep runs, so a test there sees the balance with the current capture
            // included. If the starting side loses a knight and then takes a pawn, the balance
            // goes 0, -3, -2 and `lowest` stays at -3.
            const int value = lineValue(piece->kind);
            walk.balance += mover == startSide ? value : -value;
            walk.lowest = std::min(walk.lowest, walk.balance);
        }
        if (onStep(Step{piece.has_value(), counted, mover, destination}))
            return;
        const auto move = moveFromUCI(text, current);
        if (!move)
            return;
        // A promotion without a piece yields the same position again, so the walk goes on with the
        // same side to move.
        const auto next = playStep(*move, current);
        if (!next)
            return;
        current = *next;
        onPlayed(i, destination, current);
    }
}

} // namespace

// 64 is one past the last square, so callers test for `>= 64` before they use the result as a
// square.
std::uint8_t squareIndex(QStringView text) {
    if (text.size() != 2)
        return 64;
    const char name[] = {char(text[0].toLower().unicode() & 0x7f), char(text[1].unicode() & 0x7f)};
    // Without this check the mask above would turn foreign letters into valid files: U+0165 masked
    // with 0x7f is 0x65, an "e".
    if (text[0].unicode() > 0x7f || text[1].unicode() > 0x7f)
        return 64;
    return static_cast<std::uint8_t>(chess::parseSquare(std::string_view(name, 2)).value_or(64));
}

// A promotion that comes back without its piece is still a value, so callers must not take it as
// ready to play. Characters after the fourth are ignored when the plain move is legal.
std::optional<chess::Move> moveFromUCI(QStringView text, const chess::Position& position) {
    if (text.size() < 4)
        return std::nullopt;
    const std::uint8_t from = squareIndex(text.mid(0, 2));
    const std::uint8_t to = squareIndex(text.mid(2, 2));
    if (from >= 64 || to >= 64)
        return std::nullopt;
    const chess::Move plain(from, to);
    if (position.isLegal(plain))
        return plain;
    if (!position.isLegal(chess::Move(from, to, chess::PieceKind::queen)))
        return std::nullopt;
    // A promotion: completed by a trailing letter, else left without its piece.
    if (text.size() > 4)
        if (const auto kind = promotionLetter(text.back()))
            return chess::Move(from, to, kind);
    return plain;
}

QString uciText(chess::Move move) {
    return QString::fromStdString(chess::toUci(move));
}

// The move is always written from its bare squares, even if the caller attached a promotion piece;
// the queen is tried only to accept the squares as legal.
std::optional<QString> sanText(chess::Move move, const chess::Position& position) {
    const chess::Move plain(move.from, move.to);
    if (!position.isLegal(plain) &&
        !position.isLegal(chess::Move(move.from, move.to, chess::PieceKind::queen)))
        return std::nullopt;
    return QString::fromStdString(chess::toSan(position, plain));
}

// A value does not prove that the move was played: a promotion without a usable piece returns the
// position unchanged, and only an illegal move returns nothing.
std::optional<chess::Position> positionAfterMove(chess::Move move, const chess::Position& position) {
    return playStep(move, position);
}

// `ply` is a list index here, so 0 plays one move and -1 plays none, leaving lastMove empty. A
// value past the end plays the whole list.
PlyPosition positionAfterPly(const QStringList& sanMoves, qsizetype ply, const chess::Position& start) {
    PlyPosition result{start, std::nullopt};
    for (qsizetype i = 0; i < sanMoves.size() && i <= ply; ++i) {
        const auto move = chess::parseSan(result.position, sanMoves[i].toStdString());
        if (!move)
            break;
        result.position = result.position.after(*move);
        result.lastMove = std::make_pair(chess::Square(move->from), chess::Square(move->to));
    }
    return result;
}

QStringList sanLine(const QStringList& uciMoves, const chess::Position& start) {
    QStringList sans;
    chess::Position position = start;
    for (const QString& text : uciMoves) {
        const auto move = chess::parseUci(position, text.toStdString());
        if (!move)
            break;
        // SAN depends on the board before the move, so the text is made before the position
        // advances.
        sans.append(QString::fromStdString(chess::toSan(position, *move)));
        position = position.after(*move);
    }
    return sans;
}

int materialBalance(const QStringList& uciMoves, const chess::Position& start, int maxPlies) {
    LineWalk walk;
    walkLine(uciMoves, start, maxPlies, walk, noStepTest, nothingAfter);
    return walk.balance;
}

// `lowest` is never above 0, so the negation gives 0 or more. Balances of +1, -2, +3 give a
// deficit of 2.
int worstMaterialDeficit(const QStringList& uciMoves, const chess::Position& start, int maxPlies) {
    LineWalk walk;
    walkLine(uciMoves, start, maxPlies, walk, noStepTest, nothingAfter);
    return -walk.lowest;
}

bool pvRegainsMaterial(const QStringList& uciMoves, const chess::Position& start, int amount, int maxPlies) {
    LineWalk walk;
    bool regained = false;
    walkLine(
        uciMoves, start, maxPlies, walk,
        [&](const Step& step) {
            // The balance counts for the starting side, so the other side being ahead shows as a
            // negative number. With amount 3, a pawn won and then a knight lost gives 1 - 3 = -2,
            // which is not enough; losing a bishop next gives -5 and ends the walk.
            regained = step.counted && walk.balance <= -amount;
            return regained;
        },
        nothingAfter);
    return regained;
}

bool pvRegainsMaterialOnSquare(const QStringList& uciMoves, const chess::Position& start, int amount,
                               int maxPlies) {
    LineWalk walk;
    // Both are set once the first move has been played. Until then the empty target equals no
    // square, so the first step can never count as a recapture.
    std::optional<chess::Square> target;
    bool armed = false;
    bool regained = false;
    const chess::Color startSide = start.sideToMove();
    walkLine(
        uciMoves, start, maxPlies, walk,
        [&](const Step& step) {
            regained = step.occupied && step.mover != startSide && target == step.destination && armed &&
                       walk.balance <= -amount;
            return regained;
        },
        [&](qsizetype index, chess::Square destination, const chess::Position& after) {
            // Only the first move sets the target square. The exchange is judged on the board
            // after that move, when the other side is to move.
            if (index != 0)
                return;
            target = destination;
            armed = PositionalSignals::staticExchange(destination, after) >= amount;
        });
    // The second half covers a line that ends with the other side far enough ahead but without a
    // recapture on the target. If the first move could not be played, `armed` is still false and
    // so is the result.
    return regained || (armed && walk.balance <= -amount);
}

} // namespace corvane::ChessUtilities
