#include "core/parallel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <algorithm>
#include <chrono>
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
    vz::ScopedWorkerThreads scoped(std::atoi(c.threads));
    std::vector<int> seen(c.n, 0);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::mutex m;
    vz::parallel_for(c.n, c.grain, [&](std::size_t b, std::size_t e) {
      std::lock_guard<std::mutex> lock(m);
      ranges.emplace_back(b, e);
      for (std::size_t i = b; i < e; ++i) ++seen[i];
    });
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
  {
    vz::ScopedWorkerThreads three(3);
    EXPECT_EQ(vz::worker_threads(), 3);
    {
      vz::ScopedWorkerThreads one(1);
      EXPECT_EQ(vz::worker_threads(), 1);
    }
    EXPECT_EQ(vz::worker_threads(), 3);  // the count before, not the processors
  }
  EXPECT_EQ(vz::worker_threads(), expected);
}

// A failing piece fails the whole call on the caller's thread, with the
// failure a run on one thread meets first; the threads serve the next call.
TEST(ParallelFor, FailureOfTheFirstFailingPieceReachesTheCaller) {
  for (int threads : {1, 4, 8}) {
    vz::ScopedWorkerThreads scoped(threads);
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
  }
}

// Pieces made side by side reach the writer in their order, whatever the
// batch and the thread count; empty pieces are passed on as they are.
TEST(ParallelFor, PiecesAreWrittenInTheirOrder) {
  for (const char* threads : {"1", "4"})
    for (std::size_t batch : {1, 3, 64})
      for (std::size_t n : {0, 1, 10, 100}) {
        vz::ScopedWorkerThreads scoped(std::atoi(threads));
        std::string got, want;
        for (std::size_t i = 0; i < n; ++i)
          if (i % 7 != 3) want += std::to_string(i) + ";";
        vz::write_in_order(
            n, batch,
            [](std::size_t i, std::string& text) {
              if (i % 7 != 3) text += std::to_string(i) + ";";
            },
            [&](std::string_view text) { got.append(text); });
        EXPECT_EQ(got, want) << threads << " threads, batch " << batch << ", " << n << " pieces";
      }
}

// Items reach the taker in the order made, never more than `depth` made
// ahead of it; the item taken last keeps its contents until the next take,
// and items given back are made again rather than new ones.
TEST(MadeAhead, ItemsInOrderAtMostDepthAhead) {
  for (const std::size_t depth : {1, 3}) {
    std::atomic<int> made{0}, taken{0}, most_ahead{0};
    std::atomic<int> allocated{0};
    struct Item {
      int value = -1;
      bool fresh = true;
    };
    vz::MadeAhead<Item> ahead(depth, [&](Item& item) {
      if (made.load() == 200) return false;
      if (item.fresh) ++allocated;
      item.fresh = false;
      item.value = made.load();
      const int ahead_now = ++made - taken.load();
      for (int m = most_ahead.load(); ahead_now > m && !most_ahead.compare_exchange_weak(m, ahead_now);) {
      }
      return true;
    });
    std::vector<int> got;
    while (const Item* item = ahead.take()) {
      ++taken;
      if (got.size() % 17 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      got.push_back(item->value);
      EXPECT_EQ(item->value, int(got.size()) - 1);  // untouched while held
    }
    std::vector<int> want(200);
    for (int i = 0; i < 200; ++i) want[std::size_t(i)] = i;
    EXPECT_EQ(got, want) << depth;
    // depth ready, and the one the taker holds.
    EXPECT_LE(most_ahead.load(), int(depth) + 1) << depth;
    EXPECT_LE(allocated.load(), int(depth) + 2) << depth;
    EXPECT_EQ(ahead.take(), nullptr);
  }
}

// A failure while making an item is raised by take() at that item's turn,
// after every item made before it; nothing comes after it.
TEST(MadeAhead, FailureRaisedAtItsTurn) {
  vz::MadeAhead<int> ahead(4, [n = 0](int& item) mutable {
    if (n == 5) throw std::runtime_error("item 5");
    item = n++;
    return true;
  });
  std::vector<int> got;
  std::string message;
  try {
    while (const int* item = ahead.take()) got.push_back(*item);
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(message, "item 5");
  EXPECT_EQ(ahead.take(), nullptr);
}

// Given up with items still to make (an endless maker), it ends at once.
TEST(MadeAhead, EndsWithItemsStillToMake) {
  std::atomic<int> made{0};
  {
    vz::MadeAhead<int> ahead(2, [&](int& item) {
      item = ++made;
      return true;
    });
    EXPECT_EQ(*ahead.take(), 1);
  }
  EXPECT_LE(made.load(), 4);
}

// Stages chain, and a maker may share its work out with parallel_for, also
// when the MadeAhead is made inside a piece of a parallel_for (its work then
// stays on its own thread instead of waiting for helpers that are busy with
// the piece's job).
TEST(MadeAhead, ChainedStagesWithParallelWorkAlsoInsideAPiece) {
  vz::ScopedWorkerThreads scoped(4);
  const auto run = [] {
    int next = 0;
    vz::MadeAhead<std::vector<int>> first(2, [&](std::vector<int>& v) {
      if (next == 50) return false;
      v.assign(100, 0);
      const int base = next++ * 100;
      vz::parallel_for(v.size(), 10, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) v[i] = base + int(i);
      });
      return true;
    });
    vz::MadeAhead<long> second(2, [&](long& sum) {
      const std::vector<int>* v = first.take();
      if (v == nullptr) return false;
      sum = 0;
      for (int x : *v) sum += x;
      return true;
    });
    long total = 0;
    while (const long* s = second.take()) total += *s;
    return total;
  };
  const long want = 4999L * 5000L / 2;
  EXPECT_EQ(run(), want);
  std::vector<long> inside(4, 0);
  vz::parallel_for(4, 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) inside[i] = run();
  });
  EXPECT_EQ(inside, std::vector<long>(4, want));
}

}  // namespace
