#pragma once

#include "core/onlineservices/OnlinePositionGames.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AppState;
class GameDocument;
class LichessService;
class SerialExecutor;

// What a game the explorer lists for a position can become: a game open in
// its own window, or a game of the library. Each failure is one error toast.
// UI thread only; the fetches wait elsewhere.
namespace OnlineExplorerTasks {

// Where the games come from.
struct Services {
    // The PGN text of a listed game, handed to `done` on the UI thread; none when there is none.
    std::function<void(const OnlineGamePGNSource& source, std::function<void(std::optional<QString>)> done)>
        fetchPGN;
    // The explorer's address of a masters game's PGN; none for an id it would refuse.
    std::function<std::optional<QUrl>(const QString& id)> mastersPGNURL;
    // The Lichess site's root address, under which its game pages lie.
    QString siteRoot;
};

// Over the Lichess client, its fetches run on `background`.
Services lichessServices(LichessService& lichess, SerialExecutor& background);

// "Impossible de récupérer cette partie depuis Lichess."
QString failureMessage();

// "Ouvrir cette partie" on a game with a page: opened as a pasted link would be.
void openOnlineGamePage(AppState& appState, const QString& pageURL);
// "Ouvrir cette partie" on a masters game: opened in a new window, its source the explorer's PGN address.
void openOnlineMastersGame(AppState& appState, const Services& services, const OnlineGameHit& hit,
                           const OnlineGamePGNSource& source);
// The listed game read, or none after the failure toast.
void fetchOnlineGameDocument(const Services& services, const OnlineGameHit& hit,
                             const OnlineGamePGNSource& source,
                             std::function<void(std::shared_ptr<GameDocument>)> done);
// "Ajouter à Mes parties": a Lichess game keeps its page as its Site.
void addOnlineGameToLibrary(AppState& appState, const Services& services, const OnlineGamePGNSource& source);

} // namespace OnlineExplorerTasks

} // namespace corvane
