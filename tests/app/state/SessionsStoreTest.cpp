/*
 * Checks the store of open sessions and the two ids kept beside the list: the focused session and
 * the one waiting for a closing answer. The tests drive the store directly, without AppState, and
 * so fix its own rules: adding a session focuses it, and removing one corrects the ids that
 * pointed to it. Signals are counted only in the last test.
 */
#include "app/state/SessionsStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

std::shared_ptr<GameSession> newSession() {
    return std::make_shared<GameSession>(GameDocument::newCasualGame());
}

// A QSignalSpy counts from its construction, so a Spies made inside a block leaves out the calls
// that came before.
struct Spies {
    explicit Spies(SessionsStore& store)
        : sessions(&store, &SessionsStore::sessionsChanged),
          focused(&store, &SessionsStore::focusedSessionIDChanged),
          pending(&store, &SessionsStore::pendingCloseSessionIDChanged) {}
    QSignalSpy sessions, focused, pending;
};

TEST(SessionsStore, RemovingMovesTheFocusToTheLastSessionOnlyWhenTheFocusedOneGoes) {
    SessionsStore store;
    auto a = newSession(), b = newSession(), c = newSession();
    store.add(a);
    store.add(b);
    store.add(c);
    EXPECT_EQ(store.focusedSessionID(), c->id());
    // C is both focused and last; with it gone the focus falls to b, the last of a and b.
    store.remove(c->id());
    EXPECT_EQ(store.focusedSessionID(), b->id());
    store.remove(a->id());
    EXPECT_EQ(store.focusedSessionID(), b->id());
    ASSERT_EQ(store.sessions().size(), 1u);

    // Both ids now point to the same session, so one removal has to clear both.
    store.setPendingCloseSessionID(b->id());
    store.remove(b->id());
    EXPECT_FALSE(store.focusedSessionID());
    EXPECT_FALSE(store.pendingCloseSessionID());
    EXPECT_EQ(store.focusedSession(), nullptr);
}

TEST(SessionsStore, FocusedSessionFallsBackToTheLastOne) {
    SessionsStore store;
    auto a = newSession(), b = newSession();
    store.add(a);
    store.add(b);
    store.setFocusedSessionID(std::nullopt);
    EXPECT_EQ(store.focusedSession(), b.get());
    // An id that matches no session is treated like a missing one when the focused session is
    // looked up.
    store.setFocusedSessionID(QUuid::createUuid());
    EXPECT_EQ(store.focusedSession(), b.get());
    store.setFocusedSessionID(a->id());
    EXPECT_EQ(store.focusedSession(), a.get());
    EXPECT_EQ(store.session(b->id()), b.get());
    EXPECT_EQ(store.session(QUuid::createUuid()), nullptr);
}

TEST(SessionsStore, ListWritesAlwaysNotifyAndIdWritesOnlyOnChange) {
    SessionsStore store;
    auto a = newSession();
    store.add(a);
    store.setPendingCloseSessionID(a->id());
    {
        Spies spies(store);
        store.remove(QUuid::createUuid());
        // The list is written even when nothing matched; the ids stay.
        EXPECT_EQ(spies.sessions.count(), 1);
        EXPECT_EQ(spies.focused.count(), 0);
        EXPECT_EQ(spies.pending.count(), 0);
        // The id is the one already held, since add focused it, so nothing is announced.
        store.setFocusedSessionID(a->id());
        EXPECT_EQ(spies.focused.count(), 0);
    }
    {
        Spies spies(store);
        store.removeAll();
        // The list is emptied and both ids go from a's id to none: one signal for each of the
        // three.
        EXPECT_EQ(spies.sessions.count(), 1);
        EXPECT_EQ(spies.focused.count(), 1);
        EXPECT_EQ(spies.pending.count(), 1);
        EXPECT_TRUE(store.sessions().empty());
    }
    {
        // Both ids already absent: only the list is announced.
        Spies spies(store);
        store.removeAll();
        EXPECT_EQ(spies.sessions.count(), 1);
        EXPECT_EQ(spies.focused.count(), 0);
        EXPECT_EQ(spies.pending.count(), 0);
    }
}

} // namespace
} // namespace corvane
