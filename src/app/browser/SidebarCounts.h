#pragma once

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/frame/BrowserSidebarModel.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"
#include "core/studies/StudyFolderFiles.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

// The library's games per folder, per tag and outside any folder; online
// games never count here.
struct LibrarySidebarCounts {
    QHash<QUuid, qint64> perFolder;
    QHash<QUuid, qint64> perTag;
    qint64 rootCount = 0;
    bool operator==(const LibrarySidebarCounts&) const = default;
};

// One pass over the games, in library order, with no filter applied.
LibrarySidebarCounts countLibraryGames(const QList<LibraryGame>& games);

// Every folder at the top level: the sidebar lists them flat.
std::vector<BrowserSidebarInputs::FolderItem> folderItems(const QList<GameFolder>& folders,
                                                          const QHash<QUuid, qint64>& perFolder);
// A tag without a colour, or with one this version does not know, is gray.
std::vector<BrowserSidebarInputs::TagItem> tagItems(const QList<Tag>& tags,
                                                    const QHash<QUuid, qint64>& perTag);
std::vector<BrowserSidebarInputs::SmartFolderItem> smartFolderItems(const QList<SmartFolder>& views,
                                                                    const QHash<QUuid, qint64>& counts);

// Counts the games of the browser's whole list (library and online, under
// the toolbar's filters and the search) that each saved view accepts. The
// counts are kept in the model under their key, so that an unchanged key
// costs nothing. A large list is counted in slices between frames, the
// previous counts standing until the new ones are whole.
class SmartFolderCounter : public QObject {
    Q_OBJECT
  public:
    struct Inputs {
        UnifiedGameList corpus;
        QList<SmartFolder> views;
        QSet<QUuid> analyzedLocal;
        QSet<QString> analyzedOnline;
        // The own accounts' names, in stored order: part of the key only.
        QStringList playerUsernames;
        // The user's names as the criteria read the player's side.
        QSet<QString> myNames;
    };

    // Up to this many criteria tests a count runs at once.
    static constexpr qint64 defaultImmediateWork = 20000;
    // What one slice may take before it hands the thread back.
    static constexpr qint64 sliceBudgetMs = 3;

    explicit SmartFolderCounter(AllGamesBrowserViewModel& vm, QObject* parent = nullptr);

    // The counts to show now; starts a count when the key moved on.
    QHash<QUuid, qint64> counts(Inputs inputs);
    void setImmediateWork(qint64 tests) { immediateWork_ = tests; }
    // How many counts were started, sliced or not.
    qint64 recounts() const { return recounts_; }
    bool isCounting() const { return running_.has_value(); }
    // The slices run so far and the longest of them, in milliseconds.
    qint64 slices() const { return slices_; }
    double longestSliceMs() const { return longestSliceMs_; }

  signals:
    // Counts finished in slices are in the model.
    void countsChanged();

  private:
    struct Run {
        AllGamesBrowserViewModel::SmartFolderCountsKey key;
        Inputs inputs;
        // The views' criteria with their dates in local time, as games are compared.
        QList<SmartFolderCriteria> localViews;
        std::vector<qint64> counts;
        qsizetype next = 0;
    };

    // Counts rows until the end or, with a budget, until it is spent.
    void advance(Run& run, const QElapsedTimer* budget) const;
    // `notify`: the counts came in later than asked for.
    void finish(Run& run, bool notify);
    void scheduleSlice();
    void slice();

    AllGamesBrowserViewModel& vm_;
    std::optional<Run> running_;
    bool sliceScheduled_ = false;
    qint64 immediateWork_ = defaultImmediateWork;
    qint64 recounts_ = 0;
    qint64 slices_ = 0;
    double longestSliceMs_ = 0;
};

} // namespace corvane
