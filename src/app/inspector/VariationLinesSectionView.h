#pragma once

#include "app/look/PaletteFollower.h"
#include "app/movelist/LineRow.h"
#include "core/model/MoveNode.h"
#include "core/model/NotationStyle.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class ContinuationRow;
class EnginePreviewPopover;
class GameViewModel;
class PVMoveChip;
class Settings;
class StudyAnalysisStore;

// What the host hands the section on each refresh.
struct VariationLinesInputs {
    bool boardFlipped = false;
    // The continuation projected on the board as the tree's ghost line, and the move reached in it.
    std::optional<int> activeTreeLineIndex;
    std::optional<int> activeTreeStepIndex;
    NotationStyle::Style notationStyle = NotationStyle::Style::french;
    friend bool operator==(const VariationLinesInputs&, const VariationLinesInputs&) = default;
};

// "Suites de la position": the continuations the game's tree already holds
// after the current move, main one first, each with its dot, name, next
// moves and, in a study, its verdict. Pointing at a row singles it out on the
// board and previews the position after its first move; a click goes to it.
// Nothing at all, not even the header, when there is no continuation.
class VariationLinesSectionView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* collapsedKey = "ui.altLinesCollapsed";
    static constexpr const char* variationArrowsKey = "ghost.variationArrows";
    static constexpr int maxTokens = 10;
    static inline const QString title = QStringLiteral("Suites de la position");
    static inline const QString arrowsTooltip =
        QStringLiteral("Dessiner les suites en flèches sur l'échiquier");

    // The node's non-ephemeral children, in order.
    static std::vector<MoveNode::Ptr> continuations(const MoveNode& current);
    // Up to ten numbered moves along first children from `node` ("20…Nf6",
    // "21.Bg5", "Be7"), and "…" when the line goes on.
    static QStringList continuationTokens(const MoveNode& node, NotationStyle::Style style);
    static QString countText(int count);
    // The header whole, on two rows if need be, with any two-digit count.
    int leastWidth() const;
    // Down to leastWidth(), whichever way the header lies now.
    QSize minimumSizeHint() const override;
    static bool isHighlighted(const MoveNode* node, int index, const MoveNode* designated,
                              const MoveNode* hovered, std::optional<int> activeTreeLineIndex);

    struct StudyPill {
        EvalPOV eval;
        StudyLineOutcome outcome = StudyLineOutcome::equal;
        chess::Color studyColor = chess::Color::white;
        bool isComplete = false;
        bool isStale = false;
        friend bool operator==(const StudyPill&, const StudyPill&) = default;
    };
    // The line's verdict at its leaf, else the first move's, from the current
    // analysis, else from the stale one marked so.
    static std::optional<StudyPill> studyPill(const MoveNode& node,
                                              const std::optional<StudyTreeAnalysis>& current,
                                              const std::optional<StudyTreeAnalysis>& stale);

    VariationLinesSectionView(GameViewModel& vm, Settings& settings, QWidget* parent = nullptr);
    ~VariationLinesSectionView() override;

    const VariationLinesInputs& inputs() const { return inputs_; }
    void setInputs(VariationLinesInputs inputs);
    void setTooltips(AppTooltips* tooltips);
    // The study verdicts' source; none shows no pill.
    void setStudyAnalysisStore(StudyAnalysisStore* store);

    bool isCollapsed() const;
    bool variationArrows() const;
    const std::optional<QUuid>& hoveredRowID() const { return hoveredRowID_; }
    const std::vector<ContinuationRow*>& rows() const { return rows_; }
    QAbstractButton& foldButton() const { return *fold_; }
    QLabel& titleLabel() const { return *title_; }
    QToolButton& arrowsToggle() const { return *toggle_; }
    QLabel& countLabel() const { return *count_; }
    EnginePreviewPopover* popover() const;

    void toggleCollapsed();
    void toggleVariationArrows();
    void rowHoverChanged(const MoveNode::Ptr& node, bool inside);

  protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    static constexpr int headerSpacing = 6;
    void refresh();
    void rebuildRows(const std::vector<MoveNode::Ptr>& nodes);
    void refreshStates();
    void refreshHeader();
    void refreshPreview();

    QPointer<GameViewModel> vm_;
    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    QPointer<StudyAnalysisStore> store_;
    VariationLinesInputs inputs_;
    std::optional<QUuid> hoveredRowID_;
    QString builtFrom_;
    int storeEpoch_ = 0;
    std::vector<ContinuationRow*> rows_;

    QAbstractButton* fold_;
    QHBoxLayout* trailing_ = nullptr;
    QLabel* chevron_;
    QLabel* title_;
    QToolButton* toggle_;
    QLabel* count_;
    QVBoxLayout* rowsLayout_;
    QPointer<EnginePreviewPopover> popover_;
    PaletteFollower paletteFollower_;
};

// One continuation: dot, name, move chips and pill, clicked as a whole.
class ContinuationRow : public LineRow {
    Q_OBJECT
  public:
    struct Content {
        MoveNode::Ptr node;
        int index = 0;
        QStringList tokens;
        std::optional<VariationLinesSectionView::StudyPill> pill;
        double textScale = 1.0;
    };
    ContinuationRow(Content content, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    const MoveNode::Ptr& node() const { return content_.node; }
    // The row's highlight and the chip of the reached move, if any.
    void setState(bool highlighted, std::optional<int> currentStep);
    bool isHighlighted() const { return highlighted_; }

    QColor color() const;
    QColor backgroundColor() const;
    // Clear unless highlighted.
    QColor strokeColor() const;
    const std::vector<PVMoveChip*>& chips() const { return chips_; }
    // Hidden without a name.
    QLabel& nameLabel() const { return *name_; }
    // Null without a pill.
    QWidget* pillView() const { return pill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void applyColors() override;

  private:
    Content content_;
    bool highlighted_ = false;
    QWidget* dot_;
    QLabel* name_;
    std::vector<PVMoveChip*> chips_;
    QWidget* pill_ = nullptr;
};

} // namespace corvane
