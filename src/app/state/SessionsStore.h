#pragma once

#include "core/session/GameSession.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The open game sessions, which one has the focus and which one waits for the
// user's answer before it closes. Owns the sessions. Main thread only.
class SessionsStore : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const std::vector<std::shared_ptr<GameSession>>& sessions() const { return sessions_; }
    const std::optional<QUuid>& focusedSessionID() const { return focusedSessionID_; }
    const std::optional<QUuid>& pendingCloseSessionID() const { return pendingCloseSessionID_; }
    void setFocusedSessionID(const std::optional<QUuid>& id);
    void setPendingCloseSessionID(const std::optional<QUuid>& id);

    // The session of the focused id; else the last one; nothing when none is open.
    GameSession* focusedSession() const;
    GameSession* session(const QUuid& id) const;

    // Appends (duplicates are not checked) and focuses the session.
    void add(std::shared_ptr<GameSession> session);
    // Each removed session is closed (its analysis stopped) before anyone hears of it.
    void remove(const QUuid& id);
    void removeAll();

  signals:
    void sessionsChanged();
    void focusedSessionIDChanged();
    void pendingCloseSessionIDChanged();

  private:
    std::vector<std::shared_ptr<GameSession>> sessions_;
    std::optional<QUuid> focusedSessionID_;
    std::optional<QUuid> pendingCloseSessionID_;
};

} // namespace corvane
