#pragma once

#include "app/look/AdaptiveColor.h"
#include "chess/Piece.h"
#include "core/analysisstore/AnalysisResult.h"
#include "core/model/MoveNode.h"
#include "core/openings/TablebaseRecords.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class EvalGraphView;
class GameDocument;
class TimeProfileView;

struct EvalTabInputs {
    AnalysisResult analysisResult;
    MoveNode::Ptr currentNode;
    std::optional<TablebaseResult> tablebaseResult;
    bool isAnalyzing = false;
    QPointer<const GameDocument> document;
};

// The statistics tab of a game: tablebase verdict, evaluation curve, each
// side's accuracy with its move classes, and the time each move took.
// Clicking a class count steps through that side's moves of the class.
class EvalTabView : public QWidget {
    Q_OBJECT
  public:
    static inline const QString noAnalysisText =
        QStringLiteral("Lancez l'analyse pour voir les statistiques");

    // The score band of an accuracy in percent; a bound takes the higher band.
    static AdaptiveColor accuracyColor(double accuracy);
    static QString accuracyText(double accuracy);
    static QString tablebaseText(TablebaseCategory category);
    static AdaptiveColor tablebaseColor(TablebaseCategory category);
    static std::optional<QString> dtzText(std::optional<std::int64_t> dtz);
    // "blunder-b": the class's raw value and the side's letter.
    static QString cycleKey(MoveClassification classification, chess::Color side);
    static QString countTooltip(MoveClassification classification, chess::Color side);
    // The ply of the main line a node stands at; 0 for the root or a node off it.
    static int plyOf(const MoveNode::Ptr& node);

    explicit EvalTabView(QWidget* parent = nullptr);

    void setInputs(EvalTabInputs inputs);
    void setOnSelectMove(std::function<void(int)> onSelect);
    void setTooltips(AppTooltips* tooltips);

    // Steps to the side's next move of the class, wrapping after the last.
    void selectNextMove(MoveClassification classification, chess::Color side);

    EvalGraphView* graph() const { return graph_; }
    TimeProfileView* timeProfile() const { return timeProfile_; }
    QLabel* tablebaseLabel() const { return tablebaseLabel_; }
    QLabel* dtzLabel() const { return dtzLabel_; }
    QLabel* noAnalysisLabel() const { return noAnalysis_; }
    QLabel* accuracyLabel(chess::Color side) const;
    // The count cell of a class and side: a button when it can be clicked, else a label.
    QWidget* countCell(MoveClassification classification, chess::Color side) const;
    // Dividers between sections, in column order.
    int sectionDividerCount() const;

  private:
    void rebuild();
    QWidget* buildTablebase(const TablebaseResult& result);
    QWidget* buildAccuracy();
    QWidget* buildCount(MoveClassification classification, chess::Color side, int count);

    EvalTabInputs in_;
    std::function<void(int)> onSelect_;
    QPointer<AppTooltips> tooltips_;
    QHash<QString, int> cycleIndex_;
    QVBoxLayout* column_;
    EvalGraphView* graph_ = nullptr;
    TimeProfileView* timeProfile_ = nullptr;
    QLabel* tablebaseLabel_ = nullptr;
    QLabel* dtzLabel_ = nullptr;
    QLabel* noAnalysis_ = nullptr;
    QLabel* accuracy_[2] = {nullptr, nullptr};
    QHash<QString, QWidget*> countCells_;
    QWidget* content_ = nullptr;
};

} // namespace corvane
