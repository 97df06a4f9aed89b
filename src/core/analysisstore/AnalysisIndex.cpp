/*
 * Holds a map from cache key to accuracies and move counts in memory and mirrors it to a JSON
 * file. Each update or removal changes the map under a lock, raises a change counter and restarts
 * a delayed save, so a burst of changes ends in one write. The write works on a snapshot and then
 * records the counter it covered; while the two counters differ, there is unsaved work. Loading
 * tries a narrow fast parser before the general one and replaces the map only when nothing is
 * unsaved.
 */
#include "core/analysisstore/AnalysisIndex.h"

#include "concurrency/DelayedJob.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

namespace corvane::AnalysisIndex {

namespace {

// Where both locks are needed, writeLock is taken first and lock inside it, as flush and reset do;
// the opposite order could deadlock.
struct State {
    std::mutex lock;
    QHash<QString, Entry> entries;
    qint64 changeCount = 0;
    // The value of changeCount covered by the last successful write. With 7 changes made and 5
    // saved, two are still missing from the file.
    qint64 savedChangeCount = 0;
    std::shared_ptr<DelayedJob> pendingSave;
    // Tells a job that has begun whether it is still the pending one.
    qint64 saveGeneration = 0;
    // Held across snapshot and write, so the newest snapshot is the last on disk.
    std::mutex writeLock;
};

State& state() {
    static State instance;
    return instance;
}

// Empties the slot under the lock, so only one caller gets the job. The caller cancels it after
// the lock is released, since the job takes the same lock.
std::shared_ptr<DelayedJob> takePendingSave() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return std::exchange(s.pendingSave, nullptr);
}

std::optional<QByteArray> encode(const QHash<QString, Entry>& entries) {
    QJsonObject root;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry& e = it.value();
        // JSON has no form for NaN or infinity. One such accuracy gives up the whole encoding, and
        // flush then leaves the file as it was.
        if (!std::isfinite(e.whiteAccuracy) || !std::isfinite(e.blackAccuracy))
            return std::nullopt;
        root.insert(it.key(), QJsonObject{{QStringLiteral("whiteAccuracy"), e.whiteAccuracy},
                                          {QStringLiteral("blackAccuracy"), e.blackAccuracy},
                                          {QStringLiteral("brilliant"), e.brilliant},
                                          {QStringLiteral("excellent"), e.excellent}});
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// A whole number a double holds exactly.
bool isCount(double number) {
    // The bound is 2^53, above which neighbouring whole numbers share a double. 3.5 fails the
    // first test, as does NaN, which equals nothing; infinity passes it and is stopped by the
    // bound.
    return number == std::floor(number) && std::abs(number) <= 9007199254740992.0;
}

std::optional<qint64> integerMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    // A missing member or a quoted "5" is not a double and is refused. The bound in isCount also
    // keeps the cast below within range.
    if (!value.isDouble() || !isCount(value.toDouble()))
        return std::nullopt;
    return qint64(value.toDouble());
}

// Reads the file as encode writes it, several times faster than a JSON document: a flat object of
// objects with the four numbers. Anything else (escapes, other members, duplicates, another layout)
// gives nothing, and the general decode decides.
class FastDecoder {
  public:
    // Keeps pointers into the bytes without copying them, so the array must outlive the decoder.
    explicit FastDecoder(const QByteArray& bytes) : at_(bytes.constData()), end_(at_ + bytes.size()) {}

    // An empty object gives an empty map, which is a valid result, unlike nullopt.
    std::optional<QHash<QString, Entry>> run() {
        QHash<QString, Entry> entries;
        if (!take('{'))
            return std::nullopt;
        if (!take('}')) {
            // A comma must be followed by another member, so a trailing comma fails in string().
            do {
                const auto key = string();
                if (!key || !take(':') || !take('{'))
                    return std::nullopt;
                const auto value = entry();
                if (!value)
                    return std::nullopt;
                const QString name = QString::fromLatin1(key->data(), qsizetype(key->size()));
                if (entries.contains(name))
                    return std::nullopt;
                entries.insert(name, *value);
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipSpace();
        if (at_ != end_)
            return std::nullopt;
        return entries;
    }

  private:
    const char* at_;
    const char* end_;

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    // A mismatch consumes only white space, so a failed take(',') can be followed by take('}') at
    // the same place.
    bool take(char c) {
        skipSpace();
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    // Plain ASCII only.
    std::optional<std::string_view> string() {
        if (!take('"'))
            return std::nullopt;
        const char* start = at_;
        while (at_ != end_ && *at_ != '"') {
            const auto c = static_cast<unsigned char>(*at_);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return std::nullopt;
            ++at_;
        }
        if (at_ == end_)
            return std::nullopt;
        // The length uses the position of the closing quote, and the increment then steps past it:
        // for "ab" the view has 2 characters.
        return std::string_view(start, size_t(at_++ - start));
    }

    // A JSON number; an integer literal reads as the JSON document reads it (no negative zero).
    std::optional<double> number() {
        // Checks the JSON grammar by hand because from_chars also accepts forms such as "inf".
        // After a leading 0 no further integer digit is taken, so "01" stops at the 1 and fails in
        // the caller.
        skipSpace();
        const char* start = at_;
        const auto digits = [&] {
            const char* first = at_;
            while (at_ != end_ && *at_ >= '0' && *at_ <= '9')
                ++at_;
            return at_ != first;
        };
        if (at_ != end_ && *at_ == '-')
            ++at_;
        if (at_ != end_ && *at_ == '0')
            ++at_;
        else if (!digits())
            return std::nullopt;
        bool integer = true;
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            integer = false;
            if (!digits())
                return std::nullopt;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            integer = false;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-'))
                ++at_;
            if (!digits())
                return std::nullopt;
        }
        double value = 0;
        const auto [last, error] = std::from_chars(start, at_, value);
        // Both scans must end at the same character. A literal too large for a double, such as
        // 1e999, is refused here.
        if (error != std::errc() || last != at_ || !std::isfinite(value))
            return std::nullopt;
        // -0 compares equal to 0 and becomes plain 0, while -0.0 has a fraction and keeps its
        // sign.
        if (integer && value == 0)
            value = 0;
        return value;
    }

    // Starts after the opening brace, which run has consumed. Each member owns one bit, and 1 + 2
    // + 4 + 8 = 15 means all four were seen, in whatever order.
    std::optional<Entry> entry() {
        Entry entry;
        int seen = 0;
        do {
            const auto name = string();
            if (!name || !take(':'))
                return std::nullopt;
            const auto value = number();
            if (!value)
                return std::nullopt;
            int bit = 0;
            if (*name == "whiteAccuracy")
                bit = 1, entry.whiteAccuracy = *value;
            else if (*name == "blackAccuracy")
                bit = 2, entry.blackAccuracy = *value;
            else if (*name == "brilliant" && isCount(*value))
                bit = 4, entry.brilliant = qint64(*value);
            else if (*name == "excellent" && isCount(*value))
                bit = 8, entry.excellent = qint64(*value);
            // No bit means an unknown name or a count that is not whole, such as 2.5. After
            // whiteAccuracy and brilliant, seen is 5, so a second brilliant (4) is caught.
            if (bit == 0 || (seen & bit))
                return std::nullopt;
            seen |= bit;
        } while (take(','));
        if (seen != 15 || !take('}'))
            return std::nullopt;
        return entry;
    }
};

// A refusal by the fast decoder is not yet an error: a file with an extra member still loads
// through the general path.
std::optional<QHash<QString, Entry>> decode(const QByteArray& bytes) {
    if (auto entries = FastDecoder(bytes).run())
        return entries;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, Entry> entries;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        // One malformed entry rejects the whole index rather than loading part of it.
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject object = it.value().toObject();
        const QJsonValue white = object.value(QStringLiteral("whiteAccuracy"));
        const QJsonValue black = object.value(QStringLiteral("blackAccuracy"));
        const auto brilliant = integerMember(object, QStringLiteral("brilliant"));
        const auto excellent = integerMember(object, QStringLiteral("excellent"));
        if (!white.isDouble() || !black.isDouble() || !brilliant || !excellent)
            return std::nullopt;
        entries.insert(it.key(), Entry{white.toDouble(), black.toDouble(), *brilliant, *excellent});
    }
    return entries;
}

} // namespace

QString filePath() {
    return QDir(appDataDirectory()).filePath(QStringLiteral("analysisIndex.json"));
}

// The inner block releases the lock before scheduleSave, which takes the same non-recursive mutex.
void update(const QString& key, double whiteAccuracy, double blackAccuracy, qint64 brilliant,
            qint64 excellent) {
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        s.entries.insert(key, Entry{whiteAccuracy, blackAccuracy, brilliant, excellent});
        ++s.changeCount;
    }
    scheduleSave();
}

void remove(const QString& key) {
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        s.entries.remove(key);
        // Raised even when the key was absent, so such a removal still leads to a write.
        ++s.changeCount;
    }
    scheduleSave();
}

std::optional<Entry> entry(const QString& key) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto it = s.entries.constFind(key);
    if (it == s.entries.cend())
        return std::nullopt;
    return *it;
}

QHash<QString, Entry> entries() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.entries;
}

// Each call restarts the delay, so changes that keep arriving within it postpone the write.
void scheduleSave() {
    if (auto previous = takePendingSave())
        previous->cancel();
    State& s = state();
    qint64 generation = 0;
    {
        std::lock_guard guard(s.lock);
        generation = ++s.saveGeneration;
    }
    auto job = DelayedJob::start(std::chrono::milliseconds(saveDelayMs), [generation] {
        State& s = state();
        {
            std::lock_guard guard(s.lock);
            // Without this test, a job that has begun could clear the slot of a newer one, which
            // could then no longer be cancelled.
            if (s.saveGeneration == generation)
                s.pendingSave.reset();
        }
        flush();
    });
    // If calls 4 and 5 overlap and 5 stores its job first, call 4 sees the newer generation and
    // cancels its own job; in the other order, 5 swaps out the job of 4 and cancels that.
    std::shared_ptr<DelayedJob> superseded;
    {
        std::lock_guard guard(s.lock);
        // A concurrent schedule may have come later: the newer job wins.
        if (s.saveGeneration == generation)
            superseded = std::exchange(s.pendingSave, job);
        else
            superseded = job;
    }
    if (superseded)
        superseded->cancel();
}

void flush() {
    State& s = state();
    std::lock_guard writing(s.writeLock);
    QHash<QString, Entry> snapshot;
    qint64 changeCount = 0;
    {
        std::lock_guard guard(s.lock);
        if (s.savedChangeCount == s.changeCount)
            return;
        // Map and counter are copied under one lock so that they match; encoding and writing then
        // run without holding up readers.
        snapshot = s.entries;
        changeCount = s.changeCount;
    }
    const auto bytes = encode(snapshot);
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).path());
    // A failure leaves savedChangeCount alone, so the index stays dirty and a later flush tries
    // again.
    if (!bytes || !CodableFileStore::writeAtomically(path, *bytes))
        return;
    std::lock_guard guard(s.lock);
    // Records the snapshot's counter, not the current one: if changes go from 8 to 10 during the
    // write, 8 is saved and the index stays dirty.
    s.savedChangeCount = std::max(s.savedChangeCount, changeCount);
}

// If the delayed job is already writing, flush waits for it on writeLock and then writes only if
// changes remain.
void flushNow() {
    if (auto pending = takePendingSave())
        pending->cancel();
    flush();
}

void reset() {
    if (auto pending = takePendingSave())
        pending->cancel();
    State& s = state();
    // Held until the file is removed, so a write in progress cannot put the old index back
    // afterwards.
    std::lock_guard writing(s.writeLock);
    {
        std::lock_guard guard(s.lock);
        s.entries.clear();
        ++s.changeCount;
        // Equal counters mark the empty map as saved, so a late flush writes nothing.
        s.savedChangeCount = s.changeCount;
    }
    QFile::remove(filePath());
}

void load() {
    const QString path = filePath();
    if (!QFile::exists(path))
        return;
    // A damaged file is set aside before a later write replaces it.
    auto decoded = CodableFileStore::load<QHash<QString, Entry>>(path, decode);
    if (!decoded)
        return;
    State& s = state();
    std::lock_guard guard(s.lock);
    // Unsaved changes made before or during the reading win, and the file's content is dropped.
    // The counters stay as they are, so a freshly loaded index is not dirty.
    if (s.changeCount == s.savedChangeCount)
        s.entries = std::move(*decoded);
}

bool isSavePending() {
    State& s = state();
    std::lock_guard guard(s.lock);
    // The slot can still hold a job that ran before scheduleSave stored it, so the job itself is
    // asked too.
    return s.pendingSave && s.pendingSave->isPending();
}

bool isDirty() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.changeCount != s.savedChangeCount;
}

} // namespace corvane::AnalysisIndex
