#pragma once

// The character classes the pack functions share. Qt's own notion of white
// space (QChar::isSpace, QString::trimmed) takes in line ends as well, which
// these rules keep apart.

#include <QChar>
#include <QString>
#include <QStringView>

namespace corvane::packtext {

// Tab and the Unicode space separators (category Zs).
inline bool isSpaceCharacter(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// LF, VT, FF, CR, NEL, U+2028 and U+2029.
inline bool isLineEnd(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

inline bool isWhiteSpaceOrLineEnd(QChar c) {
    return isSpaceCharacter(c) || isLineEnd(c);
}

// Full Unicode case mappings, whatever the locale.
inline QString lowerCased(QStringView text) {
    return text.toString().toLower();
}

} // namespace corvane::packtext
