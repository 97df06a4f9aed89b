#include "core/model/ChessUtilities.h"

#include "chess/Board.h"
#include "chess/San.h"
#include "chess/Uci.h"
#include "core/positions/PositionalSignals.h"

#include <algorithm>

namespace corvane::ChessUtilities {

namespace {

int lineValue(chess::PieceKind kind) {
    static constexpr int values[] = {1, 3, 3, 5, 9, 0};
    return values[chess::index(kind)];
}

// One playing step: the piece moved from its square to the target, the
// promotion completed when the move names one.
std::optional<chess::Position> playStep(chess::Move move, const chess::Position& position) {
    chess::Board board(position);
    if (!board.move(move.from, move.to))
        return std::nullopt;
    if (move.promotion)
        board.completePromotion(*move.promotion);
    return board.position();
}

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

QString squareName(chess::Square s) {
    return QString::fromStdString(chess::squareName(s));
}

// Walks an engine line counting captures. `onStep` sees each move before it
// is played and ends the walk by returning true; `onPlayed` sees the position
// after each move.
struct LineWalk {
    int balance = 0;
    int lowest = 0;
};

struct Step {
    bool occupied; // the destination holds a piece
    bool counted;  // ... of the other side: a capture
    chess::Color mover;
    chess::Square destination;
};

const auto noStepTest = [](const Step&) { return false; };
const auto nothingAfter = [](qsizetype, chess::Square, const chess::Position&) {};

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
        const std::uint8_t destination = squareIndex(QStringView(text).mid(2, 2));
        if (destination >= 64)
            return;
        const chess::Color mover = current.sideToMove();
        const auto piece = current.pieceAt(destination);
        const bool counted = piece && piece->color != mover;
        if (counted) {
            const int value = lineValue(piece->kind);
            walk.balance += mover == startSide ? value : -value;
            walk.lowest = std::min(walk.lowest, walk.balance);
        }
        if (onStep(Step{piece.has_value(), counted, mover, destination}))
            return;
        const auto move = moveFromUCI(text, current);
        if (!move)
            return;
        const auto next = playStep(*move, current);
        if (!next)
            return;
        current = *next;
        onPlayed(i, destination, current);
    }
}

} // namespace

std::uint8_t squareIndex(QStringView text) {
    if (text.size() != 2)
        return 64;
    const char16_t file = text[0].toLower().unicode();
    const char16_t rank = text[1].unicode();
    if (file < u'a' || file > u'h' || rank < u'1' || rank > u'8')
        return 64;
    return static_cast<std::uint8_t>((rank - u'1') * 8 + (file - u'a'));
}

std::optional<chess::Move> moveFromUCI(QStringView text, const chess::Position& position) {
    if (text.size() < 4)
        return std::nullopt;
    const std::uint8_t from = squareIndex(text.mid(0, 2));
    const std::uint8_t to = squareIndex(text.mid(2, 2));
    if (from >= 64 || to >= 64)
        return std::nullopt;
    chess::Board board(position);
    auto played = board.move(from, to);
    if (!played)
        return std::nullopt;
    if (text.size() > 4) {
        if (const auto kind = promotionLetter(text.back())) {
            if (const auto completed = board.completePromotion(*kind))
                played = completed;
        }
    }
    return played;
}

QString uciText(chess::Move move) {
    QString text = squareName(move.from) + squareName(move.to);
    if (move.promotion) {
        switch (*move.promotion) {
        case chess::PieceKind::knight:
            text += u'n';
            break;
        case chess::PieceKind::bishop:
            text += u'b';
            break;
        case chess::PieceKind::rook:
            text += u'r';
            break;
        case chess::PieceKind::queen:
            text += u'q';
            break;
        default:
            break;
        }
    }
    return text;
}

std::optional<QString> sanText(chess::Move move, const chess::Position& position) {
    chess::Board board(position);
    const auto played = board.move(move.from, move.to);
    if (!played)
        return std::nullopt;
    return QString::fromStdString(chess::toSan(position, *played));
}

std::optional<chess::Position> positionAfterMove(chess::Move move, const chess::Position& position) {
    return playStep(move, position);
}

PlyPosition positionAfterPly(const QStringList& sanMoves, qsizetype ply, const chess::Position& start) {
    PlyPosition result{start, std::nullopt};
    for (qsizetype i = 0; i < sanMoves.size() && i <= ply; ++i) {
        const auto move = chess::parseSan(result.position, sanMoves[i].toStdString());
        if (!move)
            break;
        const auto next = playStep(*move, result.position);
        if (!next)
            break;
        result.position = *next;
        result.lastMove = std::make_pair(chess::Square(move->from), chess::Square(move->to));
    }
    return result;
}

QStringList sanLine(const QStringList& uciMoves, const chess::Position& start) {
    QStringList sans;
    chess::Board board(start);
    for (const QString& text : uciMoves) {
        const chess::Position before = board.position();
        const auto parsed = chess::parseUci(before, text.toStdString());
        if (!parsed)
            break;
        auto played = board.move(parsed->from, parsed->to);
        if (!played)
            break;
        if (parsed->promotion) {
            if (const auto completed = board.completePromotion(*parsed->promotion))
                played = completed;
        }
        sans.append(QString::fromStdString(chess::toSan(before, *played)));
    }
    return sans;
}

int materialBalance(const QStringList& uciMoves, const chess::Position& start, int maxPlies) {
    LineWalk walk;
    walkLine(uciMoves, start, maxPlies, walk, noStepTest, nothingAfter);
    return walk.balance;
}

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
            regained = step.counted && walk.balance <= -amount;
            return regained;
        },
        nothingAfter);
    return regained;
}

bool pvRegainsMaterialOnSquare(const QStringList& uciMoves, const chess::Position& start, int amount,
                               int maxPlies) {
    LineWalk walk;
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
            if (index != 0)
                return;
            target = destination;
            armed = PositionalSignals::staticExchange(destination, after) >= amount;
        });
    return regained || (armed && walk.balance <= -amount);
}

} // namespace corvane::ChessUtilities
