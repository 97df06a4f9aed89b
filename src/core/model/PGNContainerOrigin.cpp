/*
 * Decides whether two URLs name one file, comparing local ones by cleaned path and others by text
 * with normalized path segments.
 */
#include "core/model/PGNContainerOrigin.h"

#include <QDir>

namespace corvane {

bool PGNContainerOrigin::sameFile(const QUrl& url) const {
    auto standardised = [](const QUrl& u) {
        if (u.isLocalFile())
            return QDir::cleanPath(u.toLocalFile());
        return u.adjusted(QUrl::NormalizePathSegments).toString();
    };
    return standardised(fileURL_) == standardised(url);
}

} // namespace corvane
