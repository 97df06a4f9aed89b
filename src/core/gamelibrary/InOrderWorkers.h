#pragma once

#include "concurrency/SerialExecutor.h"

#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

// Threads for the library's large passes (a build, a read of its index): the
// UI thread's core is left alone.
inline int libraryWorkerCount() {
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 6);
}

// Runs job(k, worker) for k in [0, count) on `workers` threads of their own,
// job k always on thread k % workers, and hands each result to consume(k,
// result) on the calling thread in the order of k. At most `ahead` results wait
// at once, so that memory stays bounded whatever the count. Stops at the first
// consume that returns false; the jobs still queued are then dropped. True when
// every result was consumed.
template <typename Job, typename Consume>
bool runInOrder(const std::string& name, int workers, qsizetype count, qsizetype ahead, Job&& job,
                Consume&& consume) {
    using Result = std::invoke_result_t<Job&, qsizetype, int>;
    std::deque<std::future<Result>> pending;
    // Declared after what the jobs see, so that it is torn down first, joining them.
    std::vector<std::unique_ptr<SerialExecutor>> threads;
    for (int i = 0; i < workers; ++i)
        threads.push_back(std::make_unique<SerialExecutor>(name));
    qsizetype submitted = 0;
    const auto submit = [&] {
        const qsizetype k = submitted++;
        const int worker = int(k % workers);
        pending.push_back(threads[size_t(worker)]->submit([&job, k, worker] { return job(k, worker); }));
    };
    while (submitted < std::min(std::max<qsizetype>(ahead, 1), count))
        submit();
    for (qsizetype k = 0; k < count; ++k) {
        Result result = pending.front().get();
        pending.pop_front();
        if (submitted < count)
            submit();
        if (!consume(k, std::move(result)))
            return false;
    }
    return true;
}

} // namespace corvane
