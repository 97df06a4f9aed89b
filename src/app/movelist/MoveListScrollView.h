#pragma once

#include "app/movelist/CrossroadsRow.h"
#include "app/movelist/MoveListRows.h"
#include "app/movelist/MoveRowLayout.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace corvane {

class AnalysisViewModel;
class AppTooltips;
class GameDocument;
class Settings;
class StudyAnalysisStore;

// The scrolling list of a game's moves: the opening's name, a banner while
// a preview line is on the board, then one painted row per row of the row
// model. Rows are rebuilt from the tree only when the rebuild key changes;
// each row's layout is kept by its key and width and made again only when
// that changes and the row is needed. Only visible rows are painted.
// The list never edits the game: clicks and edit requests go out as signals.
class MoveListScrollView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    enum class Anchor { none, center, top };

    explicit MoveListScrollView(Settings& settings, QWidget* parent = nullptr);
    ~MoveListScrollView() override;

    void setDocument(GameDocument* document);
    void setAnalysisViewModel(AnalysisViewModel* analysis);
    // Where the study analyses of the document come from; none shows no study marks.
    void setStudyAnalysisStore(StudyAnalysisStore* store);
    void setTooltips(AppTooltips* tooltips);
    void setHideClassificationBadges(bool hide);
    // No header when absent or empty.
    void setOpeningName(std::optional<QString> name);
    // A move pointed out in the list: framed in its cell and scrolled to.
    void setHighlightedNode(MoveNode::Ptr node);

    MoveListRows& rows() const { return *rows_; }
    int rebuildCount() const { return rebuildCount_; }
    // Row layouts made so far, nested rows counted with their row.
    int layoutCount() const { return layoutCount_; }

    // The document's identity, its structure version, the raw variation mode
    // and the study analysis's verdict count, joined by "|".
    static QString rebuildKey(const GameDocument& document, const QString& variationModeRaw,
                              int verdictCount);
    QString rebuildKey() const;
    static VariationDisplayMode variationMode(const QString& raw);
    static CommentDisplayMode commentMode(const QString& raw);

    std::optional<QUuid> pendingScrollNodeID() const { return pendingScrollNodeID_; }
    const QSet<QUuid>& expandedVariations() const { return expanded_; }
    // What the unfold button of the option does; the set only ever grows.
    void unfoldVariation(const QUuid& optionID);
    // The top-level row showing the node; the root gives the first row.
    std::optional<QString> rowIDForNode(const QUuid& nodeID) const;
    MoveListRowContext rowContext();
    // The signature of a top-level crossroads row as the list fills it now.
    CrossroadsSignature signature(const MoveListRowModel::Crossroads& crossroads) const;

    // Brings the node's row, its inner crossroads and its own item into view.
    void scrollToNode(const QUuid& nodeID, Anchor anchor);

    // Rectangles in viewport coordinates, laid out as painted now; none when
    // nothing shows them.
    std::optional<QRect> nodeRect(const QUuid& nodeID);
    std::optional<QRect> rowRect(const QString& rowID);
    std::optional<QRect> headerRect() const;
    std::optional<QRect> bannerRect() const;
    // The preview banner's text while a preview is shown.
    std::optional<QString> bannerText() const;
    // The crossroads row's layout and where its origin lies in the viewport.
    std::shared_ptr<const CrossroadsRowLayout> crossroadsLayout(const QString& rowID,
                                                                QPoint* origin = nullptr);
    QMenu* contextMenu() const { return menu_; }

  signals:
    void moveTapped(const MoveNode::Ptr& node);
    void contextActionRequested(const MoveNode::Ptr& node, MoveListView::ContextAction action);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    static QString previewBannerText();
    struct PairKey {
        QUuid white;
        QUuid black;
        quint64 whiteLook = 0;
        quint64 blackLook = 0;
        std::int64_t number = 0;
        bool alt = false;
        CommentDisplayMode commentMode = CommentDisplayMode::defaultValue;
        quint64 annotations = 0;
        quint64 study = 0;
        bool hideBadges = false;
        NotationStyle::Style notationStyle = NotationStyle::Style::french;
        double textScale = 1.0;
        ColorScheme scheme = ColorScheme::light;
        friend bool operator==(const PairKey&, const PairKey&) = default;
    };
    struct Slot;
    struct Hit;

    void inputsChanged();
    void checkRebuild();
    void rebuild();
    // `storeChanged` when the store holds a new analysis.
    void refreshStudyAnalysis(bool storeChanged = false);
    // Empties the layout cache when a list-wide input changed since it was filled.
    void checkCache();
    void refreshActivePath();
    void onCurrentNodeChanged();
    void onVariationModeChanged();
    MoveRowEnvironment environment() const;
    void syncEnvironment();

    PairKey pairKey(int index, bool forHeight) const;
    CrossroadsSignature heightSignature(int index) const;
    bool heightValid(int index) const;
    bool layoutValid(int index) const;
    void layOut(int index);
    // Makes the heights of rows [0, last] those of their present inputs.
    void settleHeights(int last);
    // Lays the visible rows out for painting; heights above them settled.
    void settleVisible();
    void placeRows();
    double topAreaHeight() const;
    int rowAt(double contentY) const;
    QRectF slotRect(int index) const;
    void scrollToRect(const QRectF& contentRect, Anchor anchor);
    Hit hitAt(QPoint viewportPoint);

    Settings& settings_;
    QPointer<GameDocument> document_;
    QPointer<AnalysisViewModel> analysis_;
    QPointer<StudyAnalysisStore> store_;
    QPointer<AppTooltips> tooltips_;
    QPointer<QMenu> menu_;
    QList<QMetaObject::Connection> documentConnections_;
    QList<QMetaObject::Connection> analysisConnections_;
    QList<QMetaObject::Connection> storeConnections_;

    MoveListRows* rows_;
    CrossroadsLayoutCache cache_;
    std::optional<std::tuple<double, NotationStyle::Style, ColorScheme, bool, quint64, quint64, QString>>
        cacheInputs_;
    // The stored modes; reading the settings costs a file check each time.
    QString variationModeRaw_;
    QString commentModeRaw_;
    std::vector<Slot> slots_;
    bool hideBadges_ = false;
    std::optional<QString> openingName_;
    MoveNode::Ptr highlighted_;
    QSet<QUuid> expanded_;
    QSet<QUuid> activePath_;
    std::optional<QUuid> pendingScrollNodeID_;
    std::optional<StudyTreeAnalysis> studyAnalysis_;
    bool studyAnalysisIsStale_ = false;
    QString lastRebuildKey_;
    bool shown_ = false;
    int rebuildCount_ = 0;
    int layoutCount_ = 0;
    quint64 epoch_ = 1;
    quint64 annotations_ = 0;
    quint64 study_ = 0;
    MoveRowEnvironment env_;
    double width_ = 0;
    double topHeight_ = 0;
    double contentHeight_ = 0;
    // The press a release completes: its kind and what it was on.
    struct Pressed {
        int kind = 0;
        MoveNode::Ptr node;
        QUuid option;
    } pressed_;
};

} // namespace corvane
