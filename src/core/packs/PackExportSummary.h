#pragma once

#include <QString>

namespace corvane {

// How many items of each kind a pack export holds.
struct PackExportSummary {
    qint64 studies = 0;
    qint64 exercises = 0;
    qint64 games = 0;

    qint64 total() const { return studies + exercises + games; }
    QString text() const { return text(studies, exercises, games); }
    // "2 études, 1 partie"; "Aucun élément sélectionné" when all three are 0.
    static QString text(qint64 studies, qint64 exercises, qint64 games);

    bool operator==(const PackExportSummary&) const = default;
};

} // namespace corvane
