#include "core/engine/UCISafety.h"

#include "chess/Position.h"

#include <string_view>
#include <vector>

namespace corvane::UCISafety {

namespace {

constexpr std::string_view pieceLetters = "PNBRQKpnbrqk";

bool isDigit1to8(char c) {
    return c >= '1' && c <= '8';
}

// Splits at every separator, keeping empty pieces; after maxSplits splits the
// rest of the text stays in the last piece.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator,
                                                std::size_t maxSplits = std::string_view::npos) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() < maxSplits) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
            break;
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Row of a rank on the board: rank 8 is row 0.
char at(const Board& board, int rank, int column) {
    return board[static_cast<std::size_t>(8 - rank)][static_cast<std::size_t>(column)];
}

} // namespace

bool isValidFEN(std::string_view fen) {
    std::string_view placement;
    for (std::string_view piece : splitKeepingEmpty(fen, ' ')) {
        if (!piece.empty()) {
            placement = piece;
            break;
        }
    }
    if (placement.empty())
        return false;

    int whiteKings = 0;
    int blackKings = 0;
    for (char c : placement) {
        whiteKings += c == 'K';
        blackKings += c == 'k';
    }
    if (whiteKings != 1 || blackKings != 1)
        return false;

    const auto ranks = splitKeepingEmpty(placement, '/');
    if (ranks.size() != 8)
        return false;
    for (std::string_view rank : ranks) {
        int squares = 0;
        for (char c : rank) {
            if (isDigit1to8(c))
                squares += c - '0';
            else if (pieceLetters.find(c) != std::string_view::npos)
                squares += 1;
            else
                return false;
        }
        if (squares != 8)
            return false;
    }
    return true;
}

bool isValidEnPassant(std::string_view square, std::string_view sideToMove, const Board& board) {
    if (square.size() != 2 || square[0] < 'a' || square[0] > 'h' || square[1] < '0' || square[1] > '9')
        return false;
    const int column = square[0] - 'a';
    const int rank = square[1] - '0';
    if (sideToMove == "w") {
        return rank == 6 && at(board, 6, column) == '.' && at(board, 5, column) == 'p' &&
               at(board, 7, column) == '.';
    }
    if (sideToMove == "b") {
        return rank == 3 && at(board, 3, column) == '.' && at(board, 4, column) == 'P' &&
               at(board, 2, column) == '.';
    }
    return false;
}

std::string sanitizeFEN(std::string_view fen) {
    auto fields = splitKeepingEmpty(fen, ' ', 5);
    if (fields.size() < 3)
        return std::string(fen);
    const auto ranks = splitKeepingEmpty(fields[0], '/');
    if (ranks.size() != 8)
        return std::string(fen);

    Board board;
    for (auto& row : board)
        row.fill('.');
    for (std::size_t row = 0; row < 8; ++row) {
        int column = 0;
        for (char c : ranks[row]) {
            if (isDigit1to8(c)) {
                column += c - '0';
            } else if (column <= 7) {
                board[row][static_cast<std::size_t>(column)] = c;
                ++column;
            }
        }
    }

    if (fields.size() >= 4 && fields[3] != "-" && !isValidEnPassant(fields[3], fields[1], board))
        fields[3] = "-";

    std::string castling;
    if (fields[2] != "-") {
        const bool whiteKingHome = at(board, 1, 4) == 'K';
        const bool blackKingHome = at(board, 8, 4) == 'k';
        for (char c : fields[2]) {
            bool keep = true;
            switch (c) {
            case 'K':
                keep = whiteKingHome && at(board, 1, 7) == 'R';
                break;
            case 'Q':
                keep = whiteKingHome && at(board, 1, 0) == 'R';
                break;
            case 'k':
                keep = blackKingHome && at(board, 8, 7) == 'r';
                break;
            case 'q':
                keep = blackKingHome && at(board, 8, 0) == 'r';
                break;
            default:
                break;
            }
            if (keep)
                castling += c;
        }
        fields[2] = castling.empty() ? std::string_view("-") : std::string_view(castling);
    }

    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += fields[i];
    }
    return out;
}

std::optional<std::string> safeFEN(const chess::Position& position) {
    const std::string fen = position.fen();
    if (!isValidFEN(fen))
        return std::nullopt;
    return sanitizeFEN(fen);
}

} // namespace corvane::UCISafety
