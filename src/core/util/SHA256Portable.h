#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::SHA256Portable {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
QString hexDigest(const QByteArray& bytes);

} // namespace corvane::SHA256Portable
