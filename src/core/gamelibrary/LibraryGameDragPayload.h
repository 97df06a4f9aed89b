#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class QMimeData;

namespace corvane {

// The games carried by a drag from a games table to the library's sidebar:
// library games by id, online games by their id on their service.
struct LibraryGameDragPayload {
    // The type of the UTF-8 JSON text on the pasteboard.
    static const QString mimeType;

    QList<QUuid> gameIDs;
    QStringList onlineIDs;

    // Both keys always, upper-case UUIDs, no indentation.
    QByteArray toJson() const;
    // A missing or null key is an empty list; an element of the wrong type makes it unreadable.
    static std::optional<LibraryGameDragPayload> fromJson(const QByteArray& bytes);

    // Each id once, where it first appears; online ids compared case-sensitively.
    static LibraryGameDragPayload merged(const QList<LibraryGameDragPayload>& payloads);

    static std::unique_ptr<QMimeData> pasteboardItem(const QList<QUuid>& gameIDs,
                                                     const QStringList& onlineIDs);
    // The payload may come from another application: its ids are only to be looked up.
    static std::optional<LibraryGameDragPayload> fromMimeData(const QMimeData* data);

    // A drag of several items from this process keeps each one; other
    // programs read the merged payload under `mimeType`.
    static std::unique_ptr<QMimeData> pasteboardItems(const QList<LibraryGameDragPayload>& items);
    // The items of a drag: this process's own as they were made, anything
    // else strictly through fromMimeData. Nothing when it does not read.
    static std::optional<QList<LibraryGameDragPayload>> itemsFromMimeData(const QMimeData* data);

    bool operator==(const LibraryGameDragPayload&) const = default;
};

} // namespace corvane
