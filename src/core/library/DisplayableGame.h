#pragma once

#include "core/library/LibraryGame.h"
#include "core/online/OnlineGame.h"
#include "core/online/OnlinePlatform.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

class MoveCountCache;

// What every game table reads of a row, so one table shows library games,
// downloaded games and the browser's mixed rows alike. Read-only, no side
// effects.
class DisplayableGame {
  public:
    virtual ~DisplayableGame() = default;

    // The row's identity wherever a table needs a text key.
    virtual QString idString() const = 0;
    virtual QString white() const = 0;
    virtual QString black() const = 0;
    virtual std::optional<qint64> whiteElo() const = 0;
    virtual std::optional<qint64> blackElo() const = 0;
    // As stored: the row views decide how to show it.
    virtual QString result() const = 0;
    virtual std::optional<QDateTime> date() const = 0;
    virtual std::optional<QString> ecoCode() const = 0;
    virtual std::optional<QString> ecoName() const = 0;
    virtual std::optional<QString> timeControl() const = 0;
    virtual std::optional<OnlinePlatform> onlinePlatform() const = 0;
    virtual QString pgn() const = 0;
    virtual QList<QUuid> sortedTagIDs() const = 0;

    // Full moves of the main line, none without a move; memoised in the
    // process's cache, or in `cache` when given.
    std::optional<qint64> moveCount() const;
    std::optional<qint64> moveCount(MoveCountCache& cache) const;
};

using DisplayableGamePtr = std::shared_ptr<const DisplayableGame>;

// A library game as a row. Keeps its own copy of the record.
class DisplayableLibraryGame final : public DisplayableGame {
  public:
    explicit DisplayableLibraryGame(LibraryGame game);

    const LibraryGame& game() const { return game_; }

    QString idString() const override { return idString_; }
    QString white() const override { return game_.white; }
    QString black() const override { return game_.black; }
    std::optional<qint64> whiteElo() const override { return game_.whiteElo; }
    std::optional<qint64> blackElo() const override { return game_.blackElo; }
    QString result() const override { return game_.result; }
    std::optional<QDateTime> date() const override { return game_.date; }
    std::optional<QString> ecoCode() const override { return game_.ecoCode; }
    std::optional<QString> ecoName() const override { return game_.ecoName; }
    std::optional<QString> timeControl() const override { return game_.timeControl; }
    std::optional<OnlinePlatform> onlinePlatform() const override;
    QString pgn() const override { return game_.pgn; }
    QList<QUuid> sortedTagIDs() const override;

    // A stored platform text read loosely: lower-cased, not trimmed.
    static std::optional<OnlinePlatform> platformOf(const std::optional<QString>& text);
    // Ordered by their upper-case texts, whatever the set's order.
    static QList<QUuid> sortedTagIDs(const QSet<QUuid>& tagIDs);

  private:
    LibraryGame game_;
    // Tables ask for it on every update: formed once.
    QString idString_;
};

// A downloaded game as a row: always its own platform, never tags.
class DisplayableOnlineGame final : public DisplayableGame {
  public:
    explicit DisplayableOnlineGame(OnlineGame game) : game_(std::move(game)) {}

    const OnlineGame& game() const { return game_; }

    QString idString() const override { return game_.id; }
    QString white() const override { return game_.white; }
    QString black() const override { return game_.black; }
    std::optional<qint64> whiteElo() const override;
    std::optional<qint64> blackElo() const override;
    QString result() const override { return game_.result; }
    std::optional<QDateTime> date() const override { return game_.endDate; }
    std::optional<QString> ecoCode() const override { return game_.ecoCode; }
    std::optional<QString> ecoName() const override { return game_.ecoName; }
    std::optional<QString> timeControl() const override { return game_.timeControl; }
    std::optional<OnlinePlatform> onlinePlatform() const override { return game_.platform; }
    QString pgn() const override { return game_.pgn; }
    QList<QUuid> sortedTagIDs() const override { return {}; }

  private:
    OnlineGame game_;
};

// Move counts by row id, each with the length of the PGN it came from, so a
// table asks the counter again only when a game's text changes length. Only
// the length is compared: an edit that keeps it shows the earlier count.
// Entries are replaced, never removed. Safe from any thread.
class MoveCountCache {
  public:
    // The application object installs its own; nullptr goes back to the one made on first use.
    static MoveCountCache& shared();
    static void installShared(MoveCountCache* instance);

    std::optional<qint64> moveCount(const QString& idString, const QString& pgn);
    qsizetype size() const;

    // Full moves from a count of half-moves: none for 0, else (n + 1) / 2.
    static std::optional<qint64> fullMoves(qint64 halfMoves);

  private:
    struct Entry {
        qsizetype characters = 0;
        std::optional<qint64> count;
    };
    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

} // namespace corvane
