/*
 * Reads stored analyses from the cache folder and sums them into an AnnotationPass: counts of move
 * classifications by colour, and opening metrics by cache key and colour. buildAnnotationPass
 * turns games and rows into jobs, readContribution answers each job from a memo or by decoding the
 * file, and merge adds the outcome to the pass. accumulateCachedAnalysis takes the same path for a
 * single key. A file that is missing, unreadable or known to be incomplete adds nothing. The memo
 * is shared by all callers and guarded by a mutex.
 */
#include "core/statistics/DashboardStats.h"

#include "core/analysis/CachedAnalysis.h"

#include <QFile>
#include <QHash>

#include <array>
#include <mutex>

#include <sys/stat.h>

namespace corvane::DashboardStats {

namespace {

constexpr int openingWindowPlies = 24;

// What one stored analysis adds to the pass.
struct Contribution {
    // Indexed by the numeric value of the classification, while merge turns index i back into
    // allCases[i]; allCases must therefore list the values in numeric order from 0.
    std::array<qint64, MoveClassificationInfo::allCases.size()> white{};
    std::array<qint64, MoveClassificationInfo::allCases.size()> black{};
    QHash<Color, OpeningMetrics> metrics;
};

struct Job {
    QString key;
    QSet<Color> colors;
    // Used only when the stored record has no starting position of its own.
    DocumentPly::Origin origin;
};

// Only names the analysis cache gives its files: anything else could leave the folder.
bool isCacheKey(const QString& key) {
    // Exactly 32 lowercase hexadecimal digits pass, so slashes, dots and capital letters are all
    // refused before the key becomes part of a path.
    if (key.size() != 32)
        return false;
    for (const QChar c : key)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

struct Stamp {
    // No real file has size -1, so a default stamp matches none.
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const Stamp&) const = default;
};

// What each file gave, for the colours and start it was read with: a report
// reads the same unchanged files again each time the dashboard recomputes.
struct Memo {
    struct Entry {
        Stamp stamp;
        QSet<Color> colors;
        DocumentPly::Origin origin;
        // Empty when the file could not be used; that outcome is remembered too, so a bad file is
        // not parsed again until its stamp, colours or origin differ.
        std::optional<Contribution> contribution;
    };
    std::mutex lock;
    QHash<QString, Entry> entries;
};

Memo& memo() {
    static Memo instance;
    return instance;
}

std::optional<Contribution> decode(const QString& path, const Job& job);

std::optional<Contribution> readContribution(const QString& folder, const Job& job) {
    if (job.colors.isEmpty() || folder.isEmpty() || !isCacheKey(job.key))
        return std::nullopt;
    const QString path = folder + u'/' + job.key + QStringLiteral(".json");
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Taken before the file is read: if it is rewritten during decoding, the entry keeps the older
    // stamp and the next call reads again. The time is in nanoseconds, so 5 s and 20 ns give
    // 5000000020.
    const Stamp stamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    const QString memoKey = path;
    {
        // The lock covers only the lookup and is released before decoding, so a slow file does not
        // hold up other threads. Two of them may then decode the same file, and the later insert
        // replaces the earlier one.
        std::lock_guard guard(memo().lock);
        const auto it = memo().entries.constFind(memoKey);
        if (it != memo().entries.constEnd() && it->stamp == stamp && it->colors == job.colors &&
            it->origin == job.origin)
            return it->contribution;
    }
    std::optional<Contribution> contribution = decode(path, job);
    std::lock_guard guard(memo().lock);
    // The path alone is the key, so asking for the same file with other colours misses and
    // overwrites this entry.
    memo().entries.insert(memoKey, {stamp, job.colors, job.origin, contribution});
    return contribution;
}

std::optional<Contribution> decode(const QString& path, const Job& job) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<CachedAnalysis> record = CachedAnalysis::fromJson(file.readAll());
    if (!record)
        return std::nullopt;
    // Only a record that states its expected move count can be rejected as incomplete; one without
    // it is accepted as it is.
    if (record->expectedMoveCount && !record->isComplete())
        return std::nullopt;
    const DocumentPly::Origin origin = record->startingFEN ? record->origin() : job.origin;

    struct Side {
        double loss = 0;
        std::optional<int> theoryExit;
        std::optional<std::pair<int, MoveClassification>> firstError;
    };
    Side sides[2];
    Contribution contribution;
    record->forEachMove(origin, [&](int ply, chess::Color mover, const CachedAnalysis::CachedEntry& entry) {
        if (!job.colors.contains(mover))
            return;
        // Counted for the whole game, ahead of the opening cut-off below.
        const MoveClassification c = entry.annotation.classification;
        (mover == Color::white ? contribution.white : contribution.black)[size_t(c)] += 1;
        Side& side = sides[chess::index(mover)];
        // Keeps the lowest ply outside book, so the result does not depend on the order of the
        // calls; it may lie beyond the opening window.
        if (c != MoveClassification::book && (!side.theoryExit || ply < *side.theoryExit))
            side.theoryExit = ply;
        // Ply 24 still counts towards the loss and the first mistake, ply 25 does not.
        if (ply > openingWindowPlies)
            return;
        // A signed sum: going from 55 to 50 adds 5, and a move that raises the percentage takes
        // some off.
        side.loss += entry.annotation.winPercentBefore - entry.annotation.winPercentAfter;
        if (isOpeningMistake(c) && (!side.firstError || ply < side.firstError->first))
            side.firstError = std::pair(ply, c);
    });
    // Each requested colour gets metrics even if it made no move: a loss of 0 and no plies.
    for (const Color color : job.colors) {
        const Side& side = sides[chess::index(color)];
        OpeningMetrics metrics;
        metrics.openingEPLoss = side.loss;
        metrics.theoryExitPly = side.theoryExit;
        if (side.firstError) {
            metrics.firstMistakePly = side.firstError->first;
            metrics.firstMistakeClassification = side.firstError->second;
        }
        contribution.metrics.insert(color, metrics);
    }
    return contribution;
}

void merge(const QString& key, const Contribution& contribution, AnnotationPass& pass) {
    for (size_t i = 0; i < MoveClassificationInfo::allCases.size(); ++i) {
        // Zero counts are skipped, so they create no entry in the distribution.
        if (contribution.white[i])
            pass.distribution.white[MoveClassificationInfo::allCases[i]] += contribution.white[i];
        if (contribution.black[i])
            pass.distribution.black[MoveClassificationInfo::allCases[i]] += contribution.black[i];
    }
    QHash<Color, OpeningMetrics>& metrics = pass.metricsByKey[key];
    for (auto it = contribution.metrics.constBegin(); it != contribution.metrics.constEnd(); ++it)
        metrics.insert(it.key(), it.value());
}

QString cacheFolder() {
    return analysisCacheDirectory().callOr(QString());
}

} // namespace

void accumulateCachedAnalysis(const QString& cacheKey, QSet<Color> colors,
                              const DocumentPly::Origin& defaultOrigin, AnnotationPass& pass) {
    if (const auto contribution =
            readContribution(cacheFolder(), Job{cacheKey, std::move(colors), defaultOrigin}))
        merge(cacheKey, *contribution, pass);
}

AnnotationPass buildAnnotationPass(const QList<LibraryGame>& games, const QList<AnalyzedGameRow>& rows,
                                   const std::vector<UserGameMeta>& metas, bool countsBothColors) {
    QHash<QUuid, QSet<Color>> colorsByGame;
    // QHash has no dependable iteration order, so this keeps the games in the order they first
    // appear in metas.
    std::vector<QUuid> order;
    for (const UserGameMeta& meta : metas) {
        auto it = colorsByGame.find(meta.gameID);
        if (it == colorsByGame.end()) {
            it = colorsByGame.insert(meta.gameID, {});
            order.push_back(meta.gameID);
        }
        // A game listed once for each colour ends up as one job with both colours, so its file is
        // read and counted once.
        it->insert(meta.userColor);
    }
    QHash<QUuid, const LibraryGame*> gamesByID;
    gamesByID.reserve(games.size());
    // The pointers refer to elements of games, which must stay unchanged while the jobs are built.
    for (const LibraryGame& game : games)
        gamesByID.insert(game.id(), &game);

    std::vector<Job> jobs;
    QSet<QString> keysRead;
    for (const QUuid& id : order) {
        const LibraryGame* game = gamesByID.value(id);
        if (!game || !game->analysisCacheKey)
            continue;
        keysRead.insert(*game->analysisCacheKey);
        jobs.push_back({*game->analysisCacheKey, colorsByGame.value(id), DocumentPly::origin(game->pgn)});
    }
    if (countsBothColors)
        for (const AnalyzedGameRow& row : rows)
            if (!keysRead.contains(row.cacheKey))
                jobs.push_back({row.cacheKey, {Color::white, Color::black}, DocumentPly::Origin::standard()});

    // Read in job order so that a key read twice keeps its later metrics; the
    // caller already runs this off the UI thread.
    const QString folder = cacheFolder();
    // Runs parallel to jobs: results[i] belongs to jobs[i], and stays empty when nothing could be
    // read.
    std::vector<std::optional<Contribution>> results(jobs.size());
    if (!folder.isEmpty())
        for (size_t i = 0; i < jobs.size(); ++i)
            results[i] = readContribution(folder, jobs[i]);
    AnnotationPass pass;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (results[i])
            merge(jobs[i].key, *results[i], pass);
    return pass;
}

} // namespace corvane::DashboardStats
