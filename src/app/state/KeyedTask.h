#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <stop_token>

namespace corvane {

// A task restarted whenever its key changes: the older run is asked to stop,
// and its result, should it still come, is recognised as stale by its generation.
class KeyedTask {
  public:
    struct Run {
        quint64 generation = 0;
        std::stop_token stop;
    };

    ~KeyedTask() { cancel(); }
    // A run for the key unless the current run already has it.
    std::optional<Run> restart(const QString& key);
    bool isCurrent(quint64 generation) const { return running_ && generation == generation_; }
    // Stops the current run; the next restart runs whatever the key.
    void cancel();

  private:
    std::optional<QString> key_;
    quint64 generation_ = 0;
    bool running_ = false;
    std::stop_source stop_;
};

} // namespace corvane
