#pragma once

#include "app/look/PaletteFollower.h"
#include "app/widgets/ToolbarMenuItem.h"
#include "core/shortcuts/ShortcutBinding.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QMenu;
class QShortcut;
class QToolButton;

namespace corvane {

class AnalysisButton;
class AppState;
class PreviewSourceButton;
class Settings;
class TintedToolButton;
class AppTooltips;
class BatchAnalysisQueue;
class EvaluationCaching;
class GameSession;
class StudyAnalysisStore;
class StudyAnalysisWatcher;
class ShortcutsStore;

// How much of the toolbar row fits: every control inline, the display
// controls folded into the overflow menu, or also no study and set-up buttons.
enum class ToolbarDensity { full = 0, reduced = 1, compact = 2 };

// The row of controls above the board of a game window. It picks the widest
// density that fits its width. The controls built elsewhere go into its
// slots; an empty slot takes no room.
class GameDetailToolbar : public QWidget {
    Q_OBJECT
  public:
    // What the toolbar reaches beyond its session; any member may be missing,
    // and the control that needs it then does nothing (or is disabled).
    struct Services {
        QPointer<AppState> appState{};
        QPointer<AppTooltips> tooltips{};
        QPointer<ShortcutsStore> shortcuts{};
        std::function<void(const QString& fen)> openPositionSearch{};
        // The application's hub button; a plain logo button without it.
        std::function<QAbstractButton*(std::function<void()> action, const QString& tooltip, QWidget* parent)>
            makeHubButton{};
        // The analysis button's queue and study analyses, and the cache the
        // study's tree analysis is built from when it opens.
        QPointer<BatchAnalysisQueue> batchQueue{};
        QPointer<StudyAnalysisStore> studyAnalysis{};
        EvaluationCaching* evaluationCache = nullptr;
    };

    // The places of the row filled by the controls of other features.
    enum class Slot {
        analysis,
        previewMenu,
        openingIndicator,
        displayToggles,
        soundSwitch,
        explorerToggle,
        inspectorToggle,
    };

    static constexpr int spacing = 6;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 6;
    // The opening indicator's share of the ideal width, whatever it shows.
    static constexpr int openingIndicatorWidth = 40;

    GameDetailToolbar(GameSession& session, std::function<void()> onReturnToHub, QWidget* parent = nullptr);

    void setServices(Services services);
    const Services& services() const { return services_; }
    // The toolbar takes the widget; null empties the slot.
    void setSlotWidget(Slot slot, QWidget* widget);
    QWidget* slotWidget(Slot slot) const;

    ToolbarDensity density() const { return density_; }
    // The width the row needs at each density, paddings included.
    int idealWidth(ToolbarDensity density) const;
    // The widest density whose ideal width fits, compact when none does.
    static ToolbarDensity densityFor(int available, const std::array<int, 3>& idealWidths);

    QAbstractButton& hubButton() const { return *hubButton_; }
    QToolButton& trainingButton() const { return *trainingButton_; }
    QToolButton& snapshotsButton() const { return *snapshotsButton_; }
    QToolButton& positionButton() const { return *positionButton_; }
    QToolButton& flipButton() const { return *flipButton_; }
    QToolButton& overflowButton() const { return *overflowButton_; }
    // The analysis button while it holds its slot.
    AnalysisButton* analysisButton() const;
    StudyAnalysisWatcher* studyAnalysisWatcher() const;
    // The widgets of the row, in order, hidden ones and empty slots included.
    std::vector<QWidget*> rowWidgets() const;
    // The hidden preview shortcut; none for a binding without a key.
    QShortcut* previewShortcut() const { return previewShortcut_; }
    // The key sequence of a binding; empty for a binding without a key.
    static QKeySequence keySequence(const ShortcutBinding& binding);

    // The preview-source menu's button while it holds its slot.
    PreviewSourceButton* previewButton() const;
    // The panel toggles while they hold their slots.
    TintedToolButton* explorerToggle() const;
    TintedToolButton* inspectorToggle() const;

    // Opens the position set-up sheet on the current position.
    void presentPositionBuilder();
    // Shows or hides the opening explorer, and stores it for the next windows.
    void toggleExplorer();
    void toggleFlip();
    // The overflow menu's entries for the current density.
    ToolbarMenuItems overflowItems();
    void fillOverflowMenu(QMenu& menu);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void densityChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Item {
        QWidget* widget;
        // Bit d set: shown at density d.
        int densities;
        // Counted in the ideal width as this rather than its size hint.
        int fixedWidth = -1;
    };
    // Dresses `button` (a plain tool button when null) as one of the row's symbol buttons.
    QToolButton* makeIconButton(const char* objectName, const char* symbol, const QString& tooltip,
                                QToolButton* button = nullptr);
    QWidget* makeDivider();
    void applyDensity(ToolbarDensity density);
    void refreshStudyButtons();
    void rebuildPreviewShortcut();
    void giveTooltip(QWidget* widget, const QString& text);
    bool shown(const Item& item, ToolbarDensity density) const;
    int widthAt(QWidget* widget, ToolbarDensity density) const;
    // The settings of the application state; none without one.
    Settings* settings() const;
    void makeServiceControls();
    void refreshPanelToggles();
    void refreshPreviewTitle();
    ShortcutBinding toggleGhostBinding() const;

    GameSession& session_;
    QPointer<GameSession> alive_;
    std::function<void()> onReturnToHub_;
    Services services_;
    QHBoxLayout* row_;
    QAbstractButton* hubButton_;
    QToolButton* trainingButton_;
    QToolButton* snapshotsButton_;
    QToolButton* positionButton_;
    QToolButton* flipButton_;
    QToolButton* overflowButton_;
    QWidget* displayDivider_;
    std::array<QWidget*, 7> slots_{};
    std::vector<Item> items_;
    QPointer<AnalysisButton> analysisButton_;
    QPointer<StudyAnalysisWatcher> studyWatcher_;
    QPointer<PreviewSourceButton> previewButton_;
    QPointer<TintedToolButton> explorerToggle_;
    QPointer<TintedToolButton> inspectorToggle_;
    PaletteFollower palette_;
    QShortcut* previewShortcut_ = nullptr;
    std::vector<QMetaObject::Connection> serviceConnections_;
    ToolbarDensity density_ = ToolbarDensity::full;
};

} // namespace corvane
