#pragma once

#include "app/movelist/CommentEditorPopover.h"
#include "core/model/MoveNode.h"
#include "core/session/GameViewModel.h"
#include "core/session/MoveListActions.h"

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QSplitter;
class QStackedWidget;
class QVariantAnimation;

namespace corvane {

class AppState;

class AnalysisInspectorView;
class BoardCenterPanel;
class GameKeyboard;
class GameSession;
class GhostWiring;
class HoveredLineIndex;
class RecapView;
class StudiesStore;

// The content of a game window for one session: the board area (or, after
// an analysis, its recap) and the analysis inspector side by side, the
// deletion alert and the comment editor. It keeps the keyboard on the board, plays the move sounds and
// remembers the width the user gives the inspector.
class GameDetailView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* inspectorWidthKey = "ui.inspectorPaneWidth";
    static constexpr double defaultInspectorWidth = 940;
    // The board's least (256, its squares never below 240) beside the evaluation bar, with margins.
    static constexpr int boardAreaMinimumWidth = 344;

    // The services, settings and sounds come from `appState`.
    GameDetailView(GameSession& session, AppState& appState, std::function<void()> onReturnToHub,
                   QWidget* parent = nullptr);
    ~GameDetailView() override;

    GameSession& session() const { return session_; }
    QSplitter& split() const { return *split_; }
    QWidget& boardArea() const { return *boardArea_; }
    // The board area or the recap, whichever shows.
    QStackedWidget& centre() const { return *centre_; }
    BoardCenterPanel& boardPanel() const { return *boardPanel_; }
    GameKeyboard& keyboard() const { return *keyboard_; }
    AnalysisInspectorView& inspector() const { return *inspector_; }
    // The engine line under the pointer in the engine tab; the board reads it.
    HoveredLineIndex& hoveredLineIndex() const { return *hoveredLineIndex_; }
    // The ghost lines' sources, zone and studies; the keyboard reads through it.
    GhostWiring& ghostWiring() const { return *ghostWiring_; }
    QMessageBox* deletionAlert() const { return deletionAlert_; }
    CommentEditorPopover* commentPopover() const { return popover_; }
    const std::function<void()>& onReturnToHub() const { return onReturnToHub_; }

    // A study is written by the exercises store when its file lies in that
    // folder, else by the studies store.
    static MoveListActionPorts studySavePorts(StudiesStore& studies, StudiesStore& exercises);

    // The inspector opens at the stored width, never below 820 while the
    // analysis column shows, 340 otherwise.
    static int idealInspectorWidth(double stored, bool analysisColumnVisible);
    // The width to store for a new pane width: a multiple of 4, and only when
    // it differs from the stored one by 4 or more.
    static std::optional<int> widthToStore(double width, double stored);
    void trackInspectorWidth(double width);

    static QString deletionTitle(const std::optional<GameViewModel::PendingDeletion>& deletion);
    static QString deletionMessage(GameViewModel::PendingDeletion::Kind kind, std::int64_t count);

    // Gives the board the keyboard unless a text field holds it, retrying
    // while the window settles.
    void focusBoardKeyboard(int firstWaitMs, int retries, int retryWaitMs);
    bool keyboardFocused() const;
    // Shows the inspector and its notes, and puts the keyboard in the note of the current move.
    void focusNotes();

    // The recap replaces the board while this is on and the analysis holds
    // at least one move annotation. A whole-game analysis that ends while
    // the window is open turns it on; "Retour à l'échiquier" turns it off.
    bool showRecap() const { return showRecap_; }
    void setShowRecap(bool show);
    RecapView* recapView() const { return recap_; }
    QAbstractButton* recapReturnButton() const { return recapReturn_; }
    // The fade of the alternative coming in; idle under reduced motion.
    QVariantAnimation* centreFade() const { return centreFade_; }

  signals:
    void showRecapChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void handleCurrentNodeChange();
    void playMoveSound(const MoveNode& node);
    void refreshGhostZone();
    void presentDeletionAlert();
    void presentCommentPopover();
    void dismissCommentPopover();
    void saveComment(const std::optional<QString>& text, const MoveNode::Ptr& node);
    void closeCommentPopover();
    void focusAttempt(int remaining, int retryWaitMs);
    void placeSplit();
    void holdMinimumWidths();
    void updateCentre();
    void followAnalysisRun();
    void fadeIn(QWidget* widget);

    GameSession& session_;
    // Checked by the deferred calls that reach the session: it may close first.
    QPointer<GameSession> liveSession_;
    AppState& appState_;
    std::function<void()> onReturnToHub_;
    QSplitter* split_;
    QStackedWidget* centre_;
    QWidget* boardArea_;
    QWidget* recapHost_ = nullptr;
    RecapView* recap_ = nullptr;
    QAbstractButton* recapReturn_ = nullptr;
    QVariantAnimation* centreFade_;
    bool showRecap_ = false;
    bool runWasGoing_ = false;
    bool ownRunWasGoing_ = false;
    BoardCenterPanel* boardPanel_;
    GameKeyboard* keyboard_;
    AnalysisInspectorView* inspector_;
    HoveredLineIndex* hoveredLineIndex_;
    GhostWiring* ghostWiring_;
    QPointer<QMessageBox> deletionAlert_;
    QPointer<CommentEditorPopover> popover_;
    bool dismissingPopover_ = false;
    bool splitPlaced_ = false;
    // The window's own least width, before the game's columns ask for more.
    int windowFloor_ = -1;
    bool ghostWiringStarted_ = false;
    QUuid currentNodeID_;
    MoveNode::Ptr lastSoundNode_;
    bool hadLiveLines_ = false;
};

} // namespace corvane
