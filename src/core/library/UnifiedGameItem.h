#pragma once

#include "chess/Position.h"
#include "chess/Square.h"
#include "core/library/DisplayableGame.h"
#include "core/library/LibraryGame.h"
#include "core/online/OnlineGame.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace corvane {

// One row of the games browser: a library game, or a game downloaded for a
// linked account. Everything is read from the payload at each access; the row
// stores nothing else. Its identity is `id`, the library's source key of the
// game's URL and PGN, so a row and the library game made from its game agree.
class UnifiedGameItem final : public DisplayableGame {
  public:
    enum class SourceKind { local, lichess, chesscom };

    static UnifiedGameItem local(LibraryGame game);
    static UnifiedGameItem online(OnlineGame game, QString accountUsername);

    bool isLocal() const { return std::holds_alternative<LibraryGame>(payload_); }
    // The payload of its kind; null for the other kind.
    const LibraryGame* libraryGame() const { return std::get_if<LibraryGame>(&payload_); }
    const OnlineGame* onlineGame() const;
    // The linked account whose archive gave an online row; empty for a library row.
    QString accountUsername() const;

    QString dedupeKey() const;
    QString id() const { return dedupeKey(); }
    // Never a "pgn:" text: the URL, else the library game's UUID or the online id.
    QString sourceIdentifier() const;
    SourceKind sourceKind() const;
    // When the row entered the list: the library's date added, an online game's end.
    std::optional<QDateTime> addedDate() const;
    std::optional<OnlinePlatform> platform() const { return onlinePlatform(); }
    QList<QUuid> tagIDs() const { return sortedTagIDs(); }
    // "Local", "Lichess" or "Chess.com".
    static QString sourceLabel(SourceKind kind);

    // DisplayableGame.
    QString idString() const override { return id(); }
    QString white() const override;
    QString black() const override;
    std::optional<qint64> whiteElo() const override;
    std::optional<qint64> blackElo() const override;
    QString result() const override;
    std::optional<QDateTime> date() const override;
    std::optional<QString> ecoCode() const override;
    std::optional<QString> ecoName() const override;
    std::optional<QString> timeControl() const override;
    std::optional<OnlinePlatform> onlinePlatform() const override;
    QString pgn() const override;
    QList<QUuid> sortedTagIDs() const override;

    // LibraryQuery::SortableRow.
    QString rowID() const { return id(); }

    // Newest `addedDate` first, undated last, ties on `id` ascending.
    static QList<UnifiedGameItem> sortedByRecentlyOpened(const QList<UnifiedGameItem>& rows);

  private:
    struct Online {
        OnlineGame game;
        QString accountUsername;
    };
    explicit UnifiedGameItem(std::variant<LibraryGame, Online> payload) : payload_(std::move(payload)) {}

    std::variant<LibraryGame, Online> payload_;
};

// The browser's preview of the selected row: the final position of the main
// line with its last move, and a caption. Equal when the row ids are.
struct ApercuPartie {
    struct DernierCoup {
        chess::Square from = 0;
        chess::Square to = 0;
        bool operator==(const DernierCoup&) const = default;
    };

    QString id;
    chess::Position position = chess::Position::standard();
    std::optional<DernierCoup> dernierCoup;
    QString libelle;

    // From the row's PGN; a main line that stops on a bad move ends there.
    static ApercuPartie of(const UnifiedGameItem& row);
    static ApercuPartie of(const QString& id, const QString& pgn);

    friend bool operator==(const ApercuPartie& a, const ApercuPartie& b) { return a.id == b.id; }
};

} // namespace corvane
