#pragma once
// Every thread the program starts comes from here, under one set of rules:
// - the list of helpers is reserved before the first one starts, so nothing
//   allocates while helpers run unowned;
// - a helper that cannot be made (no thread, no memory for one) is no error:
//   the caller does that helper's work itself;
// - an exception from a job (or from the consumer of RunInOrder) stops new
//   work, every helper is joined, and then it reaches the caller;
// - no helper is ever left unjoined, so nothing ends the process.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace tintora {

// How a helper thread is made. The default starts a std::thread; tests put
// in one that fails (by throwing, as std::thread does) to check the rules.
using TThreadMaker = std::function<std::thread(std::function<void()>)>;

// Puts maker in place of the default for its lifetime. Only while no
// helpers are being started, as tests do.
class TScopedThreadMaker {
public:
    explicit TScopedThreadMaker(TThreadMaker maker);
    ~TScopedThreadMaker();
    TScopedThreadMaker(const TScopedThreadMaker&) = delete;
    TScopedThreadMaker& operator=(const TScopedThreadMaker&) = delete;

private:
    TThreadMaker previous_;
};

// Helper threads owned by one piece of work; joined at the latest when the
// group ends.
class THelperThreads {
public:
    // Room for `most` helpers, taken now: may raise std::bad_alloc, but only
    // before anything has started.
    explicit THelperThreads(std::size_t most);
    ~THelperThreads() { JoinAll(); }
    THelperThreads(const THelperThreads&) = delete;
    THelperThreads& operator=(const THelperThreads&) = delete;

    // Runs body on a new helper; false when none could be made (or the room
    // is used up), and then body has not run and will not. body must not throw.
    bool Start(std::function<void()> body) noexcept;
    void JoinAll() noexcept;
    std::size_t Started() const { return threads_.size(); }

private:
    std::size_t most_;
    std::vector<std::thread> threads_;
};

// The lanes ShareOut runs for jobs on threads: at least one, no more than jobs.
inline unsigned LanesFor(std::size_t jobs, unsigned threads) {
    return static_cast<unsigned>(
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(jobs, 1)));
}

// Runs job(j, lane) for j in 0 .. jobs - 1, lane k taking jobs k, k + lanes,
// ..., lane 0 on the caller's thread and every other lane on a helper of its
// own (or on the caller's, after lane 0, when its helper cannot be made). A
// lane's index is never used by two threads at once, so per-lane scratch is
// safe. The first exception, in lane order, reaches the caller once every
// lane has stopped; no lane starts a job after any job has failed. A long
// job that should give up early when another fails is called as
// job(j, lane, stopping) instead, and looks at stopping now and then.
template <typename Job>
void ShareOut(std::size_t jobs, unsigned threads, const Job& job) {
    const unsigned lanes = LanesFor(jobs, threads);
    std::vector<std::exception_ptr> failures(lanes);
    std::atomic<bool> failed{false};
    auto run = [&](unsigned lane) noexcept {
        try {
            for (std::size_t j = lane; j < jobs && !failed.load(std::memory_order_relaxed);
                 j += lanes) {
                if constexpr (std::is_invocable_v<const Job&, std::size_t, unsigned,
                                                  const std::atomic<bool>&>) {
                    job(j, lane, failed);
                } else {
                    job(j, lane);
                }
            }
        } catch (...) {
            failures[lane] = std::current_exception();
            failed = true;
        }
    };
    {
        THelperThreads helpers(lanes - 1);
        unsigned lane = 1;
        while (lane < lanes && helpers.Start([&run, lane] { run(lane); })) ++lane;
        run(0);
        for (; lane < lanes; ++lane) run(lane);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

// Runs work(i) for i in 0 .. count - 1 on up to `window` helpers and hands
// each result to consume(i, result) on the calling thread, in the items'
// order. An item starts only while fewer than `window` results are started
// but not yet consumed, so at most that many are held, however uneven the
// items are. The caller does an item itself when no helper has taken it by
// the time it is due, so work goes on (one item at a time) when no helper
// can be made at all. An exception from work(i) reaches the caller in turn,
// after the items before i are consumed; no item starts after it.
template <class Result, class Work, class Consume>
void RunInOrder(std::size_t count, unsigned window, const Work& work, const Consume& consume) {
    if (window <= 1 || count <= 1) {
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
    bool stopStarting = false;
    // The earliest item whose work failed on a helper, and how; count if none.
    std::size_t failedItem = count;
    std::exception_ptr failure;

    auto helper = [&]() noexcept {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stopStarting || nextToStart >= count ||
                           nextToStart < nextToHand + window;
                });
                if (stopStarting || nextToStart >= count) return;
                i = nextToStart++;
            }
            try {
                Result result = work(i);
                std::lock_guard lock(mutex);
                slots[i].emplace(std::move(result));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (i < failedItem) {
                    failedItem = i;
                    failure = std::current_exception();
                }
                stopStarting = true;
            }
            changed.notify_all();
        }
    };
    const std::size_t most = std::min<std::size_t>(window, count);
    THelperThreads helpers(most);
    auto stopAndJoin = [&]() noexcept {
        {
            std::lock_guard lock(mutex);
            stopStarting = true;
        }
        changed.notify_all();
        helpers.JoinAll();
    };
    try {
        while (helpers.Started() < most && helpers.Start(helper)) {
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::optional<Result> result;
            {
                // Items are taken in order, so every item before a failed
                // one is under way and its result will come.
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slots[i] || failedItem == i || nextToStart == i; });
                if (failedItem == i) break;
                if (slots[i]) {
                    result = std::move(slots[i]);
                    slots[i].reset();
                } else {
                    ++nextToStart;
                }
            }
            if (!result) result.emplace(work(i));
            consume(i, *result);
            {
                std::lock_guard lock(mutex);
                nextToHand = i + 1;
            }
            changed.notify_all();
        }
    } catch (...) {
        stopAndJoin();
        throw;
    }
    stopAndJoin();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tintora
