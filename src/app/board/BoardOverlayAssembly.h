#pragma once

#include "app/board/BoardInputs.h"
#include "app/look/AdaptiveColor.h"
#include "core/session/GhostLine.h"

#include <QUuid>

#include <optional>

namespace corvane {

class GameSession;
class Settings;

// What the board of a game window is built from besides the session: the
// four display settings, the engine line under the pointer and the preview
// lines of the view model's sources.
struct BoardOverlayInputs {
    static constexpr const char* projectOnBoardKey = "ghost.projectOnBoard";
    static constexpr const char* panelArrowsKey = "ghost.panelArrows";
    static constexpr const char* variationArrowsKey = "ghost.variationArrows";
    static constexpr const char* engineArrowsAllKey = "board.engineArrowsAll";

    GameSession* session = nullptr;
    bool projectOnBoard = true;
    bool panelArrows = false;
    bool variationArrows = true;
    bool engineArrowsAll = false;
    std::optional<int> hoveredLineIndex;
    // The combined lines of the ghost sources; only read in ghost mode.
    std::optional<GhostLines> previewLines;
    ColorScheme scheme = ColorScheme::dark;

    // The four settings as stored, their defaults when absent.
    void readSettings(const Settings& settings);
    static bool isSettingKey(const QString& key);
};

namespace BoardOverlayAssembly {

// Everything the board draws for the session's current state: the position
// or the projected preview, the arrow groups the arrow mode lets through,
// ghosts, badges and king marks, and the callbacks into the session.
BoardInputs assemble(const BoardOverlayInputs& in);

// Shift green, else Alt blue, else Ctrl yellow, else red.
AnnotationColor annotationColor(Qt::KeyboardModifiers modifiers);

// The id of the preview arrow of ordinal `k`: the same for the whole run, so
// the board keeps animating one arrow while lines come and go.
QUuid previewArrowID(int k);

// The line among the preview lines whose index is `index`, when in range.
const GhostLine* lineAt(const std::optional<GhostLines>& lines, int index);
// The index of the first engine line, when there is one.
std::optional<int> firstEngineLine(const GhostLines& lines);

} // namespace BoardOverlayAssembly

} // namespace corvane
