/*
 * Draws the analysis side panel in two separate parts: a header with a progress strip, the verdict
 * on the current move and the tab bar, and a scrolling content area with one page per tab.
 * Whichever part a view is built as, setInputs stores the latest inputs and redraws only when
 * something shown has changed. The chosen tab lives in Settings, not in the views, so a click
 * writes the setting and both parts read it back. The verdict row measures itself through
 * callbacks into the panel, because its loss figure moves between two places depending on the
 * width.
 */
#include "app/inspector/AnalysisPanelView.h"

#include "app/inspector/EngineTabView.h"
#include "app/inspector/EvalTabView.h"
#include "app/inspector/InfoTabView.h"
#include "app/inspector/VariationLinesSectionView.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/widgets/BrowserDivider.h"
#include "app/widgets/PaintedItem.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameViewModel.h"
#include "core/session/HoveredLineIndex.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyAnalysisStore.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace AnalysisTabInfo {

// These strings are what the settings store and what fromRawValue reads back, and the tab buttons'
// object names end with them. Changing one makes a stored choice unreadable, and selected() then
// falls back to the lines tab.
QString rawValue(AnalysisTab tab) {
    switch (tab) {
    case AnalysisTab::lines:
        return QStringLiteral("lines");
    case AnalysisTab::eval:
        return QStringLiteral("eval");
    case AnalysisTab::info:
        return QStringLiteral("info");
    }
    return {};
}

// The wording the user sees. It can change freely, since storage and lookup go through rawValue.
QString title(AnalysisTab tab) {
    switch (tab) {
    case AnalysisTab::lines:
        return QStringLiteral("Lignes");
    case AnalysisTab::eval:
        return QStringLiteral("Éval");
    case AnalysisTab::info:
        return QStringLiteral("Infos");
    }
    return {};
}

QString symbol(AnalysisTab tab) {
    switch (tab) {
    case AnalysisTab::lines:
        return QStringLiteral("cpu");
    case AnalysisTab::eval:
        return QStringLiteral("chart.line.uptrend.xyaxis");
    case AnalysisTab::info:
        return QStringLiteral("info.circle");
    }
    return {};
}

// Finds the tab by running rawValue over allCases, so the two directions cannot drift apart. The
// match is exact and case-sensitive: "eval" gives the eval tab, while "Eval" or an empty string
// gives nullopt.
std::optional<AnalysisTab> fromRawValue(const QString& raw) {
    for (AnalysisTab tab : allCases)
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

// A setting that was never written, or that holds an unknown name, selects the lines tab, so
// callers always get a tab they can show.
AnalysisTab selected(const QString& raw) {
    return fromRawValue(raw).value_or(AnalysisTab::lines);
}

} // namespace AnalysisTabInfo

// Reads the shared hover object at the moment of the call, so two calls on the same inputs can
// differ. Without such an object the answer is nullopt, the same as no value.
std::optional<int> AnalysisPanelInputs::hoveredValue() const {
    return hoveredLineIndex ? hoveredLineIndex->value() : std::nullopt;
}

// Decides whether setInputs may skip a redraw. A new input that the panel draws has to be compared
// here, or a change in it alone will leave the old picture up. The callbacks are left out, since
// setInputs stores them in any case. Documents and nodes are not compared in depth: a document
// counts as equal when it is the same object. The analysis result is compared by the listed fields
// only.
bool operator==(const AnalysisPanelInputs& a, const AnalysisPanelInputs& b) {
    const AnalysisResult& ra = a.analysisResult;
    const AnalysisResult& rb = b.analysisResult;
    return a.currentNode == b.currentNode && a.document.data() == b.document.data() &&
           a.isAnalyzing == b.isAnalyzing && a.gameIsAnalyzed == b.gameIsAnalyzed &&
           a.progress == b.progress && a.enrichmentDepth == b.enrichmentDepth &&
           a.liveAnalysisEnabled == b.liveAnalysisEnabled && a.deepenBusy == b.deepenBusy &&
           a.isLiveGame == b.isLiveGame && a.boardFlipped == b.boardFlipped &&
           a.activeGhostLineIndex == b.activeGhostLineIndex &&
           a.activeGhostStepIndex == b.activeGhostStepIndex &&
           a.activeTreeLineIndex == b.activeTreeLineIndex && a.activeTreeStepIndex == b.activeTreeStepIndex &&
           a.hoveredValue() == b.hoveredValue() && a.annotation == b.annotation &&
           a.engineLinesAnnotation == b.engineLinesAnnotation && a.liveLines == b.liveLines &&
           a.openingStats == b.openingStats && a.tablebaseResult == b.tablebaseResult &&
           ra.evalHistory == rb.evalHistory && ra.whiteAccuracy == rb.whiteAccuracy &&
           ra.blackAccuracy == rb.blackAccuracy && ra.whiteCounts == rb.whiteCounts &&
           ra.blackCounts == rb.blackCounts;
}

namespace {

// Wraps content in a new widget whose layout supplies the margins, and returns the wrapper. The
// wrapper becomes the content's parent and so owns it, which is why a view made without a parent
// can be passed in. Hide or show the wrapper rather than the content, or the margins stay behind.
QWidget* padded(QWidget* content, int h, int top, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(h, top, h, bottom);
    layout->setSpacing(0);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QLabel* makeLabel(const QFont& font, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(font);
    // Plain text keeps a label from reading markup into strings that happen to look like it.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// One tab of the bar: its symbol and title, drawn over the bar's own fill.
class AnalysisTabButton : public QAbstractButton {
  public:
    AnalysisTabButton(AnalysisTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setText(AnalysisTabInfo::title(tab));
        setObjectName(QStringLiteral("corvane.analysisTab.") + AnalysisTabInfo::rawValue(tab));
        setCheckable(true);
        // The button does not manage the exclusive choice itself: AnalysisTabBar::refresh sets the
        // checked state of each button from the stored setting.
        setAutoExclusive(false);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {QFontMetrics(titleFont()).horizontalAdvance(text()) + 36, 30}; }
    // The title whole in its bolder, checked weight, so a click moves nothing.
    QSize minimumSizeHint() const override {
        // Allows for the icon, the 6-point gap, the bold title and an edge on both sides. With a
        // 13-point icon and a 40-point bold title that is 13 + 6 + 40 + 4 = 63.
        const QFontMetrics bold(titleFont(true));
        return {iconSize() + 6 + bold.horizontalAdvance(text()) + 2 * edge, 24};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at paint time and used for both icon and text, so a change of
        // state or theme needs nothing more than a repaint.
        const QColor fg = isChecked() ? Palette::accent.resolve(this) : Palette::textPrimary.resolve(this);
        const QFont font = titleFont();
        const QFontMetrics fm(font);
        const int iconSize = this->iconSize();
        const int textWidth = fm.horizontalAdvance(text());
        const int total = iconSize + 6 + textWidth;
        // Centres icon and title as one group, but never starts left of the edge. At width 100
        // with a 13-point icon and a 41-point title the group is 60 wide and starts at 20; the
        // text then starts at 39 and may run for 59 points before it is cut with an ellipsis.
        int x = std::max(edge, (width() - total) / 2);
        const QPixmap icon =
            SymbolIcons::pixmap(AnalysisTabInfo::symbol(tab_), iconSize, fg, devicePixelRatioF());
        painter.drawPixmap(x, (height() - iconSize) / 2, icon);
        x += iconSize + 6;
        painter.setFont(font);
        painter.setPen(fg);
        const QRect textRect(x, 0, std::max(0, width() - x - edge), height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         fm.elidedText(text(), Qt::ElideRight, textRect.width()));
    }

  private:
    static constexpr int edge = 2;
    // The icon follows the height of a fixed 12-point font, not the title's font, so it keeps its
    // size when the title turns bold.
    static int iconSize() { return std::max(10, QFontMetrics(systemFont(12, QFont::Medium)).height() - 2); }
    QFont titleFont(bool checked) const { return systemFont(13, checked ? QFont::DemiBold : QFont::Normal); }
    QFont titleFont() const { return titleFont(isChecked()); }
    AnalysisTab tab_;
};

// Between the loss and its caption: one above the other beside the texts, on
// one line under them.
constexpr int lossBesideGap = 2;
constexpr int lossUnderGap = 6;

// The verdict row's layout: its least width and its height at a width are
// the ones its panel measures, for the loss placed as it will be at that
// width, and it has the panel place the loss before it lays the row out.
class SummaryLayout : public QHBoxLayout {
  public:
    using QHBoxLayout::QHBoxLayout;
    // With the loss beside the texts, or under them.
    std::function<int(bool)> widthFor;
    // The three functions must be set before the first size query or layout pass, since calling an
    // empty std::function throws. buildHeader sets them as soon as the row's items are in place.
    std::function<int(int)> heightFor;
    std::function<void(int)> arrange;

    // The least width is that of the loss placed under the texts, the narrower arrangement, even
    // while the loss currently stands beside them. Asking for the current arrangement instead
    // would keep the column from ever shrinking to the point where the loss moves.
    QSize minimumSize() const override { return {widthFor(false), QHBoxLayout::minimumSize().height()}; }
    QSize sizeHint() const override {
        return {std::max(widthFor(true), QHBoxLayout::sizeHint().width()), QHBoxLayout::sizeHint().height()};
    }
    bool hasHeightForWidth() const override { return true; }
    // Goes to the panel and not to the base class, which would measure the items where they stand
    // now rather than where they will stand at this width.
    int heightForWidth(int width) const override { return heightFor(width); }
    int minimumHeightForWidth(int width) const override { return heightFor(width); }
    void setGeometry(const QRect& rect) override {
        // Must come before the base call: it may move the loss box to another layout, and the base
        // class then positions the items in their final places.
        arrange(rect.width());
        QHBoxLayout::setGeometry(rect);
    }
};

} // namespace

// ClassBadgeSquare

ClassBadgeSquare::ClassBadgeSquare(QWidget* parent) : QWidget(parent) {
    // The fixed size matters to the verdict row, whose width and height sums read it directly from
    // the badge.
    setFixedSize(40, 40);
}

void ClassBadgeSquare::setContent(const QString& text, const QFont& font, const QColor& textColor,
                                  const QColor& fill) {
    text_ = text;
    font_ = font;
    textColor_ = textColor;
    fill_ = fill;
    update();
}

void ClassBadgeSquare::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    if (text_.isEmpty())
        return;
    // One line, shrinking down to 60 % inside 3 points of padding.
    QFont font = font_;
    // The 40-point square leaves 34 points for the text.
    const QRect box = rect().adjusted(3, 0, -3, 0);
    const double full = font_.pointSizeF();
    // Tries sizes in half-point steps and stops at the first that fits. From 18 points the limit
    // is 10.8, so the last size tried is 11; from 12 points the limit is 7.2 and the last is 7.5.
    // A text too wide even then is drawn at that last size.
    for (double size = full; size >= full * 0.6; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(text_) <= box.width())
            break;
    }
    painter.setFont(font);
    painter.setPen(textColor_);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// AnalysisTabBar

AnalysisTabBar::AnalysisTabBar(Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    // Buttons are stored by the numeric value of their tab, so these values must run from 0
    // without gaps. paintEvent also takes the array's order as the order on screen when it leaves
    // out the separator after the last button, so allCases has to follow the same order.
    setObjectName(QStringLiteral("corvane.analysisTabBar"));
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The 1-point gaps are the separators the bar paints.
    row->setSpacing(1);
    for (AnalysisTab tab : AnalysisTabInfo::allCases) {
        auto* button = new AnalysisTabButton(tab, this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            settings_.setValue(QLatin1String(AnalysisTabInfo::settingsKey), AnalysisTabInfo::rawValue(tab));
            // A click has already toggled the button by now, so clicking the selected tab has just
            // unchecked it. Refreshing here checks it again without depending on a change signal
            // for a value that stayed the same.
            refresh();
        });
        buttons_[std::size_t(tab)] = button;
        row->addWidget(button, 1);
    }
    refresh();
}

// Takes the selection from the settings each time and keeps no copy. The bar has to be repainted
// as well, because it and not the buttons draws the tint behind the selected tab.
void AnalysisTabBar::refresh() {
    const AnalysisTab selected =
        AnalysisTabInfo::selected(settings_.string(QLatin1String(AnalysisTabInfo::settingsKey)));
    for (AnalysisTab tab : AnalysisTabInfo::allCases)
        buttons_[std::size_t(tab)]->setChecked(tab == selected);
    update();
}

void AnalysisTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half the width of the 0.5-point outline, so that the stroke drawn at the end falls
    // wholly inside the widget. The same shape clips the tint, which keeps the outer tabs' corners
    // round.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    painter.setClipPath(shape);
    const QColor grid = Palette::border.resolve(this);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // A QRect's right() is its last column, so right() + 1 is the gap the row's spacing
        // leaves. A button 50 wide at x = 0 has right() = 49, its separator is painted at 50 and
        // the next button starts at 51.
        const QRect r = buttons_[i]->geometry();
        if (buttons_[i]->isChecked())
            painter.fillRect(r, withAlpha(Palette::accent.resolve(this), 0.18));
        if (i + 1 < buttons_.size())
            painter.fillRect(QRect(r.right() + 1, 0, 1, height()), grid);
    }
    painter.setClipping(false);
    painter.setPen(QPen(grid, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// AnalysisPanelView

AnalysisPanelView::AnalysisPanelView(AnalysisPanelPart part, Settings& settings,
                                     AnalysisPanelServices services, QWidget* parent)
    : QWidget(parent), part_(part), settings_(settings), services_(std::move(services)) {
    // A panel builds one part and leaves the other part's widgets unmade. Code that serves both
    // parts therefore tests part_ or a widget pointer such as tabBar_, scroll_ or progressStrip_
    // before touching them.
    if (part_ == AnalysisPanelPart::header)
        buildHeader();
    else
        buildContent();
    // Another window's click changes the stored tab: both parts follow it
    // even when their inputs are unchanged.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(AnalysisTabInfo::settingsKey)) {
            if (tabBar_)
                tabBar_->refresh();
            if (scroll_)
                showSelectedTab();
        } else if (key == QLatin1String(NotationStyle::settingsKey) && built_) {
            // Moves are written out when the header or the page is filled, so a change of notation
            // needs a refill. Before the first setInputs there is nothing to write again, hence
            // the built_ test.
            if (part_ == AnalysisPanelPart::header)
                rebuildHeader();
            else
                refreshPage();
        }
    });
    applyColors();
}

// A hidden row adds nothing to the column's own minimum, so without this the panel could be made
// narrower while the empty row shows and would then have to widen when a verdict appears. The
// summary row's least width is counted whether it is shown or not.
QSize AnalysisPanelView::minimumSizeHint() const {
    QSize least = QWidget::minimumSizeHint();
    if (summaryRow_)
        least.setWidth(std::max(least.width(), summaryRow_->minimumSizeHint().width()));
    return least;
}

// Measures the widest texts the row may have to hold, not the ones it shows: the precision at 100,
// the longest classification label and a loss starting from 100 percent. The result therefore
// stays the same from move to move, and the loss does not jump about as the user steps through the
// game.
int AnalysisPanelView::summaryWidth(bool lossBeside) const {
    // As a label measures its one line.
    const auto textWidth = [](const QLabel* label, const QString& text) {
        const QMargins m = label->contentsMargins();
        return label->fontMetrics().boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).width() + m.left() +
               m.right() + 2 * label->margin();
    };
    int texts = textWidth(precisionLabel_, precisionText(100));
    for (MoveClassification c : MoveClassificationInfo::allCases)
        texts = std::max(texts, textWidth(classLabel_, MoveClassificationInfo::label(c)));
    MoveAnnotation worst;
    worst.winPercentBefore = 100;
    const int loss = textWidth(lossLabel_, lossText(worst).value_or(QString()));
    const int caption = textWidth(lossCaption_, lossCaption_->text());
    const auto* row = static_cast<const QBoxLayout*>(summaryRow_->layout());
    const QMargins margins = row->contentsMargins();
    // The margins, badge and button take 12 + 40 + 24 + 12 = 88. With texts of 100, a loss of 45
    // and a caption of 30, the row needs 88 + 100 + 45 + 3 × 10 = 263 beside, and 88 + max(100, 45
    // + 6 + 30) + 2 × 10 = 208 under. Between 208 and 262 the loss stands under the texts. The
    // button's room is counted even when it is hidden.
    const int around = margins.left() + badge_->width() + deepenButton_->width() + margins.right();
    if (lossBeside)
        return around + texts + std::max(loss, caption) + 3 * row->spacing();
    return around + std::max(texts, loss + lossUnderGap + caption) + 2 * row->spacing();
}

int AnalysisPanelView::summaryHeight(int width) const {
    // Works from the width asked about and not from lossBeside_, since the layout may ask for
    // heights at widths it has not been given yet. The test must stay the same as in placeLoss, or
    // the row gets a height that does not match its arrangement.
    const bool beside = width >= summaryWidth(true);
    const auto height = [](const QWidget* w) { return w->sizeHint().height(); };
    int texts = height(classLabel_) + summaryTexts_->spacing() + height(precisionLabel_);
    int loss = 0;
    // isHidden tells whether the box itself was hidden. isVisible would also be false while the
    // row around it is not on screen, and the header fills the row before showing it, so the loss
    // would be missing from the height.
    if (!lossBox_->isHidden()) {
        if (beside)
            loss = height(lossLabel_) + lossBesideGap + height(lossCaption_);
        else
            texts += summaryTexts_->spacing() + std::max(height(lossLabel_), height(lossCaption_));
    }
    const QMargins margins = summaryRow_->layout()->contentsMargins();
    // With labels of 22 and 18 the texts take 22 + 2 + 18 = 42. A loss of 20 over a caption of 16
    // takes 38 beside them, so the row is 6 + 42 + 6 = 54 tall. Under them the texts grow to 42 +
    // 2 + 20 = 64 and the row to 76.
    return margins.top() + std::max({badge_->height(), deepenButton_->height(), texts, loss}) +
           margins.bottom();
}

// Beside the texts the loss stands on two lines, its caption under it; under
// them, where a narrow column leaves no room beside, on one.
void AnalysisPanelView::placeLoss(int width) {
    // Runs on each layout pass, so it returns early unless the placement really changes; moving
    // items invalidates the layout and asks for another pass. lossBeside_ has to agree with where
    // the box stands, and buildHeader starts it beside the texts.
    const bool beside = width >= summaryWidth(true);
    if (beside == lossBeside_)
        return;
    lossBeside_ = beside;
    auto* row = static_cast<QBoxLayout*>(summaryRow_->layout());
    auto* loss = static_cast<QBoxLayout*>(lossBox_->layout());
    if (beside) {
        summaryTexts_->removeWidget(lossBox_);
        // Placing it at the button's index puts the loss just before the button, which stays last
        // in the row.
        row->insertWidget(row->indexOf(deepenButton_), lossBox_);
        loss->setDirection(QBoxLayout::TopToBottom);
        loss->setSpacing(lossBesideGap);
    } else {
        row->removeWidget(lossBox_);
        summaryTexts_->addWidget(lossBox_, 0, Qt::AlignLeft);
        loss->setDirection(QBoxLayout::LeftToRight);
        loss->setSpacing(lossUnderGap);
    }
    // Stacked, both labels keep to the right edge; on one line, the smaller caption is set at the
    // bottom next to the figure.
    for (QLabel* label : {lossLabel_, lossCaption_})
        loss->setAlignment(label, beside ? Qt::AlignRight : Qt::AlignLeft | Qt::AlignBottom);
}

AnalysisTab AnalysisPanelView::selectedTab() const {
    return AnalysisTabInfo::selected(settings_.string(QLatin1String(AnalysisTabInfo::settingsKey)));
}

void AnalysisPanelView::setInputs(AnalysisPanelInputs inputs) {
    // Both inputs may share one hover object, and comparing them then reads the same live value
    // twice and finds no difference. The value last drawn is kept in shownHovered_ so that a move
    // of the pointer is still noticed. This has to be worked out before inputs is moved from.
    const bool same = built_ && inputs == inputs_ && inputs.hoveredValue() == shownHovered_;
    // The actions are kept fresh even when nothing is drawn again.
    inputs_ = std::move(inputs);
    if (same)
        return;
    built_ = true;
    shownHovered_ = inputs_.hoveredValue();
    rebuild();
}

void AnalysisPanelView::rebuild() {
    // Counts redraws caused by new inputs. Those caused by a settings or colour change call
    // rebuildHeader, showSelectedTab or refreshPage directly and are not counted.
    ++rebuildCount_;
    if (part_ == AnalysisPanelPart::header)
        rebuildHeader();
    else
        showSelectedTab();
}

// Turns the fraction done into a count of the main line's entries: 0.25 of 80 reads "20/80". No
// document, or an empty main line, counts as a total of 1, so the text never shows a total of
// zero.
QString AnalysisPanelView::progressText(double progress, const GameDocument* document) {
    int total = document ? int(document->mainLine().size()) : 0;
    if (total < 1)
        total = 1;
    const long analysed = std::lround(progress * total);
    return QStringLiteral("Analyse globale — ") + QString::number(analysed) + QLatin1Char('/') +
           QString::number(total);
}

// One decimal is shown, so 93.46 reads 93.5%.
QString AnalysisPanelView::precisionText(double accuracy) {
    return QStringLiteral("Précision : ") + QString::number(accuracy, 'f', 1) + QLatin1Char('%');
}

std::optional<QString> AnalysisPanelView::lossText(const MoveAnnotation& annotation) {
    const double loss = annotation.winPercentLoss();
    // A loss of 0.5 or less gives no text, which makes the header hide the loss box; 0.6 reads
    // "-0.6%". Written as a negated test, it turns away a NaN as well.
    if (!(loss > 0.5))
        return std::nullopt;
    return QLatin1Char('-') + QString::number(loss, 'f', 1) + QLatin1Char('%');
}

// A classification without a glyph of its own gets a check mark, so the badge of an evaluated move
// is not left blank.
QString AnalysisPanelView::badgeText(MoveClassification classification) {
    const QString glyph = MoveClassificationInfo::symbol(classification);
    return glyph.isEmpty() ? QStringLiteral("\u2713") : glyph;
}

// The state of the game comes first: with no analysis done or running, the message is about the
// game even when a move is selected. While one runs, a move it has not reached reads as not
// evaluated.
QString AnalysisPanelView::emptyMessage(bool hasMove, bool gameIsAnalyzed, bool isAnalyzing) {
    if (!gameIsAnalyzed && !isAnalyzing)
        return QStringLiteral("Partie non analysée");
    return hasMove ? QStringLiteral("Coup non évalué") : QStringLiteral("Aucun coup sélectionné");
}

// A live game takes precedence over a running deepening. The depth of the deepening follows its
// constant, while the 15 for the batch is part of the text and has to be edited by hand.
QString AnalysisPanelView::deepenTooltip(bool isLiveGame, bool busy) {
    if (isLiveGame)
        return QStringLiteral("Disponible une fois la partie terminée et analysée");
    if (!busy)
        return QStringLiteral("Approfondir ce coup : le rejouer au moteur local à la profondeur ") +
               QString::number(AnalysisViewModel::deepenDepth) + QStringLiteral(" (le lot tourne à 15)");
    return QStringLiteral("Approfondissement en cours…");
}

// Climbs from the node to the root and puts each move in front, which gives the moves in playing
// order. The root has no parent and is left out, so the root itself or a null node gives an empty
// list. The pointer is taken by value because the loop uses it as its cursor.
QStringList AnalysisPanelView::sanPath(MoveNode::Ptr node) {
    QStringList path;
    for (; node && node->parent(); node = node->parent())
        if (const auto san = node->san())
            path.prepend(*san);
    return path;
}

void AnalysisPanelView::buildHeader() {
    setObjectName(QStringLiteral("corvane.analysisPanel.header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    progressStrip_ = new QWidget(this);
    progressStrip_->setObjectName(QStringLiteral("corvane.analysisPanel.progress"));
    progressStrip_->setAutoFillBackground(true);
    auto* strip = new QVBoxLayout(progressStrip_);
    strip->setContentsMargins(12, 6, 12, 6);
    strip->setSpacing(4);
    auto* stripRow = new QHBoxLayout;
    stripRow->setSpacing(4);
    progressIcon_ = new QLabel(progressStrip_);
    progressLabel_ = makeLabel(systemFont(10, QFont::Medium), progressStrip_);
    stripRow->addWidget(progressIcon_);
    stripRow->addWidget(progressLabel_);
    stripRow->addStretch(1);
    strip->addLayout(stripRow);
    progressBar_ = new QProgressBar(progressStrip_);
    // Thousandths, because the bar takes whole numbers: a progress of 0.256 becomes 256.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    strip->addWidget(progressBar_);
    column->addWidget(progressStrip_);
    progressDivider_ = new BrowserDivider(Qt::Horizontal, Palette::borderStrong, this);
    column->addWidget(progressDivider_);

    summaryRow_ = new QWidget(this);
    summaryRow_->setObjectName(QStringLiteral("corvane.analysisPanel.summary"));
    auto* summary = new SummaryLayout(summaryRow_);
    summary->setContentsMargins(12, 6, 12, 6);
    summary->setSpacing(10);
    badge_ = new ClassBadgeSquare(summaryRow_);
    summary->addWidget(badge_);
    summaryTexts_ = new QVBoxLayout;
    summaryTexts_->setSpacing(2);
    classLabel_ = makeLabel(systemFont(15, QFont::DemiBold), summaryRow_);
    precisionLabel_ = makeLabel(systemFont(12, QFont::Normal), summaryRow_);
    precisionLabel_->setObjectName(QStringLiteral("corvane.session.precision"));
    precisionLabel_->setAccessibleName(QStringLiteral("corvane.session.precision"));
    summaryTexts_->addWidget(classLabel_);
    summaryTexts_->addWidget(precisionLabel_);
    // The texts take the row's spare room, which pushes the loss to the end.
    summary->addLayout(summaryTexts_, 1);
    lossBox_ = new QWidget(summaryRow_);
    auto* loss = new QVBoxLayout(lossBox_);
    loss->setContentsMargins(0, 0, 0, 0);
    loss->setSpacing(lossBesideGap);
    lossLabel_ = makeLabel(systemFont(13, QFont::DemiBold, true), lossBox_);
    lossCaption_ = makeLabel(systemFont(11, QFont::Normal), lossBox_);
    lossCaption_->setText(QStringLiteral("perte"));
    loss->addWidget(lossLabel_, 0, Qt::AlignRight);
    loss->addWidget(lossCaption_, 0, Qt::AlignRight);
    summary->addWidget(lossBox_);
    deepenButton_ = new QToolButton(summaryRow_);
    deepenButton_->setObjectName(QStringLiteral("corvane.analysisPanel.deepen"));
    deepenButton_->setAutoRaise(true);
    deepenButton_->setFixedSize(24, 24);
    deepenButton_->setIconSize(QSize(14, 14));
    deepenButton_->setFocusPolicy(Qt::NoFocus);
    // The button owns the effect. rebuildHeader casts it back to this type without a check, so
    // another kind of effect cannot be put here alone.
    deepenButton_->setGraphicsEffect(new QGraphicsOpacityEffect(deepenButton_));
    deepenSpinner_ = new BusyIndicator(12, deepenButton_);
    // Centres the 12-point spinner in the 24-point button, with 6 points on each side.
    deepenSpinner_->move(6, 6);
    deepenSpinner_->hide();
    connect(deepenButton_, &QToolButton::clicked, this, [this] {
        // Looks the callback up at the time of the click, so it is the one from the latest
        // setInputs even if that call redrew nothing.
        if (inputs_.onDeepenMove)
            inputs_.onDeepenMove();
    });
    summary->addWidget(deepenButton_);
    summary->widthFor = [this](bool lossBeside) { return summaryWidth(lossBeside); };
    summary->heightFor = [this](int width) { return summaryHeight(width); };
    summary->arrange = [this](int width) { placeLoss(width); };
    column->addWidget(summaryRow_);

    emptyRow_ = new QWidget(this);
    emptyRow_->setObjectName(QStringLiteral("corvane.analysisPanel.empty"));
    auto* empty = new QHBoxLayout(emptyRow_);
    empty->setContentsMargins(12, 6, 12, 6);
    empty->setSpacing(10);
    emptySquare_ = new ClassBadgeSquare(emptyRow_);
    emptyLabel_ = makeLabel(systemFont(13, QFont::Normal), emptyRow_);
    // Wrapped rather than cut when the column is at its narrowest.
    emptyLabel_->setWordWrap(true);
    empty->addWidget(emptySquare_);
    // All the row's room, so it wraps only when a line cannot hold it.
    empty->addWidget(emptyLabel_, 1);
    column->addWidget(emptyRow_);

    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::borderStrong, this));
    tabBar_ = new AnalysisTabBar(settings_, this);
    column->addWidget(padded(tabBar_, 12, 6, 6, this));
    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::borderStrong, this));
    // Fills the header from the default inputs, so it is in a consistent state before the first
    // setInputs.
    rebuildHeader();
}

// Fills the header from inputs_ alone and can be called as often as needed. Both rows exist
// throughout: an annotation fills and shows the summary row, its absence the empty row. The
// colours and icons are resolved here, so a theme change has to run it again.
void AnalysisPanelView::rebuildHeader() {
    const AnalysisPanelInputs& in = inputs_;
    progressStrip_->setVisible(in.isAnalyzing);
    progressDivider_->setVisible(in.isAnalyzing);
    if (in.isAnalyzing) {
        progressLabel_->setText(progressText(in.progress, in.document));
        progressBar_->setValue(int(std::lround(std::clamp(in.progress, 0.0, 1.0) * 1000)));
    }

    if (in.annotation) {
        const MoveClassification c = in.annotation->classification;
        const QColor tint = color(c).resolve(this);
        badge_->setContent(badgeText(c), systemFont(18, QFont::Bold), tint, withAlpha(tint, 0.2));
        classLabel_->setText(MoveClassificationInfo::label(c));
        setTextColor(classLabel_, tint);
        precisionLabel_->setText(precisionText(in.annotation->accuracy));
        const auto loss = lossText(*in.annotation);
        lossBox_->setVisible(bool(loss));
        lossLabel_->setText(loss.value_or(QString()));

        // Without a callback the button is hidden. With one it stays in view but disabled during a
        // live game or a running deepening, and only the live game dims it, so the spinner keeps
        // its full strength.
        deepenButton_->setVisible(bool(in.onDeepenMove));
        deepenButton_->setEnabled(!in.isLiveGame && !in.deepenBusy);
        static_cast<QGraphicsOpacityEffect*>(deepenButton_->graphicsEffect())
            ->setOpacity(in.isLiveGame ? 0.35 : 1.0);
        // The spinner sits over the icon's place, so the icon is emptied while it shows.
        deepenSpinner_->setVisible(in.deepenBusy);
        deepenButton_->setIcon(
            in.deepenBusy
                ? QIcon()
                : QIcon(SymbolIcons::pixmap(QStringLiteral("plus.magnifyingglass"), 14,
                                            Palette::textTertiary.resolve(this), devicePixelRatioF())));
        if (services_.tooltips)
            services_.tooltips->give(deepenButton_, deepenTooltip(in.isLiveGame, in.deepenBusy));
    } else {
        const MoveNode::Ptr& node = in.currentNode;
        // With no node, or a node without a move, the square stays an empty tinted box, and the
        // message speaks of no selected move unless the game is still unanalysed.
        const std::optional<QString> san = node ? node->san() : std::nullopt;
        QString shown;
        if (san)
            shown = notationStyle(this) == NotationStyle::Style::french ? localizedSAN(*san) : *san;
        emptySquare_->setContent(shown, systemFont(12, QFont::DemiBold, true),
                                 Palette::textPrimary.resolve(this),
                                 withAlpha(Palette::textQuaternary.resolve(this), 0.08));
        emptyLabel_->setText(emptyMessage(bool(san), in.gameIsAnalyzed, in.isAnalyzing));
    }
    // Showing a row lays its column out at once: the row is filled first, so
    // that layout is its last, and the leaving row goes first, or the header
    // is both rows tall for a pass and squeezes the split below.
    (in.annotation ? emptyRow_ : summaryRow_)->hide();
    (in.annotation ? summaryRow_ : emptyRow_)->show();
    tabBar_->refresh();
}

void AnalysisPanelView::buildContent() {
    setObjectName(QStringLiteral("corvane.analysisPanel.content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("corvane.analysisPanel.scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because the scroll area takes ownership of it in setWidget.
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* pages = new QVBoxLayout(inner);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);

    linesPage_ = new QWidget(inner);
    auto* lines = new QVBoxLayout(linesPage_);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(12);
    engineTab_ = new EngineTabView(settings_, linesPage_);
    engineTab_->setTooltips(services_.tooltips);
    engineTab_->setOpenings(services_.openings);
    lines->addWidget(engineTab_);
    pages->addWidget(linesPage_);

    evalTab_ = new EvalTabView;
    evalTab_->setTooltips(services_.tooltips);
    // Reads inputs_ when a move is picked, so the callback can be set once here and still follow
    // later inputs.
    evalTab_->setOnSelectMove([this](int ply) {
        if (inputs_.onSelectMove)
            inputs_.onSelectMove(ply);
    });
    evalPage_ = padded(evalTab_, 12, 12, 12, inner);
    pages->addWidget(evalPage_);
    infoTab_ = new InfoTabView;
    infoPage_ = padded(infoTab_, 12, 12, 12, inner);
    pages->addWidget(infoPage_);
    // Takes the height left over, so a short page stays at the top and is not stretched over the
    // viewport.
    pages->addStretch(1);
    scroll_->setWidget(inner);
    column->addWidget(scroll_);
    holdLinesLeastWidth();
    showSelectedTab();
}

// The scroll area never scrolls sideways: it asks the column for room for the
// Lignes tab's headers whole, whatever the position shows.
void AnalysisPanelView::holdLinesLeastWidth() {
    // The section of variation lines counts once it exists, so this has to run again after it is
    // made. The width is held whichever tab is selected, and changing tabs does not resize the
    // column.
    const QMargins margins = linesPage_->layout()->contentsMargins();
    int least = engineTab_->leastWidth();
    if (variationLines_)
        least = std::max(least, variationLines_->leastWidth());
    scroll_->setMinimumWidth(least + margins.left() + margins.right());
}

// Hides the other pages first and then fills the chosen one. A page that was hidden during earlier
// updates catches up here, since inputs_ holds the latest state.
void AnalysisPanelView::showSelectedTab() {
    const AnalysisTab tab = selectedTab();
    linesPage_->setVisible(tab == AnalysisTab::lines);
    evalPage_->setVisible(tab == AnalysisTab::eval);
    infoPage_->setVisible(tab == AnalysisTab::info);
    refreshPage();
}

// Only the shown tab takes the inputs; another gets them when it is chosen.
void AnalysisPanelView::refreshPage() {
    const AnalysisPanelInputs& in = inputs_;
    switch (selectedTab()) {
    case AnalysisTab::lines: {
        EngineTabInputs engine;
        engine.annotation = in.engineLinesAnnotation;
        engine.enrichmentDepth = in.enrichmentDepth;
        engine.isAnalyzing = in.isAnalyzing;
        if (in.currentNode) {
            // Without a current node the engine lines keep their default position and an empty
            // path.
            engine.basePosition = in.currentNode->position();
            engine.basePathSANs = sanPath(in.currentNode);
        }
        engine.liveLines = in.liveLines;
        engine.liveAnalysisEnabled = in.liveAnalysisEnabled;
        engine.activeGhostLineIndex = in.activeGhostLineIndex;
        engine.activeGhostStepIndex = in.activeGhostStepIndex;
        engine.boardFlipped = in.boardFlipped;
        engine.notationStyle = notationStyle(this);
        engineTab_->setGameViewModel(in.gameVM);
        engineTab_->setHoveredLineIndex(in.hoveredLineIndex);
        engineTab_->setOnEngineLineTapped(in.onEngineLineTapped);
        engineTab_->setOnEngineMovesTapped(in.onEngineMovesTapped);
        engineTab_->setInputs(std::move(engine));
        // The section is made for one board model and lives with it.
        if (in.gameVM && (!variationLines_ || variationLinesVM_ != in.gameVM)) {
            // Deleting the old section also takes it out of the page's layout. On the first pass
            // the pointer is null and the delete does nothing.
            delete variationLines_;
            variationLines_ = new VariationLinesSectionView(*in.gameVM, settings_, linesPage_);
            variationLinesVM_ = in.gameVM;
            variationLines_->setTooltips(services_.tooltips);
            variationLines_->setStudyAnalysisStore(services_.studyAnalysis);
            linesPage_->layout()->addWidget(variationLines_);
            holdLinesLeastWidth();
        }
        if (variationLines_) {
            // When the board model goes away the section is hidden and kept, and it is used again
            // if the same model returns.
            variationLines_->setVisible(bool(in.gameVM));
            if (in.gameVM) {
                VariationLinesInputs tree;
                tree.boardFlipped = in.boardFlipped;
                tree.activeTreeLineIndex = in.activeTreeLineIndex;
                tree.activeTreeStepIndex = in.activeTreeStepIndex;
                tree.notationStyle = engine.notationStyle;
                variationLines_->setInputs(tree);
            }
        }
        break;
    }
    case AnalysisTab::eval: {
        EvalTabInputs eval;
        eval.analysisResult = in.analysisResult;
        eval.currentNode = in.currentNode;
        eval.tablebaseResult = in.tablebaseResult;
        eval.isAnalyzing = in.isAnalyzing;
        eval.document = in.document.data();
        evalTab_->setInputs(std::move(eval));
        break;
    }
    case AnalysisTab::info:
        // The document is handed over only when it is another one, so stepping through the moves
        // of a game does not set it again each time.
        if (infoTab_->document() != in.document.data())
            infoTab_->setDocument(in.document);
        break;
    }
}

// Icons are pixmaps painted in one colour and label colours are resolved ones, so neither follows
// a palette change by itself. The constructor calls this last, once the widgets exist, and it is
// also what first gives the progress icon its picture. In the content part there is no strip and
// nothing happens.
void AnalysisPanelView::applyColors() {
    if (progressStrip_) {
        QPalette strip = progressStrip_->palette();
        strip.setColor(QPalette::Window, Palette::surface.resolve(this));
        progressStrip_->setPalette(strip);
        const QColor label = Palette::textTertiary.resolve(this);
        setTextColor(progressLabel_, label);
        progressIcon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("cpu"), 11, label, devicePixelRatioF()));
        QPalette bar = progressBar_->palette();
        bar.setColor(QPalette::Highlight, Palette::accent.resolve(this));
        progressBar_->setPalette(bar);
        setTextColor(precisionLabel_, label);
        setTextColor(lossLabel_, Palette::danger.resolve(this));
        setTextColor(lossCaption_, Palette::textQuaternary.resolve(this));
        setTextColor(emptyLabel_, Palette::textQuaternary.resolve(this));
        // The badge, the verdict label and the deepen icon take their colours while the header is
        // filled, so they need a refill and not just new palettes.
        if (built_)
            rebuildHeader();
    }
}

void AnalysisPanelView::changeEvent(QEvent* event) {
    // The event is passed on to the base class whatever the follower does with it, so QWidget's
    // own handling still runs.
    paletteFollower_.follow(event, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

} // namespace corvane
