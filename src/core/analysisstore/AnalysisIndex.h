#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace corvane {

// Accuracies and special-move counts of every completely analysed game, by
// cache key, so that tables need not open result files. Kept in
// "analysisIndex.json" in the data folder and written 0.8 s after the last
// change. Safe from any thread; never reports a failure.
namespace AnalysisIndex {

inline constexpr int saveDelayMs = 800;

struct Entry {
    double whiteAccuracy = 0;
    double blackAccuracy = 0;
    qint64 brilliant = 0;
    qint64 excellent = 0;

    bool operator==(const Entry&) const = default;
};

QString filePath();

void update(const QString& key, double whiteAccuracy, double blackAccuracy, qint64 brilliant,
            qint64 excellent);
// Counts as a change even when the key was absent.
void remove(const QString& key);
std::optional<Entry> entry(const QString& key);
QHash<QString, Entry> entries();

// Replaces any pending write by one 0.8 s from now.
void scheduleSave();
// Writes the index now when it changed since the last write.
void flush();
// The end of activity: drops the pending write and writes at once.
void flushNow();
// Empties the index, counts it as saved and deletes the file.
void reset();
// Reads the file, unless an unsaved change was made meanwhile.
void load();

// Pending debounced write, unsaved changes: for tests and diagnostics.
bool isSavePending();
bool isDirty();

} // namespace AnalysisIndex

} // namespace corvane
