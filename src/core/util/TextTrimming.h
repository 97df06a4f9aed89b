#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <utility>

namespace corvane::text {

// The bounds [begin, end) of `text` once the leading and trailing characters
// for which blank(c) holds are left out.
template <class Blank> std::pair<qsizetype, qsizetype> trimmedBounds(QStringView text, Blank blank) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return {begin, end};
}

// A QString keeps sharing its data when nothing is trimmed.
template <class Blank> QString trimmedWhere(const QString& text, Blank blank) {
    const auto [begin, end] = trimmedBounds(text, blank);
    return text.mid(begin, end - begin);
}

template <class Blank> QString trimmedWhere(QStringView text, Blank blank) {
    const auto [begin, end] = trimmedBounds(text, blank);
    return text.mid(begin, end - begin).toString();
}

inline bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

// Trims spaces and tabs only: line breaks stay.
inline QString trimSpacesAndTabs(const QString& text) {
    return trimmedWhere(text, isSpaceOrTab);
}
inline QString trimSpacesAndTabs(QStringView text) {
    return trimmedWhere(text, isSpaceOrTab);
}

} // namespace corvane::text
