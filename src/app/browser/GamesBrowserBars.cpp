#include "app/browser/GamesBrowserBars.h"

#include "app/browser/PlaceContents.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int sourceIconSide = 18;

QLabel* symbolLabel(const QString& symbol, int size, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(symbol, size, tint, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QLabel* plainLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QPushButton* symbolButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setIcon(
        QIcon(SymbolIcons::pixmap(symbol, 14, Palette::accent.resolve(parent), parent->devicePixelRatioF())));
    button->setIconSize(QSize(14, 14));
    button->setFont(Typography::regular11());
    return button;
}

// A band tinted with `color` at `opacity`, with a divider along its bottom edge.
void paintBand(QWidget* widget, const AdaptiveColor& color, double opacity) {
    QPainter painter(widget);
    QColor fill = color.resolve(widget);
    fill.setAlphaF(opacity);
    painter.fillRect(widget->rect(), fill);
    painter.fillRect(QRect(0, widget->height() - 1, widget->width(), 1),
                     Palette::borderEmphasis.resolve(widget));
}

} // namespace

QPixmap sourceIconPixmap(UnifiedGameItem::SourceKind source, const QWidget* widget) {
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    QPixmap canvas(QSize(sourceIconSide, sourceIconSide) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frame(0, 0, sourceIconSide, sourceIconSide);
    const QColor tertiary = Palette::textSecondary.resolve(widget);
    switch (source) {
    case UnifiedGameItem::SourceKind::local:
    case UnifiedGameItem::SourceKind::lichess: {
        const QString symbol = source == UnifiedGameItem::SourceKind::local ? QStringLiteral("internaldrive")
                                                                            : QStringLiteral("lichess-logo");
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
    : QWidget(parent), vm_(vm), accounts_(accounts), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.browser.tableFooter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    count_ = plainLabel(Typography::regular11(), Palette::textPrimary.resolve(this), this);
    row->addWidget(count_);
    row->addStretch();
    spinner_ = new QProgressBar(this);
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(64, 8);
    row->addWidget(spinner_);
    loadMore_ = symbolButton(QStringLiteral("Charger plus"), QStringLiteral("arrow.down.circle"), this);
    loadMore_->setObjectName(QStringLiteral("corvane.browser.loadMore"));
    row->addWidget(loadMore_);
    connect(loadMore_, &QPushButton::clicked, this, [this] { vm_.loadMoreOnlineGames(); });
    for (auto signal : {&AllGamesBrowserViewModel::isLoadingChanged,
                        &AllGamesBrowserViewModel::reachedEndOfOnlineHistoryChanged,
                        &AllGamesBrowserViewModel::oldestLoadedMonthChanged})
        connect(&vm_, signal, this, &GamesTableFooter::refresh);
    if (accounts_)
        connect(accounts_, &OnlineAccountsStore::accountsChanged, this, &GamesTableFooter::refresh);
    setCounts(0, 0);
    refresh();
}

void GamesTableFooter::setCounts(qsizetype shown, qsizetype total) {
    count_->setText(footerCountText(shown, total));
}

void GamesTableFooter::refresh() {
    const bool loading = vm_.isLoading();
    const bool offered =
        !loading && !vm_.reachedEndOfOnlineHistory() && accounts_ && !accounts_->activeAccounts().isEmpty();
    spinner_->setVisible(loading);
    loadMore_->setVisible(offered);
    if (offered)
        giveTooltip(tooltips_, loadMore_, loadMoreTooltip(vm_.oldestLoadedMonth()));
}

StatisticsFilterBanner::StatisticsFilterBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.browser.statisticsFilterBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(symbolLabel(QStringLiteral("line.3.horizontal.decrease.circle.fill"), 14,
                               Palette::accent.resolve(this), this));
    text_ = plainLabel(Typography::sized(12, QFont::Medium), Palette::textPrimary.resolve(this), this);
    row->addWidget(text_);
    row->addStretch();
    clear_ = symbolButton(QStringLiteral("Effacer le filtre"), QStringLiteral("xmark.circle.fill"), this);
    clear_->setFlat(true);
    clear_->setObjectName(QStringLiteral("corvane.browser.clearPrefilter"));
    row->addWidget(clear_);
    connect(clear_, &QPushButton::clicked, this, &StatisticsFilterBanner::clearRequested);
    setVisible(false);
}

void StatisticsFilterBanner::setPrefilter(const std::optional<SmartFolderCriteria>& criteria) {
    text_->setText(QStringLiteral("Filtré depuis les Statistiques : ") + prefilterSummary(criteria));
    setVisible(criteria.has_value());
}

void StatisticsFilterBanner::paintEvent(QPaintEvent*) {
    paintBand(this, Palette::accent, 0.1);
}

RateLimitBanner::RateLimitBanner(OnlineRateLimitStatus* status, Now now, QWidget* parent)
    : QWidget(parent), status_(status),
      now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })), tickerDate_(now_()) {
    setObjectName(QStringLiteral("corvane.browser.rateLimitBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16,
                               Palette::warning.resolve(this), this));
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    QLabel* title = plainLabel(Typography::semibold12(), Palette::textTitle.resolve(this), this);
    title->setText(QStringLiteral("Quota API saturé · retry automatique"));
    column->addWidget(title);
    entries_ = plainLabel(Typography::regular11(), Palette::textPrimary.resolve(this), this);
    column->addWidget(entries_);
    row->addLayout(column);
    row->addStretch();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &RateLimitBanner::tick);
    if (status_)
        connect(status_, &OnlineRateLimitStatus::limitedUntilChanged, this, &RateLimitBanner::refresh);
    refresh();
}

void RateLimitBanner::tick() {
    tickerDate_ = now_();
    refresh();
}

void RateLimitBanner::refresh() {
    const auto limits =
        status_ ? status_->activeLimits(tickerDate_) : std::vector<std::pair<OnlinePlatform, double>>();
    entries_->setText(rateLimitText(limits));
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

} // namespace corvane
