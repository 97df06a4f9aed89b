#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace corvane::test {

// One game as a PGN file holds it: Event, Site, White, Black and Result tags,
// any extra tag lines, a blank line, then the moves.
inline QString pgnGame(const QString& white, const QString& black, const QString& site = QStringLiteral("?"),
                       const QString& extra = {}, const QString& moves = QStringLiteral("1. e4 e5 2. Nf3 *"),
                       const QString& event = QStringLiteral("Test")) {
    return QStringLiteral(
               "[Event \"%5\"]\n[Site \"%3\"]\n[White \"%1\"]\n[Black \"%2\"]\n[Result \"*\"]\n%4\n%6\n")
        .arg(white, black, site, extra, event, moves);
}

// Several games in one file, in order, a blank line between two.
inline QString multiGamePGN(const QStringList& games) {
    return games.join(QLatin1Char('\n'));
}

// Writes `text` as UTF-8 at `path`, replacing the file; returns the path.
inline QString writeTextFile(const QString& path, const QString& text) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
    return path;
}

inline QString readTextFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace corvane::test
