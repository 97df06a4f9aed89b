// Writes then reads 100,000 evaluations through the SQLite evaluation cache
// and prints both rates, beside SQLite's own rates for the same rows through
// one prepared statement and one transaction (the floor of any cost).
#include "core/evaluation/SQLiteEvaluationCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using namespace corvane;

namespace {

constexpr int count = 100000;

// The index takes the place of the last field, so each evaluation has its own key; the row count
// checked at the end depends on that.
QString keyFor(int i) {
    // Shaped like a real key: placement, side, castling, en passant, clock.
    return QStringLiteral("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - %1").arg(i);
}

CachedEvaluation evaluationFor(int i) {
    CachedEvaluation evaluation;
    evaluation.fenKey = keyFor(i);
    evaluation.depth = 20;
    evaluation.multiPV = 3;
    // The three lines score 35, 25 and 15, best first, and share the same ten moves.
    for (int line = 0; line < 3; ++line) {
        evaluation.lines.push_back(
            CachedLine{double(35 - 10 * line),
                       std::nullopt,
                       {"e1g1", "f8c5", "c2c3", "d7d6", "d2d4", "e5d4", "c3d4", "c5b6", "b1c3", "e8g8"}});
    }
    evaluation.timestamp = CachedEvaluation::now();
    evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
    return evaluation;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Both figures are rows per second; the zeros also serve as the answer when nothing could be read
// back.
struct Rates {
    double write = 0;
    double read = 0;
};

// The same rows written and read back through the C API alone.
Rates rawSQLite(const QString& path, const std::vector<CachedEvaluation>& evaluations) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // With a write-ahead log and NORMAL, a commit appends to the log without forcing it to disk
    // each time.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE positions (fen_key TEXT PRIMARY KEY, depth INTEGER NOT NULL, multi_pv INTEGER "
                 "NOT NULL, payload BLOB NOT NULL, timestamp REAL NOT NULL, engine_version TEXT NOT NULL);",
                 nullptr, nullptr, nullptr);
    std::vector<QByteArray> keys, payloads;
    // Keys and payloads are encoded before the clock starts, so the rates below cover SQLite's
    // work and not the encoding.
    for (const auto& evaluation : evaluations) {
        keys.push_back(evaluation.fenKey.toUtf8());
        payloads.push_back(*evaluation.encode());
    }
    const QByteArray version = CachedEvaluation::currentEngineVersion.toUtf8();
    Rates rates;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO positions VALUES (?, ?, ?, ?, ?, ?);", -1, &insert, nullptr);
    auto start = std::chrono::steady_clock::now();
    // Without an explicit transaction each insert would commit on its own, and the cost of the
    // commits would swamp that of the rows.
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the
        // bytes, and that copy is part of the measured time.
        sqlite3_bind_text(insert, 1, keys[i].constData(), int(keys[i].size()), SQLITE_TRANSIENT);
        // Depth 20 and 3 lines, the same values evaluationFor gives.
        sqlite3_bind_int(insert, 2, 20);
        sqlite3_bind_int(insert, 3, 3);
        sqlite3_bind_blob(insert, 4, payloads[i].constData(), int(payloads[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, 1000.0);
        sqlite3_bind_text(insert, 6, version.constData(), int(version.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before it can be bound and run again.
        sqlite3_reset(insert);
    }
    // The commit falls inside the timed span, since the rows are not durable in the database
    // before it.
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    rates.write = double(keys.size()) / seconds(std::chrono::steady_clock::now() - start);
    sqlite3_finalize(insert);

    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT payload FROM positions WHERE fen_key = ? AND depth >= ? LIMIT 1;", -1,
                       &select, nullptr);
    std::size_t bytes = 0;
    start = std::chrono::steady_clock::now();
    for (const QByteArray& key : keys) {
        sqlite3_bind_text(select, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        // Asks for depth 18 or more, which the rows of depth 20 satisfy, as the lookups through
        // the cache do.
        sqlite3_bind_int(select, 2, 18);
        // Asking for the payload's length makes the row's content count, and the sum shows
        // afterwards that something was read.
        if (sqlite3_step(select) == SQLITE_ROW)
            bytes += std::size_t(sqlite3_column_bytes(select, 0));
        sqlite3_reset(select);
    }
    rates.read = double(keys.size()) / seconds(std::chrono::steady_clock::now() - start);
    sqlite3_finalize(select);
    sqlite3_close(db);
    // If no payload came back the rates mean nothing, so zeros are returned instead.
    return bytes > 0 ? rates : Rates{};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    SQLiteEvaluationCache cache(QDir(dir.path()).filePath(SQLiteEvaluationCache::fileName));
    // get() waits for the cache's answer, so nothing is stored before it is known to be open.
    if (!cache.isOpen().get()) {
        std::fprintf(stderr, "the cache did not open\n");
        return 1;
    }
    std::vector<CachedEvaluation> evaluations;
    evaluations.reserve(count);
    for (int i = 0; i < count; ++i)
        evaluations.push_back(evaluationFor(i));

    auto start = std::chrono::steady_clock::now();
    std::vector<std::future<void>> writes;
    writes.reserve(count);
    // All stores are requested before the first is waited for, so this measures throughput with
    // many writes pending, not the round trip of a single one.
    for (const auto& evaluation : evaluations)
        writes.push_back(cache.store(evaluation));
    // Waiting for every future puts the completion of the writes inside the timed span; get() also
    // rethrows an exception stored in the future.
    for (auto& write : writes)
        write.get();
    const double writeSeconds = seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    std::vector<std::future<std::optional<CachedEvaluation>>> reads;
    reads.reserve(count);
    // The keys are built again inside the timed span, so their formatting counts toward the read
    // time. Depth 18 is below the stored 20, and the 3 lines match.
    for (int i = 0; i < count; ++i)
        reads.push_back(cache.lookup(keyFor(i), 18, 3));
    int hits = 0;
    // A future gives its value only once, so the hit is counted straight from get(), and the
    // evaluation itself is discarded.
    for (auto& read : reads)
        hits += read.get().has_value() ? 1 : 0;
    const double readSeconds = seconds(std::chrono::steady_clock::now() - start);

    const auto stats = cache.stats().get();
    std::printf("evaluations: %d written, %d rows, %d read back\n", count, stats.positionCount, hits);
    std::printf("write: %.0f evaluations/s (%.2f s)\n", count / writeSeconds, writeSeconds);
    std::printf("read:  %.0f evaluations/s (%.2f s)\n", count / readSeconds, readSeconds);
    // A separate file in the same temporary folder, so both measurements use the same disk without
    // sharing a database.
    const Rates raw = rawSQLite(QDir(dir.path()).filePath(QStringLiteral("raw.sqlite")), evaluations);
    std::printf("SQLite alone: write %.0f rows/s, read %.0f rows/s\n", raw.write, raw.read);
    // The exit code is 0 only if each evaluation was found again, the table holds exactly that
    // many rows and no write failed.
    return hits == count && stats.positionCount == count && cache.writeFailureCount().get() == 0 ? 0 : 1;
}
