/*
 * Runs whole PGN files through the importer and checks the documents, their recorded place in the
 * file, the warnings and the diagnostic copies. A file from which nothing can be kept ends in a
 * thrown error, while losses inside a readable game lead to warnings and copies, which the
 * fixture's hooks collect. A place in the file is the rank of a text segment plus a fingerprint of
 * that segment, and the tests recompute both by splitting the whole text. The last test sends each
 * imported game through the exporter and back and compares the two trees.
 */
#include "PGNTestSupport.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

// Builds count games with events numbered from 1, so the event "Game 2000" belongs to index 1999.
// The blank line after each game keeps it a segment of its own.
QByteArray games(int count, const QByteArray& movetext = "1. e4 e5 *") {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "[Event \"Game " + QByteArray::number(i) + "\"]\n\n" + movetext + "\n\n";
    return text;
}

// Gives the import error, or nothing when the import succeeds. An exception of another type passes
// through and fails the test.
std::optional<PGNDocumentImportError> importError(const QUrl& url) {
    try {
        importer::importFile(url);
    } catch (const PGNDocumentImportError& error) {
        return error;
    }
    return std::nullopt;
}

QStringList samplePgnFiles() {
    QStringList files;
    QDirIterator it(QString::fromStdString(test::testDataPath("pgn")), {"*.pgn"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // The directory iterator promises no order; sorting makes runs repeatable.
    files.sort();
    return files;
}

class PGNFileImport : public ::testing::Test {
  protected:
    test::ImporterHooks hooks;
    test::TempDir dir;
};

TEST_F(PGNFileImport, EverySampleFileImportsOrFailsWithAReadableError) {
    const QStringList files = samplePgnFiles();
    // Guards against a missing or nearly empty sample folder, with which the loop below would pass
    // without testing anything.
    ASSERT_GE(files.size(), 30);
    int documents = 0;
    for (const QString& path : files) {
        try {
            for (const auto& document : importer::importFile(QUrl::fromLocalFile(path))) {
                ++documents;
                EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(path));
                EXPECT_FALSE(document->isDirty());
            }
        } catch (const PGNDocumentImportError& error) {
            EXPECT_EQ(error.kind(), PGNDocumentImportError::Kind::invalidPGN) << path.toStdString();
            EXPECT_TRUE(error.errorDescription().startsWith("PGN invalide : ")) << path.toStdString();
        }
    }
    EXPECT_GT(documents, 60);
}

TEST_F(PGNFileImport, TheLargeSampleCollectionIsCutAtTwoThousandGames) {
    const QString path =
        QString::fromStdString(test::sharedDataPath("pgn/collections/gnuchess-book-1.02-first10000.pgn"));
    ASSERT_TRUE(QFile::exists(path)) << "shared data missing: " << path.toStdString();
    const auto documents = importer::importFile(QUrl::fromLocalFile(path));
    ASSERT_EQ(documents.size(), 2000u);
    // The file is read window by window; the games keep the places a whole-text split gives.
    const QStringList segments = PGNContainer::split(importer::readFileText(path));
    // Checks one game in 97, from 0 to 1940, which is 21 places spread over the 2000 games kept.
    // Index and rank agree only because each of these segments gives a game.
    for (size_t i = 0; i < documents.size(); i += 97)
        EXPECT_EQ(documents[i]->containerOrigin(),
                  PGNContainerOrigin(QUrl::fromLocalFile(path), qint64(i),
                                     PGNContainer::fingerprint(segments[qsizetype(i)])));
    ASSERT_EQ(hooks.warnings.size(), 1);
    EXPECT_EQ(
        hooks.warnings[0],
        QStringLiteral(
            "Fichier tronqué : seules les 2\u202F000 premières parties sur 10\u202F000 ont été importées"));
    // Cutting the file at its maximum is no defect of a game, so no copy is kept.
    EXPECT_TRUE(hooks.diagnosticCopies().isEmpty());
}

TEST_F(PGNFileImport, ReadingByWindowsKeepsTheSegmentsOfTheWholeText) {
    // Games whose comments hold tag-like lines and whose line breaks vary, long
    // enough to cross the reader's window boundaries many times.
    QByteArray text = "\n\n\n";
    for (int i = 0; i < 3000; ++i) {
        // The line break cycles through CRLF, LF and a lone CR. With the periods 3, 7 and 11 used
        // in this loop, each mix of line break, escape line and prose turns up within 231 games.
        const QByteArray breakText = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        text += "[Event \"G" + QByteArray::number(i) + "\"]" + breakText + "[Site \"\xc3\xa9\"]" + breakText +
                breakText;
        text +=
            "1. e4 {a comment" + breakText + "[Event \"not a tag\"]" + breakText + "} e5 ; rest" + breakText;
        if (i % 7 == 0)
            text += "% escape line" + breakText + "[Round \"still the same game\"]" + breakText;
        text += "2. Nf3 *" + breakText + breakText;
        if (i % 11 == 0)
            text += "prose between games" + breakText;
    }
    const QUrl url = test::writeFile(dir, "windows.pgn", text);
    std::vector<std::pair<qint64, QString>> origins;
    // The huge maximum keeps the limit on games out of play, so the whole file is compared.
    importer::importFileEach(url, 1 << 30, [&](std::shared_ptr<GameDocument> document) {
        origins.emplace_back(document->containerOrigin()->rank(), document->containerOrigin()->fingerprint());
    });
    const QString whole = QString::fromUtf8(text);
    const QStringList segments = PGNContainer::split(whole);
    std::vector<std::pair<qint64, QString>> expected;
    // The rank counts segments, including those that give no game, so it is the index into
    // segments, while the position in this list is not.
    for (const auto& game : importer::parseAllIndexed(whole, 1 << 30))
        expected.emplace_back(game.rank, PGNContainer::fingerprint(segments[qsizetype(game.rank)]));
    // Makes sure the text is longer than 196608 bytes, so that it cannot fit into one or two reads
    // of 65536 bytes.
    EXPECT_GT(text.size(), 3 * (1 << 16));
    ASSERT_EQ(origins.size(), expected.size());
    for (size_t i = 0; i < origins.size(); ++i)
        ASSERT_EQ(origins[i], expected[i])
            << "game " << i << ": " << segments[qsizetype(expected[i].first)].toStdString();
}

TEST_F(PGNFileImport, ALongGameFileIsCutAtFiftyThousandNodes) {
    const auto documents =
        importer::importFile(test::writeFile(dir, "long.pgn", test::longGame(60000).toUtf8()));
    ASSERT_EQ(documents.size(), 1u);
    // The root holds no move, so it is taken off before comparing with the limit.
    EXPECT_EQ(documents[0]->root()->subtreeSize() - 1, 50000);
    EXPECT_FALSE(documents[0]->containerOrigin());
}

TEST_F(PGNFileImport, AWindows1252FileKeepsItsAccents) {
    // The bytes fc, 9e and e1 are not valid UTF-8 here. 9e is what tells Windows-1252 from
    // Latin-1: it is ž in the first and a control code in the second. A hex escape swallows all
    // hex digits that follow it, so a letter from a to f right after one would change the byte.
    const auto documents = importer::importFile(
        test::writeFile(dir, "cp1252.pgn", "[White \"M\xfcller\"]\n[Black \"Dvo\x9e\xe1k\"]\n\n1. e4 *\n"));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->tags().white, QStringLiteral("Müller"));
    EXPECT_EQ(documents[0]->tags().black, QStringLiteral("Dvožák"));
}

TEST_F(PGNFileImport, KeepsTheFirstTwoThousandGamesAndWarns) {
    const QByteArray text = games(2500);
    const auto documents = importer::importFile(test::writeFile(dir, "many.pgn", text));
    ASSERT_EQ(documents.size(), 2000u);
    EXPECT_EQ(documents.back()->tags().event, "Game 2000");
    ASSERT_EQ(hooks.warnings.size(), 1);
    // Thousands are grouped with U+202F, the narrow no-break space; an ordinary space in the
    // expected text would not match.
    EXPECT_EQ(
        hooks.warnings[0],
        QStringLiteral(
            "Fichier tronqué : seules les 2\u202F000 premières parties sur 2\u202F500 ont été importées"));
    const QStringList segments = PGNContainer::split(QString::fromUtf8(text));
    EXPECT_EQ(documents[1999]->containerOrigin(),
              PGNContainerOrigin(QUrl::fromLocalFile(dir.filePath("many.pgn")), 1999,
                                 PGNContainer::fingerprint(segments[1999])));
}

TEST_F(PGNFileImport, GamesPastTheMaximumAreNeverParsed) {
    // The second game cannot be read; the fourth, past the maximum, would leave a diagnostic copy if read.
    const QString text = "[Event \"1\"]\n\n1. e4 *\n\n[Event \"2\n\nxyz\n\n[Event \"3\"]\n\n1. d4 *\n\n"
                         "[Event \"4\"]\n\n1. c4 (1. Ke3) *\n\n[Event \"5\"]\n\n1. Nf3 *\n";
    const auto games = importer::parseAllIndexed(text, 3);
    // The maximum counts segments and not readable games: of the first three, the second gives
    // nothing, so two games remain and the fourth is not read in its place.
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[1].document->tags().event, "3");
    EXPECT_TRUE(hooks.diagnosticCopies().isEmpty());
    EXPECT_EQ(hooks.warnings,
              QStringList(QStringLiteral(
                  "Fichier tronqué : seules les 3 premières parties sur 5 ont été importées")));
}

TEST_F(PGNFileImport, RefusesAFileOneByteOverTheLimitWithoutReadingIt) {
    const QUrl url = test::writeFile(dir, "big.pgn", {});
    QFile file(url.toLocalFile());
    // Sets the length alone, without the test having to write the content.
    ASSERT_TRUE(file.resize(importer::maxFileBytes + 1));
    const auto error = importError(url);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), PGNDocumentImportError::Kind::fileTooLarge);
}

TEST_F(PGNFileImport, FailuresOfWholeFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        PGNDocumentImportError::Kind kind;
        QString payload;
    };
    // The blank file holds only line breaks and spaces and is reported as empty. The second file
    // has text in two segments, neither of them readable, so it fails as a whole with the general
    // message.
    const Case cases[] = {
        {"blank.pgn", "\n\n  \n\n", PGNDocumentImportError::Kind::emptyFile, ""},
        // Without a complete tag line and a playable move nothing can be kept of a game.
        {"two-bad.pgn", "xyz\n\n[Event \"b\n\n{open\n", PGNDocumentImportError::Kind::invalidPGN,
         "Aucune partie lisible"},
    };
    for (const Case& c : cases) {
        const auto error = importError(test::writeFile(dir, c.name, c.bytes));
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->payload(), c.payload);
    }
    EXPECT_EQ(importError(QUrl::fromLocalFile(dir.filePath("absent.pgn")))->kind(),
              PGNDocumentImportError::Kind::fileNotFound);

    // One unreadable game alone fails with its own message, not "Aucune partie lisible".
    const auto single = importError(test::writeFile(dir, "one-bad.pgn", "\n[Event \"b\n\nxyz\n"));
    ASSERT_TRUE(single);
    EXPECT_NE(single->payload(), "Aucune partie lisible");
    // Beside a readable game it is skipped without a word.
    const auto documents = importer::importFile(test::writeFile(dir, "mixed.pgn", "xyz\n\n" + games(1)));
    EXPECT_EQ(documents.size(), 1u);
    EXPECT_TRUE(hooks.warnings.isEmpty());
}

TEST_F(PGNFileImport, GamesAreTiedToTheirPlaceInTheFile) {
    const QUrl alone = test::writeFile(dir, "alone.pgn", games(1));
    auto documents = importer::importFile(alone);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->fileURL(), alone);
    EXPECT_FALSE(documents[0]->containerOrigin()); // one segment: saved by rewriting the file

    // The leading blank lines count as a segment with rank 0, so the game gets rank 1 and, with
    // more than one segment in the file, a container origin.
    const QUrl padded = test::writeFile(dir, "padded.pgn", "\n\n" + games(1));
    documents = importer::importFile(padded);
    ASSERT_EQ(documents.size(), 1u);
    ASSERT_TRUE(documents[0]->containerOrigin());
    EXPECT_EQ(documents[0]->containerOrigin()->rank(), 1);

    // The prose takes rank 0 and moves both games up by one.
    const auto indexed = importer::parseAllIndexed("Some prose first.\n\n" + games(2), 10);
    ASSERT_EQ(indexed.size(), 2u);
    EXPECT_EQ(indexed[0].rank, 1);
    EXPECT_EQ(indexed[1].rank, 2);
}

TEST_F(PGNFileImport, AbandonedMovesOfAFileGiveOneWarningAndCopies) {
    // Game A loses two variations and game C one, as neither king, queen nor bishop can make the
    // move given; game B loses none. That makes 3 abandoned variations but 2 copies, one for each
    // game affected.
    QByteArray text = "[White \"A\"]\n\n1. e4 e5 (1... Ke3) (1... Qa1) 2. Nf3 *\n\n";
    text += "[White \"B\"]\n\n1. d4 *\n\n";
    text += "[White \"C\"]\n\n1. c4 (1. Bb5) *\n\n";
    const auto documents = importer::importFile(test::writeFile(dir, "abandoned.pgn", text));
    EXPECT_EQ(documents.size(), 3u);
    ASSERT_EQ(hooks.warnings.size(), 1);
    EXPECT_TRUE(hooks.warnings[0].startsWith(
        QStringLiteral("3 variante(s) abandonnée(s) à la lecture de ce fichier")));
    EXPECT_EQ(hooks.diagnosticCopies().size(), 2);
    // The import runs as a batch and has to close it before it returns.
    EXPECT_FALSE(importer::batchMode());

    // Read directly, each game warns on its own.
    hooks.warnings.clear();
    // Without a batch around it the same text gives one warning for A and one for C.
    importer::parseAll(QString::fromUtf8(text), 10);
    EXPECT_EQ(hooks.warnings.size(), 2);
}

// A game whose main line stops short, at the end of the text or at a move that
// cannot be played, is read in part once, whatever else it lost: its moves are
// kept, its result is not, and only its variations count as abandoned.
TEST_F(PGNFileImport, ACutGameIsCopiedAndCountedOnce) {
    struct Case {
        const char* name;
        QByteArray text;
        int plies;
        int64_t abandoned;
        const char* warning;
    };
    const char* const endOfText = "Partie incomplète — le texte s'arrête avant le résultat";
    const char* const impossibleMove =
        "Partie incomplète — un coup impossible dans sa position interrompt la "
        "ligne principale";
    // The plies count what stands before the break. In the last two cases 1. e4 e5 2. Nf3 Nc6 3.
    // Bb5 a6 makes 6, and the bishop on b5 cannot take on h8; the legal-looking Nf6 after it is
    // dropped as well.
    const Case cases[] = {
        {"cut", "[White \"A\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3\n", 3, 0, endOfText},
        {"cut, with a variation the reader abandons", "[White \"B\"]\n\n1. e4 e5 (1... Ke3) 2. Nf3\n", 3, 1,
         endOfText},
        {"an impossible main-line move",
         "[White \"C\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxh8 Nf6 1-0\n", 6, 0,
         impossibleMove},
        {"an impossible main-line move, with a variation the reader abandons",
         "[White \"D\"]\n[Result \"1-0\"]\n\n1. e4 e5 (1... Ke3) 2. Nf3 Nc6 3. Bb5 a6 4. Bxh8 Nf6 1-0\n", 6,
         1, impossibleMove},
    };
    // The copies of earlier cases stay in the folder, so the expected number grows by one with
    // each case, even where a game lost both a variation and the end of its main line.
    qsizetype copies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.warnings.clear();
        importer::FileCounts counts;
        // Stays at -1 if the callback is not called, which no expected ply count equals.
        int64_t moves = -1;
        std::optional<GameResult> result;
        importer::importFileEach(
            test::writeFile(dir, QString::fromUtf8(c.name) + ".pgn", c.text), 10,
            [&](std::shared_ptr<GameDocument> document) {
                moves = int64_t(document->mainLine().size());
                result = document->tags().result;
            },
            &counts);
        EXPECT_EQ(moves, c.plies);
        // Holds for the games whose tag says 1-0 too: a game that was not read to its end must not
        // claim a result.
        EXPECT_EQ(result, GameResult::ongoing);
        EXPECT_EQ(counts.partial, 1);
        EXPECT_EQ(hooks.diagnosticCopies().size(), ++copies);
        // The total can still be read here, because it is kept after the batch until the next one
        // begins.
        EXPECT_EQ(importer::batchAbandonedTotal(), c.abandoned);
        // The merged warning about variations comes first and the one about the incomplete game
        // last.
        ASSERT_EQ(hooks.warnings.size(), c.abandoned ? 2 : 1);
        EXPECT_TRUE(hooks.warnings.last().startsWith(QString::fromUtf8(c.warning)))
            << hooks.warnings.last().toStdString();
        if (c.abandoned) {
            EXPECT_TRUE(hooks.warnings.first().startsWith(
                QStringLiteral("1 variante(s) abandonnée(s) à la lecture de ce fichier")));
        }
    }
}

TEST_F(PGNFileImport, ImportsOnSeveralThreadsKeepTheirOwnCounts) {
    // Each file has 2 games with abandoned moves; each thread's import must merge only its own.
    auto file = [&](const QString& name, int abandonedPerGame) {
        QByteArray text;
        for (int game = 0; game < 40; ++game) {
            text += "[White \"" + name.toUtf8() + "\"]\n\n1. e4 e5";
            if (game < 2)
                for (int i = 0; i < abandonedPerGame; ++i)
                    text += " (1... Ke3)";
            text += " 2. Nf3 *\n\n";
        }
        return test::writeFile(dir, name + ".pgn", text);
    };
    const QUrl one = file("one", 1);
    const QUrl three = file("three", 3);
    std::vector<std::thread> threads;
    for (int round = 0; round < 4; ++round)
        for (const QUrl& url : {one, three})
            threads.emplace_back([url] { EXPECT_EQ(importer::importFile(url).size(), 40u); });
    for (std::thread& thread : threads)
        thread.join();
    QStringList totals;
    // The first word of a warning is its number of variations.
    for (const QString& warning : hooks.warnings)
        totals.append(warning.section(' ', 0, 0));
    // Threads finish in no fixed order, so the totals are sorted before they are compared.
    totals.sort();
    EXPECT_EQ(totals, QStringList({"2", "2", "2", "2", "6", "6", "6", "6"}));
}

TEST_F(PGNFileImport, APartialReadWarnsAndKeepsACopy) {
    // "--" is not a move the reader plays, so the main line stops after 2. Nf3 with three moves
    // and 3. Bc4 is lost with it.
    const auto documents = importer::importFile(
        test::writeFile(dir, "partial.pgn", "[White \"Partial\"]\n\n1. e4 e5 2. Nf3 -- 3. Bc4 *\n"));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->mainLine().size(), 3u);
    ASSERT_EQ(hooks.warnings.size(), 1);
    EXPECT_TRUE(hooks.warnings[0].startsWith(QStringLiteral("Partie chargée partiellement")));
    ASSERT_EQ(hooks.diagnosticCopies().size(), 1);
    // The label "Partial vs ?" has its spaces and its question mark replaced, which gives the two
    // underscores at the end.
    EXPECT_TRUE(hooks.diagnosticCopies()[0].endsWith("-Partial_vs__.pgn"));
}

// Compares what the PGN text carries of two trees, walking both side by side.
void expectSameTree(const MoveNode& a, const MoveNode& b, const std::string& where) {
    // The exporter turns braces into parentheses, so both sides are brought to that form. A
    // missing comment and an empty one count as equal.
    auto normalized = [](const std::optional<QString>& text) {
        if (!text)
            return QString();
        QString copy = *text;
        return copy.replace('{', '(').replace('}', ')');
    };
    // Compares marks by their PGN text, because their ids are not part of what the file stores.
    auto tokens = [](const auto& marks) {
        QStringList list;
        for (const auto& mark : marks)
            list.append(mark.pgnToken());
        return list;
    };
    // Brings clocks to the precision of the file: 59.96 becomes 600 tenths and a negative value 0.
    // The -1 for a missing clock cannot collide with a real one.
    auto tenths = [](const std::optional<double>& clock) {
        return clock ? std::llround(std::max(0.0, *clock) * 10) : -1LL;
    };
    // An explicit stack in place of recursion, so that deep games do not use up the call stack.
    std::vector<std::pair<const MoveNode*, const MoveNode*>> stack{{&a, &b}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // Must stop this function on a mismatch, since the loop below indexes both lists by the
        // length of the first.
        ASSERT_EQ(x->children().size(), y->children().size()) << where;
        EXPECT_EQ(x->move(), y->move()) << where;
        EXPECT_EQ(normalized(x->comment()), normalized(y->comment())) << where;
        EXPECT_EQ(tokens(x->arrows()), tokens(y->arrows())) << where;
        EXPECT_EQ(tokens(x->circles()), tokens(y->circles())) << where;
        // The exporter writes no glyph, clock or name for the root, so these could not survive
        // there.
        if (!x->isRoot()) {
            EXPECT_EQ(x->nag(), y->nag()) << where;
            EXPECT_EQ(tenths(x->clockSecondsRemaining()), tenths(y->clockSecondsRemaining())) << where;
            // Only the original's brackets are replaced; the name read back already has
            // parentheses.
            EXPECT_EQ(x->name().value_or("").replace('[', '(').replace(']', ')'), y->name().value_or(""))
                << where;
        }
        for (size_t i = 0; i < x->children().size(); ++i)
            stack.emplace_back(x->children()[i].get(), y->children()[i].get());
    }
}

TEST_F(PGNFileImport, ExportThenParseKeepsEverySampleGame) {
    int compared = 0;
    QStringList files = samplePgnFiles();
    // A game of our own carries what the samples lack: clocks, branch names, marks on every kind of node.
    files.append(
        test::writeFile(
            dir, "marked.pgn",
            "[Event \"Marked\"]\n\n{Start [%csl Gd4] [%cal Ra1a8]} 1. e4 {[%clk 1:02:03.5] good [%bname "
            "Open [games]]} e5 $2 (1... c5 {[%cal Ye7e5,Bd7d5] Sicilian} 2. Nf3 $5 {[%clk 0:00:59.96]}) "
            "2. Nf3 {[%csl Rf3]} *\n")
            .toLocalFile());
    for (const QString& path : files) {
        std::vector<std::shared_ptr<GameDocument>> documents;
        try {
            documents = importer::importFile(QUrl::fromLocalFile(path));
        } catch (const PGNDocumentImportError&) {
            // Samples that cannot be read at all are left to the first test.
            continue;
        }
        for (const auto& original : documents) {
            const QString text = PGNExporter::exportGame(*original);
            const auto reread = importer::parse(text);
            const std::string where = path.toStdString() + "\n" + text.left(400).toStdString();
            EXPECT_EQ(reread->tags(), original->tags()) << where;
            // Games that start from a FEN must come back with the same starting position, which
            // the comparison of moves alone would not prove.
            EXPECT_EQ(reread->root()->position(), original->root()->position()) << where;
            expectSameTree(*original->root(), *reread->root(), where);
            ++compared;
        }
    }
    // Makes sure that enough games were really compared, since unreadable files are skipped
    // silently.
    EXPECT_GT(compared, 60);
}

} // namespace
} // namespace corvane
