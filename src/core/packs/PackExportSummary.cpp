/*
 * Words item counts as one line such as "1 étude, 3 parties", in a fixed order of kinds, leaving
 * out counts below 1.
 */
#include "core/packs/PackExportSummary.h"

#include <QCoreApplication>
#include <QStringList>

namespace corvane {

namespace {

// Only exactly 1 takes the singular. The callers pass 1 or more, so zero does not get here.
QString counted(qint64 count, const char* one, const char* many) {
    return QCoreApplication::translate("PackExportSummary", count == 1 ? one : many).arg(count);
}

} // namespace

QString PackExportSummary::text(qint64 studies, qint64 exercises, qint64 games) {
    QStringList parts;
    if (studies >= 1)
        parts << counted(studies, "%1 étude", "%1 études");
    if (exercises >= 1)
        parts << counted(exercises, "%1 exercice", "%1 exercices");
    if (games >= 1)
        parts << counted(games, "%1 partie", "%1 parties");
    if (parts.isEmpty())
        return QCoreApplication::translate("PackExportSummary", "Aucun élément sélectionné");
    return parts.join(QStringLiteral(", "));
}

} // namespace corvane
