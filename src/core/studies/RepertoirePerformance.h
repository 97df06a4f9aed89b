#pragma once

#include "chess/Move.h"
#include "chess/Position.h"
#include "concurrency/Hook.h"
#include "core/util/RandomSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class DelayedJob;
class GameDocument;
class MoveNode;

// How well the user knows one drilled position: a Leitner box from 1 to 5,
// raised by a hit and sent back to 1 by a miss.
struct PositionStats {
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    std::int64_t box = 1;
    std::optional<QDateTime> lastSeen{};
    // Carried over from the older file form; nothing reads or changes it since.
    std::int64_t cycleCounter = 0;

    friend bool operator==(const PositionStats&, const PositionStats&) = default;
};

// The drilled positions of one study, by drill key.
struct StudyDrillState {
    static constexpr std::int64_t currentVersion = 2;

    QMap<QString, PositionStats> positions;
    std::int64_t version = currentVersion;

    friend bool operator==(const StudyDrillState&, const StudyDrillState&) = default;
};

// The drill states of the studies, one JSON file per study in one folder
// ("Studies/.drill-state" below the storage root), kept in memory after their
// first read. The studies and the exercises share the one instance, so their
// states lie side by side, told apart by id. Main thread only; file reads are
// synchronous, writes too unless a save delay is set, and a failed write is
// silent: the memory keeps the state either way.
class RepertoirePerformance : public QObject {
    Q_OBJECT
  public:
    using Clock = std::function<QDateTime()>;

    enum class MasteryState { nonVue, aConsolider, solide };
    struct Mastery {
        MasteryState state = MasteryState::nonVue;
        bool due = false;
        friend bool operator==(const Mastery&, const Mastery&) = default;
    };

    // A reply the follower may play, with the drill key of the position it is asked in.
    struct Candidate {
        chess::Move move;
        QString key;
    };

    // Files go to `stateRoot`, which is not created. Without a clock the
    // system's time is used, without a source the system's generator.
    explicit RepertoirePerformance(QString stateRoot, Clock clock = {},
                                   std::unique_ptr<RandomSource> random = nullptr);
    virtual ~RepertoirePerformance();
    RepertoirePerformance(const RepertoirePerformance&) = delete;
    RepertoirePerformance& operator=(const RepertoirePerformance&) = delete;

    // The application's instance while it is installed, else one made on first
    // use on the default root.
    static RepertoirePerformance& shared();
    static void installShared(RepertoirePerformance* instance);
    // The application's data folder, installed at launch before anything
    // reaches `shared`: the default root is computed once.
    static Hook<QString()>& storageRoot();
    // "Studies/.drill-state" below the storage root, or below
    // "<temporary folder>/corvane-core" without one; made when it can be.
    static QString defaultStateRoot();

    // Placement, side to move and castling rights of the position's FEN: the
    // same position reached by other moves or at another move number shares it.
    static QString positionKey(const chess::Position& position);

    const QString& stateRoot() const { return stateRoot_; }

    // With a delay, changes are written that long after the first unsaved one,
    // on the main thread through the installed poster, so an answer costs no
    // file write; `flush` and the destructor write what is still pending.
    // Zero, the default, writes each change at once.
    void setSaveDelay(std::chrono::milliseconds delay) { saveDelay_ = delay; }
    void flush();
    bool hasUnsavedChanges() const { return !unsaved_.isEmpty(); }
    // "<root>/<UPPER-CASE ID>.json".
    QString filePath(const QUuid& studyID) const;

    // Read once, then kept. A missing or unreadable file reads as empty and
    // writes nothing; the older form is converted and rewritten at once; a
    // damaged file is copied aside once and reads as empty.
    // Virtual so that a test can count the reads.
    virtual StudyDrillState drillState(const QUuid& studyID);
    // Reads the states of these studies not yet in memory, as `drillState`
    // would, with one listing of the folder: a study without a file costs no open.
    void preload(const QList<QUuid>& studyIDs);
    void save(const StudyDrillState& state, const QUuid& studyID);
    // Load, change, keep and rewrite the study's whole file.
    void update(const QUuid& studyID, const std::function<void(StudyDrillState&)>& change);
    void updatePosition(const QString& key, const QUuid& studyID,
                        const std::function<void(StudyDrillState&, const QString&)>& change);

    // A full hit raises the box (to 5 at most), a soft hit keeps it, a miss
    // sends it back to 1; each dates the position now.
    void recordHit(const QString& key, const QUuid& studyID);
    void recordSoftHit(const QString& key, const QUuid& studyID);
    void recordMiss(const QString& key, const QUuid& studyID);

    void deleteState(const QUuid& studyID);
    // Carries the state over to the new id, replacing its state; nothing when
    // the old id has neither a state in memory nor a file.
    void moveState(const QUuid& oldID, const QUuid& newID);

    // Review interval of a box, in seconds.
    static double interval(std::int64_t box);
    // Seen, and at least its box's interval ago.
    static bool isDue(const PositionStats& stats, const QDateTime& instant);
    QSet<QString> dueKeys(const QUuid& studyID, const QDateTime& instant);
    int dueCount(const QUuid& studyID, const QDateTime& instant);
    Mastery mastery(const QString& key, const QUuid& studyID, const QDateTime& instant);

    // The instant the statistics date things with: the injected clock's, else the system's.
    QDateTime now() const;
    // The injected source of chance, shared by every random choice over these statistics.
    RandomSource& randomSource() { return *random_; }

    // A candidate drawn with weight 6 − box (halved when seen in the last
    // 30 s): the less known a position, the more often it comes back.
    std::optional<chess::Move> weightedPick(const std::vector<Candidate>& candidates, const QUuid& studyID);

    // A first move of a study and how well its subtree is known.
    struct BranchSummary {
        QString label; // the move's SAN, "?" without one
        double masteryPercent = 0.0;
        QUuid rootNodeID;
        friend bool operator==(const BranchSummary&, const BranchSummary&) = default;
    };
    // A position to drill first.
    struct PositionSummary {
        QString pathSAN;
        std::int64_t hits = 0;
        std::int64_t misses = 0;
        std::int64_t box = 1;
        friend bool operator==(const PositionSummary&, const PositionSummary&) = default;
    };
    // What the statistics sheet of a study shows.
    struct StudyStats {
        // Hits of all attempts over the tree, in percent; 0 without attempts.
        double masteryPercent = 0.0;
        // Always 0: the drill state does not keep where an attempt came from.
        std::int64_t movesFromGames = 0;
        // Hits and misses over the tree, from training and games alike.
        std::int64_t movesFromDrills = 0;
        // At most 4, weakest first.
        std::vector<BranchSummary> weakBranches;
        // At most 5, most often missed first; positions of at least 3 attempts.
        std::vector<PositionSummary> priorityPositions;
        // Positions last recorded on each of the last seven days, today last.
        std::vector<int> recentActivity = std::vector<int>(7, 0);
        friend bool operator==(const StudyStats&, const StudyStats&) = default;
    };

    // Reads the study's drill state and tree; changes neither. A position
    // reached at several nodes counts at each in the totals, once in the list.
    StudyStats stats(const QUuid& studyID, const GameDocument& document);
    // Numbered move text from below `root` to `node`: "1. e4 e5 2. Nf3", "3... Nc6 4. Bb5".
    static QString pathSAN(const MoveNode& node, const MoveNode& root);
    // By the local calendar day of each position's last record.
    std::vector<int> recentActivity(const QMap<QString, PositionStats>& positions) const;

    // The state as stored: pretty printed, keys sorted, dates in seconds since 2001.
    static QByteArray encode(const StudyDrillState& state);
    // The current form; nothing when a required member is missing or mistyped.
    static std::optional<StudyDrillState> decode(const QByteArray& bytes);
    // The older form, an object of integers, converted.
    static std::optional<StudyDrillState> decodeLegacy(const QByteArray& bytes);

  signals:
    // A study's drill state changed in memory: an answer was recorded, or the
    // state was moved or deleted. Screens that count drills follow it.
    void stateChanged(const QUuid& studyID);

  private:
    StudyDrillState& cached(const QUuid& studyID);
    StudyDrillState load(const QUuid& studyID);
    void setAside(const QString& path, const QByteArray& bytes) const;
    void record(const QString& key, const QUuid& studyID, const std::function<void(PositionStats&)>& change);

    QString stateRoot_;
    Clock clock_;
    std::unique_ptr<RandomSource> random_;
    void scheduleSave(const QUuid& studyID);

    QHash<QUuid, StudyDrillState> cache_;
    std::chrono::milliseconds saveDelay_{0};
    QSet<QUuid> unsaved_;
    std::shared_ptr<DelayedJob> pendingSave_;
    // Tells a posted save whether this object still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace corvane
