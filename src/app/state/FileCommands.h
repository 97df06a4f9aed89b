#pragma once

#include <QDateTime>
#include <QString>

namespace corvane::FileCommands {

// A text made fit for a suggested file name: "/", ":" and "\" become "-",
// and the ends are trimmed.
inline QString fileNameComponent(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == u'/' || c == u':' || c == u'\\')
            c = u'-';
    }
    return out.trimmed();
}

// A player's name in a file name: cleaned, with its spaces as "_".
inline QString playerStem(const QString& name) {
    return fileNameComponent(name).replace(u' ', u'_');
}

inline QString playersStem(const QString& white, const QString& black) {
    return playerStem(white) + QStringLiteral("_vs_") + playerStem(black);
}

// The UTC calendar date of a file name, "2026-05-05".
inline QString fileDate(const QDateTime& now) {
    return now.toUTC().date().toString(Qt::ISODate);
}

} // namespace corvane::FileCommands
