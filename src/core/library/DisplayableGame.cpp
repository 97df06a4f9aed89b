/*
 * Backs the table rows that wrap library and online games, and the cache their move counts come
 * from. A row hands its text id and PGN to a MoveCountCache, which answers from its entry while
 * the PGN's length is unchanged and otherwise runs the ply counter. The process-wide cache sits in
 * a single slot, where another instance can be installed.
 */
#include "core/library/DisplayableGame.h"

#include "concurrency/Hook.h"
#include "core/library/PGNMoveCounter.h"
#include "core/util/JsonCoding.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>
#include <vector>

namespace corvane {

namespace {

SharedInstance<MoveCountCache>& sharedSlot() {
    static SharedInstance<MoveCountCache> slot;
    return slot;
}

// User-perceived characters: "\r\n" or a letter with its accents is one.
qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // At the end toNextBoundary() gives -1, which stops the loop; an empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

std::optional<qint64> widened(const std::optional<int>& value) {
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

} // namespace

std::optional<qint64> DisplayableGame::moveCount() const {
    return moveCount(MoveCountCache::shared());
}

std::optional<qint64> DisplayableGame::moveCount(MoveCountCache& cache) const {
    return cache.moveCount(idString(), pgn());
}

// idString_ is formed from game_ because the parameter has been moved from by then, which relies
// on game_ being declared before idString_.
DisplayableLibraryGame::DisplayableLibraryGame(LibraryGame game)
    : game_(std::move(game)), idString_(json::uuidText(game_.id())) {}

std::optional<OnlinePlatform> DisplayableLibraryGame::onlinePlatform() const {
    return platformOf(game_.platform);
}

QList<QUuid> DisplayableLibraryGame::sortedTagIDs() const {
    return sortedTagIDs(game_.tagIDs);
}

std::optional<OnlinePlatform> DisplayableLibraryGame::platformOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // "Lichess" and "Chess.com" are recognised, but " lichess" with its leading space gives none.
    const QString lowered = text->toLower();
    if (lowered == u"chesscom" || lowered == u"chess.com")
        return OnlinePlatform::chesscom;
    if (lowered == u"lichess")
        return OnlinePlatform::lichess;
    return std::nullopt;
}

QList<QUuid> DisplayableLibraryGame::sortedTagIDs(const QSet<QUuid>& tagIDs) {
    // Each text is formed once and kept beside its id, not rebuilt in every comparison.
    std::vector<std::pair<QString, QUuid>> keyed;
    keyed.reserve(size_t(tagIDs.size()));
    for (const QUuid& id : tagIDs)
        keyed.emplace_back(json::uuidText(id), id);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QUuid> sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (const auto& [text, id] : keyed)
        sorted.append(id);
    return sorted;
}

std::optional<qint64> DisplayableOnlineGame::whiteElo() const {
    return widened(game_.whiteElo);
}

std::optional<qint64> DisplayableOnlineGame::blackElo() const {
    return widened(game_.blackElo);
}

MoveCountCache& MoveCountCache::shared() {
    return sharedSlot().getOr([] { return new MoveCountCache; });
}

void MoveCountCache::installShared(MoveCountCache* instance) {
    sharedSlot().install(instance);
}

std::optional<qint64> MoveCountCache::moveCount(const QString& idString, const QString& pgn) {
    // Measured on every call, even when the entry then matches, but outside the lock, so a long
    // PGN does not hold up other threads.
    const qsizetype characters = graphemeCount(pgn);
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.constFind(idString);
        if (found != entries_.constEnd() && found->characters == characters)
            return found->count;
    }
    // Counted outside the lock: two threads may count the same game, to the same result.
    const std::optional<qint64> count = fullMoves(PGNMoveCounter::plyCount(pgn));
    std::lock_guard lock(mutex_);
    // Replaces the entry of a PGN whose length changed. A game without moves is stored too, with
    // an empty count, so it is not parsed again at the same length.
    entries_.insert(idString, Entry{characters, count});
    return count;
}

qsizetype MoveCountCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::optional<qint64> MoveCountCache::fullMoves(qint64 halfMoves) {
    // 1 half-move gives 2 / 2 = 1, 2 give 3 / 2 = 1 and 3 give 4 / 2 = 2; with 0, n is 1 and there
    // is no count.
    const qint64 n = halfMoves + 1;
    if (n < 2)
        return std::nullopt;
    return n / 2;
}

} // namespace corvane
