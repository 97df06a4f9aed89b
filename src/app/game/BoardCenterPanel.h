#pragma once

#include "app/board/BoardInputs.h"
#include "core/model/BoardAnnotations.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

class AppTooltips;
class Settings;

class BoardView;
class BranchChoicesBarView;
class GameSession;
class SiblingsBarView;
class VariationBreadcrumbView;
class VerticalEvalBarView;

// The board column of a game window: the board fed from one session, its
// clicks, drags and promotion choices sent to the session's view model, its
// right-button drags turned into arrows and coloured squares on the current move.
// Around the board: the variation breadcrumb above, the evaluation bar beside
// it, and below either the continuations of a fork or the alternatives of the
// current move. For now it shows the board without engine, preview or tree arrows.
class BoardCenterPanel : public QWidget {
    Q_OBJECT
  public:
    // With `onReturnToHub`, a button above the board leads back to the welcome hub.
    explicit BoardCenterPanel(GameSession& session, QWidget* parent = nullptr,
                              std::function<void()> onReturnToHub = {});

    BoardView& board() const { return *board_; }
    VerticalEvalBarView& evalBar() const { return *evalBar_; }
    VariationBreadcrumbView& breadcrumb() const { return *breadcrumb_; }
    SiblingsBarView& siblingsBar() const { return *siblingsBar_; }
    BranchChoicesBarView& branchChoicesBar() const { return *branchBar_; }
    void setTooltips(AppTooltips* tooltips);
    // Repaints when the board theme or the piece set changes in `settings`.
    void followSettings(Settings& settings);
    // The inputs for the session's current state.
    BoardInputs buildInputs();
    void refresh();

    // Shift green, else Alt blue, else Ctrl yellow, else red.
    static AnnotationColor annotationColor(Qt::KeyboardModifiers modifiers);

  private:
    GameSession& session_;
    // A refresh queued before the session closed must not reach it afterwards.
    QPointer<GameSession> alive_;
    BoardView* board_;
    VerticalEvalBarView* evalBar_;
    VariationBreadcrumbView* breadcrumb_;
    SiblingsBarView* siblingsBar_;
    BranchChoicesBarView* branchBar_;
    bool refreshQueued_ = false;
    void scheduleRefresh();
    void refreshEvalBar();
    void refreshTreeBars();
};

} // namespace corvane
