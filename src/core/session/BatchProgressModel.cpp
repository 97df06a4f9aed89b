/*
 * Flattens the batch queue into one list of rows: a header and its rows for the finished games,
 * for the game at the head of the pending list and for those after it. A change to the pending or
 * completed list rebuilds every row inside a model reset, while a progress change replaces only
 * the current game's row, found through currentRowIndex_. The static helpers compute texts and
 * fractions from a queue or an entry alone, so they need no model.
 */
#include "core/session/BatchProgressModel.h"

#include <algorithm>
#include <cmath>

namespace corvane {

BatchProgressModel::BatchProgressModel(BatchAnalysisQueue& queue, QObject* parent)
    : QAbstractListModel(parent), queue_(&queue) {
    // One loop can serve both signals because they have the same member pointer type, which the
    // braced list requires.
    for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::completedChanged})
        connect(&queue, signal, this, &BatchProgressModel::rebuild);
    connect(&queue, &BatchAnalysisQueue::currentProgressChanged, this, &BatchProgressModel::refreshCurrent);
    // Fills the rows at once, since a queue that already holds games may not signal for a while.
    rebuild();
}

int BatchProgressModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BatchProgressModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::ToolTipRole:
        return row.kind == RowKind::header ? QVariant() : QVariant(row.text);
    case KindRole:
        return int(row.kind);
    case TrailingRole:
        return row.trailing;
    case SymbolRole:
        return row.symbol;
    case ToneRole:
        return int(row.tone);
    default:
        return {};
    }
}

QString BatchProgressModel::statusText(const BatchAnalysisQueue& queue) {
    // Tests pending, not completed, so a fully finished batch also gets the idle text.
    if (queue.pending().empty())
        return QStringLiteral("Aucune analyse en cours");
    return QStringLiteral("%1 / %2").arg(queue.completed().size()).arg(queue.total());
}

double BatchProgressModel::overallProgress(const BatchAnalysisQueue& queue) {
    // Keeps the divisions below away from a zero total.
    if (queue.total() < 1)
        return 0;
    // The cast comes before the division, which would otherwise drop the fraction. With 2 of 5
    // finished and the current game half done: 0.4 + 0.5 / 5 = 0.5.
    double progress = double(queue.completed().size()) / queue.total();
    if (!queue.pending().empty())
        progress += queue.currentProgress() / queue.total();
    return std::min(progress, 1.0);
}

QString BatchProgressModel::percentText(double percent) {
    // A hair of slack so that 0.29 × 100 does not read 28.
    return QString::number(qint64(std::trunc(percent + 1e-9))) + QStringLiteral(" %");
}

QString BatchProgressModel::finishedTrailing(const BatchAnalysisQueue::CompletedEntry& entry) {
    // The order sets the priority: a failed save hides a partial count, which in turn hides the
    // accuracy.
    if (entry.saveFailure)
        return QStringLiteral("Non enregistrée");
    if (entry.partial)
        return QStringLiteral("Partielle · %1/%2").arg(entry.partial->analyzed).arg(entry.partial->expected);
    if (entry.averageAccuracy)
        return percentText(*entry.averageAccuracy);
    return QStringLiteral("—");
}

QString BatchProgressModel::finishedSymbol(const BatchAnalysisQueue::CompletedEntry& entry) {
    // Partial is tested before success, so it decides the symbol either way; the row's tone in
    // rebuild() follows success alone.
    if (entry.partial)
        return QStringLiteral("exclamationmark.triangle.fill");
    return entry.success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill");
}

BatchProgressModel::Row BatchProgressModel::currentRow() const {
    // Needs a live queue with at least one pending game; both callers check this first.
    const auto& pending = queue_->pending();
    return {RowKind::current,
            pending.front()->title(),
            percentText(queue_->currentProgress() * 100),
            {},
            Tone::accent};
}

void BatchProgressModel::rebuild() {
    beginResetModel();
    rows_.clear();
    // Stays -1 when no game is pending, which makes refreshCurrent() return early.
    currentRowIndex_ = -1;
    if (queue_) {
        const auto& completed = queue_->completed();
        if (!completed.empty()) {
            rows_.push_back(
                {RowKind::header, QStringLiteral("Terminées").toUpper(), {}, {}, Tone::secondary});
            for (const auto& entry : completed)
                rows_.push_back({RowKind::finished, entry.name, finishedTrailing(entry),
                                 finishedSymbol(entry), entry.success ? Tone::success : Tone::failure});
        }
        const auto& pending = queue_->pending();
        if (!pending.empty()) {
            rows_.push_back({RowKind::header, QStringLiteral("En cours").toUpper(), {}, {}, Tone::secondary});
            // Taken between the two pushes, so it is the index of the row about to be added: after
            // three finished games, rows 0 to 4 exist and the current game gets row 5.
            currentRowIndex_ = int(rows_.size());
            rows_.push_back(currentRow());
        }
        // The head of the list already has its row above, so it is left out of the count and the
        // loop: four pending games give "(3)".
        if (pending.size() > 1) {
            rows_.push_back({RowKind::header,
                             QStringLiteral("En attente (%1)").arg(pending.size() - 1).toUpper(),
                             {},
                             {},
                             Tone::secondary});
            for (std::size_t i = 1; i < pending.size(); ++i)
                rows_.push_back({RowKind::waiting,
                                 pending[i]->title(),
                                 {},
                                 QStringLiteral("pause.circle"),
                                 Tone::secondary});
        }
    }
    endResetModel();
}

void BatchProgressModel::refreshCurrent() {
    if (!queue_ || currentRowIndex_ < 0 || queue_->pending().empty())
        return;
    rows_[std::size_t(currentRowIndex_)] = currentRow();
    const QModelIndex at = index(currentRowIndex_);
    // No roles are named, so views treat all of the row's data as changed.
    emit dataChanged(at, at);
}

} // namespace corvane
