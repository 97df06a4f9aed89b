/*
 * Checks what the importer makes of PGN text: the move tree, tags, comments, glyphs and drawings
 * of a sound game, and what is kept of a broken or oversized one. Most tests parse a string, then
 * flatten the tree to lists of SAN with the helpers below and compare those. The fixture's hooks
 * collect the warnings and diagnostic copies that parsing leaves behind. Tests of the node limit
 * call buildGame with a small limit instead, check its error, and only then take the document with
 * finish().
 */
#include "PGNTestSupport.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNTreeBuilder.h"

#include "chess/San.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

// SAN depends on the position before the move, hence the parent's position. The node must have
// both a parent and a move, so the root cannot be passed.
QString san(const MoveNode& node) {
    return QString::fromStdString(chess::toSan(node.parent()->position(), *node.move()));
}

// The SAN of the line that starts with `first` and follows first children.
QStringList line(MoveNode::Ptr first) {
    // A null start gives an empty list. Alternatives, held as the second and later children, are
    // not followed.
    QStringList moves;
    for (MoveNode::Ptr node = std::move(first); node;
         node = node->children().empty() ? nullptr : node->children().front())
        moves.append(san(*node));
    return moves;
}

// The root stands for the starting position and holds no move, so the line begins at its first
// child. A document without moves gives an empty list rather than reading front() of an empty
// container.
QStringList mainLine(const GameDocument& document) {
    return document.root()->children().empty() ? QStringList() : line(document.root()->children().front());
}

class PGNGameParser : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so warnings start empty there, but they add
    // up over several parses within one test.
    test::ImporterHooks hooks;
};

TEST_F(PGNGameParser, BuildsAFreshDocumentWithTagsAndVariations) {
    const auto document = importer::parse(
        "[Event \"Casual \\\"blitz\\\"\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[ECO \"B20\"]\n\n"
        "1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) 1... c5 {Sicilian} 2. Nf3 1-0\n");
    EXPECT_EQ(document->tags().event, "Casual \"blitz\"");
    EXPECT_EQ(document->tags().result, GameResult::whiteWins);
    EXPECT_EQ(document->tags().other.value("ECO"), "B20");
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "c5", "Nf3"}));
    // A variation replaces the move just before it, so it hangs from that move's parent: 1. d4
    // becomes the root's second child beside 1. e4, and 1... Nf6 the second child of d4 beside d5.
    const MoveNode& root = *document->root();
    ASSERT_EQ(root.children().size(), 2u);
    EXPECT_EQ(line(root.children()[1]), QStringList({"d4", "d5", "c4"}));
    const MoveNode& d4 = *root.children()[1];
    ASSERT_EQ(d4.children().size(), 2u);
    EXPECT_EQ(line(d4.children()[1]), QStringList({"Nf6", "c4"}));
    EXPECT_EQ(root.children()[0]->children()[0]->comment(), "Sicilian");

    // Building the tree must leave no trace of editing: nothing to save, nothing to undo, and the
    // current node back at the root rather than at the last move added.
    EXPECT_FALSE(document->isDirty());
    EXPECT_FALSE(document->isImporting());
    EXPECT_FALSE(document->undoManager().canUndo());
    EXPECT_EQ(document->currentNode(), document->root());
    EXPECT_FALSE(document->fileURL());
    EXPECT_FALSE(document->containerOrigin());
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

TEST_F(PGNGameParser, CommentsBeforeTheFirstMoveBelongToTheRoot) {
    auto document = importer::parse("[Event \"x\"]\n\n{Intro [%cal Ge2e4] [%clk 0:01:00]} 1. e4 e5\n");
    const MoveNode& root = *document->root();
    // The commands are taken out of the text and the spaces they leave at the end are trimmed.
    EXPECT_EQ(root.comment(), "Intro");
    ASSERT_EQ(root.arrows().size(), 1u);
    EXPECT_EQ(root.arrows()[0].pgnToken(), "Ge2e4");
    EXPECT_FALSE(root.clockSecondsRemaining()); // a clock before the first move is dropped
    EXPECT_FALSE(root.children()[0]->comment());

    // Successive comments on one node are joined by a single space.
    document = importer::parse("[Event \"x\"]\n\n{A} {B} 1. e4\n");
    EXPECT_EQ(document->root()->comment(), "A B");
}

TEST_F(PGNGameParser, MoveCommentsCarryTheirCommands) {
    const auto document = importer::parse(
        "[Event \"x\"]\n\n1. e4 {[%clk 0:03:00]} e5 {Solid [%csl Rd4] [%bname Main idea]} {again} "
        "2. Nf3 ( {Why not} 2. f4 ) *\n");
    const MoveNode& e4 = *document->root()->children()[0];
    // 0:03:00 is 3 × 60 = 180 seconds. The comment held nothing but the command, so no comment
    // remains, not even an empty one.
    EXPECT_EQ(e4.clockSecondsRemaining(), 180);
    EXPECT_FALSE(e4.comment());
    const MoveNode& e5 = *e4.children()[0];
    // Three spaces are expected: the one after "Solid", the one between the two removed commands,
    // and the one that joins the next comment.
    EXPECT_EQ(e5.comment(), "Solid   again");
    EXPECT_EQ(e5.name(), "Main idea");
    ASSERT_EQ(e5.circles().size(), 1u);
    EXPECT_EQ(e5.circles()[0].pgnToken(), "Rd4");
    // A comment opening a variation stays with the variation's first move.
    ASSERT_EQ(e5.children().size(), 2u);
    EXPECT_EQ(e5.children()[1]->comment(), "Why not");
}

TEST_F(PGNGameParser, GlyphsOneToSixBecomeMarks) {
    const auto document = importer::parse(
        "[Event \"x\"]\n\n1. e4 $1 e5 $6 2. Nf3 $7 Nc6!? $5 3. Bb5?! Nf6 $14 $2 4. O-O!! *\n");
    // One entry for each move of the main line, with nullopt for a move without a mark. $7 is
    // outside the range and leaves Nf3 bare; after Nf6, $14 is passed over and does not stop $2
    // from counting.
    std::vector<std::optional<NAG>> glyphs;
    for (MoveNode::Ptr node = document->root()->children()[0]; node;
         node = node->children().empty() ? nullptr : node->children()[0])
        glyphs.push_back(node->nag());
    const std::vector<std::optional<NAG>> expected = {
        NAG::good, NAG::dubious, std::nullopt, NAG::interesting, NAG::dubious, NAG::mistake, NAG::brilliant};
    EXPECT_EQ(glyphs, expected);
}

// A mark glued to its move keeps its glyph where the document has one.
TEST_F(PGNGameParser, MarksGluedToMovesKeepTheirGlyphs) {
    // The first three marks are written as UTF-8 bytes, which is why the text is put together as a
    // QByteArray and decoded with fromUtf8. The last row has no glyph to give, yet its move must
    // still be read.
    const std::pair<const char*, std::optional<NAG>> cases[] = {
        {"\xE2\x80\xBC", NAG::brilliant},
        {"\xE2\x81\x89", NAG::interesting},
        {"\xE2\x81\x88", NAG::dubious},
        {"!?", NAG::interesting},
        {"?!", NAG::dubious},
        {"-+", std::nullopt},
    };
    for (const auto& [mark, nag] : cases) {
        const auto document =
            importer::parse(QString::fromUtf8("1. e4 e5 2. Nf3" + QByteArray(mark) + " Nc6 *"));
        ASSERT_EQ(mainLine(*document), QStringList({"e4", "e5", "Nf3", "Nc6"})) << mark;
        // The document's own main line leaves out the root, so index 2 is the third move, 2. Nf3.
        // The assertion before it guarantees that the index exists.
        EXPECT_EQ(document->mainLine()[2]->nag(), nag) << mark;
    }
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

// A game pasted from a web page breaks its lines with HTML: it reads as one
// game, or is refused with a message that names it; never as empty games.
TEST_F(PGNGameParser, AGamePastedWithHtmlLineBreaksReadsWhole) {
    // Three spellings of the break are mixed, and the blank line between tags and moves is itself
    // made of two of them.
    const QString pasted = "[Event \"Web\"]<br />[White \"A\"]<br />[Black \"B\"]<br /><br />"
                           "1. e4 e5<br>2. Nf3 Nc6<BR/>3. Bb5 1-0<br />";
    // The second text puts two copies end to end with only the closing break between them, so the
    // importer must also find where the second game starts.
    for (const auto& documents : {importer::parseAll(pasted, 10), importer::parseAll(pasted + pasted, 10)}) {
        ASSERT_GE(documents.size(), 1u);
        for (const auto& document : documents) {
            EXPECT_EQ(document->tags().event, "Web");
            EXPECT_EQ(document->tags().white, "A");
            EXPECT_EQ(document->tags().result, GameResult::whiteWins);
            EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5", "Nf3", "Nc6", "Bb5"}));
        }
    }
    EXPECT_EQ(importer::parseAll(pasted + pasted, 10).size(), 2u);
    EXPECT_TRUE(hooks.warnings.isEmpty());

    try {
        // Only line breaks are accepted as HTML: another element is refused. The message still
        // names the players, although their tags come after the text that is refused.
        importer::parse("<div>[White \"A\"]<br />[Black \"B\"]<br /><br />1. e4</div>");
        ADD_FAILURE() << "parsed";
    } catch (const PGNDocumentImportError& error) {
        EXPECT_EQ(error.payload(), QStringLiteral("Texte invalide « < » à la ligne 1. (A – B)"));
    }
}

TEST_F(PGNGameParser, AnImpossibleMoveInAVariationDropsTheRestOfThatVariation) {
    // Black's king on e8 cannot reach e3, so 2... Ke3 and the 3. d4 behind it go, while 1... c5 2.
    // Nf3 stays. The count is of variations cut, not of moves lost: two moves dropped, one
    // abandoned.
    const QString pgn =
        "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 (1... c5 2. Nf3 2... Ke3 3. d4) 2. Nf3 Nc6 *\n";
    const auto document = importer::parse(pgn);
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_EQ(line(document->root()->children()[0]->children()[1]), QStringList({"c5", "Nf3"}));
    EXPECT_EQ(importer::lastAbandonedVariationCount(), 1);
    ASSERT_EQ(hooks.warnings.size(), 1);
    EXPECT_TRUE(hooks.warnings[0].startsWith(QStringLiteral("1 variante(s) abandonnée(s) à la lecture — ")));
    ASSERT_EQ(hooks.diagnosticCopies().size(), 1);
    EXPECT_TRUE(hooks.diagnosticCopies()[0].endsWith("-A_vs_B.pgn"));
}

// A main line stopped by a move that cannot be played is a game read in part,
// not an abandoned variation: it keeps its moves but not the result it never reached.
TEST_F(PGNGameParser, AnImpossibleMainLineMoveEndsTheGameThereWithoutItsResult) {
    // The bishop on b5 has no way to h8, so the main line ends at 3... a6. The variation 4... d6
    // lies beyond the cut and is not counted as abandoned; only 2. Ke3 is, which gives 1.
    const QByteArray pgn = "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
                           "1. e4 e5 (1... c5 2. Ke3) 2. Nf3 Nc6 3. Bb5 a6 4. Bxh8 Nf6 (4... d6) 1-0\n";
    const QStringList kept{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"};
    const auto document = importer::parse(QString::fromUtf8(pgn));
    EXPECT_EQ(mainLine(*document), kept);
    EXPECT_EQ(document->tags().result, GameResult::ongoing);
    EXPECT_EQ(importer::lastAbandonedVariationCount(), 1) << "only the variation's move is abandoned";
    // Order matters here: the warning about the main line comes before the one about variations.
    ASSERT_EQ(hooks.warnings.size(), 2);
    EXPECT_TRUE(hooks.warnings[0].startsWith(QStringLiteral(
        "Partie incomplète — un coup impossible dans sa position interrompt la ligne principale")))
        << hooks.warnings[0].toStdString();
    EXPECT_TRUE(hooks.warnings[1].startsWith(QStringLiteral("1 variante(s) abandonnée(s) à la lecture — ")));
    EXPECT_EQ(hooks.diagnosticCopies().size(), 1) << "one copy a game";

    // The recorder that takes over past the node limit cuts the same way.
    importer::BuiltGame capped = importer::buildGame(pgn, 7);
    ASSERT_FALSE(capped.error);
    EXPECT_TRUE(capped.mainLineCut);
    EXPECT_EQ(capped.abandoned, 1);
    EXPECT_EQ(mainLine(*capped.finish()), kept);
}

// Past the builder's node limit the recorder reads the game instead; a main
// line it finds cut reads as a game in part all the same.
TEST_F(PGNGameParser, AGameOverTheNodeLimitCutByAnImpossibleMoveReadsUnfinished) {
    // After four moves both knights are home again, so the cycle can be repeated legally for any
    // length.
    QString knights;
    static const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // With <= the loop writes one move more than the limit, so this variation alone exceeds it
    // before the main line resumes at 1... e5. Only White's moves, the even ones, get a number: i
    // = 0 gives "1. ", i = 2 gives "2. ".
    for (int i = 0; i <= importer::maxNodesPerGame; ++i) {
        if (i % 2 == 0)
            knights += QString::number(i / 2 + 1) + QStringLiteral(". ");
        knights += QString::fromLatin1(cycle[i % 4]) + u' ';
    }
    const QString pgn = QStringLiteral("[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 (") +
                        knights + QStringLiteral(") 1... e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxh8 Nf6 1-0\n");
    const auto document = importer::parse(pgn);
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}));
    EXPECT_EQ(document->tags().result, GameResult::ongoing) << "the 1-0 the cut line never reached";
    ASSERT_FALSE(hooks.warnings.isEmpty());
    EXPECT_TRUE(hooks.warnings[0].startsWith(QStringLiteral(
        "Partie incomplète — un coup impossible dans sa position interrompt la ligne principale")))
        << hooks.warnings[0].toStdString();
}

TEST_F(PGNGameParser, TextsWithoutTagsOrWithLoneCarriageReturnsParse) {
    auto document = importer::parse("1. e4 e5 2. Nf3");
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5", "Nf3"}));
    EXPECT_EQ(document->tags(), GameTags::blank());

    // Two carriage returns in a row must count as the blank line that ends the tags. The comment
    // ahead of 1. e4 goes to the root, and the one after it to e4, though a line end stands
    // between them.
    document = importer::parse("[White \"A\"]\r[Black \"B\"]\r\r{Start} 1. e4\r{Good} e5\r");
    EXPECT_EQ(document->tags().black, "B");
    EXPECT_EQ(document->root()->comment(), "Start");
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5"}));
    EXPECT_EQ(document->root()->children()[0]->comment(), "Good");
}

TEST_F(PGNGameParser, GlyphsBeforeTheFirstMoveAreIgnored) {
    const auto document = importer::parse("[White \"A\"]\n\n$1 $2 1. e4 e5\n");
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5"}));
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

TEST_F(PGNGameParser, RecoveryKeepsTheMainLineAndWarns) {
    struct Case {
        const char* pgn;
        QStringList moves;
        QString warning;
        QString game; // as the warning names it
    };
    // These texts are compared whole with the warnings shown to the user, so a change of wording
    // in the importer has to be made here too.
    const QString partial = QStringLiteral(
        "Partie chargée partiellement — un coup non géré par le parser a interrompu la lecture");
    const QString study =
        QStringLiteral("Étude chargée partiellement — un coup illégal dans une variante a forcé le "
                       "repli sur la ligne principale. Vérifiez le PGN pour récupérer les "
                       "sous-variantes.");
    const QString fen = QStringLiteral("Position de départ illisible — le FEN du PGN est invalide, la partie "
                                       "s'ouvre sur la position initiale");
    const Case cases[] = {
        // A pass cannot be held in the tree: the main line stops before it.
        {"[White \"A\"]\n\n1. e4 {x} e5 (1... c5) 2. Nf3 -- 3. Bc4 *\n",
         {"e4", "e5", "Nf3"},
         partial,
         "A – ?"},
        {"[Event \"S\"]\n[Type \"Study\"]\n\n1. e4 e5 (1... c5 2. Nf3 B@f4) 2. Nf3 *\n",
         {"e4", "e5", "Nf3"},
         study,
         "? – ?"},
        {"[White \"A\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. e4 e5 *\n",
         {"e4", "e5"},
         fen,
         "A – ?"},
        // Castling with zeros is a move like any other.
        {"[White \"A\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. Z0 *\n",
         {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "Nf6"},
         partial,
         "A – ?"},
    };
    for (const Case& c : cases) {
        // The hooks live as long as the test: without this, the second case would find two
        // warnings and fail the count below.
        hooks.warnings.clear();
        const auto document = importer::parse(c.pgn);
        EXPECT_EQ(mainLine(*document), c.moves) << c.pgn;
        ASSERT_EQ(hooks.warnings.size(), 1) << c.pgn;
        // The warning ends with the game's players, where a missing name reads "?": a game with
        // only White set is "A – ?".
        EXPECT_EQ(hooks.warnings[0], c.warning + " (" + c.game + ")");
        EXPECT_FALSE(document->isDirty());
    }
    // The copies are not cleared between cases, so this is the total: one for each of the four
    // recoveries.
    EXPECT_EQ(hooks.diagnosticCopies().size(), 4);
}

TEST_F(PGNGameParser, AGameFromAPositionStartsThere) {
    const auto document = importer::parse("[White \"A\"]\n[Variant \"From Position\"]\n[SetUp \"1\"]\n"
                                          "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 30\"]\n\n30. e4 Kd7 *\n");
    // The FEN must come back unchanged, move number 30 included.
    EXPECT_EQ(document->root()->position().fen(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 30");
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "Kd7"}));
    EXPECT_EQ(document->tags().white, "A");
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

// The reader refuses a game whose variation is still open at its end; what
// the main line holds is kept, and the user is told.
TEST_F(PGNGameParser, AVariationLeftOpenAtTheEndIsReported) {
    const auto document = importer::parse("[White \"A\"]\n\n1. e4 e5 (1... c5 2. Nf3\n");
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5"}));
    EXPECT_EQ(hooks.warnings.size(), 1);
}

TEST_F(PGNGameParser, AnUnreadableFenStartsFromTheInitialPositionWithoutTags) {
    // The moves survive an unreadable FEN but the tags do not: White is given as "A", yet the tags
    // equal the blank set.
    const auto document = importer::parse("[White \"A\"]\n[FEN \"not a fen\"]\n\n1. e4 *\n");
    EXPECT_EQ(document->root()->position(), chess::Position::standard());
    EXPECT_EQ(document->tags(), GameTags::blank());
    EXPECT_EQ(mainLine(*document), QStringList({"e4"}));
}

TEST_F(PGNGameParser, NothingToKeepFailsWithTheLibrarysDescription) {
    // Neither text holds a move, so there is no main line to fall back on and parsing must throw
    // instead of warning. The payload must be a specific reason, not empty and not the generic
    // text.
    for (const char* pgn : {"xyz", "{just a comment"}) {
        try {
            importer::parse(pgn);
            ADD_FAILURE() << "parsed " << pgn;
        } catch (const PGNDocumentImportError& error) {
            EXPECT_EQ(error.kind(), PGNDocumentImportError::Kind::invalidPGN);
            EXPECT_TRUE(error.errorDescription().startsWith("PGN invalide : "));
            EXPECT_NE(error.payload(), "Unknown parsing error");
            EXPECT_FALSE(error.payload().isEmpty());
        }
    }
}

TEST_F(PGNGameParser, AGameIsCappedAtFiftyThousandNodes) {
    const auto document = importer::parse(test::longGame(60000));
    // subtreeSize counts the root too, hence the subtraction. Both figures being 50000 shows that
    // the kept nodes all lie on the main line; the cut itself raises no warning.
    EXPECT_EQ(document->root()->subtreeSize() - 1, 50000);
    EXPECT_EQ(document->mainLine().size(), 50000u);
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

// The builder that follows the text stops at the limit exactly, and so does the
// recorder that takes over past it: neither reads on, so what lies beyond the
// limit, an unclosed comment here, cannot fail the game.
TEST_F(PGNGameParser, TheBuildersStopExactlyAtTheLimit) {
    // The first four moves fill the limit, so 3. Bb5 is the fifth and neither it nor the open
    // comment is reached.
    importer::BuiltGame cut = importer::buildGame("1. e4 e5 2. Nf3 Nc6 3. Bb5 {never closed", 4);
    ASSERT_FALSE(cut.error) << cut.error->toStdString();
    EXPECT_EQ(mainLine(*cut.finish()), QStringList({"e4", "e5", "Nf3", "Nc6"}));
    // The recorder keeps no move deeper than the limit: the moves past it in
    // the first variation would otherwise use up what it records of
    // variations (four times the limit), and 1... c5 would not be kept.
    const QByteArray pgn = "1. e4 (1. d4 d5 2. c4 e6 (2... c6) (2... Nf6) (2... e5) (2... c5) (2... dxc4) "
                           "(2... g6) (2... b6) (2... a6) (2... h6) (2... Nc6)) e5 (1... c5) *";
    // With a limit of 3, up to 4 × 3 = 12 variation moves are recorded. The first variation has
    // 14: d4, d5, c4, then e6 and its ten alternatives at depth 4. Leaving those eleven out
    // records only three, which leaves room for 1... c5.
    importer::BuiltGame built = importer::buildGame(pgn, 3);
    ASSERT_FALSE(built.error);
    const auto document = built.finish();
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5"}));
    ASSERT_EQ(document->root()->children()[0]->children().size(), 2u);
    EXPECT_EQ(san(*document->root()->children()[0]->children()[1]), "c5");
    // The main line takes two of the three nodes and 1... c5 the last, so 1. d4 is left out.
    EXPECT_EQ(document->root()->children().size(), 1u);
}

TEST_F(PGNGameParser, TheCapKeepsTheMainLineFirstThenVariationsFromTheDeepest) {
    const QByteArray pgn = "1. e4 (1. d4 d5) e5 (1... c5 2. Nf3) 2. Nf3 Nc6 3. Bb5 *";
    // The nine moves do not fit in 7 nodes. The main line takes 5, then the variation that
    // branches later, 1... c5 2. Nf3, takes the other 2, and nothing remains for 1. d4 d5,
    // although it comes first in the text.
    importer::BuiltGame built = importer::buildGame(pgn, 7);
    ASSERT_FALSE(built.error);
    const auto document = built.finish();
    EXPECT_EQ(mainLine(*document), QStringList({"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    const MoveNode& root = *document->root();
    ASSERT_EQ(root.children()[0]->children().size(), 2u);
    EXPECT_EQ(line(root.children()[0]->children()[1]), QStringList({"c5", "Nf3"}));
    EXPECT_EQ(root.children().size(), 1u); // 1. d4 did not fit
    EXPECT_EQ(root.subtreeSize() - 1, 7);
}

} // namespace
} // namespace corvane
