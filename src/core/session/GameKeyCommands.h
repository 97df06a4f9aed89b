#pragma once

#include "core/model/MoveNode.h"
#include "core/session/GhostLine.h"
#include "core/session/GhostLineProvider.h"
#include "core/shortcuts/ShortcutBinding.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class GameSession;
class ShortcutsStore;

// The open fork chooser: the node whose alternatives are offered and the
// position of the highlighted one.
struct ForkChoiceState {
    MoveNode::Ptr anchor;
    int selectedIndex = 0;
    friend bool operator==(const ForkChoiceState&, const ForkChoiceState&) = default;
};

// What the keyboard does in a game window, without the window: the fork
// chooser's keys, the nineteen rebindable actions, Escape and Return, each
// carried out on the session's models. Main thread only.
class GameKeyCommands : public QObject {
    Q_OBJECT
  public:
    enum class KeyResult { handled, ignored };

    struct KeyboardContext {
        bool textViewHasFocus = false;
        bool forkPromptEnabled = false;
        bool analysisMode = false;
        bool forkChooserOpen = false;
        bool hasDesignatedVariation = false;
        bool ghostMode = false;
        int ghostStepIndex = -1;
        int childCount = 0;
    };

    static constexpr const char* forkPromptKey = "ui.forkPromptEnabled";
    static constexpr const char* arrowPlaysLineKey = "ghost.arrowPlaysLine";

    // Makes the ghost line provider of the moment, each time lines are needed.
    using ProviderFactory = std::function<GhostLineProvider()>;

    // Without a store, the session's (none: no shortcut); without a factory,
    // providers built from the session alone.
    explicit GameKeyCommands(GameSession& session, ShortcutsStore* store = nullptr,
                             ProviderFactory ghostLines = {}, QObject* parent = nullptr);
    ~GameKeyCommands() override;

    GameSession& session() const { return session_; }
    ShortcutsStore* store() const { return store_; }

    // Whether the focused widget edits text; the window answers it.
    void setTextFocusProbe(std::function<bool()> probe) { textFocusProbe_ = std::move(probe); }

    const std::optional<ForkChoiceState>& forkChoice() const { return forkChoice_; }
    void setForkChoice(std::optional<ForkChoiceState> choice);
    const std::optional<int>& hoveredLineIndex() const { return hoveredLineIndex_; }
    void setHoveredLineIndex(std::optional<int> index);

    // A press offered to the four handlers in turn: the fork chooser, the
    // shortcut actions, Escape, Return.
    KeyResult handleKeyPress(int key, Qt::KeyboardModifiers modifiers);

    KeyResult handleForkChooserKey(int key);
    KeyResult handleShortcutKey(int key, Qt::KeyboardModifiers modifiers);
    KeyResult handleEscapeKey();
    KeyResult handleReturnKey();
    KeyResult performShortcut(ShortcutAction action);
    KeyboardContext keyboardContext() const;

    void cycleHoveredLine(int step);
    void syncDesignatedVariationFromGhostLine();
    void syncGhostLineFromDesignatedVariation();

    // The combined ghost lines of the current position (empty when none).
    GhostLines lines() const;
    // The first move of the selected ghost line, once the line is kept in
    // its zone; nothing for a tree line.
    std::optional<QString> activeGhostMove();

  signals:
    void forkChoiceChanged();
    void hoveredLineIndexChanged();

  private:
    // An option of the settings, off without them.
    bool setting(const char* key) const;
    std::vector<MoveNode::Ptr> alternativesOf(const MoveNode::Ptr& node) const;
    KeyResult stepGhost(int step);
    KeyResult cycleSiblings(int step);
    KeyResult treeSibling(int step);
    KeyResult cycleVariationOrLine(int step);
    KeyResult jumpMistake(bool forward);
    KeyResult jumpPrevBranchPoint();
    KeyResult navigateNext();

    GameSession& session_;
    QPointer<ShortcutsStore> store_;
    ProviderFactory ghostLines_;
    std::function<bool()> textFocusProbe_;
    std::optional<ForkChoiceState> forkChoice_;
    std::optional<int> hoveredLineIndex_;
};

} // namespace corvane
