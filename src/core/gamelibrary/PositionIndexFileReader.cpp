// The streaming reader of "index.json": any layout of its JSON, read in one pass with no document built.
#include "core/gamelibrary/PositionIndexFile.h"

#include "core/gamelibrary/PositionIndexFileInternal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

using positionindexfile::hexValue;
using positionindexfile::readPlainUntilQuote;
using positionindexfile::uuidFromText;

// A cursor, p_, moves forward through the caller's bytes, and a value reader that returns false
// ends the whole read. The one exception is writtenOccurrence(), which puts the cursor back so
// that occurrence() can try the same bytes. file() runs members() over the outer object and hands
// the positions to occurrences(), which fills the index list by list. The intern maps keep views
// into the input, so the bytes must outlive the Reader. The cursor is not rewound, so a Reader
// serves for one call of file().
class Reader {
  public:
    explicit Reader(QByteArrayView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // What the caller knows before the occurrences, to stop early on a file it would refuse.
    struct Expectation {
        qint64 keyVersion;
        qint64 gamesCount;
        // Empty when the caller has no digest to compare: whatever digest the file holds then
        // passes.
        QByteArray sourceDigest;
    };

    // Members may come in any order, and unknown ones are skipped. With an expectation, a wrong
    // value ends the read at its member, so the long occurrences are spared when keyVersion,
    // gamesCount and sourceDigest stand before them, as the writer puts them. If they stand after,
    // the same refusal comes, only later. sourceDigest may be missing; the other three may not.
    std::optional<PositionIndexFile> file(std::optional<Expectation> expected) {
        PositionIndexFile file;
        bool hasVersion = false, hasCount = false, hasOccurrences = false;
        const bool read = members([&](std::string_view name) {
            if (name == "keyVersion") {
                hasVersion = true;
                return integer(file.keyVersion) && (!expected || file.keyVersion == expected->keyVersion);
            }
            if (name == "gamesCount") {
                hasCount = true;
                return integer(file.gamesCount) && (!expected || file.gamesCount == expected->gamesCount);
            }
            if (name == "sourceDigest") {
                QString digest;
                if (!string(digest))
                    return false;
                // Latin-1 is enough for the hex text that digestOf() makes, and lets the digests
                // be compared byte for byte.
                file.sourceDigest = digest.toLatin1();
                return !expected || expected->sourceDigest.isEmpty() ||
                       file.sourceDigest == expected->sourceDigest;
            }
            if (name == "occurrences") {
                hasOccurrences = true;
                file.occurrences.clear();
                return occurrences(file.occurrences);
            }
            return skipValue(0);
        });
        // members() stops right after the closing brace, so a final newline is stepped over here.
        // Anything else left over refuses the file.
        skipSpace();
        if (!read || p_ != end_ || !hasVersion || !hasCount || !hasOccurrences)
            return std::nullopt;
        return file;
    }

  private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // White space is stepped over even when the answer is false, so a caller can ask for one
    // character and then another at the same place, as members() does with ',' and '}'.
    bool consume(char c) {
        skipSpace();
        if (p_ != end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // The text between the quotes as it stands in the file; `escaped` when it holds a backslash.
    bool rawString(std::string_view& raw, bool& escaped) {
        if (!consume('"'))
            return false;
        const char* start = p_;
        escaped = false;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                raw = std::string_view(start, p_ - start);
                ++p_;
                return true;
            }
            // JSON bars raw control characters inside a string. The cast to unsigned matters:
            // bytes of multi-byte UTF-8 would be negative in a signed char and be refused here.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // The character after the backslash is stepped over unseen, so an escaped quote
                // does not end the string. A backslash as the last byte of the input fails, and
                // one before the closing quote takes that quote with it, so unescape() can count
                // on raw[i + 1] being there.
                escaped = true;
                if (++p_ == end_)
                    return false;
            }
            ++p_;
        }
        return false;
    }

    static std::optional<QString> unescape(std::string_view raw) {
        QString text;
        text.reserve(qsizetype(raw.size()));
        size_t run = 0;
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] != '\\') {
                ++i;
                continue;
            }
            text += QString::fromUtf8(raw.data() + run, qsizetype(i - run));
            const char kind = raw[i + 1];
            i += 2;
            switch (kind) {
            case '"':
            case '\\':
            case '/':
                text += QChar(char16_t(kind));
                break;
            case 'b':
                text += QChar(u'\b');
                break;
            case 'f':
                text += QChar(u'\f');
                break;
            case 'n':
                text += QChar(u'\n');
                break;
            case 'r':
                text += QChar(u'\r');
                break;
            case 't':
                text += QChar(u'\t');
                break;
            case 'u': {
                if (i + 4 > raw.size())
                    return std::nullopt;
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int digit = hexValue(raw[i + k]);
                    if (digit < 0)
                        return std::nullopt;
                    // Four bits a digit, the highest first: 00e9 goes through 0, 0, 0xe and ends
                    // as 0xe9.
                    unit = char16_t(unit << 4 | digit);
                }
                // UTF-16 units go in as they are: a surrogate pair comes out whole.
                text += QChar(unit);
                i += 4;
                break;
            }
            default:
                return std::nullopt;
            }
            run = i;
        }
        text += QString::fromUtf8(raw.data() + run, qsizetype(raw.size() - run));
        return text;
    }

    // Leaves `out` as it was when the string is refused.
    bool string(QString& out) {
        std::string_view raw;
        bool escaped = false;
        if (!rawString(raw, escaped))
            return false;
        if (escaped) {
            auto text = unescape(raw);
            if (!text)
                return false;
            out = std::move(*text);
            return true;
        }
        out = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        return true;
    }

    // Game ids, SANs and paths repeat across the whole file: each text is decoded
    // and interned once, then found by its bytes.
    using Interned = std::unordered_map<std::string_view, quint32>;
    // Gives the id of the next string, from `seen` when the same bytes came before. `intern` gets
    // the UTF-8 bytes, and for an escaped string the decoded QString as well; a null QString means
    // the bytes are the text. When it returns nothing, as for a malformed game id, the string is
    // refused.
    template <typename Intern> bool interned(Interned& seen, quint32& out, Intern&& intern) {
        std::string_view raw;
        bool escaped = false;
        if (!rawString(raw, escaped))
            return false;
        // An escaped string goes to `intern` each time it appears. Its decoded bytes sit in a
        // local buffer that dies on return, so a view of them can't become a key of `seen`.
        if (escaped) {
            const auto text = unescape(raw);
            if (!text)
                return false;
            const QByteArray utf8 = text->toUtf8();
            const auto id = intern(std::string_view(utf8.constData(), size_t(utf8.size())), *text);
            if (!id)
                return false;
            out = *id;
            return true;
        }
        if (const auto found = seen.find(raw); found != seen.end()) {
            out = found->second;
            return true;
        }
        const auto id = intern(raw, QString());
        if (!id)
            return false;
        // The key is a view into the input, which outlasts the map, so the bytes are not copied.
        seen.emplace(raw, *id);
        out = *id;
        return true;
    }

    // A string's UTF-8 text: `text` points into the file, or into `decoded` when the string was escaped.
    bool plainText(std::string_view& text, QByteArray& decoded) {
        bool escaped = false;
        if (!rawString(text, escaped))
            return false;
        if (!escaped)
            return true;
        const auto unescaped = unescape(text);
        if (!unescaped)
            return false;
        // The buffer belongs to the caller so that the view set on the next line outlives this
        // call. `text` must not be used once `decoded` is changed or gone.
        decoded = unescaped->toUtf8();
        text = std::string_view(decoded.constData(), size_t(decoded.size()));
        return true;
    }

    // An object's members in turn: onMember(name) reads the value after the colon.
    template <typename OnMember> bool members(OnMember&& onMember) {
        if (!consume('{'))
            return false;
        if (consume('}'))
            return true;
        // onMember must consume exactly one value, since a comma or the closing brace has to come
        // next. `name` may point into `decoded`, which lives for one turn, so it must not be kept.
        // A repeated name is passed on again, and a comma before the brace fails because no name
        // follows it.
        do {
            std::string_view name;
            QByteArray decoded;
            if (!plainText(name, decoded) || !consume(':') || !onMember(name))
                return false;
        } while (consume(','));
        return consume('}');
    }

    // Works as members() does: onElement must consume one value, an empty array calls it zero
    // times, and a trailing comma fails when the element after it can't be read.
    template <typename OnElement> bool elements(OnElement&& onElement) {
        if (!consume('['))
            return false;
        if (consume(']'))
            return true;
        do {
            if (!onElement())
                return false;
        } while (consume(','));
        return consume(']');
    }

    // False when no digit follows.
    bool digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ != start;
    }

    // A JSON number: its extent and whether it has a fraction or an exponent.
    bool numberToken(const char*& start, bool& isInteger) {
        skipSpace();
        start = p_;
        isInteger = true;
        if (p_ != end_ && *p_ == '-')
            ++p_;
        if (p_ == end_)
            return false;
        // A leading zero stands alone. Of 012 the token is just 0, and the 1 left behind then
        // fails the caller's search for a comma or a closing bracket.
        if (*p_ == '0')
            ++p_;
        else if (*p_ < '1' || *p_ > '9' || !digits())
            return false;
        if (p_ != end_ && *p_ == '.') {
            isInteger = false;
            ++p_;
            if (!digits())
                return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            isInteger = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
        }
        return true;
    }

    // A number of integral value, written as 3 or 3.0 alike.
    bool integer(qint64& out) {
        const char* start = nullptr;
        bool isInteger = true;
        if (!numberToken(start, isInteger))
            return false;
        // from_chars reads the file's bytes in place and reports a value that does not fit 64
        // bits, so an oversized integer is refused rather than wrapped.
        if (isInteger)
            return std::from_chars(start, p_, out).ec == std::errc();
        // strtod needs a terminated string, which a piece of the file is not, hence the copy.
        const std::string text(start, p_);
        const double value = std::strtod(text.c_str(), nullptr);
        // 3.0 and 1.2e1 pass as 3 and 12, while 2.5 is refused. The bound lies below 2^53, up to
        // which a double holds whole numbers exactly, and it keeps the cast to qint64 in range.
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9.0e15)
            return false;
        out = qint64(value);
        return true;
    }

    bool literal(std::string_view word) {
        skipSpace();
        // The length is compared first, because near the end a view of word.size() bytes would run
        // past the input.
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    // Reads a value for its syntax alone and drops it. Each object or array around a value adds
    // one to `depth`, and the limit keeps deeply nested input from using up the stack through this
    // recursion.
    bool skipValue(int depth) {
        if (depth > 256)
            return false;
        skipSpace();
        if (p_ == end_)
            return false;
        switch (*p_) {
        // The text is decoded although it is dropped, so a bad escape refuses the file here too.
        case '"': {
            std::string_view text;
            QByteArray decoded;
            return plainText(text, decoded);
        }
        case '{':
            return members([&](std::string_view) { return skipValue(depth + 1); });
        case '[':
            return elements([&] { return skipValue(depth + 1); });
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        // What is left must be a number; numberToken() refuses a stray character.
        default: {
            const char* start = nullptr;
            bool isInteger = true;
            return numberToken(start, isInteger);
        }
        }
    }

    // Unlike consume() and literal(), this skips no white space. A space between the tokens of an
    // occurrence therefore makes the quick reading fail and sends it to occurrence().
    bool match(std::string_view text) {
        if (size_t(end_ - p_) < text.size() || std::memcmp(p_, text.data(), text.size()) != 0)
            return false;
        p_ += text.size();
        return true;
    }

    bool plainUntilQuote(std::string_view& text) { return readPlainUntilQuote(p_, end_, text); }

    // An occurrence exactly as the writer lays it out, read without the general
    // member loop: most of a file's bytes are these. False, with nothing
    // consumed, for anything else, which the general reader then takes.
    bool writtenOccurrence(LibraryPositionIndex& index, LibraryPositionIndex::Slot& out) {
        skipSpace();
        const char* start = p_;
        // Returns the cursor to the opening brace, so that occurrence() sees the whole object from
        // its start.
        const auto fail = [&] {
            p_ = start;
            return false;
        };
        std::string_view id, san, path;
        // The members must stand in this one order. An object that begins with "ply" is just as
        // valid, but is left to occurrence(). 36 characters is the length of a UUID with its
        // dashes.
        if (!match("{\"gameID\":\"") || !plainUntilQuote(id) || id.size() != 36 || !match(",\"ply\":"))
            return fail();
        const char* digitsStart = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        qint64 ply = 0;
        const qsizetype digitCount = p_ - digitsStart;
        // Nine digits make at most 999999999, which fits 32 bits with no further check. A longer
        // number, or one with a leading zero such as 07, is left to the general reader and its own
        // rules.
        if (digitCount == 0 || digitCount > 9 || (digitCount > 1 && *digitsStart == '0') ||
            std::from_chars(digitsStart, p_, ply).ec != std::errc())
            return fail();
        if (!match(",\"san\":\"") || !plainUntilQuote(san))
            return fail();
        // A path written as null does not match here, so the test for the closing brace fails and
        // occurrence() reads it instead.
        const bool hasPath = match(",\"path\":\"");
        if ((hasPath && !plainUntilQuote(path)) || !match("}"))
            return fail();

        // The index is touched only from here on, when the whole object has matched and the id is
        // known or parsed. A refusal thus leaves no stray game, SAN or path in it.
        auto game = games_.find(id);
        if (game == games_.end()) {
            const std::optional<QUuid> uuid = uuidFromText(id);
            if (!uuid)
                return fail();
            game = games_.emplace(id, index.internGame(*uuid)).first;
        }
        out.game = game->second;
        out.ply = quint32(ply);
        out.san = internedText(sans_, san, [&](const QString& text) { return index.internSan(text); });
        out.path =
            hasPath ? internedText(paths_, path, [&](const QString& text) { return index.internPath(text); })
                    : LibraryPositionIndex::none;
        return true;
    }

    // For text without escapes: `raw` is both the key and, read as UTF-8, the text itself. It
    // shares sans_ and paths_ with interned(), so each of the two occurrence readers finds the ids
    // the other has stored.
    template <typename Intern>
    static quint32 internedText(Interned& seen, std::string_view raw, Intern&& intern) {
        if (const auto found = seen.find(raw); found != seen.end())
            return found->second;
        const quint32 id = intern(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        seen.emplace(raw, id);
        return id;
    }

    // Takes the members in any order and skips unknown ones; when a name is repeated, the later
    // value stands. The three flags are needed because a slot can't show whether its game, ply or
    // SAN was ever set.
    bool occurrence(LibraryPositionIndex& index, LibraryPositionIndex::Slot& out) {
        bool hasID = false, hasPly = false, hasSan = false;
        out.path = LibraryPositionIndex::none;
        const auto text = [](std::string_view raw, const QString& decoded) {
            return decoded.isNull() ? QString::fromUtf8(raw.data(), qsizetype(raw.size())) : decoded;
        };
        const bool read = members([&](std::string_view name) {
            if (name == "gameID") {
                hasID = true;
                return interned(games_, out.game,
                                [&](std::string_view raw, const QString&) -> std::optional<quint32> {
                                    const std::optional<QUuid> id = uuidFromText(raw);
                                    if (!id)
                                        return std::nullopt;
                                    return index.internGame(*id);
                                });
            }
            if (name == "ply") {
                hasPly = true;
                qint64 ply = 0;
                // Held in 32 bits: a game never comes near.
                if (!integer(ply) || ply < 0 || ply >= qint64(LibraryPositionIndex::none))
                    return false;
                out.ply = quint32(ply);
                return true;
            }
            if (name == "san") {
                hasSan = true;
                return interned(sans_, out.san, [&](std::string_view raw, const QString& decoded) {
                    return std::optional<quint32>(index.internSan(text(raw, decoded)));
                });
            }
            if (name == "path") {
                skipSpace();
                // A null path means the same as a missing one. One letter decides the branch, and
                // literal() checks the rest of the word.
                if (p_ != end_ && *p_ == 'n') {
                    out.path = LibraryPositionIndex::none;
                    return literal("null");
                }
                return interned(paths_, out.path, [&](std::string_view raw, const QString& decoded) {
                    return std::optional<quint32>(index.internPath(text(raw, decoded)));
                });
            }
            return skipValue(0);
        });
        return read && hasID && hasPly && hasSan;
    }

    // Keys that hashOfKey() accepts go into the index by number, others by their text. A failure
    // part way leaves the index half filled, so the caller has to drop it, as file() does by
    // returning nothing.
    bool occurrences(LibraryPositionIndex& index) {
        if (!consume('{'))
            return false;
        if (consume('}'))
            return true;
        // A written file takes about 60 bytes an occurrence and 100 a key.
        index.reserve(qsizetype((end_ - p_) / 100), qsizetype((end_ - p_) / 60));
        do {
            std::string_view raw;
            bool escaped = false;
            if (!rawString(raw, escaped) || !consume(':'))
                return false;
            std::optional<std::uint64_t> hash;
            QString key;
            if (!escaped)
                hash = hashOfKey(raw);
            if (!hash) {
                auto text = escaped ? unescape(raw) : QString::fromUtf8(raw.data(), qsizetype(raw.size()));
                if (!text)
                    return false;
                key = std::move(*text);
            }
            // Gathered first: a key written twice keeps its last list, as any JSON reader does.
            slots_.clear();
            if (!elements([&] {
                    // The slot is filled in place; the reference holds because nothing is added to
                    // slots_ while an occurrence is read. writtenOccurrence() writes to it after
                    // its last possible refusal, so occurrence() gets it untouched.
                    LibraryPositionIndex::Slot& slot = slots_.emplace_back();
                    return writtenOccurrence(index, slot) || occurrence(index, slot);
                }))
                return false;
            if (hash)
                index.replaceSlots(*hash, slots_);
            else
                index.replaceSlots(key, slots_);
        } while (consume(','));
        return consume('}');
    }

    // The first digit ends up highest: 000000000000002f gives 47. Capitals are not taken, as the
    // writer uses small letters, so 00000000000000AB stays a text key.
    static std::optional<std::uint64_t> hashOfKey(std::string_view raw) {
        if (raw.size() != 16)
            return std::nullopt;
        std::uint64_t hash = 0;
        for (const char c : raw) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return std::nullopt;
            hash = hash << 4 | std::uint64_t(hexValue(c));
        }
        return hash;
    }

    const char* p_;
    const char* end_;
    // The three maps last for the whole read, so a game met under one position is found again
    // under the next.
    Interned games_;
    Interned sans_;
    Interned paths_;
    // Holds the list of one key at a time, and is reused so that its memory is not allocated anew
    // for each key.
    std::vector<LibraryPositionIndex::Slot> slots_;
};

} // namespace

// Without an expectation, a file of another key version or games count is returned as well; the
// caller has to look at those fields.
std::optional<PositionIndexFile> PositionIndexFile::decode(QByteArrayView bytes) {
    return Reader(bytes).file(std::nullopt);
}

std::optional<LibraryPositionIndex>
PositionIndexFile::decodeCurrent(QByteArrayView bytes, qsizetype gamesCount, const QByteArray& sourceDigest) {
    auto file = Reader(bytes).file(Reader::Expectation{currentKeyVersion, gamesCount, sourceDigest});
    if (!file || file->keyVersion != currentKeyVersion || file->gamesCount != gamesCount)
        return std::nullopt;
    // Digests are compared when both sides have one. A file without that member stands on its key
    // version and games count alone.
    if (!file->sourceDigest.isEmpty() && !sourceDigest.isEmpty() && file->sourceDigest != sourceDigest)
        return std::nullopt;
    // The index is a member of a local, which a return does not move by itself; without std::move
    // it would be copied.
    return std::move(file->occurrences);
}

} // namespace corvane
