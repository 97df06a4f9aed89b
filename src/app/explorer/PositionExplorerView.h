#pragma once

#include "app/explorer/ExplorerChoices.h"
#include "app/explorer/ExplorerFrameViews.h"
#include "app/explorer/PositionExplorerModel.h"
#include "app/look/PaletteFollower.h"
#include "core/model/MoveNode.h"
#include "core/openings/ExplorerRecords.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace corvane {

class AppTooltips;
class BusyIndicator;
class ExplorerRowsView;
class ExplorerSourceButton;
class LibraryGame;
class OpeningStatsBar;
class Settings;
struct StudyEntry;

// What the explorer shows; the node is compared by identity.
struct PositionExplorerInputs {
    MoveNode::Ptr node;
    bool collapsed = false;
    std::optional<OpeningStats> openingStats;

    friend bool operator==(const PositionExplorerInputs&, const PositionExplorerInputs&) = default;
};

// The opening explorer of the current position at the foot of the analysis
// column: a header that folds it to a strip and picks the source, the
// position's statistics, then the moves played from it in the chosen source
// with the games and studies behind each. The source and the chosen
// collection or study folder are kept in the settings, shared by every panel.
class PositionExplorerView : public QWidget {
    Q_OBJECT
  public:
    using ExplorerSource = ::corvane::ExplorerSource;
    static constexpr const char* sourceKey = PositionExplorerModel::sourceKey;
    static constexpr const char* collectionIDKey = PositionExplorerModel::collectionIDKey;
    static constexpr const char* studyFolderIDKey = PositionExplorerModel::studyFolderIDKey;
    static constexpr int headerHeight = 44;
    static constexpr int collapseMs = 150;

    using OpenLibraryGame = std::function<void(const LibraryGame&, int, const std::optional<QString>&)>;
    using OpenStudy =
        std::function<void(const StudyEntry&, std::optional<qint64>, const std::optional<QString>&)>;

    PositionExplorerView(Settings& settings, AppTooltips* tooltips, PositionExplorerServices services = {},
                         QWidget* parent = nullptr);

    PositionExplorerModel& model() const { return *model_; }
    ExplorerRowsModel& rowsModel() const { return *rows_; }

    const PositionExplorerInputs& inputs() const { return inputs_; }
    // Rebuilds only when the inputs differ from the shown ones.
    void setInputs(PositionExplorerInputs inputs);
    // The collapsed flag's binding: the header writes through it.
    void setOnCollapsedChange(std::function<void(bool)> write) { onCollapsedChange_ = std::move(write); }
    void setOnOpenLibraryGame(OpenLibraryGame open) { onOpenLibraryGame_ = std::move(open); }
    void setOnOpenStudy(OpenStudy open) { onOpenStudy_ = std::move(open); }
    const OpenLibraryGame& onOpenLibraryGame() const { return onOpenLibraryGame_; }
    const OpenStudy& onOpenStudy() const { return onOpenStudy_; }

    ExplorerSource source() const;
    QString collectionID() const;
    QString studyFolderID() const;
    // Laid out off screen to be measured: loads nothing.
    bool isMeasurementOnly() const;

    QToolButton& collapseButton() const { return *collapse_; }
    // Two rows when the width cannot hold the title and the source side by side.
    int headerHeightFor(int width) const;
    ExplorerSourceButton& sourceButton() const { return *sourceButton_; }
    bool sourcePickerVisible() const { return popover_ != nullptr; }
    ExplorerSourcePopover* sourcePopover() const { return popover_; }
    void setSourcePickerVisible(bool visible);
    // The opening statistics' block and its line.
    QWidget& statsBlock() const { return *statsBlock_; }
    QLabel& summaryLabel() const { return *summary_; }
    OpeningStatsBar& statsBar() const { return *statsBar_; }
    QWidget& statsDivider() const { return *statsDivider_; }
    QWidget& mainDivider() const { return *mainDivider_; }
    // The message or the waiting line shown instead of rows.
    QLabel& messageLabel() const { return *message_; }
    QLabel& loadingLabel() const { return *loadingText_; }
    QWidget& loadingRow() const { return *loadingRow_; }
    QWidget& body() const { return *body_; }
    ExplorerRowsView& rowsView() const { return *rowsView_; }
    int rebuildCount() const { return rebuildCount_; }

    // The waiting line of a source.
    static QString loadingText(ExplorerSource source);
    static std::optional<ExplorerSource> sourceFromRaw(const QString& raw);

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void rebuild();
    void refreshContent();
    void refreshHeader();
    void applyColors();
    void animateBody(bool collapsing);
    QWidget* itemsUnder(const ExplorerRow& row, QWidget* parent);

    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    PositionExplorerInputs inputs_;
    bool shownCollapsed_ = false;
    std::function<void(bool)> onCollapsedChange_;
    OpenLibraryGame onOpenLibraryGame_;
    OpenStudy onOpenStudy_;
    int rebuildCount_ = 0;
    PaletteFollower paletteFollower_;
    PositionExplorerModel* model_ = nullptr;
    ExplorerRowsModel* rows_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* collapse_ = nullptr;
    ExplorerSourceButton* sourceButton_ = nullptr;
    QPointer<ExplorerSourcePopover> popover_;
    QWidget* body_ = nullptr;
    QWidget* statsDivider_ = nullptr;
    QWidget* statsBlock_ = nullptr;
    QLabel* summary_ = nullptr;
    OpeningStatsBar* statsBar_ = nullptr;
    QWidget* mainDivider_ = nullptr;
    QStackedWidget* main_ = nullptr;
    QScrollArea* messagePane_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* loadingRow_ = nullptr;
    BusyIndicator* spinner_ = nullptr;
    QLabel* loadingText_ = nullptr;
    ExplorerRowsView* rowsView_ = nullptr;
    QPointer<QVariantAnimation> animation_;
};

} // namespace corvane
