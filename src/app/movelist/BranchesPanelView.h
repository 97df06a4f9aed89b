#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/look/PaletteFollower.h"
#include "app/movelist/LineRow.h"
#include "app/widgets/PanelResizeHandle.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveNode.h"
#include "core/model/NotationStyle.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class BranchRow;
class ElidedText;
class GameViewModel;
class Settings;

// The lines to choose between around the current move: the continuations
// when the position is a fork, else the lines that leave the position where
// the current line branched off. One row per line with its first move, name,
// next moves and comment; a click goes to it, a pencil asks for a name. It
// folds, resizes by its grip and takes no room when there is nothing to
// choose between.
class BranchesPanelView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* collapsedKey = "branchesPanelCollapsed";
    static constexpr const char* heightKey = "branchesPanelHeight";
    static constexpr int defaultPreviewLength = 4;

    using NodeAction = std::function<void(const MoveNode::Ptr&)>;

    struct BranchList {
        std::vector<MoveNode::Ptr> nodes;
        bool isFork = false;
    };
    // The current node's non-ephemeral children when two or more; else every
    // child of the anchor's parent; else nothing.
    static BranchList branchList(const MoveNode::Ptr& current, const MoveNode::Ptr& anchor);
    // The list's height for a stored one: 160 when unset, within 64 … 400.
    static double listHeight(double stored);
    // The bar of row `index`; none is clear.
    static std::optional<AdaptiveColor> barColor(int index, bool isFork);

    struct RowDecoration {
        // Of the accent behind the row; 0 is clear.
        double backgroundOpacity = 0;
        bool leadingBar = false;
        bool hoverBorder = false;
        friend bool operator==(const RowDecoration&, const RowDecoration&) = default;
    };
    static RowDecoration decoration(bool designated, bool anchor, bool hovered);
    static QString renameTooltip(const std::optional<QString>& name);

    static inline const QString forkTitle = QStringLiteral("BRANCHES DEPUIS ICI");
    static inline const QString siblingsTitle = QStringLiteral("LIGNES DE LA BIFURCATION");
    static inline const QString resizeTooltip = QStringLiteral("Glisser pour redimensionner les branches");

    BranchesPanelView(GameViewModel& vm, Settings& settings, QWidget* parent = nullptr);

    void setTooltips(AppTooltips* tooltips);
    // The analysis verdicts by node; empty when no analysis is shown.
    void setAnnotations(QHash<QUuid, MoveAnnotation> annotations);
    void setOnBranchTapped(NodeAction action) { onBranchTapped_ = std::move(action); }
    void setOnRenameRequested(NodeAction action) { onRenameRequested_ = std::move(action); }
    void setPreviewLength(int length);

    const BranchList& branches() const { return branches_; }
    bool isCollapsed() const;
    double storedHeight() const;
    const std::optional<double>& dragBase() const { return drag_.base(); }
    // Rows in list order; empty while the panel shows nothing.
    const std::vector<BranchRow*>& rows() const { return rows_; }
    QLabel& iconLabel() const { return *icon_; }
    QLabel& titleLabel() const { return *title_; }
    QLabel& countBadge() const { return *badge_; }
    QToolButton& collapseButton() const { return *collapse_; }
    PanelResizeHandle& resizeHandle() const { return *handle_; }
    QScrollArea& listScroll() const { return *scroll_; }
    int rebuildCount() const { return rebuilds_; }

    void toggleCollapsed();
    // A drag of the grip, in points of pointer travel from its start.
    void resizeDragChanged(double translation);
    void resizeDragEnded();
    // A row's pointer entry or exit.
    void rowHoverChanged(const MoveNode::Ptr& node, bool inside);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void rebuildRows();
    void refreshDecorations();
    void refreshHeader();
    void refreshHeight();
    NotationStyle::Style notationStyle() const;

    QPointer<GameViewModel> vm_;
    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    QHash<QUuid, MoveAnnotation> annotations_;
    NodeAction onBranchTapped_;
    NodeAction onRenameRequested_;
    int previewLength_ = defaultPreviewLength;
    PanelResizeDrag drag_{160, 64, 400};

    BranchList branches_;
    // What the rows were built from: rebuilt only when it changes.
    QString builtFrom_;
    int rebuilds_ = 0;
    std::vector<BranchRow*> rows_;

    QWidget* header_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* badge_;
    QToolButton* collapse_;
    QWidget* divider_;
    PanelResizeHandle* handle_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    PaletteFollower paletteFollower_;
};

// One line of the branches panel, clicked as a whole.
class BranchRow : public LineRow {
    Q_OBJECT
  public:
    struct Content {
        MoveNode::Ptr node;
        int index = 0;
        bool isFork = false;
        std::optional<MoveClassification> classification;
        NotationStyle::Style style = NotationStyle::Style::french;
        int previewLength = BranchesPanelView::defaultPreviewLength;
    };
    BranchRow(Content content, QWidget* parent = nullptr);

    const MoveNode::Ptr& node() const { return content_.node; }
    const BranchesPanelView::RowDecoration& decoration() const { return decoration_; }
    void setDecoration(BranchesPanelView::RowDecoration decoration);
    std::optional<QColor> barColor() const;
    QColor backgroundColor() const;

    QLabel& moveLabel() const { return *move_; }
    // Hidden when the element has nothing to show.
    QLabel& symbolLabel() const { return *symbol_; }
    QLabel& glyphLabel() const { return *glyph_; }
    QLabel& nameChip() const { return *name_; }
    QToolButton& renameButton() const { return *rename_; }
    ElidedText& previewText() const { return *preview_; }
    ElidedText& commentText() const { return *comment_; }

  signals:
    void renameClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void applyColors() override;

  private:
    Content content_;
    BranchesPanelView::RowDecoration decoration_;
    QLabel* move_;
    QLabel* symbol_;
    QLabel* glyph_;
    QLabel* name_;
    QToolButton* rename_;
    ElidedText* preview_;
    ElidedText* comment_;
};

} // namespace corvane
