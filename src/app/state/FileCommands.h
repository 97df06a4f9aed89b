#pragma once

#include <QDateTime>
#include <QString>

class QUrl;

namespace corvane {
class AppState;
class GameDocument;
} // namespace corvane

namespace corvane::FileCommands {

inline constexpr const char* missingGameMessage =
    "Cette partie n'est plus dans son fichier — un autre logiciel l'a remanié entre-temps. Rien n'a été "
    "enregistré : utilisez « Enregistrer sous… » pour la mettre à l'abri.";

// Saves the document and reports a failure through the state's alert; true when written.
bool writeGame(AppState& appState, GameDocument& document, const QUrl& url, bool saveAs);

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
