/*
 * Turns four sources of known play into lines of SAN texts: a study's tree, an opening book, the
 * games of a collection and nodes of a game tree. Each builder has its own cap on how far a line
 * runs, and its result goes through one helper that makes an empty list no value at all. Study and
 * tree lines follow first children, while book lines replay the book's squares on real positions
 * to obtain legal moves and their SAN. Nothing is kept from one call to the next.
 */
#include "core/studies/RepertoireProjection.h"

#include "chess/Board.h"
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "core/model/GameDocument.h"
#include "core/openings/PolyglotBook.h"
#include "core/positions/PositionKey.h"

#include <algorithm>

namespace corvane::RepertoireProjection {

namespace {

EngineLine sanLine(QStringList moves) {
    return EngineLine{std::move(moves), std::nullopt, std::nullopt};
}

std::optional<std::vector<EngineLine>> nonEmpty(std::vector<EngineLine> lines) {
    if (lines.empty())
        return std::nullopt;
    return lines;
}

// A book entry played: its SAN and the position it reaches. The book's
// squares name no promotion piece (the queen comes first) and write castling
// as the king taking its own rook.
std::optional<std::pair<QString, chess::Position>> playBookMove(const BookMove& entry,
                                                                const chess::Position& position) {
    // The first legal move that matches wins, so the piece promoted to depends on the order in
    // which `legalMoves` lists promotions. An entry that fits no legal move gives nothing, and the
    // callers end or skip the line there.
    for (const chess::Move& move : chess::legalMoves(position))
        if (entry.matches(move, position))
            return std::make_pair(QString::fromStdString(chess::toSan(position, move)), position.after(move));
    return std::nullopt;
}

} // namespace

MoveNode::Ptr studyNode(const GameDocument& document, const QString& fen) {
    const auto& index = document.positionIndex();
    // The lookup uses the key of the first four FEN fields, so move counters in `fen` do not
    // prevent a match.
    const auto it = index.find(PositionKey::fen4(fen));
    return it == index.end() ? nullptr : it->second;
}

QStringList mainLineSANs(const MoveNode& node, int limit) {
    QStringList sans;
    const MoveNode* current = &node;
    // A child without SAN adds no text but is still walked through, so `limit` counts texts and
    // not nodes.
    while (sans.size() < limit && !current->children().empty()) {
        current = current->children().front().get();
        if (auto san = current->san())
            sans.append(*san);
    }
    return sans;
}

std::optional<QString> sanForSquares(int fromFile, int fromRank, int toFile, int toRank,
                                     const chess::Position& position) {
    const int from = fromFile + 8 * fromRank;
    const int to = toFile + 8 * toRank;
    // The square index alone would let a wrong file through: file 8 on rank 0 gives 8, the valid
    // index of a2. With the files held to 0 to 7, the index range also bounds the ranks.
    if (from < 0 || from > 63 || to < 0 || to > 63 || fromFile < 0 || fromFile > 7 || toFile < 0 ||
        toFile > 7)
        return std::nullopt;
    chess::Board board(position);
    auto move = board.move(static_cast<chess::Square>(from), static_cast<chess::Square>(to));
    if (!move)
        return std::nullopt;
    // The book's squares name no promotion piece: the queen stands in.
    if (board.pendingPromotion())
        move = board.completePromotion(chess::PieceKind::queen);
    if (!move)
        return std::nullopt;
    // SAN is written against the position before the move, which the moves made on `board` have
    // left untouched.
    return QString::fromStdString(chess::toSan(position, *move));
}

std::optional<std::vector<EngineLine>> continuations(const GameDocument& study, const QString& fen) {
    const MoveNode::Ptr start = studyNode(study, fen);
    if (!start || start->children().empty())
        return std::nullopt;
    QStringList stretch;
    const MoveNode* node = start.get();
    // Moves without an alternative form a stretch that every line then shares. It stops at a
    // branch, at the end of the tree, at a child without SAN or after six moves.
    while (node->children().size() == 1 && stretch.size() < longestForcedStretch) {
        const MoveNode* child = node->children().front().get();
        const auto san = child->san();
        if (!san)
            break;
        stretch.append(*san);
        node = child;
    }
    // A study line that ends before it branches offers nothing new.
    if (node->children().empty())
        return std::nullopt;
    // The longer the shared stretch, the shorter the rest. A stretch of 4 leaves 7 moves after the
    // branch move, so a line holds at most 4 + 1 + 7 = 12 texts, whatever the stretch.
    const int budget = studyLineBudget - static_cast<int>(stretch.size());
    std::vector<EngineLine> lines;
    const auto& children = node->children();
    const std::size_t taken = std::min<std::size_t>(children.size(), studyBranches);
    for (std::size_t i = 0; i < taken; ++i) {
        const auto san = children[i]->san();
        if (!san)
            continue;
        QStringList moves = stretch;
        moves.append(*san);
        moves.append(mainLineSANs(*children[i], budget));
        lines.push_back(sanLine(std::move(moves)));
    }
    return nonEmpty(std::move(lines));
}

std::optional<std::vector<EngineLine>> bookLines(const chess::Position& position, const PolyglotBook& book) {
    const std::vector<BookMove> entries = book.moves(position);
    std::vector<EngineLine> lines;
    const std::size_t taken = std::min<std::size_t>(entries.size(), bookMovesTaken);
    for (std::size_t i = 0; i < taken; ++i) {
        auto played = playBookMove(entries[i], position);
        if (!played)
            continue;
        QStringList moves{played->first};
        // Only the opening move varies: from there the book's front entry is followed, `played`
        // carrying the position from ply to ply. With 11 further plies a line has at most 12
        // moves, and it is kept when it ends sooner.
        for (int ply = 0; ply < furtherBookPlies; ++ply) {
            const std::vector<BookMove> next = book.moves(played->second);
            if (next.empty())
                break;
            played = playBookMove(next.front(), played->second);
            if (!played)
                break;
            moves.append(played->first);
        }
        lines.push_back(sanLine(std::move(moves)));
    }
    return nonEmpty(std::move(lines));
}

std::optional<std::vector<EngineLine>> collectionLines(const std::vector<CollectionMove>& moves) {
    std::vector<EngineLine> lines;
    const std::size_t taken = std::min<std::size_t>(moves.size(), collectionMovesTaken);
    for (std::size_t i = 0; i < taken; ++i) {
        const CollectionMove& move = moves[i];
        QStringList sans{move.san};
        // Without a loader, or when it returns null, the line is the move's own SAN alone. The
        // loader runs only for the moves taken.
        if (const auto document = move.document ? move.document() : nullptr) {
            const auto& mainLine = document->mainLine();
            // With `ply` 8 in a main line of 40 moves, indices 8 to 17 are read, giving 11 texts
            // with the first move.
            const qint64 end =
                std::min<qint64>(static_cast<qint64>(mainLine.size()), move.ply + furtherCollectionPlies);
            for (qint64 index = std::max<qint64>(move.ply, 0); index < end; ++index)
                if (auto san = mainLine[static_cast<std::size_t>(index)]->san())
                    sans.append(*san);
        }
        lines.push_back(sanLine(std::move(sans)));
    }
    return nonEmpty(std::move(lines));
}

std::optional<std::vector<EngineLine>> treeLines(const std::vector<MoveNode::Ptr>& nodes) {
    std::vector<EngineLine> lines;
    for (const MoveNode::Ptr& node : nodes) {
        // Null nodes and nodes without SAN are skipped, so the result may hold fewer lines than
        // `nodes`.
        const auto san = node ? node->san() : std::nullopt;
        if (!san)
            continue;
        QStringList moves{*san};
        moves.append(mainLineSANs(*node, furtherTreePlies));
        lines.push_back(sanLine(std::move(moves)));
    }
    return nonEmpty(std::move(lines));
}

} // namespace corvane::RepertoireProjection
