// Warnings and diagnostic copies of the PGN reader.
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/AtomicFile.h"
#include "core/util/FileNameSanitizer.h"

#include "core/model/GameDocument.h"

#include "chess/PgnTokenizer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane::PGNDocumentImporter {

namespace {

// Per thread, so that imports running on several threads keep their own counts.
struct ImportState {
    // Belongs to the last game read; `reportAbandonedVariations` takes its count from here.
    int64_t lastAbandoned = 0;
    bool batch = false;
    int64_t batchTotal = 0;
    // 0 means no number, and `gameName` then gives the players alone.
    int64_t gameNumber = 0;
    // The file the batch reads, named in its warnings; empty for a text.
    QString source;
    // Games of the batch read only in part, each with its diagnostic copy.
    int64_t partialGames = 0;
    QStringList abandonedGames;
    // Warnings of the batch in order of first sight, each with its games.
    std::vector<std::pair<QString, QStringList>> pending;
};

// A list of games short enough for a toast.
QString gameList(const QStringList& games) {
    constexpr qsizetype shown = 5;
    QString list = games.mid(0, shown).join(QStringLiteral(" ; "));
    if (games.size() > shown)
        list += QStringLiteral(" ; …");
    return list;
}

// `arg` applies to the literal alone, so a "%1" inside a message or a game name is left as it is.
QString aboutGames(const QString& message, const QStringList& games) {
    if (games.size() == 1)
        return message + QStringLiteral(" (") + games.first() + QLatin1Char(')');
    return message + QStringLiteral(" — %1 parties : ").arg(games.size()) + gameList(games);
}

// A game pasted from a web page may break its lines with HTML only: each
// break the PGN tokenizer reads as one becomes "\n".
QString withPlainLineBreaks(const QString& pgn) {
    if (!pgn.contains(QLatin1Char('<')))
        return pgn;
    // `htmlLineBreakLength` works on byte offsets, so the scan runs over UTF-8. Bytes outside a
    // break are copied unchanged, which keeps characters of several bytes whole.
    const QByteArray utf8 = pgn.toUtf8();
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    QByteArray plain;
    plain.reserve(utf8.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t markup = chess::htmlLineBreakLength(text, i)) {
            plain += '\n';
            i += markup;
        } else {
            plain += text[i++];
        }
    }
    return QString::fromUtf8(plain);
}

// A batch lives on one thread: `beginBatch`, the reports and `endBatch` must all run there, or
// they work on different states.
ImportState& state() {
    thread_local ImportState instance;
    return instance;
}

// The innermost live capture of this thread, null when there is none. Returned by reference so
// that `WarningCapture` can swap it.
WarningCapture*& currentCapture() {
    thread_local WarningCapture* capture = nullptr;
    return capture;
}

// Serialises writing and pruning, so that two threads never prune each other's fresh copy.
std::mutex& diagnosticsMutex() {
    static std::mutex instance;
    return instance;
}

} // namespace

Hook<WarningFunction>& warningHandler() {
    static Hook<WarningFunction> hook;
    return hook;
}

// While no function is set here, `diagnosticsDirectory` is empty and no copy is written or pruned.
Hook<QString()>& diagnosticsBaseDirectory() {
    static Hook<QString()> hook;
    return hook;
}

int64_t lastAbandonedVariationCount() {
    return state().lastAbandoned;
}
// To be set for each game before `reportAbandonedVariations`, which reads the count without
// resetting it: a stale count would be reported again for the next game.
void setLastAbandonedVariationCount(int64_t count) {
    state().lastAbandoned = count;
}
bool batchMode() {
    return state().batch;
}
int64_t batchAbandonedTotal() {
    return state().batchTotal;
}
int64_t batchPartialGames() {
    return state().partialGames;
}

// Batches of one thread do not nest: beginning a second one drops the totals and pending warnings
// of the first.
void beginBatch(const QString& source) {
    ImportState& s = state();
    s.batch = true;
    s.batchTotal = 0;
    s.source = source;
    s.partialGames = 0;
    s.abandonedGames.clear();
    s.pending.clear();
}

// Sends what the batch held back: first the summary of abandoned variations, then each pending
// warning in order of first sight, all naming the source if there is one.
void endBatch() {
    ImportState& s = state();
    s.batch = false;
    s.gameNumber = 0;
    const QString source = std::exchange(s.source, QString());
    const auto fromSource = [&source](const QString& message) {
        return source.isEmpty() ? message
                                : message + QStringLiteral(" — fichier « ") + source + QStringLiteral(" »");
    };
    // The total stays readable until the next batch begins.
    if (s.batchTotal >= 1)
        warn(fromSource(
            QStringLiteral(
                "%1 variante(s) abandonnée(s) à la lecture de ce fichier — un coup impossible dans "
                "sa position. Les PGN sont copiés dans le dossier de diagnostic. Parties : %2")
                .arg(s.batchTotal)
                .arg(gameList(s.abandonedGames))));
    // Moved out before the warnings go out, so a handler that reports or begins a batch in turn
    // cannot change the list being walked.
    const auto pending = std::move(s.pending);
    s.pending.clear();
    for (const auto& [message, games] : pending)
        warn(fromSource(aboutGames(message, games)));
}

// Captures nest: the new one hides the outer one, which gets nothing until this one is destroyed.
WarningCapture::WarningCapture() : outer_(std::exchange(currentCapture(), this)) {}

// Captures must end in reverse order of their creation and on the same thread, or the wrong one
// becomes current.
WarningCapture::~WarningCapture() {
    currentCapture() = outer_;
}

// A message goes either to the current capture or to the handler, not to both.
void warn(const QString& message) {
    if (WarningCapture* capture = currentCapture()) {
        capture->messages_.append(message);
        return;
    }
    warningHandler().notify(message, warningSymbol);
}

// Inside a batch, warnings are grouped by exact text: the same message from three games comes out
// once, ending in "— 3 parties : " and their names. A detail put in the message instead of in
// `game` therefore splits the group. Outside a batch it goes out at once.
void warn(const QString& message, const QString& game) {
    ImportState& s = state();
    if (!s.batch) {
        warn(aboutGames(message, {game}));
        return;
    }
    for (auto& [text, games] : s.pending) {
        if (text == message) {
            games.append(game);
            return;
        }
    }
    s.pending.emplace_back(message, QStringList{game});
}

void setCurrentGameNumber(int64_t number) {
    state().gameNumber = number;
}

// With number 3, no White and Black "B" this gives "partie 3, ? – B".
QString gameName(const QString& white, const QString& black) {
    const QString players = (white.isEmpty() ? QStringLiteral("?") : white) + QStringLiteral(" – ") +
                            (black.isEmpty() ? QStringLiteral("?") : black);
    const int64_t number = state().gameNumber;
    return number > 0 ? QStringLiteral("partie %1, ").arg(number) + players : players;
}

QString gameName(const GameDocument& document) {
    return gameName(document.tags().white, document.tags().black);
}

QString gameName(const QString& pgn) {
    return gameName(tagValue(QStringLiteral("White"), pgn).value_or(QString()),
                    tagValue(QStringLiteral("Black"), pgn).value_or(QString()));
}

// The skipped line is part of the message, so a batch groups only games that share the same line.
void reportSkippedTags(const QStringList& tagLines, const GameDocument& document) {
    for (const QString& line : tagLines)
        warn(QStringLiteral("Balise illisible ignorée : « %1 »").arg(line), gameName(document));
}

// Finds the first line that holds this tag and nothing else. A tag with an empty value gives an
// empty string, while a missing tag gives nothing.
std::optional<QString> tagValue(const QString& name, const QString& pgn) {
    const QRegularExpression pattern(QStringLiteral("^\\s*\\[") + QRegularExpression::escape(name) +
                                         QStringLiteral("\\s+\"([^\"]*)\"\\s*\\]\\s*$"),
                                     QRegularExpression::MultilineOption);
    // The anchors see real line breaks only, so HTML breaks are converted first.
    const QRegularExpressionMatch match = pattern.match(withPlainLineBreaks(pgn));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Takes the first that is present: study and chapter names, then a known event, then the players.
QString diagnosticLabel(const QString& pgn) {
    QString section = pgn;
    // Only the text before the first blank line is searched, so a tag further on cannot name the
    // game. A text that starts with a blank line would leave nothing, so the rest is taken
    // instead.
    const qsizetype blank = pgn.indexOf(QStringLiteral("\n\n"));
    if (blank >= 0) {
        section = pgn.left(blank);
        if (section.isEmpty())
            section = pgn.mid(blank + 2);
    }
    const auto study = tagValue(QStringLiteral("StudyName"), section);
    const auto chapter = tagValue(QStringLiteral("ChapterName"), section);
    if (study) {
        if (chapter)
            return *study + QStringLiteral(" · ") + *chapter;
        return *study;
    }
    if (chapter)
        return *chapter;
    const auto event = tagValue(QStringLiteral("Event"), section);
    // "?" is how PGN writes an unknown event, which would make a useless label.
    if (event && !event->isEmpty() && *event != QStringLiteral("?"))
        return *event;
    return tagValue(QStringLiteral("White"), section).value_or(QStringLiteral("?")) + QStringLiteral(" vs ") +
           tagValue(QStringLiteral("Black"), section).value_or(QStringLiteral("?"));
}

QString diagnosticsDirectory() {
    const auto base = diagnosticsBaseDirectory().get();
    if (!base)
        return {};
    return QDir(base()).filePath(QStringLiteral("diag-pgn"));
}

void writeDiagnosticCopy(const QString& pgn, const QString& label) {
    // Counted before the folder is looked at, so `batchPartialGames` is right even when no copy
    // can be kept.
    ++state().partialGames;
    const QString folder = diagnosticsDirectory();
    if (folder.isEmpty())
        return;
    // Held from the choice of a free name to the pruning; otherwise two threads could pick the
    // same name.
    std::lock_guard lock(diagnosticsMutex());
    QDir().mkpath(folder);
    // Windows file names cannot hold ":".
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString stem = stamp + QLatin1Char('-') +
                         sanitizeFileName(label, QStringLiteral("pgn"), FileNameCharacters::portable, 60);
    // Two copies of the same game in the same second would otherwise replace each other.
    QString path = QDir(folder).filePath(stem + QStringLiteral(".pgn"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pgn"));
    QByteArray bytes = pgn.toUtf8();
    if (bytes.size() > maxDiagnosticBytes)
        bytes.truncate(maxDiagnosticBytes);
    writeFileAtomically(path, bytes);
    pruneDiagnostics(folder);
}

// Takes no lock itself: the callers here already hold `diagnosticsMutex`, which cannot be locked
// twice by one thread. Files without the "pgn" suffix are neither counted nor removed.
void pruneDiagnostics(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists())
        return;
    QFileInfoList copies;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.suffix().toLower() == QStringLiteral("pgn"))
            copies.append(entry);
    }
    if (copies.size() <= maxDiagnosticCopies)
        return;
    // An unreadable date is invalid, which sorts as the distant past.
    std::stable_sort(copies.begin(), copies.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // Newest first, so everything from index `maxDiagnosticCopies` on is the oldest.
        return a.lastModified() > b.lastModified();
    });
    for (qsizetype i = maxDiagnosticCopies; i < copies.size(); ++i)
        QFile::remove(copies.at(i).absoluteFilePath());
}

void checkDiagnosticsFolder() {
    const QString folder = diagnosticsDirectory();
    if (folder.isEmpty())
        return;
    std::lock_guard lock(diagnosticsMutex());
    pruneDiagnostics(folder);
}

// Copies the game in both modes. In a batch the count and name are only collected, for `endBatch`
// to report in one warning.
void reportAbandonedVariations(const QString& pgn) {
    ImportState& s = state();
    const int64_t count = s.lastAbandoned;
    if (count < 1)
        return;
    const QString label = diagnosticLabel(pgn);
    if (s.batch) {
        s.batchTotal += count;
        s.abandonedGames.append(gameName(pgn));
        writeDiagnosticCopy(pgn, label);
        return;
    }
    writeDiagnosticCopy(pgn, label);
    warn(QStringLiteral(
             "%1 variante(s) abandonnée(s) à la lecture — un coup impossible dans sa position. Le PGN "
             "est copié dans le dossier de diagnostic.")
             .arg(count),
         gameName(pgn));
}

} // namespace corvane::PGNDocumentImporter
