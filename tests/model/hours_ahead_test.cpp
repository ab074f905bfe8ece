// Hours made side by side: taken in order on any number of threads, and a
// failure on a making thread raised in the taker at its turn, not ending the
// process.
#include "model/hours_ahead.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <string>

#include "core/failure.h"
#include "test_support.h"

namespace {

struct Hour {
  int64_t n = -1;
  int thread = -1;
};

// Hours 0..last-1 are made, the last one says no hour follows.
vz::HoursAhead<Hour>::Maker hours_to(int64_t last, int threads) {
  return [last, threads](int64_t n, Hour& h, int thread) {
    EXPECT_EQ(n % threads, thread) << "hour " << n << " on thread " << thread;
    h.n = n;
    h.thread = thread;
    return n < last;
  };
}

TEST(HoursAhead, TakenInOrderOnAnyNumberOfThreads) {
  for (int threads : {1, 2, 3, 8})
    for (int per_thread : {1, 4}) {
      vz::HoursAhead<Hour> ahead(threads, per_thread, hours_to(40, threads));
      for (int64_t n = 0; n <= 40; ++n) {
        const Hour& h = ahead.item(n);
        ASSERT_EQ(h.n, n) << threads << " threads, " << per_thread << " slots each";
        ahead.done(n);
      }
    }
}

// A failure is kept with its hour: the hours before it are taken as usual,
// and asking for it raises it, whatever the thread that met it.
TEST(HoursAhead, FailureIsRaisedInTheTakerAtItsTurn) {
  struct Case {
    int threads;
    int64_t failing;  // the hour whose making throws
    bool out_of_memory;  // a failed allocation rather than a refusal
  };
  const Case cases[] = {{1, 0, false}, {2, 0, true}, {2, 5, false}, {3, 7, true}, {8, 30, false}};
  for (const Case& c : cases) {
    std::atomic<int> made{0};
    bool raised = false;
    vztest::Stopped o;
    {
      vz::HoursAhead<Hour> ahead(c.threads, 2, [&](int64_t n, Hour& h, int) {
        if (n == c.failing) {
          if (c.out_of_memory) throw std::bad_alloc();
          vz::refuse("hour " + std::to_string(n) + " cannot be read");
        }
        h.n = n;
        ++made;
        return true;
      });
      for (int64_t n = 0; n < c.failing; ++n) {
        ASSERT_EQ(ahead.item(n).n, n);
        ahead.done(n);
      }
      if (c.out_of_memory) {
        try {
          ahead.item(c.failing);
        } catch (const std::bad_alloc&) {
          raised = true;
        }
      } else {
        o = vztest::capture_failure([&] { ahead.item(c.failing); });
      }
    }  // the threads still waiting stop here
    if (c.out_of_memory) {
      EXPECT_TRUE(raised) << "hour " << c.failing;
    } else {
      EXPECT_TRUE(o.stopped) << "hour " << c.failing;
      EXPECT_EQ(o.message, "hour " + std::to_string(c.failing) + " cannot be read");
    }
    EXPECT_GE(made.load(), int(c.failing));
  }
}

// A taker that stops early (the period ends) leaves threads waiting for
// slots: ending the scan stops them.
TEST(HoursAhead, EndedBeforeTheLastHour) {
  for (int threads : {1, 4}) {
    vz::HoursAhead<Hour> ahead(threads, 1, hours_to(1000000, threads));
    EXPECT_EQ(ahead.item(0).n, 0);
    ahead.done(0);
    EXPECT_EQ(ahead.item(1).n, 1);
  }
}

}  // namespace

namespace {

TEST(HoursAhead, MakingThreadsHoldBackTheSignalsThatEndARun) {
  // Only the main thread may take TERM or INT: during the commit of the
  // reports it holds them back until the last rename.
  std::atomic<int> open_threads{0};
  vz::HoursAhead<Hour> ahead(3, 1, [&](int64_t n, Hour& h, int) {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&mask, SIGTERM) != 1 || sigismember(&mask, SIGINT) != 1) ++open_threads;
    h.n = n;
    return n < 6;
  });
  for (int64_t n = 0; n <= 6; ++n) {
    ahead.item(n);
    ahead.done(n);
  }
  EXPECT_EQ(open_threads.load(), 0);
}

}  // namespace
