#pragma once

#include "chess/Piece.h"
#include "core/studies/LichessStudyImport.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;

// Turns the games of a Lichess study, or of a PGN file imported as studies,
// into what the study import sheet shows and the state then writes.
namespace LichessStudyImporter {

struct Chapter {
    // New for every chapter built.
    QUuid id;
    QString title;
    // The side the chapter is a repertoire for; none when undecided.
    std::optional<chess::Color> detectedColor;
    QString pgn;
    // "/"-separated, from the "StudyFolder" tag as written.
    std::optional<QString> folderPath;

    friend bool operator==(const Chapter& a, const Chapter& b) { return a.id == b.id; }
};

struct Preview {
    QUuid id;
    QString studyName;
    QList<Chapter> chapters;

    friend bool operator==(const Preview& a, const Preview& b) {
        return a.id == b.id && a.studyName == b.studyName && a.chapters == b.chapters;
    }
};

// The errors of the import, with their French texts, are the rules' own.
using ImportError = LichessStudyImport::ImportError;

// One chapter per game, in order. Throws ImportError(empty) without a game.
Preview previewFromDocuments(const std::vector<std::shared_ptr<GameDocument>>& documents,
                             const QString& fallbackName);
// "StudyName", else the Event before its first ":", else the fallback.
QString studyName(const GameDocument& document, const QString& fallbackName);
// "ChapterName", else the Event after its first ":", else "White – Black".
QString chapterTitle(const GameDocument& document);
// A repertoire branches on the opponent's moves: of the main line's branch
// points, the side with fewer is the one prepared; a tie decides nothing.
std::optional<chess::Color> detectedColor(const GameDocument& document);

} // namespace LichessStudyImporter

} // namespace corvane
