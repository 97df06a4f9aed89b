#pragma once

#include "core/library/LibraryGame.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

struct GameTags;
class LibraryFiles;
class LibraryGameStore;
class LibrarySavePipeline;

// The passes that bring stored games up to date with what the program knows
// now: exact start times of date-only games, analysis keys, and the opening
// classification. The first two run once at start-up; the last runs quietly
// in slices on the UI thread after loading.
class LibraryMaintenance final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds defaultReclassifyDelay{1500};
    static constexpr int reclassifySliceGames = 50;
    static constexpr std::chrono::milliseconds reclassifyPause{16};
    // The pass hands what it found to the library, which saves it, once this
    // many games are waiting, at the end of a slice.
    static constexpr int defaultReclassifyBatchGames = 5000;

    LibraryMaintenance(LibraryGameStore& games, LibraryFiles& files, LibrarySavePipeline& saves,
                       QObject* parent = nullptr);
    ~LibraryMaintenance() override;

    // Gives games dated on a bare day the start time of their UTC tags; each game is examined once.
    void backfillDates();
    // Gives keyless games (and, when the unclaimed results changed since the
    // last launch, games without a complete result) the key of an unclaimed
    // result of the same main line, else the key derived from their PGN.
    void reconcileAnalysisKeys();
    // Starts the opening pass over a snapshot of games, after the delay.
    void reclassifyOpenings(const QList<LibraryGame>& games);
    void setReclassifyDelay(std::chrono::milliseconds delay) { reclassifyDelay_ = delay; }
    void setReclassifyBatchGames(int games) { reclassifyBatchGames_ = games; }

    // The two start-up passes over a list of games rather than the store's,
    // touching no shared state, so they may run off the UI thread.
    struct StartupPasses {
        // The dates of these games changed.
        QList<qsizetype> redated;
        // Some game was examined for a date: the attempted ids are to be written.
        bool datesAttempted = false;
        bool keysChanged = false;
        // The unclaimed results changed since the signature read at start-up.
        std::optional<QString> orphanSignature;
    };
    static void backfillDates(QList<LibraryGame>& games, QSet<QUuid>& attemptedIDs, StartupPasses& outcome);
    static void reconcileAnalysisKeys(QList<LibraryGame>& games,
                                      const std::optional<QString>& loadedSignature, StartupPasses& outcome);

    // "UTCDate" and "UTCTime" read as one UTC instant; none when either is missing, empty, "?" or malformed.
    static std::optional<QDateTime> utcDateFromTags(const GameTags& tags);
    // A stored time of day stays; a bare day gives way to a different date.
    static bool shouldReplaceDate(const LibraryGame& game, const QDateTime& date);

  signals:
    void reclassificationPaused(int parsedGames);
    // A batch of the pass's games reached the library.
    void reclassificationApplied(int updatedGames);
    void reclassificationFinished(int updatedGames);

  private:
    struct Reclassification;

    void continueReclassification(std::shared_ptr<Reclassification> pass);
    // One change and one save for the games found since the last batch.
    void applyReclassification(const std::shared_ptr<Reclassification>& pass);
    void installReclassification(const std::shared_ptr<Reclassification>& pass, QList<LibraryGame> games,
                                 qint64 version, const std::vector<qsizetype>& positions,
                                 const QHash<QUuid, OpeningIdentity>& found);
    // Once every game is parsed and no batch is on its way: the last batch, then the end.
    void finishReclassification(const std::shared_ptr<Reclassification>& pass);

    LibraryGameStore& games_;
    LibraryFiles& files_;
    LibrarySavePipeline& saves_;
    std::chrono::milliseconds reclassifyDelay_ = defaultReclassifyDelay;
    int reclassifyBatchGames_ = defaultReclassifyBatchGames;
};

} // namespace corvane
