#pragma once

#include "core/model/PGNContainerOrigin.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// The text of a PGN file seen as a container of games. Pure functions.
namespace PGNContainer {

// Cuts the text into one segment per game; joined with nothing between them
// the segments give the text back exactly. Empty text gives no segment.
QStringList split(const QString& text);
// Where split cuts, as byte offsets into the UTF-8 of the text (0 is not listed).
std::vector<std::size_t> gameStarts(std::string_view utf8);

// SHA-256 (hex) of the game text with line endings unified and the ends
// trimmed, so only a change of content changes it.
QString fingerprint(const QString& gameText);
// The same from the UTF-8 of a game text whose line breaks are "\n" and that is trimmed.
QString fingerprintOfNormalized(const QByteArray& utf8);

// The segment at `rank` when its fingerprint matches, else the first segment
// with that fingerprint.
std::optional<qint64> locate(const QStringList& segments, qint64 rank, const QString& fingerprint);

// "\r\n" when most line feeds follow a carriage return, else "\n".
QString lineEnding(const QString& text);

// Every line break (CRLF, LF or lone CR) turned into `ending`.
QString applyLineEnding(const QString& text, const QString& ending);

struct Replacement {
    QString text;
    qint64 index;
};

// Puts `newGameText` in place of the located game, keeping the white space
// around it and the file's line ending. Nothing when the game is not found.
std::optional<Replacement> replaceGame(const QString& fileText, qint64 rank, const QString& fingerprint,
                                       const QString& newGameText);

} // namespace PGNContainer

} // namespace corvane
