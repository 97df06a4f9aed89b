#pragma once

#include "app/look/PaletteFollower.h"
#include "core/model/MoveNode.h"
#include "core/openings/ExplorerRecords.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace corvane {

class AppTooltips;
class LibraryGame;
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
// column: a header that collapses it to a strip, and the position's
// statistics. The source and the chosen collection or study folder are kept
// in the settings.
class PositionExplorerView : public QWidget {
    Q_OBJECT
  public:
    enum class ExplorerSource { library, studies, lichessMasters, lichessAllPlayers };
    static constexpr const char* sourceKey = "explorerSource";
    static constexpr const char* collectionIDKey = "explorerCollectionID";
    static constexpr const char* studyFolderIDKey = "explorerStudyFolderID";
    static constexpr int headerHeight = 44;

    using OpenLibraryGame = std::function<void(const LibraryGame&, int, const std::optional<QString>&)>;
    using OpenStudy =
        std::function<void(const StudyEntry&, std::optional<qint64>, const std::optional<QString>&)>;

    PositionExplorerView(Settings& settings, AppTooltips* tooltips, QWidget* parent = nullptr);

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
    QLabel& summaryLabel() const { return *summary_; }
    int rebuildCount() const { return rebuildCount_; }

    static QString summaryText(const std::optional<OpeningStats>& stats);
    static std::optional<ExplorerSource> sourceFromRaw(const QString& raw);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    void applyColors();

    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    PositionExplorerInputs inputs_;
    std::function<void(bool)> onCollapsedChange_;
    OpenLibraryGame onOpenLibraryGame_;
    OpenStudy onOpenStudy_;
    int rebuildCount_ = 0;
    PaletteFollower paletteFollower_;
    QWidget* header_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* collapse_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace corvane
