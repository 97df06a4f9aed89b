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

// The call that puts a written file's data on the disk before it takes the
// final name: fdatasync unless replaced. Takes the descriptor and gives 0, or
// -1 with errno set. Tests install one to see when it runs.
Hook<int(int fd)>& fileDataSync();

} // namespace corvane
