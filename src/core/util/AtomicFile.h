#pragma once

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

} // namespace corvane
