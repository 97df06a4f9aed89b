/*
 * Builds a file name one grapheme at a time, replacing each refused one with a single "_" and
 * stopping at the character or byte limit. The fallback is returned as given, without passing
 * through the same checks.
 */
#include "core/util/FileNameSanitizer.h"

#include "core/util/Graphemes.h"

namespace corvane {

namespace {

constexpr qsizetype maxNameBytes = 255;

bool isPortable(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('_') || c == QLatin1Char('-');
}

bool keeps(QStringView grapheme, FileNameCharacters allowed) {
    // A portable character is one UTF-16 unit, so a letter with a combining accent is refused as a
    // whole and gives one "_".
    if (allowed == FileNameCharacters::portable)
        return grapheme.size() == 1 && isPortable(grapheme.front());
    for (const QChar c : grapheme) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

QString sanitizeFileName(const QString& text, const QString& fallback, FileNameCharacters allowed,
                         int maxCharacters) {
    QString result;
    qsizetype bytes = 0;
    int characters = 0;
    qsizetype start = 0;
    for (const qsizetype end : text::graphemeEnds(text)) {
        if (maxCharacters > 0 && characters >= maxCharacters)
            break;
        const QStringView grapheme = QStringView(text).mid(start, end - start);
        // Judged on the result, so only the first character is affected: ".." becomes "_.".
        const bool first = result.isEmpty();
        const QString piece = keeps(grapheme, allowed) && !(first && grapheme.front() == QLatin1Char('.'))
                                  ? grapheme.toString()
                                  : QStringLiteral("_");
        // Counted after replacement and in UTF-8: "é" costs two bytes when kept, one as "_".
        const qsizetype pieceBytes = piece.toUtf8().size();
        // A character is kept whole or not at all.
        if (bytes + pieceBytes > maxNameBytes)
            break;
        result += piece;
        bytes += pieceBytes;
        ++characters;
        start = end;
    }
    return result.isEmpty() ? fallback : result;
}

} // namespace corvane
