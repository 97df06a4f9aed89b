/*
 * Makes pack failures through named factories, each passing only the values its kind needs, and
 * words them in French. The constructor builds the text once and stores it, so that what() can
 * hand out a pointer without allocating or throwing.
 */
#include "core/packs/PackError.h"

#include <utility>

namespace corvane {

// description() reads the other four members, and members are initialised in order of declaration,
// so what_ must stay declared last.
PackError::PackError(Kind kind, QString detail, qint64 found, qint64 supported)
    : kind_(kind), detail_(std::move(detail)), found_(found), supported_(supported),
      what_(description().toStdString()) {}

PackError PackError::unsupportedFormatVersion(qint64 found, qint64 supported) {
    return {Kind::unsupportedFormatVersion, {}, found, supported};
}
PackError PackError::malformed(const QString& detail) {
    return {Kind::malformed, detail};
}
PackError PackError::inconsistent(const QString& detail) {
    return {Kind::inconsistent, detail};
}
PackError PackError::notACorvanePack() {
    return {Kind::notACorvanePack, {}};
}
PackError PackError::empty() {
    return {Kind::empty, {}};
}

QString PackError::description() const {
    switch (kind_) {
    case Kind::unsupportedFormatVersion:
        return QStringLiteral("Ce paquet a été créé par une version plus récente de Corvane (format ") +
               QString::number(found_) + QStringLiteral(", cette version lit jusqu'au ") +
               QString::number(supported_) + QStringLiteral("). Mettez Corvane à jour.");
    case Kind::malformed:
        return QStringLiteral("Ce paquet est illisible ou abîmé : ") + detail_;
    case Kind::inconsistent:
        return QStringLiteral("Ce paquet est incohérent : ") + detail_;
    case Kind::notACorvanePack:
        return QStringLiteral("Ce fichier n'est pas un paquet Corvane.");
    case Kind::empty:
        return QStringLiteral("Ce paquet ne contient aucun élément.");
    }
    // Reached only by a value outside the enum; having no default case lets compilers warn about
    // an unhandled kind.
    return {};
}

} // namespace corvane
