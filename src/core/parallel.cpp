#include "core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vz {

int worker_threads() {
  if (const char* e = std::getenv("VUZADUDA_THREADS")) {
    const int n = std::atoi(e);
    if (n >= 1 && n <= 64) return n;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  return std::clamp(cpus, 1, 8);
}

void parallel_for(std::size_t n, std::size_t grain,
                  const std::function<void(std::size_t, std::size_t)>& work) {
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t pieces = (n + grain - 1) / grain;
  const std::size_t threads = std::min<std::size_t>(std::size_t(worker_threads()), pieces);
  if (threads <= 1) {
    if (n > 0) work(0, n);
    return;
  }
  // Pieces are taken in turn from a counter, so that uneven pieces even out.
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t p; (p = next.fetch_add(1)) < pieces;)
      work(p * grain, std::min(n, (p + 1) * grain));
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  run();
  for (std::thread& t : helpers) t.join();
}

void write_in_order(std::size_t n, std::size_t batch,
                    const std::function<void(std::size_t, std::string&)>& piece,
                    const std::function<void(std::string_view)>& write) {
  batch = std::max<std::size_t>(batch, 1);
  std::vector<std::string> texts(std::min(batch, n));
  for (std::size_t first = 0; first < n; first += batch) {
    const std::size_t count = std::min(batch, n - first);
    parallel_for(count, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        texts[i].clear();
        piece(first + i, texts[i]);
      }
    });
    for (std::size_t i = 0; i < count; ++i) write(texts[i]);
  }
}

}  // namespace vz
