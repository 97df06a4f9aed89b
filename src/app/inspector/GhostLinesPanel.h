#pragma once

#include "app/inspector/RowPreviewFrame.h"
#include "app/look/AdaptiveColor.h"
#include "app/look/PaletteFollower.h"
#include "chess/Position.h"
#include "core/session/GhostLine.h"
#include "core/session/GhostLineScorer.h"
#include "core/studies/StudyEntry.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class CapsuleLabel;
class GameSession;
class MiniBoardView;
class MoveFlowLayout;
class PVMoveChip;
class Settings;
class StudiesStore;

// What the panel reaches beyond its session.
struct GhostLinesPanelServices {
    QPointer<AppTooltips> tooltips{};
    QPointer<GhostLineScorer> scorer;
    QPointer<StudiesStore> studies{};
    // Adds moves 0…lastIndex, played from `start`, to the study.
    std::function<void(const QStringList& moves, int lastIndex, const chess::Position& start,
                       const StudyEntry& study)>
        addLineToRepertoire{};
};

// A line of moves split where the shown step ends.
enum class MoveLineTone { primary, secondary };
struct MoveLineRun {
    QString text;
    MoveLineTone tone;
    friend bool operator==(const MoveLineRun&, const MoveLineRun&) = default;
};

class GhostLineRow;
class GhostRowPopover;

// The ghost lines of the current position in the analysis column: a header
// naming the source, with the toggle of the board's arrows, then one row per
// line (number, badge, score, move chips). A click on a chip moves the ghost
// cursor there, a double click opens the line as a preview variation, the
// context menu adds it to a study. Hovering a row previews where it leads.
class GhostLinesPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int scrollMs = 150;
    static inline const QString arrowsTooltip =
        QStringLiteral("Dessiner le premier coup de chaque ligne sur l'échiquier");
    static inline const QString keyHint = QStringLiteral("Tab ⇄  ←→");

    // The move as the notation style setting writes it, read anew each time.
    static QString displayedSAN(const QString& san, const Settings& settings);
    // The moves up to `activeIndex` in the primary tone, then a blank and the
    // rest in the secondary one; the second run only when there is a rest.
    static std::vector<MoveLineRun> colouredMoveLine(const QStringList& moves, int activeIndex,
                                                     const Settings& settings);
    // The runs as rich text in the scheme's colours, their text escaped.
    static QString moveLineHtml(const std::vector<MoveLineRun>& runs, ColorScheme scheme);
    static AdaptiveColor toneColour(MoveLineTone tone);
    // From the side to move's point of view: a mate decides alone.
    static AdaptiveColor scoreColour(const GhostLineScorer::Score& score);
    // "+0.4", "M3", "-M3", from White's point of view.
    static QString scoreText(const GhostLineScorer::Score& score);
    static AdaptiveColor numberColour(int index);

    GhostLinesPanel(GameSession& session, Settings& settings, GhostLinesPanelServices services,
                    QWidget* parent = nullptr);
    ~GhostLinesPanel() override;

    void setInfo(const GhostInspectorInfo& info);
    const GhostInspectorInfo& info() const { return info_; }

    // The row and chip under the pointer.
    const std::optional<int>& hoveredGhostLineIndex() const { return hoveredLine_; }
    const std::optional<int>& hoveredGhostStep() const { return hoveredStep_; }
    void rowHoverChanged(int row, bool inside);
    void chipHoverChanged(int row, int step, bool inside);

    // The gestures of chip `step` of row `row`. A single click waits on
    // `singleClickTimer` (the double-click interval), so that a double click drops it.
    void chipClicked(int row, int step);
    void chipDoubleClicked(int row, int step);
    // The chip's context menu; the caller shows and owns it.
    QMenu* ghostMoveMenu(int row, int step, QWidget* parent = nullptr);
    void toggleArrows();
    bool arrowsOn() const;

    // The parts a test or a tour looks at.
    QLabel& sourceLabel() const { return *source_; }
    QLabel& eyeIcon() const { return *eye_; }
    QToolButton& arrowsToggle() const { return *toggle_; }
    QLabel& hintLabel() const { return *hint_; }
    QScrollArea& scrollArea() const { return *scroll_; }
    const std::vector<GhostLineRow*>& rows() const { return rows_; }
    GhostRowPopover* popover() const { return popover_; }
    QTimer& singleClickTimer() { return clickTimer_; }
    // The scroll to the active line while it runs.
    QPropertyAnimation* scrollAnimation() const;

  protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void syncRows();
    void refreshRows();
    void scrollToActiveRow();
    void refreshPopover();
    void refreshToggle();
    void applyColors();
    void fillRepertoireMenu(QMenu& menu, const std::optional<QUuid>& folderID, const QStringList& moves,
                            int step, const chess::Position& start);
    chess::Position startPosition() const;

    GameSession& session_;
    QPointer<QObject> alive_;
    Settings& settings_;
    GhostLinesPanelServices services_;
    GhostInspectorInfo info_;
    bool shownOnce_ = false;
    std::optional<int> hoveredLine_;
    std::optional<int> hoveredStep_;
    struct PendingClick {
        int row = 0;
        int step = 0;
        GhostSource source = GhostSource::engine();
    };
    std::optional<PendingClick> pendingClick_;
    QTimer clickTimer_;
    QTimer scrollTimer_;
    QPointer<QPropertyAnimation> scrollAnimation_;

    QLabel* eye_;
    QLabel* source_;
    QToolButton* toggle_;
    QLabel* hint_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::vector<GhostLineRow*> rows_;
    QPointer<GhostRowPopover> popover_;
    PaletteFollower paletteFollower_;
};

// One ghost line: its number, the badge and score capsules over the move chips.
class GhostLineRow : public QWidget {
    Q_OBJECT
  public:
    explicit GhostLineRow(QWidget* parent = nullptr);

    struct State {
        int index = 0;
        bool active = false;
        // -1 when the row is not the active one.
        int activeStep = -1;
        std::optional<QString> badge;
        std::optional<QString> badgeIcon;
        std::optional<GhostLineScorer::Score> score;
        QStringList chipTexts;
    };
    void setState(State state);
    const State& state() const { return state_; }
    void applyColors();
    QColor backgroundColor() const;

    QLabel& numberLabel() const { return *number_; }
    QWidget& badgeChip() const { return *badge_; }
    QLabel& badgeText() const { return *badgeText_; }
    QLabel& badgeIcon() const { return *badgeIcon_; }
    CapsuleLabel& scoreChip() const { return *score_; }
    const std::vector<PVMoveChip*>& chips() const { return chips_; }

  signals:
    void hoverChanged(bool inside);
    void chipHovered(int step, bool inside);
    void chipClicked(int step);
    void chipDoubleClicked(int step);
    void chipMenuRequested(int step, const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    State state_;
    bool doubleClicked_ = false;
    QLabel* number_;
    QWidget* badge_;
    QLabel* badgeIcon_;
    QLabel* badgeText_;
    CapsuleLabel* score_;
    QWidget* movesBox_;
    MoveFlowLayout* flow_;
    std::vector<PVMoveChip*> chips_;
};

// Where a hovered row leads: the board after the previewed move and the line
// with its played part standing out.
class GhostRowPopover : public RowPreviewFrame {
    Q_OBJECT
  public:
    static constexpr int boardSize = 200;
    static constexpr int textWidth = 220;

    explicit GhostRowPopover(QWidget* owner);

    struct Content {
        chess::Position position;
        std::optional<std::pair<chess::Square, chess::Square>> lastMove;
        bool flipped = false;
        std::vector<MoveLineRun> moves;
        int row = 0;
        int step = 0;
    };
    void show(const Content& content, const QRect& rowGlobalBounds);
    const Content& content() const { return content_; }
    MiniBoardView& board() const { return *board_; }
    QLabel& movesLabel() const { return *moves_; }

  private:
    Content content_;
    MiniBoardView* board_;
    QLabel* moves_;
};

} // namespace corvane
