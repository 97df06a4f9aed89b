#pragma once

#include "chess/Piece.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// One study or exercise, stored as one PGN file. Two entries are the same
// study when their ids are equal, whatever their other fields.
struct StudyEntry {
    QUuid id;
    QString title;
    QString fileURL;
    QDateTime modifiedAt;
    std::optional<QUuid> folderID;
    QList<QUuid> tagIDs;
    std::optional<chess::Color> studyColor;
    // Filled by the store from its index: a new entry has never been reordered.
    std::optional<int> sortIndex;

    StudyEntry() = default;
    StudyEntry(QUuid id, QString title, QString fileURL, QDateTime modifiedAt, std::optional<QUuid> folderID,
               QList<QUuid> tagIDs, std::optional<chess::Color> studyColor)
        : id(id), title(std::move(title)), fileURL(std::move(fileURL)), modifiedAt(std::move(modifiedAt)),
          folderID(folderID), tagIDs(std::move(tagIDs)), studyColor(studyColor) {}

    friend bool operator==(const StudyEntry& a, const StudyEntry& b) { return a.id == b.id; }
};

} // namespace corvane
