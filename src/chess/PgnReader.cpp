/*
 * Reads one PGN game from tokens and reports it to a visitor as events, checking each move against
 * the position it is played in. readPgnGame takes the tags first, settles the variant and the
 * starting position, then runs a loop over the move text. A stack of frames holds the current and
 * previous positions of each open line; a variation starts from the previous one. Moves go through
 * readPgnMove, which also splits off marks glued to them. Its steps share one tokenizer, so a
 * token that is taken is gone for the steps after it.
 */
#include "chess/PgnReader.h"

#include "chess/Fen.h"
#include "chess/PgnTokenizer.h"
#include "chess/San.h"

#include <vector>

namespace corvane::chess {

namespace {

// Annotation symbols some programs write instead of "$N", in ASCII or as
// their Unicode signs.
int symbolGlyph(std::string_view s) {
    struct Entry {
        std::string_view symbol;
        int nag;
    };
    static constexpr Entry table[] = {
        {"\xE2\x80\xBC", 3}, // ‼
        {"\xE2\x81\x87", 4}, // ⁇
        {"\xE2\x81\x89", 5}, // ⁉
        {"\xE2\x81\x88", 6}, // ⁈
        {"=", 10},
        {"inf", 13},
        {"\xE2\x88\x9E", 13}, // ∞
        {"+=", 14},
        {"+/=", 14},
        {"\xE2\xA9\xB2", 14}, // ⩲
        {"=+", 15},
        {"=/+", 15},
        {"\xE2\xA9\xB1", 15}, // ⩱
        {"+/-", 16},
        {"\xC2\xB1", 16}, // ±
        {"-/+", 17},
        {"\xE2\x88\x93", 17}, // ∓
        {"+-", 18},
        {"-+", 19},
        {"=/inf", 44},
        {"RR", 145},
        {"N", 146},
        {"\xE2\x96\xA1", 7}, // □
        // The same marks written with the minus sign U+2212 instead of a hyphen.
        {"+\xE2\x88\x92", 18},
        {"\xE2\x88\x92+", 19},
        {"+/\xE2\x88\x92", 16},
        {"\xE2\x88\x92/+", 17},
    };
    for (const Entry& e : table)
        if (e.symbol == s)
            return e.nag;
    return 0;
}

// "e" then ".", "p" and an optional "." in the next tokens: an "e.p." cut by its periods.
bool takeEnPassantEnd(PgnTokenizer& tokens) {
    if (tokens.peek().kind != PgnTokenKind::period)
        return false;
    // The look-ahead runs on a copy, as peek reaches one token only. The copy replaces the
    // caller's tokenizer once the "p" is found; on failure the caller has lost no token.
    PgnTokenizer ahead = tokens;
    ahead.next();
    if (const PgnToken p = ahead.next(); p.kind != PgnTokenKind::symbol || p.text != "p")
        return false;
    if (ahead.peek().kind == PgnTokenKind::period)
        ahead.next();
    tokens = ahead;
    return true;
}

bool isMoveNumber(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

// An empty name stands for a game without a Variant tag. Only ASCII letters are folded to small
// ones, so "Standard" and "From Position" both pass.
bool isStandardVariant(std::string_view v) {
    std::string lower;
    for (char c : v)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower.empty() || lower == "standard" || lower == "chess" || lower == "normal" ||
           lower == "regular" || lower == "from position";
}

std::string quoted(std::string_view s) {
    return "« " + std::string(s) + " »";
}

std::string describe(PgnMoveProblem problem, std::string_view text, int line) {
    std::string what;
    switch (problem) {
    case PgnMoveProblem::unreadable:
        what = "Coup illisible ";
        break;
    case PgnMoveProblem::illegal:
        what = "Coup illégal ";
        break;
    case PgnMoveProblem::ambiguous:
        what = "Coup ambigu ";
        break;
    case PgnMoveProblem::nullMove:
        what = "Coup nul non pris en charge ";
        break;
    }
    return what + quoted(text) + " à la ligne " + std::to_string(line) + ".";
}

// One line of play being read: the main line or an open variation.
struct Frame {
    Position current;
    Position previous; // before the last move of this line
    bool hasMove = false;
};

} // namespace

// Tries the whole text first, then an en-passant ending, then growing beginnings with a known mark
// behind them. In "Qh5+=" the split after three characters leaves "+=" and is found before "Qh5+"
// with "=", so the glyph is 14 and not 10.
PgnMoveRead readPgnMove(const Position& position, std::string_view text, PgnTokenizer& tokens) {
    // A result other than a syntax error is final: an illegal or ambiguous move keeps its own
    // error instead of being searched for a mark. Below three characters there is no room for a
    // two-character move and a mark.
    const SanResult san = readSan(position, text);
    // Only a text that is no move at all is looked at again: a well-formed
    // move costs nothing more.
    if (san.move || san.error != SanError::syntax || text.size() < 3)
        return PgnMoveRead{san, text, 0};
    // The move before a glued mark, when that much of the text reads as one.
    auto before = [&](std::size_t length, int glyph) -> std::optional<PgnMoveRead> {
        const std::string_view move = text.substr(0, length);
        const SanResult r = readSan(position, move);
        if (!r.move && r.error == SanError::syntax)
            return std::nullopt;
        return PgnMoveRead{r, move, glyph};
    };
    std::optional<PgnMoveRead> read;
    if (text.ends_with("ep"))
        read = before(text.size() - 2, 0);
    else if (text.back() == 'e')
        read = before(text.size() - 1, 0);
    // For a text ending in "e", the tokenizer moves on only when both halves fit: the part before
    // the "e" reads as a move and the following tokens complete "e.p.". If the tokens do not, the
    // first syntax error is returned and they stay in place.
    if (read)
        return text.back() == 'e' && !takeEnPassantEnd(tokens) ? PgnMoveRead{san, text, 0} : *read;
    // The longest mark that leaves a move before it.
    for (std::size_t length = 2; length < text.size(); ++length)
        if (const int glyph = symbolGlyph(text.substr(length)))
            if ((read = before(length, glyph)))
                return *read;
    return PgnMoveRead{san, text, 0};
}

PgnReadResult readPgnGame(std::string_view text, PgnVisitor& visitor) {
    PgnReadResult result;
    PgnTokenizer tokens(text);
    // Returns a copy of the shared result, so lines already skipped stay counted in a failed read.
    // consumed is then the tokenizer's own position, which lies past a token that was merely
    // peeked.
    auto fail = [&](PgnErrorKind kind, int line, std::string message) {
        result.error = PgnError{kind, line, std::move(message)};
        result.consumed = tokens.offset();
        return result;
    };

    // Tags. Comments before or between them carry nothing and are passed over.
    std::string fen;
    std::string variant;
    // Comments between tags carry nothing; those after the last tag come
    // before the first move and are reported once the start is known.
    std::vector<std::string_view> leadingComments;
    for (;;) {
        PgnToken t = tokens.peek();
        if (t.kind == PgnTokenKind::comment) {
            leadingComments.push_back(tokens.next().text);
            continue;
        }
        if (t.kind != PgnTokenKind::tagOpen)
            break;
        leadingComments.clear();
        tokens.next();
        // A malformed tag line is dropped alone: the game's other tags stay.
        auto dropLine = [&] {
            // Whole tokens are taken while they start on the tag's line. The reported text is cut
            // from the source separately, since tokens do not carry the blanks between them.
            while (tokens.peek().kind != PgnTokenKind::end && tokens.peek().line == t.line)
                tokens.next();
            std::size_t end = t.offset;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r' &&
                   !(text[end] == '<' && htmlLineBreakLength(text, end)))
                ++end;
            visitor.badTag(text.substr(t.offset, end - t.offset), t.line);
        };
        // Each part is peeked before it is taken. A wrong part may already belong to the next
        // line, and must stay there for the next round when this tag is dropped.
        const PgnToken name = tokens.peek();
        if (name.kind != PgnTokenKind::symbol || name.line != t.line) {
            dropLine();
            continue;
        }
        tokens.next();
        const PgnToken value = tokens.peek();
        if (value.kind != PgnTokenKind::string || value.line != t.line) {
            dropLine();
            continue;
        }
        tokens.next();
        const PgnToken close = tokens.peek();
        if (close.kind != PgnTokenKind::tagClose || close.line != t.line) {
            dropLine();
            continue;
        }
        tokens.next();
        std::string unescaped = unescapePgnString(value.text);
        if (name.text == "FEN")
            fen = unescaped;
        else if (name.text == "Variant")
            variant = unescaped;
        else if (name.text == "Result" && unescaped == "1/2")
            unescaped = "1/2-1/2"; // a common shorthand for the draw
        visitor.tag(name.text, unescaped);
    }

    if (!isStandardVariant(variant))
        return fail(PgnErrorKind::variant, 0, "Variante non prise en charge : " + quoted(variant) + ".");
    Position start = Position::standard();
    // A FEN tag holding nothing but blanks counts as absent, and the game starts from the standard
    // position.
    const bool setUp = fen.find_first_not_of(" \t\r\n") != std::string::npos;
    if (setUp) {
        const FenResult r = parseFen(fen);
        if (!r)
            return fail(PgnErrorKind::badStart, 0,
                        "Position de départ illisible " + quoted(fen) + " : " + fenErrorText(r.error));
        start = *r.position;
    }
    visitor.start(start, setUp);
    for (std::string_view c : leadingComments)
        visitor.comment(c);

    std::vector<Frame> stack;
    stack.push_back(Frame{start, start, false});
    int lastSuffix = 0; // a suffix glyph just read, so "$N" repeating it is not reported twice

    // Drops the rest of the current line after a bad move.
    auto skipLine = [&]() -> std::optional<PgnToken> {
        // Counts variations opened inside the skipped text, so that their closing brackets and
        // results are not taken for those of the line itself.
        int depth = 0;
        for (;;) {
            // Tokens that end the line are only peeked: the main loop takes them next and does the
            // closing, ending or failing. A returned token is invalid text, which still fails the
            // game.
            const PgnToken t = tokens.peek();
            switch (t.kind) {
            case PgnTokenKind::variationOpen:
                ++depth;
                break;
            case PgnTokenKind::variationClose:
                if (depth == 0)
                    return std::nullopt; // the caller closes the variation
                --depth;
                break;
            case PgnTokenKind::end:
            case PgnTokenKind::tagOpen:
                return std::nullopt;
            case PgnTokenKind::result:
                if (depth == 0)
                    return std::nullopt;
                break;
            case PgnTokenKind::symbol:
                if (depth == 0 && t.text == "1/2")
                    return std::nullopt;
                break;
            case PgnTokenKind::invalid:
                if (t.text == "}")
                    break;
                return t;
            default:
                break;
            }
            tokens.next();
        }
    };

    for (;;) {
        const PgnToken t = tokens.next();
        // The value is cleared for each token, so it holds only for the very next one: in "Nf3!$1"
        // the $1 is dropped, while a comment between the two makes it count again. Without a
        // suffix it is 0, so "$0" is not reported.
        const int suffix = lastSuffix;
        lastSuffix = 0;
        switch (t.kind) {
        case PgnTokenKind::end:
        case PgnTokenKind::tagOpen:
            if (stack.size() > 1)
                return fail(PgnErrorKind::syntax, t.line,
                            "Variation non fermée à la fin de la partie (ligne " + std::to_string(t.line) +
                                ").");
            // Without a result mark the game stops before this token, so a "[" that opens the next
            // game is still there for a reader starting at consumed. After a result, consumed lies
            // behind the mark.
            result.consumed = t.offset;
            return result;
        case PgnTokenKind::result:
            if (stack.size() > 1)
                return fail(PgnErrorKind::syntax, t.line,
                            "Résultat " + quoted(t.text) + " dans une variation non fermée à la ligne " +
                                std::to_string(t.line) + ".");
            visitor.result(t.text);
            result.consumed = tokens.offset();
            return result;
        case PgnTokenKind::period:
            break;
        case PgnTokenKind::comment:
            visitor.comment(t.text);
            break;
        case PgnTokenKind::nag:
            if (t.number != suffix)
                visitor.glyph(t.number);
            break;
        case PgnTokenKind::suffix:
            visitor.glyph(t.number);
            lastSuffix = t.number;
            break;
        case PgnTokenKind::variationOpen: {
            Frame& top = stack.back();
            if (!top.hasMove)
                return fail(PgnErrorKind::syntax, t.line,
                            "Variation sans coup qui la précède à la ligne " + std::to_string(t.line) + ".");
            // Both positions are those before the last move, as the variation replaces that move.
            // hasMove is false, so a variation opening straight inside it is refused.
            stack.push_back(Frame{top.previous, top.previous, false});
            visitor.variationStart();
            break;
        }
        case PgnTokenKind::variationClose:
            if (stack.size() == 1)
                return fail(PgnErrorKind::syntax, t.line,
                            "Parenthèse fermante en trop à la ligne " + std::to_string(t.line) + ".");
            // The outer frame was untouched meanwhile, so its line goes on from its own current
            // position.
            stack.pop_back();
            visitor.variationEnd();
            break;
        case PgnTokenKind::symbol: {
            const char first = t.text[0];
            if (first >= '0' && first <= '9' && isMoveNumber(t.text))
                break;
            if (first == '1' && t.text == "1/2") {
                // The draw written short, as many files end their games.
                if (stack.size() > 1)
                    return fail(PgnErrorKind::syntax, t.line,
                                "Résultat " + quoted(t.text) + " dans une variation non fermée à la ligne " +
                                    std::to_string(t.line) + ".");
                visitor.result("1/2-1/2");
                result.consumed = tokens.offset();
                return result;
            }
            // "ep" or "e.p." after an en-passant capture says nothing more.
            if (first == 'e' && stack.back().hasMove && t.text == "ep")
                break;
            // takeEnPassantEnd comes last in the condition because it consumes tokens when it
            // succeeds.
            if (first == 'e' && stack.back().hasMove && t.text == "e" && takeEnPassantEnd(tokens))
                break;
            Frame& top = stack.back();
            const int depth = static_cast<int>(stack.size()) - 1;
            PgnMoveProblem problem;
            std::string_view moveText = t.text;
            if ((first == '-' || first == 'Z') && (t.text == "--" || t.text == "Z0")) {
                problem = PgnMoveProblem::nullMove;
            } else {
                const PgnMoveRead read = readPgnMove(top.current, t.text, tokens);
                if (read.san.move) {
                    // previous must be saved before current changes: a variation after this move
                    // starts from it. The event refers to the frame's own positions, which the
                    // next move overwrites, so a visitor that needs them later has to copy them.
                    top.previous = top.current;
                    top.current = top.previous.after(*read.san.move);
                    top.hasMove = true;
                    visitor.move(PgnMoveEvent{read.text, *read.san.move, top.previous, top.current, depth});
                    if (read.glyph) {
                        visitor.glyph(read.glyph);
                        lastSuffix = read.glyph;
                    }
                    break;
                }
                if (read.san.error == SanError::syntax) {
                    // A mark set apart from its move, such as "+/-" after a blank, ends up here.
                    // It is tried after the move reading has failed, so text that reads as a move
                    // is never taken for a mark.
                    if (const int nag = symbolGlyph(t.text)) {
                        visitor.glyph(nag);
                        break;
                    }
                }
                moveText = read.text;
                problem = read.san.error == SanError::syntax      ? PgnMoveProblem::unreadable
                          : read.san.error == SanError::ambiguous ? PgnMoveProblem::ambiguous
                                                                  : PgnMoveProblem::illegal;
            }
            // The frame has not changed, so the visitor sees the position in which the move was
            // tried. It gets the text without a glued mark; the failure message quotes the full
            // token.
            const PgnBadMove bad{moveText, problem, top.current, depth, t.line};
            if (visitor.badMove(bad) == PgnBadMoveAction::fail)
                return fail(PgnErrorKind::badMove, t.line, describe(problem, t.text, t.line));
            ++result.skippedLines;
            if (auto invalid = skipLine())
                return fail(PgnErrorKind::syntax, invalid->line,
                            "Texte invalide " + quoted(invalid->text) + " à la ligne " +
                                std::to_string(invalid->line) + ".");
            break;
        }
        case PgnTokenKind::invalid:
            if (t.text == "}")
                break; // a comment's end without its start: nothing is lost by passing over it
            // The tokenizer gives an unclosed comment the text "{" and the line of that brace. The
            // comment has swallowed the rest of the text, so where it began is the useful line to
            // name.
            if (t.text == "{")
                return fail(PgnErrorKind::syntax, t.line,
                            "Commentaire non fermé à partir de la ligne " + std::to_string(t.line) + ".");
            [[fallthrough]];
        case PgnTokenKind::string:
        case PgnTokenKind::tagClose:
            return fail(PgnErrorKind::syntax, t.line,
                        "Texte invalide " + quoted(t.text) + " à la ligne " + std::to_string(t.line) + ".");
        }
    }
}

} // namespace corvane::chess
