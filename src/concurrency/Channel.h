#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace corvane {

// An async stream: any number of producers, one consumer. Closing ends the
// stream once the buffered items are read. A consumer cancels by dropping its
// Receiver; producers see that through isCancelled() or the stop token.
template <class T> class Channel {
  private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any ready;
        std::deque<T> items;
        bool closed = false;
        std::size_t senders = 0;
        std::stop_source consumerGone;
    };

  public:
    class Sender {
      public:
        Sender() = default;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { retain(); }
        Sender(const Sender& other) : state_(other.state_) { retain(); }
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        Sender& operator=(Sender other) noexcept {
            std::swap(state_, other.state_);
            return *this;
        }
        ~Sender() { release(); }

        // False when the stream is closed or nobody reads it any more.
        bool send(T value) {
            if (!state_)
                return false;
            std::lock_guard lock(state_->mutex);
            if (state_->closed || state_->consumerGone.stop_requested())
                return false;
            state_->items.push_back(std::move(value));
            state_->ready.notify_one();
            return true;
        }

        void close() {
            if (!state_)
                return;
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            state_->ready.notify_all();
        }

        bool isCancelled() const { return !state_ || state_->consumerGone.stop_requested(); }

        // Requested when the consumer drops its Receiver.
        std::stop_token cancellationToken() const {
            return state_ ? state_->consumerGone.get_token() : std::stop_token{};
        }

        bool isValid() const { return state_ != nullptr; }

      private:
        void retain() {
            if (!state_)
                return;
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
        // The last producer gone ends the stream: no reader waits forever.
        void release() {
            if (!state_)
                return;
            auto state = std::move(state_);
            std::lock_guard lock(state->mutex);
            if (--state->senders == 0) {
                state->closed = true;
                state->ready.notify_all();
            }
        }

        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        Receiver() = default;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&& other) noexcept {
            if (this != &other) {
                drop();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        ~Receiver() { drop(); }

        // The next item; none once the stream is closed and drained, or when
        // the token is stopped.
        std::optional<T> receive(std::stop_token token = {}) {
            if (!state_)
                return std::nullopt;
            std::unique_lock lock(state_->mutex);
            state_->ready.wait(lock, token, [&] { return !state_->items.empty() || state_->closed; });
            return popLocked();
        }

        // Like receive, but gives up after the timeout (none then, with the stream still open).
        template <class Rep, class Period>
        std::optional<T> receiveFor(std::chrono::duration<Rep, Period> timeout) {
            if (!state_)
                return std::nullopt;
            std::unique_lock lock(state_->mutex);
            state_->ready.wait_for(lock, timeout, [&] { return !state_->items.empty() || state_->closed; });
            return popLocked();
        }

        std::optional<T> tryReceive() {
            if (!state_)
                return std::nullopt;
            std::lock_guard lock(state_->mutex);
            return popLocked();
        }

        // Closed and drained: nothing more will come.
        bool isFinished() const {
            if (!state_)
                return true;
            std::lock_guard lock(state_->mutex);
            return state_->closed && state_->items.empty();
        }

        bool isValid() const { return state_ != nullptr; }

        // Cancels the stream for its producers; buffered items are discarded.
        void drop() {
            if (!state_)
                return;
            auto state = std::move(state_);
            state->consumerGone.request_stop();
            std::lock_guard lock(state->mutex);
            state->items.clear();
        }

      private:
        std::optional<T> popLocked() {
            if (state_->items.empty())
                return std::nullopt;
            std::optional<T> value(std::move(state_->items.front()));
            state_->items.pop_front();
            return value;
        }

        std::shared_ptr<State> state_;
    };

    struct Pair {
        Sender sender;
        Receiver receiver;
    };

    static Pair make() {
        auto state = std::make_shared<State>();
        return Pair{Sender(state), Receiver(state)};
    }
};

} // namespace corvane
