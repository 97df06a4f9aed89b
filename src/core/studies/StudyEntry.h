#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

namespace corvane {

// One study or exercise of a studies folder: what the exports read of it.
// The studies store adds the rest of its fields.
struct StudyEntry {
    QUuid id;
    QString title;
    QUrl fileURL;
};

} // namespace corvane
