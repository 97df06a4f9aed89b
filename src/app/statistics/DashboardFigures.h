#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/statistics/DashboardStats.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

// The dashboard's texts go through one translation context.
QString dashboardText(const char* key);

// Bands on the unrounded value: 80, 60, 40.
AdaptiveColor accuracyColor(double percent);
// A rate of 0 (also: no result at all) falls in the poor band.
AdaptiveColor winRateColor(double percent);

struct KeyFigure {
    QString label;
    QString value;
    AdaptiveColor tone;
    QString whiteText;
    QString blackText;
    std::optional<QString> note;
};
// "Parties analysées", "Précision moyenne", "Taux de victoire", "Parties scannées".
std::array<KeyFigure, 4> keyFigures(const DashboardStats::Report& report);
// The detail line: the non-empty side texts, then the note.
QStringList keyFigureDetails(const QString& white, const QString& black, const std::optional<QString>& note);

// A short coloured text of the tables.
struct ToneText {
    QString text;
    AdaptiveColor color;
};

// The families of one colour, costliest first, ten at most.
std::vector<DashboardStats::FamilyStat> familyColumnRows(const DashboardStats::Report& report,
                                                         DashboardStats::Color color);
ToneText verdictChipLook(DashboardStats::Verdict verdict, bool reliable);
// The rows leave out a reliable neutral verdict.
std::optional<ToneText> rowVerdictChip(DashboardStats::Verdict verdict, bool reliable);
// Wins, "/", draws, "/", losses.
std::array<ToneText, 5> winDrawLossTexts(qint64 wins, qint64 draws, qint64 losses);
// "80.0%" in its band.
ToneText accuracyText(double percent);

struct CostLook {
    QString text;
    AdaptiveColor color;
    // The em dash of a row without opening data has none.
    bool hasTooltip = false;
};
CostLook costLook(qint64 openingDataGames, double avgOpeningEPLoss, double shrunkDeltaEPLoss);

// The games of a row in the games browser: its codes and, under the user's
// own games, the first counted name on the row's side.
SmartFolderCriteria familyGamesCriteria(const DashboardStats::FamilyStat& family, const QString& scopeRaw,
                                        const QStringList& effectiveUsernames);
SmartFolderCriteria variantGamesCriteria(const DashboardStats::OpeningStat& variant, const QString& scopeRaw,
                                         const QStringList& effectiveUsernames);

} // namespace corvane
