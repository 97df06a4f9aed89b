// The parallel read of "index.json" as the writer lays it out: parts read on a few threads, joined in order.
#include "core/gamelibrary/PositionIndexFile.h"

#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/InOrderWorkers.h"
#include "core/gamelibrary/LargePages.h"
#include "core/gamelibrary/PositionIndexFileInternal.h"
#include "core/util/AtomicFile.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

using positionindexfile::hexValue;
using positionindexfile::occurrenceHead;
using positionindexfile::pathMember;
using positionindexfile::plyMember;
using positionindexfile::readPlainUntilQuote;
using positionindexfile::sanMember;
using positionindexfile::uuidFromText;
using positionindexfile::uuidLength;
using positionindexfile::writeUuid;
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
