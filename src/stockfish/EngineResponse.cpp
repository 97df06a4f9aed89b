/*
 * Turns one line of engine output into a typed response, and describes a response as tagged text.
 * The line is decoded character by character and cut at Unicode white space; the first token then
 * selects a parser, which works on a span over the remaining tokens. Empty, unknown or incomplete
 * lines give no response, nor do info lines with an impossible value.
 */
#include "stockfish/EngineResponse.h"

#include "stockfish/EngineLog.h"

#include "stockfish/UciText.h"

#include <cstdint>

namespace corvane::stockfish {

namespace {

// A decoded character and the bytes it took, at least 1, so a scan that adds the length always
// advances.
struct Scalar {
    char32_t code;
    std::size_t length;
};

// Decodes one UTF-8 scalar; a malformed byte stands alone as a non-space.
Scalar decode(std::string_view text, std::size_t at) {
    // Plain char may be signed; a byte such as 0xE2 would then be negative and pass for ASCII
    // below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        // 0xFFFD is neither a separator nor a mark, so the bad byte stays in its token and
        // decoding resumes at the next byte.
        return {0xFFFD, 1};
    }
    if (at + length > text.size())
        return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {0xFFFD, 1};
        // Each continuation byte adds six bits: E2 80 A8 goes from 0x2 to 0x80 to 0x2028, a line
        // separator.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    return {code, length};
}

// Unicode White_Space, which takes in every line break (U+000A to U+000D,
// U+0085, U+2028, U+2029).
bool isSeparator(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Characters that a following mark cannot join: a mark after a tab begins the next token.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Marks that join the preceding character into one grapheme cluster.
bool isGraphemeExtend(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0x200C || c == 0x200D || (c >= 0xE0100 && c <= 0xE01EF);
}

} // namespace

std::vector<std::string> EngineResponse::tokenize(std::string_view line) {
    std::vector<std::string> tokens;
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        const Scalar s = decode(line, at);
        if (!isSeparator(s.code)) {
            // Copies the original bytes, not the decoded code, so malformed input reaches the
            // token unchanged.
            current.append(line.substr(at, s.length));
            at += s.length;
            continue;
        }
        at += s.length;
        // A space carrying combining marks is still one separator character;
        // control characters never take marks.
        if (!isControl(s.code)) {
            // In "a", space, U+0301, "b" the mark is swallowed with the space, and the tokens are
            // "a" and "b".
            while (at < line.size()) {
                const Scalar next = decode(line, at);
                if (!isGraphemeExtend(next.code))
                    break;
                at += next.length;
            }
        }
        // Leading or repeated separators leave current empty, so no empty token is ever produced.
        if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied explicitly before the
            // next token.
            current.clear();
        }
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

std::optional<EngineResponse> EngineResponse::fromRawValue(std::string_view line) {
    const std::vector<std::string> all = tokenize(line);
    if (all.empty())
        return std::nullopt;
    // The span points into all, which has to outlive the parsing.
    Tokens rest = Tokens(all).subspan(1);
    const std::string& first = all.front();
    if (first == "id")
        return parseID(rest);
    if (first == "uciok")
        return uciok();
    if (first == "readyok")
        return readyok();
    if (first == "bestmove")
        return parseBestMove(rest);
    if (first == "info") {
        Info parsed = parseInfo(rest);
        if (auto impossible = parsed.impossibleValue()) {
            // A line that cannot be true would mislead the analysis more than its absence.
            sfError("ligne info ignorée, valeur impossible (" + *impossible + ") : " + std::string(line));
            return std::nullopt;
        }
        return info(std::move(parsed));
    }
    return std::nullopt;
}

std::optional<EngineResponse> EngineResponse::parseID(Tokens& tokens) {
    if (tokens.empty())
        return std::nullopt;
    const std::string& which = tokens.front();
    ID::Kind kind;
    if (which == "name")
        kind = ID::Kind::name;
    else if (which == "author")
        kind = ID::Kind::author;
    else
        return std::nullopt;
    tokens = tokens.subspan(1);
    std::string text;
    uci::appendJoined(text, {tokens.begin(), tokens.end()});
    // Empties the caller's span: the text takes every remaining token.
    tokens = tokens.subspan(tokens.size());
    return id(kind, std::move(text));
}

std::optional<EngineResponse> EngineResponse::parseBestMove(Tokens& tokens) {
    if (tokens.empty())
        return std::nullopt;
    // The move text is not checked, so "(none)" passes through like any other token.
    std::string move = tokens.front();
    tokens = tokens.subspan(1);
    std::optional<std::string> ponder;
    // "e2e4 ponder e7e5" yields both moves. A "ponder" with nothing after it, or another word in
    // its place, is consumed and leaves only the best move.
    if (!tokens.empty()) {
        const bool isPonder = tokens.front() == "ponder";
        tokens = tokens.subspan(1);
        if (isPonder && !tokens.empty()) {
            ponder = tokens.front();
            tokens = tokens.subspan(1);
        }
    }
    return bestmove(std::move(move), std::move(ponder));
}

std::string EngineResponse::rawValue() const {
    if (const auto* i = get<ID>())
        return (i->kind == ID::Kind::name ? "<id> <name> " : "<id> <author> ") + i->text;
    if (const auto* b = get<BestMove>())
        return "<bestmove> " + b->move + (b->ponder ? " <ponder> " + *b->ponder : std::string());
    if (const auto* info = get<Info>())
        return "<info>" + info->description();
    if (is<UciOk>())
        return "<uciok>";
    // Reached by whatever the tests above did not match, so a new kind of response needs its own
    // branch before this.
    return "<readyok>";
}

} // namespace corvane::stockfish
