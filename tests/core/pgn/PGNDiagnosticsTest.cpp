/*
 * Exercises how the importer reports variations it had to abandon and how it keeps copies of the
 * affected PGN text. The fixture tests set the abandoned count by hand, call the reporting
 * functions, then look at the recorded warnings and at the folder of copies. Between beginBatch
 * and endBatch the warnings are held back and merged into one, while the copies are written at
 * once. The hooks and the count live outside the fixture, so it has to clear them after each test.
 * The plain tests cover error texts, tag lookup, game labels and file name cleaning.
 */
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/FileNameSanitizer.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

// Installs a base folder and a recording warning handler for one test.
class Diagnostics : public ::testing::Test {
  protected:
    void SetUp() override {
        importer::diagnosticsBaseDirectory().install([path = base.path()] { return path; });
        // The handler writes into this fixture through a captured pointer, so it must be removed
        // before the fixture is destroyed; TearDown does that.
        importer::warningHandler().install([this](const QString& message, const QString& symbol) {
            warnings.append(message);
            symbols.append(symbol);
        });
        importer::setLastAbandonedVariationCount(0);
    }
    void TearDown() override {
        importer::diagnosticsBaseDirectory().reset();
        importer::warningHandler().reset();
        importer::setLastAbandonedVariationCount(0);
    }
    // QDir matches name filters without regard to case unless told otherwise, so a file such as
    // oldest.PGN is counted here too.
    QStringList copies() const {
        return QDir(folder()).entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name);
    }
    QString folder() const { return QDir(base.path()).filePath(QStringLiteral("diag-pgn")); }

    test::TempDir base;
    QStringList warnings;
    QStringList symbols;
};

TEST(PGNDocumentImportError, DescriptionsAreTheUserTexts) {
    EXPECT_EQ(PGNDocumentImportError::invalidPGN("Aucune partie lisible").errorDescription(),
              "PGN invalide : Aucune partie lisible");
    EXPECT_EQ(PGNDocumentImportError::fileTooLarge("104,9 Mo").errorDescription(),
              QStringLiteral("Fichier PGN trop volumineux (104,9 Mo) — limite 100 Mo"));
    EXPECT_EQ(PGNDocumentImportError::fileNotFound().errorDescription(), "Fichier PGN introuvable");
    EXPECT_EQ(PGNDocumentImportError::emptyFile().errorDescription(), "Fichier PGN vide");
}

TEST(PGNDiagnostics, TagValueReadsTheFirstCompleteTagLine) {
    // The Black line has a bare quote inside its value and the WhiteElo line lacks its closing
    // bracket, so neither is a complete tag line. The White line shows that outer spaces and a run
    // of spaces before the value are accepted.
    const QString pgn = "[Event \"Open \\\"A\\\"\"]\n  [White   \"Kasparov\"]  \n[Black \"Deep\"Blue\"]\n"
                        "[WhiteElo \"2800\"\n[Site \"x\"]\n[Site \"y\"]\n";
    EXPECT_EQ(importer::tagValue("White", pgn), "Kasparov");
    EXPECT_EQ(importer::tagValue("Site", pgn), "x");
    EXPECT_FALSE(importer::tagValue("Event", pgn)); // an escaped quote ends the value early
    EXPECT_FALSE(importer::tagValue("Black", pgn));
    EXPECT_FALSE(importer::tagValue("WhiteElo", pgn));
    // Tag names are compared with their case.
    EXPECT_FALSE(importer::tagValue("white", pgn));
}

TEST(PGNDiagnostics, LabelNamesTheGame) {
    struct Case {
        const char* pgn;
        QString label;
    };
    // Study and chapter names come before the event, and the event before the players. An empty
    // study name or an event of "?" counts as absent, so "[Event \"?\"]" with players A and B
    // gives "A vs B". A missing player is shown as "?".
    const Case cases[] = {
        {"[StudyName \"Najdorf\"]\n[ChapterName \"6.Bg5\"]\n[Event \"E\"]\n\n1. e4",
         QStringLiteral("Najdorf · 6.Bg5")},
        {"[StudyName \"\"]\n[Event \"Open\"]\n", ""},
        {"[ChapterName \"Ch\"]\n[Event \"Open\"]\n", "Ch"},
        {"[Event \"Open\"]\n[White \"A\"]\n", "Open"},
        {"[Event \"?\"]\n[White \"A\"]\n[Black \"B\"]\n", "A vs B"},
        {"[Event \"\"]\n[Black \"B\"]\n", "? vs B"},
        {"1. e4 e5", "? vs ?"},
        // Tags after the first blank line are not the game's.
        {"[White \"A\"]\n\n[Event \"Later\"]\n", "A vs ?"},
        {"\n\n[Event \"After blank start\"]\n", "After blank start"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importer::diagnosticLabel(QString::fromUtf8(c.pgn)), c.label) << c.pgn;
}

TEST(PGNDiagnostics, SanitizingKeepsSafeCharactersOnly) {
    struct Case {
        QString text;
        int max;
        QString expected;
    };
    // Each character outside the allowed set becomes one underscore, counted as the user sees
    // characters: the thumb with its skin tone is two code points but gives a single underscore.
    // Empty text takes the fallback "pgn", and the maximum of 3 cuts "abcdef" to "abc".
    const Case cases[] = {
        {QStringLiteral("éà ù"), 60, "____"},
        {QStringLiteral("e\u0301t\u00e9"), 60, "_t_"}, // a decomposed é is one character
        {QStringLiteral("? vs ?"), 60, "__vs__"},
        {QStringLiteral("a/b..c-d_e"), 60, "a_b..c-d_e"},
        {QStringLiteral("♔👍🏽x"), 60, "__x"},
        {"", 60, "pgn"},
        {"abcdef", 3, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeFileName(c.text, "pgn", FileNameCharacters::portable, c.max), c.expected)
            << c.text.toStdString();
}

TEST_F(Diagnostics, CopyIsNamedByTimeAndLabelAndCutAt256KiB) {
    QString text(299999, QLatin1Char('a'));
    // The 262143 letters before it take one byte each, so this character fills bytes 262143 and
    // 262144, counted from zero. A cut after 262144 bytes keeps only its first byte, and the size
    // expected below shows that the limit counts bytes.
    text[262143] = QChar(0x00E9); // a two-byte character across the cut
    importer::writeDiagnosticCopy(text, QStringLiteral("Open 2024/1"));
    const QStringList names = copies();
    ASSERT_EQ(names.size(), 1);
    // The time uses hyphens where a clock would have colons, and the space and the slash of the
    // label both turn into underscores.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ-Open_2024_1\\.pgn$")
                    .match(names.first())
                    .hasMatch())
        << names.first().toStdString();
    QFile file(QDir(folder()).filePath(names.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), 262144);
    EXPECT_EQ(bytes.left(10), "aaaaaaaaaa");
}

// With equal labels and equal seconds the two names would clash, and the second copy would replace
// the first. If the second changes between the calls the names differ anyway, so the test does not
// depend on timing.
TEST_F(Diagnostics, TwoCopiesOfOneGameInTheSameSecondAreBothKept) {
    importer::writeDiagnosticCopy("1. e4", "same");
    importer::writeDiagnosticCopy("1. d4", "same");
    EXPECT_EQ(copies().size(), 2);
}

TEST_F(Diagnostics, PruningKeepsTheFortyNewestCopies) {
    QDir().mkpath(folder());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto make = [&](const QString& name, int ageSeconds) {
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The data must reach the file before its time is set, since a later flush on closing
        // would move the modification time back to now.
        file.flush();
        file.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    // The ages run from 100 to 139 seconds, so copy39 is the oldest of this series.
    for (int i = 0; i < 40; ++i)
        make(QString("copy%1.pgn").arg(i), 100 + i);
    make("oldest.PGN", 10000);
    // This file and the .pgnx one are older than the copies, yet must stay because pruning looks
    // only at PGN files.
    make("notes.txt", 20000);
    make("older.pgnx", 20000);
    // The new copy makes 42 with the upper-case one: the two oldest go.
    importer::writeDiagnosticCopy("1. e4", "new");
    const QStringList all = QDir(folder()).entryList(QDir::Files);
    // 40 copies plus the two files that are not PGN.
    EXPECT_EQ(all.size(), 42);
    EXPECT_FALSE(all.contains("oldest.PGN"));
    EXPECT_FALSE(all.contains("copy39.pgn"));
    EXPECT_TRUE(all.contains("copy38.pgn"));
    EXPECT_TRUE(all.contains("notes.txt"));
    EXPECT_TRUE(all.contains("older.pgnx"));

    // At launch the check prunes a folder that grew by other means.
    make("extra1.pgn", 50000);
    // With these two the folder holds 42 copies again, and both are older than the rest, so both
    // go.
    make("extra2.pgn", 60000);
    importer::checkDiagnosticsFolder();
    EXPECT_EQ(copies().size(), 40);
    EXPECT_FALSE(QDir(folder()).exists("extra2.pgn"));
}

TEST_F(Diagnostics, WithoutBaseFolderNothingIsWrittenButTheWarningComes) {
    // Takes away the folder that SetUp installed, leaving the warning handler in place.
    importer::diagnosticsBaseDirectory().reset();
    importer::setLastAbandonedVariationCount(2);
    importer::reportAbandonedVariations("[White \"A\"]\n\n1. e4");
    importer::checkDiagnosticsFolder();
    EXPECT_FALSE(QDir(folder()).exists());
    // The warning writes the players as "A – ?", whereas diagnosticLabel gives "A vs ?" for the
    // same tags.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(
        warnings.first(),
        QStringLiteral("2 variante(s) abandonnée(s) à la lecture — un coup impossible dans sa position. "
                       "Le PGN est copié dans le dossier de diagnostic. (A – ?)"));
    EXPECT_EQ(symbols.first(), "exclamationmark.triangle");
}

TEST_F(Diagnostics, NothingAbandonedMeansNoWarningAndNoCopy) {
    importer::setLastAbandonedVariationCount(0);
    importer::reportAbandonedVariations("1. e4");
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(QDir(folder()).exists());
}

TEST_F(Diagnostics, BatchMergesTheWarningsOfAFile) {
    importer::beginBatch();
    EXPECT_TRUE(importer::batchMode());
    const int64_t abandoned[] = {1, 0, 2};
    int game = 0;
    // The game number rises for the game without losses too, so the merged warning names Game1 and
    // Game3, with 1 + 0 + 2 = 3 variations.
    for (int64_t n : abandoned) {
        importer::setLastAbandonedVariationCount(n);
        importer::reportAbandonedVariations(QString("[White \"Game%1\"]\n\n1. e4").arg(++game));
    }
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(copies().size(), 2);
    importer::endBatch();
    EXPECT_FALSE(importer::batchMode());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(
        warnings.first(),
        QStringLiteral("3 variante(s) abandonnée(s) à la lecture de ce fichier — un coup impossible dans sa "
                       "position. Les PGN sont copiés dans le dossier de diagnostic. Parties : Game1 – ? ; "
                       "Game3 – ?"));
    EXPECT_EQ(importer::batchAbandonedTotal(), 3); // kept until the next batch begins
    importer::beginBatch();
    EXPECT_EQ(importer::batchAbandonedTotal(), 0);
    // A batch in which nothing was abandoned ends without a warning, so the count stays at 1.
    importer::endBatch();
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(Diagnostics, ABatchOnOneThreadDoesNotCaptureAnotherThreadsGames) {
    importer::beginBatch();
    std::thread other([] {
        EXPECT_FALSE(importer::batchMode());
        importer::setLastAbandonedVariationCount(1);
        importer::reportAbandonedVariations("1. e4");
    });
    // The handler runs on the other thread and appends to the same list, so the list may be read
    // only after the join.
    other.join();
    EXPECT_EQ(warnings.size(), 1); // the other thread's game warned on its own
    // The other thread set its own count to 1; the count seen here is untouched.
    EXPECT_EQ(importer::lastAbandonedVariationCount(), 0);
    importer::endBatch();
    EXPECT_EQ(importer::batchAbandonedTotal(), 0);
    EXPECT_EQ(warnings.size(), 1);
}

} // namespace
} // namespace corvane
