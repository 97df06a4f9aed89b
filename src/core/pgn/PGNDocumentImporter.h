#pragma once

#include "concurrency/Hook.h"
#include "core/model/BoardAnnotations.h"
#include "core/pgn/PGNDocumentImportError.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {
class GameDocument;
}

// Reading PGN texts and files into game documents. Every operation is
// synchronous; documents are created on the calling thread and belong to the caller.
namespace corvane::PGNDocumentImporter {

inline constexpr qint64 maxFileBytes = 104857600;
inline constexpr int maxGames = 2000;
inline constexpr double maxClockSeconds = 360000;

// ---- Reading games -----------------------------------------------------------

// One game's text to a document: not dirty, no undo history, the root current,
// no file. Throws PGNDocumentImportError::invalidPGN when nothing can be kept.
// Moves impossible where they stand, or a text read only in part, give a
// warning and a diagnostic copy.
std::shared_ptr<GameDocument> parse(const QString& pgn);
// As parse, but a text that cannot be kept gives nothing instead of throwing.
std::shared_ptr<GameDocument> tryParse(const QString& pgn);

struct IndexedGameDocument {
    // Index of the game's segment in PGNContainer::split of the text.
    int64_t rank = 0;
    std::shared_ptr<GameDocument> document;
};

// The games of a text, at most `maximum` of them, in text order. A text of one
// game fails with that game's error; unreadable games among several are skipped;
// no readable game fails with "Aucune partie lisible".
std::vector<IndexedGameDocument> parseAllIndexed(const QString& text, int64_t maximum);
std::vector<std::shared_ptr<GameDocument>> parseAll(const QString& text, int64_t maximum);

// The games of a PGN file, each tied to the file (and, in a file of several
// segments, to its place in it), within the size and game limits. The abandoned
// moves of the whole file give one warning. Throws PGNDocumentImportError or,
// when the system cannot read the file, PGNFileError.
std::vector<std::shared_ptr<GameDocument>> importFile(const QUrl& fileURL);
// importFile with a chosen game limit, handing each document over as soon as it
// is built, so that a caller need not hold them all. Returns their number.
int64_t importFileEach(const QUrl& fileURL, int64_t maximum,
                       const std::function<void(std::shared_ptr<GameDocument>)>& take);

struct FileCounts {
    int64_t kept = 0;    // games read, at most the maximum
    int64_t total = 0;   // games of the file
    int64_t partial = 0; // games read only in part, each copied for diagnosis
    bool truncated() const { return kept < total; }
};
// As importFileEach, with the file's counts given back instead of a warning
// when games were left out (none: the warning). `checkpoint`, when given, is
// called before each piece of the file is read, the games past the maximum
// included; what it throws ends the reading, so that it can be stopped anywhere.
int64_t importFileEach(const QUrl& fileURL, int64_t maximum,
                       const std::function<void(std::shared_ptr<GameDocument>)>& take, FileCounts* counts,
                       const std::function<void()>& checkpoint = {});
// The games of a PGN file, without parsing them; throws as importFile does.
int64_t countGames(const QUrl& fileURL);
// "Fichier tronqué : seules les 2000 premières parties sur 10000 ont été importées".
QString truncationWarning(const FileCounts& counts);

// The text of a PGN file: its size checked against the limit, decoded as
// UTF-8, else Windows-1252, else ISO Latin-1. Throws as importFile does.
QString readFileText(const QString& path);
// The decoding step alone.
std::optional<QString> decodeText(const QByteArray& bytes);

// What the commands embedded in one comment ("[%cal …]", "[%csl …]", "[%clk …]",
// "[%bname …]") carry, and the comment without them.
struct CommentCommands {
    std::vector<BoardArrow> arrows;
    std::vector<BoardCircle> circles;
    std::optional<double> clockSeconds;
    std::optional<QString> branchName;
    QString text;
};

CommentCommands parseCommentCommands(const QString& comment);
// "h:mm:ss.s", "m:ss" or "s" to seconds; none when unreadable or above 100 hours.
std::optional<double> parseClock(const QString& text);

// ---- Hooks the application installs at launch -----------------------------

// Receives every warning of the reader with the symbol name to show it with.
// It must return at once (the application only schedules a toast).
using WarningFunction = void(const QString& message, const QString& symbol);
Hook<WarningFunction>& warningHandler();
// Returns the folder under which "diag-pgn" is created.
Hook<QString()>& diagnosticsBaseDirectory();

inline const QString warningSymbol = QStringLiteral("exclamationmark.triangle");
inline constexpr int maxDiagnosticCopies = 40;
inline constexpr qint64 maxDiagnosticBytes = 262144;

// ---- Counters of abandoned moves -------------------------------------------
// Each thread has its own counters and batch flag: an import is synchronous on
// the thread that runs it, so imports running at once cannot mix their counts.

int64_t lastAbandonedVariationCount();
void setLastAbandonedVariationCount(int64_t count);
bool batchMode();
int64_t batchAbandonedTotal();
// Batch mode merges the warnings of a whole file into one, given by endBatch,
// which names the source when one is given.
void beginBatch(const QString& source = QString());
void endBatch();
// Games of the current or last batch read only in part.
int64_t batchPartialGames();

// ---- Diagnostics -------------------------------------------------------------

// The value of the first tag line with that name, as written (escapes kept).
std::optional<QString> tagValue(const QString& name, const QString& pgn);
// A short text naming the game: study and chapter, event, or the players.
QString diagnosticLabel(const QString& pgn);
// The folder of diagnostic copies under the installed base, or empty without one.
QString diagnosticsDirectory();
// Writes a copy of a text read only in part and prunes the folder. File errors are ignored.
void writeDiagnosticCopy(const QString& pgn, const QString& label);
void pruneDiagnostics(const QString& folder);
// Prunes the folder left by earlier runs; called once at launch.
void checkDiagnosticsFolder();
// Warns about, or in batch mode counts, the moves the last build abandoned.
void reportAbandonedVariations(const QString& pgn);
// Warns about each tag line a build passed over.
void reportSkippedTags(const QStringList& tagLines, const GameDocument& document);
// While one lives, the warnings given on its thread are kept in it instead
// of reaching the handler, so that an operation can say them with its own
// result. The innermost capture keeps them.
class WarningCapture {
  public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;
    const QStringList& messages() const { return messages_; }

  private:
    friend void warn(const QString& message);
    QStringList messages_;
    WarningCapture* outer_;
};

// Passes a warning to the capture of this thread, else to the installed handler, if any.
void warn(const QString& message);
// A warning about one game, which it names. In batch mode identical warnings
// wait for endBatch, which gives each once with the games it concerns.
void warn(const QString& message, const QString& game);

// The number, from 1, of the game being read in the current file or text; 0
// when a single game is read. Per thread, as the counters.
void setCurrentGameNumber(int64_t number);
// "partie 3, A – B": the game's number when one is set, and its players.
QString gameName(const GameDocument& document);
QString gameName(const QString& pgn);
QString gameName(const QString& white, const QString& black);

} // namespace corvane::PGNDocumentImporter
