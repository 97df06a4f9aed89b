#include "app/browser/LibrarySidebarFeed.h"

#include "app/browser/BrowserSidebarView.h"
#include "app/state/AppState.h"
#include "app/state/OpeningDrills.h"

#include <QHash>

namespace corvane {

LibrarySidebarFeed::LibrarySidebarFeed(AppState& appState, BrowserSidebarView& sidebar, QObject* parent)
    : QObject(parent), appState_(appState), sidebar_(&sidebar) {
    GameLibrary& library = appState_.gameLibrary();
    connect(&library, &GameLibrary::foldersChanged, this, &LibrarySidebarFeed::refresh);
    connect(&library, &GameLibrary::smartFoldersChanged, this, &LibrarySidebarFeed::refresh);
    connect(&library, &GameLibrary::gamesChanged, this, &LibrarySidebarFeed::refresh);
    if (auto* accounts = appState_.services().onlineAccounts.data())
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, &LibrarySidebarFeed::refresh);
    if (auto* status = appState_.services().libraryAnalysisStatus.data())
        connect(status, &LibraryAnalysisStatus::analyzedGameIDsChanged, this, &LibrarySidebarFeed::refresh);
    refresh();
}

BrowserSidebarInputs LibrarySidebarFeed::inputs() {
    const GameLibrary& library = appState_.gameLibrary();
    BrowserSidebarInputs in;
    // One pass over the games counts every folder.
    QHash<QUuid, qint64> perFolder;
    for (const LibraryGame& game : library.games()) {
        if (game.folderID)
            ++perFolder[*game.folderID];
        else
            ++in.rootCount;
    }
    for (const GameFolder& folder : library.folders())
        in.folders.push_back({folder.id(), folder.name, folder.parentID, perFolder.value(folder.id())});
    const auto* status = appState_.services().libraryAnalysisStatus.data();
    const QSet<QUuid> analyzed = status ? status->analyzedGameIDs() : QSet<QUuid>();
    for (const SmartFolder& view : library.smartFolders())
        in.smartFolders.push_back(
            {view.id, view.name, qint64(library.gamesMatching(view.criteria, analyzed).size())});
    if (const auto* accounts = appState_.services().onlineAccounts.data())
        in.onlineAccountCount = accounts->activeAccounts().size();
    in.onDropGames = [this](const LibraryGameDragPayload& payload, const std::optional<QUuid>& folderID) {
        fileGames(payload.gameIDs, folderID);
    };
    in.onTrainFolder = [state = &appState_](const QUuid& id) {
        const std::optional<GameFolder> folder = state->gameLibrary().folderWithID(id);
        OpeningDrills::startFromGames(*state, state->gameLibrary().gamesInFolder(id),
                                      folder ? folder->name : QStringLiteral("Collection"));
    };
    in.onTrainSmartFolder = [state = &appState_](const QUuid& id) {
        OpeningDrills::startForSmartFolder(*state, id);
    };
    return in;
}

void LibrarySidebarFeed::refresh() {
    if (sidebar_ && !filing_)
        sidebar_->setInputs(inputs());
}

void LibrarySidebarFeed::fileGames(const QList<QUuid>& gameIDs, const std::optional<QUuid>& folderID) {
    GameLibrary& library = appState_.gameLibrary();
    // Ids from another program are only looked up; a folder gone meanwhile files nothing.
    if (folderID && !library.folderWithID(*folderID))
        return;
    bool changed = false;
    // One refresh for the whole drop rather than one per game.
    filing_ = true;
    for (const QUuid& id : gameIDs) {
        const auto position = library.positionOf(id);
        if (!position)
            continue;
        LibraryGame game = library.games().at(*position);
        if (game.folderID == folderID)
            continue;
        game.folderID = folderID;
        library.replaceGameAt(*position, std::move(game));
        changed = true;
    }
    filing_ = false;
    if (changed) {
        library.scheduleSave();
        refresh();
    }
}

} // namespace corvane
