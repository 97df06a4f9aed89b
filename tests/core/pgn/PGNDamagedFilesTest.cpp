/*
 * Checks that damaged or unusual PGN files still give the games they hold, with warnings that say
 * what was lost and where. Each test writes a file to a temporary folder, imports it, and compares
 * the documents and the collected warnings with what is expected. The table test also exports each
 * game, parses that text and exports again, to show that nothing changes on the way. Importing a
 * file adds its name and game numbers to the warnings, while parsing a single text names the
 * players alone.
 */
#include "PGNTestSupport.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include "chess/San.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

// Each move is written in standard notation from the position before it, which the parent node
// holds. A node without a move is skipped, so the parent is read only where there is a move.
QStringList mainLine(const GameDocument& document) {
    QStringList moves;
    for (const MoveNode::Ptr& node : document.mainLine())
        if (node->move())
            moves.append(QString::fromStdString(chess::toSan(node->parent()->position(), *node->move())));
    return moves;
}

// What one imported game should look like. An empty white name stands for the "?" that the
// importer gives when the tag is absent, and moves are in the exporter's standard form, so "0-0"
// in a file is expected as "O-O".
struct Game {
    QString white;
    QStringList moves;
    GameResult result = GameResult::ongoing;
    int64_t nodes = -1; // every move, variations included; -1: the main line's
    QString comment{};  // of the main line's move at commentAt, when given
    QString start{};    // the starting FEN, when not the standard one
    int commentAt = 0;
    QString black{}; // checked when given
};

// Games are listed in file order, and the number of warnings is exact: a case with zero also
// proves that the reader stayed silent.
struct File {
    const char* name;
    const char* text;
    std::vector<Game> games;
    int warnings;
};

// The hooks collect the importer's warnings and the directory holds the files written by a test.
// Both are built anew for each test.
class PGNDamagedFiles : public ::testing::Test {
  protected:
    test::ImporterHooks hooks;
    test::TempDir dir;
};

// Files users really have, damaged or unusual: each gives the games a reader
// of the file expects, and export then import keeps every one of them whole.
TEST_F(PGNDamagedFiles, EachFileGivesTheGamesItHolds) {
    // The node counts include variations: the bare 1/2 case has four main moves plus c5 and Nf3,
    // making 6, and the castling case has twelve plus gxf6, making 13. There, commentAt 4 is the
    // fifth move, exf6, counted from zero. In the case with three warnings, the Date, Round and
    // Site lines are each malformed, yet both games keep their players.
    const File files[] = {
        {"tags without moves, then more tags",
         "[White \"A\"]\n[Black \"B\"]\n\n[White \"C\"]\n[Black \"D\"]\n",
         {{"A", {}}, {"C", {}}},
         0},
        {"a set-up game without moves does not lend its position",
         "[Event \"E1\"]\n[White \"B\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n"
         "[Event \"E2\"]\n[White \"C\"]\n\n1. e4 e5 *\n",
         {{"B", {}, GameResult::ongoing, -1, {}, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"}, {"C", {"e4", "e5"}}},
         0},
        {"tags and moves on one line",
         "[White \"A\"] 1. e4 e5 *\n\n[White \"B\"]\n\n1. d4 d5 *\n",
         {{"A", {"e4", "e5"}}, {"B", {"d4", "d5"}}},
         0},
        {"a move in another language stops the game there",
         "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Sf3 Nc6 *\n",
         {{"A", {"e4", "e5"}}},
         1},
        {"nothing is played from a comment", "; e4\n1. d4 Sf6 *\n", {{"", {"d4"}}}, 1},
        {"nothing is played from a tag value",
         "[Event \"X\n[Opening \"Nc3 line\"]\n\n1. Sf3 *\n",
         {{"", {}}},
         2},
        {"a malformed tag line loses only itself",
         "[Event \"X \\\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n",
         {{"A", {"e4", "e5"}, GameResult::whiteWins}},
         1},
        {"a bare 1/2 keeps comments and variations",
         "[Result \"1/2\"]\n\n1. e4 {best by test} e5 (1... c5 2. Nf3) 2. Nf3 Nc6 1/2\n",
         {{"", {"e4", "e5", "Nf3", "Nc6"}, GameResult::draw, 6, "best by test"}},
         0},
        {"ep, a stray brace and castling with zeros",
         "[White \"A\"]\n\n1. e4 d5 2. e5 f5 3. exf6 ep {ok} } Nxf6 (3... gxf6) 4. Nf3 e6 5. Be2 Be7 6. 0-0 "
         "0-0 "
         "0-1\n",
         {{"A",
           {"e4", "d5", "e5", "f5", "exf6", "Nxf6", "Nf3", "e6", "Be2", "Be7", "O-O", "O-O"},
           GameResult::blackWins,
           13,
           "ok",
           {},
           4}},
         0},
        {"games without tags end at their result",
         "1. e4 e5 *\n1. d4 d5 1-0\n",
         {{"", {"e4", "e5"}}, {"", {"d4", "d5"}, GameResult::whiteWins}},
         0},
        {"malformed tag lines inside tag blocks are skipped alone",
         "[Event \"E\"]\n[Date 1924.03.16]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n\n"
         "[Round]\n[White \"C\"]\n[Site \"x]\n[Black \"D\"]\n\n1. d4 *\n",
         {{"A", {"e4", "e5"}, GameResult::ongoing, -1, {}, {}, 0, "B"},
          {"C", {"d4"}, GameResult::ongoing, -1, {}, {}, 0, "D"}},
         3},
        {"a game of tags only ends at a blank line, whatever tag comes next",
         "[White \"A\"]\n[Black \"B\"]\n\n[Event \"E\"]\n[White \"C\"]\n\n1. e4 e5 *\n\n"
         "[Round \"2\"]\n[White \"D\"]\n",
         {{"A", {}, GameResult::ongoing, -1, {}, {}, 0, "B"},
          {"C", {"e4", "e5"}, GameResult::ongoing, -1, {}, {}, 0, "?"},
          {"D", {}}},
         0},
        {"one game's tags split by a blank line stay one game",
         "[Event \"E\"]\n\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 *\n",
         {{"A", {"e4"}, GameResult::ongoing, -1, {}, {}, 0, "B"}},
         0},
        {"marks glued to moves",
         "[White \"A\"]\n\n1. e4 d5 2. e5 f5 3. exf6ep Nxf6 4. Nf3\xE2\x80\xBC g6 5. g3-+ Bg7 6. Bg2+= "
         "O-O 7. c4 a6 8. c5 b5 9. cxb6e.p. Bb7 *\n",
         {{"A",
           {"e4", "d5", "e5", "f5", "exf6", "Nxf6", "Nf3", "g6", "g3", "Bg7", "Bg2", "O-O", "c4", "a6", "c5",
            "b5", "cxb6", "Bb7"}}},
         0},
        {"an only-move box glued to a move",
         "[White \"A\"]\n\n1. e4 e5 2. Nf3\xE2\x96\xA1 Nc6 3. Bc4 Nf6 *\n",
         {{"A", {"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"}}},
         0},
        {"a decisive mark written with the minus sign",
         "[White \"A\"]\n\n1. e4 e5 2. Nf3+\xE2\x88\x92 Nc6 3. Bc4 Nf6 4. Qe2\xE2\x88\x92+ *\n",
         {{"A", {"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6", "Qe2"}}},
         0},
    };
    int number = 0;
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        // The cases share one set of hooks, so messages of the previous file would otherwise be
        // counted again.
        hooks.warnings.clear();
        const QUrl url = test::writeFile(dir, QString::number(++number) + ".pgn", QByteArray(file.text));
        const auto documents = importer::importFile(url);
        // The loop below uses one index for both lists, so unequal sizes must stop the test here.
        ASSERT_EQ(documents.size(), file.games.size());
        EXPECT_EQ(hooks.warnings.size(), file.warnings) << hooks.warnings.join('\n').toStdString();
        for (size_t i = 0; i < documents.size(); ++i) {
            const GameDocument& document = *documents[i];
            const Game& expected = file.games[i];
            EXPECT_EQ(document.tags().white, expected.white.isEmpty() ? "?" : expected.white) << i;
            EXPECT_EQ(mainLine(document), expected.moves) << i;
            if (!expected.black.isEmpty()) {
                EXPECT_EQ(document.tags().black, expected.black) << i;
            }
            EXPECT_EQ(document.tags().result, expected.result) << i;
            // The subtree size counts the root, which is no move, hence the minus one. A negative
            // expectation means that the game has no variations and the main line is the whole
            // tree.
            EXPECT_EQ(document.root()->subtreeSize() - 1,
                      expected.nodes < 0 ? expected.moves.size() : expected.nodes)
                << i;
            if (!expected.comment.isEmpty()) {
                EXPECT_EQ(document.mainLine().at(size_t(expected.commentAt))->comment(), expected.comment)
                    << i;
            }
            // A set-up game must start from its own FEN, and the game after it from the standard
            // position, so a start position can't leak from one game to the next.
            EXPECT_EQ(document.root()->position().fen(), expected.start.isEmpty()
                                                             ? chess::Position::standard().fen()
                                                             : expected.start.toStdString())
                << i;

            // Export then import keeps everything: the text comes back the same.
            const QString text = PGNExporter::exportGame(document);
            const auto again = importer::parse(text);
            // Comparing the two exports covers moves, comments and variations at once; the tags
            // are compared on their own just after.
            EXPECT_EQ(PGNExporter::exportGame(*again), text) << i;
            EXPECT_EQ(again->tags(), document.tags()) << i;
        }
    }
}

// Every warning names its game; a file's identical warnings come once, with their games.
TEST_F(PGNDamagedFiles, WarningsNameTheirGamesAndAreGroupedPerFile) {
    QByteArray text;
    // Seven games stop at the same foreign move, and the eighth has a broken Event line instead.
    // Eight faults therefore give two messages.
    for (int i = 1; i <= 7; ++i)
        text +=
            QByteArray("[White \"W") + QByteArray::number(i) + "\"]\n[Black \"B\"]\n\n1. e4 e5 2. Sf3 *\n\n";
    text += "[Event \"X \\\"]\n[White \"Z\"]\n\n1. d4 *\n";
    const auto documents = importer::importFile(test::writeFile(dir, "many.pgn", text));
    ASSERT_EQ(documents.size(), 8u);
    ASSERT_EQ(hooks.warnings.size(), 2) << hooks.warnings.join('\n').toStdString();
    // The message counts all seven games but names the first five, then puts an ellipsis, so a
    // large file does not produce an endless warning.
    EXPECT_EQ(
        hooks.warnings[0],
        "Partie chargée partiellement — un coup non géré par le parser a interrompu la lecture — 7 parties : "
        "partie 1, W1 – B ; partie 2, W2 – B ; partie 3, W3 – B ; partie 4, W4 – B ; partie 5, W5 – B ; … — "
        "fichier « many.pgn »");
    // The eighth game has no Black tag, so the missing player appears as "?". The broken line is
    // quoted as it stands in the file.
    EXPECT_EQ(hooks.warnings[1],
              "Balise illisible ignorée : « [Event \"X \\\"] » (partie 8, Z – ?) — fichier « many.pgn »");

    // A game read alone is named by its players.
    hooks.warnings.clear();
    importer::parse("[White \"A\"]\n[Black \"B\"]\n\n1. e4 Sf6 *\n");
    EXPECT_EQ(
        hooks.warnings,
        QStringList("Partie chargée partiellement — un coup non géré par le parser a interrompu la lecture "
                    "(A – B)"));
}

// A file cut inside a game, with or without bytes after the cut: the cut game
// keeps the moves read with no result, the file's one warning names the file,
// and the others read as they do from a clean file.
TEST_F(PGNDamagedFiles, AFileCutInsideAGameSaysSoAndKeepsWhatWasRead) {
    const QByteArray whole = "[Event \"E\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
                             "1. e4 {open} e5 (1... c5) 2. Nf3 Nc6 1-0\n\n"
                             "[Event \"E\"]\n[White \"C\"]\n[Black \"D\"]\n[Result \"0-1\"]\n\n"
                             "1. d4 d5 2. c4 e6 0-1\n\n";
    // The text stops after a lone "b", which is no move yet. What follows decides: "5 " completes
    // it to b5, while a line of junk leaves it unreadable and the game ends at Re1.
    const QByteArray cutGame = "[Event \"E\"]\n[White \"F\"]\n[Black \"G\"]\n[Result \"1-0\"]\n\n"
                               "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b";
    // The two whole games are imported from an undamaged file first, to serve as the reference for
    // the same games ahead of the cut one.
    const auto clean = importer::importFile(test::writeFile(dir, "clean.pgn", whole));
    ASSERT_EQ(clean.size(), 2u);
    const struct {
        const char* name;
        QByteArray tail;
        QStringList moves;
    } cuts[] = {
        {"junk after the cut",
         "\nLorem ipsum dolor sit amet\n%% 0x1F 0x2E\n",
         {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1"}},
        {"nothing after the cut",
         "5 ",
         {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5"}},
    };
    int number = 0;
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        hooks.warnings.clear();
        const QDir copies(QDir(hooks.base.path()).filePath("diag-pgn"));
        // Copies left by the previous round are deleted, so the count of one below belongs to this
        // import alone.
        for (const QString& copy : hooks.diagnosticCopies())
            QFile::remove(copies.filePath(copy));
        const QString name = QString("cut%1.pgn").arg(++number);
        const auto documents = importer::importFile(test::writeFile(dir, name, whole + cutGame + cut.tail));
        ASSERT_EQ(documents.size(), 3u);
        ASSERT_EQ(hooks.warnings.size(), 1) << hooks.warnings.join('\n').toStdString();
        // The file name closes the message, and the cut game is named by its rank from one and its
        // players.
        EXPECT_TRUE(hooks.warnings[0].endsWith("fichier « " + name + " »"))
            << hooks.warnings[0].toStdString();
        EXPECT_TRUE(hooks.warnings[0].contains("partie 3, F – G")) << hooks.warnings[0].toStdString();
        EXPECT_EQ(hooks.diagnosticCopies().size(), 1);
        EXPECT_EQ(mainLine(*documents[2]), cut.moves);
        // The Result tag claims 1-0, but the moves never reached a result, so the game counts as
        // ongoing.
        EXPECT_EQ(documents[2]->tags().result, GameResult::ongoing);
        // Comparing exports shows that a cut at the end does not alter the games before it,
        // including the one with a comment and a variation.
        for (size_t i = 0; i < clean.size(); ++i)
            EXPECT_EQ(PGNExporter::exportGame(*documents[i]), PGNExporter::exportGame(*clean[i])) << i;
    }

    // A game given alone, as pasted, may stop anywhere without a word.
    hooks.warnings.clear();
    // Parsing a text on its own accepts a missing result without a warning, unlike the file import
    // above, because pasted moves often stop in mid-game.
    EXPECT_EQ(mainLine(*importer::parse("[White \"A\"]\n\n1. e4 e5 2. Nf3")),
              (QStringList{"e4", "e5", "Nf3"}));
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

} // namespace
} // namespace corvane
