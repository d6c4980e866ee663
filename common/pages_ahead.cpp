#include "common/pages_ahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace tintora {

TPagesMappedAhead::TPagesMappedAhead(void* start, std::size_t bytes, unsigned threads) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (threads < 2 || bytes < MinBytes || start == nullptr) return;
    start_ = static_cast<char*>(start);
    bytes_ = bytes;
    // Everything that allocates (the helper's room, the job's function)
    // happens inside the try: a failure leaves the owner to fault its own
    // pages, as without a helper.
    try {
        auto helper = std::make_unique<THelperThreads>(1);
        std::function<void()> job = [this] { MapPages(start_, bytes_); };
        helper->Start(std::move(job));
        helper_ = std::move(helper);
    } catch (const std::bad_alloc&) {
    }
#else
    (void)start;
    (void)bytes;
    (void)threads;
#endif
}

TPagesMappedAhead::~TPagesMappedAhead() {
    stop_.store(true, std::memory_order_relaxed);
    if (helper_) helper_->JoinAll();
}

bool MapPagesForWriting(void* start, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    // madvise takes whole pages; partial ones at the ends are the owner's.
    constexpr std::uintptr_t kPage = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kPage - 1);
    if (end <= first) return true;
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)start;
    (void)bytes;
    return false;
#endif
}

void TPagesMappedAhead::MapPages(char* start, std::size_t bytes) noexcept {
    for (std::size_t at = 0; at < bytes && !stop_.load(std::memory_order_relaxed);
         at += kMapAheadStep) {
        if (!MapPagesForWriting(start + at, std::min(kMapAheadStep, bytes - at))) break;
    }
}

}  // namespace tintora
