#include "core/gamelibrary/LibraryMaintenance.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/gamelibrary/LibraryFiles.h"
#include "core/gamelibrary/LibraryGameStore.h"
#include "core/gamelibrary/LibrarySavePipeline.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningClassifier.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QStringList>
#include <QTimeZone>
#include <QTimer>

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

} // namespace

struct LibraryMaintenance::Reclassification {
    QList<LibraryGame> games;
    qsizetype next = 0;
    int parsed = 0;
    QHash<QUuid, OpeningIdentity> found;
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
    for (const qsizetype i : outcome.redated)
        games_.replaceGameAt(i, games[i]);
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
    // Bound to this object: the pass ends with the library, and never keeps it alive.
    QTimer::singleShot(reclassifyDelay_, this, [this, pass] { continueReclassification(pass); });
}

void LibraryMaintenance::continueReclassification(std::shared_ptr<Reclassification> pass) {
    while (pass->next < pass->games.size()) {
        const LibraryGame& game = pass->games[pass->next++];
        if (game.openingClassVersion && *game.openingClassVersion >= LibraryGame::currentOpeningClassVersion)
            continue;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        QStringList sans;
        for (const auto& node : document->mainLine())
            if (const auto san = node->san())
                sans.push_back(*san);
        const auto& other = document->tags().other;
        const auto tag = [&](const QString& name) -> std::optional<QString> {
            const auto it = other.constFind(name);
            return it == other.cend() ? std::nullopt : std::optional<QString>(*it);
        };
        if (const auto identity = OpeningClassifier::classify(
                sans, tag(QStringLiteral("ECO")), tag(QStringLiteral("Opening")), ECODatabase::shared()))
            pass->found.insert(game.id(), *identity);
        if (++pass->parsed % reclassifySliceGames == 0) {
            emit reclassificationPaused(pass->parsed);
            QTimer::singleShot(reclassifyPause, this, [this, pass] { continueReclassification(pass); });
            return;
        }
    }
    finishReclassification(*pass);
}

void LibraryMaintenance::finishReclassification(const Reclassification& pass) {
    int updated = 0;
    for (auto it = pass.found.cbegin(); it != pass.found.cend(); ++it) {
        // A game deleted meanwhile stays deleted.
        const auto position = games_.positionOf(it.key());
        if (!position)
            continue;
        LibraryGame game = games_.games()[*position];
        game.applyOpening(it.value());
        games_.replaceGameAt(*position, std::move(game));
        ++updated;
    }
    if (updated > 0)
        saves_.scheduleSave();
    emit reclassificationFinished(updated);
}

} // namespace corvane
