#include "core/studies/RepertoirePerformance.h"

#include <QDir>

namespace corvane {

RepertoirePerformance& RepertoirePerformance::shared() {
    static RepertoirePerformance store;
    return store;
}

Hook<QString()>& RepertoirePerformance::storageRoot() {
    static Hook<QString()> hook;
    return hook;
}

QString RepertoirePerformance::stateFolder() {
    const QString root = storageRoot().callOr(QString());
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Studies/.drill-state"));
}

} // namespace corvane
