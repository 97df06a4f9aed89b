/*
 * Each restart or cancel stops the previous token and advances the generation, so a late result
 * from an older run fails isCurrent.
 */
#include "app/state/KeyedTask.h"

namespace corvane {

std::optional<KeyedTask::Run> KeyedTask::restart(const QString& key) {
    if (running_ && key_ == key)
        return std::nullopt;
    stop_.request_stop();
    stop_ = std::stop_source();
    key_ = key;
    running_ = true;
    return Run{++generation_, stop_.get_token()};
}

void KeyedTask::cancel() {
    stop_.request_stop();
    running_ = false;
    key_.reset();
    ++generation_;
}

} // namespace corvane
