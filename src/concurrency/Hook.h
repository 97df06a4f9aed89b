#pragma once

#include <atomic>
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

// The process-wide instance of a service reached through `X::shared()`: the
// one the application object owns and installed, else one made on first use
// (tests and tools without the application object) and kept to the end.
template <class T> class SharedInstance {
  public:
    void install(T* instance) { installed_.store(instance, std::memory_order_release); }
    T* installed() const { return installed_.load(std::memory_order_acquire); }

    template <class Make> T& getOr(Make&& make) {
        if (T* instance = installed())
            return *instance;
        std::call_once(once_, [&] { fallback_ = make(); });
        return *fallback_;
    }

  private:
    std::atomic<T*> installed_ = nullptr;
    std::once_flag once_;
    T* fallback_ = nullptr;
};

} // namespace corvane
