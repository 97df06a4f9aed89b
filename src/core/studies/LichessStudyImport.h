#pragma once

#include "chess/Piece.h"

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class GameDocument;
class LichessService;

// A Lichess study, or any PGN text of several games, as chapters ready to be
// written as studies. The one set of naming and colour rules: the
// application's importer uses them too.
namespace LichessStudyImport {

inline constexpr int64_t maxGames = 2000;

struct Chapter {
    QString title;
    // The side the chapter is a repertoire for; none when undecided.
    std::optional<chess::Color> detectedColor;
    QString pgn;
    // "/"-separated, from the "StudyFolder" tag as written.
    std::optional<QString> folderPath;

    bool operator==(const Chapter&) const = default;
};

struct Preview {
    QString studyName;
    QList<Chapter> chapters;

    bool operator==(const Preview&) const = default;
};

class ImportError : public std::exception {
  public:
    enum class Kind {
        network,
        parseFailed,
        invalidURL,
        empty,
        privateStudyNoToken,
        privateStudyTokenRejected,
        rateLimited
    };

    explicit ImportError(Kind kind, QString message = {}) : kind_(kind), message_(std::move(message)) {}
    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    // In French: "Téléchargement échoué : …", "L'étude est vide ou inaccessible." …
    QString description() const;
    const char* what() const noexcept override { return "LichessStudyImport::ImportError"; }

    bool operator==(const ImportError& other) const {
        return kind_ == other.kind_ && message_ == other.message_;
    }

  private:
    Kind kind_;
    QString message_;
};

// The study name used when the games name none.
QString fallbackStudyName();

// Eight ASCII letters or digits, alone or as the path component right after
// the first "study" of an address; none otherwise.
std::optional<QString> parseStudyID(const QString& text);

// One chapter per game, in order. Throws ImportError(empty) without a game.
Preview previewFromDocuments(const std::vector<std::shared_ptr<GameDocument>>& documents,
                             const QString& fallbackName);
// The games of the text, at most maxGames; an unreadable text throws parseFailed.
Preview previewFromPGN(const QString& text, const QString& fallbackName);

// "StudyName", else the Event before its first ":", else the fallback.
QString studyName(const GameDocument& document, const QString& fallbackName);
// "ChapterName", else the Event after its first ":", else "White – Black".
QString chapterTitle(const GameDocument& document);
// A repertoire branches on the opponent's moves: of the main line's branch
// points, the side with fewer is the one prepared; a tie decides nothing.
std::optional<chess::Color> detectedColor(const GameDocument& document);

// The study the user's text names, through the Lichess client (paced, capped).
// Blocking, from a worker thread. Throws ImportError.
Preview fetchPreview(LichessService& lichess, const QString& text, const std::optional<QString>& token,
                     std::stop_token stop = {});

} // namespace LichessStudyImport

} // namespace corvane
