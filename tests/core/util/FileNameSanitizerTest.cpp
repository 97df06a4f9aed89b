#include "core/util/FileNameSanitizer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FileNameSanitizer, RefusesWhatCouldEscapeTheFolderOrHideTheFile) {
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"Partie du 3 mai", "Partie du 3 mai"},
        {QStringLiteral("Échecs : été ♔"), QStringLiteral("Échecs : été ♔")},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".", "_"},
        {"..", "_."},
        {".cache", "_cache"},
        {"a/b", "a_b"},
        {QStringLiteral("tab\there\nnew\u0000nul"), "tab_here_new_nul"},
        {"", "sans titre"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeFileName(c.text, "sans titre"), c.expected) << c.text.toStdString();
}

TEST(FileNameSanitizer, StopsAt255BytesWithoutSplittingACharacter) {
    const QString ascii(300, QLatin1Char('a'));
    EXPECT_EQ(sanitizeFileName(ascii, "x").toUtf8().size(), 255);
    // Two bytes each: 127 fit, the 128th would cross the limit.
    const QString accented(200, QChar(0x00E9));
    EXPECT_EQ(sanitizeFileName(accented, "x"), QString(127, QChar(0x00E9)));
    // A flag emoji is 8 bytes and one character: never cut in half.
    QString flags = QString(250, QLatin1Char('b')) + QStringLiteral("🇫🇷🇫🇷");
    EXPECT_EQ(sanitizeFileName(flags, "x"), QString(250, QLatin1Char('b')));
}

} // namespace
} // namespace corvane
