#pragma once

// Builds a game document's move tree straight from the rules library's PGN
// reader. Internal to the PGN reader.

#include "chess/PgnReader.h"
#include "chess/Position.h"
#include "chess/TagRecord.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane::PGNDocumentImporter {

inline constexpr int64_t maxNodesPerGame = 50000;

// A game read by the library and built into a document that is not yet handed out.
class BuiltGame {
  public:
    // The library's description when it refused the text; no document then.
    std::optional<QString> error;
    std::optional<chess::PgnErrorKind> errorKind;
    // Tag lines passed over because they are not one tag, as written.
    QStringList skippedTags;
    // Tags read.
    int tagCount = 0;
    // Variation moves that could not be played where they stand, each dropping the rest of its line.
    int64_t abandoned = 0;
    // A main-line move could not be played: the moves before it are all the game keeps.
    bool mainLineCut = false;
    // The game has tags and moves, but its text ended before its termination marker.
    bool unterminated = false;

    // The position at the end of the main line; none without a document or
    // once the node limit is reached, when nothing more can be appended.
    std::optional<chess::Position> mainLineEnd() const;
    // Replaces the result the tags or the termination marker gave.
    void setResult(GameResult result);
    // Plays a move at the end of the main line; false when it is not legal there.
    bool appendToMainLine(chess::Move move);
    // Ends the import state of the document and hands it out.
    std::shared_ptr<GameDocument> finish();

  private:
    friend BuiltGame buildGame(const QByteArray& utf8, int64_t nodeLimit);

    std::shared_ptr<GameDocument> document_;
    MoveNode::Ptr mainLineEnd_;
    int64_t nodeLimit_ = 0;
    int64_t nodes_ = 0;
};

// Gives a node the arrows, coloured squares and text of a comment; returns
// what the comment held, for the caller to take the clock and branch name.
CommentCommands applyComment(MoveNode& node, const QString& comment);

// Reads one game's UTF-8 text and builds its tree, keeping at most nodeLimit
// nodes: the main line first, then the variations from the deepest up. On
// success the abandoned count is stored as lastAbandonedVariationCount.
BuiltGame buildGame(const QByteArray& utf8, int64_t nodeLimit);

// parse for the UTF-8 of a text whose line breaks are already "\n". A game of
// a file or of a text of games (`ofSeveral`) that stops before its
// termination marker was cut: it is reported as read in part.
std::shared_ptr<GameDocument> parseNormalized(const QByteArray& utf8, bool ofSeveral = false);

} // namespace corvane::PGNDocumentImporter
