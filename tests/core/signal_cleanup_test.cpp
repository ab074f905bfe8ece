#include "core/signal_cleanup.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "core/parallel.h"

namespace {

const int kEnding[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT, SIGALRM,
                       SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// How many of the ending signals the calling thread holds back.
int ending_held_here() {
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  int held = 0;
  for (int s : kEnding) held += sigismember(&mask, s) == 1;
  return held;
}

}  // namespace

TEST(SignalCleanup, ThreadsStartedHoldTheEndingSignalsAndTheStarterDoesNot) {
  ASSERT_EQ(ending_held_here(), 0);
  int seen = -1;
  std::thread t = vz::start_helper_thread([&seen] { seen = ending_held_here(); });
  t.join();
  EXPECT_EQ(seen, 11);
  EXPECT_EQ(ending_held_here(), 0) << "the starter's mask came back";
  // The helper threads parallel_for keeps for the run, whoever starts them.
  vz::set_worker_threads_for_test(4);
  std::mutex m;
  std::vector<int> held_on_helpers;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> waiting{4};
  vz::parallel_for(4, 1, [&](std::size_t, std::size_t) {
    // Every piece waits for the others, so that each runs on its own thread.
    --waiting;
    while (waiting.load() > 0) std::this_thread::yield();
    if (std::this_thread::get_id() == caller) return;
    std::lock_guard<std::mutex> lock(m);
    held_on_helpers.push_back(ending_held_here());
  });
  vz::set_worker_threads_for_test(0);
  EXPECT_EQ(held_on_helpers, (std::vector<int>{11, 11, 11}));
  EXPECT_EQ(ending_held_here(), 0);
  // A stage made ahead (the line pipeline's reading and parsing) holds them too.
  {
    vz::MadeAhead<int> ahead(2, [](int& held) {
      held = ending_held_here();
      return true;
    });
    const int* held = ahead.take();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, 11);
  }
  EXPECT_EQ(ending_held_here(), 0);
}

TEST(SignalCleanup, HeldSignalsAreTakenOnceAndOnlyThoseNotHeldBefore) {
  // SIGUSR2 is held back by the thread already: it stays pending for it.
  sigset_t usr2, before;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &usr2, &before);
  ::raise(SIGUSR2);
  {
    vz::EndingSignalsHeld held;
    EXPECT_EQ(ending_held_here(), 11);
    EXPECT_EQ(held.take_held(), 0);
    ::raise(SIGUSR1);
    ::raise(SIGTERM);
    const int first = held.take_held();
    EXPECT_TRUE(first == SIGUSR1 || first == SIGTERM) << first;
    EXPECT_EQ(held.take_held(), 0) << "both were taken";
  }
  EXPECT_EQ(ending_held_here(), 1) << "only SIGUSR2, as before";
  sigset_t pending;
  ::sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGUSR2), 1);
  int taken = 0;
  ::sigwait(&usr2, &taken);
  EXPECT_EQ(taken, SIGUSR2);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_STREQ(vz::ending_signal_name(SIGTERM), "TERM");
  EXPECT_STREQ(vz::ending_signal_name(SIGVTALRM), "VTALRM");
}
