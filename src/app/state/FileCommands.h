#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class QUrl;

namespace corvane {
class AppState;
class GameDocument;
class LibraryGame;
} // namespace corvane

namespace corvane::FileCommands {

inline constexpr const char* missingGameMessage =
    "Cette partie n'est plus dans son fichier — un autre logiciel l'a remanié entre-temps. Rien n'a été "
    "enregistré : utilisez « Enregistrer sous… » pour la mettre à l'abri.";

// Saves the document and reports a failure through the state's alert; true when written.
bool writeGame(AppState& appState, GameDocument& document, const QUrl& url, bool saveAs);

// The library's identity of the game on the board: its Link, else its Site
// when that is a web address, else the hash of its PGN text.
QString librarySourceKey(const GameDocument& document);
// False without a focused session.
bool focusedGameIsInLibrary(AppState& appState);
// The record the game on the board is saved as: the import's, except "?"
// players become empty, the platform is the Site text as written and the
// address comes from the Link tag alone.
LibraryGame libraryRecordToSave(const GameDocument& document, const std::optional<QUuid>& folderID,
                                const QDateTime& now);
// Adds the focused game to the library unless it already holds its source
// key, then says where it went: "Mes parties", or the folder's name.
void saveFocusedGameToLibrary(AppState& appState, const std::optional<QUuid>& folderID);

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
