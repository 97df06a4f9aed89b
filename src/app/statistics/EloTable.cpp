/*
 * Turns the report's Elo ranges into a card with one row per range. For each range eloRowFigures
 * adds up both colours and settles texts and tones, and EloRow only lays the result out. Header
 * and rows are separate layouts, not a grid: they line up because both pass through cell(), which
 * gives a column the same width everywhere.
 */
#include "app/statistics/EloTable.h"

#include "app/look/Palette.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardLook.h"
#include "core/statistics/StatsFormat.h"
#include "core/util/CountText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace DashboardStats;

namespace {

// Least widths in pixels, indexed 0 to 4 like eloColumnTitles, the cells of EloRow and the
// header's alignments; a new column has to be added to all four.
constexpr int columnWidths[] = {100, 64, 90, 120, 80};

// Used both to measure the titles and to draw them; a change made in only one place would make the
// measured widths wrong.
QFont titleFont() {
    QFont font = dashboardFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// The label's hint leaves out the tracking of its last letters.
int titleWidth(const QString& title) {
    // Rounded up before the margin is added: an advance of 70.2 gives 71 + 4 = 75, where plain
    // truncation would start from 70.
    return int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title))) + 4;
}

// Each column holds its French title whole, rows and header alike.
int columnWidth(int column) {
    // With a least width of 64, a title needing 75 widens the column to 75, while one needing 60
    // leaves it at 64.
    return std::max(columnWidths[column], titleWidth(eloColumnTitles().at(column)));
}

// The frame has the column's width and the content keeps its own size inside it, placed by the
// alignment. The frame adopts the content and is itself returned without a parent.
QWidget* cell(QWidget* content, int column, Qt::Alignment alignment) {
    auto* frame = new QWidget;
    frame->setFixedWidth(columnWidth(column));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return frame;
}

} // namespace

EloRowFigures eloRowFigures(const EloRangeStat& range) {
    const ColorStats& s = range.stats;
    EloRowFigures f;
    f.label = range.label;
    f.games = s.whiteGames + s.blackGames;
    f.wins = s.whiteWins + s.blackWins;
    f.draws = s.whiteDraws + s.blackDraws;
    f.losses = s.whiteLosses + s.blackLosses;
    // The rate is taken over wins, draws and losses, not over games, so a game counted without a
    // result doesn't lower it.
    const qint64 decided = f.wins + f.draws + f.losses;
    // Without a result or an accuracy, a rate of 0 would be a verdict the games never gave.
    const ToneText none{QString(QChar(0x2014)), Palette::textQuaternary};
    if (decided >= 1) {
        // The text is rounded but the colour is chosen from the exact rate: 2 wins out of 3 read
        // "67%", while winRateColor receives 66.67.
        const double rate = double(f.wins) / double(decided) * 100;
        f.winRate = {StatsFormat::format(QStringLiteral("%.0f%%"), {rate}), winRateColor(rate)};
    } else {
        f.winRate = none;
    }
    // Sums are pooled before dividing, so each game weighs the same: 240 over 3 games as White and
    // 60 over 1 as Black give 300 / 4 = 75, not the 70 of averaging the two colours' means.
    const qint64 accuracyGames = s.whiteAccuracyGames + s.blackAccuracyGames;
    f.precision = accuracyGames >= 1
                      ? accuracyText((s.whiteAccuracySum + s.blackAccuracySum) / double(accuracyGames))
                      : none;
    // Counts all games, with or without a result: 2 dim the row, 3 do not.
    f.dimmed = f.games < 3;
    return f;
}

QStringList eloColumnTitles() {
    return {dashboardText("Tranche"), dashboardText("Parties"), dashboardText("V / N / D"),
            dashboardText("Taux de victoire"), dashboardText("Précision")};
}

EloRow::EloRow(const EloRowFigures& figures, QWidget* parent) : QWidget(parent), figures_(figures) {
    setObjectName(QStringLiteral("corvane.statistics.elo.row"));
    // The cells sit in an inner widget so that dimming can apply to them alone; the row itself
    // paints the separator.
    auto* content = new QWidget(this);
    auto* cells = new QHBoxLayout(content);
    cells->setContentsMargins(0, 4, 0, 4);
    cells->setSpacing(8);
    const QFont mono = dashboardFont(11, QFont::Normal, true);
    cells->addWidget(
        cell(new ToneLabel(figures.label, dashboardFont(12, QFont::DemiBold, true), Palette::accent), 0,
             Qt::AlignLeft));
    auto* games = new ToneLabel(groupedNumber(figures.games), mono, Palette::textPrimary);
    games->setObjectName(QStringLiteral("corvane.statistics.elo.games"));
    cells->addWidget(cell(games, 1, Qt::AlignRight));
    auto* results = new QWidget;
    auto* resultsRow = new QHBoxLayout(results);
    resultsRow->setContentsMargins(0, 0, 0, 0);
    resultsRow->setSpacing(4);
    for (const ToneText& part : winDrawLossTexts(figures.wins, figures.draws, figures.losses))
        resultsRow->addWidget(new ToneLabel(part.text, mono, part.color));
    cells->addWidget(cell(results, 2, Qt::AlignHCenter));
    auto* winRate = new ToneLabel(figures.winRate.text, mono, figures.winRate.color);
    winRate->setObjectName(QStringLiteral("corvane.statistics.elo.winRate"));
    cells->addWidget(cell(winRate, 3, Qt::AlignRight));
    auto* precision = new ToneLabel(figures.precision.text, mono, figures.precision.color);
    precision->setObjectName(QStringLiteral("corvane.statistics.elo.precision"));
    cells->addWidget(cell(precision, 4, Qt::AlignRight));
    // Takes the remaining width, as in the header, so the fixed cells stay packed to the left in
    // both.
    cells->addStretch(1);
    if (figures.dimmed) {
        auto* opacity = new QGraphicsOpacityEffect(content);
        opacity->setOpacity(0.5);
        content->setGraphicsEffect(opacity);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void EloRow::paintEvent(QPaintEvent*) {
    // The separator lies over the row, never dimmed with it.
    QPainter painter(this);
    QColor line = Palette::border.resolve(this);
    line.setAlphaF(0.4f);
    // Covers the last half unit of the height, from 23.5 to 24 in a row 24 high, which is one
    // device pixel on a display scaled by 2.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), line);
}

QWidget* makeEloSection(const Report& report) {
    if (report.eloRanges.empty())
        return nullptr;
    auto* table = new QWidget;
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Margins and spacing repeat those of EloRow; with the least widths, column 1 starts at 100 +
    // 8 = 108 in both, and a different spacing here would shift the titles off their figures.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 4, 0, 4);
    header->setSpacing(8);
    const QFont headerFont = titleFont();
    const QStringList titles = eloColumnTitles();
    // Must match the alignments EloRow gives its cells, column by column.
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight,
                                        Qt::AlignRight};
    for (int i = 0; i < 5; ++i) {
        auto* title = new ToneLabel(titles[i], headerFont, Palette::textSecondary);
        title->setObjectName(QStringLiteral("corvane.statistics.elo.title"));
        // An aligned label gets only its hinted size, so the measured width is imposed to keep the
        // spaced title from being cut.
        title->setMinimumWidth(titleWidth(titles[i]));
        header->addWidget(cell(title, i, alignments[i]));
    }
    header->addStretch(1);
    rows->addLayout(header);
    // Rows keep the order of the report; nothing is sorted here.
    for (const EloRangeStat& range : report.eloRanges)
        rows->addWidget(new EloRow(eloRowFigures(range)));
    auto* card = new SectionCard(dashboardText("Performance vs Elo adversaire"), table);
    card->setObjectName(QStringLiteral("corvane.statistics.elo"));
    return card;
}

} // namespace corvane
