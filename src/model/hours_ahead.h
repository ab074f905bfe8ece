#pragma once
// The hours of a model file made side by side on several threads, ahead of
// the thread that takes them in order. Thread t of n makes hours t, t + n,
// t + 2n, ... into a ring of slots, each slot free again once the taker is
// done with the hour a ring's length before. A failure in making an hour (a
// throw, a failed allocation) is kept with that hour and raised in the taker
// when it asks for it, as a run on one thread would meet it; the hours before
// it are taken as usual. Format-neutral: HourScan (model/calmet/) uses it.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "core/signal_cleanup.h"

namespace vz {

template <typename Item>
class HoursAhead {
 public:
  // make(n, item, thread) fills item with hour n on thread 0..threads-1 and
  // says whether hours may follow: false (the end of the file, or an hour the
  // caller takes over itself) ends that thread's hours; so does a throw.
  using Maker = std::function<bool(int64_t n, Item& item, int thread)>;

  // Starts threads threads (at least 1) over a ring of slots_per_thread
  // slots for each.
  HoursAhead(int threads, int slots_per_thread, Maker make)
      : make_(std::move(make)), slots_(std::size_t(threads) * std::size_t(slots_per_thread)) {
    for (int t = 0; t < threads; ++t)
      threads_.push_back(start_helper_thread([this, t, threads] { work(t, threads); }));
  }
  // Stops the threads (an hour being made is finished first) and waits for them.
  ~HoursAhead() {
    stop_.store(true);
    released_.store(INT64_MAX);
    released_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  HoursAhead(const HoursAhead&) = delete;
  HoursAhead& operator=(const HoursAhead&) = delete;

  // Hour n, once made, valid until done(n); hours are asked for in order,
  // each after done with the one before. Raises the failure of making it.
  const Item& item(int64_t n) {
    Slot& s = slots_[std::size_t(n) % slots_.size()];
    for (int64_t r = s.ready.load(std::memory_order_acquire); r != n;
         r = s.ready.load(std::memory_order_acquire))
      s.ready.wait(r);
    if (s.failure) std::rethrow_exception(s.failure);
    return s.data;
  }
  void done(int64_t n) {
    released_.store(n + 1, std::memory_order_release);
    released_.notify_all();
  }

 private:
  struct Slot {
    std::atomic<int64_t> ready{-1};  // the hour the slot holds, once made
    std::exception_ptr failure;      // of making that hour
    Item data;
  };

  void work(int first, int step) {
    const int64_t nslots = int64_t(slots_.size());
    for (int64_t n = first; !stop_.load(); n += step) {
      for (int64_t r = released_.load(std::memory_order_acquire); n - nslots >= r;
           r = released_.load(std::memory_order_acquire)) {
        if (stop_.load()) return;
        released_.wait(r);
      }
      if (stop_.load()) return;
      Slot& s = slots_[std::size_t(n % nslots)];
      bool more = false;
      try {
        more = make_(n, s.data, first);
      } catch (...) {
        s.failure = std::current_exception();
      }
      s.ready.store(n, std::memory_order_release);
      s.ready.notify_all();
      if (!more) return;  // nothing lies beyond it
    }
  }

  Maker make_;
  std::vector<Slot> slots_;
  std::atomic<int64_t> released_{0};  // hours before this one are done with
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;  // last: they start once the members above exist
};

}  // namespace vz
