/*
 * Converts the board's arrow choice to and from its stored text, and turns it into the flags that
 * say which arrow groups are drawn. zoneKind reduces the key of a ghost zone to a kind, and
 * visibleArrows combines that kind with the mode and with what the current node and the preview
 * hold. The functions keep no state of their own; the chosen mode lives in Settings.
 */
#include "core/session/ArrowMode.h"

#include "core/settings/Settings.h"

namespace corvane::ArrowModeInfo {

QString rawValue(ArrowMode mode) {
    switch (mode) {
    case ArrowMode::automatic:
        return QStringLiteral("auto");
    case ArrowMode::engine:
        return QStringLiteral("engine");
    case ArrowMode::study:
        return QStringLiteral("study");
    case ArrowMode::none:
        return QStringLiteral("none");
    }
    return {};
}

std::optional<ArrowMode> fromRawValue(const QString& raw) {
    for (ArrowMode mode : allCases)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

ArrowMode stored(const Settings& settings) {
    const QVariant value = settings.value(QLatin1String(settingsKey));
    // Only a value held as a string is read. An absent key or another type gives automatic here,
    // and unknown text does so through value_or.
    if (value.typeId() != QMetaType::QString)
        return ArrowMode::automatic;
    return fromRawValue(value.toString()).value_or(ArrowMode::automatic);
}

void save(Settings& settings, ArrowMode mode) {
    settings.setValue(QLatin1String(settingsKey), rawValue(mode));
}

ArrowZoneKind zoneKind(const std::optional<QString>& zoneKey) {
    if (!zoneKey)
        return ArrowZoneKind::none;
    const QString& key = *zoneKey;
    if (key == QLatin1String("tree"))
        return ArrowZoneKind::tree;
    if (key == QLatin1String("engine"))
        return ArrowZoneKind::engine;
    // Prefixed keys match whatever follows the colon, while "tree", "engine" and "book" must match
    // whole: "study:7" is a study, "books" is none.
    if (key.startsWith(QLatin1String("study:")) || key.startsWith(QLatin1String("folder:")) ||
        key.startsWith(QLatin1String("collection:")) || key == QLatin1String("book"))
        return ArrowZoneKind::study;
    return ArrowZoneKind::none;
}

namespace {

// The flags come in the order engine, tree, preview, review. A tree zone gives up the engine
// arrows once continuations exist: {false, true, false, true}.
VisibleArrows automaticRow(ArrowZoneKind kind, bool hasContinuations, bool previewHasStudySources) {
    switch (kind) {
    case ArrowZoneKind::none:
        return {true, true, false, true};
    case ArrowZoneKind::tree:
        return {!hasContinuations, true, false, true};
    case ArrowZoneKind::engine:
        return {true, false, false, true};
    case ArrowZoneKind::study:
        return {!previewHasStudySources, false, true, true};
    }
    return {};
}

} // namespace

VisibleArrows visibleArrows(ArrowMode mode, ArrowZoneKind kind, bool previewShown, bool hasContinuations,
                            bool previewHasStudySources) {
    // A shown preview zone wins over the engine and study modes.
    if (previewShown && (mode == ArrowMode::engine || mode == ArrowMode::study) &&
        kind != ArrowZoneKind::none)
        return automaticRow(kind, hasContinuations, previewHasStudySources);
    switch (mode) {
    case ArrowMode::automatic:
        return automaticRow(kind, hasContinuations, previewHasStudySources);
    case ArrowMode::engine:
        return {true, false, false, true};
    case ArrowMode::study:
        // A study zone gives {false, false, true, false}, another kind {false, true, false,
        // false}: tree and preview arrows exclude each other here.
        return {false, kind != ArrowZoneKind::study, kind == ArrowZoneKind::study, false};
    case ArrowMode::none:
        return {};
    }
    return {};
}

} // namespace corvane::ArrowModeInfo
