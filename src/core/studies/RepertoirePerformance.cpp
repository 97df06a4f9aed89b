/*
 * Keeps, for each study, how well its positions are known, and uses that to tell which are due and
 * which reply to offer. Reads go through cached(), which loads a study's JSON file on first use.
 * Recorded answers go through update(), which changes the cached state in place, schedules a write
 * and then signals the change. Changed studies gather in unsaved_ until flush() writes them
 * together, from one delayed job or at destruction. Files that do not decode are tried as the
 * older flat layout, then copied aside.
 */
#include "core/studies/RepertoirePerformance.h"

#include "concurrency/DelayedJob.h"
#include "concurrency/MainThread.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace corvane {

namespace {

// Highest box recordHit() can reach; weightedPick() gives it the weight 6 - 5 = 1.
constexpr std::int64_t topBox = 5;
// A position seen this recently is half as likely to be offered again at once.
constexpr double recentSeconds = 30.0;

// encode() spells these names out by hand, so a change here must be made there too, or decode()
// refuses the files just written.
const QString positionsKey = QStringLiteral("positions");
const QString versionKey = QStringLiteral("version");
const QString hitsKey = QStringLiteral("hits");
const QString missesKey = QStringLiteral("misses");
const QString boxKey = QStringLiteral("box");
const QString lastSeenKey = QStringLiteral("lastSeen");
const QString cycleCounterKey = QStringLiteral("cycleCounter");

SharedInstance<RepertoirePerformance>& sharedSlot() {
    static SharedInstance<RepertoirePerformance> slot;
    return slot;
}

std::optional<QJsonObject> jsonObject(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<PositionStats> decodeStats(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto hits = json::requiredInt64(object, hitsKey);
    const auto misses = json::requiredInt64(object, missesKey);
    const auto box = json::requiredInt64(object, boxKey);
    const auto cycleCounter = json::requiredInt64(object, cycleCounterKey);
    if (!hits || !misses || !box || !cycleCounter)
        return std::nullopt;
    PositionStats stats{.hits = *hits,
                        .misses = *misses,
                        .box = *box,
                        .lastSeen = std::nullopt,
                        .cycleCounter = *cycleCounter};
    // encode() leaves lastSeen out for a position that has none, so its absence must not reject
    // the entry.
    if (!json::optionalField(object, lastSeenKey, stats.lastSeen, json::dateValue))
        return std::nullopt;
    return stats;
}

// Keeps fractions, 1500 ms giving 1.5, and is negative when `to` comes before `from`.
double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

RepertoirePerformance::RepertoirePerformance(QString stateRoot, Clock clock,
                                             std::unique_ptr<RandomSource> random)
    : stateRoot_(std::move(stateRoot)), clock_(std::move(clock)),
      random_(random ? std::move(random) : std::make_unique<SystemRandomSource>()) {}

RepertoirePerformance::~RepertoirePerformance() {
    // Changes still waiting for the delayed job would otherwise be lost with the cache.
    flush();
}

void RepertoirePerformance::flush() {
    if (pendingSave_)
        std::exchange(pendingSave_, nullptr)->cancel();
    // The set is emptied before writing, so a second flush without new changes writes nothing. An
    // id no longer in the cache is skipped.
    const QSet<QUuid> ids = std::exchange(unsaved_, {});
    for (const QUuid& id : ids) {
        if (const auto found = cache_.constFind(id); found != cache_.cend())
            save(*found, id);
    }
}

void RepertoirePerformance::scheduleSave(const QUuid& studyID) {
    // Without a poster the delayed write would run on the timer's thread.
    if (saveDelay_.count() <= 0 || !mainThreadPoster().installed()) {
        save(cache_.value(studyID), studyID);
        unsaved_.remove(studyID);
        return;
    }
    unsaved_.insert(studyID);
    // A running job is left alone rather than restarted: the delay counts from the first change,
    // and steady answers cannot keep postponing the write. The one job serves all studies in
    // unsaved_.
    if (pendingSave_ && pendingSave_->isPending())
        return;
    // The posted call may run after this object is gone, so the weak pointer is tested before
    // `this` is used.
    std::weak_ptr<int> alive = alive_;
    pendingSave_ = DelayedJob::start(saveDelay_, [this, alive] {
        postToMainThread([this, alive] {
            if (alive.lock())
                flush();
        });
    });
}

RepertoirePerformance& RepertoirePerformance::shared() {
    return sharedSlot().getOr([] { return new RepertoirePerformance(defaultStateRoot()); });
}

void RepertoirePerformance::installShared(RepertoirePerformance* instance) {
    sharedSlot().install(instance);
}

Hook<QString()>& RepertoirePerformance::storageRoot() {
    static Hook<QString()> hook;
    return hook;
}

QString RepertoirePerformance::defaultStateRoot() {
    QString base = storageRoot().callOr(QString());
    // With no storage root given, the state goes under the system's temporary folder.
    if (base.isEmpty())
        base = QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-core"));
    const QString root = QDir(base).filePath(QStringLiteral("Studies/.drill-state"));
    // A folder that cannot be made only makes the later writes fail, silently.
    QDir().mkpath(root);
    return root;
}

QString RepertoirePerformance::positionKey(const chess::Position& position) {
    // The FEN the rules write has single spaces: cut it after its third field
    // rather than splitting it, as statistics and queues key whole trees.
    const std::string fen = position.fen();
    // The third pass leaves `end` on the space after the castling field: "8/8/8/8/8/8/8/K1k5 w - -
    // 0 1" has spaces at 18, 20 and 22, and the key is the first 22 characters. Positions that
    // differ only in en passant square or move counters therefore share a key. A text with fewer
    // than three spaces is kept whole.
    std::size_t end = std::string::npos;
    for (std::size_t from = 0, field = 0; field < 3; ++field, from = end + 1) {
        end = fen.find(' ', from);
        if (end == std::string::npos)
            break;
    }
    return QString::fromLatin1(fen.data(), qsizetype(end == std::string::npos ? fen.size() : end));
}

QString RepertoirePerformance::filePath(const QUuid& studyID) const {
    return QDir(stateRoot_).filePath(json::uuidText(studyID) + QStringLiteral(".json"));
}

QDateTime RepertoirePerformance::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

// Returns a copy, so changes made to it do not reach the cache; those go through update().
StudyDrillState RepertoirePerformance::drillState(const QUuid& studyID) {
    return cached(studyID);
}

// Fills the cache for many studies with one folder listing. With 63 uncached ids it does nothing
// and cached() loads each on demand; from 64 on, a study without a file gets an empty state and no
// attempt to open one.
void RepertoirePerformance::preload(const QList<QUuid>& studyIDs) {
    QList<QUuid> missing;
    for (const QUuid& id : studyIDs)
        if (!cache_.contains(id))
            missing.append(id);
    // A handful is cheaper opened one by one than listed.
    if (missing.size() < 64)
        return;
    // Unsorted: only membership counts, and sorting thousands of names costs more than the listing.
    const QStringList names = QDir(stateRoot_).entryList(QDir::Files, QDir::Unsorted);
    const QSet<QString> present(names.cbegin(), names.cend());
    for (const QUuid& id : std::as_const(missing)) {
        // An id given twice is in `missing` twice; its second turn stops here.
        if (cache_.contains(id))
            continue;
        if (present.contains(json::uuidText(id) + QStringLiteral(".json")))
            cached(id);
        else
            cache_.insert(id, {});
    }
}

// The reference points into cache_, so it must not be kept across deleteState(), which removes the
// entry.
StudyDrillState& RepertoirePerformance::cached(const QUuid& studyID) {
    auto found = cache_.find(studyID);
    if (found == cache_.end())
        found = cache_.insert(studyID, load(studyID));
    return *found;
}

StudyDrillState RepertoirePerformance::load(const QUuid& studyID) {
    const QString path = filePath(studyID);
    const std::optional<QByteArray> read = readWholeFile(path);
    if (!read)
        return {};
    const QByteArray& bytes = *read;
    // The current layout is tried first. A file in it cannot pass as the flat one, since its
    // "positions" member is an object and not an integer.
    if (auto state = decode(bytes))
        return *state;
    // Saved at once in the current layout, so the next load succeeds in decode().
    if (auto state = decodeLegacy(bytes)) {
        save(*state, studyID);
        return *state;
    }
    // The next save replaces the file: keep what it held beside it.
    if (!bytes.isEmpty())
        setAside(path, bytes);
    return {};
}

// The name carries the time to the second; firstFreePath() deals with a name that is already
// taken.
void RepertoirePerformance::setAside(const QString& path, const QByteArray& bytes) const {
    writeFileAtomically(firstFreePath(path + QStringLiteral(".corrupt-") +
                                      now().toUTC().toString(QStringLiteral("yyyyMMddHHmmss"))),
                        bytes);
}

void RepertoirePerformance::save(const StudyDrillState& state, const QUuid& studyID) {
    writeFileAtomically(filePath(studyID), encode(state));
}

void RepertoirePerformance::update(const QUuid& studyID,
                                   const std::function<void(StudyDrillState&)>& change) {
    // Changed in place rather than on a copy: a study of thousands of
    // positions would otherwise be copied for every answer.
    change(cached(studyID));
    scheduleSave(studyID);
    emit stateChanged(studyID);
}

void RepertoirePerformance::updatePosition(
    const QString& key, const QUuid& studyID,
    const std::function<void(StudyDrillState&, const QString&)>& change) {
    update(studyID, [&](StudyDrillState& state) { change(state, key); });
}

void RepertoirePerformance::record(const QString& key, const QUuid& studyID,
                                   const std::function<void(PositionStats&)>& change) {
    const QDateTime instant = now();
    updatePosition(key, studyID, [&](StudyDrillState& state, const QString& k) {
        // Creates the entry on a position's first answer. Whatever the answer, lastSeen is then
        // stamped, which restarts the wait that isDue() measures.
        PositionStats& stats = state.positions[k];
        change(stats);
        stats.lastSeen = instant;
    });
}

// Moves the position up one box, so its next review comes later: box 4 goes to 5, and 5 stays at
// 5.
void RepertoirePerformance::recordHit(const QString& key, const QUuid& studyID) {
    record(key, studyID, [](PositionStats& stats) {
        ++stats.hits;
        stats.box = std::min(stats.box + 1, topBox);
    });
}

// Counts the hit but leaves the box, so the review interval does not grow; lastSeen still moves.
void RepertoirePerformance::recordSoftHit(const QString& key, const QUuid& studyID) {
    record(key, studyID, [](PositionStats& stats) { ++stats.hits; });
}

// Drops to box 1 from any height. Its interval is 0, so the position is due again straight away.
void RepertoirePerformance::recordMiss(const QString& key, const QUuid& studyID) {
    record(key, studyID, [](PositionStats& stats) {
        ++stats.misses;
        stats.box = 1;
    });
}

void RepertoirePerformance::deleteState(const QUuid& studyID) {
    cache_.remove(studyID);
    // Without this, a pending flush could write the file again if the study had been read back
    // into the cache meanwhile.
    unsaved_.remove(studyID);
    QFile::remove(filePath(studyID));
    emit stateChanged(studyID);
}

// Gives a study's state to another id, replacing what that id held. With nothing stored under the
// old id, the new one is left untouched. Listeners hear of the old id first, then of the new one.
void RepertoirePerformance::moveState(const QUuid& oldID, const QUuid& newID) {
    if (oldID == newID)
        return;
    if (!cache_.contains(oldID) && !QFileInfo::exists(filePath(oldID)))
        return;
    // Copied before deleteState(), which drops both the cache entry and the file.
    const StudyDrillState state = drillState(oldID);
    deleteState(oldID);
    cache_.insert(newID, state);
    // The state is written just below, so an earlier pending write for this id has nothing left to
    // do.
    unsaved_.remove(newID);
    save(state, newID);
    emit stateChanged(newID);
}

// Seconds to wait after the last answer: none up to box 1, then 1 day, 3 days and 7 days for boxes
// 2 to 4, and 16 days from box 5 on.
double RepertoirePerformance::interval(std::int64_t box) {
    switch (box) {
    case 2:
        return 86400;
    case 3:
        return 259200;
    case 4:
        return 604800;
    default:
        return box <= 1 ? 0 : 1382400;
    }
}

// A position without a last answer is not due. In box 2, one answered 86400 seconds ago is due,
// and one answered 86399 seconds ago is not.
bool RepertoirePerformance::isDue(const PositionStats& stats, const QDateTime& instant) {
    return stats.lastSeen && secondsBetween(*stats.lastSeen, instant) >= interval(stats.box);
}

QSet<QString> RepertoirePerformance::dueKeys(const QUuid& studyID, const QDateTime& instant) {
    QSet<QString> keys;
    const StudyDrillState& state = cached(studyID);
    for (auto it = state.positions.cbegin(); it != state.positions.cend(); ++it) {
        if (isDue(it.value(), instant))
            keys.insert(it.key());
    }
    return keys;
}

// Applies the same test as dueKeys(), without building the set of keys.
int RepertoirePerformance::dueCount(const QUuid& studyID, const QDateTime& instant) {
    const StudyDrillState& state = cached(studyID);
    return int(std::count_if(state.positions.cbegin(), state.positions.cend(),
                             [&](const PositionStats& stats) { return isDue(stats, instant); }));
}

RepertoirePerformance::Mastery RepertoirePerformance::mastery(const QString& key, const QUuid& studyID,
                                                              const QDateTime& instant) {
    const StudyDrillState& state = cached(studyID);
    const auto found = state.positions.constFind(key);
    // An entry may exist without any answer, as after decodeLegacy(), and is then treated like an
    // unknown position.
    if (found == state.positions.cend() || found->hits + found->misses < 1)
        return {};
    return {found->box > 3 ? MasteryState::solide : MasteryState::aConsolider, isDue(*found, instant)};
}

// Draws a reply at random, in proportion to weight. An unknown position weighs 5, as box 1 does,
// and box 5 weighs 1; a recent answer halves the weight. With an unknown A and an older box 5 B,
// the sum is 6: a draw of 5.5 passes A's running total of 5 and picks B, while any draw below 5
// picks A.
std::optional<chess::Move> RepertoirePerformance::weightedPick(const std::vector<Candidate>& candidates,
                                                               const QUuid& studyID) {
    if (candidates.empty())
        return std::nullopt;
    const StudyDrillState& state = cached(studyID);
    const QDateTime instant = now();
    std::vector<double> weights;
    weights.reserve(candidates.size());
    double sum = 0;
    for (const Candidate& candidate : candidates) {
        const auto found = state.positions.constFind(candidate.key);
        double weight = 5;
        if (found != state.positions.cend()) {
            weight = double(6 - found->box);
            if (found->lastSeen && secondsBetween(*found->lastSeen, instant) < recentSeconds)
                weight /= 2;
        }
        weights.push_back(weight);
        sum += weight;
    }
    // Boxes read from a file are not limited to topBox: a box of 6 weighs 0 and a higher one less
    // than 0, so the sum can leave nothing to draw from.
    if (!(sum > 0))
        return candidates.front().move;
    const double draw = random_->bounded(sum);
    double running = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        running += weights[i];
        if (running > draw)
            return candidates[i].move;
    }
    // Reached only when the draw is not below the full sum.
    return candidates.back().move;
}

QByteArray RepertoirePerformance::encode(const StudyDrillState& state) {
    // Written by hand: a study of ten thousand positions is rewritten on every
    // answer, and building the document object first costs several times more.
    // The map gives the keys sorted; each object's members are in key order.
    QByteArray out;
    // Room reserved up front to limit regrowth: 100 positions reserve 100 * 240 + 64 = 24064
    // bytes.
    out.reserve(qsizetype(state.positions.size()) * 240 + 64);
    out.append("{\n    \"positions\": {");
    bool first = true;
    for (auto it = state.positions.cbegin(); it != state.positions.cend(); ++it) {
        const PositionStats& stats = it.value();
        out.append(first ? "\n        " : ",\n        ");
        first = false;
        json::appendString(out, it.key());
        out.append(": {\n            \"box\": ");
        json::appendInteger(out, stats.box);
        out.append(",\n            \"cycleCounter\": ");
        json::appendInteger(out, stats.cycleCounter);
        out.append(",\n            \"hits\": ");
        json::appendInteger(out, stats.hits);
        if (stats.lastSeen) {
            out.append(",\n            \"lastSeen\": ");
            json::appendNumber(out, json::secondsSinceReferenceDate(*stats.lastSeen));
        }
        out.append(",\n            \"misses\": ");
        json::appendInteger(out, stats.misses);
        out.append("\n        }");
    }
    // Without positions `first` is still true, and the brace closes on the same line as an empty
    // object.
    out.append(first ? "}" : "\n    }");
    out.append(",\n    \"version\": ");
    json::appendInteger(out, state.version);
    out.append("\n}\n");
    return out;
}

// All or nothing: one entry that does not decode refuses the whole file, and load() then goes on
// to its fallbacks. The version must be present but is only carried over, not compared.
std::optional<StudyDrillState> RepertoirePerformance::decode(const QByteArray& bytes) {
    const auto top = jsonObject(bytes);
    if (!top)
        return std::nullopt;
    const QJsonValue positions = top->value(positionsKey);
    const auto version = json::requiredInt64(*top, versionKey);
    if (!positions.isObject() || !version)
        return std::nullopt;
    StudyDrillState state;
    state.version = *version;
    const QJsonObject members = positions.toObject();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        auto stats = decodeStats(it.value());
        if (!stats)
            return std::nullopt;
        state.positions.insert(it.key(), *stats);
    }
    return state;
}

// Reads a flat object of position keys and integers. A member "k": 3 becomes a position k with
// cycleCounter 3 and no last answer, so it is not due until it has been answered. A single value
// that is not an integer refuses the file, while an empty object gives an empty state.
std::optional<StudyDrillState> RepertoirePerformance::decodeLegacy(const QByteArray& bytes) {
    const auto top = jsonObject(bytes);
    if (!top)
        return std::nullopt;
    StudyDrillState state;
    for (auto it = top->constBegin(); it != top->constEnd(); ++it) {
        const auto counter = json::integerValue<std::int64_t>(it.value());
        if (!counter)
            return std::nullopt;
        PositionStats stats;
        stats.cycleCounter = *counter;
        state.positions.insert(it.key(), stats);
    }
    return state;
}

} // namespace corvane
