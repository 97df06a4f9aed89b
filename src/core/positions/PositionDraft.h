#pragma once

#include "chess/Piece.h"
#include "chess/Position.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

// The board editor's position: whatever the user placed, legal or not, that
// prints as FEN and becomes a rules-library position once it is valid.
struct PositionDraft {
    // A problem the editor shows; `text` is the French sentence for it.
    struct ValidationIssue {
        enum class Kind { wrongKingCount, pawnOnBackRank, unparsable };

        Kind kind = Kind::unparsable;
        chess::Color color = chess::Color::white;
        int found = 0;                          // kings counted, for wrongKingCount
        chess::Square square = chess::noSquare; // for pawnOnBackRank

        static ValidationIssue wrongKingCount(chess::Color color, int found) {
            return {Kind::wrongKingCount, color, found, chess::noSquare};
        }
        static ValidationIssue pawnOnBackRank(chess::Color color, chess::Square square) {
            return {Kind::pawnOnBackRank, color, 0, square};
        }
        static ValidationIssue unparsable() { return {}; }

        QString text() const;
        bool operator==(const ValidationIssue&) const = default;
    };

    std::array<std::optional<chess::Piece>, 64> pieces{}; // index = square
    chess::Color sideToMove = chess::Color::white;
    bool whiteOO = false;
    bool whiteOOO = false;
    bool blackOO = false;
    bool blackOOO = false;
    std::optional<chess::Square> enPassantSquare;
    int halfmoveClock = 0;
    int fullmoveNumber = 1;

    static PositionDraft initFromPosition(const chess::Position& position);
    // Nothing when the rules library does not accept the text.
    static std::optional<PositionDraft> initFromFEN(const QString& fen);
    static PositionDraft standard();
    // The square of a file letter ("e") and rank (4).
    static std::optional<chess::Square> square(const QString& file, int rank);

    const std::optional<chess::Piece>& piece(chess::Square square) const { return pieces[square]; }
    // The piece is stored with `square` as its own square.
    void setPiece(chess::Square square, std::optional<chess::Piece> piece);

    // Empties the board, the castling rights and the en-passant square.
    void clear();
    // Mirrors the board top to bottom with colours, side and rights swapped.
    void swapColours();

    QString fen() const;
    std::optional<chess::Position> position() const;
    std::vector<ValidationIssue> validationIssues() const;
    bool isValid() const;

    bool operator==(const PositionDraft&) const = default;
};

} // namespace corvane
