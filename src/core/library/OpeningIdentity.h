#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvane {

// The group of an opening's variations, as derived from its name.
struct OpeningFamily {
    QString key;
    QString name;

    QJsonObject toJson() const;
    static std::optional<OpeningFamily> fromJson(const QJsonValue& value);

    bool operator==(const OpeningFamily&) const = default;
};

// How a game's opening was classified: what the library stores with a game.
struct OpeningIdentity {
    QString ecoCode;
    QString name;
    OpeningFamily family;

    // Keys "ecoCode", "name" and "family" (an object with "key" and "name").
    QJsonObject toJson() const;
    static std::optional<OpeningIdentity> fromJson(const QJsonValue& value);

    bool operator==(const OpeningIdentity&) const = default;
};

} // namespace corvane
