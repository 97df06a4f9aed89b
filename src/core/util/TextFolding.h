#pragma once

#include <QString>

namespace corvane::text {

// A combining mark: what decomposition leaves of an accent.
bool isCombiningMark(char32_t c);

// Case- and accent-blind form for substring search: "Défense" gives "defense".
QString foldForSearch(const QString& text);

// Trims spaces, tabs and the other space separators; line breaks stay.
QString trimSpaceSeparators(const QString& text);

} // namespace corvane::text
