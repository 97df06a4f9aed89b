/*
 * Builds inputs for the library tests: PGN text with four fixed tags, UTC times, and game records
 * whose PGN defaults to text made from the same two names.
 */
#pragma once

#include "core/library/LibraryGame.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace corvane::test {

inline QString pgnText(const QString& white, const QString& black,
                       const std::vector<std::pair<QString, QString>>& extraTags = {},
                       const QString& moves = QStringLiteral("1. e4 e5 2. Nf3 *")) {
    QString text = QStringLiteral("[Event \"Club\"]\n[White \"%1\"]\n[Black \"%2\"]\n[Result \"*\"]\n")
                       .arg(white, black);
    // Extra tags follow the fixed ones and stay above the blank line that ends a PGN header.
    for (const auto& [name, value] : extraTags)
        text += QStringLiteral("[%1 \"%2\"]\n").arg(name, value);
    return text + u'\n' + moves + u'\n';
}

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// The default id is drawn anew at each call, so two games with the same names stay distinct.
inline LibraryGame libraryGame(const QString& white, const QString& black, std::optional<QDateTime> date = {},
                               std::optional<QString> pgn = {}, QUuid id = QUuid::createUuid()) {
    // A given PGN is stored as it is, whatever names its tags hold.
    return LibraryGame(id, std::nullopt, {}, white, black, std::nullopt, std::nullopt, std::nullopt,
                       QStringLiteral("*"), std::move(date), std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, pgn.value_or(pgnText(white, black)),
                       utc(2024, 1, 1, 12), std::nullopt);
}

} // namespace corvane::test
