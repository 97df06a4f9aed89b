/*
 * Works out a side's clock, whether a king is marked as resigned, and the evaluation bar's value.
 * The functions are independent and keep no state; each ends in a fallback when its preferred
 * source is missing.
 */
#include "core/model/BoardCenterRules.h"

#include "core/model/MoveNode.h"
#include "core/util/TimeControlParser.h"

namespace corvane::BoardCenterRules {

std::optional<double> clockRemaining(const MoveNode& node, bool white,
                                     const std::optional<QString>& timeControl) {
    const chess::Color side = white ? chess::Color::white : chess::Color::black;
    // Holds the parent returned by parent() while `current` points to it; the first node comes by
    // reference and needs no holder.
    MoveNode::Ptr holder;
    for (const MoveNode* current = &node; current; current = holder.get()) {
        // The mover is the side not to move in the position the move reached.
        if (current->clockSecondsRemaining() && current->move() &&
            chess::opposite(current->sideToMove()) == side)
            return current->clockSecondsRemaining();
        holder = current->parent();
    }
    return TimeControlParser::baseSeconds(timeControl);
}

std::optional<chess::Color> resignedSide(GameResult result, bool showsLastMainLineNode, bool highlightsCheck,
                                         const std::optional<QString>& termination,
                                         const std::function<std::optional<double>()>& loserClock) {
    if (result != GameResult::whiteWins && result != GameResult::blackWins)
        return std::nullopt;
    if (!showsLastMainLineNode || highlightsCheck)
        return std::nullopt;
    const chess::Color loser = result == GameResult::whiteWins ? chess::Color::black : chess::Color::white;
    const QString text = termination.value_or(QString()).toLower();
    // Tested before the words below, so a text with both "resign" and "time" counts as a
    // resignation.
    if (text.contains(u"resign") || text.contains(u"abandon"))
        return loser;
    if (text.contains(u"checkmate") || text.contains(u"time") || text.contains(u"forfeit"))
        return std::nullopt;
    // The clock is asked for only when the text decided nothing. Without a callback or a known
    // clock, the loss counts as a resignation.
    const std::optional<double> clock = loserClock ? loserClock() : std::nullopt;
    // A loser with time left gave up; one at zero lost on time.
    if (!clock || *clock > 0)
        return loser;
    return std::nullopt;
}

double whiteWinPercent(std::optional<double> live, bool whiteToMove, const QList<double>& history,
                       qint64 ply) {
    // A live 70 with Black to move is 30 for White.
    if (live)
        return whiteToMove ? *live : 100.0 - *live;
    if (history.isEmpty())
        return 50.0;
    // A ply past the end takes the last entry; a negative one takes the first.
    if (ply >= history.size())
        return history.last();
    return history.at(qMax<qint64>(ply, 0));
}

} // namespace corvane::BoardCenterRules
