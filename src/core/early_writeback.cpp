/*
 * Queues file descriptors under one mutex and lets a single thread, started at the first request,
 * ask the kernel to begin writing out their data. A descriptor moves from pending_ to busy_ while
 * its call runs, and one condition variable signals both new and finished work. Forget a
 * descriptor before closing it, or the thread could act on a number already reused for another
 * file.
 */
#include "core/early_writeback.h"

#include <fcntl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/signal_cleanup.h"

namespace vz {

namespace {

// The writeback thread and the descriptors it is asked to start on.
class EarlyWriteback {
 public:
  static EarlyWriteback& get() {
    static EarlyWriteback w;
    return w;
  }
  void request(int fd) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!thread_.joinable()) thread_ = start_helper_thread([this] { serve(); });
      if (std::find(pending_.begin(), pending_.end(), fd) == pending_.end()) pending_.push_back(fd);
    }
    changed_.notify_all();
  }
  void forget(int fd) {
    std::unique_lock<std::mutex> lock(m_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), fd), pending_.end());
    // The erase covers a request not yet taken; this wait covers one already taken, until serve
    // sets busy_ back to -1.
    changed_.wait(lock, [&] { return busy_ != fd; });
  }
  ~EarlyWriteback() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      // Stopping wins over queued work: requests still pending are dropped, being only hints.
      if (stop_) return;
      busy_ = pending_.front();
      pending_.erase(pending_.begin());
      lock.unlock();
#ifdef SYNC_FILE_RANGE_WRITE
      ::sync_file_range(busy_, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: its failure changes nothing
#endif
      lock.lock();
      busy_ = -1;
      changed_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<int> pending_;  // descriptors whose writeback is asked for
  int busy_ = -1;             // the descriptor whose writeback is being started
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

void request_early_writeback(int fd) { EarlyWriteback::get().request(fd); }

void forget_early_writeback(int fd) { EarlyWriteback::get().forget(fd); }

}  // namespace vz
