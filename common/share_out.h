#pragma once
// Work shared out between the calling thread and helper threads.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tintora {

// The lanes ShareOut runs for jobs on threads: at least one, no more than jobs.
inline unsigned LanesFor(std::size_t jobs, unsigned threads) {
    return static_cast<unsigned>(
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(jobs, 1)));
}

// Runs job(j, lane) for j in 0 .. jobs - 1, lane k taking jobs k, k + lanes,
// ..., each lane on a thread of its own, lane 0 on the caller's. A job's
// exception reaches the caller once every lane has stopped; where no thread
// can be had, the caller runs that lane itself.
template <typename Job>
void ShareOut(std::size_t jobs, unsigned threads, const Job& job) {
    const unsigned lanes = LanesFor(jobs, threads);
    std::vector<std::exception_ptr> failures(lanes);
    auto run = [&](unsigned lane) {
        try {
            for (std::size_t j = lane; j < jobs; j += lanes) job(j, lane);
        } catch (...) {
            failures[lane] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    unsigned lane = 1;
    try {
        for (; lane < lanes; ++lane) helpers.emplace_back(run, lane);
    } catch (const std::system_error&) {
        for (; lane < lanes; ++lane) run(lane);
    }
    run(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace tintora
