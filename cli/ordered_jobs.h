#pragma once
// Runs one job per item on several threads and hands the results back on
// the calling thread in the items' order. A job starts only while fewer
// than `jobs` results are started but not yet handed back, so at most that
// many are held at any time, however uneven the jobs are.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tintora::cli {

// work must not throw; consume runs on the calling thread.
template <class Result>
void RunInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                const std::function<void(std::size_t, Result&)>& consume) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result result = work(i);
            consume(i, result);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> slots(count);
    std::size_t nextToStart = 0;
    std::size_t nextToHand = 0;

    auto worker = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(
                    lock, [&] { return nextToStart >= count || nextToStart < nextToHand + jobs; });
                if (nextToStart >= count) return;
                i = nextToStart++;
            }
            Result result = work(i);
            {
                std::lock_guard lock(mutex);
                slots[i].emplace(std::move(result));
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    const std::size_t threadCount = std::min<std::size_t>(jobs, count);
    threads.reserve(threadCount);
    for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(worker);

    for (std::size_t i = 0; i < count; ++i) {
        Result result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slots[i].has_value(); });
            result = std::move(*slots[i]);
            slots[i].reset();
        }
        consume(i, result);
        {
            std::lock_guard lock(mutex);
            nextToHand = i + 1;
        }
        changed.notify_all();
    }
    for (std::thread& t : threads) t.join();
}

}  // namespace tintora::cli
