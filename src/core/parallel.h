#pragma once
// Work shared out over threads where the order of the results cannot change
// a digit: each piece of work writes only its own results, and whoever
// gathers them does so in a fixed order afterwards.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/signal_cleanup.h"

namespace vz {

// Threads to use: the processors the run may use (its affinity mask, the
// cgroup's CPU quota), at most 8.
int worker_threads();
// For tests that compare runs on one thread and on several: n threads from
// now on (1 to 64), or the processors again with 0. Nothing else sets it;
// tests set it through ScopedWorkerThreads.
void set_worker_threads_for_test(int n);

// For a test: n worker threads while it lives, then the count set before.
class ScopedWorkerThreads {
 public:
  explicit ScopedWorkerThreads(int n);
  ~ScopedWorkerThreads();
  ScopedWorkerThreads(const ScopedWorkerThreads&) = delete;
  ScopedWorkerThreads& operator=(const ScopedWorkerThreads&) = delete;

 private:
  int before_;
};

// Whether this thread works on a piece of a parallel_for: a parallel_for
// called here runs on this thread alone (the helpers are busy with the job
// the piece belongs to).
bool in_parallel_piece();
// Marks this thread as working on a piece, for a MadeAhead made inside one.
void mark_in_parallel_piece();

// Calls work(begin, end) for consecutive ranges covering [0, n), each at
// least grain long (but the last), on up to worker_threads() threads, the
// caller's included; returns when all are done. On one thread, or when n is
// at most grain, it is a plain call work(0, n). The helpers do one job at a
// time: a call from another thread (a MadeAhead's maker) waits for the job
// under way; a call from inside a piece, or from a MadeAhead made inside one,
// is a plain call on the calling thread (the helpers it would wait for are
// busy with that piece's job).
void parallel_for(std::size_t n, std::size_t grain,
                  const std::function<void(std::size_t, std::size_t)>& work);

// Text made in pieces side by side and written in the pieces' order:
// piece(i, text) appends the text of piece i (0-based, of n); write takes
// each piece's text in turn. About `batch` pieces are held at a time.
void write_in_order(std::size_t n, std::size_t batch,
                    const std::function<void(std::size_t, std::string&)>& piece,
                    const std::function<void(std::string_view)>& write);

// Items made one after another on a thread of their own, ahead of the
// thread that takes them, in the same order; at most `depth` wait made. The
// making may itself take from another MadeAhead, for a pipeline of stages.
// A failure while making an item is raised by take() at that item's turn,
// after the items made before it: it is only moved, not handled.
//
// Thread rules:
// - One thread takes (the one that made it, or a stage that takes for a
//   later one); the making runs on the MadeAhead's own thread.
// - The maker may call parallel_for: its pieces go to the helpers, one job
//   at a time (a second maker's job waits for the first to end). A
//   MadeAhead made inside a piece of a parallel_for makes its items as the
//   piece would, its parallel_for on its own thread: the helpers it would
//   wait for are busy with the job the piece belongs to.
// - A stage that takes from another must end before it: whoever owns two
//   chained stages destroys the taking one first (a pipeline that owns its
//   stages, core/line_pipeline.h, does so).
template <class Item>
class MadeAhead {
 public:
  // make(item) fills an item (new, or one taken before and given back) and
  // says whether it made one; false ends the items.
  MadeAhead(std::size_t depth, std::function<bool(Item&)> make)
      : depth_(std::max<std::size_t>(depth, 1)), make_(std::move(make)) {
    // Only the main thread takes the signals that end a run (the commit holds them back there).
    thread_ = start_helper_thread([this, inside = in_parallel_piece()] {
      if (inside) mark_in_parallel_piece();
      run();
    });
  }
  MadeAhead(const MadeAhead&) = delete;
  MadeAhead& operator=(const MadeAhead&) = delete;
  // Stops the making (after the item under way) and waits for it.
  ~MadeAhead() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // The next item, null after the last; the item taken before goes back to
  // be made again, so its contents last until the next call.
  Item* take() {
    std::unique_lock<std::mutex> lock(m_);
    if (taken_) spare_.push_back(std::move(taken_));
    changed_.notify_all();
    changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
    if (ready_.empty()) {
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      return nullptr;
    }
    taken_ = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return taken_.get();
  }

 private:
  void run() {
    for (;;) {
      std::unique_ptr<Item> item;
      {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [&] { return stop_ || ready_.size() < depth_; });
        if (stop_) return;
        if (!spare_.empty()) {
          item = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      if (!item) item = std::make_unique<Item>();
      bool made = false;
      std::exception_ptr failure;
      try {
        made = make_(*item);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(m_);
      if (!made || failure) {
        // Moved, not copied: the taker alone then holds the failure, so
        // that its last owner ends it on the taker's thread.
        failure_ = std::move(failure);
        ended_ = true;
        changed_.notify_all();
        return;
      }
      ready_.push_back(std::move(item));
      changed_.notify_all();
    }
  }

  const std::size_t depth_;
  const std::function<bool(Item&)> make_;
  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Item>> ready_;  // made, in order
  std::vector<std::unique_ptr<Item>> spare_;  // given back, to be made again
  std::unique_ptr<Item> taken_;               // the item the taker holds
  std::exception_ptr failure_;                // of the item that could not be made
  bool ended_ = false;                        // no item comes after those ready
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the members above exist
};

}  // namespace vz
