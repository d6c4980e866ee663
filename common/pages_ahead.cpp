#include "common/pages_ahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace tintora {

namespace {

constexpr std::size_t kStep = std::size_t{2} << 20;

}  // namespace

TPagesMappedAhead::TPagesMappedAhead(void* start, std::size_t bytes, unsigned threads) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (threads < 2 || bytes < MinBytes || start == nullptr) return;
    try {
        helper_ = std::make_unique<THelperThreads>(1);
    } catch (const std::bad_alloc&) {
        return;  // the owner faults its own pages, as without a helper
    }
    auto* from = static_cast<char*>(start);
    helper_->Start([this, from, bytes] { MapPages(from, bytes); });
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

void TPagesMappedAhead::MapPages(char* start, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    // madvise takes page-aligned starts: the first partial page is the
    // owner's to fault.
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t end = first + bytes;
    std::uintptr_t at = (first + 4095) & ~std::uintptr_t{4095};
    while (at < end && !stop_.load(std::memory_order_relaxed)) {
        const std::size_t n = std::min<std::uintptr_t>(kStep - at % kStep, end - at);
        const std::size_t whole = n & ~std::size_t{4095};
        if (whole == 0) break;
        if (::madvise(reinterpret_cast<void*>(at), whole, MADV_POPULATE_WRITE) != 0) break;
        at += whole;
    }
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace tintora
