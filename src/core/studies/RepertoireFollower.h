#pragma once

#include "chess/Move.h"
#include "chess/Piece.h"
#include "chess/Position.h"
#include "core/model/MoveNode.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class RepertoirePerformance;

// Follows one game through a study used as a repertoire: in book while the
// game is on a line of the study or in a position the study reaches by
// another move order. The human side's moves record hits and misses in the
// study's drill state. The study's positions are indexed once, when the
// follower is made: later edits are not seen. Main thread when it records.
class RepertoireFollower final {
  public:
    enum class BookState { inBook, outOfBook };

    // In book at the study root. Without a study id nothing is recorded;
    // without drill statistics the shared ones are used.
    RepertoireFollower(std::shared_ptr<const GameDocument> study, chess::Color humanColor,
                       std::optional<QUuid> studyID = std::nullopt,
                       RepertoirePerformance* performance = nullptr);

    // The drill key: placement, side to move and castling of the FEN.
    static QString positionKey(const chess::Position& position);

    const GameDocument& study() const { return *study_; }
    chess::Color humanColor() const { return humanColor_; }
    BookState state() const { return state_; }
    // The study node of the last move applied; the root at the start, null out of book.
    const MoveNode::Ptr& cursor() const { return cursor_; }
    const std::optional<QUuid>& studyID() const { return studyID_; }

    // Plays the move in the followed game. A move the position refuses only
    // leaves the book, recording nothing.
    void apply(chess::Move move);
    // The distinct study moves from the current position, whatever node led there.
    std::vector<chess::Move> bookMoves() const;
    // One of the cursor's study moves, the less known positions more often.
    std::optional<chess::Move> chooseReply() const;

  private:
    RepertoirePerformance& performance() const;

    std::shared_ptr<const GameDocument> study_;
    chess::Color humanColor_;
    BookState state_ = BookState::inBook;
    MoveNode::Ptr cursor_;
    chess::Position currentPosition_;
    QHash<QString, std::vector<MoveNode::Ptr>> positionIndex_;
    std::optional<QUuid> studyID_;
    RepertoirePerformance* performance_;
};

} // namespace corvane
