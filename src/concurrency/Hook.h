#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace corvane {

// A process-wide service that a higher layer installs at launch and lower code
// calls without naming it. Every such hook of the program is one of these, so
// installing, replacing and reading are safe from any thread alike.
template <class Signature> class Hook {
  public:
    using Function = std::function<Signature>;

    void install(Function fn) {
        std::lock_guard lock(mutex_);
        fn_ = std::move(fn);
    }
    void reset() { install({}); }

    // A copy, so the caller runs it without holding the lock.
    Function get() const {
        std::lock_guard lock(mutex_);
        return fn_;
    }
    bool installed() const { return bool(get()); }

    // Calls the installed function, or returns `fallback` without one.
    template <class R, class... Args> R callOr(R fallback, Args&&... args) const {
        if (auto fn = get())
            return fn(std::forward<Args>(args)...);
        return fallback;
    }

    // Calls the installed function if there is one.
    template <class... Args> void notify(Args&&... args) const {
        if (auto fn = get())
            fn(std::forward<Args>(args)...);
    }

  private:
    mutable std::mutex mutex_;
    Function fn_;
};

} // namespace corvane
