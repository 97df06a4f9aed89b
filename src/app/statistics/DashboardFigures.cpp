/*
 * Turns the numbers of a report into what the dashboard shows: texts, palette colours, and the
 * criteria that open a row's games. The functions keep no state and touch no widget. Colours leave
 * here unresolved, as AdaptiveColor, for the widgets to resolve when they paint. Missing data is
 * told apart from a real zero, mostly by an em dash in a faint colour.
 */
#include "app/statistics/DashboardFigures.h"

#include "app/look/Palette.h"
#include "core/statistics/StatsFormat.h"
#include "core/util/CountText.h"

#include <QCoreApplication>

namespace corvane {

QString dashboardText(const char* key) {
    // Qt returns the key itself when no translation is loaded, so the French source text doubles
    // as the fallback.
    return QCoreApplication::translate("Dashboard", key);
}

using namespace DashboardStats;

namespace {

double ratio(double part, double whole) {
    // The whole is a number of games, so anything below 1 means none; the result is then 0 instead
    // of a division by zero.
    return whole < 1 ? 0.0 : part / whole;
}

void restrictToUser(SmartFolderCriteria& criteria, Color color, const QString& scopeRaw,
                    const QStringList& effectiveUsernames) {
    if (scopeRaw == QLatin1String("all"))
        return;
    // Only the first non-empty name counts: "", "p1", "p2" gives "p1". If none is left, the
    // criteria keep no player and no colour.
    for (const QString& name : effectiveUsernames) {
        if (name.isEmpty())
            continue;
        criteria.playerName = name;
        criteria.playerColor = color == Color::white ? QStringLiteral("white") : QStringLiteral("black");
        return;
    }
}

} // namespace

AdaptiveColor accuracyColor(double percent) {
    // Tested from the top down, so each limit belongs to the upper band. Since the value is not
    // rounded first, 79.96 is written "80.0%" by accuracyText but still takes the colour below 80.
    if (percent >= 80)
        return Palette::scoreHigh;
    if (percent >= 60)
        return Palette::scoreGood;
    if (percent >= 40)
        return Palette::scoreFair;
    return Palette::scoreLow;
}

AdaptiveColor winRateColor(double percent) {
    switch (winRateBand(percent)) {
    case WinRateBand::good:
        return Palette::success;
    case WinRateBand::neutral:
        return Palette::textPrimary;
    case WinRateBand::poor:
        break;
    }
    return Palette::danger;
}

std::array<KeyFigure, 4> keyFigures(const Report& report) {
    const ColorStats& s = report.userColorStats;
    const qint64 accuracyGames = s.whiteAccuracyGames + s.blackAccuracyGames;
    // The sums are divided by the games that have an accuracy, not averaged side by side: White
    // 170 over 2 games and Black 70 over 1 give 240 / 3 = 80, where the mean of 85 and 70 would be
    // 77.5.
    const double accuracy = ratio(s.whiteAccuracySum + s.blackAccuracySum, double(accuracyGames));
    const qint64 whiteResults = s.whiteWins + s.whiteDraws + s.whiteLosses;
    const qint64 blackResults = s.blackWins + s.blackDraws + s.blackLosses;
    // Draws weigh in the whole but not in the part: 5 wins, 2 draws and 3 losses make 50 %.
    const double winRate =
        100 * ratio(double(s.whiteWins + s.blackWins), double(whiteResults + blackResults));
    // A share over no game is no 0 %: it reads as a dash.
    const auto percent = [](const char* format, double part, qint64 whole, bool byCount = true) {
        if (whole < 1)
            return QString(QChar(0x2014));
        // A count is scaled to a percentage, 3 wins of 4 giving 75; a sum of accuracies already
        // holds percentages, so byCount is false and 170 over 2 games gives 85.
        return StatsFormat::format(QString::fromLatin1(format),
                                   {byCount ? 100 * part / double(whole) : part / double(whole)});
    };
    const auto side = [](const char* letter, const QString& value) {
        return QString::fromLatin1(letter) + QLatin1Char(' ') + value;
    };
    // The tones repeat the "no game" test made by percent, so a dash is shown in the faint colour;
    // the 0 from ratio would otherwise paint it in the lowest band. The last figure uses the white
    // text for its analysed count and leaves the black text empty, which keyFigureDetails drops.
    return {{
        {dashboardText("Parties analysées"), QString::number(s.whiteGames + s.blackGames), Palette::accent,
         side("B", QString::number(s.whiteGames)), side("N", QString::number(s.blackGames)), std::nullopt},
        {dashboardText("Précision moyenne"),
         percent("%.1f%%", s.whiteAccuracySum + s.blackAccuracySum, accuracyGames, false),
         accuracyGames < 1 ? Palette::textTertiary : accuracyColor(accuracy),
         side("B", percent("%.1f%%", s.whiteAccuracySum, s.whiteAccuracyGames, false)),
         side("N", percent("%.1f%%", s.blackAccuracySum, s.blackAccuracyGames, false)),
         dashboardText("sur ") + QString::number(accuracyGames) +
             dashboardText(accuracyGames < 2 ? " partie" : " parties")},
        {dashboardText("Taux de victoire"),
         percent("%.0f%%", double(s.whiteWins + s.blackWins), whiteResults + blackResults),
         whiteResults + blackResults < 1 ? Palette::textTertiary : winRateColor(winRate),
         side("B", percent("%.0f%%", double(s.whiteWins), whiteResults)),
         side("N", percent("%.0f%%", double(s.blackWins), blackResults)), std::nullopt},
        {dashboardText("Parties scannées"), QString::number(report.totalGames), Palette::textTertiary,
         QString::number(report.analyzedGames) + dashboardText(" analysées"), QString(), std::nullopt},
    }};
}

QStringList keyFigureDetails(const QString& white, const QString& black, const std::optional<QString>& note) {
    QStringList details;
    for (const QString& text : {white, black})
        if (!text.isEmpty())
            details.append(text);
    // A note that is present is added even if its text is empty, because KeyFigureCard takes the
    // last label for the note whenever figure.note is set.
    if (note)
        details.append(*note);
    return details;
}

std::vector<FamilyStat> familyColumnRows(const Report& report, Color color) {
    std::vector<FamilyStat> rows = familiesByOpeningCost(report.familyStats, color);
    // The cut comes after the sort, so the costliest stay. The size test matters: resize on a
    // shorter list would fill it up with blank families.
    if (rows.size() > 10)
        rows.resize(10);
    return rows;
}

ToneText verdictChipLook(Verdict verdict, bool reliable) {
    // The faint colour is the starting value, and the muted tone keeps it.
    AdaptiveColor color = Palette::textTertiary;
    switch (verdictTone(verdict, reliable)) {
    case VerdictTone::positive:
        color = Palette::success;
        break;
    case VerdictTone::negative:
        color = Palette::danger;
        break;
    case VerdictTone::nuanced:
        color = Palette::warning;
        break;
    case VerdictTone::muted:
        break;
    }
    return {verdictBadgeText(verdict, reliable), color};
}

std::optional<ToneText> rowVerdictChip(Verdict verdict, bool reliable) {
    // An unreliable verdict keeps its chip even when neutral, so the row still shows that its data
    // is thin.
    if (verdict == Verdict::neutral && reliable)
        return std::nullopt;
    return verdictChipLook(verdict, reliable);
}

std::array<ToneText, 5> winDrawLossTexts(qint64 wins, qint64 draws, qint64 losses) {
    const QString slash = QStringLiteral("/");
    return {{{groupedNumber(wins), Palette::success},
             {slash, Palette::textQuaternary},
             {groupedNumber(draws), Palette::textSecondary},
             {slash, Palette::textQuaternary},
             {groupedNumber(losses), Palette::danger}}};
}

ToneText accuracyText(double percent) {
    return {StatsFormat::format(QStringLiteral("%.1f%%"), {percent}), accuracyColor(percent)};
}

CostLook costLook(qint64 openingDataGames, double avgOpeningEPLoss, double shrunkDeltaEPLoss) {
    // Text and colour come from different numbers: the text from the row's own average loss, the
    // colour from the shrunk difference. A row can thus show a figure and stay in the neutral
    // colour.
    const std::optional<QString> text = epDeltaText(openingDataGames, avgOpeningEPLoss);
    if (!text)
        return {QString(QChar(0x2014)), Palette::textQuaternary, false};
    AdaptiveColor color = Palette::textSecondary;
    switch (epDeltaBand(shrunkDeltaEPLoss)) {
    case EPDeltaBand::worse:
        color = Palette::danger;
        break;
    case EPDeltaBand::better:
        color = Palette::success;
        break;
    case EPDeltaBand::neutral:
        break;
    }
    return {*text, color, true};
}

SmartFolderCriteria familyGamesCriteria(const FamilyStat& family, const QString& scopeRaw,
                                        const QStringList& effectiveUsernames) {
    SmartFolderCriteria criteria;
    // Variants without a code add nothing. If none has one, ecoCodes stays empty and only the
    // player, if any, narrows the games.
    for (const OpeningStat& variant : family.variants)
        if (!variant.eco.isEmpty())
            criteria.ecoCodes.insert(variant.eco);
    restrictToUser(criteria, family.userColor, scopeRaw, effectiveUsernames);
    return criteria;
}

SmartFolderCriteria variantGamesCriteria(const OpeningStat& variant, const QString& scopeRaw,
                                         const QStringList& effectiveUsernames) {
    SmartFolderCriteria criteria;
    if (!variant.eco.isEmpty())
        criteria.ecoCodes.insert(variant.eco);
    // The side comes from the variant itself, as familyGamesCriteria takes it from the family.
    restrictToUser(criteria, variant.userColor, scopeRaw, effectiveUsernames);
    return criteria;
}

} // namespace corvane
