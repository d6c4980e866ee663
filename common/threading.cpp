/*
 * Starts helper threads through one process-wide, replaceable maker, reports one that cannot be
 * made as false so the caller can do its work, and joins the rest.
 */
#include "common/threading.h"

#include <new>
#include <system_error>
#include <utility>

namespace tintora {

namespace {

// Empty: helpers are plain std::threads.
TThreadMaker& CurrentMaker() {
    static TThreadMaker maker;
    return maker;
}

}  // namespace

TScopedThreadMaker::TScopedThreadMaker(TThreadMaker maker)
    : previous_(std::exchange(CurrentMaker(), std::move(maker))) {}

TScopedThreadMaker::~TScopedThreadMaker() { CurrentMaker() = std::move(previous_); }

THelperThreads::THelperThreads(std::size_t most) : most_(most) { threads_.reserve(most); }

bool THelperThreads::Start(std::function<void()> body) noexcept {
    if (threads_.size() >= most_) return false;
    try {
        const TThreadMaker& maker = CurrentMaker();
        // The room was reserved, so this push cannot allocate.
        threads_.push_back(maker ? maker(std::move(body)) : std::thread(std::move(body)));
        // A maker may hand back a std::thread that runs nothing; dropping it keeps Started() to
        // real helpers.
        if (!threads_.back().joinable()) {
            threads_.pop_back();
            return false;
        }
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void THelperThreads::JoinAll() noexcept {
    for (std::thread& thread : threads_) {
        // Joined threads stay in the list, so this test lets the destructor call JoinAll again
        // after an explicit call.
        if (thread.joinable()) thread.join();
    }
}

}  // namespace tintora
