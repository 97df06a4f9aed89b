#pragma once

#include "app/look/ToastCenter.h"

#include <memory>
#include <vector>

namespace corvane::test {

// Time for the toast centre that passes only when a test says so.
class ManualClock {
  public:
    struct Task {
        double seconds = 0;
        std::function<void()> fn;
        bool cancelled = false;
    };

    ToastCenter::Scheduler scheduler() {
        return [this](double seconds, std::function<void()> fn) {
            auto task = std::make_shared<Task>(Task{seconds, std::move(fn)});
            tasks.push_back(task);
            return std::function<void()>([task] { task->cancelled = true; });
        };
    }

    // Runs the task even when cancelled, as a timer firing late would.
    void fire(std::size_t index) { tasks.at(index)->fn(); }

    std::vector<std::shared_ptr<Task>> tasks;
};

} // namespace corvane::test
