#pragma once

#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/library/UnifiedGameItem.h"
#include "core/online/OnlinePlatform.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/studies/StudyFolderFiles.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace corvane {

class OnlineAccountsStore;
class UnifiedGameList;

// What a games browser row says of its analysis. Null sources read as empty.
struct RowAnalysisSources {
    const BatchAnalysisQueue* queue = nullptr;
    const LibraryAnalysisStatus* status = nullptr;
};

// The queue's running or waiting state first; otherwise an online row keeps
// the queue's word and a library row the stored analyses'.
BatchAnalysisQueue::RowState rowAnalysisState(const UnifiedGameItem& item, RowAnalysisSources sources);
// A library row's stored accuracy, else the queue's for the row's source.
std::optional<BatchAnalysisQueue::AccuracyPair> rowAccuracy(const UnifiedGameItem& item,
                                                            RowAnalysisSources sources);
// Online rows from the queue, library rows from the stored analyses only.
std::optional<AnalysisCache::SpecialCounts> rowSpecialCounts(const UnifiedGameItem& item,
                                                             RowAnalysisSources sources);

// The user's own active names on the platform, as stored; none without one.
QStringList ownUsernames(std::optional<OnlinePlatform> platform, const OnlineAccountsStore* accounts);

// What the queue and the stored analyses give the table's stamp.
struct AnalysisCounts {
    qsizetype pending = 0;
    QString firstPendingSource;
    double progress = 0;
    qsizetype completed = 0;
    qsizetype analyzedSources = 0;
    qsizetype analyzedLibraryGames = 0;

    static AnalysisCounts of(RowAnalysisSources sources);
};

// The stamp that makes the table repaint its rows: the queue's counts and
// head, its progress in 5 % steps, the stored analyses' count, the library
// rows' tags and the tags' colours (not their names).
qint64 tableRevision(const AnalysisCounts& counts, const UnifiedGameList& items, const QList<Tag>& tags);

// `tableRevision` with its tag part read once per library revision, list and
// tags change; the counts are cheap and read each time.
class TableRevisionCache {
  public:
    qint64 revision(const AnalysisCounts& counts, qint64 libraryRevision, const UnifiedGameList& items,
                    const QList<Tag>& tags, qint64 tagsChange);

  private:
    struct Key;
    std::shared_ptr<Key> key_;
    size_t tagsHash_ = 0;
};

} // namespace corvane
