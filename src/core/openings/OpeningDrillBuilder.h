#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;

// Played games merged into one opening tree to train like a study: moves too
// few games share are cut, the most played move leads, and every move says
// how many games reached it and how its side scored.
namespace OpeningDrillBuilder {

struct GameInput {
    QStringList sans;              // from the standard start
    std::optional<QString> result; // "1-0", "0-1", "1/2-1/2", "*"
};

// Nothing when no move is shared by at least `minimumGames` games.
std::unique_ptr<GameDocument> build(const std::vector<GameInput>& games, int maximumPlies, int minimumGames);

// The same, a game at a time: games are counted as they come, and only the
// moves kept become positions when the tree is built.
class Counter {
  public:
    explicit Counter(int maximumPlies);
    ~Counter();
    Counter(Counter&&) noexcept;
    Counter& operator=(Counter&&) noexcept;

    void add(const GameInput& game);
    std::unique_ptr<GameDocument> build(int minimumGames) const;

  private:
    struct Branches;
    std::unique_ptr<Branches> branches_;
    int plies_;
};

} // namespace OpeningDrillBuilder

} // namespace corvane
