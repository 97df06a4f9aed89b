// Reading one game's PGN text into a game document, with recovery when the
// rules library refuses the text.
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNText.h"
#include "core/pgn/PGNTreeBuilder.h"

#include "chess/PgnReader.h"
#include "chess/PgnTokenizer.h"

namespace corvane::PGNDocumentImporter {

namespace {

using chess::PgnTokenKind;

bool isMoveNumber(std::string_view symbol) {
    for (char c : symbol)
        if (c < '0' || c > '9')
            return false;
    return !symbol.empty();
}

// Byte offset where the move text starts: after the tag lines and the
// comments that follow them, as the rules library reads them.
std::size_t movetextStart(std::string_view text) {
    chess::PgnTokenizer tokens(text);
    for (;;) {
        const chess::PgnToken t = tokens.peek();
        if (t.kind == PgnTokenKind::comment) {
            tokens.next();
            continue;
        }
        if (t.kind != PgnTokenKind::tagOpen)
            return t.offset;
        tokens.next();
        // The library drops a malformed tag line whole; so does this walk.
        while (tokens.peek().kind != PgnTokenKind::end && tokens.peek().line == t.line)
            tokens.next();
    }
}

// Plays the main line's move tokens of the move text one after the other
// onto the base game, up to the first that cannot be played there. Comments,
// glyphs, variations and move numbers are passed over; nothing is taken from
// inside a comment, a tag or a word. Moves are read as the rules library reads
// them in a game, marks glued to them included. `terminated` tells whether
// the walk reached the game's termination marker.
int64_t replayMainLine(std::string_view movetext, BuiltGame& base, bool& terminated) {
    chess::PgnTokenizer tokens(movetext);
    int64_t played = 0;
    int depth = 0;
    terminated = false;
    for (;;) {
        const chess::PgnToken t = tokens.next();
        switch (t.kind) {
        case PgnTokenKind::result:
            terminated = depth == 0;
            return played;
        case PgnTokenKind::end:
        case PgnTokenKind::tagOpen:
            return played;
        case PgnTokenKind::variationOpen:
            ++depth;
            break;
        case PgnTokenKind::variationClose:
            depth = std::max(0, depth - 1);
            break;
        case PgnTokenKind::symbol: {
            if (depth > 0 || isMoveNumber(t.text) || (played > 0 && (t.text == "ep" || t.text == "e")) ||
                (played > 0 && t.text == "p"))
                break;
            if (t.text == "1/2") {
                terminated = true;
                return played;
            }
            const std::optional<chess::Position> end = base.mainLineEnd();
            if (!end)
                return played;
            const chess::PgnMoveRead read = chess::readPgnMove(*end, t.text, tokens);
            if (!read.san.move || !base.appendToMainLine(*read.san.move))
                return played;
            ++played;
            break;
        }
        default:
            break;
        }
    }
}

// Keeps the tags and the main line up to the first move that cannot be
// played, without comments, glyphs or variations. None when nothing is kept.
std::optional<BuiltGame> recoverMainLine(const QByteArray& utf8, bool& unreadableStart) {
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    const std::size_t start = movetextStart(text);
    BuiltGame base = buildGame(utf8.left(qsizetype(start)) + "*\n", maxNodesPerGame);
    unreadableStart = base.errorKind == chess::PgnErrorKind::badStart;
    const bool hasTags = base.tagCount > 0;
    if (base.error)
        base = buildGame(QByteArrayLiteral("*\n"), maxNodesPerGame);
    if (base.error)
        return std::nullopt;
    bool terminated = false;
    const int64_t played = replayMainLine(text.substr(start), base, terminated);
    if (played == 0 && !hasTags)
        return std::nullopt;
    // The moves kept never reached the result the tags claim.
    if (!terminated)
        base.setResult(GameResult::ongoing);
    return base;
}

// The players a text names in its tags, wherever they stand, even where the
// reader could not take them; none when it names neither.
std::optional<QString> namedPlayers(std::string_view text) {
    chess::PgnTokenizer tokens(text);
    std::optional<QString> white, black;
    for (chess::PgnToken t = tokens.next(); t.kind != PgnTokenKind::end; t = tokens.next()) {
        if (t.kind != PgnTokenKind::tagOpen || tokens.peek().kind != PgnTokenKind::symbol)
            continue;
        const std::string_view name = tokens.next().text;
        if ((name != "White" && name != "Black") || tokens.peek().kind != PgnTokenKind::string)
            continue;
        (name == "White" ? white : black) =
            QString::fromStdString(chess::unescapePgnString(tokens.next().text));
    }
    if (!white && !black)
        return std::nullopt;
    return gameName(white.value_or(QString()), black.value_or(QString()));
}

} // namespace

std::shared_ptr<GameDocument> parse(const QString& pgn) {
    return parseNormalized(PGNText::normalizeLineBreaks(pgn).toUtf8());
}

std::shared_ptr<GameDocument> tryParse(const QString& pgn) {
    try {
        return parse(pgn);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<GameDocument> parseNormalized(const QByteArray& utf8, bool ofSeveral) {
    BuiltGame built = buildGame(utf8, maxNodesPerGame);
    built.unterminated = built.unterminated && ofSeveral;
    if (!built.error) {
        // A game cut before its end, by the end of the text or by a move that cannot be played,
        // keeps the moves read, but not a result they never reached.
        const bool partial = built.unterminated || built.mainLineCut;
        if (partial)
            built.setResult(GameResult::ongoing);
        std::shared_ptr<GameDocument> document = built.finish();
        reportSkippedTags(built.skippedTags, *document);
        // The text is only needed to report what was left out.
        const bool abandoned = lastAbandonedVariationCount() > 0;
        if (!partial && !abandoned)
            return document;
        const QString text = QString::fromUtf8(utf8);
        if (partial) {
            // One copy a game: the abandoned variations' report makes it when there are some.
            if (!abandoned)
                writeDiagnosticCopy(text, diagnosticLabel(text));
            if (built.mainLineCut)
                warn(QStringLiteral("Partie incomplète — un coup impossible dans sa position interrompt la "
                                    "ligne principale, les coups lus sont gardés"),
                     gameName(*document));
            if (built.unterminated)
                warn(QStringLiteral("Partie incomplète — le texte s'arrête avant le résultat de la partie, "
                                    "les coups lus sont gardés"),
                     gameName(*document));
        }
        reportAbandonedVariations(text);
        return document;
    }

    bool unreadableStart = false;
    if (std::optional<BuiltGame> recovered = recoverMainLine(utf8, unreadableStart)) {
        std::shared_ptr<GameDocument> document = recovered->finish();
        const QString working = QString::fromUtf8(utf8);
        writeDiagnosticCopy(working, diagnosticLabel(working));
        reportSkippedTags(recovered->skippedTags, *document);
        if (unreadableStart)
            warn(QStringLiteral(
                     "Position de départ illisible — le FEN du PGN est invalide, la partie s'ouvre sur "
                     "la position initiale"),
                 gameName(working));
        else if (document->tags().other.value(QStringLiteral("Type")) == QLatin1String("Study"))
            warn(QStringLiteral(
                     "Étude chargée partiellement — un coup illégal dans une variante a forcé le repli "
                     "sur la ligne principale. Vérifiez le PGN pour récupérer les sous-variantes."),
                 gameName(*document));
        else
            warn(QStringLiteral(
                     "Partie chargée partiellement — un coup non géré par le parser a interrompu la "
                     "lecture"),
                 gameName(*document));
        return document;
    }

    // The library's own description of why it refused the text, and the game it refused.
    const std::optional<QString> players =
        namedPlayers(std::string_view(utf8.constData(), size_t(utf8.size())));
    throw PGNDocumentImportError::invalidPGN(players ? *built.error + QStringLiteral(" (") + *players + u')'
                                                     : *built.error);
}

} // namespace corvane::PGNDocumentImporter
