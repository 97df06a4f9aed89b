// The direct writer of "index.json", and the digest of the games it is built from.
#include "core/gamelibrary/PositionIndexFile.h"

#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/PositionIndexFileInternal.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane {

namespace {

using positionindexfile::occurrenceHead;
using positionindexfile::pathMember;
using positionindexfile::plyMember;
using positionindexfile::sanMember;
using positionindexfile::uuidLength;
using positionindexfile::writeUuid;

// Writes `value` in decimal at p and returns the end. The caller must have 10 bytes free, the
// length of 4294967295. Digits come lowest first and are copied back in reverse: 407 is gathered
// as 7, 0, 4. The test stands after the first digit so that 0 is written as "0".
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

} // namespace

namespace {

// The games' hashes summed: a sum leaves the library's order out of it.
void addDigests(const QList<LibraryGame>& games, qsizetype first, qsizetype last, quint64 (&sum)[2]) {
    // `sum` is added to, not cleared, so the caller must start it at zero. The unsigned words wrap
    // on overflow, which keeps the total the same however the games are split or ordered.
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (qsizetype g = first; g < last; ++g) {
        const LibraryGame& game = games[g];
        hash.reset();
        // The id goes in as its 16 raw bytes. With that fixed length, no separator is needed
        // before the text.
        hash.addData(game.id().toRfc4122());
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(game.pgn.utf16()), game.pgn.size() * 2));
        const QByteArrayView bytes = hash.resultView();
        for (int half = 0; half < 2; ++half) {
            // The 16 bytes of the MD5 become two words, high byte first.
            quint64 word = 0;
            for (int i = 0; i < 8; ++i)
                word = word << 8 | quint8(bytes[half * 8 + i]);
            sum[half] += word;
        }
    }
}

} // namespace

// Gives 32 hex characters, for an empty list too, so the result can't be mistaken for the empty
// digest that stands for none.
QByteArray PositionIndexFile::digestOf(const QList<LibraryGame>& games) {
    quint64 sum[2] = {0, 0};
    // Hashing every text of a large library is a good part of a launch's read:
    // it is split over a few threads, each summing a run of games.
    constexpr qsizetype smallest = 4096;
    // hardware_concurrency() may return 0, which the clamp turns into no helpers. With 8 cores and
    // 10000 games the clamp allows 3, but 10000 / 4096 is 2, so two helpers work beside this
    // thread.
    const qsizetype helpers = std::min<qsizetype>(
        std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 3), games.size() / smallest);
    if (helpers == 0) {
        addDigests(games, 0, games.size(), sum);
    } else {
        // Rounded up so that the runs cover the list. 10000 games and 2 helpers give 3334: this
        // thread takes 0 to 3334, the helpers 3334 to 6668 and 6668 to 10000, where std::min cuts
        // the last run short.
        const qsizetype run = (games.size() + helpers) / (helpers + 1);
        std::vector<std::unique_ptr<SerialExecutor>> threads;
        std::vector<std::future<std::array<quint64, 2>>> parts;
        for (qsizetype h = 0; h < helpers; ++h) {
            threads.push_back(std::make_unique<SerialExecutor>("corvane.library.digest"));
            const qsizetype first = (h + 1) * run, last = std::min(games.size(), first + run);
            // `games` is taken by reference, which holds because get() below waits for each part.
            // Every helper sums into a pair of its own, so the threads write to nothing in common.
            parts.push_back(threads.back()->submit([&games, first, last] {
                quint64 part[2] = {0, 0};
                addDigests(games, first, last, part);
                return std::array<quint64, 2>{part[0], part[1]};
            }));
        }
        // The calling thread does the first run itself instead of idling until the helpers finish.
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
        // The bytes are not counted until wrote() is given their end, and the pointer is good
        // until the next room() or put(). The caller must write no more than `count`.
        if (qsizetype(buffer_.size()) - used() >= count)
            return p_;
        if (!drain())
            return nullptr;
        // One piece larger than the buffer makes it grow. drain() has just emptied it, so nothing
        // is lost, and p_ is set again because resize() may move the memory.
        if (qsizetype(buffer_.size()) < count) {
            buffer_.resize(size_t(count));
            p_ = buffer_.data();
        }
        return p_;
    }
    void wrote(char* end) { p_ = end; }
    // Gives no sign when the sink fails; finish() reports it.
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
        // A failure is kept: the sink is not called again and finish() returns false. An empty
        // buffer is not handed on.
        failed_ = failed_ || (used() > 0 && !sink_(buffer_.data(), used()));
        p_ = buffer_.data();
        return !failed_;
    }

    std::function<bool(const char*, qsizetype)> sink_;
    // Must stay declared before p_, which the constructor sets from it.
    std::vector<char> buffer_;
    // Points into buffer_, so a copied ChunkWriter would write into the memory of the first.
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
        // Ids run from 0 to count - 1, so a slot's id is the place of its text in the vector.
        std::vector<QByteArray> written(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            json::appendString(written[size_t(i)], textAt(quint32(i)));
        return written;
    };
    const std::vector<QByteArray> sans = texts(index.sanCount(), [&](quint32 i) { return index.sanAt(i); });
    const std::vector<QByteArray> paths =
        texts(index.pathCount(), [&](quint32 i) { return index.pathAt(i); });
    // The ids lie end to end, so game i starts at i * uuidLength.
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

    // The most an occurrence takes besides its SAN and path: 10 is the longest ply, and 2 the
    // comma before it and the brace after it.
    constexpr qsizetype fixedLength =
        qsizetype(occurrenceHead.size() + uuidLength + plyMember.size() + sanMember.size()) + 10 + 2;
    bool firstKey = true;
    for (auto it = index.begin(); it != index.end(); ++it) {
        if (it.isHashed()) {
            // 21 is a comma, two quotes, 16 digits, a colon and a bracket. p moves past the comma
            // when there is one, so the rest stands at p[0] to p[19] either way.
            char* p = out.room(21);
            if (!p)
                return false;
            if (!firstKey)
                *p++ = ',';
            static constexpr char digits[] = "0123456789abcdef";
            p[0] = p[17] = '"';
            std::uint64_t hash = it.hash();
            // Filled from the right, four bits at a time, with leading zeros kept: 0x2f becomes
            // 000000000000002f. The reader takes a key for a hash only at this full length.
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
            // Without a path the member is left out altogether, which the reader turns back into
            // none.
            const QByteArray* path = slot.path == LibraryPositionIndex::none ? nullptr : &paths[slot.path];
            char* p =
                out.room(fixedLength + san.size() + (path ? qsizetype(pathMember.size()) + path->size() : 0));
            if (!p)
                return false;
            // Copies with no check of its own: room() above was asked for the whole occurrence at
            // once. Each call moves p on, and wrote() counts the bytes at the end.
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
    // Closes the occurrences and then the outer object. finish() must follow, as the last part of
    // the text is still in the buffer.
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
    // The result can be ignored, since this sink returns true each time.
    encodeInto(out, index, gamesCount, sourceDigest);
    return bytes;
}

bool PositionIndexFile::write(const QString& path, const LibraryPositionIndex& index, qsizetype gamesCount,
                              const QByteArray& sourceDigest) {
    AtomicFileWriter file(path);
    if (!file.open())
        return false;
    ChunkWriter out([&](const char* data, qsizetype size) { return file.write(data, size); });
    // commit() is reached only when every chunk was written; after a failed write the file is left
    // uncommitted.
    return encodeInto(out, index, gamesCount, sourceDigest) && file.commit();
}

} // namespace corvane
