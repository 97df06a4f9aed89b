#pragma once

#include "chess/Fen.h"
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
        chess::Color color = chess::Color::white; // for opponentInCheck: the side in check
        int found = 0;                            // kings counted, for wrongKingCount
        chess::Square square = chess::noSquare;   // for pawnOnBackRank
        // The rules library's reason for unparsable; empty when it gave none.
        chess::FenError reason = chess::FenError::empty;

        static ValidationIssue wrongKingCount(chess::Color color, int found) {
            return {Kind::wrongKingCount, color, found, chess::noSquare};
        }
        static ValidationIssue pawnOnBackRank(chess::Color color, chess::Square square) {
            return {Kind::pawnOnBackRank, color, 0, square};
        }
        static ValidationIssue unparsable(chess::FenError reason = chess::FenError::empty,
                                          chess::Color inCheck = chess::Color::white) {
            return {Kind::unparsable, inCheck, 0, chess::noSquare, reason};
        }

        QString text() const;
        bool operator==(const ValidationIssue&) const = default;
    };

    // A right the draft holds that its position cannot have: a castling right
    // without its king and rook at home, an en-passant square no double step
    // can have left. Its FEN, and so its copy and its position, leave it out.
    struct IgnoredRight {
        enum class Kind { castling, enPassant };

        Kind kind = Kind::castling;
        chess::CastlingRight castling = chess::whiteKingSide; // for castling
        chess::Square square = chess::noSquare;               // for enPassant
        chess::Color mover = chess::Color::white;             // for enPassant: the side that would have moved

        QString text() const;
        bool operator==(const IgnoredRight&) const = default;
    };

    struct Loaded;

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
    // The same, with the reason of a refusal: the draft's own issue when the
    // text reads as a board (as a board set up by hand would say), else the
    // library's.
    static Loaded loadFEN(const QString& fen);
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

    // The FEN of what the position can have: the rights of ignoredRights() left out.
    QString fen() const;
    std::optional<chess::Position> position() const;
    std::vector<ValidationIssue> validationIssues() const;
    bool isValid() const;
    // In order: white O-O, O-O-O, black O-O, O-O-O, then en passant. None while the draft is not valid.
    std::vector<IgnoredRight> ignoredRights() const;

    bool operator==(const PositionDraft&) const = default;

  private:
    // Every field as set, whatever the board.
    QString writtenFen() const;
};

// A FEN text as the editor takes it: the draft, or why there is none.
struct PositionDraft::Loaded {
    std::optional<PositionDraft> draft;
    QString refusal; // French, when there is no draft
};

} // namespace corvane
