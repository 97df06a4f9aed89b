/*
 * Checks that titles become file names usable across platforms and that clashes get a number.
 * make() replaces forbidden characters, trims, guards reserved names and then cuts the base so
 * that the whole name, ending included, keeps within 100 characters and 255 UTF-8 bytes. unique()
 * compares without regard to case and counts up from 2, cutting the base again under the same
 * limits.
 */
#include "PackFixtures.h"

#include "core/packs/PortableFilename.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

qsizetype utf8Bytes(const QString& name) {
    return name.toUtf8().size();
}

TEST(PortableFilename, Make) {
    const QString letters150(150, u'a');
    // The cut at 96 characters falls right after the space, which must then be trimmed, leaving 95
    // letters before the ending.
    QString spaceAt96 = QString(95, u'b') + u' ' + QString(104, u'c');
    struct Case {
        QString title;
        QString extension;
        QString expected;
    };
    // Forbidden characters become spaces before runs of spaces collapse, so " / " leaves one
    // space. No-break spaces inside a title stay. Windows device names get an underscore in any
    // case, and also when a dot precedes or follows them; COM10 and LPT0 are not reserved. The 100
    // characters include the ending: 96 and ".pgn", or 92 and ".corvane".
    const Case cases[] = {
        {"Partie: blancs / noirs?", "pgn", "Partie blancs noirs.pgn"},
        {"   Gambit    de   la dame  ", "pgn", "Gambit de la dame.pgn"},
        {"Ligne\tprincipale\r\nsuite", "pgn", "Ligne principale suite.pgn"},
        {QStringLiteral("a\u0085b\u00a0\u00a0c\u2028"), "pgn", QStringLiteral("a\u0085b\u00a0\u00a0c.pgn")},
        {"Attente...", "pgn", "Attente.pgn"},
        {"...", "pgn", "Sans titre.pgn"},
        {"", "pgn", "Sans titre.pgn"},
        {".", "", "Sans titre"},
        {"..", "", "Sans titre"},
        {"AUX", "pgn", "_AUX.pgn"},
        {"aux.pgn", "pgn", "_aux.pgn.pgn"},
        {"Com1.partie", "pgn", "_Com1.partie.pgn"},
        {".NUL", "pgn", "_.NUL.pgn"},
        {"COM10", "pgn", "COM10.pgn"},
        {"LPT0", "pgn", "LPT0.pgn"},
        {"Console", "pgn", "Console.pgn"},
        {"a\\b<c>d|e*f\"g", "corvane", "a b c d e f g.corvane"},
        {"../../etc/passwd", "pgn", ".. .. etc passwd.pgn"},
        {letters150, "pgn", QString(96, u'a') + ".pgn"},
        {letters150, "", QString(100, u'a')},
        {letters150, "corvane", QString(92, u'a') + ".corvane"},
        {spaceAt96, "pgn", QString(95, u'b') + ".pgn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortableFilename::make(c.title, c.extension), c.expected) << c.title.toStdString();
}

TEST(PortableFilename, KeepsCharactersWholeAndNamesWithin255Bytes) {
    // Ninety-six CJK characters are 288 bytes: too long for Linux.
    const QString cjk = PortableFilename::make(QString(120, QChar(0x4E2D)), "pgn");
    EXPECT_LE(utf8Bytes(cjk), 255);
    // Each character takes three bytes: 83 of them and the ending make 253, and one more would
    // reach 256.
    EXPECT_EQ(cjk, QString(83, QChar(0x4E2D)) + ".pgn");

    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString families = PortableFilename::make(QString(family).repeated(120), "pgn");
    EXPECT_LE(utf8Bytes(families), 255);
    // With the ending removed, splitting on the whole emoji leaves only empty pieces, unless one
    // was cut in the middle.
    EXPECT_TRUE(families.chopped(4).split(family).join(QString()).isEmpty()) << families.toStdString();

    // One letter with two combining marks: five bytes, one character.
    const QString marked = QStringLiteral("e\u0301\u0323");
    // Fifty letters take 250 bytes and the ending 4; another five would pass 255. They are 150
    // QChars, so the character limit does not count QChars.
    EXPECT_EQ(PortableFilename::make(QString(marked).repeated(99), "pgn"),
              QString(marked).repeated(50) + ".pgn");
}

TEST(PortableFilename, Unique) {
    EXPECT_EQ(PortableFilename::unique("Partie.pgn", {}), "Partie.pgn");
    EXPECT_EQ(PortableFilename::unique("Partie.pgn", {"PARTIE.PGN"}), "Partie 2.pgn");
    EXPECT_EQ(PortableFilename::unique("Partie.pgn", {"Partie.pgn", "partie 2.pgn"}), "Partie 3.pgn");
    EXPECT_EQ(PortableFilename::unique("Notes", {"notes"}), "Notes 2");
    // A caller that keeps its names folded gets the same answer, the candidate's case kept.
    EXPECT_EQ(PortableFilename::uniqueAmongLowerCased("Partie.pgn", {"partie.pgn", "partie 2.pgn"}),
              "Partie 3.pgn");

    // The closing q shows whether the base was cut. 96 letters, " 2" and ".pgn" would make 102
    // characters, so two letters go, the q among them.
    const QString base96 = QString(95, u'p') + u'q';
    const QString taken = base96 + ".pgn";
    EXPECT_EQ(PortableFilename::unique(taken, {taken}), QString(94, u'p') + " 2.pgn");
    // Base, number and ending of exactly 101 characters lose one; of 100, none.
    const QString taken95 = QString(94, u'p') + "q.pgn";
    EXPECT_EQ(PortableFilename::unique(taken95, {taken95}), QString(94, u'p') + " 2.pgn");
    const QString taken94 = QString(93, u'p') + "q.pgn";
    EXPECT_EQ(PortableFilename::unique(taken94, {taken94}), QString(93, u'p') + "q 2.pgn");
    // The base is cut afresh for each number: ten needs one more character.
    QSet<QString> existing{taken};
    // Takes the numbers 2 to 9 in the form unique() would give them, each with 94 letters. " 10"
    // is one character longer, so 93 letters remain.
    for (int n = 2; n <= 9; ++n)
        existing.insert(QString(94, u'p') + " " + QString::number(n) + ".pgn");
    EXPECT_EQ(PortableFilename::unique(taken, existing), QString(93, u'p') + " 10.pgn");

    const QString cjk = PortableFilename::make(QString(120, QChar(0x4E2D)), "pgn");
    // The 83 characters take 249 bytes and " 2.pgn" six more, exactly 255.
    const QString next = PortableFilename::unique(cjk, {cjk});
    EXPECT_LE(utf8Bytes(next), 255);
    EXPECT_TRUE(next.endsWith(" 2.pgn"));
}

} // namespace
} // namespace corvane
