#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/online/GameURLResolver.h"
#include "core/online/OnlineGame.h"
#include "core/online/YearMonth.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class LichessService;
class NetworkThread;
class OnlineGameImporter;

// The pieces of a pasted game link, read without any request.
namespace gamelinks {

// The link's path pieces: the text before any "?" then "#", split on "/", empty pieces dropped.
QStringList linkPieces(const QString& text);

// The Chess.com game number: the last piece made of ASCII digits only.
std::optional<QString> chessComGameID(const QString& link);
// "daily" first when a piece is "daily", else "live" first.
QStringList chessComKinds(const QString& link);
// The year and month of a PGN-style date ("2024.05.15").
std::optional<YearMonth> archiveMonth(const QString& date);
// The first game whose address ends in the game number: a longer number that
// merely contains it is another game.
std::optional<QString> pgnOfGame(const std::vector<OnlineGame>& games, const QString& gameID);

// The first 8 characters of the last piece of at least 8 that does not hold
// the site's name; none unless they are 8 ASCII letters or digits.
std::optional<QString> lichessGameID(const QString& link);

// 10 MiB: a pasted address's answer is held whole.
inline constexpr qint64 maxGenericBodyBytes = 10'485'760;
// The text of a PGN answer: status 200, within the cap, UTF-8, holding "[Event" or "1.".
std::optional<QString> acceptedPGN(int status, qint64 expectedLength, bool tooLarge, const QByteArray& body);

} // namespace gamelinks

// Turns a pasted link into the PGN text of its game: Lichess and Chess.com
// links through their clients, any other https address with a plain GET.
// Installed as GameURLResolver's implementation by the application.
class GameLinkResolver {
  public:
    struct Services {
        NetworkThread* network = nullptr;
        OnlineGameImporter* importer = nullptr;
        LichessService* lichess = nullptr;
        std::chrono::milliseconds genericTimeout{30000};
        // However bytes trickle in, a pasted link's download ends past this long.
        std::chrono::milliseconds genericTotalTimeout{60000};
    };
    explicit GameLinkResolver(Services services);
    ~GameLinkResolver();
    GameLinkResolver(const GameLinkResolver&) = delete;
    GameLinkResolver& operator=(const GameLinkResolver&) = delete;

    // Blocking; from a worker thread.
    GameURLResolver::Outcome resolveNow(const QString& text, std::stop_token token = {});
    // On the resolver's own thread; `done` runs on the UI thread.
    void resolve(const QString& text, GameURLResolver::Completion done);

    // Makes GameURLResolver::resolve reach this resolver, until uninstall or destruction.
    void install();
    void uninstall();
    // Stops the resolutions under way and joins. Idempotent.
    void shutdown();

  private:
    GameURLResolver::Outcome resolveGeneric(const QString& text, std::stop_token token);

    Services services_;
    bool installed_ = false;
    SerialExecutor executor_{"game-links"};
};

} // namespace corvane
