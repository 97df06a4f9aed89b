/*
 * Writes a game to a PGN file and files games in the library. writeGame touches the document and
 * the library's copy only once the file is written, and reports each failure it handles through
 * the state's alert. The library functions share one idea of identity, the source key, computed
 * from the document's address or, without one, from its exported text.
 */
#include "app/state/FileCommands.h"

#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNExporter.h"
#include "core/pgn/PGNWriteBack.h"
#include "core/session/GameSession.h"
#include "core/util/ToastSink.h"

#include <QUrl>

namespace corvane {

bool FileCommands::writeGame(AppState& appState, GameDocument& document, const QUrl& url, bool saveAs) {
    PGNSaveOutcome outcome;
    try {
        outcome = saveGameToPGNFile(document, url);
    } catch (const PGNFileError& error) {
        appState.ui().presentError(error.message());
        return false;
    } catch (const PGNDocumentImportError& error) {
        appState.ui().presentError(error.errorDescription());
        return false;
    }
    // The write can also fail without an exception, when the container no longer holds the game.
    // Returning here leaves the document unsaved and still tied to its former file.
    if (outcome == PGNSaveOutcome::gameMissingFromContainer) {
        appState.ui().presentError(QString::fromUtf8(missingGameMessage));
        return false;
    }
    if (saveAs) {
        // Set only after a successful write, so a failed "save as" does not point the document at
        // a file that lacks it.
        document.setFileURL(url);
        // The game now owns the whole new file.
        document.setContainerOrigin(std::nullopt);
    }
    document.markClean();
    // The library's game is the one saved: its copy follows the file, so the
    // file opened again is found filed, not filed a second time.
    GameLibrary& library = appState.gameLibrary();
    // A document without a library ID, or whose game has left the library, skips this step and
    // still counts as saved.
    if (const auto& id = document.libraryGameID())
        if (const auto game = library.game(*id)) {
            const QString text = PGNExporter::exportGame(document);
            if (game->pgn != text)
                library.replacePGN(*id, text);
        }
    return true;
}

// The text is exported only when there is no address. The key of such a game depends on its
// content, so editing the game changes its key.
QString FileCommands::librarySourceKey(const GameDocument& document) {
    const std::optional<QUrl> url = GameLibrary::documentURL(document);
    return LibraryGame::sourceKey(url, url ? QString() : PGNExporter::exportGame(document));
}

bool FileCommands::focusedGameIsInLibrary(AppState& appState) {
    const GameSession* session = appState.sessionsStore().focusedSession();
    return session && appState.gameLibrary().containsSourceKey(librarySourceKey(session->document()));
}

LibraryGame FileCommands::libraryRecordToSave(const GameDocument& document,
                                              const std::optional<QUuid>& folderID, const QDateTime& now) {
    LibraryGame game = GameLibrary::makeLibraryGame(document, now);
    const GameTags& tags = document.tags();
    // PGN writes "?" for an unknown value. For players it becomes an empty string, for the
    // platform no value at all; an empty Site stays an empty string.
    const auto known = [](const QString& name) { return name == u"?" ? QString() : name; };
    game.folderID = folderID;
    game.white = known(tags.white);
    game.black = known(tags.black);
    game.platform = tags.site == u"?" ? std::nullopt : std::optional<QString>(tags.site);
    // Only a Link identifies a saved game: the Site is not used.
    game.url =
        tags.other.contains(QStringLiteral("Link")) ? GameLibrary::documentURL(document) : std::nullopt;
    return game;
}

void FileCommands::saveFocusedGameToLibrary(AppState& appState, const std::optional<QUuid>& folderID) {
    GameSession* session = appState.sessionsStore().focusedSession();
    if (!session)
        return;
    GameLibrary& library = appState.gameLibrary();
    library.addGames({libraryRecordToSave(session->document(), folderID, QDateTime::currentDateTimeUtc())});
    // This name also stands when the folder ID matches none of the library's folders.
    QString destination = QStringLiteral("Mes parties");
    if (folderID) {
        for (const GameFolder& folder : library.folders()) {
            if (folder.id() == *folderID) {
                destination = folder.name;
                break;
            }
        }
    }
    // Also when the library held the game already: the user sees it is there.
    showToast(QStringLiteral("Partie ajoutée à ") + destination, ToastLevel::success,
              QStringLiteral("tray.and.arrow.down.fill"), 3);
}

} // namespace corvane
