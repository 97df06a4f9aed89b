/*
 * Pins down the exact text the exporter writes. The tests read a short game with the importer,
 * change its nodes or attach engine annotations, export it and compare the result, whole or in
 * part. Several then read the exported text again, since what is written must come back as the
 * same game. Nodes are reached by child indices from the root, and the annotations are keyed by
 * node id, so they must be built from the same document that is exported.
 */
#include "PGNTestSupport.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include <QFile>

#include "chess/MoveGen.h"
#include "chess/San.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

// The seven standard tags with their placeholder values. Used both as input and as the head of the
// expected text, it leaves only the movetext to differ. It ends without the blank line, which
// callers add with "\n".
const QString roster = "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
                       "[Black \"?\"]\n[Result \"*\"]\n";

// Follows child indices down from the root: 0 is the main continuation and higher numbers are
// variations, so {0, 1} is the first alternative reply to the first move. A path that does not
// exist throws from at().
MoveNode::Ptr nodeAt(const GameDocument& document, std::initializer_list<int> path) {
    MoveNode::Ptr node = document.root();
    for (int index : path)
        node = node->children().at(size_t(index));
    return node;
}

TEST(PGNExporter, WritesMoveNumbersAndVariationsAsTheReaderExpects) {
    struct Case {
        const char* movetext;
        QString expected;
    };
    const Case cases[] = {
        {"", " *\n"},
        {"1. e4 e5 (1... c5) 2. Nf3", "1. e4 e5 ( 1... c5) 2. Nf3 *\n"},
        {"1. e4 (1. d4 d5) e5", "1. e4 ( 1. d4 d5) 1... e5 *\n"},
        {"1. e4 {Best by test} e5", "1. e4 {Best by test} 1... e5 *\n"},
        {"1. e4 e5 (1... c5 2. Nf3 (2. c3) d6) (1... e6) 2. Nf3",
         "1. e4 e5 ( 1... c5 2. Nf3 ( 2. c3) 2... d6) ( 1... e6) 2. Nf3 *\n"},
        {"1. Nf3!? $5 d5 $4", "1. Nf3!? $5 d5?? $4 *\n"},
    };
    for (const Case& c : cases) {
        const auto document = importer::parse(roster + "\n" + c.movetext);
        EXPECT_EQ(PGNExporter::exportGame(*document), roster + "\n" + c.expected) << c.movetext;
    }
}

TEST(PGNExporter, WritesTagsRosterFirstThenSortedAndEscaped) {
    // Missing roster tags are filled with placeholders, and the other tags follow in character
    // order, where capitals come before small letters, so annotator is last. The FEN starts at
    // move 12, which the move numbers must follow.
    auto document =
        importer::parse("[Event \"a \\\"q\\\" \\\\ b\"]\n[TimeControl \"180+2\"]\n[SetUp \"1\"]\n"
                        "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 12\"]\n[Opening \"x\"]\n[ECO \"A00\"]\n"
                        "[Result \"1/2-1/2\"]\n[annotator \"lower\"]\n\n12. O-O 1/2-1/2");
    const QString text = PGNExporter::exportGame(*document);
    EXPECT_TRUE(
        text.startsWith("[Event \"a \\\"q\\\" \\\\ b\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
                        "[White \"?\"]\n[Black \"?\"]\n[Result \"1/2-1/2\"]\n[ECO \"A00\"]\n"
                        "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 12\"]\n[Opening \"x\"]\n[SetUp \"1\"]\n"
                        "[TimeControl \"180+2\"]\n[annotator \"lower\"]\n\n12. O-O 1/2-1/2\n"))
        << text.toStdString();
    // The added placeholders must read back as equal to the tags that were missing in the source.
    EXPECT_EQ(importer::parse(text)->tags(), document->tags());
}

// A backslash just before the closing quote must not be read as escaping it.
TEST(PGNExporter, ATagValueEndingInABackslashSurvivesExportAndImport) {
    // Two levels of escaping meet here: the four backslashes of the literal are two in the PGN
    // text and stand for one in the value.
    auto document = importer::parse("[Event \"Open \\\\\"]\n[White \"A\\\\\"]\n[Black \"B\"]\n\n1. e4 *\n");
    ASSERT_EQ(document->tags().event, "Open \\");
    ASSERT_EQ(document->tags().white, "A\\");
    const QString text = PGNExporter::exportGame(*document);
    EXPECT_TRUE(text.startsWith("[Event \"Open \\\\\"]\n")) << text.toStdString();
    const auto again = importer::parse(text);
    EXPECT_EQ(again->tags(), document->tags());
    EXPECT_EQ(again->mainLine().size(), 1u);
}

TEST(PGNExporter, WritesCommentsCommandsAndClocks) {
    const auto document = importer::parse(roster + "\n1. e4 e5 2. Nf3");
    MoveNode& root = *document->root();
    // A closing brace would end the PGN comment early, so braces are written as parentheses.
    root.setComment(QStringLiteral("Intro {x}"));
    // Squares count from a1 = 0 along the ranks: 12 is e2 and 28 is e4, which gives "Ge2e4".
    root.setArrows({BoardArrow(QUuid::createUuid(), 12, 28, AnnotationColor::green)});
    root.setClockSecondsRemaining(10); // never written for the root
    root.setName(QStringLiteral("never"));
    MoveNode& e4 = *nodeAt(*document, {0});
    // Rounded to tenths this is 60.0, so the carry must reach the minutes: "0:01:00" rather than
    // sixty seconds.
    e4.setClockSecondsRemaining(59.96);
    e4.setComment(QStringLiteral("a {b}"));
    // A closing bracket would end the name command, so brackets become parentheses too.
    e4.setName(QStringLiteral("Plan [B]"));
    e4.setArrows({BoardArrow(QUuid::createUuid(), 12, 28, AnnotationColor::red),
                  BoardArrow(QUuid::createUuid(), 6, 21, AnnotationColor::blue)});
    e4.setCircles({BoardCircle(QUuid::createUuid(), 35, AnnotationColor::yellow)});
    // A negative clock is written as zero.
    nodeAt(*document, {0, 0})->setClockSecondsRemaining(-3);
    nodeAt(*document, {0, 0, 0})->setClockSecondsRemaining(3723.5);
    EXPECT_EQ(
        PGNExporter::exportGame(*document),
        roster +
            "\n{Intro (x) [%cal Ge2e4]} 1. e4 {[%clk 0:01:00] a (b) [%bname Plan (B)] [%cal Re2e4,Bg1f3] "
            "[%csl Yd5]} 1... e5 {[%clk 0:00:00]} 2. Nf3 {[%clk 1:02:03.5]} *\n");
}

TEST(PGNExporter, ClockTextRoundsToTenths) {
    // Rounding comes before the split into hours, minutes and seconds, and a tenth of zero is left
    // out. Hours are neither padded nor capped: 1e7 seconds are 2777 hours, 46 minutes and 40
    // seconds.
    const std::pair<double, const char*> cases[] = {
        {180, "0:03:00"},    {3723.5, "1:02:03.5"}, {59.96, "0:01:00"},    {59.94, "0:00:59.9"},
        {0.05, "0:00:00.1"}, {-1, "0:00:00"},       {360000, "100:00:00"}, {1e7, "2777:46:40"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PGNExporter::clockText(seconds), text) << seconds;
}

// The scores in bestLines are from the mover's side and the text gives White's, so they change
// sign after a Black move. The scores in enrichedLines are taken as they are and win over
// bestLines.
TEST(PGNExporter, WritesEvaluationsAndEngineNotesFromTheAnalysis) {
    const auto document = importer::parse(roster + "\n1. e4 e5 2. Qh5 Nc6");
    auto line = [](QStringList moves, std::optional<double> cp, std::optional<int> mate) {
        return EngineLine{std::move(moves), cp, mate};
    };
    PGNExporter::Annotations annotations;
    MoveAnnotation good;
    good.classification = MoveClassification::excellent;
    good.bestLines = {line({"e2e4"}, 35, std::nullopt)};
    annotations.insert(nodeAt(*document, {0})->id(), good); // White moved: the score stays
    MoveAnnotation enriched;
    // This class adds no glyph to the move, unlike excellent, which adds "! $1".
    enriched.classification = MoveClassification::best;
    enriched.bestLines = {line({"e7e5"}, 10, std::nullopt)};
    enriched.enrichedLines = std::vector<EngineLine>{line({"g1f3"}, 40, std::nullopt)};
    annotations.insert(nodeAt(*document, {0, 0})->id(), enriched); // Black moved: enriched not negated
    MoveAnnotation blunder;
    blunder.classification = MoveClassification::inaccuracy;
    // The line has ten moves; the note shows the first eight and an ellipsis.
    blunder.bestLines = {line(
        {"g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5"}, -20, std::nullopt)};
    annotations.insert(nodeAt(*document, {0, 0, 0})->id(), blunder);
    MoveAnnotation mate;
    mate.classification = MoveClassification::blunder;
    // Where both are given, the mate distance is written and the 50 centipawns are not.
    mate.bestLines = {line({"g7g6", "h5e5", "d8e7"}, 50, 3)};
    annotations.insert(nodeAt(*document, {0, 0, 0, 0})->id(), mate); // Black moved: mate negated
    nodeAt(*document, {0, 0, 0, 0})->setNag(NAG::mistake);           // its own glyph wins

    EXPECT_EQ(PGNExporter::exportGame(*document, &annotations),
              roster + QStringLiteral(
                           "\n1. e4! $1 {[%eval +0.35]} 1... e5 {[%eval +0.40]} 2. Qh5?! $6 {[%eval -0.20] "
                           "Best: g1f3 (-0.20). Line: g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7…} 2... "
                           "Nc6? $2 {[%eval #-3] Best: g7g6 (#-3). Line: g7g6 h5e5 d8e7} *\n"));
    // The last argument drops only the engine notes; the evaluations stay.
    const QString withoutNotes = PGNExporter::exportGame(*document, &annotations, false);
    EXPECT_FALSE(withoutNotes.contains("Best:"));
    EXPECT_TRUE(withoutNotes.contains("{[%eval #-3]}"));
}

// The engine's line is written from two moves on, not only for longer lines.
TEST(PGNExporter, AnEngineNoteOfATwoMoveLineGivesTheLine) {
    const auto document = importer::parse(roster + "\n1. e4 e5 2. Qh5");
    MoveAnnotation mistake;
    mistake.classification = MoveClassification::mistake;
    mistake.bestLines = {EngineLine{{"g1f3", "b8c6"}, -20, std::nullopt}};
    PGNExporter::Annotations annotations;
    annotations.insert(nodeAt(*document, {0, 0, 0})->id(), mistake);
    EXPECT_TRUE(PGNExporter::exportGame(*document, &annotations)
                    .contains("{[%eval -0.20] Best: g1f3 (-0.20). Line: g1f3 b8c6}"));
}

TEST(PGNExporter, LeavesPreviewBranchesOut) {
    const auto document = importer::parse(roster + "\n1. e4 e5 (1... c5 2. Nf3) 2. Nf3");
    // Only this move is marked, but its child 2. Nf3 must go with it, since a branch is left out
    // from its first preview move down.
    nodeAt(*document, {0, 1})->setEphemeral(true);
    nodeAt(*document, {0, 0, 0})->setEphemeral(true);
    EXPECT_EQ(PGNExporter::exportGame(*document), roster + "\n1. e4 e5 *\n");
}

TEST(PGNExporter, WritesTheFileAtomicallyInUtf8) {
    test::TempDir dir;
    const auto document = importer::parse("[White \"Müller\"]\n\n1. e4 {très bien}");
    const QString path = dir.filePath("game.pgn");
    PGNExporter::write(*document, QUrl::fromLocalFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), PGNExporter::exportGame(*document));
    // The folder of the target is not created; writing into a missing one throws.
    EXPECT_THROW(PGNExporter::write(*document, QUrl::fromLocalFile(dir.filePath("missing/game.pgn"))),
                 PGNFileError);
}

TEST(PGNExporter, DeepVariationsDoNotExhaustTheStack) {
    // Ten thousand variations nested in one another: at each level the first
    // legal move is the main one and the second opens the variation that goes on.
    QString movetext;
    chess::Position position = chess::Position::standard();
    int levels = 0;
    for (; levels < 10000; ++levels) {
        const chess::MoveList moves = chess::legalMoves(position);
        // A level needs two legal moves. The line may therefore end before ten thousand levels,
        // and the check on levels below makes sure that enough remain.
        if (moves.size() < 2)
            break;
        const QString number = QString::number(position.fullmoveNumber()) +
                               (position.sideToMove() == chess::Color::white ? "." : "...");
        movetext += number + " " + QString::fromStdString(chess::toSan(position, moves[0])) + " (" + number +
                    " " + QString::fromStdString(chess::toSan(position, moves[1])) + " ";
        // The next level continues after the second move, inside the variation just opened. Its
        // parenthesis stays open until the loop is done.
        position = position.after(moves[1]);
    }
    movetext += QString(")").repeated(levels);
    ASSERT_GT(levels, 1000);
    const auto document = importer::parse(roster + "\n" + movetext);
    // Each level adds two nodes, the main move and the variation's first move; the root is
    // subtracted.
    EXPECT_EQ(document->root()->subtreeSize() - 1, 2 * levels);
    const QString text = PGNExporter::exportGame(*document);
    // Neither the tags nor the movetext hold other parentheses, so each one opens a variation.
    EXPECT_EQ(text.count('('), levels);
    EXPECT_EQ(importer::parse(text)->root()->subtreeSize(), document->root()->subtreeSize());
}

} // namespace
} // namespace corvane
