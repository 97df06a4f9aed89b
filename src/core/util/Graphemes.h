#pragma once

#include <QList>
#include <QStringView>

namespace corvane::text {

// Where each user-perceived character (extended grapheme cluster) of `text`
// ends, in UTF-16 units and in order: an accented letter or an emoji sequence
// is one character, so a cut at one of these never splits it.
QList<qsizetype> graphemeEnds(QStringView text);

} // namespace corvane::text
