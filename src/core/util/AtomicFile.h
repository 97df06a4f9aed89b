#pragma once

#include "concurrency/Hook.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace corvane {

// Replaces the file in one step, so a reader never sees half of it; creates no
// folder. With permissions, the file never exists with others. On failure the
// file is left as it was and `error`, when given, receives the system's text.
bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                         QString* error = nullptr);

// Deletes, in the folder and those below it, the temporary files that saves
// killed before their rename left ("games.json.AbC123"), when untouched for a
// minute: a save running now is not disturbed. The number deleted.
int removeInterruptedSaves(const QString& folder);

// The whole file; nothing when it cannot be opened or read to its end.
std::optional<QByteArray> readWholeFile(const QString& path);

// The path when nothing stands there (not even a dangling link), else the
// first free one of "<path>-2", "<path>-3"…: where a copy set aside goes
// without replacing an earlier one.
QString firstFreePath(const QString& path);

// The call that puts a written file's data on the disk before it takes the
// final name: fdatasync unless replaced. Takes the descriptor and gives 0, or
// -1 with errno set. Tests install one to see when it runs.
Hook<int(int fd)>& fileDataSync();

} // namespace corvane
