#pragma once
// The named limits one load of a picture runs under, and the budget that
// everything a load holds is charged against: the input bytes kept in
// memory, every map, and whatever a decoder keeps beside them (a library's
// coefficient store, a second canvas, a restore copy, strip, tile and plane
// buffers). A file that asks for more than a limit allows is refused with
// EOutOfMemory naming that limit, before the memory is taken, so that a
// tiny hostile file costs at most the budget.
#include <atomic>
#include <cstdint>
#include <string>

namespace tintora {

struct TLoadLimits {
    // Everything the load holds at once; 0 takes the pixel map budget
    // (PixmapLimits().MaxBytes) in force when the load starts.
    std::int64_t MaxBytes = 0;
    // The largest input read into memory whole, told from the descriptor's
    // size before reading, or while reading one whose size is not known.
    std::int64_t MaxInputBytes = std::int64_t{256} << 20;
    // Frames (pages) decoded from one file.
    std::uint32_t MaxFrames = 100000;
};

// The budget itself; one per load, shared by the threads that decode it.
class TMemoryBudget {
public:
    explicit TMemoryBudget(std::int64_t maxBytes);
    // From the limits, MaxBytes 0 meaning the pixel map budget.
    explicit TMemoryBudget(const TLoadLimits& limits);

    // Takes bytes for what (a phrase such as "the decoder's second canvas"),
    // or raises EOutOfMemory naming it, the bytes asked for and the budget.
    void Charge(std::int64_t bytes, const std::string& what);
    void Release(std::int64_t bytes) noexcept;
    std::int64_t Held() const noexcept { return held_.load(std::memory_order_relaxed); }
    std::int64_t Limit() const noexcept { return limit_; }
    // What is still free (never negative).
    std::int64_t Left() const noexcept;

private:
    std::int64_t limit_;
    std::atomic<std::int64_t> held_{0};
};

// A charge released when it goes out of scope.
class TBudgetCharge {
public:
    TBudgetCharge() = default;
    TBudgetCharge(TMemoryBudget& budget, std::int64_t bytes, const std::string& what)
        : budget_(&budget), bytes_(bytes) {
        budget.Charge(bytes, what);
    }
    TBudgetCharge(TBudgetCharge&& other) noexcept
        : budget_(other.budget_), bytes_(other.bytes_) {
        other.budget_ = nullptr;
    }
    TBudgetCharge& operator=(TBudgetCharge&& other) noexcept {
        if (this != &other) {
            Reset();
            budget_ = other.budget_;
            bytes_ = other.bytes_;
            other.budget_ = nullptr;
        }
        return *this;
    }
    TBudgetCharge(const TBudgetCharge&) = delete;
    TBudgetCharge& operator=(const TBudgetCharge&) = delete;
    ~TBudgetCharge() { Reset(); }

    void Reset() noexcept {
        if (budget_ != nullptr) budget_->Release(bytes_);
        budget_ = nullptr;
    }

private:
    TMemoryBudget* budget_ = nullptr;
    std::int64_t bytes_ = 0;
};

}  // namespace tintora
