/*
 * Draws the strips of the games browser: the table's footer, and the banners for a statistics
 * filter, online errors, a saturated quota and a saved view. Each builds its row from the helpers
 * of BrowserBar, which records every tinted label and button so that all can be recoloured
 * together. The filter, error and saved view strips start hidden and follow the optional value
 * given to their setter. The footer instead follows the view model and the accounts, and the quota
 * banner a status object and a one-second timer.
 */
#include "app/browser/GamesBrowserBars.h"

#include "app/browser/PlaceContents.h"
#include "app/browser/frame/CriteriaSummary.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/state/OnlineAccountsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// In logical pixels; the pixmap itself is larger on a dense screen.
constexpr int sourceIconSide = 18;

// A band tinted with `color` at `opacity`, with a divider along its bottom edge.
void paintBand(QWidget* widget, const AdaptiveColor& color, double opacity) {
    QPainter painter(widget);
    QColor fill = color.resolve(widget);
    // This replaces whatever alpha the resolved colour had.
    fill.setAlphaF(opacity);
    painter.fillRect(widget->rect(), fill);
    // The divider goes over the fill, on the last row of pixels: row 29 for a bar 30 high.
    painter.fillRect(QRect(0, widget->height() - 1, widget->width(), 1),
                     Palette::borderEmphasis.resolve(widget));
}

} // namespace

// The label belongs to the bar but is in no layout yet: the caller sets its text and places it.
QLabel* BrowserBar::addText(const QFont& font, AdaptiveColor color) {
    auto* label = new QLabel(this);
    label->setFont(font);
    // Names and messages that hold markup characters show them as they are.
    label->setTextFormat(Qt::PlainText);
    // The empty symbol is what sends this label to the text branch of applyColors().
    tinted_.push_back({label, color, {}, 0});
    applyColors();
    return label;
}

QLabel* BrowserBar::addSymbol(const QString& symbol, int size, AdaptiveColor color) {
    auto* label = new QLabel(this);
    label->setFixedSize(size, size);
    tinted_.push_back({label, color, symbol, size});
    applyColors();
    return label;
}

// The label must come from addSymbol(), whose recorded size is the one the new symbol is drawn at.
// For a label not in the list, no symbol changes.
void BrowserBar::changeSymbol(QLabel* label, const QString& symbol) {
    for (Tinted& t : tinted_)
        if (t.widget == label)
            t.symbol = symbol;
    applyColors();
}

QPushButton* BrowserBar::addButton(const QString& text, const QString& symbol) {
    auto* button = new QPushButton(text, this);
    // The icon size matches the 14 recorded below, at which the symbol is drawn. Only the icon
    // takes the accent colour; applyColors() leaves the button's text alone.
    button->setIconSize(QSize(14, 14));
    button->setFont(Typography::regular11());
    tinted_.push_back({button, Palette::accent, symbol, 14});
    applyColors();
    return button;
}

// Symbols are pixmaps drawn in a fixed colour, so they have to be drawn again when the colours
// change. applyColors() sets palettes on the children, not on the bar, so it does not bring the
// bar back here.
void BrowserBar::changeEvent(QEvent* event) {
    paletteFollower_.follow(event, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

void BrowserBar::showEvent(QShowEvent* event) {
    // The window, and so the scheme, is known once shown.
    applyColors();
    QWidget::showEvent(event);
}

void BrowserBar::applyColors() {
    for (const Tinted& t : tinted_) {
        // An entry with no widget left is passed over.
        if (!t.widget)
            continue;
        // Colours are resolved against the bar, so all its parts follow the same scheme.
        const QColor color = t.color.resolve(this);
        if (t.symbol.isEmpty()) {
            // Only the text role changes; the rest of the label's palette is kept.
            QPalette palette = t.widget->palette();
            palette.setColor(QPalette::WindowText, color);
            t.widget->setPalette(palette);
        } else if (auto* label = qobject_cast<QLabel*>(t.widget.data())) {
            label->setPixmap(SymbolIcons::pixmap(t.symbol, t.size, color, devicePixelRatioF()));
        } else if (auto* button = qobject_cast<QPushButton*>(t.widget.data())) {
            button->setIcon(QIcon(SymbolIcons::pixmap(t.symbol, t.size, color, devicePixelRatioF())));
        }
    }
}

// The widget gives the pixel ratio and the colour scheme. It may be null, and the ratio is then 1.
QPixmap sourceIconPixmap(UnifiedGameItem::SourceKind source, const QWidget* widget) {
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // The canvas is sized in device pixels, 36 by 36 at a ratio of 2. Setting the ratio before the
    // painter opens lets all the drawing below count in 18 logical units.
    QPixmap canvas(QSize(sourceIconSide, sourceIconSide) * ratio);
    canvas.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frame(0, 0, sourceIconSide, sourceIconSide);
    const QColor tertiary = Palette::textSecondary.resolve(widget);
    // There is no default: a kind not listed here would give a blank icon.
    switch (source) {
    case UnifiedGameItem::SourceKind::local:
    case UnifiedGameItem::SourceKind::lichess: {
        const QString symbol = source == UnifiedGameItem::SourceKind::local ? QStringLiteral("internaldrive")
                                                                            : QStringLiteral("lichess-logo");
        // The 12-pixel symbol is centred in the 18-pixel square: (18 − 12) / 2 = 3 on each side.
        painter.drawPixmap(QRect(3, 3, 12, 12), SymbolIcons::pixmap(symbol, 12, tertiary, ratio));
        break;
    }
    case UnifiedGameItem::SourceKind::chesscom: {
        QFont font = Typography::semibold(11);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(0.498f, 0.651f, 0.314f));
        painter.drawText(frame, Qt::AlignCenter, QStringLiteral("C"));
        break;
    }
    }
    return canvas;
}

GamesTableFooter::GamesTableFooter(AllGamesBrowserViewModel& vm, OnlineAccountsStore* accounts,
                                   AppTooltips* tooltips, QWidget* parent)
    : BrowserBar(parent), vm_(vm), accounts_(accounts), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.browser.tableFooter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    count_ = addText(Typography::regular11(), Palette::textPrimary);
    row->addWidget(count_);
    row->addStretch();
    // The app's turning mark: an endless progress bar drew here as a full one, done rather than busy.
    spinner_ = new BusyIndicator(12, this);
    row->addWidget(spinner_);
    loadMore_ = addButton(QStringLiteral("Charger plus"), QStringLiteral("arrow.down.circle"));
    loadMore_->setObjectName(QStringLiteral("corvane.browser.loadMore"));
    row->addWidget(loadMore_);
    connect(loadMore_, &QPushButton::clicked, this, [this] { vm_.loadMoreOnlineGames(); });
    // The three signals share one signature, which lets them stand in a single list. A signal with
    // other parameters needs its own connect.
    for (auto signal : {&AllGamesBrowserViewModel::isLoadingChanged,
                        &AllGamesBrowserViewModel::reachedEndOfOnlineHistoryChanged,
                        &AllGamesBrowserViewModel::oldestLoadedMonthChanged})
        connect(&vm_, signal, this, &GamesTableFooter::refresh);
    // An error changes the count's text alone, so the spinner and the button are left as they are.
    connect(&vm_, &AllGamesBrowserViewModel::errorMessageChanged, this, &GamesTableFooter::refreshCount);
    // Without an accounts store there is nothing to follow, and refresh() does not offer the
    // button.
    if (accounts_)
        connect(accounts_, &OnlineAccountsStore::accountsChanged, this, &GamesTableFooter::refresh);
    refresh();
}

void GamesTableFooter::setCounts(qsizetype shown, qsizetype total) {
    shown_ = shown;
    total_ = total;
    refreshCount();
}

void GamesTableFooter::setListsOnlineGames(bool lists) {
    listsOnline_ = lists;
    refreshCount();
}

void GamesTableFooter::setLibraryLoading(bool loading) {
    libraryLoading_ = loading;
    refreshCount();
}

// The loading text shows only while there is nothing to count. Once the total is above zero the
// counts take over, even if the library is still loading.
void GamesTableFooter::refreshCount() {
    if (libraryLoading_ && total_ == 0) {
        count_->setText(QStringLiteral("Chargement de la bibliothèque…"));
        return;
    }
    count_->setText(
        listsOnline_ ? onlineFooterCountText(shown_, total_, vm_.isLoading(), vm_.errorMessage().has_value())
                     : footerCountText(shown_, total_));
}

// The spinner and the button are never shown together, since the button is offered only when
// nothing is loading. Both are hidden once the online history is exhausted or when no account is
// active.
void GamesTableFooter::refresh() {
    refreshCount();
    const bool loading = vm_.isLoading();
    const bool offered =
        !loading && !vm_.reachedEndOfOnlineHistory() && accounts_ && !accounts_->activeAccounts().isEmpty();
    spinner_->setVisible(loading);
    loadMore_->setVisible(offered);
    // The tooltip depends on the oldest month loaded, so it is given again at each refresh that
    // offers the button.
    if (offered)
        giveTooltip(tooltips_, loadMore_, loadMoreTooltip(vm_.oldestLoadedMonth()));
}

StatisticsFilterBanner::StatisticsFilterBanner(QWidget* parent) : BrowserBar(parent) {
    setObjectName(QStringLiteral("corvane.browser.statisticsFilterBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(addSymbol(QStringLiteral("line.3.horizontal.decrease.circle.fill"), 14, Palette::accent));
    text_ = addText(Typography::sized(12, QFont::Medium), Palette::textPrimary);
    row->addWidget(text_);
    row->addStretch();
    clear_ = addButton(QStringLiteral("Effacer le filtre"), QStringLiteral("xmark.circle.fill"));
    clear_->setFlat(true);
    clear_->setObjectName(QStringLiteral("corvane.browser.clearPrefilter"));
    row->addWidget(clear_);
    // The button only asks: the banner stays until setPrefilter() is called with none.
    connect(clear_, &QPushButton::clicked, this, &StatisticsFilterBanner::clearRequested);
    setVisible(false);
}

// The presence of criteria alone decides visibility, whatever their summary says.
void StatisticsFilterBanner::setPrefilter(const std::optional<SmartFolderCriteria>& criteria) {
    text_->setText(QStringLiteral("Filtré depuis les Statistiques : ") + prefilterSummary(criteria));
    setVisible(criteria.has_value());
}

void StatisticsFilterBanner::paintEvent(QPaintEvent*) {
    paintBand(this, Palette::accent, 0.1);
}

OnlineErrorBanner::OnlineErrorBanner(QWidget* parent) : BrowserBar(parent) {
    setObjectName(QStringLiteral("corvane.browser.onlineErrorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    // Aligned to the top, the symbol stays beside the title when the message runs over several
    // lines.
    row->addWidget(addSymbol(QStringLiteral("exclamationmark.triangle.fill"), 16, Palette::danger), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    title_ = addText(Typography::semibold12(), Palette::textTitle);
    title_->setText(QStringLiteral("Liste incomplète : des parties en ligne manquent"));
    column->addWidget(title_);
    message_ = addText(Typography::regular11(), Palette::textPrimary);
    message_->setObjectName(QStringLiteral("corvane.browser.onlineErrorMessage"));
    // One line per account, each whole however narrow the table.
    message_->setWordWrap(true);
    column->addWidget(message_);
    // The stretch gives the column all the remaining width, so the message wraps as late as
    // possible.
    row->addLayout(column, 1);
    setVisible(false);
}

// None empties and hides the banner. A message that is present but empty still shows it, with the
// title alone.
void OnlineErrorBanner::setMessage(const std::optional<QString>& message) {
    message_->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

void OnlineErrorBanner::paintEvent(QPaintEvent*) {
    paintBand(this, Palette::danger, 0.10);
}

// A null clock falls back to the current UTC time. tickerDate_ is read from now_, so now_ must be
// declared before it in the class, as members are initialised in that order.
RateLimitBanner::RateLimitBanner(OnlineRateLimitStatus* status, Now now, QWidget* parent)
    : BrowserBar(parent), status_(status),
      now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })), tickerDate_(now_()) {
    setObjectName(QStringLiteral("corvane.browser.rateLimitBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(addSymbol(QStringLiteral("exclamationmark.triangle.fill"), 16, Palette::warning));
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    QLabel* title = addText(Typography::semibold12(), Palette::textTitle);
    title->setText(QStringLiteral("Quota API saturé · retry automatique"));
    column->addWidget(title);
    entries_ = addText(Typography::regular11(), Palette::textPrimary);
    column->addWidget(entries_);
    row->addLayout(column);
    row->addStretch();
    // The timer is only set up here; refresh() decides whether it runs.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &RateLimitBanner::tick);
    if (status_)
        connect(status_, &OnlineRateLimitStatus::limitedUntilChanged, this, &RateLimitBanner::refresh);
    refresh();
}

// The date moves first, because refresh() measures the limits against it. The tick that finds no
// limit left hides the banner and stops the timer.
void RateLimitBanner::tick() {
    tickerDate_ = now_();
    refresh();
}

void RateLimitBanner::refresh() {
    // A null status counts as having no limits, which keeps the banner hidden.
    const auto limits =
        status_ ? status_->activeLimits(tickerDate_) : std::vector<std::pair<OnlinePlatform, double>>();
    entries_->setText(rateLimitText(limits));
    // An active timer is not started again, because that would restart its second and a run of
    // status changes could hold back the next tick.
    const bool shown = !limits.empty();
    setVisible(shown);
    // The countdown runs only while there is one to show.
    if (shown && !timer_.isActive())
        timer_.start();
    else if (!shown)
        timer_.stop();
}

void RateLimitBanner::paintEvent(QPaintEvent*) {
    paintBand(this, Palette::warning, 0.12);
}

SavedViewBar::SavedViewBar(QWidget* parent) : BrowserBar(parent) {
    setObjectName(QStringLiteral("corvane.browser.savedViewBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(addSymbol(QStringLiteral("gearshape.2.fill"), 14, Palette::accent));
    name_ = addText(Typography::semibold12(), Palette::textTitle);
    name_->setObjectName(QStringLiteral("corvane.browser.savedViewName"));
    row->addWidget(name_);
    summary_ = addText(Typography::sized(12, QFont::Normal), Palette::textPrimary);
    summary_->setObjectName(QStringLiteral("corvane.browser.savedViewSummary"));
    // The summary gives way first, so that "Modifier…" always fits.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary_->setMinimumWidth(0);
    // The layout can resize the summary after its text is set, so its own resize events are
    // watched.
    summary_->installEventFilter(this);
    row->addWidget(summary_, 1);
    edit_ = addButton(QStringLiteral("Modifier…"), QStringLiteral("slider.horizontal.3"));
    edit_->setFlat(true);
    edit_->setObjectName(QStringLiteral("corvane.browser.editSavedView"));
    row->addWidget(edit_);
    // id_ is read at the click, so the signal carries the view shown then and not the one present
    // when the bar was built.
    connect(edit_, &QPushButton::clicked, this, [this] { emit editRequested(id_); });
    setVisible(false);
}

// None resets the id and hides the bar. The old texts stay in the hidden labels until the next
// view replaces them.
void SavedViewBar::setSavedView(const std::optional<SmartFolder>& view, const QList<Tag>& tags) {
    if (!view) {
        id_ = QUuid();
        setVisible(false);
        return;
    }
    id_ = view->id;
    name_->setText(view->name);
    // The whole summary is kept apart, since the label may hold only a shortened form; the tooltip
    // shows it in full.
    fullSummary_ = criteriaSummary(view->criteria, tags);
    summary_->setToolTip(fullSummary_);
    // The label may not have its final width yet. If the layout then resizes it, eventFilter()
    // shortens the text again.
    elide();
    setVisible(true);
}

void SavedViewBar::paintEvent(QPaintEvent*) {
    paintBand(this, Palette::accent, 0.1);
}

// The event is passed on after the text is cut, so the label still handles its own resize.
bool SavedViewBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == summary_ && event->type() == QEvent::Resize)
        elide();
    return BrowserBar::eventFilter(watched, event);
}

// The cut starts from the full summary, not from the text on show, so widening the bar brings
// words back. The label's ignored width policy keeps the new text from changing its width, and so
// from setting off another resize.
void SavedViewBar::elide() {
    summary_->setText(
        summary_->fontMetrics().elidedText(fullSummary_, Qt::ElideRight, std::max(0, summary_->width())));
}

} // namespace corvane
