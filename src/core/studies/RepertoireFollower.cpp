/*
 * Tracks a game move by move against a study tree, keeping the current position and a cursor on
 * the matching study node. The constructor indexes the nodes by position key; apply() then tries
 * the cursor's children first and that index second, so a game that left the study can rejoin it.
 * bookMoves() reads the index, while chooseReply() needs the cursor and so gives nothing out of
 * book.
 */
#include "core/studies/RepertoireFollower.h"

#include "chess/Square.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"

#include <QSet>

namespace corvane {

RepertoireFollower::RepertoireFollower(std::shared_ptr<const GameDocument> study, chess::Color humanColor,
                                       std::optional<QUuid> studyID, RepertoirePerformance* performance)
    : study_(std::move(study)), humanColor_(humanColor), cursor_(study_->root()),
      currentPosition_(study_->root()->position()), studyID_(studyID), performance_(performance) {
    // Pre-order, the root included: the first node of a key is the one met first.
    std::vector<const MoveNode::Ptr*> stack{&study_->root()};
    // Children are pushed in reverse so that the first child is popped first, which puts main-line
    // nodes ahead of their side lines under a shared key. apply() relies on this order when it
    // takes the front node.
    while (!stack.empty()) {
        const MoveNode::Ptr& node = *stack.back();
        stack.pop_back();
        positionIndex_[positionKey(node->position())].push_back(node);
        const auto& children = node->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(&*child);
    }
}

QString RepertoireFollower::positionKey(const chess::Position& position) {
    return RepertoirePerformance::positionKey(position);
}

RepertoirePerformance& RepertoireFollower::performance() const {
    return performance_ ? *performance_ : RepertoirePerformance::shared();
}

void RepertoireFollower::apply(chess::Move move) {
    // Key and mover are read before the position advances, because a hit or a miss belongs to the
    // position the human had to answer.
    const QString keyBefore = positionKey(currentPosition_);
    const chess::Color mover = currentPosition_.sideToMove();
    const std::optional<chess::Position> after = currentPosition_.play(move);
    if (!after) {
        // currentPosition_ stays as it was, so a later legal move is played from here and may
        // still find the index.
        state_ = BookState::outOfBook;
        cursor_.reset();
        return;
    }
    currentPosition_ = *after;
    const bool records = mover == humanColor_ && studyID_;

    if (cursor_) {
        for (const MoveNode::Ptr& child : cursor_->children()) {
            if (child->move() == move) {
                cursor_ = child;
                state_ = BookState::inBook;
                if (records)
                    performance().recordHit(keyBefore, *studyID_);
                return;
            }
        }
    }
    // A transposition brings the game back into the study, unrecorded.
    const auto found = positionIndex_.constFind(positionKey(currentPosition_));
    if (found != positionIndex_.cend() && !found->empty()) {
        cursor_ = found->front();
        state_ = BookState::inBook;
        return;
    }
    state_ = BookState::outOfBook;
    cursor_.reset();
    if (records)
        performance().recordMiss(keyBefore, *studyID_);
}

std::vector<chess::Move> RepertoireFollower::bookMoves() const {
    std::vector<chess::Move> moves;
    const auto found = positionIndex_.constFind(positionKey(currentPosition_));
    if (found == positionIndex_.cend())
        return moves;
    // Promotions on the same squares count as one move.
    QSet<int> seen;
    for (const MoveNode::Ptr& node : *found) {
        for (const MoveNode::Ptr& child : node->children()) {
            const auto move = child->move();
            // Squares 12 to 28 give 12 * 64 + 28 = 796; another promotion piece gives the same
            // number, so only the first one met is kept.
            if (move && !seen.contains(move->from * 64 + move->to)) {
                seen.insert(move->from * 64 + move->to);
                moves.push_back(*move);
            }
        }
    }
    return moves;
}

std::optional<chess::Move> RepertoireFollower::chooseReply() const {
    if (!cursor_)
        return std::nullopt;
    std::vector<RepertoirePerformance::Candidate> candidates;
    for (const MoveNode::Ptr& child : cursor_->children()) {
        // Each reply is weighed by the position it leads to, not by the one it is played from.
        if (const auto move = child->move())
            candidates.push_back({*move, positionKey(child->position())});
    }
    if (candidates.empty())
        return std::nullopt;
    return performance().weightedPick(candidates, studyID_.value_or(study_->id()));
}

} // namespace corvane
