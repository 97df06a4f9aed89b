/*
 * Cuts PGN text into tokens whose text is a view into the caller's text, which must therefore
 * outlive them. next and peek both draw on scan, which first passes blanks, line breaks and escape
 * lines, then picks the token by its first character. Position, line number and the start-of-line
 * flag move forward together there. Bad input does not stop it: it comes out as an invalid token
 * and scanning goes on behind it. The two free functions apply rules that the reader needs as
 * well.
 */
#include "chess/PgnTokenizer.h"

#include <array>

namespace corvane::chess {

namespace {

// One look-up per character: symbols make up most of a move text.
constexpr auto symbolChars = [] {
    // Bytes from 0x80 up count as symbol characters, which keeps multi-byte UTF-8 signs whole and
    // glued to the move before them.
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '+' || c == '#' || c == '=' || c == ':' || c == '-' || c == '/' || c >= 0x80;
    return table;
}();

bool isSymbolChar(unsigned char c) {
    return symbolChars[c];
}

} // namespace

PgnTokenizer::PgnTokenizer(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos_ = 3;
}

// Peeking scans for real and keeps the token, so offset() then already lies behind it; a caller
// wanting to know where it starts uses the token's own offset.
PgnToken PgnTokenizer::peek() {
    if (!hasPeeked_) {
        peeked_ = scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

PgnToken PgnTokenizer::next() {
    if (hasPeeked_) {
        hasPeeked_ = false;
        return peeked_;
    }
    return scan();
}

std::size_t PgnTokenizer::lineEnd(std::size_t from) const {
    while (from < text_.size() && text_[from] != '\n' && text_[from] != '\r' &&
           !(text_[from] == '<' && htmlLineBreakLength(text_, from)))
        ++from;
    return from;
}

PgnToken PgnTokenizer::scan() {
    const std::size_t size = text_.size();
    // Blanks, line ends (LF, CRLF, lone CR) and "%" escape lines.
    for (;;) {
        if (pos_ >= size)
            return PgnToken{PgnTokenKind::end, lineStart_, {}, 0, line_, pos_};
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '\n') {
            ++line_;
            lineStart_ = true;
            ++pos_;
        } else if (c == '\r') {
            // In CRLF the CR is passed without counting and the LF counts the line, so the pair
            // adds one; a lone CR adds one itself.
            if (pos_ + 1 >= size || text_[pos_ + 1] != '\n') {
                ++line_;
                lineStart_ = true;
            }
            ++pos_;
        } else if (c <= ' ') {
            ++pos_;
        } else if (c == '%' && lineStart_) {
            // Stops at the break and leaves it to the next round, which counts the line.
            pos_ = lineEnd(pos_);
        } else if (const std::size_t markup = c == '<' ? htmlLineBreakLength(text_, pos_) : 0) {
            ++line_;
            lineStart_ = true;
            pos_ += markup;
        } else {
            break;
        }
    }

    PgnToken t;
    t.lineStart = lineStart_;
    lineStart_ = false;
    t.line = line_;
    t.offset = pos_;
    const char c = text_[pos_];
    auto single = [&](PgnTokenKind kind) {
        t.kind = kind;
        t.text = text_.substr(pos_, 1);
        ++pos_;
        return t;
    };
    switch (c) {
    case '[':
        return single(PgnTokenKind::tagOpen);
    case ']':
        return single(PgnTokenKind::tagClose);
    case '(':
        return single(PgnTokenKind::variationOpen);
    case ')':
        return single(PgnTokenKind::variationClose);
    case '.':
        return single(PgnTokenKind::period);
    case '*':
        return single(PgnTokenKind::result);
    case '"': {
        std::size_t i = pos_ + 1;
        while (i < size && text_[i] != '"' && text_[i] != '\n' && text_[i] != '\r') {
            if (text_[i] == '\\' && i + 1 < size && (text_[i + 1] == '"' || text_[i + 1] == '\\'))
                ++i;
            ++i;
        }
        // A string may not cross a line end. The invalid token stops before the break, so the line
        // count stays right.
        if (i >= size || text_[i] != '"') {
            t.kind = PgnTokenKind::invalid;
            t.text = text_.substr(pos_, i - pos_);
            pos_ = i;
            return t;
        }
        t.kind = PgnTokenKind::string;
        t.text = text_.substr(pos_ + 1, i - pos_ - 1);
        pos_ = i + 1;
        return t;
    }
    case '{': {
        std::size_t i = pos_ + 1;
        while (i < size && text_[i] != '}') {
            if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= size || text_[i + 1] != '\n')))
                ++line_;
            ++i;
        }
        if (i >= size) {
            t.kind = PgnTokenKind::invalid;
            t.text = text_.substr(pos_, 1);
            pos_ = size;
            return t;
        }
        t.kind = PgnTokenKind::comment;
        t.text = text_.substr(pos_ + 1, i - pos_ - 1);
        pos_ = i + 1;
        return t;
    }
    case ';': {
        const std::size_t i = lineEnd(pos_ + 1);
        t.kind = PgnTokenKind::comment;
        t.text = text_.substr(pos_ + 1, i - pos_ - 1);
        pos_ = i;
        return t;
    }
    case '$': {
        std::size_t i = pos_ + 1;
        int n = 0;
        // Takes four digits at most, so n stays within 9999 and cannot overflow.
        while (i < size && text_[i] >= '0' && text_[i] <= '9' && i - pos_ <= 4)
            n = n * 10 + (text_[i++] - '0');
        t.kind = i > pos_ + 1 ? PgnTokenKind::nag : PgnTokenKind::invalid;
        t.number = n;
        t.text = text_.substr(pos_, i - pos_);
        pos_ = i;
        return t;
    }
    case '!':
    case '?': {
        // The run is taken whole, so "!!!" is one invalid token and not "!!" followed by "!".
        std::size_t i = pos_;
        while (i < size && (text_[i] == '!' || text_[i] == '?'))
            ++i;
        t.text = text_.substr(pos_, i - pos_);
        pos_ = i;
        t.kind = PgnTokenKind::suffix;
        if (t.text == "!")
            t.number = 1;
        else if (t.text == "?")
            t.number = 2;
        else if (t.text == "!!")
            t.number = 3;
        else if (t.text == "??")
            t.number = 4;
        else if (t.text == "!?")
            t.number = 5;
        else if (t.text == "?!")
            t.number = 6;
        else
            t.kind = PgnTokenKind::invalid;
        return t;
    }
    default:
        break;
    }

    if (!isSymbolChar(static_cast<unsigned char>(c)))
        return single(PgnTokenKind::invalid);
    // A period is no symbol character, so "12.Nf3" gives "12", "." and "Nf3", and "e.p." gives
    // four tokens. Results are recognised after the full run is cut, as "1-0" is made of symbol
    // characters too.
    std::size_t i = pos_;
    while (i < size && isSymbolChar(static_cast<unsigned char>(text_[i])))
        ++i;
    t.text = text_.substr(pos_, i - pos_);
    pos_ = i;
    t.kind = (c == '0' || c == '1') && (t.text == "1-0" || t.text == "0-1" || t.text == "1/2-1/2")
                 ? PgnTokenKind::result
                 : PgnTokenKind::symbol;
    return t;
}

std::size_t htmlLineBreakLength(std::string_view text, std::size_t at) {
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'B' is 0x42 and becomes 0x62,
    // which is 'b'.
    auto is = [&](std::size_t i, char lower) { return i < text.size() && (text[i] | 0x20) == lower; };
    if (at >= text.size() || text[at] != '<' || !is(at + 1, 'b') || !is(at + 2, 'r'))
        return 0;
    std::size_t i = at + 3;
    // In the form with one blank and a slash, i ends five bytes after at, and the length is 6.
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '/')
        ++i;
    return i < text.size() && text[i] == '>' ? i + 1 - at : 0;
}

std::string unescapePgnString(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // These are the same two escapes that scan steps over; a backslash before another
        // character is kept.
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\'))
            ++i;
        out += raw[i];
    }
    return out;
}

} // namespace corvane::chess
