/*
 * Builds three sections of the statistics dashboard from a finished report: accuracy cards per
 * time control, a heat map of the last 90 days, and the move distribution of both sides. The work
 * runs in two steps: plain functions turn the report into texts, shares, opacities and dates
 * without touching a widget, then the make functions lay those values out. What is shown or left
 * out is decided mostly in the first step, so a change of rule belongs there and a change of
 * spacing in the second. The small painted widgets resolve their colours at each paint and so
 * follow the colour scheme, while the donut stores brushes in its slices and has to renew them.
 */
#include "app/statistics/ActivityAndDistribution.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardLook.h"
#include "core/analysis/GameClassificationBreakdown.h"
#include "core/statistics/StatsFormat.h"
#include "core/util/CountText.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace DashboardStats;

namespace {

// Divides a sum by a count and yields 0 for a count below 1, so callers need no guard against
// dividing by zero. A result of 0 can therefore also mean "no data"; where that matters, the
// caller tests the count itself.
double ratio(double part, double whole) {
    return whole < 1 ? 0.0 : part / whole;
}

// The capitals come from the font alone, so the label's text keeps its own case. The tracking is
// an absolute distance added between letters, not a percentage of their width.
QFont trackedCaps(double points, double tracking, QFont::Weight weight = QFont::Bold) {
    QFont font = dashboardFont(points, weight);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// A painted rounded square or capsule in one colour at an opacity.
class Swatch : public QWidget {
  public:
    // With `white` set, fill() ignores `color`; the caller still passes one so that empty and
    // filled cells are built by the same call.
    Swatch(QSize size, double radius, AdaptiveColor color, double alpha, bool white = false)
        : radius_(radius), color_(color), alpha_(alpha), white_(white) {
        setFixedSize(size);
    }
    // The opacity as it was given, even where the light scheme's muted tone is painted without it.
    double alpha() const { return alpha_; }
    // The faint white of an empty day vanishes on the light card: there it takes a muted tone.
    QColor fill() const {
        if (white_ && colorSchemeOf(this) == ColorScheme::light)
            return Palette::surfaceMuted.resolve(ColorScheme::light);
        // Resolved against this widget at each call, so a repaint is enough to pick up a new
        // colour scheme.
        return withAlpha(white_ ? QColor(Qt::white) : color_.resolve(this), alpha_);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, fill());
    }

  private:
    double radius_;
    AdaptiveColor color_;
    double alpha_;
    bool white_;
};

// A level bar: the track, then the level's share of the width.
class LevelBar : public QWidget {
  public:
    // `level` is a share from 0 to 1 and is not clamped here; timeClassCards clamps it before it
    // arrives. At 0.84 a bar 100 wide is filled over 84.
    LevelBar(double level, AdaptiveColor color) : level_(level), color_(color) {
        setFixedHeight(3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("corvane.statistics.precision.bar"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Palette::border.resolve(this), 0.5));
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
        painter.setBrush(color_.resolve(this));
        painter.drawRoundedRect(QRectF(0, 0, width() * level_, height()), 1.5, 1.5);
    }

  private:
    double level_;
    AdaptiveColor color_;
};

// The small card of one time control.
class RoundedCard : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One device pixel in logical units: 0.5 on a screen with a ratio of 2. The stroke is
        // centred on its path, so the rectangle is drawn in by half a line, here 0.25, to keep the
        // whole border inside the widget instead of having its outer half cut off.
        const double line = 1.0 / devicePixelRatioF();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 8, 8);
        painter.fillPath(shape, QColor(255, 255, 255, 10));
        painter.setPen(QPen(Palette::border.resolve(this), line));
        painter.drawPath(shape);
    }
};

// Keeps the class rather than a colour and looks the colour up at paint time, so the legend's dots
// follow a scheme change without any event handling.
class ClassDot : public QWidget {
  public:
    explicit ClassDot(MoveClassification cls) : cls_(cls) { setFixedSize(7, 7); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(cls_).resolve(this));
        painter.drawEllipse(QRectF(rect()));
    }

  private:
    MoveClassification cls_;
};

// Pairs a key of the report's time control map with the label on its card. The order here is the
// order of the cards, and a key of the map that is not listed gets no card.
const std::pair<const char*, const char*> timeClassTable[] = {
    {"bullet", "Bullet"}, {"blitz", "Blitz"}, {"rapid", "Rapide"}, {"classical", "Classique"}};

} // namespace

// ---- Precision by time control --------------------------------------------

std::vector<TimeClassCardLook> timeClassCards(const Report& report) {
    // The reference for the deltas weighs every game alike: both colours' sums are added before
    // dividing. With 160 over 2 white games and 60 over 1 black game it is 220 / 3 = 73.3, not 70,
    // the mean of the two colours' averages.
    const ColorStats& all = report.userColorStats;
    const double overall = ratio(all.whiteAccuracySum + all.blackAccuracySum,
                                 double(all.whiteAccuracyGames + all.blackAccuracyGames));
    std::vector<TimeClassCardLook> cards;
    for (const auto& [key, label] : timeClassTable) {
        const auto it = report.accuracyByTimeClass.constFind(QString::fromLatin1(key));
        // The end test has to come first, since the iterator may only be read when the key was
        // found. A time control present with no games is skipped like an absent one.
        if (it == report.accuracyByTimeClass.cend() || it->whiteGames + it->blackGames <= 0)
            continue;
        const ColorStats& s = *it;
        TimeClassCardLook card;
        card.label = dashboardText(label);
        card.games = s.whiteGames + s.blackGames;
        const qint64 accuracyGames = s.whiteAccuracyGames + s.blackAccuracyGames;
        // The guard also protects the division below, because games can be played without having
        // an accuracy. A delta is shown only when both averages are above 0 and they differ by at
        // least 0.1, which keeps out a "+0.0". For 78.4 against an overall 75.0 the text is "+3.4"
        // in the success colour.
        if (accuracyGames >= 1) {
            const double accuracy = (s.whiteAccuracySum + s.blackAccuracySum) / double(accuracyGames);
            const double delta = accuracy - overall;
            if (accuracy > 0 && overall > 0 && std::abs(delta) >= 0.1)
                card.delta = ToneText{StatsFormat::format(QStringLiteral("%+.1f"), {delta}),
                                      delta >= 0 ? Palette::success : Palette::danger};
        }
        // Makes one colour's line: the average as text, its colour and the bar's share. An average
        // of 84 gives "84%" and a level of 0.84; no accuracy at all gives a dash and an empty bar.
        // The clamp holds the bar inside its track.
        const auto row = [](const char* letter, double sum, qint64 games) {
            const double accuracy = ratio(sum, double(games));
            // A side without an accuracy has no score, not one of 0.
            const QString text = games < 1 ? QString(QChar(0x2014))
                                           : StatsFormat::format(QStringLiteral("%.0f%%"), {accuracy});
            return ColourAccuracyRow{QString::fromLatin1(letter), accuracy, text, accuracyColor(accuracy),
                                     std::clamp(accuracy / 100, 0.0, 1.0)};
        };
        // Rows depend on games played, not on games with an accuracy. A colour that was played but
        // has no accuracy still gets its row, with a dash, while a colour never played gets none.
        if (s.whiteGames > 0)
            card.rows.push_back(row("B", s.whiteAccuracySum, s.whiteAccuracyGames));
        if (s.blackGames > 0)
            card.rows.push_back(row("N", s.blackAccuracySum, s.blackAccuracyGames));
        card.wins = s.whiteWins + s.blackWins;
        card.draws = s.whiteDraws + s.blackDraws;
        card.losses = s.whiteLosses + s.blackLosses;
        // The rate is taken over the recorded results, not over card.games, so games without a
        // result do not lower it. Draws count in the divisor only: 5 wins, 1 draw and 4 losses
        // make 50%. Without results the card shows a dash in a faint tone instead of 0%.
        const qint64 decided = card.wins + card.draws + card.losses;
        const double rate = 100 * ratio(double(card.wins), double(decided));
        card.winRate =
            decided < 1 ? ToneText{QString(QChar(0x2014)), Palette::textQuaternary}
                        : ToneText{StatsFormat::format(QStringLiteral("%.0f%%"), {rate}), winRateColor(rate)};
        // One or two games are too few for meaningful averages; the section draws such a card at
        // half opacity.
        card.dimmed = card.games < 3;
        cards.push_back(std::move(card));
    }
    return cards;
}

// Lays the cards side by side, or puts a single sentence in their place when no time control has
// games. The section itself is returned in both cases, unlike the distribution section, which can
// be null.
QWidget* makeTimeClassSection(const Report& report) {
    const std::vector<TimeClassCardLook> cards = timeClassCards(report);
    QWidget* content = nullptr;
    if (cards.empty()) {
        content = new ToneLabel(dashboardText("Pas assez de données par cadence"), dashboardFont(11),
                                Palette::textTertiary);
        content->setObjectName(QStringLiteral("corvane.statistics.precision.none"));
    } else {
        content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (const TimeClassCardLook& look : cards) {
            auto* card = new RoundedCard;
            card->setObjectName(QStringLiteral("corvane.statistics.precision.card"));
            auto* inner = new QWidget(card);
            auto* cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(10, 10, 10, 10);
            cardLayout->addWidget(inner);
            auto* stack = new QVBoxLayout(inner);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(8);
            auto* header = new QHBoxLayout;
            header->setSpacing(4);
            header->addWidget(new ToneLabel(look.label, trackedCaps(9, 1.0), Palette::textTertiary));
            header->addStretch(1);
            // The delta is optional, and the stretch before it keeps the game count at the right
            // edge with or without it.
            if (look.delta) {
                auto* delta = new ToneLabel(look.delta->text, dashboardFont(8, QFont::DemiBold, true),
                                            look.delta->color);
                delta->setObjectName(QStringLiteral("corvane.statistics.precision.delta"));
                header->addWidget(delta);
            }
            header->addWidget(new ToneLabel(QString::number(look.games),
                                            dashboardFont(10, QFont::Normal, true), Palette::textSecondary));
            stack->addLayout(header);
            auto* colours = new QHBoxLayout;
            colours->setSpacing(10);
            for (const ColourAccuracyRow& r : look.rows) {
                auto* column = new QVBoxLayout;
                column->setSpacing(4);
                auto* line = new QHBoxLayout;
                line->setSpacing(3);
                line->addWidget(
                    new ToneLabel(r.letter, dashboardFont(9, QFont::Medium, true), Palette::textQuaternary));
                auto* value = new ToneLabel(r.text, dashboardFont(15, QFont::DemiBold), Palette::textTitle);
                value->setObjectName(QStringLiteral("corvane.statistics.precision.colour"));
                line->addWidget(value);
                line->addStretch(1);
                column->addLayout(line);
                column->addWidget(new LevelBar(r.level, r.levelColor));
                // Equal stretch splits the width in halves between two colours, and lets a single
                // colour's bar run across the whole card.
                colours->addLayout(column, 1);
            }
            stack->addLayout(colours);
            auto* results = new QHBoxLayout;
            results->setSpacing(4);
            const QFont mono = dashboardFont(10, QFont::Normal, true);
            for (const ToneText& part : winDrawLossTexts(look.wins, look.draws, look.losses))
                results->addWidget(new ToneLabel(part.text, mono, part.color));
            results->addSpacing(4);
            auto* rate = new ToneLabel(look.winRate.text, mono, look.winRate.color);
            rate->setObjectName(QStringLiteral("corvane.statistics.precision.winRate"));
            results->addWidget(rate);
            results->addStretch(1);
            stack->addLayout(results);
            if (look.dimmed) {
                // An effect can belong to only one widget, so each dimmed card gets its own. It
                // fades the card together with its children, which setting a paler colour on the
                // card would not do.
                auto* effect = new QGraphicsOpacityEffect(card);
                effect->setOpacity(0.5);
                card->setGraphicsEffect(effect);
            }
            // Equal stretch gives the cards the same share of the width. Top alignment lets each
            // keep its own height, so a shorter card is not pulled to the height of its neighbour.
            row->addWidget(card, 1, Qt::AlignTop);
        }
    }
    auto* card = new SectionCard(dashboardText("Précision par cadence"), content);
    // An empty alignment makes the item fill its cell, so the cards spread over the section's
    // width. The call finds `content` only as a direct item of this layout, not inside a nested
    // one.
    card->layout()->setAlignment(content, Qt::Alignment());
    card->setObjectName(QStringLiteral("corvane.statistics.precision"));
    return card;
}

// ---- Activity heat map -----------------------------------------------------

ActivityFigures activityFigures(const QHash<QDateTime, qint64>& daily) {
    // Adds up every entry of the map without a date filter of its own. Each entry counts as one
    // day, so the map must hold at most one per day for the active days to be right; an entry with
    // a count of 0 adds nothing.
    ActivityFigures f;
    qint64 peak = 0;
    for (const qint64 count : daily) {
        f.total += count;
        f.activeDays += count >= 1 ? 1 : 0;
        peak = std::max(peak, count);
    }
    // The floor of 1 makes the peak usable as a divisor even for an empty map. The figure's text
    // has to undo it when nothing was played.
    f.peak = std::max<qint64>(peak, 1);
    return f;
}

// With no games the peak reads 0, not the 1 that activityFigures puts there for the division.
std::array<ActivityFigureText, 3> activityFigureTexts(const ActivityFigures& figures) {
    return {{{dashboardText("Parties"), QString::number(figures.total)},
             {dashboardText("Jours actifs"), QString::number(figures.activeDays)},
             {dashboardText("Pic / j."), QString::number(figures.total > 0 ? figures.peak : 0)}}};
}

// Cuts the days from `start` to `today`, both included, into columns of seven that begin on
// `firstDayOfWeek`. Places before the start or after today stay empty, so a given index is the
// same weekday in every column. An invalid date gives no columns at all.
std::vector<std::array<std::optional<QDate>, 7>> activityWeeks(const QDate& start, const QDate& today,
                                                               Qt::DayOfWeek firstDayOfWeek) {
    std::vector<std::array<std::optional<QDate>, 7>> weeks;
    if (!start.isValid() || !today.isValid())
        return weeks;
    // Days between the week's first day and `start`. For a Wednesday (3) it is (3 - 1 + 7) % 7 = 2
    // when weeks begin on Monday, and (3 - 7 + 7) % 7 = 3 when they begin on Sunday. The added 7
    // keeps the remainder from going negative.
    const int offset = (start.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    // The cursor stands on the first day of a week, which may lie before `start`. The last column
    // is the one whose first day is not after today, so today is included even when it opens a new
    // week.
    for (QDate cursor = start.addDays(-offset); cursor <= today; cursor = cursor.addDays(7)) {
        std::array<std::optional<QDate>, 7> week;
        for (int i = 0; i < 7; ++i) {
            const QDate day = cursor.addDays(i);
            if (day >= start && day <= today)
                week[std::size_t(i)] = day;
        }
        weeks.push_back(week);
    }
    return weeks;
}

// Maps a day's count to an opacity from 0.25 to 0.90, given that no count exceeds the peak. Half
// the peak gives 0.25 + 0.65 * 0.5 = 0.575. The jump from 0.06 to at least 0.25 keeps a day with
// one game distinct from an empty day, however high the peak is.
double activityOpacity(qint64 count, qint64 peak) {
    if (count <= 0)
        return 0.06;
    return 0.25 + 0.65 * (peak < 1 ? 0.0 : double(count) / double(peak));
}

// Must keep the constants of activityOpacity, or the legend no longer matches the grid. Levels 0
// to 4 stand for quarters of the peak and give 0.06, 0.4125, 0.575, 0.7375 and 0.90.
double activitySwatchOpacity(int level) {
    return level == 0 ? 0.06 : 0.25 + 0.65 * (level * 0.25);
}

// Zero has its own sentence, so the singular form is reached by a count of 1 alone.
QString activityTooltip(qint64 count) {
    if (count < 1)
        return dashboardText("Aucune partie");
    return StatsFormat::format(dashboardText(count < 2 ? "%lld partie" : "%lld parties"), {count});
}

// Today's date and the first weekday come from the caller, so the grid depends only on the
// arguments and does not read the clock. The card's figures and its cells both use the report's
// daily map, and the peak found for the figures also scales the opacities.
QWidget* makeActivitySection(const Report& report, AppTooltips* tooltips, const QDate& today,
                             Qt::DayOfWeek firstDayOfWeek) {
    const ActivityFigures figures = activityFigures(report.dailyActivity);
    // 89 days back plus today makes the 90 days of the title. Should the subtraction leave the
    // range of valid dates, the grid falls back to today alone.
    QDate start = today.addDays(-89);
    if (!start.isValid())
        start = today;
    // Rekeyed by instant because the cells below ask with the start of their local day in
    // milliseconds. A count is found only when its key is exactly that instant; a key at any other
    // hour would leave the day looking empty.
    QHash<qint64, qint64> byDay;
    for (auto it = report.dailyActivity.cbegin(); it != report.dailyActivity.cend(); ++it)
        byDay.insert(it.key().toMSecsSinceEpoch(), it.value());

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto* figureRow = new QHBoxLayout;
    figureRow->setSpacing(14);
    for (const auto& [caption, value] : activityFigureTexts(figures)) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new ToneLabel(caption, trackedCaps(8, 1.0), Palette::textTertiary));
        // The figures' white would vanish on the light ground: the title colour reads in both.
        auto* number = new ToneLabel(value, dashboardFont(14, QFont::DemiBold, true), Palette::textTitle);
        number->setObjectName(QStringLiteral("corvane.statistics.activity.figure"));
        column->addWidget(number);
        figureRow->addLayout(column);
    }
    figureRow->addStretch(1);
    stack->addLayout(figureRow);

    auto* grid = new QHBoxLayout;
    grid->setSpacing(3);
    for (const auto& week : activityWeeks(start, today, firstDayOfWeek)) {
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        for (const std::optional<QDate>& day : week) {
            QWidget* cell = nullptr;
            // A place outside the period still takes a full cell. Without it the days of the first
            // week would slide up and no longer line up with their weekdays.
            if (!day) {
                cell = new QWidget;
                cell->setFixedSize(12, 12);
                cell->setObjectName(QStringLiteral("corvane.statistics.activity.blank"));
            } else {
                // A day with no entry yields 0, which leads to the faint white swatch and the
                // tooltip for no games.
                const qint64 count = byDay.value(day->startOfDay().toMSecsSinceEpoch());
                const double alpha = activityOpacity(count, figures.peak);
                cell = new Swatch(QSize(12, 12), 2, Palette::accent, alpha, count <= 0);
                cell->setObjectName(QStringLiteral("corvane.statistics.activity.day"));
                cell->setProperty("day", *day);
                giveTooltip(tooltips, cell, activityTooltip(count));
            }
            column->addWidget(cell);
        }
        grid->addLayout(column);
    }
    grid->addStretch(1);
    stack->addLayout(grid);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(4);
    legend->addWidget(new ToneLabel(dashboardText("Moins"), dashboardFont(9), Palette::textSecondary));
    // Level 0 is painted white like an empty day, so the first sample matches the grid in both
    // colour schemes.
    for (int level = 0; level <= 4; ++level)
        legend->addWidget(
            new Swatch(QSize(12, 12), 2, Palette::accent, activitySwatchOpacity(level), level == 0));
    legend->addWidget(new ToneLabel(dashboardText("Plus"), dashboardFont(9), Palette::textSecondary));
    legend->addStretch(1);
    stack->addLayout(legend);

    auto* card = new SectionCard(dashboardText("Activité (90 derniers jours)"), content);
    card->setObjectName(QStringLiteral("corvane.statistics.activity"));
    // Ninety days span 13 or 14 week columns, at most 14 * 12 + 13 * 3 = 207 wide, so the grid
    // fits within the fixed width; the stretch takes up the rest.
    card->setFixedWidth(320);
    return card;
}

// ---- Move distribution ----------------------------------------------------

std::vector<DistributionRow> distributionRows(const QHash<MoveClassification, qint64>& counts, qint64 total) {
    // Walks the fixed display order rather than the hash, whose order is not stable, and drops
    // classes without moves. The donut and the legend are built from the same rows and so agree in
    // order. A share is a fraction of `total`: 30 of 120 moves give 0.25.
    std::vector<DistributionRow> rows;
    for (MoveClassification cls : GameClassificationBreakdown::displayOrder) {
        const qint64 count = counts.value(cls, 0);
        if (count < 1)
            continue;
        rows.push_back({cls, count, total > 0 ? double(count) / double(total) : 0.0});
    }
    return rows;
}

namespace {

// The donut of one side; its slice borders take the card's ground so the sectors stand apart.
class Donut : public QChartView {
  public:
    // The view owns the chart, and the chart owns the series once it is added.
    explicit Donut(const std::vector<DistributionRow>& rows) : QChartView(new QChart) {
        setObjectName(QStringLiteral("corvane.statistics.distribution.donut"));
        chart()->legend()->hide();
        chart()->setBackgroundVisible(false);
        // Both the chart's margins and its layout's margins have to be cleared; either would
        // shrink the ring inside the fixed square.
        chart()->setMargins(QMargins(0, 0, 0, 0));
        chart()->layout()->setContentsMargins(0, 0, 0, 0);
        series_ = new QPieSeries;
        series_->setHoleSize(0.62);
        series_->setPieSize(0.98);
        for (const DistributionRow& row : rows) {
            // The pie scales its values to their sum, so the ring closes even if the shares do not
            // add up to exactly 1. The class is kept on the slice because applyColours later has
            // only the slices to work from.
            QPieSlice* slice = series_->append(MoveClassificationInfo::localizedLabel(row.cls), row.share);
            slice->setProperty("cls", int(row.cls));
        }
        chart()->addSeries(series_);
        setRenderHint(QPainter::Antialiasing);
        setFixedSize(140, 140);
        // Transparent without a style sheet: a widget under one gets no palette
        // change, and the counts in the hole would keep the old scheme.
        setBackgroundBrush(Qt::NoBrush);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setFrameShape(QFrame::NoFrame);
        applyColours();
    }
    QPieSeries* series() const { return series_; }

  protected:
    // The slices hold finished brushes and pens, so a repaint alone would show the old scheme's
    // colours. A palette change is the signal to set them again.
    void changeEvent(QEvent* event) override {
        QChartView::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            applyColours();
    }
    void showEvent(QShowEvent* event) override {
        QChartView::showEvent(event);
        // Repeated here because the constructor resolved the colours before the widget had its
        // place in a window.
        applyColours();
    }

  private:
    // Reads the class back from each slice and resolves its colour against this view. It uses
    // `series_` unchecked, so it may run only after the constructor has set it.
    void applyColours() {
        for (QPieSlice* slice : series_->slices()) {
            slice->setBrush(color(MoveClassification(slice->property("cls").toInt())).resolve(this));
            slice->setPen(QPen(Palette::background.resolve(this), 1.5));
        }
    }
    // Not owned through this pointer: it stays valid as long as the chart does.
    QPieSeries* series_ = nullptr;
};

// Builds one side's block: the donut with the total in its hole, and the legend beside it. `total`
// serves both as the number shown and as the divisor of the shares, so it must belong to the same
// `counts`. With a total of 0 the block still appears, with a 0, no slices and only the heading in
// the legend.
QWidget* distributionSide(const QString& title, const QColor& side,
                          const QHash<MoveClassification, qint64>& counts, qint64 total) {
    const std::vector<DistributionRow> rows = distributionRows(counts, total);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("corvane.statistics.distribution.side"));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* donut = new Donut(rows);
    // An ordinary child widget laid over the chart, not an item of its scene. Ignoring the mouse
    // lets events reach the chart beneath it.
    auto* centre = new QWidget(donut);
    centre->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* centreStack = new QVBoxLayout(centre);
    centreStack->setContentsMargins(0, 0, 0, 0);
    centreStack->setSpacing(2);
    centreStack->addStretch(1);
    centreStack->addWidget(new SideDot(side, 10), 0, Qt::AlignHCenter);
    auto* totalLabel =
        new ToneLabel(groupedNumber(total), dashboardFont(18, QFont::Bold, true), Palette::textTitle);
    totalLabel->setObjectName(QStringLiteral("corvane.statistics.distribution.total"));
    centreStack->addWidget(totalLabel, 0, Qt::AlignHCenter);
    centreStack->addWidget(new ToneLabel(dashboardText("coups"), dashboardFont(9), Palette::textTertiary), 0,
                           Qt::AlignHCenter);
    centreStack->addStretch(1);
    // No layout places this overlay, so its size is set by hand and must follow the donut's fixed
    // 140 by 140 for the texts to stay centred in the hole.
    centre->setGeometry(0, 0, 140, 140);
    row->addWidget(donut, 0, Qt::AlignVCenter);

    auto* legend = new QWidget;
    legend->setMinimumWidth(220);
    auto* lines = new QVBoxLayout(legend);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    auto* heading = new ToneLabel(title, sectionTitleFont(), Palette::textTertiary);
    heading->setContentsMargins(0, 0, 0, 2);
    heading->setObjectName(QStringLiteral("corvane.statistics.distribution.title"));
    lines->addWidget(heading);
    for (const DistributionRow& r : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new ClassDot(r.cls), 0, Qt::AlignVCenter);
        auto* name = new ToneLabel(MoveClassificationInfo::localizedLabel(r.cls), dashboardFont(11),
                                   Palette::textPrimary);
        name->setObjectName(QStringLiteral("corvane.statistics.distribution.class"));
        line->addWidget(name);
        line->addStretch(1);
        line->addSpacing(8);
        auto* count = new ToneLabel(groupedNumber(r.count), dashboardFont(11, QFont::Normal, true),
                                    Palette::textPrimary);
        count->setObjectName(QStringLiteral("corvane.statistics.distribution.count"));
        // The column's width, wider only for a count that would not fit in it.
        count->setMinimumWidth(36);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(count);
        // Each share is rounded by itself, so the column need not add up to 100: three equal
        // classes read 33%, 33% and 33%.
        auto* share = new ToneLabel(StatsFormat::format(QStringLiteral("%.0f%%"), {r.share * 100}),
                                    dashboardFont(10, QFont::Normal, true), Palette::textSecondary);
        share->setObjectName(QStringLiteral("corvane.statistics.distribution.share"));
        // The fixed width and right alignment keep the percentages in one column, although each
        // line has its own layout.
        share->setFixedWidth(32);
        share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(share);
        lines->addLayout(line);
    }
    lines->addStretch(1);
    row->addWidget(legend, 1, Qt::AlignVCenter);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return block;
}

} // namespace

// Returns null when neither side has a classified move, so the caller must test the result before
// adding it. If only one side has moves, both blocks are still built and the other shows a total
// of 0.
QWidget* makeDistributionSection(const Report& report) {
    const qint64 whiteTotal = report.classifications.whiteTotal();
    const qint64 blackTotal = report.classifications.blackTotal();
    if (whiteTotal == 0 && blackTotal == 0)
        return nullptr;
    auto* content = new QWidget;
    auto* sides = new QHBoxLayout(content);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(24);
    sides->addWidget(distributionSide(dashboardText("Côté Blancs"), dashboardWhiteColor,
                                      report.classifications.white, whiteTotal));
    sides->addWidget(distributionSide(dashboardText("Côté Noirs"), dashboardBlackColor,
                                      report.classifications.black, blackTotal));
    auto* card = new SectionCard(dashboardText("Distribution des coups"), content);
    // Lets the two sides fill the card's width, which their expanding size policy then shares out.
    card->layout()->setAlignment(content, Qt::Alignment());
    card->setObjectName(QStringLiteral("corvane.statistics.distribution"));
    return card;
}

} // namespace corvane
