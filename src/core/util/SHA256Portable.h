#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace corvane::SHA256Portable {

// The 32 bytes of the SHA-256 digest.
QByteArray digest(QByteArrayView bytes);
// The digest as 64 lower-case hexadecimal digits.
QString hexDigest(QByteArrayView bytes);
// Of the text's UTF-8 bytes as they stand: no Unicode normalisation.
QString hexDigest(QStringView text);

} // namespace corvane::SHA256Portable
