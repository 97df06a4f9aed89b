#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

namespace corvane {

class GameDocument;

// The games waiting for a whole-game analysis, by analysis cache key; the
// first is the one being analysed. Until the batch worker exists nothing runs
// them: this keeps the order the openers and menus ask for. Main thread only.
class BatchAnalysisQueue : public QObject {
    Q_OBJECT
  public:
    static BatchAnalysisQueue& shared();
    using QObject::QObject;

    const QStringList& pendingKeys() const { return pending_; }
    int total() const { return total_; }

    // A game already waiting moves to the first waiting place; one being
    // analysed or already first stays; a new one goes first in line. With
    // `force` its stored analysis is deleted first.
    void enqueue(const GameDocument& document, bool force);
    // Where the game waits; none when it is not waiting or is being analysed.
    std::optional<int> queuePosition(const GameDocument& document) const;
    // Empties the queue.
    void clear();
    // Re-derives the game's row status from its stored analysis, after a run
    // or a deepening saved it.
    void refreshStatus(const GameDocument& document);

  signals:
    void pendingChanged();
    void statusRefreshed(const QString& cacheKey);

  private:
    QStringList pending_;
    int total_ = 0;
};

} // namespace corvane
