/*
 * Shows the explorer's moves as a column of rows, with a summary line above them and the detail of
 * the unfolded move under its row. Clicks go to the model, and the view changes its rows only when
 * the model reports back: a reset rebuilds them all, a change of the expanded move refreshes their
 * fold state and the detail. The rows are kept in model order, so one index serves the model and
 * the row list, and the layout too while no detail stands between them.
 */
#include "app/explorer/ExplorerRowsView.h"
#include "core/util/CountText.h"

#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// The SAN in the letters of the notation the window uses, read at paint time.
class SanText : public QWidget {
  public:
    SanText(QString san, QWidget* parent) : QWidget(parent), san_(std::move(san)) {
        setFont(Typography::sized(12, QFont::DemiBold, true));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // An empty SAN marks the row of games that end here. The notation is looked up on each call,
    // so after a switch a repaint is enough to show the new letters.
    QString displayed() const {
        if (san_.isEmpty())
            return ExplorerTexts::endingRow;
        return notationStyle(this) == NotationStyle::Style::english ? san_ : localizedSAN(san_);
    }
    QSize sizeHint() const override {
        // The floor of 44 lets the counts that follow line up for short moves: a text 30 wide gets
        // 44, one 58 wide gets 60.
        const QFontMetrics metrics(font());
        return {std::max(44, metrics.horizontalAdvance(displayed()) + 2), metrics.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Palette::textTitle.resolve(this));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayed());
    }

  private:
    QString san_;
};

QPixmap mark(const QString& symbol, const QWidget* widget) {
    const int size = symbol == QLatin1String("circle.fill") ? 3 : 8;
    return SymbolIcons::pixmap(symbol, size, Palette::textQuaternary.resolve(widget),
                               widget->devicePixelRatioF());
}

} // namespace

ExplorerResultBar::ExplorerResultBar(qint64 whiteWins, qint64 draws, qint64 blackWins, QWidget* parent)
    : QWidget(parent), white_(whiteWins), draws_(draws), black_(blackWins) {
    setFixedSize(barWidth, barHeight);
}

// Splits a width in proportion to the counts: 6, 3 and 1 over 50 pixels give 30, 15 and 5. Without
// games the divisor is 1 and all three widths are 0. OpeningStatsBar uses the same split.
ExplorerResultBar::Segments ExplorerResultBar::segments(qint64 whiteWins, qint64 draws, qint64 blackWins,
                                                        double width) {
    // One game won by White fills the bar: never a division by zero.
    const double d = double(std::max<qint64>(whiteWins + draws + blackWins, 1));
    return {width * double(whiteWins) / d, width * double(draws) / d, width * double(blackWins) / d};
}

QString ExplorerResultBar::tooltipText(qint64 whiteWins, qint64 draws, qint64 blackWins) {
    return QStringLiteral("%1 victoire(s) Blancs · %2 nulle(s) · %3 victoire(s) Noirs")
        .arg(whiteWins)
        .arg(draws)
        .arg(blackWins);
}

void ExplorerResultBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 2, 2);
    painter.setClipPath(clip);
    const Segments s = segments(white_, draws_, black_, width());
    double x = 0;
    const auto fill = [&](double w, const AdaptiveColor& color) {
        if (w > 0)
            painter.fillRect(QRectF(x, 0, w, height()), color.resolve(this));
        x += w;
    };
    // Without antialiasing a segment edge falls on whole pixels; the clip alone is smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    fill(s.white, Palette::outcomeWin);
    fill(s.draws, Palette::textDisabled);
    fill(s.black, Palette::outcomeLoss);
}

ExplorerMoveRow::ExplorerMoveRow(const ExplorerRow& row, bool expanded, AppTooltips* tooltips,
                                 QWidget* parent)
    : QWidget(parent), san_(row.san), hasContent_(row.hasContent()), expanded_(expanded) {
    setObjectName(QStringLiteral("corvane.explorer.row"));
    setCursor(hasContent_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 5, 12, 5);
    layout->setSpacing(6);
    mark_ = new QLabel(this);
    mark_->setFixedWidth(10);
    mark_->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark_, 0, Qt::AlignVCenter);
    sanText_ = new SanText(row.san, this);
    layout->addWidget(sanText_, 0, Qt::AlignVCenter);
    count_ = new QLabel(QString::number(row.count), this);
    count_->setFont(Typography::sized(10, QFont::Normal, true));
    layout->addWidget(count_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (row.resultsTotal() > 0) {
        bar_ = new ExplorerResultBar(row.whiteWins, row.draws, row.blackWins, this);
        giveTooltip(tooltips, bar_, ExplorerResultBar::tooltipText(row.whiteWins, row.draws, row.blackWins));
        layout->addWidget(bar_, 0, Qt::AlignVCenter);
    }
    applyColors();
}

// The constructor puts a SanText in sanText_, which is what makes this cast valid; storing another
// kind of widget there would break it.
QString ExplorerMoveRow::displayedSAN() const {
    return static_cast<SanText*>(sanText_)->displayed();
}

// refreshExpansion calls this on every row, so the early return spares the unchanged ones a new
// pixmap.
void ExplorerMoveRow::setExpanded(bool expanded) {
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    applyColors();
}

// Missing content wins over the expanded state: such a row shows the dot even when marked
// expanded, since there is nothing to unfold.
void ExplorerMoveRow::applyColors() {
    markSymbol_ = !hasContent_ ? QStringLiteral("circle.fill")
                  : expanded_  ? QStringLiteral("chevron.down")
                               : QStringLiteral("chevron.right");
    mark_->setPixmap(mark(markSymbol_, this));
    setTextColor(count_, Palette::textTertiary.resolve(this));
}

void ExplorerMoveRow::mouseReleaseEvent(QMouseEvent* event) {
    // The signal goes out for rows without content as well; what a click on them does is left to
    // the model's toggle.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void ExplorerMoveRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !signalsBlocked()) {
        // Blocking signals sets the re-entry flag tested above. The SAN and the bar need no help
        // here, as they resolve their colours each time they paint.
        const QSignalBlocker block(this);
        applyColors();
    }
    QWidget::changeEvent(event);
}

// For a Lichess source no chevron or tooltip is made and a click emits nothing, so the line is
// plain information.
ExplorerSummaryLine::ExplorerSummaryLine(ExplorerSource source, qint64 total, qint64 rows,
                                         AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), clickable_(!ExplorerSources::isLichess(source)), iconName_(iconName(source)) {
    setObjectName(QStringLiteral("corvane.explorer.summaryLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 5, 12, 5);
    layout->setSpacing(4);
    icon_ = new QLabel(this);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    text_ = new QLabel(text(source, total, rows), this);
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(Typography::sized(10, QFont::Medium));
    layout->addWidget(text_, 0, Qt::AlignVCenter);
    if (clickable_) {
        chevron_ = new QLabel(this);
        layout->addWidget(chevron_, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        giveTooltip(tooltips, this, positionTooltip);
    }
    layout->addStretch(1);
    applyColors();
}

QString ExplorerSummaryLine::text(ExplorerSource source, qint64 total, qint64 rows) {
    const QString games = source == ExplorerSource::studies
                              ? corvane::countText(total, u"étude", u"études")
                              : corvane::countText(total, u"partie", u"parties");
    return games + QStringLiteral(" · ") + corvane::countText(rows, u"coup", u"coups");
}

// There is no default branch, so a compiler that checks switches can point out a source added
// later.
QString ExplorerSummaryLine::iconName(ExplorerSource source) {
    switch (source) {
    case ExplorerSource::studies:
        return QStringLiteral("book");
    case ExplorerSource::lichessMasters:
    case ExplorerSource::lichessAllPlayers:
        return QStringLiteral("globe");
    case ExplorerSource::library:
        break;
    }
    return QStringLiteral("books.vertical.fill");
}

void ExplorerSummaryLine::applyColors() {
    const QColor tint = Palette::textTertiary.resolve(this);
    const qreal ratio = devicePixelRatioF();
    icon_->setPixmap(SymbolIcons::pixmap(iconName_, 9, tint, ratio));
    setTextColor(text_, tint);
    if (chevron_)
        chevron_->setPixmap(SymbolIcons::pixmap(QStringLiteral("chevron.right"), 7, tint, ratio));
}

void ExplorerSummaryLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::surface.resolve(this));
}

void ExplorerSummaryLine::mouseReleaseEvent(QMouseEvent* event) {
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
    QWidget::mouseReleaseEvent(event);
}

void ExplorerSummaryLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !signalsBlocked()) {
        const QSignalBlocker block(this);
        applyColors();
    }
    QWidget::changeEvent(event);
}

// Calls rebuildRows last: it needs the scroll area's content and layout, and a model filled
// beforehand sends no reset to start it. The model is held by reference and has to outlive the
// view.
ExplorerRowsView::ExplorerRowsView(ExplorerRowsModel& model, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), model_(model), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.explorer.rows"));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(content);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // This stretch stays the last item, since rows are inserted before it; it keeps a short list
    // at the top.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    stack_->addWidget(scroll_, 1);
    connect(&model_, &QAbstractItemModel::modelReset, this, &ExplorerRowsView::rebuildRows);
    connect(&model_, &ExplorerRowsModel::expandedMoveChanged, this, &ExplorerRowsView::refreshExpansion);
    rebuildRows();
}

// Counts the moves at once, so it belongs after the model has its rows: 5 rows of which one is the
// ending row give 4. A later reset doesn't update the line by itself.
void ExplorerRowsView::setSummary(ExplorerSource source, qint64 total) {
    delete summary_;
    // The moves are counted; the row of the games that end here is none.
    const auto& rows = model_.rows();
    const qint64 moves =
        std::count_if(rows.begin(), rows.end(), [](const ExplorerRow& row) { return !row.isEnding(); });
    summary_ = new ExplorerSummaryLine(source, total, moves, tooltips_, this);
    connect(summary_, &ExplorerSummaryLine::activated, this, &ExplorerRowsView::summaryActivated);
    stack_->insertWidget(0, summary_);
    summary_->show();
}

// Deleting a widget takes it out of its layout, so only the closing stretch remains and row i can
// go in at position i. The detail has to go too, or it would shift these positions; its pointer is
// cleared because refreshExpansion deletes it again.
void ExplorerRowsView::rebuildRows() {
    for (ExplorerMoveRow* row : std::as_const(rows_))
        delete row;
    rows_.clear();
    delete detail_;
    detail_ = nullptr;
    QWidget* content = scroll_->widget();
    for (int i = 0; i < model_.rowCount(); ++i) {
        const ExplorerRow& data = model_.row(i);
        auto* row = new ExplorerMoveRow(data, model_.expandedMove() == data.san, tooltips_, content);
        // The row looks up its place when clicked instead of keeping i, and one no longer in the
        // list does nothing.
        connect(row, &ExplorerMoveRow::clicked, this, [this, row] {
            if (const qsizetype at = rows_.indexOf(row); at >= 0)
                model_.toggle(int(at));
        });
        rowsLayout_->insertWidget(i, row);
        // Shown now rather than on the next turn: a list rebuilt again before then would never show.
        row->show();
        rows_.append(row);
    }
    // The rows were built with their fold state; this call is needed to create the detail of a
    // move that is still unfolded.
    refreshExpansion();
}

// Replaces the detail on each call, even when the same move stays open, so it is built from the
// current row. The view deletes the factory's widget itself, so nothing else may keep a bare
// pointer to it.
void ExplorerRowsView::refreshExpansion() {
    delete detail_;
    detail_ = nullptr;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const bool open = model_.expandedMove() == rows_.at(i)->san();
        rows_.at(i)->setExpanded(open);
        // Without a factory the row still changes its mark but nothing appears under it; a factory
        // that returns null has the same effect.
        if (open && detailFactory_) {
            detail_ = detailFactory_(model_.row(int(i)), scroll_->widget());
            if (detail_) {
                // With row 2 of five open the detail goes to position 3, and rows 3 and 4 move to
                // positions 4 and 5, still ahead of the stretch.
                rowsLayout_->insertWidget(int(i) + 1, detail_);
                detail_->show();
            }
        }
    }
}

} // namespace corvane
