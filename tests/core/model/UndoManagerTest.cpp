#include "core/model/UndoManager.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A counter whose every change registers its opposite, as document edits do.
struct Counter {
    UndoManager undo;
    int value = 0;

    void set(int v, const QString& name) {
        const int old = value;
        value = v;
        undo.registerUndo([this, old, name] { set(old, name); });
        undo.setActionName(name);
    }
};

TEST(UndoManager, UndoRedoKeepNames) {
    Counter c;
    c.set(1, "un");
    c.set(2, "deux");
    EXPECT_EQ(c.undo.undoActionName(), "deux");
    c.undo.undo();
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.undo.redoActionName(), "deux");
    EXPECT_EQ(c.undo.undoActionName(), "un");
    c.undo.redo();
    EXPECT_EQ(c.value, 2);
    c.undo.undo();
    c.undo.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(c.undo.canUndo());
    c.undo.redo();
    c.undo.redo();
    EXPECT_EQ(c.value, 2);
    EXPECT_FALSE(c.undo.canRedo());
}

TEST(UndoManager, NewStepClearsRedo) {
    Counter c;
    c.set(1, "a");
    c.undo.undo();
    EXPECT_TRUE(c.undo.canRedo());
    c.set(5, "b");
    EXPECT_FALSE(c.undo.canRedo());
}

TEST(UndoManager, NestedGroupsUndoAsOneUnderTheOuterName) {
    Counter c;
    c.undo.beginUndoGrouping();
    c.set(1, "inner");
    c.set(2, "inner");
    c.undo.setActionName("outer");
    c.undo.endUndoGrouping();
    EXPECT_EQ(c.undo.undoCount(), 1);
    EXPECT_EQ(c.undo.undoActionName(), "outer");
    c.undo.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(c.undo.redoActionName(), "outer");
    c.undo.redo();
    EXPECT_EQ(c.value, 2);

    // An empty group leaves nothing to undo.
    c.undo.beginUndoGrouping();
    c.undo.endUndoGrouping();
    EXPECT_EQ(c.undo.undoCount(), 1);
}

// The saved state is reached again by undo or redo only while the steps that
// lead to it are kept.
TEST(UndoManager, TheSavedStateIsCleanAgainOnlyWhileItCanBeReached) {
    Counter c;
    int told = 0;
    c.undo.setCleanHandler([&] { ++told; });
    EXPECT_TRUE(c.undo.isClean()) << "nothing done yet";
    c.set(1, "a");
    c.set(2, "b");
    EXPECT_FALSE(c.undo.isClean());
    c.undo.undo();
    c.undo.undo();
    EXPECT_TRUE(c.undo.isClean());
    EXPECT_EQ(told, 1);
    c.undo.redo();
    EXPECT_FALSE(c.undo.isClean());
    c.undo.setClean(); // saved after "a"
    c.undo.redo();
    c.undo.undo();
    EXPECT_TRUE(c.undo.isClean());
    EXPECT_EQ(told, 2);

    // A new step taken before the saved state drops the steps that led to it.
    c.undo.undo();
    c.set(5, "c");
    while (c.undo.canUndo())
        c.undo.undo();
    while (c.undo.canRedo())
        c.undo.redo();
    EXPECT_FALSE(c.undo.isClean());
    EXPECT_EQ(told, 2);

    // So does a change no step records, and the oldest steps dropped past the limit.
    c.undo.setClean();
    c.undo.discardCleanState();
    EXPECT_FALSE(c.undo.isClean());
    c.undo.removeAllActions();
    EXPECT_FALSE(c.undo.isClean()) << "unsaved when the stacks went";
    c.undo.setClean();
    c.undo.removeAllActions();
    EXPECT_TRUE(c.undo.isClean()) << "saved when the stacks went";
    c.undo.setLevelsOfUndo(2);
    for (int i = 1; i <= 3; ++i)
        c.set(10 + i, "x");
    while (c.undo.canUndo())
        c.undo.undo();
    EXPECT_FALSE(c.undo.isClean());
    // Steps dropped from before the saved state leave it where it was.
    c.undo.removeAllActions();
    c.set(30, "s");
    c.undo.setClean();
    c.set(31, "t");
    c.set(32, "u");
    EXPECT_EQ(c.undo.undoCount(), 2);
    c.undo.undo();
    c.undo.undo();
    EXPECT_TRUE(c.undo.isClean());
    EXPECT_EQ(c.value, 30);
}

TEST(UndoManager, KeepsAtMostTheLevelLimit) {
    Counter c;
    for (int i = 1; i <= 101; ++i)
        c.set(i, "x");
    EXPECT_EQ(c.undo.undoCount(), 100);
    while (c.undo.canUndo())
        c.undo.undo();
    EXPECT_EQ(c.value, 1);
}

TEST(UndoManager, ALevelLimitSetLaterKeepsThatManyGroupsOnEachStack) {
    Counter c;
    for (int i = 1; i <= 5; ++i)
        c.set(i, "x");
    c.undo.setLevelsOfUndo(3);
    EXPECT_EQ(c.undo.undoCount(), 3);
    c.set(6, "x");
    EXPECT_EQ(c.undo.undoCount(), 3) << "a new step drops the oldest";
    while (c.undo.canUndo())
        c.undo.undo();
    EXPECT_EQ(c.value, 3);
    EXPECT_EQ(c.undo.redoCount(), 3);

    c.undo.setLevelsOfUndo(2);
    EXPECT_EQ(c.undo.redoCount(), 2) << "the furthest redo goes";
    while (c.undo.canRedo())
        c.undo.redo();
    EXPECT_EQ(c.value, 5);

    c.undo.setLevelsOfUndo(0);
    for (int i = 7; i <= 10; ++i)
        c.set(i, "x");
    EXPECT_EQ(c.undo.undoCount(), 6) << "0 keeps every step";
}

} // namespace
} // namespace corvane
