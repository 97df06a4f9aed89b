/*
 * Turns one game's PGN text into a tree of nodes by listening to the reader instead of parsing
 * anything itself. parsePgnGame runs readPgnGame over a RecordBuilder, whose callbacks grow the
 * record while a stack of frames mirrors the variations the reader has open. The record comes into
 * being in start, so the callbacks that touch it rely on the reader sending start first. The
 * finished record is handed over when the read reports no error.
 */
#include "chess/PgnGame.h"

#include "chess/PgnReader.h"
#include "chess/San.h"

#include <vector>

namespace corvane::chess {

namespace {

void appendComment(std::string& to, std::string_view text) {
    if (!to.empty())
        to += ' ';
    to.append(text);
}

// Builds the record as the reader goes: one frame per open line of play.
class RecordBuilder final : public PgnVisitor {
  public:
    explicit RecordBuilder(PgnGameOptions options) : options_(options) {}

    void tag(std::string_view name, std::string_view value) override { tags_.set(name, std::string(value)); }

    void start(const Position& position, bool setUp) override {
        game.emplace(position, std::move(tags_));
        game->setStartsFromSetUp(setUp);
        frames_.push_back(Frame{GameRecord::rootId, false, {}});
    }

    void move(const PgnMoveEvent& e) override {
        Frame& f = frames_.back();
        const GameRecord::NodeId id = game->appendChild(f.last, e.move, toSan(e.before, e.move), e.after);
        if (!f.hasMove && !f.pendingComment.empty())
            game->node(id).comment = std::move(f.pendingComment);
        f.pendingComment.clear();
        f.last = id;
        f.hasMove = true;
    }

    void comment(std::string_view text) override {
        Frame& f = frames_.back();
        if (f.hasMove)
            appendComment(game->node(f.last).comment, text);
        else if (frames_.size() == 1)
            appendComment(game->rootComment, text);
        else
            appendComment(f.pendingComment, text);
    }

    void glyph(int nag) override {
        Frame& f = frames_.back();
        if (!f.hasMove)
            return;
        GameNode& node = game->node(f.last);
        node.nags.push_back(nag);
        // All numbers stay in nags, while glyph keeps the first one from 1 to 9: $14, then $1,
        // then $3 leaves glyph at 1.
        if (node.glyph == 0 && nag >= 1 && nag <= 9)
            node.glyph = nag;
    }

    // A variation is an alternative to the last move of the line it opens in.
    void variationStart() override {
        // The reader refuses a variation before a line's first move, so last is a played move here
        // and has a parent. The outer frame keeps its last, which is where its line resumes after
        // variationEnd.
        const GameRecord::NodeId parent = game->node(frames_.back().last).parent;
        frames_.push_back(Frame{parent, false, {}});
    }

    void variationEnd() override { frames_.pop_back(); }

    void result(std::string_view text) override { game->result = std::string(text); }

    PgnBadMoveAction badMove(const PgnBadMove&) override {
        return options_.skipBadLines ? PgnBadMoveAction::skipLine : PgnBadMoveAction::fail;
    }

    std::optional<GameRecord> game;

  private:
    struct Frame {
        GameRecord::NodeId last;
        bool hasMove;
        std::string pendingComment; // said before the line's first move
    };

    PgnGameOptions options_;
    TagRecord tags_;
    std::vector<Frame> frames_;
};

} // namespace

PgnGameResult parsePgnGame(std::string_view text, PgnGameOptions options) {
    RecordBuilder builder(options);
    const PgnReadResult read = readPgnGame(text, builder);
    PgnGameResult result;
    result.skippedLines = read.skippedLines;
    // A failed read may leave a half-built record in the builder. It is not passed on, so a result
    // never holds both an error and a game.
    if (read.error) {
        result.error = read.error->message;
        return result;
    }
    result.game = std::move(builder.game);
    return result;
}

} // namespace corvane::chess
