/*
 * Turns a game document into PGN text and can write that text to a file. The tags come first, then
 * the root's own comment block, then the moves, all appended to one string that the move writer
 * holds by reference; the result token closes the text. Scores and engine notes come from an
 * optional annotation map looked up by node id, while comments, clocks, names and drawings come
 * from the nodes themselves. Scores are turned to White's point of view before they are printed.
 */
#include "core/pgn/PGNExporter.h"
#include "core/pgn/PGNText.h"

#include "core/model/GameDocument.h"
#include "core/util/AtomicFile.h"

#include "chess/San.h"

#include <cmath>
#include <vector>

namespace corvane::PGNExporter {

namespace {

QString resultToken(GameResult result) {
    return GameResultInfo::rawValue(result);
}

QString escapeTagValue(QString value) {
    // Backslashes must be doubled before quotes are escaped; in the other order the backslash
    // added for a quote would itself be doubled, and the quote would end the value.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return value;
}

void writeTag(QString& out, const QString& name, const QString& value) {
    out += QLatin1Char('[') + name + QLatin1String(" \"") + escapeTagValue(value) + QLatin1String("\"]\n");
}

// Keeps the braces of the comment block balanced.
QString bracesToParentheses(QString text) {
    text.replace(QLatin1Char('{'), QLatin1Char('(')).replace(QLatin1Char('}'), QLatin1Char(')'));
    return text;
}

// A sign is printed for positive values too: 35 gives "+0.35" and -150 gives "-1.50".
QString signedHundredths(double centipawns) {
    return QString::asprintf("%+.2f", centipawns / 100.0);
}

// Callers test for an empty list first, so no command is written without tokens.
QString arrowsCommand(const std::vector<BoardArrow>& arrows) {
    QStringList tokens;
    for (const BoardArrow& arrow : arrows)
        tokens.append(arrow.pgnToken());
    return QLatin1String("[%cal ") + tokens.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString circlesCommand(const std::vector<BoardCircle>& circles) {
    QStringList tokens;
    for (const BoardCircle& circle : circles)
        tokens.append(circle.pgnToken());
    return QLatin1String("[%csl ") + tokens.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The score comes from the first enriched line or, without enriched lines, from the first best
// line. The two need opposite signs: an enriched score counts for the side to move after the move,
// a best-line score for the player who moved. After a Black move, 120 centipawns gives "[%eval
// +1.20]" from an enriched line but "[%eval -1.20]" from a best line.
std::optional<QString> evalCommand(const MoveAnnotation& annotation, bool whiteMoved) {
    const EngineLine* line = nullptr;
    bool negate = false;
    if (annotation.enrichedLines && !annotation.enrichedLines->empty()) {
        line = &annotation.enrichedLines->front();
        negate = whiteMoved;
    } else if (!annotation.bestLines.empty()) {
        line = &annotation.bestLines.front();
        negate = !whiteMoved;
    } else {
        return std::nullopt;
    }
    // A mate score wins over centipawns. When the chosen line has neither, nothing is written,
    // even if the other list holds a score.
    if (line->evalMate)
        return QStringLiteral("[%eval #%1]").arg(negate ? -*line->evalMate : *line->evalMate);
    if (line->evalCentipawns)
        return QLatin1String("[%eval ") +
               signedHundredths(negate ? -*line->evalCentipawns : *line->evalCentipawns) + QLatin1Char(']');
    return std::nullopt;
}

// Gives text only for the four classifications listed, and only when the first best line has a
// move. The score is signed as for a best line in evalCommand.
std::optional<QString> engineNote(const MoveAnnotation& annotation, bool whiteMoved) {
    switch (annotation.classification) {
    case MoveClassification::inaccuracy:
    case MoveClassification::mistake:
    case MoveClassification::missed:
    case MoveClassification::blunder:
        break;
    default:
        return std::nullopt;
    }
    if (annotation.bestLines.empty() || annotation.bestLines.front().moves.isEmpty())
        return std::nullopt;
    const EngineLine& line = annotation.bestLines.front();
    QString note = QLatin1String("Best: ") + line.moves.first();
    if (line.evalMate)
        note += QStringLiteral(" (#%1)").arg(whiteMoved ? *line.evalMate : -*line.evalMate);
    else if (line.evalCentipawns)
        note += QLatin1String(" (") +
                signedHundredths(whiteMoved ? *line.evalCentipawns : -*line.evalCentipawns) +
                QLatin1Char(')');
    // A single move is already given after "Best: ", so the line is added from two moves on. It is
    // cut at eight moves, with an ellipsis only when more follow.
    if (line.moves.size() >= 2) {
        note += QLatin1String(". Line: ") + line.moves.mid(0, 8).join(QLatin1Char(' '));
        if (line.moves.size() > 8)
            note += QChar(0x2026);
    }
    return note;
}

class MovetextWriter {
  public:
    MovetextWriter(QString& out, const Annotations* annotations, bool includeEngineNotes)
        : out_(out), annotations_(annotations), includeEngineNotes_(includeEngineNotes) {}

    // Iterative, so neither long lines nor deeply nested variations can exhaust the stack.
    void writeFrom(const MoveNode& root) {
        // The vector stands in for the call stack: the bottom frame follows the main line, and
        // each frame above it is a variation interrupting the one below. A short game comes out as
        // "1. e4 ( 1. d4 d5) 1... e5".
        std::vector<Frame> frames;
        frames.push_back(Frame{&root, {}, 0, true, false, false});
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (!frame.started) {
                frame.children.clear();
                for (const MoveNode::Ptr& child : frame.node->children())
                    if (!child->isEphemeral())
                        frame.children.push_back(child.get());
                // The line ends here. A variation closes its parenthesis in place of the last
                // move's trailing space, and the line below must repeat its move number, since the
                // variation interrupted it. The bottom frame is never a variation, so a frame
                // remains below one that is.
                if (frame.children.empty()) {
                    const bool variation = frame.isVariation;
                    frames.pop_back();
                    if (variation) {
                        if (out_.endsWith(QLatin1Char(' ')))
                            out_.chop(1);
                        out_ += QLatin1String(") ");
                        frames.back().needsMoveNumber = true;
                    }
                    continue;
                }
                // The main continuation is written before its alternatives, as PGN expects; index
                // 0 is thereby used up and variations start at 1.
                writeMove(*frame.children.front(), frame.needsMoveNumber);
                frame.started = true;
                frame.nextVariation = 1;
            }
            if (frame.nextVariation < frame.children.size()) {
                const MoveNode* variation = frame.children[frame.nextVariation++];
                out_ += QLatin1String("( ");
                Frame inner{variation, {}, 0, true, false, true};
                writeMove(*variation, inner.needsMoveNumber);
                // Pushing may reallocate the vector and leave the reference to the current frame
                // dangling, so the loop restarts at once.
                frames.push_back(std::move(inner));
                continue;
            }
            // The main line goes on from its first continuation.
            frame.node = frame.children.front();
            frame.started = false;
        }
    }

  private:
    struct Frame {
        // The last move written on this line, or the root at the start; the next moves are its
        // children.
        const MoveNode* node;
        // Children of the node without the ephemeral ones, whose whole subtrees are thus left out.
        // Refilled each time the line advances.
        std::vector<const MoveNode*> children;
        size_t nextVariation;
        bool needsMoveNumber;
        // True once the main continuation is written, while its sibling variations are being
        // given.
        bool started;
        bool isVariation;
    };

    // The pointer leads into the caller's map and holds only while that map is unchanged. Null
    // means no map or no entry for the node.
    const MoveAnnotation* annotationOf(const MoveNode& node) const {
        if (!annotations_)
            return nullptr;
        const auto it = annotations_->constFind(node.id());
        return it == annotations_->constEnd() ? nullptr : &it.value();
    }

    // Writes one move with its number, glyph and comment block, ending in a space. The flag is
    // read to decide whether a Black move needs "1..." and is then set for the next move of the
    // same line.
    void writeMove(const MoveNode& node, bool& needsMoveNumber) {
        // The node's position is the one after its move, so Black to move means White has just
        // played.
        const bool whiteMoved = node.position().sideToMove() == chess::Color::black;
        if (whiteMoved || needsMoveNumber)
            out_ += QString::number(node.moveNumber()) +
                    (whiteMoved ? QLatin1String(". ") : QLatin1String("... "));

        // SAN depends on the position before the move, which the parent holds; without a move or a
        // parent a "?" is written instead.
        const MoveNode::Ptr parent = node.parent();
        if (node.move() && parent)
            out_ += QString::fromStdString(chess::toSan(parent->position(), *node.move()));
        else
            out_ += QLatin1Char('?');

        const MoveAnnotation* annotation = annotationOf(node);
        // A glyph stored on the node takes precedence over the one derived from the engine's
        // classification.
        std::optional<NAG> glyph = node.nag();
        if (!glyph && annotation)
            glyph = MoveClassificationInfo::glyph(annotation->classification);
        if (glyph)
            out_ +=
                NAGInfo::symbol(*glyph) + QLatin1String(" $") + QString::number(NAGInfo::numericCode(*glyph));

        QStringList body;
        if (annotation)
            if (auto eval = evalCommand(*annotation, whiteMoved))
                body.append(*eval);
        if (node.clockSecondsRemaining())
            body.append(QLatin1String("[%clk ") + clockText(*node.clockSecondsRemaining()) +
                        QLatin1Char(']'));
        if (node.comment() && !node.comment()->isEmpty())
            body.append(bracesToParentheses(*node.comment()));
        if (includeEngineNotes_ && annotation)
            if (auto note = engineNote(*annotation, whiteMoved))
                body.append(bracesToParentheses(*note));
        if (node.name() && !node.name()->isEmpty()) {
            QString name = *node.name();
            // A "]" within the name would end the command early.
            name.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
            body.append(QLatin1String("[%bname ") + name + QLatin1Char(']'));
        }
        if (!node.arrows().empty())
            body.append(arrowsCommand(node.arrows()));
        if (!node.circles().empty())
            body.append(circlesCommand(node.circles()));

        if (!body.isEmpty()) {
            out_ += QLatin1String(" {") + body.join(QLatin1Char(' ')) + QLatin1Char('}');
            // A comment block separates this move from the next, so a Black reply gets its number
            // again.
            needsMoveNumber = true;
        } else {
            needsMoveNumber = false;
        }
        out_ += QLatin1Char(' ');
    }

    QString& out_;
    // Borrowed from the caller and may be null; scores, engine notes and classification glyphs are
    // then left out.
    const Annotations* annotations_;
    bool includeEngineNotes_;
};

} // namespace

QString clockText(double seconds) {
    if (!(seconds > 0)) // negative and not-a-number read as no time left
        seconds = 0;
    // Far beyond any clock; keeps the arithmetic in range.
    seconds = std::min(seconds, 1e15);
    // Rounding to tenths before splitting lets the carry reach seconds and minutes: 59.96 becomes
    // 600 tenths and prints as "0:01:00". 3725.5 prints as "1:02:05.5".
    const long long tenths = std::llround(seconds * 10);
    const long long hours = tenths / 36000;
    const int minutes = int(tenths % 36000 / 600);
    const int secs = int(tenths % 600 / 10);
    const int rest = int(tenths % 10);
    if (rest == 0)
        return QString::asprintf("%lld:%02d:%02d", hours, minutes, secs);
    return QString::asprintf("%lld:%02d:%02d.%d", hours, minutes, secs, rest);
}

QString exportGame(const GameDocument& document, const Annotations* annotations, bool includeEngineNotes) {
    const GameTags& tags = document.tags();
    const QString result = resultToken(tags.result);
    QString out;
    // The seven standard tags come first, in the order PGN prescribes, even when their values are
    // empty.
    writeTag(out, QStringLiteral("Event"), tags.event);
    writeTag(out, QStringLiteral("Site"), tags.site);
    writeTag(out, QStringLiteral("Date"), tags.date);
    writeTag(out, QStringLiteral("Round"), tags.round);
    writeTag(out, QStringLiteral("White"), tags.white);
    writeTag(out, QStringLiteral("Black"), tags.black);
    writeTag(out, QStringLiteral("Result"), result);
    // QMap keeps its keys sorted by code unit, upper case before lower case.
    for (auto it = tags.other.constBegin(); it != tags.other.constEnd(); ++it)
        writeTag(out, it.key(), it.value());
    out += QLatin1Char('\n');

    const MoveNode& root = *document.root();
    // The root has no move to attach to, so its comment and drawings form a block ahead of the
    // first move.
    QStringList rootPieces;
    if (root.comment() && !root.comment()->isEmpty())
        rootPieces.append(bracesToParentheses(*root.comment()));
    if (!root.arrows().empty())
        rootPieces.append(arrowsCommand(root.arrows()));
    if (!root.circles().empty())
        rootPieces.append(circlesCommand(root.circles()));
    if (!rootPieces.isEmpty())
        out += QLatin1Char('{') + rootPieces.join(QLatin1Char(' ')) + QLatin1String("} ");

    MovetextWriter(out, annotations, includeEngineNotes).writeFrom(root);
    // Trimming removes the space left after the last move, so that just one stands before the
    // result, which repeats the Result tag.
    return PGNText::trimSpacesAndTabs(out) + QLatin1Char(' ') + result + QLatin1Char('\n');
}

// The whole text is built before the file is touched. A failed write throws PGNFileError with the
// message of the file helper.
void write(const GameDocument& document, const QUrl& fileURL, const Annotations* annotations,
           bool includeEngineNotes) {
    const QByteArray bytes = exportGame(document, annotations, includeEngineNotes).toUtf8();
    QString error;
    if (!writeFileAtomically(fileURL.toLocalFile(), bytes, std::nullopt, &error))
        throw PGNFileError(error);
}

} // namespace corvane::PGNExporter
