#pragma once

#include "core/onlineservices/OnlinePositionGames.h"
#include "core/positions/PositionQuery.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyPositionIndex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

class GameLibrary;
class StudiesStore;

// Where a searched position occurs in a library game.
struct PositionTarget {
    qint64 ply = 0;
    // The variation path; none on the main line.
    std::optional<QString> path;
    // The node at `ply` is the one after the move played from the position;
    // false where the game ends at the position, which is that node itself.
    bool afterMove = true;
    bool operator==(const PositionTarget&) const = default;
};

// A study that reaches the searched position, and where.
struct StudyMatch {
    StudyEntry entry;
    qint64 ply = 0;
    // The variation path; none on the main line.
    std::optional<QString> path;
};

// The games browser's position search in progress.
struct PositionSearchResult {
    PositionQuery query;
    QHash<QUuid, PositionTarget> targets;
    // By title, "Étude 2" before "Étude 10".
    QList<StudyMatch> studies{};
};

// The index's hits of studies still listed, sorted by title.
QList<StudyMatch> studyMatches(const QList<StudyPositionIndex::StudyHit>& hits,
                               const QList<StudyEntry>& entries);

// The library games and studies that reach the position, from their indexes.
// The studies' index is first asked to catch up, in the background.
PositionSearchResult computePositionSearch(const PositionQuery& query, GameLibrary& library,
                                           StudiesStore& studies);

// The position banner's title: "37 parties", then " · 2 études" when a study holds it.
QString positionSearchTitle(qsizetype games, qsizetype studies);
// The banner's warning about a frequent position: the table's cut (its own
// counts, after filters) first, then 200 games found or more; none below.
std::optional<QString> positionSearchHint(qsizetype shown, qsizetype total, qsizetype found);
// The hint, or what the line says without one.
QString positionSearchHintLine(qsizetype shown, qsizetype total, qsizetype found);

// The online games of the searched position, as the panel under the table shows them.
struct PositionOnlineState {
    enum class Kind { idle, loading, ready };
    Kind kind = Kind::idle;
    // With `ready` only.
    OnlinePositionGames outcome;

    static PositionOnlineState idle() { return {}; }
    static PositionOnlineState loading() { return {Kind::loading, {}}; }
    static PositionOnlineState ready(OnlinePositionGames outcome) {
        return {Kind::ready, std::move(outcome)};
    }
    bool operator==(const PositionOnlineState&) const = default;
};

} // namespace corvane
