// Reading one game's PGN text into a game document, with recovery when the
// rules library refuses the text.
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNText.h"
#include "core/pgn/PGNTreeBuilder.h"

#include "chess/Fen.h"
#include "chess/San.h"

#include <QRegularExpression>

#include <algorithm>

namespace corvane::PGNDocumentImporter {

namespace {

// The patterns are per thread, since imports may run on several threads at once.

const QString blankLine = QStringLiteral("\n\n");

// Index just after a brace comment starting at `from`, or -1 when it is not closed.
qsizetype afterBraceComment(const QString& text, qsizetype from) {
    const qsizetype close = text.indexOf(QLatin1Char('}'), from + 1);
    return close < 0 ? -1 : close + 1;
}

struct WorkingText {
    QString text;
    std::optional<QString> rootComment;
};

// The comments written between the tags and the first move belong to the start
// position; they are taken out before the library reads the moves.
WorkingText takeOutRootComment(const QString& text) {
    const qsizetype blank = text.indexOf(blankLine);
    if (blank < 0)
        return {text, std::nullopt};
    const qsizetype moveStart = blank + blankLine.size();
    QStringList collected;
    qsizetype pos = moveStart;
    while (true) {
        qsizetype probe = pos;
        while (probe < text.size() && text[probe].isSpace())
            ++probe;
        if (probe >= text.size() || text[probe] != QLatin1Char('{'))
            break;
        const qsizetype end = afterBraceComment(text, probe);
        if (end < 0)
            break;
        collected.append(text.mid(probe + 1, end - probe - 2));
        pos = end;
    }
    const QString comment = collected.join(QLatin1Char(' ')).trimmed();
    if (comment.isEmpty())
        return {text, std::nullopt};
    return {text.left(moveStart) + text.mid(pos), comment};
}

// The first retry: white space, comments and glyphs before the first move removed.
QString dropNoiseBeforeFirstMove(const QString& text) {
    const qsizetype blank = text.indexOf(blankLine);
    if (blank < 0)
        return text;
    const qsizetype moveStart = blank + blankLine.size();
    qsizetype pos = moveStart;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (c.isSpace()) {
            ++pos;
        } else if (c == QLatin1Char('{')) {
            const qsizetype end = afterBraceComment(text, pos);
            if (end < 0)
                break;
            pos = end;
        } else if (c == QLatin1Char('$') && pos + 1 < text.size() && text[pos + 1].isDigit()) {
            pos += 2;
            while (pos < text.size() && text[pos].isDigit())
                ++pos;
        } else {
            break;
        }
    }
    return text.left(moveStart) + text.mid(pos);
}

struct TagsAndMoves {
    QString tagText;
    QString moveText;
};

TagsAndMoves splitTagsAndMoves(const QString& text) {
    thread_local const QRegularExpression tagLine(
        QStringLiteral("^\\s*\\[[A-Za-z0-9_]+\\s+\"[^\"]*\"\\s*\\]\\s*$"));
    QStringList tags;
    QStringList moves;
    bool tagMode = true;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (tagMode) {
            if (std::all_of(line.begin(), line.end(), PGNText::isSpaceOrTab)) {
                if (!tags.isEmpty())
                    tagMode = false;
                continue;
            }
            if (tagLine.match(line).hasMatch()) {
                tags.append(line);
                continue;
            }
            tagMode = false;
        }
        moves.append(line);
    }
    return {tags.isEmpty() ? QString() : tags.join(QLatin1Char('\n')) + blankLine,
            moves.join(QLatin1Char('\n'))};
}

// Comments, glyphs and variations out: what is left is the main line's text.
QString cleanMoveText(const QString& moveText) {
    thread_local const QRegularExpression comments(QStringLiteral("\\{[^}]*\\}"));
    thread_local const QRegularExpression glyphs(QStringLiteral("\\s*\\$\\d+"));
    QString text = moveText;
    text.remove(comments);
    text.remove(glyphs);
    QString result;
    result.reserve(text.size());
    int depth = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        else if (depth == 0)
            result += c;
    }
    return result;
}

bool hasUnreadableFen(const QString& working) {
    thread_local const QRegularExpression fenTag(QStringLiteral("^\\s*\\[FEN\\s+\"([^\"]*)\"\\s*\\]\\s*$"),
                                                 QRegularExpression::MultilineOption);
    const TagsAndMoves parts = splitTagsAndMoves(working);
    const QRegularExpressionMatch match = fenTag.match(parts.tagText.isEmpty() ? working : parts.tagText);
    if (!match.hasMatch())
        return false;
    const QString fen = match.captured(1).trimmed();
    return !fen.isEmpty() && !chess::isValidFen(fen.toStdString());
}

// Keeps the main line up to the first move that cannot be played, dropping
// comments, glyphs and variations. None when there is nothing to keep.
std::optional<BuiltGame> recoverMainLine(const QString& working) {
    const TagsAndMoves parts = splitTagsAndMoves(working);
    if (parts.moveText.isEmpty())
        return std::nullopt;
    const QString cleaned = cleanMoveText(parts.moveText);
    BuiltGame whole = buildGame((parts.tagText + cleaned).toUtf8(), maxNodesPerGame);
    if (!whole.error)
        return whole;

    BuiltGame base = buildGame((parts.tagText + QStringLiteral("*\n")).toUtf8(), maxNodesPerGame);
    if (base.error)
        base = buildGame(QByteArrayLiteral("*\n"), maxNodesPerGame);
    if (base.error)
        return std::nullopt;

    thread_local const QRegularExpression sanToken(
        QStringLiteral("(?:[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](?:=[QRBN])?[+#]?|O-O(?:-O)?[+#]?)"));
    int64_t appended = 0;
    for (auto it = sanToken.globalMatch(cleaned); it.hasNext();) {
        if (!base.appendToMainLine(it.next().captured().toStdString()))
            break;
        ++appended;
    }
    if (appended == 0 && parts.tagText.isEmpty())
        return std::nullopt;
    return base;
}

// A clock or branch name in the comment before the first move is dropped.
void applyRootComment(GameDocument& document, const std::optional<QString>& rootComment) {
    if (rootComment)
        applyComment(*document.root(), *rootComment);
}

} // namespace

std::shared_ptr<GameDocument> parse(const QString& pgn) {
    const WorkingText work = takeOutRootComment(PGNText::normalizeLineBreaks(pgn));
    QString working = work.text;

    BuiltGame built = buildGame(working.toUtf8(), maxNodesPerGame);
    if (built.error && working.contains(blankLine)) {
        working = dropNoiseBeforeFirstMove(working);
        built = buildGame(working.toUtf8(), maxNodesPerGame);
    }
    if (!built.error) {
        std::shared_ptr<GameDocument> document = built.finish();
        applyRootComment(*document, work.rootComment);
        reportAbandonedVariations(working);
        return document;
    }

    if (std::optional<BuiltGame> recovered = recoverMainLine(working)) {
        std::shared_ptr<GameDocument> document = recovered->finish();
        writeDiagnosticCopy(working, diagnosticLabel(working));
        if (hasUnreadableFen(working))
            warn(QStringLiteral(
                "Position de départ illisible — le FEN du PGN est invalide, la partie s'ouvre sur "
                "la position initiale"));
        else if (document->tags().other.value(QStringLiteral("Type")) == QLatin1String("Study"))
            warn(QStringLiteral(
                "Étude chargée partiellement — un coup illégal dans une variante a forcé le repli "
                "sur la ligne principale. Vérifiez le PGN pour récupérer les sous-variantes."));
        else
            warn(QStringLiteral(
                "Partie chargée partiellement — un coup non géré par le parser a interrompu la "
                "lecture"));
        applyRootComment(*document, work.rootComment);
        return document;
    }

    // The library's own description of why it refused the working text.
    const BuiltGame last = buildGame(working.toUtf8(), maxNodesPerGame);
    if (last.error)
        throw PGNDocumentImportError::invalidPGN(*last.error);
    throw PGNDocumentImportError::invalidPGN(QStringLiteral("Unknown parsing error"));
}

} // namespace corvane::PGNDocumentImporter
