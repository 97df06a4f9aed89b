/*
 * Turns library games and saved views into the rows and numbers of the browser's sidebar. The free
 * functions are single passes: one tallies the games, the others pair folders, tags or views with
 * their tallies. The costly part is the per-view count: counts() compares a key with the one
 * stored in the view model, then either counts at once or parks a Run that zero timers carry
 * forward in slices. Both ways go through advance() and end in finish(), which stores result and
 * key together.
 */
#include "app/browser/SidebarCounts.h"

#include "app/browser/PlaceContents.h"
#include "core/library/LibraryQuery.h"
#include "core/studies/TagsStore.h"

#include <QTimer>

namespace corvane {

LibrarySidebarCounts countLibraryGames(const QList<LibraryGame>& games) {
    LibrarySidebarCounts counts;
    for (const LibraryGame& game : games) {
        // A game falls into one folder or into rootCount, but counts under each of its tags: with
        // a folder and two tags it adds 1 to the folder and 1 to both tags, so tag counts can sum
        // to more than the library.
        if (game.folderID)
            ++counts.perFolder[*game.folderID];
        else
            ++counts.rootCount;
        for (const QUuid& tag : game.tagIDs)
            ++counts.perTag[tag];
    }
    return counts;
}

std::vector<BrowserSidebarInputs::FolderItem> folderItems(const QList<GameFolder>& folders,
                                                          const QHash<QUuid, qint64>& perFolder) {
    std::vector<BrowserSidebarInputs::FolderItem> items;
    items.reserve(std::size_t(folders.size()));
    // value() yields 0 for a folder without games, so empty folders still get a row; a tally whose
    // folder is not in the list is dropped.
    for (const GameFolder& folder : folders)
        items.push_back({folder.id(), folder.name, std::nullopt, perFolder.value(folder.id())});
    return items;
}

std::vector<BrowserSidebarInputs::TagItem> tagItems(const QList<Tag>& tags,
                                                    const QHash<QUuid, qint64>& perTag) {
    std::vector<BrowserSidebarInputs::TagItem> items;
    items.reserve(std::size_t(tags.size()));
    for (const Tag& tag : tags) {
        items.push_back({tag.id, tag.name, perTag.value(tag.id), effectiveColor(tag)});
    }
    return items;
}

std::vector<BrowserSidebarInputs::SmartFolderItem> smartFolderItems(const QList<SmartFolder>& views,
                                                                    const QHash<QUuid, qint64>& counts) {
    std::vector<BrowserSidebarInputs::SmartFolderItem> items;
    items.reserve(std::size_t(views.size()));
    for (const SmartFolder& view : views)
        items.push_back({view.id, view.name, counts.value(view.id)});
    return items;
}

SmartFolderCounter::SmartFolderCounter(AllGamesBrowserViewModel& vm, QObject* parent)
    : QObject(parent), vm_(vm) {}

QHash<QUuid, qint64> SmartFolderCounter::counts(Inputs inputs) {
    // The corpus enters the key only through its revision, so the caller must pass the list that
    // belongs to the model's current revision. The fields are copied, as `inputs` is moved into
    // the run further down.
    AllGamesBrowserViewModel::SmartFolderCountsKey key{.corpusRevision = vm_.corpusRevision(),
                                                       .smartFolders = inputs.views,
                                                       .analyzedLocal = inputs.analyzedLocal,
                                                       .analyzedOnline = inputs.analyzedOnline,
                                                       .playerUsernames = inputs.playerUsernames};
    // The browser is back in a state already counted, for instance after a filter was switched on
    // and off. A run still under way is for another key and would overwrite these counts, so it is
    // dropped.
    if (vm_.cachedCountsKey == key) {
        running_.reset();
        return vm_.cachedCounts;
    }
    // The same count is already under way: starting again would throw away its progress at each
    // call.
    if (running_ && running_->key == key)
        return vm_.cachedCounts;
    ++recounts_;
    // Taken before `inputs` is moved. With the default limit, 1000 rows and 20 views make 20000
    // tests and run at once; 1001 rows make 20020 and are sliced.
    const qint64 work = qint64(inputs.corpus.size()) * qint64(inputs.views.size());
    Run run{.key = std::move(key), .inputs = std::move(inputs), .localViews = {}, .counts = {}, .next = 0};
    run.counts.assign(std::size_t(run.inputs.views.size()), 0);
    // localViews stays parallel to inputs.views: index v names the same view in both and in
    // run.counts.
    for (const SmartFolder& view : run.inputs.views) {
        SmartFolderCriteria criteria = view.criteria;
        if (criteria.dateFrom)
            criteria.dateFrom = criteria.dateFrom->toLocalTime();
        if (criteria.dateTo)
            criteria.dateTo = criteria.dateTo->toLocalTime();
        // Texts are compared lower-cased: an already lower-cased text is not copied again.
        if (criteria.searchText)
            criteria.searchText = LibraryQuery::searchNeedle(criteria);
        if (criteria.playerName)
            criteria.playerName = criteria.playerName->toLower();
        if (criteria.opponentContains)
            criteria.opponentContains = criteria.opponentContains->toLower();
        run.localViews.push_back(std::move(criteria));
    }
    // No signal on this path: the caller gets the fresh counts as the return value.
    if (work <= immediateWork_) {
        running_.reset();
        advance(run, nullptr);
        finish(run, false);
        return vm_.cachedCounts;
    }
    // A keystroke never waits for the views: the old counts stand meanwhile.
    running_ = std::move(run);
    // A timer may still be pending from a run just replaced; it then serves the new one, as
    // slice() reads running_ when it fires.
    scheduleSlice();
    return vm_.cachedCounts;
}

// Resumable: run.next is the first row not yet counted and run.counts holds the partial sums, so
// another call carries on from there.
void SmartFolderCounter::advance(Run& run, const QElapsedTimer* budget) const {
    const Inputs& in = run.inputs;
    // What every criteria test would work out again is worked out once per row.
    bool bySearch = false, byTimeClass = false, byDate = false;
    for (const SmartFolder& view : in.views) {
        bySearch = bySearch || !LibraryQuery::searchNeedle(view.criteria).isEmpty();
        byTimeClass = byTimeClass || !view.criteria.timeClasses.isEmpty();
        byDate = byDate || view.criteria.dateFrom || view.criteria.dateTo;
    }
    // The clock is read once per block of rows, not per row.
    constexpr qsizetype block = 64;
    while (run.next < in.corpus.size()) {
        // The last block may be shorter: 150 rows go as 0 to 64, 64 to 128 and 128 to 150, ends
        // excluded.
        const qsizetype end = std::min(run.next + block, in.corpus.size());
        in.corpus.forEachRow(run.next, end, [&](const UnifiedGameList::RowRef& row) {
            const bool analyzed = row.library ? in.analyzedLocal.contains(row.library->id())
                                              : in.analyzedOnline.contains(row.sourceIdentifier);
            LibraryQuery::MatchSubject subject = matchSubjectOf(row, analyzed);
            if (bySearch)
                subject.searchKey = LibraryQuery::searchKey(subject.white, subject.black, subject.ecoCode,
                                                            subject.ecoName, subject.url);
            if (byTimeClass && !subject.timeClass)
                subject.timeClass = LibraryQuery::timeClass(subject.timeControl);
            // Dates are compared by local day, names lower-cased: converted once, not once per view.
            if (byDate && subject.date)
                subject.date = subject.date->toLocalTime();
            subject.white = subject.white.toLower();
            subject.black = subject.black.toLower();
            for (qsizetype v = 0; v < run.localViews.size(); ++v)
                if (LibraryQuery::matches(subject, run.localViews[v], in.myNames))
                    ++run.counts[std::size_t(v)];
        });
        // Moved on before the clock is read, so that no block is counted twice after a pause. At
        // least one block is done per call, so a spent budget cannot stall the count.
        run.next = end;
        if (budget && budget->elapsed() >= sliceBudgetMs)
            return;
    }
}

// Consumes the run, whose key is moved away. The cache is written before the signal, so a slot
// that calls counts() with an unchanged key finds the new numbers.
void SmartFolderCounter::finish(Run& run, bool notify) {
    QHash<QUuid, qint64> counts;
    for (qsizetype v = 0; v < run.inputs.views.size(); ++v)
        counts.insert(run.inputs.views[v].id, run.counts[std::size_t(v)]);
    vm_.cachedCounts = std::move(counts);
    vm_.cachedCountsKey = std::move(run.key);
    if (notify)
        emit countsChanged();
}

void SmartFolderCounter::scheduleSlice() {
    if (std::exchange(sliceScheduled_, true))
        return;
    // A zero timer runs once the pending events, painting included, are served.
    QTimer::singleShot(0, this, [this] {
        // Cleared before slice(), which may schedule the next one; with the flag still set that
        // request would be ignored and the count would stop.
        sliceScheduled_ = false;
        slice();
    });
}

void SmartFolderCounter::slice() {
    // counts() may have dropped the run between the scheduling and the timer.
    if (!running_)
        return;
    QElapsedTimer clock;
    clock.start();
    advance(*running_, &clock);
    ++slices_;
    longestSliceMs_ = std::max(longestSliceMs_, double(clock.nsecsElapsed()) / 1e6);
    if (running_->next < running_->inputs.corpus.size()) {
        scheduleSlice();
        return;
    }
    // The run leaves running_ before finish() emits: a slot then sees isCounting() false, and a
    // count it starts is not wiped out by a later reset.
    Run done = std::move(*running_);
    running_.reset();
    finish(done, true);
}

} // namespace corvane
