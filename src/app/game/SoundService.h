#pragma once

#include "core/model/MoveNode.h"

#include <QObject>
#include <QString>

#include <optional>

namespace corvane {

class Settings;

// The move sounds. No sound pack is shipped yet: each effect is logged and
// announced by `played`, which tests follow.
class SoundService : public QObject {
    Q_OBJECT
  public:
    enum class Effect { move, capture, check, checkmate };

    explicit SoundService(Settings& settings, QObject* parent = nullptr);

    // "tessalt.sound.enabled", read on every sound; true when never set.
    bool isEnabled() const;
    // Returns at once; `played` follows from the event loop.
    void play(Effect effect);

    // The sound of the move that leads to the node; none for the root.
    static std::optional<Effect> effectFor(const MoveNode& node);
    static QString name(Effect effect);

  signals:
    void played(SoundService::Effect effect);

  private:
    Settings& settings_;
};

} // namespace corvane
