/*
 * Checks the mark lines that tie a PGN to its pack item, and the content hash that must not see
 * them. write() puts the marks after the first run of header lines, read() finds them anywhere in
 * the text, and strip() removes them. PackContentHash normalises the text and drops the marks
 * before hashing, so marking a game leaves its hash unchanged. Install planning relies on this to
 * tell an untouched copy from an edited one.
 */
#include "PackFixtures.h"

#include "core/packs/PackContentHash.h"
#include "core/packs/PackPGNMarks.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Already in normalised form: LF line ends, one blank line, nothing trailing. The hash cases below
// are variations of this text.
const QString game = QStringLiteral("[Event \"Club\"]\n[White \"Anna\"]\n\n1. e4 e5 2. Nf3 *");

// The same values as sampleMarks(), in the order in which write() puts them out; a change to one
// needs the same change in the other. There is no final line end, so callers add their own.
const char* markLinesText = "[PackID \"1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"]\n"
                            "[PackItemID \"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9\"]\n"
                            "[PackVersion \"3\"]\n"
                            "[PackRevision \"2\"]\n"
                            "[PackContentHash \"abc\"]";

// "abc" is no real digest, which shows that read() returns the stored hash without checking it
// against the text.
PackPGNMarks::Marks sampleMarks() {
    return {QUuid::fromString(QStringLiteral("1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C")),
            QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9")), 3, 2,
            QStringLiteral("abc")};
}

TEST(PackContentHash, IgnoresLineEndsTrailingBlanksBlankRunsAndMarks) {
    const QString hash = PackContentHash::compute(game);
    EXPECT_EQ(hash.size(), 64);
    struct Case {
        const char* name;
        QString text;
        bool same;
    };
    // Line ends, trailing spaces and tabs, and the length of a blank run do not count, but leading
    // spaces and the presence of a blank line do. Marks go before blank runs are collapsed: taking
    // out the PackVersion line between two blank lines leaves two in a row, which become one. A
    // line holding a no-break space is not blank, and mark names are matched by case.
    const Case cases[] = {
        {"CR LF", QStringLiteral("[Event \"Club\"]\r\n[White \"Anna\"]\r\n\r\n1. e4 e5 2. Nf3 *"), true},
        {"lone CR", QStringLiteral("[Event \"Club\"]\r[White \"Anna\"]\r\r1. e4 e5 2. Nf3 *"), true},
        {"trailing tabs and spaces",
         QStringLiteral("[Event \"Club\"] \t \n[White \"Anna\"]\t\n  \n1. e4 e5 2. Nf3 *  "), true},
        {"a run of blank lines",
         QStringLiteral("[Event \"Club\"]\n[White \"Anna\"]\n\n\n\n1. e4 e5 2. Nf3 *"), true},
        {"blank lines around", QStringLiteral("\n\n") + game + QStringLiteral("\n\n\n"), true},
        {"marks in the header", QString::fromLatin1(markLinesText) + u'\n' + game, true},
        {"marks after the moves and between blank lines",
         QStringLiteral("[Event \"Club\"]\n[White \"Anna\"]\n\n[PackVersion \"9\"]\n\n1. e4 e5 2. Nf3 *\n"
                        "  [PackRevision \"4\"]\t"),
         true},
        {"a leading space", QStringLiteral(" [Event \"Club\"]\n[White \"Anna\"]\n\n1. e4 e5 2. Nf3 *"),
         false},
        {"no blank line", QStringLiteral("[Event \"Club\"]\n[White \"Anna\"]\n1. e4 e5 2. Nf3 *"), false},
        {"a no-break space line",
         QStringLiteral("[Event \"Club\"]\n[White \"Anna\"]\n\u00a0\n1. e4 e5 2. Nf3 *"), false},
        {"a lower-case packid line", QStringLiteral("[packid \"x\"]\n") + game, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackContentHash::compute(c.text) == hash, c.same) << c.name;

    const QString empty = PackContentHash::compute(QString());
    // The SHA-256 of no bytes in lower-case hex. Text made only of blanks and line ends normalises
    // to nothing and must give the same value.
    EXPECT_EQ(empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(PackContentHash::compute(QStringLiteral("\n \t\n\r\n")), empty);
    // The lines are "", "a", "", "", " b", "" and "" once trailing blanks are cut. The outer empty
    // ones go, the inner pair becomes one, and the leading space of " b" stays.
    EXPECT_EQ(PackContentHash::normalize(QStringLiteral("\r\na  \r\n\r\n\r\n b\t\n\n")), "a\n\n b");
}

TEST(PackPGNMarks, HeaderLines) {
    struct Case {
        QString line;
        std::optional<QString> name;
    };
    // After outer white space is trimmed, the line must open with a bracket, and the name runs
    // from there to the first space. So "[Event]" and "[ Event" give no name, while a clock
    // comment does, since quotes around the value are not required. A no-break space at the end is
    // trimmed, but a carriage return rules the line out.
    const Case cases[] = {
        {QStringLiteral("[Event \"x\"]"), QStringLiteral("Event")},
        {QStringLiteral("\t [Event \"x\"]\u00a0 "), QStringLiteral("Event")},
        {QStringLiteral("[%clk 0:05:00]"), QStringLiteral("%clk")},
        {QStringLiteral("[ Event \"x\"]"), std::nullopt},
        {QStringLiteral("[Event]"), std::nullopt},
        {QStringLiteral("[Event \"x\"]\r"), std::nullopt},
        {QStringLiteral("1. e4 [x y]"), std::nullopt},
        {QStringLiteral("["), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto name = PackPGNMarks::headerTagName(c.line);
        EXPECT_EQ(name ? std::optional<QString>(name->toString()) : std::nullopt, c.name)
            << c.line.toStdString();
    }
}

TEST(PackPGNMarks, ReadsTheMarksWhereverTheyStand) {
    // The marks stand directly above the game's own headers, forming one header block.
    const QString marked = QString::fromLatin1(markLinesText) + u'\n' + game;
    EXPECT_EQ(PackPGNMarks::read(marked), sampleMarks());
    // After the moves, with lower-case ids.
    const auto read =
        PackPGNMarks::read(game + QStringLiteral("\n[PackID \"1b7e4c2a-6d3f-4a8b-9c5e-2f1a0d7b3e6c\"]\n"
                                                 "[PackItemID \"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9\"]"));
    ASSERT_TRUE(read);
    // Ids are compared as QUuid values, so the lower-case text is equal to the upper-case sample.
    // The version, revision and hash lines are absent here, and reading still succeeds.
    EXPECT_EQ(read->packID, sampleMarks().packID);
    EXPECT_EQ(read->itemID, sampleMarks().itemID);

    EXPECT_FALSE(PackPGNMarks::read(game));
    EXPECT_FALSE(PackPGNMarks::read(QString()));
    // Both ids are required; a pack id alone gives no marks.
    EXPECT_FALSE(
        PackPGNMarks::read(QStringLiteral("[PackID \"1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"]\n") + game));
    // Not the plain 36-character form.
    EXPECT_FALSE(PackPGNMarks::read(QString(marked).replace("\"1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"",
                                                            "\"{1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C}\"")));
    EXPECT_FALSE(PackPGNMarks::read(QString(marked).replace("\"1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"",
                                                            "\" 1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"")));
    // Header lines ending in CR LF run together: no marks.
    EXPECT_FALSE(PackPGNMarks::read(QString(marked).replace("\n", "\r\n")));
}

TEST(PackPGNMarks, ReadsVersionsStrictlyAndTheStoredHashAsItStands) {
    // Supplies both ids, so that reading succeeds and the added line alone decides the result.
    const auto withLine = [](const QString& line) {
        return QStringLiteral("[PackID \"1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C\"]\n"
                              "[PackItemID \"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9\"]\n") +
               line + QStringLiteral("\n\n1. e4 *");
    };
    struct Case {
        const char* value;
        qint64 version;
    };
    // A value that is not a whole number in the signed 64-bit range falls back to 1; it is not
    // clamped. Spaces are refused, a plus sign is accepted and negative numbers are kept. The
    // lowest value is written as a subtraction because its digits alone do not fit a signed 64-bit
    // literal.
    const Case cases[] = {
        {"2", 2},
        {" 2", 1},
        {"2 ", 1},
        {"+3", 3},
        {"-2", -2},
        {"x", 1},
        {"", 1},
        {"+", 1},
        {"1.0", 1},
        {"9223372036854775807", 9223372036854775807},
        {"-9223372036854775808", -9223372036854775807 - 1},
        {"9223372036854775808", 1},
    };
    for (const Case& c : cases) {
        const auto version =
            PackPGNMarks::read(withLine(QStringLiteral("[PackVersion \"%1\"]").arg(QLatin1String(c.value))));
        ASSERT_TRUE(version) << c.value;
        EXPECT_EQ(version->packVersion, c.version) << c.value;
        // The revision follows the same rules as the version, so the same table serves both.
        const auto revision =
            PackPGNMarks::read(withLine(QStringLiteral("[PackRevision \"%1\"]").arg(QLatin1String(c.value))));
        EXPECT_EQ(revision->revision, c.version) << c.value;
    }

    // A missing hash line and an empty one differ: without the line the hash is computed from the
    // text, while an empty value is returned as it stands.
    const QString noHash = withLine(QString());
    EXPECT_EQ(PackPGNMarks::read(noHash)->contentHash, PackContentHash::compute(noHash));
    EXPECT_EQ(PackPGNMarks::read(withLine(QStringLiteral("[PackContentHash \"\"]")))->contentHash, QString());
    // Of two lines of one tag, the later counts.
    const auto twice = PackPGNMarks::read(
        QStringLiteral("[PackID \"00000000-0000-4000-8000-000000000001\"]\n") + withLine(QString()));
    EXPECT_EQ(twice->packID, sampleMarks().packID);
}

TEST(PackPGNMarks, WritesAfterTheFirstHeaderRun) {
    const QString marks = QString::fromLatin1(markLinesText);
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // Without headers the marks go on top, followed by a blank line. The first header run need not
    // open the text: after "{note}" the marks still go below the Event line. Old marks are removed
    // wherever they stand, and CR LF becomes LF.
    const Case cases[] = {
        {"moves only", QStringLiteral("1. e4"), marks + QStringLiteral("\n\n1. e4")},
        {"empty", QString(), marks + u'\n'},
        {"headers only", QStringLiteral("[Event \"x\"]\n[Site \"y\"]"),
         QStringLiteral("[Event \"x\"]\n[Site \"y\"]\n") + marks},
        {"headers then moves", game,
         QStringLiteral("[Event \"Club\"]\n[White \"Anna\"]\n") + marks +
             QStringLiteral("\n\n1. e4 e5 2. Nf3 *")},
        {"a comment before the headers", QStringLiteral("{note}\n[Event \"x\"]\n\n1. d4"),
         QStringLiteral("{note}\n[Event \"x\"]\n") + marks + QStringLiteral("\n\n1. d4")},
        {"old marks anywhere, CR LF",
         QStringLiteral("[PackID \"x\"]\r\n[Event \"x\"]\r\n\r\n1. d4\r\n[PackRevision \"8\"]"),
         QStringLiteral("[Event \"x\"]\n") + marks + QStringLiteral("\n\n1. d4")},
    };
    for (const Case& c : cases) {
        const QString written = PackPGNMarks::write(sampleMarks(), c.text);
        EXPECT_EQ(written, c.expected) << c.name;
        // Writing the same marks a second time must change nothing: the old lines are removed
        // first and the new ones land in the same place.
        EXPECT_EQ(PackPGNMarks::write(sampleMarks(), written), written) << c.name;
        EXPECT_EQ(PackPGNMarks::read(written), sampleMarks()) << c.name;
        // For "1. e4" the written text is the marks, a blank line and the move. Hashing drops the
        // marks and then the leading blank line, which leaves "1. e4" again.
        EXPECT_EQ(PackContentHash::compute(written), PackContentHash::compute(c.text)) << c.name;
    }

    PackPGNMarks::Marks negative = sampleMarks();
    // Marks keep a negative version as it is; raising it to 0 is left to the install planner.
    negative.packVersion = -4;
    EXPECT_TRUE(PackPGNMarks::write(negative, game).contains(QStringLiteral("[PackVersion \"-4\"]")));
    EXPECT_EQ(PackPGNMarks::read(PackPGNMarks::write(negative, game)), negative);
}

TEST(PackPGNMarks, StripKeepsEveryOtherLineByteForByte) {
    // Unlike normalize(), strip() keeps leading and trailing spaces and the lone CR before "{c}".
    // The CR of a CR LF pair is still dropped, and the lower-case packid line stays because it is
    // not a mark.
    EXPECT_EQ(PackPGNMarks::strip(QStringLiteral("[PackID \"x\"]\r\n  [Event \"x\"]  \r\n\r\n1. e4\r{c}\n"
                                                 "[PackItemID \"y\"]\n[packid \"z\"]")),
              QStringLiteral("  [Event \"x\"]  \n\n1. e4\r{c}\n[packid \"z\"]"));
}

} // namespace
} // namespace corvane
