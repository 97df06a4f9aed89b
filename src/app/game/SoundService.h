#pragma once

#include "core/model/MoveNode.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// The move sounds. No sound pack is shipped yet: each effect is logged and
// handed to `observer`, which tests read.
class SoundService {
  public:
    enum class Effect { move, capture, check, checkmate };

    static SoundService& shared();

    // "tessalt.sound.enabled", read on every sound; true when never set.
    bool isEnabled() const;
    // Returns at once; the effect reaches the observer from the event loop.
    void play(Effect effect);

    // The sound of the move that leads to the node; none for the root.
    static std::optional<Effect> effectFor(const MoveNode& node);
    static QString name(Effect effect);

    std::function<void(Effect)> observer;
};

} // namespace corvane
