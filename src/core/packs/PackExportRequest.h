#pragma once

#include "core/packs/PackBuilder.h"
#include "core/packs/PackExportSummary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace corvane {

// The items gathered for a new pack, waiting for its form. Each request has a
// new id: a form shown for one is never reused for another.
struct PackExportRequest {
    QUuid id;
    // Games first, then studies, then exercises, each in its caller's order.
    QList<PackDraftItem> drafts;
    // Tag name → colour id, the last colour met winning.
    QHash<QString, QString> tagColors;
    PackExportSummary summary;
    // Empty when the caller proposes no name.
    QString suggestedName;

    bool operator==(const PackExportRequest&) const = default;
};

} // namespace corvane
