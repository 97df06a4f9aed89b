#pragma once

#include <QString>
#include <QStringView>

namespace corvane::PackContentHash {

// The text that is hashed: line ends made LF, spaces and tabs cut at line
// ends, mark lines dropped, runs of blank lines made one, blank lines at
// either end dropped, no final LF.
QString normalize(QStringView pgn);

// SHA-256 of the normalised text's UTF-8 bytes, 64 lower-case hex digits:
// neither the line-end style nor the pack marks change it.
QString compute(QStringView pgn);

} // namespace corvane::PackContentHash
