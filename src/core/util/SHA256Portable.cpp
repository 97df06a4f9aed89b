#include "core/util/SHA256Portable.h"

#include <QCryptographicHash>

namespace corvane::SHA256Portable {

QString hexDigest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace corvane::SHA256Portable
