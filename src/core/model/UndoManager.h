#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace corvane {

// Undo and redo stacks of named groups of handlers. Groups are opened and
// closed explicitly; a group opened inside another becomes part of it. While
// a group is undone, the handlers it runs register into the redo group (and
// the other way round), so a step can be undone and redone any number of times.
class UndoManager {
  public:
    using Handler = std::function<void()>;

    explicit UndoManager(int levelsOfUndo = 100) : levels_(levelsOfUndo) {}
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // At most this many groups are kept on each stack; the oldest go first. 0: no limit.
    int levelsOfUndo() const { return levels_; }
    void setLevelsOfUndo(int levels);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(open_.size()); }

    // Outside any group the handler gets a group of its own.
    void registerUndo(Handler handler);
    // Names the innermost open group, else the group last registered.
    void setActionName(const QString& name);

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    QString undoActionName() const { return undoStack_.empty() ? QString() : undoStack_.back().name; }
    QString redoActionName() const { return redoStack_.empty() ? QString() : redoStack_.back().name; }
    int undoCount() const { return static_cast<int>(undoStack_.size()); }
    int redoCount() const { return static_cast<int>(redoStack_.size()); }

    // Nothing happens while a group is open.
    void undo();
    void redo();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // Drops both stacks; the saved state stays reachable only when it is the present one.
    void removeAllActions();

    // The saved state: the present one after setClean(), until an undo or redo
    // moves away from it. A new step taken while it lies on the redo stack, or
    // dropped with the oldest steps, leaves it out of reach, as does discardCleanState()
    // for a change no step records.
    void setClean() { cleanIndex_ = undoCount(); }
    bool isClean() const { return cleanIndex_ == undoCount(); }
    void discardCleanState() { cleanIndex_ = unreachable; }
    // Called when an undo or redo arrives back at the saved state.
    void setCleanHandler(std::function<void()> handler) { onClean_ = std::move(handler); }

    // Called after every change of the stacks, for views that show the names.
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

  private:
    struct Group {
        std::vector<Handler> actions;
        QString name;
    };

    std::vector<Group>& targetStack() { return undoing_ ? redoStack_ : undoStack_; }
    void push(std::vector<Group>& stack, Group group);
    // Drops the oldest groups past the limit, keeping the saved state's place.
    void trim(std::vector<Group>& stack);
    void runTop(std::vector<Group>& from, bool& flag);
    void notify();

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> open_;
    int levels_;
    bool undoing_ = false;
    bool redoing_ = false;
    std::function<void()> onChange_;
    static constexpr int unreachable = -1;
    // The undo stack's size at the saved state.
    int cleanIndex_ = 0;
    std::function<void()> onClean_;
};

} // namespace corvane
