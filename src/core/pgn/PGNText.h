#pragma once

// Small text helpers shared by the PGN reader and writer.

#include <QString>
#include <QStringView>

namespace corvane::PGNText {

inline bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// Trims spaces and tabs only: line breaks stay.
inline QString trimSpacesAndTabs(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

// Every "\r\n", then every lone "\r", becomes "\n"; a text without "\r" is returned as it is.
inline QString normalizeLineBreaks(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace corvane::PGNText
