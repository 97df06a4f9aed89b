#pragma once

#include "concurrency/Hook.h"
#include "core/studies/StudyEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One dated copy of a study file.
struct StudySnapshot {
    // The copy's file name without ".pgn": its local time stamp when made here.
    QString id;
    QString fileURL;
    QDateTime createdAt{};
    std::optional<QString> label{};
    // Half-moves of the copy's main line.
    int moveCount = 0;

    friend bool operator==(const StudySnapshot&, const StudySnapshot&) = default;
};

// The snapshots of the studies: one folder per study file, named after its
// base name, under "Studies/.snapshots" of the data folder whichever store
// holds the study, with one PGN copy per snapshot and "meta.json" for labels
// and counts. Nothing is kept in memory. Main thread only.
namespace StudySnapshotStore {

// Every snapshot lives below it.
QString snapshotsRoot();
// The folder of the study's snapshots; none when the file's base name would
// name the root or above it ("", "." or "..").
std::optional<QString> snapshotsFolder(const QString& studyFile);

// Failures throw PGNFileError with a French text.

// Copies the study file as "<yyyy-MM-dd_HHmmss>.pgn" of the clock's local
// time; a copy of that name already there fails, and so does a missing
// study. A record failing to be written leaves the copy unlabelled.
StudySnapshot createSnapshot(const StudyEntry& entry, const std::optional<QString>& label);
// Newest first; copies without a record carry no label, 0 moves and their file's date.
QList<StudySnapshot> listSnapshots(const StudyEntry& entry);
// Takes an automatic snapshot of the current file first; then replaces the
// study file in one step, so a failed copy leaves the study as it was.
void restoreSnapshot(const StudySnapshot& snapshot, const StudyEntry& entry);
// Removes the copy, then its record; a copy already gone fails and keeps the record.
void deleteSnapshot(const StudySnapshot& snapshot, const StudyEntry& entry);
// Failures are silent.
void deleteAllSnapshots(const QString& studyFile);
// Follows a renamed study file; nothing moves onto an existing folder.
void moveSnapshotsFolder(const QString& oldStudyFile, const QString& newStudyFile);

inline const QString restoreLabel = QStringLiteral("auto · avant restauration");

// The time of a new snapshot; the system's clock unless replaced (tests).
Hook<QDateTime()>& clock();

} // namespace StudySnapshotStore

} // namespace corvane
