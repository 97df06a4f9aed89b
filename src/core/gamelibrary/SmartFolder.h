#pragma once

#include "core/library/SmartFolderCriteria.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace corvane {

// A saved filter of the library, as stored in "smartFolders.json".
struct SmartFolder {
    QUuid id;
    QString name;
    SmartFolderCriteria criteria;
    QDateTime createdAt;

    QJsonObject toJson() const;
    // Nothing when the record is not one.
    static std::optional<SmartFolder> fromJson(const QJsonValue& json);

    bool operator==(const SmartFolder&) const = default;
};

} // namespace corvane
