#pragma once

#include "chess/Move.h"
#include "chess/PgnTokenizer.h"
#include "chess/Position.h"
#include "chess/San.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

// One move read from the move text, already checked legal.
struct PgnMoveEvent {
    std::string_view text; // the move as written (without suffixes)
    Move move;
    const Position& before;
    const Position& after;
    int variationDepth; // 0 on the main line
};

// A move that cannot be played where it stands.
enum class PgnMoveProblem {
    unreadable, // not a move text ("Z0", "B@f4", "T2e3")
    illegal,    // no legal move matches
    ambiguous,  // several legal moves match
    nullMove,   // "--" or "Z0": a pass, which a game tree cannot hold
};

struct PgnBadMove {
    std::string_view text;
    PgnMoveProblem problem;
    const Position& position;
    int variationDepth;
    int line;
};

// What the reader does after a bad move.
enum class PgnBadMoveAction {
    fail,     // stop; the read fails with the move's description
    skipLine, // drop the move, the rest of its line and the variations in it,
              // then go on after the line's end (")" or the end of the game)
};

// Receives the game as it is read, so a caller builds its own tree without an
// intermediate one. Events come in text order:
//   tag*  start  (move | comment | glyph | variationStart | variationEnd)*  result?
// A variation opened after a move is an alternative to that move: its first
// move is played from that move's `before` position.
class PgnVisitor {
  public:
    virtual ~PgnVisitor() = default;

    virtual void tag(std::string_view /*name*/, std::string_view /*value*/) {}
    // After the tags: the position the moves start from, from the FEN tag when
    // there is one (setUp true), else the standard one.
    virtual void start(const Position& /*position*/, bool /*setUp*/) {}
    virtual void move(const PgnMoveEvent& /*event*/) {}
    // A comment's inside, as written; comments before the first move come
    // before any move event.
    virtual void comment(std::string_view /*text*/) {}
    // A "$N" or a suffix as its glyph number. A suffix followed by "$N" of the
    // same number is reported once.
    virtual void glyph(int /*nag*/) {}
    virtual void variationStart() {}
    virtual void variationEnd() {}
    // "1/2" reads as "1/2-1/2".
    virtual void result(std::string_view /*text*/) {}
    // A tag line that is not one tag (name, quoted value, "]"): the line is
    // passed over whole and the reading goes on.
    virtual void badTag(std::string_view /*lineText*/, int /*line*/) {}
    virtual PgnBadMoveAction badMove(const PgnBadMove& /*bad*/) { return PgnBadMoveAction::fail; }
};

enum class PgnErrorKind {
    syntax,   // malformed tag, unbalanced variation, stray token
    badStart, // the FEN tag cannot be read
    variant,  // a Variant tag other than standard chess
    badMove,  // see PgnMoveProblem
};

struct PgnError {
    PgnErrorKind kind = PgnErrorKind::syntax;
    int line = 0;
    std::string message; // French, for users
};

struct PgnReadResult {
    std::optional<PgnError> error; // none when the game was read
    std::size_t consumed = 0;      // bytes up to the end of the game read
    int skippedLines = 0;          // lines dropped by PgnBadMoveAction::skipLine

    explicit operator bool() const { return !error.has_value(); }
};

// A move token of the move text read in a position.
struct PgnMoveRead {
    SanResult san;
    std::string_view text; // the move without the mark glued to it
    int glyph = 0;         // the glued mark as its glyph number, 0 when none
};

// Reads a move token as SAN (see readSan), else as SAN with a mark glued to
// its end: "Nf3‼", "Bc4⁉", "g3-+", "Qh5+=", "gxf6ep", or "gxf6e" whose ".p."
// the periods cut into the next tokens, which are then taken from `tokens`.
// When a glued mark is found the result is that of the move before it.
PgnMoveRead readPgnMove(const Position& position, std::string_view text, PgnTokenizer& tokens);

// Reads the first game of `text` (tags, then move text up to a result or the
// end of the text). Iterative: nesting depth and game length cost heap, not stack.
PgnReadResult readPgnGame(std::string_view text, PgnVisitor& visitor);

} // namespace corvane::chess
