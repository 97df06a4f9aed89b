/*
 * Turns JSON bytes into a tree of Value nodes in one forward pass, and builds indented JSON text
 * from a sequence of calls. Reading runs from parse to a Parser whose methods share one cursor:
 * parseValue picks a method by the first byte, and objects and arrays call back into it for their
 * contents. The methods for objects, arrays, strings and numbers start on the first byte of their
 * token and leave the cursor just past it. The Writer keeps a stack of flags, one for each open
 * bracket, which decides commas and indentation. Its calls must therefore nest, with the outermost
 * bracket opened by beginObject.
 */
#include "core/packs/PackJson.h"

#include "core/util/JsonCoding.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace corvane::packjson {

// A linear scan. The pointer leads into members, so adding or removing members can leave it
// dangling. A parsed value that is no object has no members and gives nullptr.
Value* Value::find(QStringView key) {
    for (Member& member : members)
        if (member.key == key)
            return &member.value;
    return nullptr;
}

namespace {

// A pack nests four levels; unknown keys may add a few, never hundreds.
constexpr int maxDepth = 256;

// The bytes a JSON text takes as they are: printable ASCII but the quote and the backslash.
constexpr auto plainTable = [] {
    std::array<bool, 256> table{};
    // 0x7F counts as plain too, since JSON bars only the control characters below 0x20. Bytes from
    // 0x80 up stay false, which sends them to the UTF-8 check in parseString.
    for (int c = 0x20; c < 0x80; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}();

// Holds raw pointers into the caller's bytes, which must outlive it. begin_ stays on the very
// first byte, so error offsets count a leading byte order mark too.
class Parser {
  public:
    explicit Parser(const QByteArray& bytes)
        : begin_(reinterpret_cast<const unsigned char*>(bytes.constData())), p_(begin_),
          end_(p_ + bytes.size()) {}

    Value document() {
        // A byte order mark may lead; it says nothing.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        Value value = parseValue(0);
        // Only blanks may follow the one top-level value: "{} {}" fails at offset 3.
        skipSpace();
        if (p_ != end_)
            fail();
        return value;
    }

  private:
    // The offset is wherever p_ stands at the throw, so a caller that wants another position moves
    // p_ first, as parseString does.
    [[noreturn]] void fail(QString reason = {}) const { throw SyntaxError{p_ - begin_, std::move(reason)}; }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // The length is compared first, so memcmp stays within the input. Only a prefix is matched:
    // "truex" passes here and fails at the x, where the caller wants a comma, a bracket or the
    // end.
    void expectWord(const char* word) {
        const std::size_t size = std::strlen(word);
        if (std::size_t(end_ - p_) < size || std::memcmp(p_, word, size) != 0)
            fail();
        p_ += size;
    }

    // The depth is the number of objects and arrays around this value. Only brackets add to it;
    // strings, numbers and words do not.
    Value parseValue(int depth) {
        skipSpace();
        if (p_ == end_)
            fail();
        Value value;
        switch (*p_) {
        case '{':
            parseObject(value, depth + 1);
            break;
        case '[':
            parseArray(value, depth + 1);
            break;
        case '"':
            value.type = Value::Type::string;
            value.string = parseString();
            break;
        case 't':
            expectWord("true");
            value.type = Value::Type::boolean;
            value.boolean = true;
            break;
        case 'f':
            expectWord("false");
            value.type = Value::Type::boolean;
            break;
        // A fresh Value is already of type null, so checking the word is enough.
        case 'n':
            expectWord("null");
            break;
        // Any other byte lands here too; parseNumber rejects it for want of a digit.
        default:
            parseNumber(value);
        }
        return value;
    }

    void parseObject(Value& value, int depth) {
        // The outermost bracket has depth 1, so 256 nested ones pass and the 257th fails. This
        // bounds the recursion whatever the input holds.
        if (depth > maxDepth)
            fail(QStringLiteral("imbrication trop profonde"));
        value.type = Value::Type::object;
        ++p_;
        skipSpace();
        // The empty object is settled before the loop, because the loop demands a key after each
        // comma: {"a":1,} fails at the closing brace.
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return;
        }
        // Objects of the format hold a dozen keys: a set only for larger ones.
        QSet<QString> keys;
        // Up to 16 members are compared one by one. At the 17th key the set is filled from the 16
        // already stored, and from then on each new key is added to it, so a large object does not
        // cost quadratic time.
        const auto repeated = [&](const QString& key) {
            if (value.members.size() < 16)
                return std::any_of(value.members.cbegin(), value.members.cend(),
                                   [&](const Member& member) { return member.key == key; });
            if (keys.isEmpty())
                for (const Member& member : value.members)
                    keys.insert(member.key);
            return keys.contains(key);
        };
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"')
                fail();
            // Kept because the cursor is past the key by the time a repeat is noticed, and the
            // error should point at its opening quote.
            const qsizetype keyOffset = p_ - begin_;
            QString key = parseString();
            if (repeated(key))
                throw SyntaxError{keyOffset, QStringLiteral("clé « ") + key + QStringLiteral(" » en double")};
            // Must come before the key is moved into members below. An empty set means the object
            // is still small and needs none.
            if (!keys.isEmpty())
                keys.insert(key);
            skipSpace();
            if (p_ == end_ || *p_ != ':')
                fail();
            ++p_;
            value.members.push_back({std::move(key), parseValue(depth)});
            skipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                return;
            }
            fail();
        }
    }

    void parseArray(Value& value, int depth) {
        if (depth > maxDepth)
            fail(QStringLiteral("imbrication trop profonde"));
        value.type = Value::Type::array;
        ++p_;
        skipSpace();
        // As for objects, the empty array is taken here, so that [1,] fails in the loop: no value
        // starts with a bracket that closes.
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return;
        }
        for (;;) {
            value.elements.push_back(parseValue(depth));
            skipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                return;
            }
            fail();
        }
    }

    // The grammar is checked by hand before any conversion, because from_chars alone would let
    // through forms JSON bars, such as 01 or 1. with no digit after the point.
    void parseNumber(Value& value) {
        const unsigned char* start = p_;
        const auto digits = [this] {
            const unsigned char* from = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ - from;
        };
        if (p_ != end_ && *p_ == '-')
            ++p_;
        const unsigned char* integerStart = p_;
        const auto integerDigits = digits();
        // A lone 0 or -0 passes; 01 and -01 do not.
        if (integerDigits == 0 || (integerDigits > 1 && *integerStart == '0'))
            fail();
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            whole = false;
            if (digits() == 0)
                fail();
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            whole = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (digits() == 0)
                fail();
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        value.type = Value::Type::number;
        // 9223372036854775807 is kept as an integer. One more is out of range, leaves isInteger
        // false and is read again below as a double. 1.0 and 1e3 never come here, whole as their
        // values are.
        if (whole) {
            const auto [end, error] = std::from_chars(first, last, value.integer);
            value.isInteger = error == std::errc() && end == last;
        }
        if (value.isInteger) {
            value.number = double(value.integer);
            return;
        }
        const auto [end, error] = std::from_chars(first, last, value.number);
        if (error == std::errc::result_out_of_range)
            value.number = (*first == '-' ? -1 : 1) * std::numeric_limits<double>::infinity();
        else if (error != std::errc() || end != last)
            fail();
    }

    // Reads exactly four digits of either case: 00E9 gives 14 * 16 + 9 = 233. On a bad digit the
    // cursor stays on it for the error offset.
    unsigned hexDigits() {
        if (end_ - p_ < 4)
            fail();
        unsigned code = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const unsigned char c = *p_;
            const unsigned digit = c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : 16;
            if (digit == 16)
                fail();
            code = code * 16 + digit;
        }
        return code;
    }

    // One code point of valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
    char32_t utf8CodePoint() {
        // The lead byte gives the length and the top bits: C3 A9 gives 3, then 3 * 64 + 0x29 =
        // 0xE9. Bytes 80 to C1 and F5 to FF cannot start a sequence.
        const unsigned char lead = *p_;
        int size = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            fail(QStringLiteral("UTF-8 invalide"));
        }
        if (end_ - p_ < size)
            fail(QStringLiteral("UTF-8 invalide"));
        for (int i = 1; i < size; ++i) {
            if ((p_[i] & 0xC0) != 0x80)
                fail(QStringLiteral("UTF-8 invalide"));
            code = (code << 6) | (p_[i] & 0x3F);
        }
        // Catches what the byte patterns let by: E0 80 80 gives 0, under the least of 0x800; ED A0
        // 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            fail(QStringLiteral("UTF-8 invalide"));
        // The cursor moves only now, so the errors above point at the lead byte.
        p_ += size;
        return code;
    }

    QString parseString() {
        ++p_;
        // The closing quote first: the text takes at most one unit a byte.
        const unsigned char* scan = p_;
        // A backslash takes the next byte with it, so an escaped quote does not end the text. A
        // backslash as the last byte counts as an unterminated text.
        while (scan != end_ && *scan != '"') {
            if (*scan == '\\' && end_ - scan < 2)
                scan = end_;
            else
                scan += *scan == '\\' ? 2 : 1;
        }
        if (scan == end_) {
            p_ = end_;
            fail(QStringLiteral("texte non terminé"));
        }
        QString text(scan - p_, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        char16_t* const start = out;
        while (*p_ != '"') {
            // Runs of plain ASCII, most of a PGN, are widened in one simple loop.
            const unsigned char* run = p_;
            // No end check is needed: the scan found a closing quote ahead, and the table holds
            // false for it.
            while (plainTable[*run])
                ++run;
            for (; p_ != run; ++p_)
                *out++ = *p_;
            const unsigned char c = *p_;
            if (c == '"') {
                break;
            } else if (c < 0x20) {
                fail(QStringLiteral("caractère de contrôle dans un texte"));
            } else if (c >= 0x80) {
                const char32_t code = utf8CodePoint();
                if (code >= 0x10000) {
                    *out++ = QChar::highSurrogate(code);
                    *out++ = QChar::lowSurrogate(code);
                } else {
                    *out++ = char16_t(code);
                }
            } else {
                ++p_;
                // The scan stepped over this byte together with its backslash, so it exists.
                const unsigned char escape = *p_++;
                switch (escape) {
                case '"':
                case '\\':
                case '/':
                    *out++ = escape;
                    break;
                case 'b':
                    *out++ = u'\b';
                    break;
                case 'f':
                    *out++ = u'\f';
                    break;
                case 'n':
                    *out++ = u'\n';
                    break;
                case 'r':
                    *out++ = u'\r';
                    break;
                case 't':
                    *out++ = u'\t';
                    break;
                case 'u': {
                    const unsigned code = hexDigits();
                    if (QChar::isLowSurrogate(code))
                        fail(QStringLiteral("caractère invalide"));
                    if (QChar::isHighSurrogate(code)) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            fail(QStringLiteral("caractère invalide"));
                        p_ += 2;
                        const unsigned low = hexDigits();
                        if (!QChar::isLowSurrogate(low))
                            fail(QStringLiteral("caractère invalide"));
                        *out++ = char16_t(code);
                        *out++ = char16_t(low);
                    } else {
                        *out++ = char16_t(code);
                    }
                    break;
                }
                default:
                    // Steps back so that the offset names the unknown escape letter.
                    --p_;
                    fail();
                }
            }
        }
        ++p_;
        // Cuts the tail that was never written: the four bytes a\nb fill only three units.
        text.truncate(out - start);
        return text;
    }

    const unsigned char* const begin_;
    const unsigned char* p_;
    const unsigned char* const end_;
};

} // namespace

Value parse(const QByteArray& bytes) {
    return Parser(bytes).document();
}

// Writes no comma or indentation of its own, so it serves for the root and after a key or
// separator already written.
void Writer::beginObject() {
    out_ += '{';
    filled_.push_back(false);
}

void Writer::endObject() {
    close('}');
}

void Writer::beginArray(const char* key) {
    // Must come before the push below, since the separator depends on the flag of the enclosing
    // object.
    memberStart(key);
    out_ += '[';
    filled_.push_back(false);
}

void Writer::endArray() {
    close(']');
}

void Writer::beginObjectMember(const char* key) {
    memberStart(key);
    beginObject();
}

void Writer::beginArrayElement() {
    elementStart();
    beginObject();
}

void Writer::string(const char* key, QStringView value) {
    memberStart(key);
    json::appendString(out_, value);
}

void Writer::stringElement(QStringView value) {
    elementStart();
    json::appendString(out_, value);
}

void Writer::integer(const char* key, qint64 value) {
    memberStart(key);
    json::appendInteger(out_, value);
}

QByteArray Writer::take() {
    return std::move(out_);
}

// Needs an open bracket, as it reads the top flag. The first entry gets only a line break and
// later ones a comma before it; no comma is thus left over at the end.
void Writer::elementStart() {
    out_ += filled_.back() ? ",\n" : "\n";
    filled_.back() = true;
    // The stack's size is the depth: members of the root are indented by 4 spaces, those one level
    // down by 8.
    out_.append(4 * qsizetype(filled_.size()), ' ');
}

void Writer::memberStart(const char* key) {
    elementStart();
    // The keys are the format's own: plain ASCII that needs no escape.
    out_ += '"';
    out_ += key;
    out_ += "\": ";
}

void Writer::close(char bracket) {
    // Popped first, so the bracket lines up with the line that opened it. An empty array still
    // gets its line break.
    filled_.pop_back();
    out_ += '\n';
    out_.append(4 * qsizetype(filled_.size()), ' ');
    out_ += bracket;
    // The outermost bracket is closed, and the text ends with a line feed.
    if (filled_.empty())
        out_ += '\n';
}

} // namespace corvane::packjson
