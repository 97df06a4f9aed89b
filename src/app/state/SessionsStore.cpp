/*
 * Keeps the open sessions in the order they were added, and keeps the focused and pending ids in
 * step with that list. A change edits the list first, then emits sessionsChanged, then updates the
 * ids through setters that stay silent when the value is the same. During sessionsChanged after a
 * removal, an id may therefore still name a session that is gone; focusedSession then falls back
 * to the last one.
 */
#include "app/state/SessionsStore.h"

namespace corvane {

void SessionsStore::setFocusedSessionID(const std::optional<QUuid>& id) {
    if (id == focusedSessionID_)
        return;
    focusedSessionID_ = id;
    emit focusedSessionIDChanged();
}

void SessionsStore::setPendingCloseSessionID(const std::optional<QUuid>& id) {
    if (id == pendingCloseSessionID_)
        return;
    pendingCloseSessionID_ = id;
    emit pendingCloseSessionIDChanged();
}

GameSession* SessionsStore::focusedSession() const {
    if (focusedSessionID_) {
        if (GameSession* s = session(*focusedSessionID_))
            return s;
    }
    return sessions_.empty() ? nullptr : sessions_.back().get();
}

GameSession* SessionsStore::session(const QUuid& id) const {
    for (const auto& s : sessions_) {
        if (s->id() == id)
            return s.get();
    }
    return nullptr;
}

void SessionsStore::add(std::shared_ptr<GameSession> session) {
    // Read before the move, which leaves the parameter null.
    const QUuid id = session->id();
    sessions_.push_back(std::move(session));
    emit sessionsChanged();
    setFocusedSessionID(id);
}

void SessionsStore::remove(const QUuid& id) {
    // Held until the store is consistent again, so observers never see a freed session.
    std::vector<std::shared_ptr<GameSession>> removed;
    std::erase_if(sessions_, [&](const std::shared_ptr<GameSession>& s) {
        if (s->id() != id)
            return false;
        removed.push_back(s);
        return true;
    });
    for (const auto& session : removed)
        session->close();
    emit sessionsChanged();
    // Focus moves to the last remaining session only if the removed one had it.
    if (focusedSessionID_ == id)
        setFocusedSessionID(sessions_.empty() ? std::nullopt : std::optional<QUuid>(sessions_.back()->id()));
    if (pendingCloseSessionID_ == id)
        setPendingCloseSessionID(std::nullopt);
}

void SessionsStore::removeAll() {
    // The list is emptied before any session closes, while the local copy keeps them alive until
    // the signals are out.
    auto removed = std::exchange(sessions_, {});
    for (const auto& session : removed)
        session->close();
    emit sessionsChanged();
    setFocusedSessionID(std::nullopt);
    setPendingCloseSessionID(std::nullopt);
}

} // namespace corvane
