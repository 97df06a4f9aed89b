#pragma once

#include "app/look/PaletteFollower.h"
#include "core/analysisstore/AnalysisResult.h"
#include "core/model/EngineLine.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveNode.h"
#include "core/openings/ExplorerRecords.h"
#include "core/openings/TablebaseRecords.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AnalysisTabBar;
class AppTooltips;
class BusyIndicator;
class ClassBadgeSquare;
class ECODatabase;
class EngineTabView;
class EvalTabView;
class GameDocument;
class GameViewModel;
class HoveredLineIndex;
class InfoTabView;
class Settings;
class StudyAnalysisStore;
class VariationLinesSectionView;

enum class AnalysisPanelPart { header, content };

enum class AnalysisTab { lines, eval, info };

namespace AnalysisTabInfo {
inline constexpr const char* settingsKey = "tessalt.analysis.tab";
inline constexpr std::array<AnalysisTab, 3> allCases = {AnalysisTab::lines, AnalysisTab::eval,
                                                        AnalysisTab::info};
QString rawValue(AnalysisTab tab);
QString title(AnalysisTab tab);
QString symbol(AnalysisTab tab);
std::optional<AnalysisTab> fromRawValue(const QString& raw);
// The tab a stored value selects: an unknown value selects the lines.
AnalysisTab selected(const QString& raw);
} // namespace AnalysisTabInfo

// What one analysis panel shows. Equality leaves out the actions and the
// board model, compares the node and the document by identity and the
// result by its summary figures only: a host skips a rebuild while it holds.
struct AnalysisPanelInputs {
    std::optional<MoveAnnotation> annotation;
    std::optional<MoveAnnotation> engineLinesAnnotation;
    AnalysisResult analysisResult;
    MoveNode::Ptr currentNode;
    bool isAnalyzing = false;
    double progress = 0;
    std::optional<int> enrichmentDepth;
    std::optional<std::vector<EngineLine>> liveLines;
    bool liveAnalysisEnabled = false;
    QPointer<GameDocument> document;
    std::optional<OpeningStats> openingStats;
    std::optional<TablebaseResult> tablebaseResult;
    std::function<void(const QStringList&)> onEngineLineTapped;
    std::function<void(const QStringList&)> onEngineMovesTapped;
    // The deepen button exists only with it.
    std::function<void()> onDeepenMove;
    bool deepenBusy = false;
    bool isLiveGame = false;
    std::function<void(int)> onSelectMove;
    // The engine line under the pointer; the panels compare its value.
    QPointer<HoveredLineIndex> hoveredLineIndex;
    bool gameIsAnalyzed = false;
    std::optional<int> activeGhostLineIndex;
    std::optional<int> activeGhostStepIndex;
    std::optional<int> activeTreeLineIndex;
    std::optional<int> activeTreeStepIndex;
    bool boardFlipped = false;
    // The continuation lines exist only with it.
    QPointer<GameViewModel> gameVM;

    std::optional<int> hoveredValue() const;
    friend bool operator==(const AnalysisPanelInputs& a, const AnalysisPanelInputs& b);
};

// What the content's tabs need of the application.
struct AnalysisPanelServices {
    QPointer<AppTooltips> tooltips;
    const ECODatabase* openings = nullptr;
    QPointer<StudyAnalysisStore> studyAnalysis{};
};

// The analysis of the selected move in one of two parts: the header (run
// progress, the move's verdict with precision, loss and the deepen button,
// the tab bar) or the content (the selected tab in a scroll area). The two
// parts of every window share the selected tab through the settings.
class AnalysisPanelView : public QWidget {
    Q_OBJECT
  public:
    AnalysisPanelView(AnalysisPanelPart part, Settings& settings, AnalysisPanelServices services = {},
                      QWidget* parent = nullptr);

    AnalysisPanelPart part() const { return part_; }
    const AnalysisPanelInputs& inputs() const { return inputs_; }
    // Rebuilds only when the inputs differ from the last ones.
    void setInputs(AnalysisPanelInputs inputs);
    int rebuildCount() const { return rebuildCount_; }
    AnalysisTab selectedTab() const;
    // The header's least width holds its verdict row, whichever row shows:
    // the column's least width is the same before the first verdict and after.
    QSize minimumSizeHint() const override;

    // "Analyse globale — 20/40": the moves analysed out of the main line's.
    static QString progressText(double progress, const GameDocument* document);
    static QString precisionText(double accuracy);
    // "-0.6%" when the move lost more than half a point of winning chance.
    static std::optional<QString> lossText(const MoveAnnotation& annotation);
    static QString badgeText(MoveClassification classification);
    static QString emptyMessage(bool hasMove, bool gameIsAnalyzed, bool isAnalyzing);
    static QString deepenTooltip(bool isLiveGame, bool busy);
    // The SAN of every move from the game's start to the node.
    static QStringList sanPath(MoveNode::Ptr node);

    // Header parts; null in the content.
    QWidget* progressStrip() const { return progressStrip_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QWidget* summaryRow() const { return summaryRow_; }
    ClassBadgeSquare* badge() const { return badge_; }
    QLabel* classLabel() const { return classLabel_; }
    QLabel* precisionLabel() const { return precisionLabel_; }
    QWidget* lossBox() const { return lossBox_; }
    // Beside the verdict, or under it when the row cannot hold it beside.
    bool lossBesideVerdict() const { return lossBeside_; }
    QLabel* lossLabel() const { return lossLabel_; }
    QToolButton* deepenButton() const { return deepenButton_; }
    BusyIndicator* deepenSpinner() const { return deepenSpinner_; }
    QWidget* emptyRow() const { return emptyRow_; }
    ClassBadgeSquare* emptySquare() const { return emptySquare_; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    AnalysisTabBar* tabBar() const { return tabBar_; }
    // Content parts; null in the header, or until first needed.
    QScrollArea* scrollArea() const { return scroll_; }
    EngineTabView* engineTab() const { return engineTab_; }
    VariationLinesSectionView* variationLines() const { return variationLines_; }
    EvalTabView* evalTab() const { return evalTab_; }
    InfoTabView* infoTab() const { return infoTab_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void holdLinesLeastWidth();
    void buildHeader();
    // The summary row's width with the loss beside the texts or under them,
    // for the widest verdict, precision and loss.
    int summaryWidth(bool lossBeside) const;
    int summaryHeight(int width) const;
    void placeLoss(int width);
    void buildContent();
    void rebuild();
    void rebuildHeader();
    void refreshPage();
    void showSelectedTab();
    void applyColors();

    AnalysisPanelPart part_;
    Settings& settings_;
    AnalysisPanelServices services_;
    AnalysisPanelInputs inputs_;
    std::optional<int> shownHovered_;
    bool built_ = false;
    int rebuildCount_ = 0;
    PaletteFollower paletteFollower_;

    QWidget* progressStrip_ = nullptr;
    QLabel* progressIcon_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QWidget* progressDivider_ = nullptr;
    QWidget* summaryRow_ = nullptr;
    QVBoxLayout* summaryTexts_ = nullptr;
    bool lossBeside_ = true;
    ClassBadgeSquare* badge_ = nullptr;
    QLabel* classLabel_ = nullptr;
    QLabel* precisionLabel_ = nullptr;
    QWidget* lossBox_ = nullptr;
    QLabel* lossLabel_ = nullptr;
    QLabel* lossCaption_ = nullptr;
    QToolButton* deepenButton_ = nullptr;
    BusyIndicator* deepenSpinner_ = nullptr;
    QWidget* emptyRow_ = nullptr;
    ClassBadgeSquare* emptySquare_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    AnalysisTabBar* tabBar_ = nullptr;

    QScrollArea* scroll_ = nullptr;
    QWidget* linesPage_ = nullptr;
    QWidget* evalPage_ = nullptr;
    QWidget* infoPage_ = nullptr;
    EngineTabView* engineTab_ = nullptr;
    VariationLinesSectionView* variationLines_ = nullptr;
    QPointer<GameViewModel> variationLinesVM_;
    EvalTabView* evalTab_ = nullptr;
    InfoTabView* infoTab_ = nullptr;
};

// The 40 × 40 rounded square of the summary: a tinted fill and a centred
// text that shrinks to 60 % to fit.
class ClassBadgeSquare : public QWidget {
    Q_OBJECT
  public:
    explicit ClassBadgeSquare(QWidget* parent = nullptr);
    void setContent(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill);
    const QString& text() const { return text_; }
    const QColor& fill() const { return fill_; }
    QSize sizeHint() const override { return {40, 40}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QFont font_;
    QColor textColor_;
    QColor fill_;
};

// "Lignes", "Éval", "Infos": equal buttons in one rounded outline; a click
// stores the tab.
class AnalysisTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit AnalysisTabBar(Settings& settings, QWidget* parent = nullptr);
    QAbstractButton* button(AnalysisTab tab) const { return buttons_[std::size_t(tab)]; }
    // Follows the stored tab.
    void refresh();
    QSize sizeHint() const override { return {240, 30}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Settings& settings_;
    std::array<QAbstractButton*, 3> buttons_{};
};

} // namespace corvane
