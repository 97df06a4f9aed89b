#pragma once

#include "core/library/OpeningIdentity.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class ECODatabase;
class GameDocument;

// A game's opening from its moves, else from its own "ECO" and "Opening" tags.
namespace OpeningClassifier {

std::optional<OpeningIdentity> classify(const QStringList& sans, const std::optional<QString>& ecoTag,
                                        const std::optional<QString>& openingTag, const ECODatabase& table);
// The same for the document's main line and its own "ECO" and "Opening" tags.
std::optional<OpeningIdentity> classify(const GameDocument& document, const ECODatabase& table);
// The table match alone.
std::optional<OpeningIdentity> classify(const QStringList& sans, const ECODatabase& table);

} // namespace OpeningClassifier

} // namespace corvane
