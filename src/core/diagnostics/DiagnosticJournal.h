#pragma once

#include "concurrency/SerialExecutor.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The process-wide, append-only journal of diagnostic events: one JSON object
// per line in "diag-<session>.jsonl" inside its folder. Recording never blocks
// and never fails for the caller; all file work runs on the journal's own queue.
class DiagnosticJournal final {
  public:
    enum class Role { macApp, coreService, windowsApp };

    enum class Kind {
        applicationStarted,
        applicationStopped,
        applicationError,
        analysisStarted,
        analysisCompleted,
        analysisPartial,
        analysisFailed,
        analysisCancelled,
        queueChanged,
        positionStarted,
        positionProgress,
        positionCompleted,
        positionTimedOut,
        engineStarted,
        engineStopped,
        engineStreamEnded,
        thermalChanged,
        importFailed,
        storageFailed,
        supportExported,
        // Qt's French translations were not found at start-up.
        translationsMissing,
        // A PGN file held more games than are read from one: `completed` of `total` kept.
        importTruncated,
        // A stored value that could not be read was copied aside before being replaced.
        damagedDataSetAside,
        // A PGN file held games read only in part: `completed` of the `total` read.
        importPartial,
        // A data file every install holds was nowhere; noted once per file.
        resourceMissing,
    };

    static QString rawValue(Role role);
    static QString rawValue(Kind kind);
    static std::optional<Role> roleFromRawValue(const QString& raw);
    static std::optional<Kind> kindFromRawValue(const QString& raw);

    struct Metrics {
        std::optional<std::int64_t> depth;
        std::optional<std::int64_t> multiPV;
        std::optional<std::int64_t> elapsedMs;
        std::optional<std::int64_t> total;
        std::optional<std::int64_t> pending;
        std::optional<std::int64_t> completed;
        std::optional<std::int64_t> nodes;
        std::optional<std::int64_t> threads;

        bool operator==(const Metrics&) const = default;
    };

    struct Event {
        std::int64_t timestampMs = 0;
        QUuid session;
        Role role = Role::macApp;
        std::int64_t build = 0;
        Kind kind = Kind::applicationStarted;
        std::optional<QUuid> operation;
        Metrics metrics;

        QJsonObject toJson() const;
        static std::optional<Event> fromJson(const QJsonObject& object);
        bool operator==(const Event&) const = default;
    };

    struct Snapshot {
        std::int64_t schemaVersion = 1;
        std::vector<Event> events;
        std::int64_t writeFailures = 0;
        std::int64_t discardedEntries = 0;

        QJsonObject toJson() const;
        static std::optional<Snapshot> fromJson(const QJsonObject& object);
    };

    static constexpr std::int64_t sharedMaxFileBytes = 262144;
    static constexpr int sharedMaxFiles = 12;

    // The application's journal, else one created on first use that lives for the whole process.
    static DiagnosticJournal& shared();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(DiagnosticJournal* instance);

    // Limits below 1024 bytes or 2 files are raised to them. Touches no file.
    DiagnosticJournal(std::int64_t maxFileBytes, int maxFiles);
    ~DiagnosticJournal();

    DiagnosticJournal(const DiagnosticJournal&) = delete;
    DiagnosticJournal& operator=(const DiagnosticJournal&) = delete;

    // Sets the folder, role and build (negative builds become 0), creates the
    // folder and prunes it. Returns once done.
    void configure(const QString& folder, Role role, std::int64_t build);

    // Returns at once; the event is stamped now and written in queue order.
    void record(Kind kind, std::optional<QUuid> operation = std::nullopt, Metrics metrics = {});

    // Returns once every event recorded before the call is written or dropped.
    void flush();

    // The recent events of the folder, after everything recorded before the call.
    Snapshot snapshot();

    QUuid session() const { return session_; }
    std::int64_t maxFileBytes() const { return maxFileBytes_; }
    int maxFiles() const { return maxFiles_; }
    std::int64_t writeFailures();

    static QString currentFileName(const QUuid& session);
    static QString previousFileName(const QUuid& session);

  private:
    struct JournalFile;

    void append(Kind kind, std::optional<QUuid> operation, const Metrics& metrics, std::int64_t timestampMs);
    std::vector<JournalFile> listJournalFiles() const;
    void prune();
    Snapshot buildSnapshot();

    template <class F> auto runOnQueue(F&& f);

    const QUuid session_;
    const std::int64_t maxFileBytes_;
    const int maxFiles_;
    // Touched only on the queue.
    std::optional<QString> directory_;
    Role role_ = Role::macApp;
    std::int64_t build_ = 0;
    std::int64_t writeFailures_ = 0;
    SerialExecutor queue_{"corvane.diagnostics"};
};

} // namespace corvane
