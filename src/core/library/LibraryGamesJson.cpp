/*
 * Converts a list of games to compact JSON and back by walking the text directly. On the way out,
 * encode sizes one buffer and appendGame writes each record into it, with helpers for commas,
 * dates, ids and absent values. On the way in, decode runs a Reader once over the bytes: games
 * walks the array, game one object, and the read methods move a shared cursor past one value each.
 * A false from one of them ends the whole decode with nothing, so a partly read list never gets
 * out. The key names in appendGame, Key and keyOf must stay in step.
 */
#include "core/library/LibraryGamesJson.h"

#include "core/util/JsonCoding.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane::LibraryGamesJson {

namespace {

// The caller keeps one `first` flag per object: it starts true, and the first key clears it so
// that later keys put a comma before themselves. The key goes out unescaped, so it must be plain
// ASCII without quotes or backslashes.
void appendKey(QByteArray& out, const char* key, bool& first) {
    if (!first)
        out.append(',');
    first = false;
    out.append('"');
    out.append(key);
    out.append("\":", 2);
}

void appendDate(QByteArray& out, const QDateTime& date) {
    json::appendNumber(out, json::secondsSinceReferenceDate(date));
}

// An absent value writes neither key nor comma and leaves `first` as it was, so the next key that
// is present still gets its comma right. Null is never written here.
template <typename T, typename Append>
void appendOptional(QByteArray& out, const char* key, const std::optional<T>& value, bool& first,
                    Append append) {
    if (!value)
        return;
    appendKey(out, key, first);
    append(out, *value);
}

void appendText(QByteArray& out, const QString& text) {
    json::appendString(out, text);
}

void appendInt(QByteArray& out, qint64 value) {
    json::appendInteger(out, value);
}

void appendUuid(QByteArray& out, const QUuid& id) {
    // toString(WithoutBraces) upper-cased: hex digits and dashes only, never escaped.
    out.append('"');
    out.append(id.toByteArray(QUuid::WithoutBraces).toUpper());
    out.append('"');
}

// A new field has to go in at its alphabetical place, and into Key and keyOf as well: the Reader
// refuses an object with a key it does not know, so decode would give up on a file written here.
void appendGame(QByteArray& out, const LibraryGame& game) {
    // QJsonObject keeps its keys sorted: the same order here.
    bool first = true;
    out.append('{');
    appendKey(out, "addedAt", first);
    appendDate(out, game.addedAt);
    appendOptional(out, "analysisCacheKey", game.analysisCacheKey, first, appendText);
    appendKey(out, "black", first);
    appendText(out, game.black);
    appendOptional(out, "blackElo", game.blackElo, first, appendInt);
    appendOptional(out, "date", game.date, first, appendDate);
    appendOptional(out, "ecoCode", game.ecoCode, first, appendText);
    appendOptional(out, "ecoFamily", game.ecoFamily, first, appendText);
    appendOptional(out, "ecoName", game.ecoName, first, appendText);
    appendOptional(out, "folderID", game.folderID, first, appendUuid);
    appendKey(out, "id", first);
    appendUuid(out, game.id());
    appendOptional(out, "lastMatchedAt", game.lastMatchedAt, first, appendDate);
    appendOptional(out, "openingClassVersion", game.openingClassVersion, first, appendInt);
    appendKey(out, "pgn", first);
    appendText(out, game.pgn);
    appendOptional(out, "platform", game.platform, first, appendText);
    appendKey(out, "result", first);
    appendText(out, game.result);
    appendKey(out, "tagIDs", first);
    // The ids of a QSet come in no fixed order, so they are turned to text and sorted first; equal
    // sets then give equal bytes. An empty set still writes its key, with [].
    QList<QByteArray> tags;
    tags.reserve(game.tagIDs.size());
    for (const QUuid& id : game.tagIDs)
        tags.push_back(id.toByteArray(QUuid::WithoutBraces).toUpper());
    std::sort(tags.begin(), tags.end());
    out.append('[');
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('"');
        out.append(tags[i]);
        out.append('"');
    }
    out.append(']');
    appendOptional(out, "timeControl", game.timeControl, first, appendText);
    appendOptional(out, "url", game.url, first,
                   [](QByteArray& to, const QUrl& url) { json::appendString(to, json::urlText(url)); });
    appendKey(out, "white", first);
    appendText(out, game.white);
    appendOptional(out, "whiteElo", game.whiteElo, first, appendInt);
    out.append('}');
}

// Reads the shape the writer produces; any doubt gives up (false) and the caller falls back.
class Reader {
  public:
    // The Reader holds bare pointers into `bytes`, which must outlive it and stay unchanged. They
    // are unsigned so that tests such as >= 0x80 work on bytes beyond ASCII, where plain char may
    // be negative.
    explicit Reader(const QByteArray& bytes)
        : p_(reinterpret_cast<const unsigned char*>(bytes.constData())), end_(p_ + bytes.size()) {}

    std::optional<QList<LibraryGame>> games() {
        QList<LibraryGame> games;
        if (!consume('['))
            return std::nullopt;
        // An empty array is settled first, since the loop demands a game after the bracket and
        // after each comma; a trailing comma therefore fails.
        if (!consume(']')) {
            do {
                if (!game(games))
                    return std::nullopt;
            } while (consume(','));
            if (!consume(']'))
                return std::nullopt;
        }
        // Only white space may follow the array; leftover bytes refuse the whole input, although
        // the games before them were read.
        skipSpace();
        if (p_ != end_)
            return std::nullopt;
        return games;
    }

  private:
    // Each key is both an index into the names of keyOf and a bit number in the `seen` mask of
    // game, so the order must match that table and keyCount must stay last. The 21 keys fit the 32
    // bits of the mask.
    enum Key : unsigned {
        addedAt,
        analysisCacheKey,
        black,
        blackElo,
        collectionID,
        date,
        ecoCode,
        ecoFamily,
        ecoName,
        folderID,
        id,
        lastMatchedAt,
        openingClassVersion,
        pgn,
        platform,
        result,
        tagIDs,
        timeControl,
        url,
        white,
        whiteElo,
        keyCount
    };

    // The position found is cast straight to Key: "black" stands at position 2, which is Key
    // black. The comparison is exact, case included, and an unknown name gives nothing, which game
    // treats as a failure.
    static std::optional<Key> keyOf(std::string_view name) {
        static constexpr std::string_view names[keyCount] = {"addedAt",
                                                             "analysisCacheKey",
                                                             "black",
                                                             "blackElo",
                                                             "collectionID",
                                                             "date",
                                                             "ecoCode",
                                                             "ecoFamily",
                                                             "ecoName",
                                                             "folderID",
                                                             "id",
                                                             "lastMatchedAt",
                                                             "openingClassVersion",
                                                             "pgn",
                                                             "platform",
                                                             "result",
                                                             "tagIDs",
                                                             "timeControl",
                                                             "url",
                                                             "white",
                                                             "whiteElo"};
        for (unsigned k = 0; k < keyCount; ++k)
            if (names[k] == name)
                return Key(k);
        return std::nullopt;
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool consume(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != static_cast<unsigned char>(c))
            return false;
        ++p_;
        return true;
    }
    // The length is tested before memcmp so that it never reads past the end. What follows the
    // word is not looked at here: in "nullx" the x fails the next consume in game.
    bool consumeNull() {
        skipSpace();
        if (end_ - p_ >= 4 && std::memcmp(p_, "null", 4) == 0) {
            p_ += 4;
            return true;
        }
        return false;
    }

    // A key is plain ASCII with no escape, as every key the app writes.
    bool key(std::string_view& name) {
        if (!consume('"'))
            return false;
        const auto* start = p_;
        while (p_ != end_ && *p_ != '"') {
            if (*p_ == '\\' || *p_ < 0x20 || *p_ >= 0x80)
                return false;
            ++p_;
        }
        if (p_ == end_)
            return false;
        // The name is a view into the input, not a copy; game uses it up at once in keyOf.
        name = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
        ++p_;
        return consume(':');
    }

    // Length of the well-formed UTF-8 sequence at p_ (lead byte >= 0x80), 0 otherwise.
    int utf8Length(char32_t& code) const {
        // The caller has checked that p_ is not at the end, so p_[0] can be read; cont tests the
        // remaining length before it touches a later byte.
        const auto left = end_ - p_;
        const unsigned c = p_[0];
        auto cont = [&](int i) { return i < left && (p_[i] & 0xc0) == 0x80; };
        // Lead bytes 0xc0 and 0xc1 are left out because they could only encode values below 0x80
        // in two bytes, a form UTF-8 forbids.
        if (c >= 0xc2 && c <= 0xdf && cont(1)) {
            code = ((c & 0x1f) << 6) | (p_[1] & 0x3f);
            return 2;
        }
        if (c >= 0xe0 && c <= 0xef && cont(1) && cont(2)) {
            code = ((c & 0x0f) << 12) | ((p_[1] & 0x3f) << 6) | (p_[2] & 0x3f);
            // Refuses surrogates and values that would fit in fewer bytes. E2 82 AC passes as
            // 0x2000 | 0x80 | 0x2c = 0x20ac, while E0 80 80 gives 0 and is refused.
            if (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))
                return 0;
            return 3;
        }
        if (c >= 0xf0 && c <= 0xf4 && cont(1) && cont(2) && cont(3)) {
            code = ((c & 0x07) << 18) | ((p_[1] & 0x3f) << 12) | ((p_[2] & 0x3f) << 6) | (p_[3] & 0x3f);
            // The same check for four bytes: F4 90 80 80 gives 0x110000, one past the last code
            // point, and is refused.
            if (code < 0x10000 || code > 0x10ffff)
                return 0;
            return 4;
        }
        return 0;
    }

    // Works in two stages: a string of plain ASCII is copied straight from the input, and only one
    // with an escape or a byte beyond ASCII goes through scratch_. On failure `out` is left
    // untouched.
    bool readString(QString& out) {
        if (!consume('"'))
            return false;
        const auto* start = p_;
        while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\')
            ++p_;
        if (p_ != end_ && *p_ == '"') {
            // Latin-1 and UTF-8 agree on the bytes the loop let through, all of them below 0x80,
            // so the simpler decoding gives the same text.
            out = QString::fromLatin1(reinterpret_cast<const char*>(start), p_ - start);
            ++p_;
            return true;
        }
        // Escapes or other scripts: gathered as UTF-8, then decoded once.
        scratch_.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
        while (p_ != end_) {
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                out = QString::fromUtf8(scratch_.data(), qsizetype(scratch_.size()));
                return true;
            }
            // JSON allows no raw control character inside a string; a line break in a PGN has to
            // come as an escape.
            if (c < 0x20)
                return false;
            if (c < 0x80 && c != '\\') {
                const auto* run = p_;
                while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\')
                    ++p_;
                scratch_.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
                continue;
            }
            if (c >= 0x80) {
                char32_t code = 0;
                const int length = utf8Length(code);
                if (length == 0)
                    return false;
                scratch_.append(reinterpret_cast<const char*>(p_), size_t(length));
                p_ += length;
                continue;
            }
            // The backslash and the character after it are taken together, so both must be there
            // before p_[1] is read.
            if (end_ - p_ < 2)
                return false;
            const char escaped = char(p_[1]);
            p_ += 2;
            switch (escaped) {
            case '"':
                scratch_ += '"';
                break;
            case '\\':
                scratch_ += '\\';
                break;
            case '/':
                scratch_ += '/';
                break;
            case 'b':
                scratch_ += '\b';
                break;
            case 'f':
                scratch_ += '\f';
                break;
            case 'n':
                scratch_ += '\n';
                break;
            case 'r':
                scratch_ += '\r';
                break;
            case 't':
                scratch_ += '\t';
                break;
            case 'u': {
                if (end_ - p_ < 4)
                    return false;
                unsigned code = 0;
                // from_chars may stop early, so the end is compared too: in "0x12" it reads the 0
                // and stops at the x, which it does not accept as a prefix. A sign fails as well,
                // since `code` is unsigned.
                const auto [next, error] = std::from_chars(reinterpret_cast<const char*>(p_),
                                                           reinterpret_cast<const char*>(p_) + 4, code, 16);
                if (error != std::errc() || next != reinterpret_cast<const char*>(p_) + 4)
                    return false;
                p_ += 4;
                // Surrogates, paired or not, are left to QJsonDocument.
                if (code >= 0xd800 && code <= 0xdfff)
                    return false;
                // Encodes the code point as UTF-8. For 00e9 the second branch gives 0xc0 | 3 =
                // 0xc3 and 0x80 | 0x29 = 0xa9. Three bytes are enough for four hex digits, at most
                // 0xffff.
                if (code < 0x80) {
                    scratch_ += char(code);
                } else if (code < 0x800) {
                    scratch_ += char(0xc0 | (code >> 6));
                    scratch_ += char(0x80 | (code & 0x3f));
                } else {
                    scratch_ += char(0xe0 | (code >> 12));
                    scratch_ += char(0x80 | ((code >> 6) & 0x3f));
                    scratch_ += char(0x80 | (code & 0x3f));
                }
                break;
            }
            default:
                return false;
            }
        }
        // Reached when the input ends before the closing quote, also when the ASCII loop above ran
        // to the end.
        return false;
    }

    // A number by JSON's grammar; `whole` when it has neither fraction nor exponent.
    bool numberToken(std::string_view& token, bool& whole) {
        skipSpace();
        const auto* start = p_;
        if (p_ != end_ && *p_ == '-')
            ++p_;
        const auto digits = [&] {
            const auto* from = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ - from;
        };
        const auto* integral = p_;
        const auto integralDigits = digits();
        // A number needs a digit before the point, and a leading zero may only stand alone: 0 and
        // -0 pass, 012 and .5 do not.
        if (integralDigits == 0 || (integralDigits > 1 && *integral == '0'))
            return false;
        whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            // `whole` goes by spelling, not by value: 1500.0 and 15e2 count as not whole, so
            // readInteger refuses them.
            whole = false;
            if (digits() == 0)
                return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            whole = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (digits() == 0)
                return false;
        }
        token = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
        return true;
    }

    bool readInteger(qint64& out) {
        std::string_view token;
        bool whole = false;
        if (!numberToken(token, whole) || !whole)
            return false;
        // The token has the right grammar by now, so this fails only on a value outside 64 bits,
        // such as 9223372036854775808.
        const auto [next, error] = std::from_chars(token.data(), token.data() + token.size(), out);
        return error == std::errc() && next == token.data() + token.size();
    }

    bool readDate(QDateTime& out) {
        std::string_view token;
        bool whole = false;
        if (!numberToken(token, whole))
            return false;
        double seconds = 0;
        const auto [next, error] = std::from_chars(token.data(), token.data() + token.size(), seconds);
        // A number too large for a double, such as 1e999, comes back from from_chars as an error,
        // and the record is refused.
        if (error != std::errc() || next != token.data() + token.size() || !std::isfinite(seconds))
            return false;
        out = json::dateFromReferenceSeconds(seconds);
        return true;
    }

    bool readUuid(QUuid& out) {
        QString text;
        if (!readString(text))
            return false;
        const auto id = json::uuidFromText(text);
        if (!id)
            return false;
        out = *id;
        return true;
    }

    // Reads a value into `out`, or leaves it absent on null.
    template <typename T, typename Read> bool optional(std::optional<T>& out, Read read) {
        // Null counts as a value read: the answer is true with `out` still empty. Fields that game
        // reads without this helper refuse null.
        if (consumeNull())
            return true;
        // The value goes into a local first, so that a failed read never leaves `out` set.
        T value{};
        if (!(this->*read)(value))
            return false;
        out = std::move(value);
        return true;
    }

    bool readUrl(QUrl& out) {
        QString text;
        if (!readString(text) || text.isEmpty())
            return false;
        // Strict mode makes a badly formed address invalid where the tolerant mode would try to
        // repair it.
        out = QUrl(text, QUrl::StrictMode);
        return out.isValid();
    }

    bool readUuidSet(QSet<QUuid>& out) {
        if (!consume('['))
            return false;
        if (consume(']'))
            return true;
        do {
            QUuid id;
            if (!readUuid(id))
                return false;
            out.insert(id);
        } while (consume(','));
        return consume(']');
    }

    // Fills locals first and builds the LibraryGame at the end, so keys may come in any order and
    // nothing is appended to `games` unless the object is complete. The locals have names of their
    // own because one called `white` or `id` would hide the enumerator that the switch needs.
    bool game(QList<LibraryGame>& games) {
        if (!consume('{'))
            return false;
        unsigned seen = 0;
        QUuid gameID;
        QString whiteName, blackName, resultText, pgnText;
        QDateTime added;
        std::optional<QDateTime> playedOn, matchedAt;
        std::optional<QString> code, name, family, site, control, cacheKey;
        std::optional<qint64> classVersion, whiteRating, blackRating;
        std::optional<QUrl> link;
        std::optional<QUuid> folder, legacyFolder;
        std::optional<QSet<QUuid>> tags;
        if (!consume('}')) {
            do {
                std::string_view keyName;
                if (!key(keyName))
                    return false;
                const auto k = keyOf(keyName);
                // Each key takes one bit: id is 10, so it sets 1u << 10 = 0x400, and a second "id"
                // finds that bit set and fails. Without this a repeated key would silently replace
                // the first value.
                if (!k || (seen & (1u << *k)))
                    return false;
                seen |= 1u << *k;
                bool read = false;
                switch (*k) {
                case addedAt:
                    read = readDate(added);
                    break;
                case analysisCacheKey:
                    read = optional(cacheKey, &Reader::readString);
                    break;
                case black:
                    read = readString(blackName);
                    break;
                case blackElo:
                    read = optional(blackRating, &Reader::readInteger);
                    break;
                case collectionID:
                    read = optional(legacyFolder, &Reader::readUuid);
                    break;
                case date:
                    read = optional(playedOn, &Reader::readDate);
                    break;
                case ecoCode:
                    read = optional(code, &Reader::readString);
                    break;
                case ecoFamily:
                    read = optional(family, &Reader::readString);
                    break;
                case ecoName:
                    read = optional(name, &Reader::readString);
                    break;
                case folderID:
                    read = optional(folder, &Reader::readUuid);
                    break;
                case id:
                    read = readUuid(gameID);
                    break;
                case lastMatchedAt:
                    read = optional(matchedAt, &Reader::readDate);
                    break;
                case openingClassVersion:
                    read = optional(classVersion, &Reader::readInteger);
                    break;
                case pgn:
                    read = readString(pgnText);
                    break;
                case platform:
                    read = optional(site, &Reader::readString);
                    break;
                case result:
                    read = readString(resultText);
                    break;
                case tagIDs:
                    read = optional(tags, &Reader::readUuidSet);
                    break;
                case timeControl:
                    read = optional(control, &Reader::readString);
                    break;
                case url:
                    read = optional(link, &Reader::readUrl);
                    break;
                case white:
                    read = readString(whiteName);
                    break;
                case whiteElo:
                    read = optional(whiteRating, &Reader::readInteger);
                    break;
                // keyOf never returns this value; the case completes the switch, and `read` would
                // stay false.
                case keyCount:
                    break;
                }
                if (!read)
                    return false;
            } while (consume(','));
            if (!consume('}'))
                return false;
        }
        // An object without one of these six keys is refused, an empty {} included. The other keys
        // may be left out and then stay empty, as with null.
        constexpr unsigned required =
            (1u << id) | (1u << white) | (1u << black) | (1u << result) | (1u << pgn) | (1u << addedAt);
        if ((seen & required) != required)
            return false;
        // collectionID is read but never written here: it supplies the folder only when folderID
        // is missing or null, and the next encode stores it under folderID.
        if (!folder)
            folder = legacyFolder;
        LibraryGame game(gameID, folder, tags.value_or(QSet<QUuid>()), std::move(whiteName),
                         std::move(blackName), whiteRating, blackRating, std::move(control),
                         std::move(resultText), std::move(playedOn), std::move(code), std::move(name),
                         std::move(family), classVersion, std::move(site), std::move(link),
                         std::move(pgnText), std::move(added), std::move(cacheKey));
        game.lastMatchedAt = std::move(matchedAt);
        games.push_back(std::move(game));
        return true;
    }

    // The bytes from p_ up to end_ are still unread. Methods test p_ against end_ before reading,
    // because no terminator is relied on.
    const unsigned char* p_;
    const unsigned char* end_;
    // A member, so that its memory can be reused from one string to the next.
    std::string scratch_;
};

} // namespace

QByteArray encode(const QList<LibraryGame>& games) {
    // The estimate only spares reallocations; a larger result still fits because the buffer grows.
    // A PGN of 2000 characters counts 2000 + 500 + 400 = 2900, which leaves room for escapes and
    // the other fields. The 2 are the brackets.
    qsizetype estimate = 2;
    for (const LibraryGame& game : games)
        estimate += game.pgn.size() + game.pgn.size() / 4 + 400;
    QByteArray out;
    out.reserve(estimate);
    out.append('[');
    for (qsizetype i = 0; i < games.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendGame(out, games[i]);
    }
    out.append(']');
    return out;
}

// The Reader lives only for this call, while the games it returns own their text, so `bytes` need
// not be kept for them.
std::optional<QList<LibraryGame>> decode(const QByteArray& bytes) {
    return Reader(bytes).games();
}

} // namespace corvane::LibraryGamesJson
