#include "core/gamelibrary/PositionIndexFile.h"

#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/InOrderWorkers.h"
#include "core/gamelibrary/LargePages.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace corvane {

namespace {

// ---- Writing ------------------------------------------------------------------------

// An id's 36 characters, upper case, without quotes.
constexpr qsizetype uuidLength = 36;

void writeUuid(char* text, const QUuid& id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    qsizetype n = 0;
    const auto put = [&](quint64 value, int hexDigits) {
        for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4)
            text[n++] = digits[(value >> shift) & 0xF];
    };
    put(id.data1, 8);
    text[n++] = '-';
    put(id.data2, 4);
    text[n++] = '-';
    put(id.data3, 4);
    text[n++] = '-';
    put(quint64(id.data4[0]) << 8 | id.data4[1], 4);
    text[n++] = '-';
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
}

// An occurrence as the writer lays it out; the reader's fast path expects the same.
constexpr std::string_view occurrenceHead = "{\"gameID\":\"";
constexpr std::string_view plyMember = "\",\"ply\":";
constexpr std::string_view sanMember = ",\"san\":";
constexpr std::string_view pathMember = ",\"path\":";

char* writeUnsigned(char* p, quint32 value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// ---- Reading ------------------------------------------------------------------------

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 8-4-4-4-12 form, either case.
std::optional<QUuid> uuidFromText(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    char bytes[16];
    int count = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[count++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

// A text without escapes from p up to its closing quote, which is consumed.
bool readPlainUntilQuote(const char*& p, const char* end, std::string_view& text) {
    const char* start = p;
    while (p != end && *p != '"') {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == '\\')
            return false;
        ++p;
    }
    if (p == end)
        return false;
    text = std::string_view(start, size_t(p - start));
    ++p;
    return true;
}

class Reader {
  public:
    explicit Reader(QByteArrayView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // What the caller knows before the occurrences, to stop early on a file it would refuse.
    struct Expectation {
        qint64 keyVersion;
        qint64 gamesCount;
        QByteArray sourceDigest;
    };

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
            if (c < 0x20)
                return false;
            if (c == '\\') {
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
    template <typename Intern> bool interned(Interned& seen, quint32& out, Intern&& intern) {
        std::string_view raw;
        bool escaped = false;
        if (!rawString(raw, escaped))
            return false;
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
        do {
            std::string_view name;
            QByteArray decoded;
            if (!plainText(name, decoded) || !consume(':') || !onMember(name))
                return false;
        } while (consume(','));
        return consume('}');
    }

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
        if (isInteger)
            return std::from_chars(start, p_, out).ec == std::errc();
        const std::string text(start, p_);
        const double value = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9.0e15)
            return false;
        out = qint64(value);
        return true;
    }

    bool literal(std::string_view word) {
        skipSpace();
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool skipValue(int depth) {
        if (depth > 256)
            return false;
        skipSpace();
        if (p_ == end_)
            return false;
        switch (*p_) {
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
        default: {
            const char* start = nullptr;
            bool isInteger = true;
            return numberToken(start, isInteger);
        }
        }
    }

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
        const auto fail = [&] {
            p_ = start;
            return false;
        };
        std::string_view id, san, path;
        if (!match("{\"gameID\":\"") || !plainUntilQuote(id) || id.size() != 36 || !match(",\"ply\":"))
            return fail();
        const char* digitsStart = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        qint64 ply = 0;
        const qsizetype digitCount = p_ - digitsStart;
        if (digitCount == 0 || digitCount > 9 || (digitCount > 1 && *digitsStart == '0') ||
            std::from_chars(digitsStart, p_, ply).ec != std::errc())
            return fail();
        if (!match(",\"san\":\"") || !plainUntilQuote(san))
            return fail();
        const bool hasPath = match(",\"path\":\"");
        if ((hasPath && !plainUntilQuote(path)) || !match("}"))
            return fail();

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

    template <typename Intern>
    static quint32 internedText(Interned& seen, std::string_view raw, Intern&& intern) {
        if (const auto found = seen.find(raw); found != seen.end())
            return found->second;
        const quint32 id = intern(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        seen.emplace(raw, id);
        return id;
    }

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
    Interned games_;
    Interned sans_;
    Interned paths_;
    std::vector<LibraryPositionIndex::Slot> slots_;
};

// Game ids by their text as written. A file names each game at every
// position of it, and parsing an id and looking it up cost more than the
// rest of an occurrence: each text is parsed once, then found by its bytes.
class GameIDs {
  public:
    // Sized once for the games the file says it holds, so that a place asked
    // for ahead stays the place a later find looks at.
    void reserve(qsizetype games) {
        while (entries_.size() < size_t(std::max<qsizetype>(games, 256)) * 2)
            grow();
    }

    // The table is far larger than a cache and every occurrence names a game at
    // random: its place is fetched while the text after it is parsed.
    void prefetch(size_t hash) const {
        if (entries_.empty())
            return;
        // An entry may straddle two cache lines.
        const char* entry = reinterpret_cast<const char*>(&entries_[hash & mask_]);
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + sizeof(Entry) - 1);
    }

    // The index's number for the id written at `text`, of that hash; none when it is no id.
    quint32 find(LibraryPositionIndex& index, const char* text, size_t hash) {
        if ((count_ + 1) * 2 > entries_.size())
            grow();
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Entry& entry = entries_[at];
            if (entry.game == LibraryPositionIndex::none) {
                const std::optional<QUuid> id = uuidFromText(std::string_view(text, size_t(uuidLength)));
                if (!id)
                    return LibraryPositionIndex::none;
                std::memcpy(entry.text, text, size_t(uuidLength));
                entry.game = index.internGame(*id);
                ++count_;
                return entry.game;
            }
            if (std::memcmp(entry.text, text, size_t(uuidLength)) == 0)
                return entry.game;
        }
    }

    // The number given for the id written at `text`; none when it was given none.
    quint32 lookup(const char* text, size_t hash) const {
        if (entries_.empty())
            return LibraryPositionIndex::none;
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Entry& entry = entries_[at];
            if (entry.game == LibraryPositionIndex::none ||
                std::memcmp(entry.text, text, size_t(uuidLength)) == 0)
                return entry.game;
        }
    }

    // The id's text as the writer writes it, with its number; an id given twice keeps its first.
    void add(const QUuid& id, quint32 number) {
        if ((count_ + 1) * 2 > entries_.size())
            grow();
        char text[uuidLength];
        writeUuid(text, id);
        for (size_t at = hashOf(text) & mask_;; at = (at + 1) & mask_) {
            Entry& entry = entries_[at];
            if (entry.game == LibraryPositionIndex::none) {
                std::memcpy(entry.text, text, size_t(uuidLength));
                entry.game = number;
                ++count_;
                return;
            }
            if (std::memcmp(entry.text, text, size_t(uuidLength)) == 0)
                return;
        }
    }

    static size_t hashOf(const char* text) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + uuidLength - 8, 8);
        std::uint64_t h = head ^ (tail * 0x9E3779B97F4A7C15ULL);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
        return size_t(h);
    }

  private:
    // The number first: an empty place is told by its first bytes.
    struct Entry {
        quint32 game = LibraryPositionIndex::none;
        char text[uuidLength];
    };

    void grow() {
        std::vector<Entry> old = std::move(entries_);
        const size_t size = std::max<size_t>(1024, old.size() * 2);
        entries_.reserve(size);
        adviseLargePages(entries_.data(), qsizetype(size * sizeof(Entry)));
        entries_.assign(size, Entry{});
        mask_ = entries_.size() - 1;
        for (const Entry& entry : old) {
            if (entry.game == LibraryPositionIndex::none)
                continue;
            size_t at = hashOf(entry.text) & mask_;
            while (entries_[at].game != LibraryPositionIndex::none)
                at = (at + 1) & mask_;
            entries_[at] = entry;
        }
    }

    std::vector<Entry> entries_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Texts of at most 16 bytes by their bytes held in two words, the longer ones
// in a map: every occurrence names its move, and a SAN is found with two
// compares rather than a string hash and a string compare.
class ShortTexts {
  public:
    template <typename Intern> quint32 find(std::string_view text, Intern&& intern) {
        if (text.size() > sizeof(Entry::bytes))
            return longer(text, intern);
        Entry probe;
        std::memcpy(probe.bytes, text.data(), text.size());
        probe.length = quint32(text.size());
        if ((count_ + 1) * 2 > entries_.size())
            grow();
        for (size_t at = hashOf(probe) & mask_;; at = (at + 1) & mask_) {
            Entry& entry = entries_[at];
            if (entry.id == LibraryPositionIndex::none) {
                probe.id = intern(QString::fromUtf8(text.data(), qsizetype(text.size())));
                entry = probe;
                ++count_;
                return entry.id;
            }
            if (entry.length == probe.length &&
                std::memcmp(entry.bytes, probe.bytes, sizeof(probe.bytes)) == 0)
                return entry.id;
        }
    }

  private:
    struct Entry {
        char bytes[16] = {};
        quint32 length = 0;
        quint32 id = LibraryPositionIndex::none;
    };

    static size_t hashOf(const Entry& entry) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, entry.bytes, 8);
        std::memcpy(&tail, entry.bytes + 8, 8);
        std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ULL)) + entry.length;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
        return size_t(h);
    }

    void grow() {
        std::vector<Entry> old = std::move(entries_);
        entries_.assign(std::max<size_t>(256, old.size() * 2), Entry{});
        mask_ = entries_.size() - 1;
        for (const Entry& entry : old) {
            if (entry.id == LibraryPositionIndex::none)
                continue;
            size_t at = hashOf(entry) & mask_;
            while (entries_[at].id != LibraryPositionIndex::none)
                at = (at + 1) & mask_;
            entries_[at] = entry;
        }
    }

    template <typename Intern> quint32 longer(std::string_view text, Intern&& intern) {
        if (const auto found = longer_.find(std::string(text)); found != longer_.end())
            return found->second;
        const quint32 id = intern(QString::fromUtf8(text.data(), qsizetype(text.size())));
        longer_.emplace(std::string(text), id);
        return id;
    }

    std::vector<Entry> entries_;
    size_t mask_ = 0;
    size_t count_ = 0;
    std::unordered_map<std::string, quint32> longer_;
};

// Occurrences whose game is still to be looked up, by key.
struct Pending {
    char id[uuidLength];
    // Its game's place in the library's list; none when the list does not name it.
    quint32 known;
    size_t hash;
    // Its SAN and path numbered as in the run that read it.
    LibraryPositionIndex::Slot slot;
};
struct PendingKey {
    std::uint64_t hash;
    size_t end;
};

// The keys read from one part of the file, their games still to be looked up.
struct KeyRun {
    // The offset of its first key; -1 when no key starts in its part.
    qint64 start = -1;
    // The offset of the first key after it, or of the end of the occurrences.
    qint64 stop = -1;
    // The occurrences end within it.
    bool last = false;
    // All it read was laid out as the writer lays it out.
    bool laidOut = true;
    std::vector<Pending> pending;
    std::vector<PendingKey> keys;
    // Only its SANs and paths, numbered in the order it met them.
    LibraryPositionIndex texts;
};

// Reads a file laid out exactly as the writer lays it out, through a buffer
// refilled from the file, so that the file is never held whole. Says so at
// the first byte laid out otherwise, and the general reader then takes the file.
class StreamReader {
  public:
    enum class Outcome { read, refused, otherLayout };

    explicit StreamReader(const QString& path) : file_(path) {
        buffer_.resize(size_t(1) << 20);
        p_ = end_ = buffer_.data();
    }

    bool open() {
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        fileSize_ = qsizetype(file_.size());
        return true;
    }
    bool failed() const { return file_.error() != QFileDevice::NoError; }
    qsizetype fileSize() const { return fileSize_; }

    // The head up to the first key; `keysAt` its offset, or -1 when there are none;
    // `written` the file's digest. Refused at once for another digest than a given one.
    Outcome head(qsizetype gamesCount, const QByteArray& sourceDigest, qint64& keysAt, QByteArray& written) {
        qint64 keyVersion = 0, count = 0;
        // A small file is shorter than that.
        fill(4096);
        if (!match("{\"keyVersion\":") || !number(keyVersion) || !match(",\"gamesCount\":") || !number(count))
            return Outcome::otherLayout;
        if (keyVersion != PositionIndexFile::currentKeyVersion || count != gamesCount)
            return Outcome::refused;
        if (match(",\"sourceDigest\":\"")) {
            std::string_view digest;
            if (!plainUntilQuote(digest))
                return Outcome::otherLayout;
            written = QByteArray(digest.data(), qsizetype(digest.size()));
            if (!sourceDigest.isEmpty() &&
                std::string_view(sourceDigest.constData(), size_t(sourceDigest.size())) != digest)
                return Outcome::refused;
        }
        if (!match(",\"occurrences\":{") || !fill(2))
            return Outcome::otherLayout;
        if (*p_ != '}') {
            keysAt = offset();
            return Outcome::read;
        }
        keysAt = -1;
        return match("}}") && !fill(1) ? Outcome::read : Outcome::otherLayout;
    }

    // The keys starting in [from, to), the last one read whole wherever it ends;
    // `from` is known to start a key, or else the first key after it is looked for.
    KeyRun run(qint64 from, qint64 to, bool fromKey, std::vector<Pending> spare = {}) {
        KeyRun run;
        run.pending = std::move(spare);
        run.pending.clear();
        sans_ = ShortTexts();
        paths_.clear();
        if (!seek(fromKey ? from : from - 2) || (!fromKey && !findKey(to)))
            return run;
        run.start = offset();
        // About 70 bytes an occurrence.
        run.pending.reserve(size_t(std::min<qint64>(to, fileSize_) - run.start) / 64);
        do {
            if (offset() >= to && !run.keys.empty()) {
                run.stop = offset();
                return run;
            }
            if (!key(run)) {
                run.laidOut = false;
                return run;
            }
        } while (fill(1) && match(","));
        run.last = true;
        run.stop = offset();
        run.laidOut = fill(2) && match("}}") && !fill(1);
        return run;
    }

  private:
    qint64 offset() const { return base_ + (p_ - buffer_.data()); }

    bool seek(qint64 at) {
        p_ = end_ = buffer_.data();
        base_ = at;
        atEnd_ = false;
        return file_.seek(at);
    }

    // A key follows "]," and is 16 lower-case hexadecimal digits, quoted, before ":[".
    static bool isKeyAfter(const char* text) {
        if (text[0] != ']' || text[1] != ',' || text[2] != '"' || text[19] != '"' || text[20] != ':' ||
            text[21] != '[')
            return false;
        for (int i = 3; i < 19; ++i)
            if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
                return false;
        return true;
    }

    // Moves to the first key starting before `to`, from two bytes before the first place it may start.
    bool findKey(qint64 to) {
        constexpr qsizetype window = 22;
        while (offset() + 2 < to && fill(window)) {
            const qsizetype span = std::min<qint64>(end_ - p_ - window + 1, to - 2 - offset());
            const auto* hit = static_cast<const char*>(std::memchr(p_, ']', size_t(span)));
            if (!hit) {
                p_ += span;
                continue;
            }
            p_ = hit;
            if (isKeyAfter(p_)) {
                p_ += 2;
                return true;
            }
            ++p_;
        }
        return false;
    }

    bool key(KeyRun& run) {
        std::uint64_t hash = 0;
        if (!fill(21) || !match("\"") || !hexHash(hash) || !match("\":[") || !fill(1))
            return false;
        if (*p_ != ']') {
            do {
                if (!occurrence(run))
                    return false;
            } while (fill(1) && match(","));
        }
        if (!match("]"))
            return false;
        run.keys.push_back({hash, run.pending.size()});
        return true;
    }

    // One occurrence, asking the file for more whenever the buffer ends inside it.
    bool occurrence(KeyRun& run) {
        for (qsizetype wanted = 4096;; wanted *= 2) {
            const bool whole = !fill(wanted);
            const char* start = p_;
            if (occurrenceInBuffer(run.texts, run.pending.emplace_back()))
                return true;
            run.pending.pop_back();
            p_ = start;
            if (whole || wanted > fileSize_)
                return false;
        }
    }

    bool occurrenceInBuffer(LibraryPositionIndex& texts, Pending& pending) {
        LibraryPositionIndex::Slot& slot = pending.slot;
        std::string_view id, san, path;
        if (!match(occurrenceHead) || end_ - p_ < uuidLength)
            return false;
        id = std::string_view(p_, size_t(uuidLength));
        p_ += uuidLength;
        if (!match(plyMember))
            return false;
        const char* digitsStart = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        const qsizetype digitCount = p_ - digitsStart;
        quint32 ply = 0;
        if (digitCount == 0 || digitCount > 9 || (digitCount > 1 && *digitsStart == '0') ||
            std::from_chars(digitsStart, p_, ply).ec != std::errc())
            return false;
        if (!match(sanMember) || !match("\"") || !plainUntilQuote(san))
            return false;
        const bool hasPath = match(pathMember);
        if ((hasPath && (!match("\"") || !plainUntilQuote(path))) || !match("}"))
            return false;
        std::memcpy(pending.id, id.data(), size_t(uuidLength));
        pending.hash = GameIDs::hashOf(pending.id);
        slot.ply = ply;
        slot.san = sans_.find(san, [&](const QString& text) { return texts.internSan(text); });
        slot.path = hasPath
                        ? interned(paths_, path, [&](const QString& text) { return texts.internPath(text); })
                        : LibraryPositionIndex::none;
        return true;
    }

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Texts = std::unordered_map<std::string, quint32, TextHash, std::equal_to<>>;

    template <typename Intern> static quint32 interned(Texts& seen, std::string_view raw, Intern&& intern) {
        if (const auto found = seen.find(raw); found != seen.end())
            return found->second;
        const quint32 id = intern(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        seen.emplace(std::string(raw), id);
        return id;
    }

    // At least `count` bytes ahead, unless the file ends first; false then.
    bool fill(qsizetype count) {
        if (end_ - p_ >= count)
            return true;
        if (atEnd_)
            return false;
        const qsizetype kept = end_ - p_;
        base_ += p_ - buffer_.data();
        std::memmove(buffer_.data(), p_, size_t(kept));
        if (qsizetype(buffer_.size()) < count)
            buffer_.resize(size_t(count));
        p_ = buffer_.data();
        end_ = p_ + kept;
        while (end_ - p_ < count) {
            const qint64 got = file_.read(buffer_.data() + (end_ - p_), qint64(buffer_.size()) - (end_ - p_));
            if (got <= 0) {
                atEnd_ = true;
                break;
            }
            end_ += got;
        }
        return end_ - p_ >= count;
    }

    bool match(std::string_view text) {
        if (size_t(end_ - p_) < text.size() || std::memcmp(p_, text.data(), text.size()) != 0)
            return false;
        p_ += text.size();
        return true;
    }

    bool number(qint64& out) {
        if (!fill(24))
            fill(1);
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ != start && p_ - start <= 18 && (p_ - start == 1 || *start != '0') &&
               std::from_chars(start, p_, out).ec == std::errc();
    }

    bool hexHash(std::uint64_t& out) {
        if (end_ - p_ < 16)
            return false;
        for (int i = 0; i < 16; ++i) {
            const char c = p_[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
            out = out << 4 | std::uint64_t(hexValue(c));
        }
        p_ += 16;
        return true;
    }

    bool plainUntilQuote(std::string_view& text) { return readPlainUntilQuote(p_, end_, text); }

    QFile file_;
    qsizetype fileSize_ = 0;
    std::vector<char> buffer_;
    // The file's offset of the buffer's first byte.
    qint64 base_ = 0;
    const char* p_;
    const char* end_;
    bool atEnd_ = false;
    ShortTexts sans_;
    Texts paths_;
};

// Each occurrence's game found among the library's games by their ids, on the
// thread that read the run rather than where the runs are joined, one after the other.
void findKnownGames(KeyRun& run, const GameIDs* known) {
    std::vector<Pending>& pending = run.pending;
    if (!known) {
        for (Pending& occurrence : pending)
            occurrence.known = LibraryPositionIndex::none;
        return;
    }
    constexpr size_t ahead = 32;
    for (size_t i = 0; i < std::min(ahead, pending.size()); ++i)
        known->prefetch(pending[i].hash);
    for (size_t i = 0; i < pending.size(); ++i) {
        if (i + ahead < pending.size())
            known->prefetch(pending[i + ahead].hash);
        pending[i].known = known->lookup(pending[i].id, pending[i].hash);
    }
}

// The runs' games looked up in file order and their keys handed to the index.
class KeyJoiner {
  public:
    KeyJoiner(LibraryPositionIndex& index, qsizetype gamesCount, qint64 keysAt, qsizetype occurrences,
              const QList<LibraryGame>& known)
        : index_(index), known_(known), numberOfKnown_(size_t(known.size()), LibraryPositionIndex::none),
          expected_(keysAt), occurrences_(occurrences) {
        // Only the games the library does not name are looked up by their text here.
        gameIDs_.reserve(known.isEmpty() ? gamesCount : 0);
    }

    // False when the run does not follow the one before it, or names no game.
    bool add(const KeyRun& run) {
        if (!run.laidOut)
            return false;
        if (run.start < 0)
            return true;
        // A run that does not start where the one before stopped began inside a key.
        if (ended_ || run.start != expected_)
            return false;
        expected_ = run.stop;
        ended_ = run.last;
        std::vector<quint32> sans(size_t(run.texts.sanCount()));
        for (size_t i = 0; i < sans.size(); ++i)
            sans[i] = index_.internSan(run.texts.sanAt(quint32(i)));
        std::vector<quint32> paths(size_t(run.texts.pathCount()));
        for (size_t i = 0; i < paths.size(); ++i)
            paths[i] = index_.internPath(run.texts.pathAt(quint32(i)));
        // The table is far larger than a cache and every occurrence names a
        // game at random: the places of those a little ahead are fetched first.
        constexpr size_t ahead = 64;
        const std::vector<Pending>& pending = run.pending;
        const auto fetch = [&](const Pending& occurrence) {
            if (occurrence.known == LibraryPositionIndex::none)
                gameIDs_.prefetch(occurrence.hash);
        };
        for (size_t i = 0; i < std::min(ahead, pending.size()); ++i)
            fetch(pending[i]);
        // Sized from the first run's keys an occurrence, the file's keys lying in no order.
        if (!reserved_ && !pending.empty()) {
            reserved_ = true;
            index_.reserve(qsizetype(double(run.keys.size()) / double(pending.size()) * double(occurrences_)),
                           0);
        }
        constexpr size_t keysAhead = 4;
        for (size_t k = 0; k < std::min(keysAhead, run.keys.size()); ++k)
            index_.prefetch(run.keys[k].hash);
        size_t first = 0;
        for (size_t k = 0; k < run.keys.size(); ++k) {
            const PendingKey& key = run.keys[k];
            if (k + keysAhead < run.keys.size())
                index_.prefetch(run.keys[k + keysAhead].hash);
            list_.clear();
            for (size_t i = first; i < key.end; ++i) {
                if (i + ahead < pending.size())
                    fetch(pending[i + ahead]);
                LibraryPositionIndex::Slot slot = pending[i].slot;
                if (const quint32 known = pending[i].known; known != LibraryPositionIndex::none) {
                    quint32& game = numberOfKnown_[known];
                    if (game == LibraryPositionIndex::none)
                        game = index_.internGame(known_[known].id());
                    slot.game = game;
                } else {
                    slot.game = gameIDs_.find(index_, pending[i].id, pending[i].hash);
                }
                if (slot.game == LibraryPositionIndex::none)
                    return false;
                slot.san = sans[slot.san];
                if (slot.path != LibraryPositionIndex::none)
                    slot.path = paths[slot.path];
                list_.push_back(slot);
            }
            first = key.end;
            // A key given twice keeps its last list, as with any JSON reader.
            index_.replaceSlots(key.hash, list_);
        }
        return true;
    }

    bool ended() const { return ended_; }

  private:
    LibraryPositionIndex& index_;
    const QList<LibraryGame>& known_;
    // The index's number of each of the library's games, once met.
    std::vector<quint32> numberOfKnown_;
    GameIDs gameIDs_;
    qint64 expected_;
    // About as many as the file holds.
    qsizetype occurrences_;
    bool reserved_ = false;
    bool ended_ = false;
    std::vector<LibraryPositionIndex::Slot> list_;
};

// The keys of a file whose head was read: parsed in parts on a few threads, each
// part from its first key to the first key of the next, and joined in order.
StreamReader::Outcome readKeys(const QString& path, StreamReader& reader, qint64 keysAt, qsizetype gamesCount,
                               const QList<LibraryGame>& known, LibraryPositionIndex& index) {
    // About 70 bytes an occurrence; the keys are counted once the first part is read.
    const qsizetype occurrenceGuess = reader.fileSize() / 64;
    index.reserve(0, occurrenceGuess);
    const int workers = reader.fileSize() >= PositionIndexFile::parallelReadBytes ? libraryWorkerCount() : 1;
    // Given their pages while the first parts are parsed, rather than one by one as they are joined.
    std::optional<SerialExecutor> pager;
    if (workers > 1) {
        pager.emplace("corvane.library.pages");
        pager->post([stored = index.storedSlots().constData(), capacity = index.storedSlots().capacity()] {
            populatePages(stored, capacity * qsizetype(sizeof(LibraryPositionIndex::Slot)));
        });
    }
    KeyJoiner joiner(index, gamesCount, keysAt, occurrenceGuess, known);
    GameIDs knownIDs;
    knownIDs.reserve(known.size());
    for (qsizetype g = 0; g < known.size(); ++g)
        knownIDs.add(known[g].id(), quint32(g));
    const GameIDs* knownOrNone = known.isEmpty() ? nullptr : &knownIDs;
    constexpr qint64 partBytes = qint64(1) << 20;
    const qint64 parts = std::max<qint64>(1, (reader.fileSize() - keysAt + partBytes - 1) / partBytes);
    const auto partStart = [&](qint64 k) { return keysAt + k * partBytes; };
    bool joined = false;
    if (workers == 1) {
        KeyRun run = reader.run(keysAt, reader.fileSize(), true);
        findKnownGames(run, knownOrNone);
        joined = joiner.add(run);
    } else {
        std::vector<std::unique_ptr<StreamReader>> readers(static_cast<size_t>(workers));
        // The runs' buffers come back once joined: fresh memory costs more to touch than to fill.
        std::mutex spareLock;
        std::vector<std::vector<Pending>> spare;
        joined = runInOrder(
            "corvane.library.index", workers, parts, qsizetype(workers) * 3,
            [&](qsizetype k, int worker) {
                auto& own = readers[size_t(worker)];
                if (!own) {
                    own = std::make_unique<StreamReader>(path);
                    if (!own->open()) {
                        KeyRun unread;
                        unread.laidOut = false;
                        return unread;
                    }
                }
                std::vector<Pending> buffer;
                {
                    const std::lock_guard lock(spareLock);
                    if (!spare.empty()) {
                        buffer = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                KeyRun run = own->run(partStart(k), partStart(k + 1), k == 0, std::move(buffer));
                run.laidOut = run.laidOut && !own->failed();
                findKnownGames(run, knownOrNone);
                return run;
            },
            [&](qsizetype, KeyRun run) {
                if (!joiner.add(run))
                    return false;
                const std::lock_guard lock(spareLock);
                spare.push_back(std::move(run.pending));
                return true;
            });
    }
    if (!joined || !joiner.ended() || reader.failed())
        return StreamReader::Outcome::otherLayout;
    return StreamReader::Outcome::read;
}

} // namespace

namespace {

// The games' hashes summed: a sum leaves the library's order out of it.
void addDigests(const QList<LibraryGame>& games, qsizetype first, qsizetype last, quint64 (&sum)[2]) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (qsizetype g = first; g < last; ++g) {
        const LibraryGame& game = games[g];
        hash.reset();
        hash.addData(game.id().toRfc4122());
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(game.pgn.utf16()), game.pgn.size() * 2));
        const QByteArrayView bytes = hash.resultView();
        for (int half = 0; half < 2; ++half) {
            quint64 word = 0;
            for (int i = 0; i < 8; ++i)
                word = word << 8 | quint8(bytes[half * 8 + i]);
            sum[half] += word;
        }
    }
}

} // namespace

QByteArray PositionIndexFile::digestOf(const QList<LibraryGame>& games) {
    quint64 sum[2] = {0, 0};
    // Hashing every text of a large library is a good part of a launch's read:
    // it is split over a few threads, each summing a run of games.
    constexpr qsizetype smallest = 4096;
    const qsizetype helpers = std::min<qsizetype>(
        std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 3), games.size() / smallest);
    if (helpers == 0) {
        addDigests(games, 0, games.size(), sum);
    } else {
        const qsizetype run = (games.size() + helpers) / (helpers + 1);
        std::vector<std::unique_ptr<SerialExecutor>> threads;
        std::vector<std::future<std::array<quint64, 2>>> parts;
        for (qsizetype h = 0; h < helpers; ++h) {
            threads.push_back(std::make_unique<SerialExecutor>("corvane.library.digest"));
            const qsizetype first = (h + 1) * run, last = std::min(games.size(), first + run);
            parts.push_back(threads.back()->submit([&games, first, last] {
                quint64 part[2] = {0, 0};
                addDigests(games, first, last, part);
                return std::array<quint64, 2>{part[0], part[1]};
            }));
        }
        addDigests(games, 0, std::min(run, games.size()), sum);
        for (auto& part : parts) {
            const std::array<quint64, 2> words = part.get();
            sum[0] += words[0];
            sum[1] += words[1];
        }
    }
    QByteArray raw;
    for (quint64 word : sum)
        for (int shift = 56; shift >= 0; shift -= 8)
            raw.append(char(word >> shift & 0xFF));
    return raw.toHex();
}

namespace {

// Bytes gathered in one buffer of a fixed size and handed on whenever it fills.
class ChunkWriter {
  public:
    static constexpr qsizetype chunkSize = qsizetype(1) << 20;

    explicit ChunkWriter(std::function<bool(const char*, qsizetype)> sink)
        : sink_(std::move(sink)), buffer_(size_t(chunkSize)), p_(buffer_.data()) {}

    // Where `count` bytes may be written now; nothing once the sink has failed.
    char* room(qsizetype count) {
        if (qsizetype(buffer_.size()) - used() >= count)
            return p_;
        if (!drain())
            return nullptr;
        if (qsizetype(buffer_.size()) < count) {
            buffer_.resize(size_t(count));
            p_ = buffer_.data();
        }
        return p_;
    }
    void wrote(char* end) { p_ = end; }
    void put(std::string_view text) {
        if (char* p = room(qsizetype(text.size()))) {
            std::memcpy(p, text.data(), text.size());
            wrote(p + text.size());
        }
    }
    bool finish() { return drain(); }

  private:
    qsizetype used() const { return p_ - buffer_.data(); }
    bool drain() {
        failed_ = failed_ || (used() > 0 && !sink_(buffer_.data(), used()));
        p_ = buffer_.data();
        return !failed_;
    }

    std::function<bool(const char*, qsizetype)> sink_;
    std::vector<char> buffer_;
    char* p_;
    bool failed_ = false;
};

std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

bool encodeInto(ChunkWriter& out, const LibraryPositionIndex& index, qsizetype gamesCount,
                const QByteArray& sourceDigest) {
    // Each id, SAN and path turned into JSON once, not once an occurrence.
    const auto texts = [](qsizetype count, auto&& textAt) {
        std::vector<QByteArray> written(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            json::appendString(written[size_t(i)], textAt(quint32(i)));
        return written;
    };
    const std::vector<QByteArray> sans = texts(index.sanCount(), [&](quint32 i) { return index.sanAt(i); });
    const std::vector<QByteArray> paths =
        texts(index.pathCount(), [&](quint32 i) { return index.pathAt(i); });
    std::vector<char> ids(size_t(index.gameCount()) * uuidLength);
    for (qsizetype i = 0; i < index.gameCount(); ++i)
        writeUuid(ids.data() + i * uuidLength, index.gameAt(quint32(i)));

    QByteArray head("{\"keyVersion\":");
    json::appendInteger(head, PositionIndexFile::currentKeyVersion);
    head.append(",\"gamesCount\":");
    json::appendInteger(head, gamesCount);
    if (!sourceDigest.isEmpty()) {
        head.append(",\"sourceDigest\":");
        json::appendString(head, QString::fromLatin1(sourceDigest));
    }
    head.append(",\"occurrences\":{");
    out.put(viewOf(head));

    constexpr qsizetype fixedLength =
        qsizetype(occurrenceHead.size() + uuidLength + plyMember.size() + sanMember.size()) + 10 + 2;
    bool firstKey = true;
    for (auto it = index.begin(); it != index.end(); ++it) {
        if (it.isHashed()) {
            char* p = out.room(21);
            if (!p)
                return false;
            if (!firstKey)
                *p++ = ',';
            static constexpr char digits[] = "0123456789abcdef";
            p[0] = p[17] = '"';
            std::uint64_t hash = it.hash();
            for (int i = 16; i >= 1; --i, hash >>= 4)
                p[i] = digits[hash & 0xF];
            p[18] = ':';
            p[19] = '[';
            out.wrote(p + 20);
        } else {
            QByteArray key;
            if (!firstKey)
                key.append(',');
            json::appendString(key, it.key());
            key.append(":[");
            out.put(viewOf(key));
        }
        firstKey = false;
        bool firstOccurrence = true;
        const LibraryPositionIndex::Occurrences list = *it;
        for (auto occurrence = list.begin(); occurrence != list.end(); ++occurrence) {
            const LibraryPositionIndex::Slot& slot = occurrence.slot();
            const QByteArray& san = sans[slot.san];
            const QByteArray* path = slot.path == LibraryPositionIndex::none ? nullptr : &paths[slot.path];
            char* p =
                out.room(fixedLength + san.size() + (path ? qsizetype(pathMember.size()) + path->size() : 0));
            if (!p)
                return false;
            const auto put = [&p](const char* bytes, size_t count) {
                std::memcpy(p, bytes, count);
                p += count;
            };
            if (!firstOccurrence)
                *p++ = ',';
            firstOccurrence = false;
            put(occurrenceHead.data(), occurrenceHead.size());
            put(ids.data() + size_t(slot.game) * uuidLength, uuidLength);
            put(plyMember.data(), plyMember.size());
            p = writeUnsigned(p, slot.ply);
            put(sanMember.data(), sanMember.size());
            put(san.constData(), size_t(san.size()));
            if (path) {
                put(pathMember.data(), pathMember.size());
                put(path->constData(), size_t(path->size()));
            }
            *p++ = '}';
            out.wrote(p);
        }
        out.put("]");
    }
    out.put("}}");
    return out.finish();
}

} // namespace

QByteArray PositionIndexFile::encode(const LibraryPositionIndex& index, qsizetype gamesCount,
                                     const QByteArray& sourceDigest) {
    QByteArray bytes;
    ChunkWriter out([&](const char* data, qsizetype size) {
        bytes.append(data, size);
        return true;
    });
    encodeInto(out, index, gamesCount, sourceDigest);
    return bytes;
}

bool PositionIndexFile::write(const QString& path, const LibraryPositionIndex& index, qsizetype gamesCount,
                              const QByteArray& sourceDigest) {
    AtomicFileWriter file(path);
    if (!file.open())
        return false;
    ChunkWriter out([&](const char* data, qsizetype size) { return file.write(data, size); });
    return encodeInto(out, index, gamesCount, sourceDigest) && file.commit();
}

std::optional<PositionIndexFile> PositionIndexFile::decode(QByteArrayView bytes) {
    return Reader(bytes).file(std::nullopt);
}

std::optional<LibraryPositionIndex>
PositionIndexFile::decodeCurrent(QByteArrayView bytes, qsizetype gamesCount, const QByteArray& sourceDigest) {
    auto file = Reader(bytes).file(Reader::Expectation{currentKeyVersion, gamesCount, sourceDigest});
    if (!file || file->keyVersion != currentKeyVersion || file->gamesCount != gamesCount)
        return std::nullopt;
    if (!file->sourceDigest.isEmpty() && !sourceDigest.isEmpty() && file->sourceDigest != sourceDigest)
        return std::nullopt;
    return std::move(file->occurrences);
}

namespace {

// `digest` gives the games' digest; when `late`, it is still being worked out
// and the file's own is checked against it once the keys are read.
std::optional<LibraryPositionIndex> readFile(const QString& path, qsizetype gamesCount,
                                             const std::function<QByteArray()>& digest, bool late,
                                             const QList<LibraryGame>& likelyGames) {
    LibraryPositionIndex index;
    {
        StreamReader reader(path);
        if (!reader.open())
            return std::nullopt;
        qint64 keysAt = -1;
        QByteArray written;
        StreamReader::Outcome outcome =
            reader.head(gamesCount, late ? QByteArray() : digest(), keysAt, written);
        if (outcome == StreamReader::Outcome::read && keysAt >= 0)
            outcome = readKeys(path, reader, keysAt, gamesCount, likelyGames, index);
        switch (outcome) {
        case StreamReader::Outcome::read: {
            if (reader.failed())
                return std::nullopt;
            if (late && !written.isEmpty()) {
                const QByteArray expected = digest();
                if (!expected.isEmpty() && expected != written)
                    return std::nullopt;
            }
            return index;
        }
        case StreamReader::Outcome::refused:
            return std::nullopt;
        case StreamReader::Outcome::otherLayout:
            break;
        }
    }
    index.clear();
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return PositionIndexFile::decodeCurrent(*bytes, gamesCount, digest());
}

} // namespace

std::optional<LibraryPositionIndex> PositionIndexFile::readCurrent(const QString& path, qsizetype gamesCount,
                                                                   const QByteArray& sourceDigest,
                                                                   const QList<LibraryGame>& likelyGames) {
    return readFile(
        path, gamesCount, [&] { return sourceDigest; }, false, likelyGames);
}

std::optional<LibraryPositionIndex> PositionIndexFile::readCurrentOf(const QString& path,
                                                                     const QList<LibraryGame>& games) {
    SerialExecutor digester("corvane.library.digest");
    std::future<QByteArray> pending = digester.submit([&games] { return digestOf(games); });
    std::optional<QByteArray> digest;
    const auto digestOfGames = [&] {
        if (!digest)
            digest = pending.get();
        return *digest;
    };
    return readFile(path, games.size(), digestOfGames, true, games);
}

} // namespace corvane
