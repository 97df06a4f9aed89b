/*
 * Turns a command value into the one line of text the engine reads, and turns a raw position
 * argument back into a value. uciText() visits the variant and builds the text of the alternative
 * it holds, leaving the longer "go" line to goText(). containsLineBreak() builds that same text
 * and searches it, so the check covers what would be written rather than separate fields. Nothing
 * is cached, and each call starts from the value alone.
 */
#include "stockfish/EngineCommand.h"

#include "stockfish/UciText.h"

namespace corvane::stockfish {

namespace {

using uci::appendInteger;
using uci::appendJoined;

// An absent value writes nothing, but zero and negative numbers are written: a winc of 0 gives "
// winc 0". The leading blank lets calls follow one another after "go".
void appendNumeric(std::string& out, const char* keyword, const std::optional<std::int64_t>& value) {
    if (!value)
        return;
    out += ' ';
    out += keyword;
    out += ' ';
    appendInteger(out, *value);
}

// An empty searchmoves list counts as a missing one, so the keyword never stands without a move.
// With wtime 1000 and the move e2e4 the result is "go wtime 1000 searchmoves e2e4".
std::string goText(const EngineCommand::Go& go) {
    std::string out = "go";
    if (go.ponder)
        out += " ponder";
    appendNumeric(out, "wtime", go.wtime);
    appendNumeric(out, "btime", go.btime);
    appendNumeric(out, "winc", go.winc);
    appendNumeric(out, "binc", go.binc);
    appendNumeric(out, "movestogo", go.movestogo);
    appendNumeric(out, "depth", go.depth);
    appendNumeric(out, "nodes", go.nodes);
    appendNumeric(out, "mate", go.mate);
    appendNumeric(out, "movetime", go.movetime);
    if (go.infinite)
        out += " infinite";
    // Last: Stockfish reads every token after "searchmoves" as a move, so a
    // limit written after it would be lost and the search would never end.
    if (go.searchmoves && !go.searchmoves->empty()) {
        out += " searchmoves ";
        appendJoined(out, *go.searchmoves);
    }
    return out;
}

// Joins one lambda per alternative into a single callable for std::visit, so an alternative
// without its lambda fails to compile instead of being skipped.
template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

std::optional<EngineCommand::PositionString>
EngineCommand::PositionString::fromRawValue(std::string_view raw) {
    if (raw == "startpos")
        return startpos();
    if (!raw.starts_with("fen"))
        return std::nullopt;

    // Split at every blank, keeping empty pieces, so doubled blanks never pass.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = raw.find(' ', start);
        pieces.push_back(
            raw.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    // The leading word and six fields make seven pieces. What the fields hold is not examined.
    if (pieces.size() != 7)
        return std::nullopt;
    std::string fenText;
    // Starts at 1 to drop the leading word, which rawValue() puts back.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (i > 1)
            fenText += ' ';
        fenText += pieces[i];
    }
    return fen(std::move(fenText));
}

// Returns a reference, so the startpos case needs a string that outlives the call. Use
// isStartpos() to tell it from a FEN value holding an empty text.
const std::string& EngineCommand::PositionString::fenText() const {
    static const std::string empty;
    return fen_ ? *fen_ : empty;
}

std::string EngineCommand::PositionString::rawValue() const {
    return fen_ ? "fen " + *fen_ : std::string("startpos");
}

std::string EngineCommand::uciText() const {
    return std::visit(Overloaded{
                          [](const Debug& c) { return std::string(c.on ? "debug on" : "debug off"); },
                          [](const SetOption& c) {
                              std::string out = "setoption name " + c.id;
                              // An absent value ends the line after the name, while a present but
                              // empty one still writes the "value" keyword.
                              if (c.value) {
                                  out += " value ";
                                  out += *c.value;
                              }
                              return out;
                          },
                          [](const Position& c) {
                              std::string out = "position " + c.position.rawValue();
                              if (c.moves && !c.moves->empty()) {
                                  out += " moves ";
                                  appendJoined(out, *c.moves);
                              }
                              return out;
                          },
                          [](const Go& c) { return goText(c); },
                          [](const Uci&) { return std::string("uci"); },
                          [](const IsReady&) { return std::string("isready"); },
                          [](const UciNewGame&) { return std::string("ucinewgame"); },
                          [](const Stop&) { return std::string("stop"); },
                          [](const PonderHit&) { return std::string("ponderhit"); },
                          [](const Quit&) { return std::string("quit"); },
                      },
                      value_);
}

bool EngineCommand::containsLineBreak() const {
    return uciText().find_first_of("\n\r") != std::string::npos;
}

} // namespace corvane::stockfish
