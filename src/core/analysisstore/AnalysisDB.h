#pragma once

#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/storage/SQLiteDatabase.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// One row per analysed game in "analyses.sqlite", so that the statistics can
// list and sort analysed games without reading every analysis file. Used from
// the UI thread. Callers never get an error: failures are journalled.
class AnalysisDB final {
  public:
    // Opens "analyses.sqlite" in the data folder on first use.
    static AnalysisDB& shared();
    static QString defaultPath();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(AnalysisDB* instance);

    // Opens or creates the file; a failure leaves the database unavailable for good.
    explicit AnalysisDB(const QString& path);

    bool isOpen() const { return db_.isOpen(); }

    // Inserts the row, or overwrites every column of the row with its key.
    void upsert(const AnalyzedGameRow& row);
    // Newest game first, undated rows last.
    QList<AnalyzedGameRow> fetchAll();
    std::optional<qint64> count();
    bool contains(const QString& cacheKey);
    void remove(const QString& cacheKey);
    // Drops the rows of every other key: those whose result files are gone.
    void keepOnly(const QSet<QString>& cacheKeys);

  private:
    void reportFailure(const char* what);

    SQLiteDatabase db_;
};

} // namespace corvane
