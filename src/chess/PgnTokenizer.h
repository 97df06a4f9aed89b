#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::chess {

enum class PgnTokenKind {
    end,            // end of text
    tagOpen,        // "["
    tagClose,       // "]"
    string,         // "..." with escapes still in `text` (see unescapePgnString)
    symbol,         // move text, tag names, move numbers without their dots
    period,         // "."
    result,         // "1-0", "0-1", "1/2-1/2", "*"
    nag,            // "$N"; `number` holds N
    suffix,         // "!", "?", "!!", "??", "!?", "?!"; `number` holds its glyph 1–6
    comment,        // "{…}" or ";…" to the line end; `text` is the inside
    variationOpen,  // "("
    variationClose, // ")"
    invalid,        // an unknown character, an unterminated string or comment
};

struct PgnToken {
    PgnTokenKind kind = PgnTokenKind::end;
    bool lineStart = false; // nothing but blanks before it on its line
    std::string_view text;
    int number = 0;
    int line = 1;           // 1-based line of the token's first character
    std::size_t offset = 0; // byte offset of the token's first character
};

// Splits PGN text into tokens without copying. Lines starting with "%" are
// skipped; CR, LF and CRLF all end lines, and so does the HTML line break of a
// game pasted from a web page ("<br>", "<br/>", "<br />"); a UTF-8 byte-order
// mark is skipped.
class PgnTokenizer {
  public:
    explicit PgnTokenizer(std::string_view text);

    PgnToken next();
    PgnToken peek();
    std::size_t offset() const { return pos_; }

  private:
    PgnToken scan();
    // Where the line that holds `from` ends: at its line break, or the end of the text.
    std::size_t lineEnd(std::size_t from) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool lineStart_ = true;
    bool hasPeeked_ = false;
    PgnToken peeked_;
};

// The length of the HTML line break ("<br>", "<br/>", "<br />", any letter
// case) that starts at `at`, 0 when there is none.
std::size_t htmlLineBreakLength(std::string_view text, std::size_t at);

// The value of a tag string with "\\" and "\"" escapes undone.
std::string unescapePgnString(std::string_view raw);

} // namespace corvane::chess
