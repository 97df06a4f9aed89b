#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvane {

// An ECO code (B90) and the name of its opening.
struct ECOEntry {
    QString code;
    QString name;

    QJsonObject toJson() const;
    static std::optional<ECOEntry> fromJson(const QJsonValue& value);

    friend bool operator==(const ECOEntry&, const ECOEntry&) = default;
};

} // namespace corvane
