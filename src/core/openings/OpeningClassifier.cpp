#include "core/openings/OpeningClassifier.h"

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
    if (eco.isEmpty())
        return std::nullopt;
    const QString opening = openingTag ? text::trimSpacesAndTabs(*openingTag) : QString();
    QString name = opening;
    if (name.isEmpty())
        name = table.nameForCode(eco).value_or(QStringLiteral("Ouverture ") + eco);
    return identity(eco, name);
}

} // namespace corvane::OpeningClassifier
