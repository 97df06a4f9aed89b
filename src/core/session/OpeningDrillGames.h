#pragma once

#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"
#include "core/library/UnifiedGameItem.h"
#include "core/openings/OpeningDrillBuilder.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace corvane {

class GameDocument;

// The played games an opening drill is built from, read a slice at a time so
// the thread that reads them is never held for long.
class OpeningDrillGames {
  public:
    struct Game {
        QString pgn;
        QString result;
    };

    static constexpr int minimumGames = 2;
    static constexpr int pliesPerGame = 20;
    static constexpr int gamesPerSlice = 25;
    // From this many parsed games on, a move one game alone played is cut.
    static constexpr int pruningThreshold = 50;

    explicit OpeningDrillGames(std::vector<Game> games);

    static std::vector<Game> from(const QList<LibraryGame>& games);
    // Library and online rows alike, through their PGN texts.
    static std::vector<Game> from(const std::vector<UnifiedGameItem>& rows);

    int given() const { return static_cast<int>(games_.size()); }
    int parsed() const { return parsed_; }
    bool atEnd() const { return next_ >= games_.size(); }
    // Parses the next slice; a game that does not parse is passed over.
    void readSlice();
    // The drill's tree, titled and scratch; nothing when no move is shared enough.
    std::unique_ptr<GameDocument> build(const QString& title) const;

    static QString eventOf(const QString& title) { return QStringLiteral("Ouverture · ") + title; }

  private:
    std::vector<Game> games_;
    std::size_t next_ = 0;
    int parsed_ = 0;
    // Games are counted as they are read, so that building is short.
    OpeningDrillBuilder::Counter counter_{pliesPerGame};
};

} // namespace corvane
