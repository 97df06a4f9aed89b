#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

class Settings;

// Which helping arrows the board draws; kept across launches.
// `automatic` is the mode whose stored text is "auto".
enum class ArrowMode { automatic, engine, study, none };

// What the key of the shown ghost zone stands for.
enum class ArrowZoneKind { none, tree, engine, study };

// One flag per arrow group.
struct VisibleArrows {
    bool engineArrows = false;
    bool treeArrows = false;
    bool previewArrows = false;
    bool reviewArrow = false;

    friend bool operator==(const VisibleArrows&, const VisibleArrows&) = default;
};

namespace ArrowModeInfo {

inline constexpr auto settingsKey = "board.arrowMode";
inline constexpr std::array<ArrowMode, 4> allCases = {ArrowMode::automatic, ArrowMode::engine,
                                                      ArrowMode::study, ArrowMode::none};

QString rawValue(ArrowMode mode);
// Exactly "auto", "engine", "study" or "none", letter case included.
std::optional<ArrowMode> fromRawValue(const QString& raw);
// The stored mode, auto when absent or unknown.
ArrowMode stored(const Settings& settings);
void save(Settings& settings, ArrowMode mode);

ArrowZoneKind zoneKind(const std::optional<QString>& zoneKey);

// `previewShown`: ghost mode on with a zone set; `hasContinuations`: the
// current node has a non-preview child; `previewHasStudySources`: a preview
// line comes from a study, folder, collection or the book.
VisibleArrows visibleArrows(ArrowMode mode, ArrowZoneKind zoneKind, bool previewShown, bool hasContinuations,
                            bool previewHasStudySources);

} // namespace ArrowModeInfo

} // namespace corvane
