/*
 * Turns an import failure, a kind with its payload, into a French message, and keeps a UTF-8 copy
 * for `what()`.
 */
#include "core/pgn/PGNDocumentImportError.h"

namespace corvane {

// `errorDescription()` reads `kind_` and `payload_`, so both must stay declared before `what_`.
PGNDocumentImportError::PGNDocumentImportError(Kind kind, QString payload)
    : kind_(kind), payload_(std::move(payload)), what_(errorDescription().toStdString()) {}

QString PGNDocumentImportError::errorDescription() const {
    switch (kind_) {
    case Kind::invalidPGN:
        return QStringLiteral("PGN invalide : ") + payload_;
    case Kind::fileTooLarge:
        return QStringLiteral("Fichier PGN trop volumineux (%1) — limite 100 Mo").arg(payload_);
    case Kind::fileNotFound:
        return QStringLiteral("Fichier PGN introuvable");
    case Kind::emptyFile:
        return QStringLiteral("Fichier PGN vide");
    }
    return {};
}

} // namespace corvane
