/*
 * Turns every change that can alter the sidebar into one full rebuild of its inputs. The
 * constructor wires the library, the optional stores, the browser's filters and the smart folder
 * counter to the same refresh, which has no partial path. Each rebuild reads the current state
 * again, so the order in which signals arrive does not matter. Two things keep this affordable:
 * the folder and tag counts are cached against the library's version, and the smart folder work is
 * skipped when there are no smart folders.
 */
#include "app/browser/LibrarySidebarFeed.h"

#include "app/browser/PlaceContents.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/state/AppState.h"
#include "app/state/OpeningDrills.h"

namespace corvane {

LibrarySidebarFeed::LibrarySidebarFeed(AppState& appState, AllGamesBrowserViewModel& vm,
                                       BrowserSidebarView& sidebar, Actions actions, QObject* parent)
    : QObject(parent), appState_(appState), vm_(vm), sidebar_(&sidebar), actions_(std::move(actions)),
      counter_(vm) {
    GameLibrary& library = appState_.gameLibrary();
    connect(&library, &GameLibrary::foldersChanged, this, &LibrarySidebarFeed::refresh);
    connect(&library, &GameLibrary::smartFoldersChanged, this, &LibrarySidebarFeed::refresh);
    // The counts and the merged list are keyed by the content revision, which
    // has already moved when the games' change is told: a save needs no refresh.
    connect(&library, &GameLibrary::gamesChanged, this, &LibrarySidebarFeed::refresh);
    // Each of these stores may be absent. A missing one is skipped here and tested again when the
    // inputs are built, where its part of the sidebar keeps its default value.
    const AppServices& services = appState_.services();
    if (auto* accounts = services.onlineAccounts.data())
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, &LibrarySidebarFeed::refresh);
    if (auto* tags = services.tags.data())
        connect(tags, &TagsStore::tagsChanged, this, &LibrarySidebarFeed::refresh);
    if (auto* status = services.libraryAnalysisStatus.data())
        connect(status, &LibraryAnalysisStatus::analyzedGameIDsChanged, this, &LibrarySidebarFeed::refresh);
    if (auto* queue = services.batchQueue.data()) {
        connect(queue, &BatchAnalysisQueue::statusChanged, this, &LibrarySidebarFeed::refresh);
        connect(queue, &BatchAnalysisQueue::pendingChanged, this, &LibrarySidebarFeed::refresh);
    }
    // What the saved views count is the browser's list under its filters.
    for (auto changed :
         {&AllGamesBrowserViewModel::searchTextChanged, &AllGamesBrowserViewModel::selectedMonthChanged,
          &AllGamesBrowserViewModel::includeTimeClassesChanged,
          &AllGamesBrowserViewModel::showOnlyResultsChanged,
          &AllGamesBrowserViewModel::showOnlyNonImportedChanged,
          &AllGamesBrowserViewModel::showOnlyInAnalysisQueueChanged,
          &AllGamesBrowserViewModel::onlineGamesChanged})
        connect(&vm_, changed, this, &LibrarySidebarFeed::refresh);
    // The rows show whatever counts the counter returns when asked; this signal brings another
    // refresh, which asks again and picks up the changed ones.
    connect(&counter_, &SmartFolderCounter::countsChanged, this, &LibrarySidebarFeed::refresh);
    refresh();
}

// The returned reference is to a member that a later call may overwrite, so copy it to keep it
// across a library change. With counts made at version 7, calls return them as they are until the
// version differs, say 8, and then the games are counted once more. Before the first count the
// stored version is empty, which equals no number, so the first call counts.
const LibrarySidebarCounts& LibrarySidebarFeed::sidebarCounts() {
    const GameLibrary& library = appState_.gameLibrary();
    if (countedAt_ != library.gamesVersion()) {
        libraryCounts_ = countLibraryGames(library.games());
        countedAt_ = library.gamesVersion();
    }
    return libraryCounts_;
}

std::vector<BrowserSidebarInputs::SmartFolderItem> LibrarySidebarFeed::smartFolderRows() {
    const GameLibrary& library = appState_.gameLibrary();
    // Leaving here avoids building the merged list, which nothing else in the sidebar needs.
    if (library.smartFolders().isEmpty())
        return {};
    const AppServices& services = appState_.services();
    const QList<LibraryGame>& games = library.games();
    SmartFolderCounter::Inputs in;
    // The two final flags ask for library games and online games together, whatever place the
    // browser shows, because a smart folder can match both. The source keys take a pass over all
    // games, so they are gathered only when the filter that uses them is on.
    in.corpus =
        vm_.unifiedItems(games, library.gamesVersion(),
                         vm_.showOnlyNonImported() ? librarySourceKeys(games) : QSet<QString>(), true, true);
    in.views = library.smartFolders();
    if (const auto* status = services.libraryAnalysisStatus.data())
        in.analyzedLocal = status->analyzedGameIDs();
    if (const auto* queue = services.batchQueue.data())
        in.analyzedOnline = queue->analyzedSourceIDs();
    if (const auto* accounts = services.onlineAccounts.data())
        in.playerUsernames = accounts->myUsernames();
    in.myNames = library.myNames();
    return smartFolderItems(library.smartFolders(), counter_.counts(std::move(in)));
}

BrowserSidebarInputs LibrarySidebarFeed::inputs() {
    const GameLibrary& library = appState_.gameLibrary();
    BrowserSidebarInputs in;
    const LibrarySidebarCounts& counts = sidebarCounts();
    in.rootCount = counts.rootCount;
    in.folders = folderItems(library.folders(), counts.perFolder);
    if (const auto* tags = appState_.services().tags.data())
        in.tags = tagItems(tags->allTags(), counts.perTag);
    in.smartFolders = smartFolderRows();
    if (const auto* accounts = appState_.services().onlineAccounts.data())
        in.onlineAccountCount = accounts->activeAccounts().size();
    // The callback holds the application state and not this object, so it needs only the state to
    // outlive it. The folder is looked up when the callback runs: a renamed folder gives its new
    // name, and one that is gone falls back to the fixed title.
    in.onTrainFolder = [state = &appState_](const QUuid& id) {
        const std::optional<GameFolder> folder = state->gameLibrary().folderWithID(id);
        OpeningDrills::startFromGames(*state, state->gameLibrary().gamesInFolder(id),
                                      folder ? folder->name : QStringLiteral("Collection"));
    };
    in.onTrainSmartFolder = [state = &appState_](const QUuid& id) {
        OpeningDrills::startForSmartFolder(*state, id);
    };
    // Called last, so the browser can add its callbacks to finished inputs or replace what was set
    // above.
    if (actions_)
        actions_(in);
    return in;
}

void LibrarySidebarFeed::refresh() {
    // The pointer clears itself when the sidebar is destroyed; later signals then do nothing, not
    // even the counting.
    if (sidebar_)
        sidebar_->setInputs(inputs());
}

} // namespace corvane
