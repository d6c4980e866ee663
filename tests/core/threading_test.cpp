// The threading layer's rules: every item done once, failures reaching the
// caller after every helper has stopped, the caller standing in for helpers
// that cannot be made, and the in-order runner's window.
#include "common/threading.h"

#include "common/pages_ahead.h"
#include "common/zeroed_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tintora {
namespace {

// Makes the first `allowed` helpers, then fails as std::thread does when the
// system has no thread to give.
class TLimitedThreads {
public:
    explicit TLimitedThreads(int allowed)
        : allowed_(allowed), scope_([this](std::function<void()> body) {
              if (made_ >= allowed_) {
                  throw std::system_error(
                      std::make_error_code(std::errc::resource_unavailable_try_again));
              }
              ++made_;
              return std::thread(std::move(body));
          }) {}
    int Made() const { return made_; }

private:
    int allowed_;
    int made_ = 0;
    TScopedThreadMaker scope_;
};

struct TShareCase {
    std::size_t Jobs;
    unsigned Threads;
    int HelpersAllowed;
};

class ShareOutCases : public testing::TestWithParam<TShareCase> {};

TEST_P(ShareOutCases, EveryJobRunsOnceAndNoLaneRunsTwiceAtOnce) {
    const TShareCase c = GetParam();
    TLimitedThreads limit(c.HelpersAllowed);
    std::vector<std::atomic<int>> runs(c.Jobs);
    const unsigned lanes = LanesFor(c.Jobs, c.Threads);
    std::vector<std::atomic<int>> busy(lanes);
    std::atomic<bool> overlapped{false};
    ShareOut(c.Jobs, c.Threads, [&](std::size_t j, unsigned lane) {
        ASSERT_LT(lane, lanes);
        if (busy[lane]++ != 0) overlapped = true;
        EXPECT_EQ(j % lanes, lane);
        ++runs[j];
        --busy[lane];
    });
    for (std::size_t j = 0; j < c.Jobs; ++j) EXPECT_EQ(runs[j], 1) << "job " << j;
    EXPECT_FALSE(overlapped);
    EXPECT_LE(limit.Made(), static_cast<int>(lanes) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Threading, ShareOutCases,
    testing::Values(TShareCase{0, 4, 99},  // nothing to do: no helper either
                    TShareCase{1, 4, 99},  // one job: on the caller alone
                    TShareCase{3, 8, 99},  // more threads than jobs
                    TShareCase{100, 4, 99},
                    TShareCase{100, 4, 0},    // no helper at all: all on the caller
                    TShareCase{100, 4, 1}));  // one helper, two lanes left to the caller

TEST(Threading, ShareOutHandsAJobsExceptionBackAfterEveryLaneStopped) {
    for (const int allowed : {99, 0}) {
        TLimitedThreads limit(allowed);
        std::atomic<int> running{0};
        std::atomic<int> afterFailure{0};
        std::atomic<bool> failed{false};
        try {
            ShareOut(400, 4, [&](std::size_t j, unsigned) {
                ++running;
                if (failed) ++afterFailure;
                if (j == 5) {
                    failed = true;
                    --running;
                    throw std::runtime_error("job 5");
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
            });
            FAIL() << "the exception was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 5");
        }
        EXPECT_EQ(running, 0);  // nothing runs any more when the caller hears of it
        // Only jobs that began while the exception was on its way: each of
        // the three other lanes checks before every job.
        EXPECT_LT(afterFailure, 30);
    }
}

// A long job beside one that fails early hears of it and gives up, instead
// of keeping the caller waiting for all its work.
TEST(Threading, ShareOutTellsALongJobThatAnotherFailed) {
    std::atomic<bool> ranItsCourse{false};
    EXPECT_THROW(ShareOut(2, 2,
                          [&](std::size_t j, unsigned, const std::atomic<bool>& stopping) {
                              if (j == 0) {
                                  // Once the other job is under way.
                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                  throw std::runtime_error("early");
                              }
                              const auto until =
                                  std::chrono::steady_clock::now() + std::chrono::seconds(60);
                              while (!stopping && std::chrono::steady_clock::now() < until) {
                                  std::this_thread::sleep_for(std::chrono::microseconds(100));
                              }
                              ranItsCourse = !stopping;
                          }),
                 std::runtime_error);
    EXPECT_FALSE(ranItsCourse);
}

TEST(Threading, HelperThreadsStartNoMoreThanTheirRoomAndJoinOnTheirOwn) {
    std::atomic<int> ran{0};
    {
        THelperThreads helpers(2);
        EXPECT_TRUE(helpers.Start([&] { ++ran; }));
        EXPECT_TRUE(helpers.Start([&] { ++ran; }));
        EXPECT_FALSE(helpers.Start([&] { ++ran; }));
    }
    EXPECT_EQ(ran, 2);
}

// In-order runs: the results in order, each item once, and never more than
// the window's results started but not handed back.
struct TOrderCase {
    std::size_t Items;
    unsigned Window;
    int HelpersAllowed;
};

class RunInOrderCases : public testing::TestWithParam<TOrderCase> {};

TEST_P(RunInOrderCases, HandsBackEveryResultInOrderWithinTheWindow) {
    const TOrderCase c = GetParam();
    TLimitedThreads limit(c.HelpersAllowed);
    std::mutex mutex;
    std::size_t started = 0;
    std::size_t handed = 0;
    std::size_t mostHeld = 0;
    std::vector<std::size_t> order;
    RunInOrder<std::size_t>(
        c.Items, c.Window,
        [&](std::size_t i) {
            {
                std::lock_guard lock(mutex);
                ++started;
                mostHeld = std::max(mostHeld, started - handed);
            }
            // Uneven items: the early ones slowest, so later ones wait done.
            if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            return i * 10;
        },
        [&](std::size_t i, std::size_t& result) {
            EXPECT_EQ(result, i * 10);
            order.push_back(i);
            std::lock_guard lock(mutex);
            ++handed;
        });
    ASSERT_EQ(order.size(), c.Items);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    EXPECT_LE(mostHeld, std::max<std::size_t>(c.Window, 1));
}

INSTANTIATE_TEST_SUITE_P(Threading, RunInOrderCases,
                         testing::Values(TOrderCase{0, 3, 99}, TOrderCase{1, 3, 99},
                                         TOrderCase{2, 8, 99},  // more helpers than items
                                         TOrderCase{60, 3, 99}, TOrderCase{60, 1, 99},
                                         TOrderCase{60, 4, 0},  // no helper: the caller alone
                                         TOrderCase{60, 4, 1}));

TEST(Threading, RunInOrderHandsBackAnExceptionFromWorkOrConsumerAfterJoining) {
    enum class Where { Work, Consumer };
    for (const Where where : {Where::Work, Where::Consumer}) {
        for (const int allowed : {99, 0}) {
            TLimitedThreads limit(allowed);
            std::atomic<int> running{0};
            std::atomic<bool> failed{false};
            std::atomic<int> startedAfter{0};
            std::size_t consumed = 0;
            try {
                RunInOrder<int>(
                    200, 3,
                    [&](std::size_t i) {
                        ++running;
                        if (failed) ++startedAfter;
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                        --running;
                        if (where == Where::Work && i == 10) {
                            failed = true;
                            throw std::runtime_error("item 10");
                        }
                        return static_cast<int>(i);
                    },
                    [&](std::size_t i, int&) {
                        if (where == Where::Consumer && i == 10) {
                            failed = true;
                            throw std::runtime_error("item 10");
                        }
                        ++consumed;
                    });
                FAIL() << "the exception was lost";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "item 10");
            }
            EXPECT_EQ(running, 0);
            EXPECT_EQ(consumed, 10u);    // the items before the failure, and none after it
            EXPECT_LE(startedAfter, 3);  // no more than the window had under way
        }
    }
}

// The helper maps pages while the owner fills them: whatever the helper
// does, with one made or not, stopped early or run to the end, the block
// holds exactly what the owner wrote.
TEST(PagesMappedAhead, TheOwnersBytesStandWithOrWithoutAHelper) {
    constexpr std::size_t bytes = TPagesMappedAhead::MinBytes + 12345;
    for (const int helpersAllowed : {0, 1}) {
        SCOPED_TRACE(helpersAllowed);
        TLimitedThreads limit(helpersAllowed);
        TZeroedBlock block(bytes);
        auto* words = static_cast<std::uint32_t*>(block.data());
        const std::size_t count = bytes / sizeof(std::uint32_t);
        {
            const TPagesMappedAhead ahead(block.data(), bytes, 2);
            for (std::size_t i = 0; i < count; i += 997) words[i] = static_cast<std::uint32_t>(i);
        }
        EXPECT_EQ(limit.Made(), helpersAllowed);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < count; ++i) {
            wrong += words[i] != (i % 997 == 0 ? static_cast<std::uint32_t>(i) : 0u);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
}  // namespace tintora
