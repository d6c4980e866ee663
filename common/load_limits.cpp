#include "common/load_limits.h"

#include "common/pixmap.h"
#include "platform/exceptions.h"

namespace tintora {

TMemoryBudget::TMemoryBudget(std::int64_t maxBytes) : limit_(maxBytes) {}

TMemoryBudget::TMemoryBudget(const TLoadLimits& limits)
    : limit_(limits.MaxBytes > 0 ? limits.MaxBytes : PixmapLimits().MaxBytes) {}

void TMemoryBudget::Charge(std::int64_t bytes, const std::string& what) {
    if (bytes < 0) bytes = 0;
    std::int64_t held = held_.load(std::memory_order_relaxed);
    for (;;) {
        if (bytes > limit_ - held) {
            throw EOutOfMemory(what + " needs " + std::to_string(bytes) + " bytes, beyond the " +
                               std::to_string(limit_) + "-byte memory budget of a load (" +
                               std::to_string(held) + " bytes already held)");
        }
        if (held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed)) return;
    }
}

void TMemoryBudget::Release(std::int64_t bytes) noexcept {
    if (bytes > 0) held_.fetch_sub(bytes, std::memory_order_relaxed);
}

std::int64_t TMemoryBudget::Left() const noexcept {
    const std::int64_t left = limit_ - Held();
    return left > 0 ? left : 0;
}

}  // namespace tintora
