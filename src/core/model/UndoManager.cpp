/*
 * Keeps undo and redo steps as groups of handlers and tracks where the saved state lies among
 * them. registerUndo adds to the innermost open group or makes a group of its own, and closing the
 * outermost group puts it on a stack. Undo and redo share runTop, which runs a step's handlers
 * while a fresh group is open, so that what they register becomes the opposite step.
 */
#include "core/model/UndoManager.h"

namespace corvane {

void UndoManager::setLevelsOfUndo(int levels) {
    levels_ = levels;
    trim(undoStack_);
    trim(redoStack_);
}

void UndoManager::trim(std::vector<Group>& stack) {
    // A limit of 0 or less means no limit.
    if (levels_ <= 0 || static_cast<int>(stack.size()) <= levels_)
        return;
    // With 5 undo steps and a limit of 3, 2 are dropped: a clean index of 4 becomes 2, while an
    // index of 1 lay in the lost part and becomes unreachable.
    const int dropped = static_cast<int>(stack.size()) - levels_;
    stack.erase(stack.begin(), stack.begin() + dropped);
    if (cleanIndex_ == unreachable)
        return;
    // The oldest undo steps lead towards the saved state when it lies before
    // them; the oldest redo steps when it lies beyond them.
    if (&stack == &undoStack_)
        cleanIndex_ = cleanIndex_ < dropped ? unreachable : cleanIndex_ - dropped;
    else if (cleanIndex_ > undoCount() + redoCount())
        cleanIndex_ = unreachable;
}

void UndoManager::beginUndoGrouping() {
    open_.push_back(Group{});
}

void UndoManager::endUndoGrouping() {
    if (open_.empty())
        return;
    Group group = std::move(open_.back());
    open_.pop_back();
    if (!open_.empty()) {
        Group& parent = open_.back();
        for (Handler& h : group.actions)
            parent.actions.push_back(std::move(h));
        if (parent.name.isEmpty())
            parent.name = group.name;
        return;
    }
    if (group.actions.empty())
        return;
    push(targetStack(), std::move(group));
    notify();
}

void UndoManager::registerUndo(Handler handler) {
    // A new edit discards the redo steps, and a saved state that lay among them cannot be reached
    // again. Handlers registering during undo or redo must leave those steps alone.
    if (!undoing_ && !redoing_) {
        redoStack_.clear();
        if (cleanIndex_ > undoCount())
            cleanIndex_ = unreachable;
    }
    if (open_.empty()) {
        beginUndoGrouping();
        open_.back().actions.push_back(std::move(handler));
        endUndoGrouping();
        return;
    }
    open_.back().actions.push_back(std::move(handler));
}

void UndoManager::setActionName(const QString& name) {
    // The opposite of an undone or redone group keeps that group's name.
    if ((undoing_ || redoing_) && open_.size() == 1)
        return;
    if (!open_.empty()) {
        open_.back().name = name;
        return;
    }
    std::vector<Group>& stack = targetStack();
    if (!stack.empty()) {
        stack.back().name = name;
        notify();
    }
}

void UndoManager::push(std::vector<Group>& stack, Group group) {
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::runTop(std::vector<Group>& from, bool& flag) {
    if (from.empty() || !open_.empty())
        return;
    Group group = std::move(from.back());
    from.pop_back();
    flag = true;
    open_.push_back(Group{{}, group.name});
    // The handler registered last runs first, because later changes build on earlier ones.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    Group opposite = std::move(open_.back());
    open_.clear();
    flag = false;
    if (!opposite.actions.empty())
        push(&from == &undoStack_ ? redoStack_ : undoStack_, std::move(opposite));
    notify();
    if (isClean() && onClean_)
        onClean_();
}

void UndoManager::undo() {
    runTop(undoStack_, undoing_);
}

void UndoManager::redo() {
    runTop(redoStack_, redoing_);
}

void UndoManager::removeAllActions() {
    // Asked before the stacks are emptied; a clean state then lies at index 0 of the empty
    // history.
    cleanIndex_ = isClean() ? 0 : unreachable;
    undoStack_.clear();
    redoStack_.clear();
    open_.clear();
    notify();
}

void UndoManager::notify() {
    if (onChange_)
        onChange_();
}

} // namespace corvane
