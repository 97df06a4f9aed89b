#pragma once

#include "app/statistics/DashboardFigures.h"
#include "core/model/MoveClassification.h"
#include "core/statistics/DashboardStats.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

class AppTooltips;

// ---- Precision by time control --------------------------------------------

struct ColourAccuracyRow {
    QString letter;
    double accuracy = 0;
    QString text;
    AdaptiveColor levelColor;
    // The bar's filled part, 0…1.
    double level = 0;
};

struct TimeClassCardLook {
    QString label;
    qint64 games = 0;
    std::optional<ToneText> delta;
    std::vector<ColourAccuracyRow> rows;
    qint64 wins = 0;
    qint64 draws = 0;
    qint64 losses = 0;
    ToneText winRate;
    bool dimmed = false;
};
// Bullet, blitz, rapid, classical, those with games; other keys never show.
std::vector<TimeClassCardLook> timeClassCards(const DashboardStats::Report& report);
// "Précision par cadence".
QWidget* makeTimeClassSection(const DashboardStats::Report& report);

// ---- Activity heat map -----------------------------------------------------

struct ActivityFigures {
    qint64 total = 0;
    qint64 activeDays = 0;
    qint64 peak = 1;
};
ActivityFigures activityFigures(const QHash<QDateTime, qint64>& daily);
struct ActivityFigureText {
    QString caption;
    QString value;
};
// "Parties", "Jours actifs", "Pic / j.": the peak is raised to 1 only to scale
// the squares, so a window without games shows a peak of 0.
std::array<ActivityFigureText, 3> activityFigureTexts(const ActivityFigures& figures);
// Weeks of seven days, first weekday on top; days outside start…today are empty.
std::vector<std::array<std::optional<QDate>, 7>> activityWeeks(const QDate& start, const QDate& today,
                                                               Qt::DayOfWeek firstDayOfWeek);
// 0.06 white for no game, else the accent at 0.25 + 0.65 × count / peak.
double activityOpacity(qint64 count, qint64 peak);
double activitySwatchOpacity(int level);
// "3 parties", "1 parties" too; "Aucune partie" for none.
QString activityTooltip(qint64 count);

// The 90 days up to `today` (injected by tests), weeks starting on the locale's first day.
QWidget* makeActivitySection(const DashboardStats::Report& report, AppTooltips* tooltips, const QDate& today,
                             Qt::DayOfWeek firstDayOfWeek);

// ---- Move distribution ----------------------------------------------------

struct DistributionRow {
    MoveClassification cls;
    qint64 count = 0;
    double share = 0;
};
std::vector<DistributionRow> distributionRows(const QHash<MoveClassification, qint64>& counts, qint64 total);
// "Distribution des coups": none when neither side has a move.
QWidget* makeDistributionSection(const DashboardStats::Report& report);

} // namespace corvane
