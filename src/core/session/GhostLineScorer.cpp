/*
 * Gives ghost lines an engine score by searching the position each one ends in. A request plays
 * the SAN moves, looks up the end position by its FEN and, on a miss, parks it in the pending map
 * and returns at once. The main thread starts one search at a time, a reader task drains the
 * engine's updates, and the last one is posted back, cached and followed by the next search.
 */
#include "core/session/GhostLineScorer.h"

#include "chess/San.h"
#include "concurrency/MainThread.h"
#include "core/engine/EngineDriver.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace corvane {

GhostLineScorer::GhostLineScorer(EngineDriver& driver, int depth, QObject* parent)
    : QObject(parent), driver_(driver), depth_(depth) {}

GhostLineScorer::~GhostLineScorer() {
    reader_.shutdown();
}

std::optional<chess::Position> GhostLineScorer::positionAfter(const EngineLine& line,
                                                              const chess::Position& start) {
    chess::Position position = start;
    for (const QString& san : line.moves) {
        const auto move = chess::parseSan(position, san.toStdString());
        if (!move || !position.isLegal(*move))
            return std::nullopt;
        position = position.after(*move);
    }
    return position;
}

std::optional<GhostLineScorer::Score> GhostLineScorer::score(const EngineLine& line,
                                                             const chess::Position& start) {
    const auto end = positionAfter(line, start);
    if (!end)
        return std::nullopt;
    const QString key = QString::fromStdString(end->fen());
    if (const auto found = scores_.constFind(key); found != scores_.cend())
        return *found;
    if (pending_.contains(key))
        return std::nullopt;
    pending_.emplace(key, *end);
    // Queued, so the caller gets its answer before anything starts. Several requests in one turn
    // post several calls, and the later ones find running_ set and return.
    QMetaObject::invokeMethod(this, &GhostLineScorer::startNext, Qt::QueuedConnection);
    return std::nullopt;
}

void GhostLineScorer::startNext() {
    if (running_ || pending_.empty())
        return;
    running_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, key = pending_.begin()->first, position = pending_.begin()->second] {
            evaluate(key, position);
        },
        Qt::QueuedConnection);
}

void GhostLineScorer::evaluate(const QString& key, const chess::Position& position) {
    EngineJob job;
    job.id = QUuid::createUuid();
    job.priority = EngineJobPriority::background;
    job.position = position;
    job.multiPV = 1;
    job.maxDepth = depth_;
    auto stream = std::make_shared<EngineDriver::UpdateStream>(driver_.submit(std::move(job)));
    emit searchStarted(key);
    const bool whiteToMove = position.sideToMove() == chess::Color::white;
    reader_.submit([stream, key, whiteToMove, self = QPointer<GhostLineScorer>(this)](std::stop_token stop) {
        Score score{std::nullopt, std::nullopt, whiteToMove};
        // Each update replaces the one before, so the last one counts when the stream ends. A
        // stream that brought no line still gives an empty score, which is cached like any other.
        while (auto update = stream->receive(stop)) {
            if (update->lines.empty()) {
                score.cp.reset();
                score.mate.reset();
            } else {
                score.cp = update->lines.front().evalCentipawns;
                score.mate = update->lines.front().evalMate;
            }
        }
        // The scorer is going: nobody waits for the result.
        if (stop.stop_requested())
            return;
        postToMainThread([self, key, score] {
            if (self)
                self->finish(key, score);
        });
    });
}

void GhostLineScorer::finish(const QString& key, const Score& score) {
    // Tested before the insert: with 512 scores held the new one makes 513, and the next arrival
    // clears them all. The key is still pending here, so a listener asking for it again does not
    // queue it twice.
    if (scores_.size() > maxScores) {
        scores_.clear();
        emit scoresChanged();
    }
    scores_.insert(key, score);
    pending_.erase(key);
    running_ = false;
    emit scoresChanged();
    startNext();
}

} // namespace corvane
