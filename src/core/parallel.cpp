#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/processors.h"
#include "core/signal_cleanup.h"

namespace vz {

namespace {

// Threads kept from one parallel_for to the next, so that a call costs a
// wake-up rather than a thread start. One job at a time; a parallel_for
// called from inside a job runs on the calling thread alone.
class Helpers {
 public:
  ~Helpers() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs pieces [0, pieces) of work with `helpers` helper threads and the caller.
  void run(std::size_t pieces, std::size_t helpers,
           const std::function<void(std::size_t)>& piece) {
    std::lock_guard<std::mutex> one_job(job_m_);
    std::unique_lock<std::mutex> lock(m_);
    while (threads_.size() < helpers) {
      const std::size_t index = threads_.size();
      threads_.push_back(start_helper_thread([this, index] { serve(index); }));
    }
    piece_ = &piece;
    pieces_ = pieces;
    failure_ = nullptr;
    failed_piece_ = pieces;
    next_.store(0);
    helpers_ = helpers;
    busy_ = helpers;
    ++job_;
    lock.unlock();
    wake_.notify_all();
    take_pieces();
    lock.lock();
    done_.wait(lock, [this] { return busy_ == 0; });
    piece_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  // A piece that fails ends the job: no piece after it is begun, and the
  // caller raises the failure of the first piece that failed (the one a run
  // on one thread would have met; every piece before it was begun already).
  void take_pieces() {
    inside_ = true;
    std::size_t p = 0;
    try {
      while ((p = next_.fetch_add(1)) < pieces_) (*piece_)(p);
    } catch (...) {
      next_.store(pieces_);
      std::lock_guard<std::mutex> lock(failure_m_);
      if (p < failed_piece_) {
        failed_piece_ = p;
        failure_ = std::current_exception();
      }
    }
    inside_ = false;
  }
  void serve(std::size_t index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || job_ != seen; });
      if (stop_) return;
      seen = job_;
      if (index >= helpers_) continue;  // this job asks for fewer threads
      lock.unlock();
      take_pieces();
      lock.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex job_m_;  // held by the caller of a job from start to end
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(std::size_t)>* piece_ = nullptr;
  std::size_t pieces_ = 0, helpers_ = 0, busy_ = 0;
  std::atomic<std::size_t> next_{0};
  std::mutex failure_m_;
  std::exception_ptr failure_;  // of the first piece that failed, raised by the caller
  std::size_t failed_piece_ = 0;
  uint64_t job_ = 0;
  bool stop_ = false;

 public:
  static thread_local bool inside_;
};

thread_local bool Helpers::inside_ = false;

Helpers& helpers() {
  static Helpers h;
  return h;
}

}  // namespace

namespace {
std::atomic<int> threads_set_by_test{0};
}  // namespace

int worker_threads() {
  if (const int n = threads_set_by_test.load(); n > 0) return n;
  // Read once: the mask and the quota do not change during a run.
  static const int processors = processors_allowed();
  return std::clamp(processors, 1, 8);
}

void set_worker_threads_for_test(int n) { threads_set_by_test.store(std::clamp(n, 0, 64)); }

ScopedWorkerThreads::ScopedWorkerThreads(int n) : before_(threads_set_by_test.load()) {
  set_worker_threads_for_test(n);
}
ScopedWorkerThreads::~ScopedWorkerThreads() { set_worker_threads_for_test(before_); }

bool in_parallel_piece() { return Helpers::inside_; }
void mark_in_parallel_piece() { Helpers::inside_ = true; }

void parallel_for(std::size_t n, std::size_t grain,
                  const std::function<void(std::size_t, std::size_t)>& work) {
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t pieces = (n + grain - 1) / grain;
  const std::size_t threads = std::min<std::size_t>(std::size_t(worker_threads()), pieces);
  if (threads <= 1 || Helpers::inside_) {
    if (n > 0) work(0, n);
    return;
  }
  helpers().run(pieces, threads - 1, [&](std::size_t p) {
    work(p * grain, std::min(n, (p + 1) * grain));
  });
}

void write_in_order(std::size_t n, std::size_t batch,
                    const std::function<void(std::size_t, std::string&)>& piece,
                    const std::function<void(std::string_view)>& write) {
  batch = std::max<std::size_t>(batch, 1);
  // A batch of pieces is made side by side while the one before it is
  // written; from inside a job, or on one thread, one after the other.
  struct Batch {
    std::vector<std::string> texts;
    std::size_t count = 0;
  };
  std::size_t first = 0;  // the first piece of the batch to make next
  const auto make = [&](Batch& b) {
    if (first >= n) return false;
    b.count = std::min(batch, n - first);
    if (b.texts.size() < b.count) b.texts.resize(b.count);
    const std::size_t from = first;
    parallel_for(b.count, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        // Made in a string of this thread's own: the texts' headers lie side
        // by side, and pieces on other threads writing their lengths into
        // one cache line slow every append.
        std::string text = std::move(b.texts[i]);
        text.clear();
        piece(from + i, text);
        b.texts[i] = std::move(text);
      }
    });
    first += b.count;
    return true;
  };
  if (worker_threads() <= 1 || Helpers::inside_ || n <= batch) {
    Batch b;
    while (make(b))
      for (std::size_t i = 0; i < b.count; ++i) write(b.texts[i]);
    return;
  }
  MadeAhead<Batch> batches(1, make);
  while (const Batch* b = batches.take())
    for (std::size_t i = 0; i < b->count; ++i) write(b->texts[i]);
}

}  // namespace vz
