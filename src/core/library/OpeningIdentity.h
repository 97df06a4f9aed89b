#pragma once

#include <QString>

namespace corvane {

struct OpeningFamily {
    QString key;
    QString name;
    bool operator==(const OpeningFamily&) const = default;
};

// How a game's opening was classified: what the library stores with a game.
struct OpeningIdentity {
    QString ecoCode;
    QString name;
    OpeningFamily family;
    bool operator==(const OpeningIdentity&) const = default;
};

} // namespace corvane
