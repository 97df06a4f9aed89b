/*
 * Writes the chosen ghost sources to the settings as compact JSON and turns them back into sources
 * on loading. Saving maps each source to a small object. Loading goes through two stages: decoding
 * checks only the shape of a record, and restoring then checks that it still names something
 * usable. The two stages fail differently for the extras, where a malformed record costs the whole
 * list but an unusable one costs only itself.
 */
#include "core/session/GhostPreferences.h"

#include "core/settings/Settings.h"
#include "core/settings/SettingsJSON.h"
#include "core/util/JsonCoding.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <vector>

namespace corvane {

namespace {

// One stored source as written: "kind", then "studyPath" or "collectionID".
struct StoredSource {
    QString kind;
    std::optional<QString> studyPath;
    std::optional<QString> collectionID;
};

// Nothing for review and tree, which is how both save methods come to skip them. The strings
// written here must match those compared in restored(), or a saved source no longer loads.
std::optional<QJsonObject> encoded(const GhostSource& source) {
    QJsonObject object;
    switch (source.kind()) {
    case GhostSource::Kind::review:
    case GhostSource::Kind::tree:
        return std::nullopt;
    case GhostSource::Kind::engine:
        object.insert(QStringLiteral("kind"), QStringLiteral("engine"));
        break;
    case GhostSource::Kind::book:
        object.insert(QStringLiteral("kind"), QStringLiteral("book"));
        break;
    case GhostSource::Kind::study:
        object.insert(QStringLiteral("kind"), QStringLiteral("study"));
        object.insert(QStringLiteral("studyPath"), source.url().path());
        break;
    case GhostSource::Kind::folder:
    case GhostSource::Kind::collection:
        object.insert(QStringLiteral("kind"), source.kind() == GhostSource::Kind::folder
                                                  ? QStringLiteral("folder")
                                                  : QStringLiteral("collection"));
        // Folders and collections share this field, so the id alone does not tell them apart; only
        // "kind" does.
        object.insert(QStringLiteral("collectionID"), json::uuidText(source.id()));
        break;
    }
    return object;
}

// A record whose "kind" is missing, or whose fields have the wrong type, does not decode.
std::optional<StoredSource> decoded(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    StoredSource stored;
    const auto kind = json::requiredString(object, QStringLiteral("kind"));
    if (!kind)
        return std::nullopt;
    stored.kind = *kind;
    if (!json::optionalString(object, QStringLiteral("studyPath"), stored.studyPath) ||
        !json::optionalString(object, QStringLiteral("collectionID"), stored.collectionID))
        return std::nullopt;
    return stored;
}

// The source a record stands for, engine included; nothing when it is unusable.
std::optional<GhostSource> restored(const StoredSource& stored) {
    if (stored.kind == QLatin1String("engine"))
        return GhostSource::engine();
    if (stored.kind == QLatin1String("book"))
        return GhostSource::book();
    if (stored.kind == QLatin1String("study")) {
        if (!stored.studyPath || !QFileInfo::exists(*stored.studyPath))
            return std::nullopt;
        return GhostSource::study(QUrl::fromLocalFile(*stored.studyPath));
    }
    if (stored.kind == QLatin1String("folder") || stored.kind == QLatin1String("collection")) {
        // The id is parsed but not looked up, so a folder or collection deleted since the last
        // launch still comes back as a source.
        const auto id = stored.collectionID ? json::uuidValue(*stored.collectionID) : std::nullopt;
        if (!id)
            return std::nullopt;
        return stored.kind == QLatin1String("folder") ? GhostSource::folder(*id)
                                                      : GhostSource::collection(*id);
    }
    // An unknown kind gets this far because decoding accepts any string; it is dropped here
    // without spoiling the records around it.
    return std::nullopt;
}

} // namespace

// The settings are held through a QPointer, so the null tests in the methods also cover a Settings
// object destroyed after construction.
GhostPreferences::GhostPreferences(Settings* settings, QString storageKey, QString extraStorageKey)
    : storageKey_(std::move(storageKey)), extraStorageKey_(std::move(extraStorageKey)), defaults_(settings) {}

void GhostPreferences::saveLastSource(const GhostSource& source) const {
    const auto object = encoded(source);
    // With review or tree as the source the stored value is left untouched, so the next launch
    // returns to the last source that could be stored.
    if (!defaults_ || !object)
        return;
    defaults_->setValue(storageKey_, QJsonDocument(*object).toJson(QJsonDocument::Compact));
}

void GhostPreferences::saveExtraSources(const QSet<GhostSource>& sources) const {
    if (!defaults_)
        return;
    // Sorted so that an unchanged set writes the same bytes and announces nothing.
    std::vector<QJsonObject> objects;
    for (const GhostSource& source : sources)
        if (auto object = encoded(source))
            objects.push_back(*object);
    const auto text = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    // The set's iteration order is not stable, so the compact text serves as the sort key. Book
    // and engine, for example, come out as [{"kind":"book"},{"kind":"engine"}] whichever the set
    // yields first.
    std::sort(objects.begin(), objects.end(),
              [&text](const QJsonObject& a, const QJsonObject& b) { return text(a) < text(b); });
    QJsonArray array;
    for (const QJsonObject& object : objects)
        array.append(object);
    defaults_->setValue(extraStorageKey_, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

GhostSource GhostPreferences::loadLastSource() const {
    if (!defaults_)
        return GhostSource::engine();
    const auto stored = decodedJSON(*defaults_, storageKey_, [](const QJsonDocument& document) {
        return document.isObject() ? decoded(document.object()) : std::nullopt;
    });
    // A missing or malformed value and a well-formed record that names nothing usable both end up
    // empty here, and so both give the engine.
    const auto source = stored ? restored(*stored) : std::nullopt;
    return source.value_or(GhostSource::engine());
}

QSet<GhostSource> GhostPreferences::loadExtraSources() const {
    if (!defaults_)
        return {};
    const auto records =
        decodedJSON(*defaults_, extraStorageKey_,
                    [](const QJsonDocument& document) -> std::optional<std::vector<StoredSource>> {
                        if (!document.isArray())
                            return std::nullopt;
                        std::vector<StoredSource> out;
                        for (const QJsonValue& value : document.array()) {
                            auto stored = decoded(value);
                            // One record that does not decode rejects the whole array, and no
                            // extras load.
                            if (!stored)
                                return std::nullopt;
                            out.push_back(std::move(*stored));
                        }
                        return out;
                    });
    QSet<GhostSource> sources;
    if (!records)
        return sources;
    for (const StoredSource& stored : *records) {
        const auto source = restored(stored);
        // The engine is written when it is among the extras but left out on loading, so it comes
        // back only as the primary source.
        if (source && source->kind() != GhostSource::Kind::engine)
            sources.insert(*source);
    }
    return sources;
}

} // namespace corvane
