#pragma once

#include "core/session/BatchAnalysisQueue.h"

#include <QAbstractListModel>
#include <QPointer>

namespace corvane {

// The rows of the batch progress sheet, live from the queue: "Terminées" with
// the finished games, "En cours" with the game being analysed, "En attente
// (N)" with the games after it. Section headers are rows of their own.
class BatchProgressModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum class RowKind { header, finished, current, waiting };
    // How a row's symbol is coloured.
    enum class Tone { success, failure, secondary, accent };
    enum Role {
        KindRole = Qt::UserRole + 1,
        TrailingRole, // the text at the right, empty for none
        SymbolRole,   // symbol name, empty for none
        ToneRole,
    };

    explicit BatchProgressModel(BatchAnalysisQueue& queue, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // "2 / 5" while games are pending, else "Aucune analyse en cours".
    static QString statusText(const BatchAnalysisQueue& queue);
    // Finished over total plus the current game's share, never above 1.
    static double overallProgress(const BatchAnalysisQueue& queue);
    // A percentage's whole part, truncated: 87.9 gives "87 %".
    static QString percentText(double percent);
    static QString finishedTrailing(const BatchAnalysisQueue::CompletedEntry& entry);
    static QString finishedSymbol(const BatchAnalysisQueue::CompletedEntry& entry);

  private:
    struct Row {
        RowKind kind;
        QString text;
        QString trailing;
        QString symbol;
        Tone tone;
    };
    void rebuild();
    void refreshCurrent();
    Row currentRow() const;

    QPointer<BatchAnalysisQueue> queue_;
    std::vector<Row> rows_;
    int currentRowIndex_ = -1;
};

} // namespace corvane
