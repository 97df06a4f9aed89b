/*
 * Checks the step from a PGN file on disk to text. Raw bytes go straight to decodeText, while real
 * files in a temporary folder go through readFileText, which returns the text or throws. A refused
 * file gives a PGNDocumentImportError whose kind is compared, through readErrorKind or a local
 * catch; a folder passed as the path gives a PGNFileError instead.
 */
#include "PGNTestSupport.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

// Turns the expected exception into a value to compare. If nothing is thrown, it records a failure
// and returns a value-initialised kind, so the caller still runs on.
PGNDocumentImportError::Kind readErrorKind(const QString& path) {
    try {
        importer::readFileText(path);
    } catch (const PGNDocumentImportError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(PGNFileRead, DecodesUtf8ThenWindows1252ThenLatin1) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // A lone 0xfc is not valid UTF-8, so the second row falls through to Windows-1252 and gives
    // the same name as the first.
    const Case cases[] = {
        {"[White \"M\xc3\xbcller\"]", QStringLiteral("[White \"Müller\"]")},
        {"[White \"M\xfcller\"]", QStringLiteral("[White \"Müller\"]")},
        {"\x80 \x9f \x8a", QStringLiteral("€ Ÿ Š")},
        // 0x81 has no Windows-1252 character: the whole file is read as Latin-1.
        {"\x81 \x80 \xe9", QString::fromUtf16(u"\u0081 \u0080 é")},
        // A byte-order mark is dropped, so the first tag line stays a tag line.
        {"\xef\xbb\xbf[Event \"x\"]", "[Event \"x\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importer::decodeText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(PGNFileRead, RefusesMissingBlankAndOversizedFiles) {
    test::TempDir dir;
    EXPECT_EQ(readErrorKind(dir.filePath("absent.pgn")), PGNDocumentImportError::Kind::fileNotFound);
    EXPECT_EQ(readErrorKind(test::writeFile(dir, "blank.pgn", " \n\r\n\t\n").toLocalFile()),
              PGNDocumentImportError::Kind::emptyFile);
    EXPECT_EQ(readErrorKind(test::writeFile(dir, "empty.pgn", "").toLocalFile()),
              PGNDocumentImportError::Kind::emptyFile);

    // The size in French units, whatever the system's locale.
    for (const auto& [bytes, size] :
         {std::pair<qint64, const char*>{importer::maxFileBytes + 1, "104,9 Mo"}, {1073741824, "1,1 Go"}}) {
        // Both passes share one path: WriteOnly empties the file left by the first pass before it
        // is resized.
        const QString big = dir.filePath("big.pgn");
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(bytes)); // sparse: nothing is written
        }
        try {
            importer::readFileText(big);
            ADD_FAILURE() << "no error at " << bytes;
        } catch (const PGNDocumentImportError& error) {
            EXPECT_EQ(error.kind(), PGNDocumentImportError::Kind::fileTooLarge);
            // Units are powers of ten: 1073741824 / 10^9 is 1.07, shown as 1,1 with a decimal
            // comma.
            EXPECT_EQ(error.errorDescription(),
                      QStringLiteral("Fichier PGN trop volumineux (%1) — limite 100 Mo")
                          .arg(QString::fromUtf8(size)));
        }
    }
}

TEST(PGNFileRead, AFileOfExactlyTheLimitIsRead) {
    test::TempDir dir;
    const QString path = test::writeFile(dir, "limit.pgn", "[Event \"x\"]\n\n1. e4 *\n").toLocalFile();
    {
        QFile file(path);
        // ReadWrite keeps the PGN text written above, where WriteOnly alone would truncate it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(importer::maxFileBytes)); // the rest is a hole of zero bytes
    }
    const QString text = importer::readFileText(path);
    // The content is ASCII followed by zeros, so each byte gives one character and the two sizes
    // can be compared.
    EXPECT_EQ(text.size(), importer::maxFileBytes);
    EXPECT_TRUE(text.startsWith("[Event"));
}

TEST(PGNFileRead, AnUnreadableFileGivesTheSystemsError) {
    test::TempDir dir;
    EXPECT_THROW(importer::readFileText(dir.path()), PGNFileError); // a folder exists but is no file
}

} // namespace
} // namespace corvane
