#pragma once

#include <QString>

namespace corvane::PackExportSummary {

// "2 études, 1 partie"; "Aucun élément sélectionné" when all three are 0.
QString text(qint64 studies, qint64 exercises, qint64 games);

} // namespace corvane::PackExportSummary
