#pragma once

#include "app/board/BoardInputs.h"
#include "app/board/BoardOverlayAssembly.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/PlayerInfoBar.h"
#include "core/model/BoardAnnotations.h"
#include "core/model/MoveNode.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class AppState;
class AppTooltips;
class Settings;
class ToastCenter;

class BoardView;
class BranchChoicesBarView;
class ForkChoicePickerView;
class GameKeyCommands;
class GameSession;
class GhostWiring;
struct GhostLineProvider;
class HoveredLineIndex;
class PreviewStripView;
class SiblingsBarView;
class VariationBreadcrumbView;
class VerticalEvalBarView;

// The board column of a game window: the board fed from one session, its
// clicks, drags and promotion choices sent to the session's view model, its
// right-button drags turned into arrows and coloured squares on the current move.
// From the top: the toolbar, the player bar of the side at the top, the
// variation breadcrumb, the evaluation bar beside the board, the other player's
// bar, either the continuations of a fork or the alternatives of the current
// move, and in analysis mode the strip naming the previewed line. The card of
// an open fork choice floats over the bottom of the board.
class BoardCenterPanel : public QWidget {
    Q_OBJECT
  public:
    // The toolbar's hub button calls `onReturnToHub`, when there is one.
    explicit BoardCenterPanel(GameSession& session, QWidget* parent = nullptr,
                              std::function<void()> onReturnToHub = {});

    GameDetailToolbar& toolbar() const { return *toolbar_; }
    PlayerInfoBar& topPlayerBar() const { return *topBar_; }
    PlayerInfoBar& bottomPlayerBar() const { return *bottomBar_; }
    BoardView& board() const { return *board_; }
    VerticalEvalBarView& evalBar() const { return *evalBar_; }
    VariationBreadcrumbView& breadcrumb() const { return *breadcrumb_; }
    SiblingsBarView& siblingsBar() const { return *siblingsBar_; }
    BranchChoicesBarView& branchChoicesBar() const { return *branchBar_; }
    ForkChoicePickerView& forkCard() const { return *forkCard_; }
    PreviewStripView& previewStrip() const { return *previewStrip_; }
    void setTooltips(AppTooltips* tooltips);
    // The toolbar's services and the toasts and position search of the bars' menu.
    void setServices(const GameDetailToolbar::Services& services, ToastCenter* toasts);
    // The same, taken from the application state and its services.
    void setAppState(AppState& state);

    // One player's bar for the session's current position.
    static PlayerInfoBar::Inputs playerBarInputs(GameSession& session, bool white);
    // The player bars' context menu: the position search, and the game's
    // address to copy when it has one.
    void fillPlayerBarMenu(QMenu& menu);
    void searchCurrentPosition();
    void copyGameURL();
    // Repaints when the board theme, the piece set or an arrow setting
    // changes in `settings`.
    void followSettings(Settings& settings);
    // The preview lines come from `wiring` (else from the session alone).
    void setGhostWiring(GhostWiring* wiring);
    // The engine line under the pointer in the inspector.
    void setHoveredLineIndex(HoveredLineIndex* hovered);
    // The fork choice the card shows and answers; the keys stay with `commands`.
    void setKeyCommands(GameKeyCommands* commands);
    // The inputs for the session's current state.
    BoardInputs buildInputs();
    void refresh();

    // Shift green, else Alt blue, else Ctrl yellow, else red.
    static AnnotationColor annotationColor(Qt::KeyboardModifiers modifiers);

    // The fork card's answers, as a click, a hover or its close button gives them.
    void hoverForkChoice(int index);
    void selectForkChoice(const MoveNode::Ptr& node);
    void dismissForkChoice();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    GameSession& session_;
    // A refresh queued before the session closed must not reach it afterwards.
    QPointer<GameSession> alive_;
    GameDetailToolbar* toolbar_;
    PlayerInfoBar* topBar_;
    PlayerInfoBar* bottomBar_;
    BoardView* board_;
    VerticalEvalBarView* evalBar_;
    QVBoxLayout* evalColumnLayout_ = nullptr;
    VariationBreadcrumbView* breadcrumb_;
    SiblingsBarView* siblingsBar_;
    BranchChoicesBarView* branchBar_;
    PreviewStripView* previewStrip_;
    ForkChoicePickerView* forkCard_;
    QPointer<Settings> settings_;
    QPointer<GhostWiring> ghostWiring_;
    QPointer<HoveredLineIndex> hovered_;
    QPointer<GameKeyCommands> commands_;
    std::function<void(const QString&)> openPositionSearch_;
    QPointer<ToastCenter> toasts_;
    bool refreshQueued_ = false;
    void scheduleRefresh();
    void refreshEvalBar();
    void refreshTreeBars();
    void refreshPlayerBars();
    void refreshForkCard();
    void refreshOverlays();
    GhostLineProvider ghostLineProvider() const;
    BoardOverlayInputs overlayInputs(const GhostLineProvider& provider) const;
    void placeForkCard();
};

} // namespace corvane
