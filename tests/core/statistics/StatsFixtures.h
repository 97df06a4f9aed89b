/*
 * Builds small, dated inputs for the statistics tests and runs the dashboard report over them.
 * Dates count back from one fixed day, so results don't move with the real calendar. A test adds
 * games to a StatsInput, may fill its rows by hand, then calls build, which hands everything to
 * buildReport with a fake clock.
 */
#pragma once

#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/library/LibraryGame.h"
#include "core/statistics/DashboardStats.h"
#include "support/FakeClock.h"

#include <QDate>
#include <QTime>
#include <QUuid>

namespace corvane::test {

// The fake clock's "now" is 2025-06-01 14:00 in Paris: its 90-day window
// starts on 4 March and crosses the spring clock change of 30 March.
inline QDate statsToday() {
    return QDate(2025, 6, 1);
}

inline QDateTime localAt(QDate day, int hour = 12, int minute = 0) {
    return QDateTime(day, QTime(hour, minute));
}

// A fresh id on each call keeps two otherwise equal games apart in the accuracy table. The default
// date is 29 May 2025 at noon, three days before the fixed day; pass nullopt for an undated game.
inline LibraryGame statsGame(QString white, QString black, QString result = QStringLiteral("1-0"),
                             std::optional<QDateTime> date = localAt(statsToday().addDays(-3))) {
    LibraryGame game(QUuid::createUuid(), std::nullopt, {}, std::move(white), std::move(black), std::nullopt,
                     std::nullopt, QStringLiteral("600"), std::move(result), std::move(date), std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString(),
                     QDateTime(statsToday().startOfDay()), std::nullopt);
    return game;
}

inline AnalyzedGameRow statsRow(QString key, QString white, QString black,
                                QString result = QStringLiteral("1-0"), double whiteAccuracy = 80,
                                double blackAccuracy = 70) {
    AnalyzedGameRow row;
    row.cacheKey = std::move(key);
    row.white = std::move(white);
    row.black = std::move(black);
    row.result = std::move(result);
    row.timeControl = QStringLiteral("180+2");
    row.playedAt = localAt(statsToday().addDays(-5));
    row.whiteAccuracy = whiteAccuracy;
    row.blackAccuracy = blackAccuracy;
    return row;
}

// A report over `games` each analysed with accuracies 80 / 70.
struct StatsInput {
    QList<LibraryGame> games;
    QList<AnalyzedGameRow> rows;
    DashboardStats::AccuracyByGameID accuracy;

    // The id is read before the game is moved into the list. The returned reference lets a test
    // adjust the stored game, but the next add may reallocate the list, so use it before then.
    LibraryGame& add(LibraryGame game, bool analysed = true, double white = 80, double black = 70) {
        if (analysed)
            accuracy.insert(game.id(), {white, black});
        games.append(std::move(game));
        return games.back();
    }

    DashboardStats::Report build(const QStringList& names,
                                 DashboardStats::Scope scope = DashboardStats::Scope::me,
                                 bool annotations = false) const {
        // One clock serves every call in the process.
        static FakeClock clock;
        return DashboardStats::buildReport(games, rows, names, accuracy, scope, annotations, std::nullopt,
                                           clock);
    }
};

} // namespace corvane::test
