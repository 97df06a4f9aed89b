/*
 * Names a game's opening by matching its moves against the table, falling back on its tags when no
 * row matches. The document overload gathers main-line moves and tags for the tag overload, which
 * first asks the table-only one. Both routes end in identity(), which adds the family derived from
 * the name.
 */
#include "core/openings/OpeningClassifier.h"

#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningFamilies.h"
#include "core/util/TextTrimming.h"

namespace corvane::OpeningClassifier {

namespace {

OpeningIdentity identity(const QString& code, const QString& name) {
    return OpeningIdentity{code, name, OpeningFamilies::family(name)};
}

} // namespace

std::optional<OpeningIdentity> classify(const QStringList& sans, const ECODatabase& table) {
    if (const auto entry = table.lookup(sans))
        return identity(entry->code, entry->name);
    return std::nullopt;
}

std::optional<OpeningIdentity> classify(const QStringList& sans, const std::optional<QString>& ecoTag,
                                        const std::optional<QString>& openingTag, const ECODatabase& table) {
    if (auto fromMoves = classify(sans, table))
        return fromMoves;
    const QString eco = ecoTag ? text::trimSpacesAndTabs(*ecoTag) : QString();
    // The code is indispensable here: an "Opening" tag alone identifies nothing.
    if (eco.isEmpty())
        return std::nullopt;
    const QString opening = openingTag ? text::trimSpacesAndTabs(*openingTag) : QString();
    QString name = opening;
    // The tag's own name wins, then the table's, then a generic one such as "Ouverture B90". A tag
    // "b90" can find the B90 name, yet the identity keeps "b90" as written.
    if (name.isEmpty())
        name = table.nameForCode(eco).value_or(QStringLiteral("Ouverture ") + eco);
    return identity(eco, name);
}

std::optional<OpeningIdentity> classify(const GameDocument& document, const ECODatabase& table) {
    // Each move's SAN is worked out when read: only those a row can reach are.
    QStringList sans;
    for (const auto& node : document.mainLine()) {
        // If the longest row holds 20 moves, collection stops at 20 SANs however long the game is.
        if (sans.size() >= table.longestLine())
            break;
        if (const auto san = node->san())
            sans.push_back(*san);
    }
    const auto& other = document.tags().other;
    const auto tag = [&](const QString& name) -> std::optional<QString> {
        const auto it = other.constFind(name);
        return it == other.cend() ? std::nullopt : std::optional<QString>(*it);
    };
    return classify(sans, tag(QStringLiteral("ECO")), tag(QStringLiteral("Opening")), table);
}

} // namespace corvane::OpeningClassifier
