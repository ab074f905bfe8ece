#include "core/parallel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every index is worked on exactly once, in ranges of at least the grain
// (but the last), on any number of threads.
TEST(ParallelFor, CoversEveryIndexOnceInRangesOfTheGrain) {
  struct Case {
    std::size_t n, grain;
    const char* threads;
  };
  const Case cases[] = {{0, 4, "4"},    {1, 4, "4"},  {10, 3, "4"},   {1000, 7, "8"},
                        {1000, 7, "1"}, {64, 64, "8"}, {65, 64, "2"}, {5, 0, "3"}};
  for (const Case& c : cases) {
    vz::set_worker_threads_for_test(std::atoi(c.threads));
    std::vector<int> seen(c.n, 0);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::mutex m;
    vz::parallel_for(c.n, c.grain, [&](std::size_t b, std::size_t e) {
      std::lock_guard<std::mutex> lock(m);
      ranges.emplace_back(b, e);
      for (std::size_t i = b; i < e; ++i) ++seen[i];
    });
    vz::set_worker_threads_for_test(0);
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(seen[i], 1) << c.n << " " << c.grain << " at " << i;
    for (const auto& [b, e] : ranges) {
      EXPECT_LT(b, e);
      if (e != c.n) {
        EXPECT_GE(e - b, c.grain == 0 ? 1 : c.grain);
      }
    }
    EXPECT_EQ(ranges.empty(), c.n == 0);
  }
}

// The processors decide, at most 8; the environment does not.
TEST(ParallelFor, ThreadCountFollowsTheProcessors) {
  const unsigned processors = std::thread::hardware_concurrency();
  const int expected = processors == 0 ? 1 : int(std::min(processors, 8u));
  EXPECT_EQ(vz::worker_threads(), expected);
  setenv("VUZADUDA_THREADS", "3", 1);
  EXPECT_EQ(vz::worker_threads(), expected);
  unsetenv("VUZADUDA_THREADS");
  vz::set_worker_threads_for_test(3);
  EXPECT_EQ(vz::worker_threads(), 3);
  vz::set_worker_threads_for_test(0);
  EXPECT_EQ(vz::worker_threads(), expected);
}

// A failing piece fails the whole call on the caller's thread, with the
// failure a run on one thread meets first; the threads serve the next call.
TEST(ParallelFor, FailureOfTheFirstFailingPieceReachesTheCaller) {
  for (int threads : {1, 4, 8}) {
    vz::set_worker_threads_for_test(threads);
    std::string message;
    try {
      vz::parallel_for(1000, 10, [](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
          if (i == 437 || i == 438 || i == 901) throw std::runtime_error("at " + std::to_string(i));
      });
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "at 437") << threads;
    std::atomic<int> sum{0};
    vz::parallel_for(100, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) sum += int(i);
    });
    EXPECT_EQ(sum.load(), 4950) << threads;
    vz::set_worker_threads_for_test(0);
  }
}

// Pieces made side by side reach the writer in their order, whatever the
// batch and the thread count; empty pieces are passed on as they are.
TEST(ParallelFor, PiecesAreWrittenInTheirOrder) {
  for (const char* threads : {"1", "4"})
    for (std::size_t batch : {1, 3, 64})
      for (std::size_t n : {0, 1, 10, 100}) {
        vz::set_worker_threads_for_test(std::atoi(threads));
        std::string got, want;
        for (std::size_t i = 0; i < n; ++i)
          if (i % 7 != 3) want += std::to_string(i) + ";";
        vz::write_in_order(
            n, batch,
            [](std::size_t i, std::string& text) {
              if (i % 7 != 3) text += std::to_string(i) + ";";
            },
            [&](std::string_view text) { got.append(text); });
        vz::set_worker_threads_for_test(0);
        EXPECT_EQ(got, want) << threads << " threads, batch " << batch << ", " << n << " pieces";
      }
}

}  // namespace
