#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalyzedGameRow.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// One row per analysed game in "analyses.sqlite", so that the statistics can
// list and sort analysed games without reading every analysis file. The
// connection lives on a thread of its own, so that opening or creating the
// file never holds the caller; each call runs there in turn and, but for
// keepOnly, waits for its answer. Callers never get an error: failures are
// journalled, and the first one of a run is told in an error toast.
class AnalysisDB final {
  public:
    // Opens "analyses.sqlite" in the data folder on first use.
    static AnalysisDB& shared();
    static QString defaultPath();
    // The toast of the first failure.
    static const QString unavailableMessage;
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(AnalysisDB* instance);

    // Starts opening or creating the file and returns at once; a failure
    // leaves the database unavailable for good.
    explicit AnalysisDB(const QString& path);
    // Runs what was queued, then closes.
    ~AnalysisDB();
    AnalysisDB(const AnalysisDB&) = delete;
    AnalysisDB& operator=(const AnalysisDB&) = delete;

    // Waits for the opening.
    bool isOpen() const;

    // Inserts the row, or overwrites every column of the row with its key.
    void upsert(const AnalyzedGameRow& row);
    // Newest game first, undated rows last.
    QList<AnalyzedGameRow> fetchAll();
    std::optional<qint64> count();
    bool contains(const QString& cacheKey);
    void remove(const QString& cacheKey);
    // Drops the rows of every other key: those whose result files are gone.
    // Queued without waiting; every later call sees its outcome.
    void keepOnly(const QSet<QString>& cacheKeys);

  private:
    struct Connection;
    // Runs `work` on the connection's thread and waits for its answer.
    template <class F> auto onConnection(F&& work) const;

    std::unique_ptr<Connection> connection_;
    mutable SerialExecutor thread_;
};

} // namespace corvane
