#pragma once

#include "core/model/EngineLine.h"
#include "core/session/GhostSource.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane {

// One previewed continuation and the source it came from.
struct GhostLine {
    EngineLine line;
    GhostSource source;
    // The folder chosen as a source, for a line of one of its studies: the
    // line is named after its study but kept in the folder's zone.
    std::optional<GhostSource> folder{};

    const GhostSource& zoneSource() const { return folder ? *folder : source; }
    QString zoneKey() const { return zoneSource().zoneKey(); }
};

using GhostLines = std::vector<GhostLine>;

// One row of the inspector's ghost section; `unifiedIndex` addresses the
// combined lines.
struct TaggedGhostLine {
    EngineLine line;
    std::optional<QString> badge;
    std::optional<QString> badgeIcon;
    GhostSource source;
    int unifiedIndex = 0;
    // As GhostLine's: where the row's line belongs among the zones.
    std::optional<GhostSource> folder{};

    const GhostSource& zoneSource() const { return folder ? *folder : source; }

    // The row's identity in lists: badge, "|", the moves joined by blanks.
    QString listKey() const {
        return badge.value_or(QString()) + QLatin1Char('|') + line.moves.join(QLatin1Char(' '));
    }
};

// The inspector's ghost section: the lines of the chosen sources other than
// the engine and the tree.
struct GhostInspectorInfo {
    QString sourceLabel;
    std::vector<TaggedGhostLine> lines;
    // In `lines`; -1 when the selected line is not among them.
    int activeLineIndex = -1;
    int activeStepIndex = -1;
};

} // namespace corvane
