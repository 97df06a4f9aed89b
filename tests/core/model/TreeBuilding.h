#pragma once

#include "chess/Position.h"
#include "core/model/ChessUtilities.h"
#include "core/model/MoveNode.h"

#include <QString>

#include <initializer_list>

namespace corvane::test {

inline chess::Position positionFromFen(const char* fen) {
    return *chess::Position::fromFen(fen);
}

// Appends the move given as "e2e4" (plus an optional promotion letter) below `parent`.
inline MoveNode::Ptr addChild(const MoveNode::Ptr& parent, const char* uci) {
    const QString text = QString::fromLatin1(uci);
    std::optional<chess::PieceKind> promotion;
    if (text.size() == 5)
        promotion = text[4] == u'q'   ? chess::PieceKind::queen
                    : text[4] == u'r' ? chess::PieceKind::rook
                    : text[4] == u'b' ? chess::PieceKind::bishop
                                      : chess::PieceKind::knight;
    const chess::Move move(ChessUtilities::squareIndex(QStringView(text).mid(0, 2)),
                           ChessUtilities::squareIndex(QStringView(text).mid(2, 2)), promotion);
    auto node = MoveNode::makeChild(QUuid(), move, parent->position().after(move), parent);
    parent->appendChild(node);
    return node;
}

// Appends a line of moves, each below the previous one; gives the last node.
inline MoveNode::Ptr addLine(MoveNode::Ptr from, std::initializer_list<const char*> moves) {
    for (const char* m : moves)
        from = addChild(from, m);
    return from;
}

} // namespace corvane::test
