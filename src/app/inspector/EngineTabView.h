#pragma once

#include "app/inspector/RowPreviewFrame.h"
#include "app/look/PaletteFollower.h"
#include "chess/Position.h"
#include "core/model/EngineLine.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/NotationStyle.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class ECODatabase;
class GameViewModel;
class HoveredLineIndex;
class MiniBoardView;
class MoveFlowLayout;
class PVMoveChip;
class Settings;

// What the engine tab shows, handed in whole on each refresh.
struct EngineTabInputs {
    // The analysis whose best lines describe the shown position.
    std::optional<MoveAnnotation> annotation;
    // Depth reached so far by the live or enrichment search of the position.
    std::optional<int> enrichmentDepth;
    // A whole-game analysis is running.
    bool isAnalyzing = false;
    // Where the lines start, and the SAN moves from the game's start to it.
    chess::Position basePosition = chess::Position::standard();
    QStringList basePathSANs;
    std::optional<std::vector<EngineLine>> liveLines;
    bool liveAnalysisEnabled = false;
    // The engine line projected on the board, and the move reached in it.
    std::optional<int> activeGhostLineIndex;
    std::optional<int> activeGhostStepIndex;
    bool boardFlipped = false;
    NotationStyle::Style notationStyle = NotationStyle::Style::french;
};

class EngineLineRow;
class EnginePreviewPopover;

// The engine lines of the shown position, best first: rank, evaluation from
// White's side and the moves as chips. Pointing at a chip previews the
// position after it and tells the board which line is pointed at; a click
// plays the line up to the pointed move. While a new search of the same
// position runs, the last lines shown stay, dimmed; a position with no legal
// move shows its result instead. One long-lived widget: it keeps those lines
// and the pointed move across refreshes.
class EngineTabView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* engineArrowsAllKey = "board.engineArrowsAll";
    static constexpr int maxLines = 5;

    struct HoverTarget {
        int lineIndex = 0;
        int moveIndex = 0;
        friend bool operator==(const HoverTarget&, const HoverTarget&) = default;
    };

    enum class ContentState { lines, dimmedPrevious, searching, blank, hint, finished };

    // The full-game lines win over live ones, which win over the enrichment lines.
    static std::vector<EngineLine> displayedLines(const EngineTabInputs& inputs);
    static std::optional<QString> depthLabel(const EngineTabInputs& inputs);
    // Count, "|", then the first move of each line ("?" for an empty one).
    static QString linesSignature(const std::vector<EngineLine>& lines);
    static ContentState contentState(const EngineTabInputs& inputs, bool hasPreviousLines);
    static QString searchingText(std::optional<int> depth);
    // "Mat — les Noirs gagnent", "Pat — partie nulle"; none while a move is left.
    static std::optional<QString> finishedText(const chess::Position& position);
    // How many moves of line `lineIndex` a click plays: up to the pointed move, else all.
    static int playedMoveCount(const std::optional<HoverTarget>& hover, int lineIndex, int lineLength);
    static QString chipText(const QString& san, NotationStyle::Style style);
    // The first `moveIndex` + 1 moves, as on the chips, space separated.
    static QString previewMovesText(const QStringList& moves, int moveIndex, NotationStyle::Style style);

    static inline const QString hintText = QStringLiteral("Lancez l'analyse pour voir les lignes du moteur");
    static inline const QString arrowsTooltip =
        QStringLiteral("Dessiner les trois meilleures lignes en flèches sur l'échiquier");

    explicit EngineTabView(Settings& settings, QWidget* parent = nullptr);
    ~EngineTabView() override;

    const EngineTabInputs& inputs() const { return inputs_; }
    void setInputs(EngineTabInputs inputs);
    // The header whole, on two rows if need be, with any depth text it may show.
    int leastWidth() const;
    // Down to leastWidth(), whichever way the header lies now.
    QSize minimumSizeHint() const override;

    void setGameViewModel(GameViewModel* gameVM);
    void setHoveredLineIndex(HoveredLineIndex* index);
    void setTooltips(AppTooltips* tooltips);
    // The openings named in the preview; none names no opening.
    void setOpenings(const ECODatabase* openings);
    void setOnEngineLineTapped(std::function<void(const QStringList&)> callback);
    void setOnEngineMovesTapped(std::function<void(const QStringList&)> callback);

    const std::optional<HoverTarget>& hover() const { return hover_; }
    // The last lines shown, dimmed only over the position they belong to.
    const std::vector<EngineLine>& previousLines() const { return previousLines_; }
    ContentState shownState() const { return state_; }
    bool engineArrowsAll() const;

    void toggleEngineArrows();
    void playLine(int lineIndex);
    // A chip's pointer entry or exit; an exit clears only its own target.
    void moveHoverChanged(int lineIndex, int moveIndex, bool inside);

    // The parts a test or a tour looks at.
    QToolButton& arrowsToggle() const { return *toggle_; }
    QLabel& depthLabelView() const { return *depth_; }
    QLabel& statusLabel() const { return *status_; }
    QWidget& spinner() const { return *spinner_; }
    QWidget& linesBox() const { return *linesBox_; }
    std::vector<EngineLineRow*> rows() const;
    EnginePreviewPopover* popover() const { return popover_; }

  protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    static constexpr int headerSpacing = 6;
    void rememberLines();
    void refresh();
    void syncRows(const std::vector<EngineLine>& lines, bool interactive);
    void setHover(std::optional<HoverTarget> hover);
    void refreshChipStates();
    void refreshToggle();
    void refreshPreview();
    void closePreview();
    void refreshStatusColor();
    void applyColors();

    Settings& settings_;
    EngineTabInputs inputs_;
    QPointer<GameViewModel> gameVM_;
    QPointer<HoveredLineIndex> hoveredLineIndex_;
    QPointer<AppTooltips> tooltips_;
    const ECODatabase* openings_ = nullptr;
    std::function<void(const QStringList&)> onEngineLineTapped_;
    std::function<void(const QStringList&)> onEngineMovesTapped_;

    std::vector<EngineLine> previousLines_;
    chess::Position previousLinesPosition_ = chess::Position::standard();
    std::optional<QString> lastSignature_;
    std::optional<HoverTarget> hover_;
    std::vector<EngineLine> shownLines_;
    ContentState state_ = ContentState::hint;

    QLabel* title_;
    QHBoxLayout* trailing_ = nullptr;
    QToolButton* toggle_;
    QLabel* depth_;
    QWidget* content_;
    QWidget* linesBox_;
    QVBoxLayout* linesLayout_;
    QWidget* spinner_;
    QWidget* searching_;
    QWidget* searchingSpinner_;
    QLabel* status_;
    QPointer<EnginePreviewPopover> popover_;
    PaletteFollower paletteFollower_;
};

// One engine line: its rank, evaluation and move chips, clicked as a whole.
class EngineLineRow : public QAbstractButton {
    Q_OBJECT
  public:
    EngineLineRow(int index, QWidget* parent = nullptr);

    int index() const { return index_; }
    void setLine(const EngineLine& line, const QString& evalText, const QStringList& chipTexts);
    void setActiveGhost(bool active);
    void applyColors();
    bool isActiveGhost() const { return activeGhost_; }
    QColor backgroundColor() const;

    const std::vector<PVMoveChip*>& chips() const { return chips_; }
    QLabel& numberLabel() const { return *number_; }
    QLabel& evalLabel() const { return *eval_; }

  signals:
    void chipHovered(int moveIndex, bool inside);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    int index_;
    bool activeGhost_ = false;
    QLabel* number_;
    QLabel* eval_;
    QWidget* movesBox_;
    MoveFlowLayout* flow_;
    std::vector<PVMoveChip*> chips_;
};

// The preview beside a pointed row: the position after the pointed move, the
// opening it reaches and the moves up to it. A frameless tool-tip window, so
// the pointer's hover over the row goes on.
class EnginePreviewPopover : public RowPreviewFrame {
    Q_OBJECT
  public:
    explicit EnginePreviewPopover(QWidget* owner);

    struct Content {
        chess::Position position;
        std::optional<std::pair<chess::Square, chess::Square>> lastMove;
        bool flipped = false;
        std::optional<QString> ecoCode;
        std::optional<QString> ecoName;
        QString movesText;
        int movesMaxLines = 2;
        int lineIndex = 0;
        int boardSize = 180;
        // Under the anchor, else beside it.
        bool below = false;
    };
    void show(const Content& content, const QRect& rowGlobalBounds);
    const Content& content() const { return content_; }

    MiniBoardView& board() const { return *board_; }
    QWidget& openingRow() const { return *openingRow_; }
    QLabel& codeLabel() const { return *code_; }
    QLabel& nameLabel() const { return *name_; }
    QLabel& movesLabel() const { return *moves_; }

  signals:
    // Closed by something else than the tab (the desktop).
    void closedElsewhere(int lineIndex);

  private:
    Content content_;
    MiniBoardView* board_;
    QWidget* openingRow_;
    QLabel* code_;
    QLabel* name_;
    QLabel* moves_;
};

} // namespace corvane
