#include "core/gamelibrary/LibraryMaintenance.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/gamelibrary/LibraryFiles.h"
#include "core/gamelibrary/LibraryGameStore.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/gamelibrary/LibrarySavePipeline.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningClassifier.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

bool isBareDay(const QDateTime& date, const QTimeZone& zone) {
    const QTime time = date.toTimeZone(zone).time();
    return time.hour() == 0 && time.minute() == 0 && time.second() == 0 && time.msec() == 0;
}

// Imports store the local midnight of the Date tag; older games the UTC one.
bool isBareDay(const QDateTime& date) {
    return isBareDay(date, QTimeZone::utc()) || isBareDay(date, QTimeZone::systemTimeZone());
}

// A background job's result, back on the UI thread through Qt's own loop, as
// the library's load hands back: never run inline on the worker, whichever
// hook (or none) a caller installed.
template <class Work> void backOnUIThread(Work work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

struct LibraryMaintenance::Reclassification {
    QList<LibraryGame> games;
    qsizetype next = 0;
    int parsed = 0;
    // Found since the last batch reached the library.
    QHash<QUuid, OpeningIdentity> found;
    int updated = 0;
    // The delay waited out, and the table ready: the pass begins once both hold.
    bool delayed = false;
    bool warmedUp = false;
    // A batch is on its way to the library: the next one waits for it.
    bool installing = false;
    bool parsedAll = false;
    bool finished = false;
};

LibraryMaintenance::LibraryMaintenance(LibraryGameStore& games, LibraryFiles& files,
                                       LibrarySavePipeline& saves, QObject* parent)
    : QObject(parent), games_(games), files_(files), saves_(saves) {}

LibraryMaintenance::~LibraryMaintenance() = default;

std::optional<QDateTime> LibraryMaintenance::utcDateFromTags(const GameTags& tags) {
    const QString day = tags.other.value(QStringLiteral("UTCDate"));
    const QString time = tags.other.value(QStringLiteral("UTCTime"));
    if (day.isEmpty() || time.isEmpty() || day == u"?" || time == u"?")
        return std::nullopt;
    // Read apart, so that no local clock change can make the instant invalid.
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy.MM.dd"));
    const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    return QDateTime(date, clock, QTimeZone::utc());
}

bool LibraryMaintenance::shouldReplaceDate(const LibraryGame& game, const QDateTime& date) {
    if (!game.date)
        return true;
    return isBareDay(*game.date) && *game.date != date;
}

// ---- Dates ---------------------------------------------------------------------------

void LibraryMaintenance::backfillDates(QList<LibraryGame>& games, QSet<QUuid>& attemptedIDs,
                                       StartupPasses& outcome) {
    for (qsizetype i = 0; i < games.size(); ++i) {
        const LibraryGame& game = std::as_const(games)[i];
        if (!game.date || !isBareDay(*game.date) || attemptedIDs.contains(game.id()))
            continue;
        attemptedIDs.insert(game.id());
        outcome.datesAttempted = true;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        const auto date = utcDateFromTags(document->tags());
        if (!date || *date == *game.date)
            continue;
        games[i].date = *date;
        outcome.redated.append(i);
    }
}

void LibraryMaintenance::backfillDates() {
    if (games_.games().isEmpty())
        return;
    QList<LibraryGame> games = games_.games();
    StartupPasses outcome;
    backfillDates(games, files_.dateBackfillAttempted(), outcome);
    std::vector<std::pair<qsizetype, LibraryGame>> redated;
    for (const qsizetype i : outcome.redated)
        redated.emplace_back(i, games[i]);
    games_.replaceGamesAt(std::move(redated));
    if (outcome.datesAttempted)
        files_.saveDateBackfillAttempted();
    if (!outcome.redated.isEmpty())
        saves_.scheduleSave();
}

// ---- Analysis keys --------------------------------------------------------------------

void LibraryMaintenance::reconcileAnalysisKeys(QList<LibraryGame>& games,
                                               const std::optional<QString>& loadedSignature,
                                               StartupPasses& outcome) {
    QSet<QString> known;
    for (const LibraryGame& game : games) {
        if (game.analysisCacheKey)
            known.insert(*game.analysisCacheKey);
    }
    const QSet<QString> orphans = AnalysisCache::cachedKeys() - known;
    const QString signature = LibraryFiles::orphanSignature(orphans);
    // Keyed games are looked at again only when the unclaimed results changed.
    const bool recheck = !orphans.isEmpty() && loadedSignature != signature;

    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < games.size(); ++i) {
        const auto& key = std::as_const(games)[i].analysisCacheKey;
        if (!key || (recheck && !AnalysisCache::completionState(*key).complete))
            candidates.append(i);
    }
    if (recheck)
        outcome.orphanSignature = signature;
    if (candidates.isEmpty())
        return;

    QList<std::pair<QUuid, QString>> pairs;
    pairs.reserve(candidates.size());
    for (const qsizetype i : candidates)
        pairs.append({std::as_const(games)[i].id(), std::as_const(games)[i].pgn});
    const QHash<QUuid, QString> matched = LibraryAnalysisStatus::recoverCacheKeys(pairs, orphans);

    for (const qsizetype i : candidates) {
        LibraryGame& game = games[i];
        if (const auto it = matched.constFind(game.id()); it != matched.cend()) {
            outcome.keysChanged = outcome.keysChanged || game.analysisCacheKey != *it;
            game.analysisCacheKey = *it;
            continue;
        }
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        const QString key = AnalysisCache::cacheKey(*document);
        if (game.analysisCacheKey != key) {
            game.analysisCacheKey = key;
            outcome.keysChanged = true;
        }
    }
}

void LibraryMaintenance::reconcileAnalysisKeys() {
    QList<LibraryGame> games = games_.games();
    StartupPasses outcome;
    reconcileAnalysisKeys(games, files_.loadedOrphanSignature(), outcome);
    if (outcome.orphanSignature)
        files_.storeOrphanSignature(*outcome.orphanSignature);
    if (!outcome.keysChanged)
        return;
    games_.setGames(std::move(games));
    saves_.scheduleSave();
}

// ---- Openings --------------------------------------------------------------------------

void LibraryMaintenance::reclassifyOpenings(const QList<LibraryGame>& games) {
    auto pass = std::make_shared<Reclassification>();
    pass->games = games;
    // The opening table and the reader are made ready on first use: off the
    // UI thread, while the pass waits out its delay, not in its first slice.
    const bool needed = std::any_of(games.cbegin(), games.cend(),
                                    [](const LibraryGame& game) { return !game.hasCurrentOpening(); });
    pass->warmedUp = !needed;
    if (needed)
        LibraryQueues::shared().load().post([self = QPointer<LibraryMaintenance>(this), pass] {
            if (const auto document = PGNDocumentImporter::tryParse(QStringLiteral("1. e4 e5 *")))
                OpeningClassifier::classify(*document, ECODatabase::shared());
            backOnUIThread([self, pass] {
                pass->warmedUp = true;
                if (self && pass->delayed)
                    self->continueReclassification(pass);
            });
        });
    // Bound to this object: the pass ends with the library, and never keeps it alive.
    QTimer::singleShot(reclassifyDelay_, this, [this, pass] {
        pass->delayed = true;
        if (pass->warmedUp)
            continueReclassification(pass);
    });
}

void LibraryMaintenance::continueReclassification(std::shared_ptr<Reclassification> pass) {
    while (pass->next < pass->games.size()) {
        // Read only: the list is shared with the library, and a write would copy all of it.
        const LibraryGame& game = std::as_const(pass->games)[pass->next++];
        if (game.hasCurrentOpening())
            continue;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        if (const auto identity = OpeningClassifier::classify(*document, ECODatabase::shared()))
            pass->found.insert(game.id(), *identity);
        if (++pass->parsed % reclassifySliceGames == 0) {
            // What is found so far reaches the library, and then the disk, now
            // and then rather than only at the end: a pass cut short by a
            // quit or a crash keeps it.
            if (!pass->installing && pass->found.size() >= reclassifyBatchGames_)
                applyReclassification(pass);
            emit reclassificationPaused(pass->parsed);
            QTimer::singleShot(reclassifyPause, this, [this, pass] { continueReclassification(pass); });
            return;
        }
    }
    pass->parsedAll = true;
    // The library as the pass began: by now often its last copy.
    LibraryQueues::shared().releaseLater(std::exchange(pass->games, {}));
    finishReclassification(pass);
}

void LibraryMaintenance::finishReclassification(const std::shared_ptr<Reclassification>& pass) {
    if (!pass->parsedAll || pass->installing || pass->finished)
        return;
    if (!pass->found.isEmpty()) {
        applyReclassification(pass);
        if (pass->installing)
            return;
    }
    pass->finished = true;
    emit reclassificationFinished(pass->updated);
}

void LibraryMaintenance::applyReclassification(const std::shared_ptr<Reclassification>& pass) {
    QHash<QUuid, OpeningIdentity> found = std::exchange(pass->found, {});
    std::vector<qsizetype> positions;
    std::vector<OpeningIdentity> openings;
    positions.reserve(std::size_t(found.size()));
    openings.reserve(std::size_t(found.size()));
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        // A game deleted meanwhile stays deleted.
        if (const auto position = games_.positionOf(it.key())) {
            positions.push_back(*position);
            openings.push_back(it.value());
        }
    }
    if (positions.empty())
        return;
    pass->installing = true;
    // The browser shares the list: changing it copies all of it, which for a
    // large library takes longer than a frame. The copy is made and changed
    // off the UI thread, and comes back as one change of the list.
    LibraryQueues::shared().load().post([self = QPointer<LibraryMaintenance>(this), pass,
                                         games = games_.games(), version = games_.gamesVersion(),
                                         positions = std::move(positions), openings = std::move(openings),
                                         found = std::move(found)]() mutable {
        for (std::size_t i = 0; i < positions.size(); ++i)
            games[positions[i]].applyOpening(openings[i]);
        backOnUIThread([self = std::move(self), pass = std::move(pass), games = std::move(games), version,
                        positions = std::move(positions), found = std::move(found)]() mutable {
            if (self)
                self->installReclassification(pass, std::move(games), version, positions, found);
        });
    });
}

void LibraryMaintenance::installReclassification(const std::shared_ptr<Reclassification>& pass,
                                                 QList<LibraryGame> games, qint64 version,
                                                 const std::vector<qsizetype>& positions,
                                                 const QHash<QUuid, OpeningIdentity>& found) {
    pass->installing = false;
    saves_.willChange();
    int count = int(positions.size());
    // The games changed meanwhile: what was found is written into them as they are now.
    if (!games_.installChangedGames(std::move(games), version, positions)) {
        std::vector<std::pair<qsizetype, LibraryGame>> updates;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (const auto position = games_.positionOf(it.key())) {
                LibraryGame game = games_.games()[*position];
                game.applyOpening(it.value());
                updates.emplace_back(*position, std::move(game));
            }
        }
        count = int(updates.size());
        games_.replaceGamesAt(std::move(updates));
    }
    if (count > 0) {
        pass->updated += count;
        saves_.scheduleSave();
        emit reclassificationApplied(count);
    }
    finishReclassification(pass);
}

} // namespace corvane
