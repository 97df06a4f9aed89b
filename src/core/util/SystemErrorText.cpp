/*
 * Turns an errno value into a French phrase through one switch, with related codes sharing a
 * phrase. The phrases start in lower case and end with a full stop, so a new one should keep that
 * form.
 */
#include "core/util/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace corvane {

QString frenchSystemErrorText(int error) {
    switch (error) {
    case EACCES:
        return QStringLiteral("permission refusée.");
    case EPERM:
        return QStringLiteral("opération non permise.");
    case ENOENT:
        return QStringLiteral("ce dossier n'existe pas.");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier.");
    case EISDIR:
        return QStringLiteral("c'est un dossier.");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("un élément de ce nom existe déjà.");
    case ENOSPC:
        return QStringLiteral("le disque est plein.");
    case EDQUOT:
        return QStringLiteral("le quota du disque est dépassé.");
    case EROFS:
        return QStringLiteral("le disque est en lecture seule.");
    case ENAMETOOLONG:
        return QStringLiteral("le nom du fichier est trop long.");
    case EFBIG:
        return QStringLiteral("le fichier est trop gros.");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie du disque.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("le fichier est occupé.");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques dans le chemin.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts.");
    // Any other code, 0 included, shows its number and the C library's own text, decoded from the
    // locale's encoding. Both values go into a single arg() call, so a "%1" inside the system's
    // text would not be replaced in turn.
    default:
        return QStringLiteral("erreur système %1 (%2).")
            .arg(QString::number(error), QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace corvane
