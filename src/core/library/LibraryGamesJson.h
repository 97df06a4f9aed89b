#pragma once

#include "core/library/LibraryGame.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace corvane::LibraryGamesJson {

// "games.json" written straight from the records, byte for byte what
// QJsonDocument writes compactly from LibraryGame::toJson (keys in their sorted
// order, the same forms of numbers and strings), without building the document:
// at 100,000 games the document alone costs seconds.
QByteArray encode(const QList<LibraryGame>& games);

// The games of a file that is one array of valid records in the shape the app
// writes. Nothing as soon as the file strays from it (a bad record, an unknown
// or repeated key, an unusual escape or number): the caller then reads it
// through QJsonDocument, which also tells a partial file from an unreadable one.
std::optional<QList<LibraryGame>> decode(const QByteArray& bytes);

} // namespace corvane::LibraryGamesJson
