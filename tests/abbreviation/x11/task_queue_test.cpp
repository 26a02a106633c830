/*
 * Tests the queue that carries work from many threads to one worker. post adds a task and calls
 * the wake function, and run carries out what is queued until its stopping flag is set.
 */
#include "abbreviation/x11/task_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brevix::x11 {
namespace {

TEST(TaskQueue, RunsWhatEachThreadPostedOnceAndInItsOrderWakingTheWorkerEachTime) {
    std::atomic<int> wakes = 0;
    TaskQueue queue([&] { ++wakes; });
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Sized before the threads start. The tasks run only on this thread, inside run, so the lists
    // need no lock.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) queue.post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    const std::atomic<bool> stopping = false;
    // The worker runs while others post, as it does in the service.
    while (wakes < kThreads * kEach) queue.run(stopping);
    for (auto& poster : posters) poster.join();
    // Picks up tasks that the loop's last run may have missed.
    queue.run(stopping);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << t;
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i) << t;
    }
    EXPECT_EQ(wakes, kThreads * kEach);
}

TEST(TaskQueue, LeavesUndoneWhatComesAfterStoppingAndDropsWhatIsCleared) {
    TaskQueue queue([] {});
    std::atomic<bool> stopping = false;
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.post([&] { stopping = true; });
    queue.post([&] { ++ran; });
    // The second task sets the flag, so the third is left undone and ran stays at 1.
    queue.run(stopping);
    EXPECT_EQ(ran, 1);

    // What a stop left undone is not run later either.
    stopping = false;
    queue.run(stopping);
    EXPECT_EQ(ran, 1);

    queue.post([&] { ++ran; });
    queue.clear();
    queue.run(stopping);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace brevix::x11
