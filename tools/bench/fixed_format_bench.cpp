// fixed_format_bench: how fast fixed-point report fields and console reals are
// formatted, how many heap allocations a report field costs, and a checksum of
// every byte written so that two builds can be compared for identical output.
//
//   fixed_format_bench [count=10000000] [repeat=3]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/format.h"

// Every heap allocation of the program is counted.
static std::size_t g_allocations = 0;
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

// Report-like values: statistics, temperatures, coordinates, the missing value.
std::vector<float> sample_values(std::size_t n) {
  std::vector<float> v(n);
  uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const float u = float(x >> 8) / float(1u << 24);  // [0, 1)
    switch (x % 5u) {
      case 0: v[i] = -999.0f; break;
      case 1: v[i] = u * 2.0f - 1.0f; break;            // biases, small errors
      case 2: v[i] = 250.0f + u * 60.0f; break;         // temperatures
      case 3: v[i] = -180.0f + u * 360.0f; break;       // longitudes
      default: v[i] = u * 40.0f; break;                 // wind speeds, RMSE
    }
  }
  return v;
}

uint64_t fnv(uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

template <class F>
void time_it(const char* label, int repeat, std::size_t n, F f) {
  double best = 1e30;
  uint64_t sum = 0;
  for (int r = 0; r < repeat; ++r) {
    auto t0 = Clock::now();
    sum = f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::printf("%-34s %9.3f s  %7.1f ns/field  checksum %016llx\n", label, best, best * 1e9 / double(n),
              static_cast<unsigned long long>(sum));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::vector<float> v = sample_values(n);
  struct Layout { int w, d; } layouts[] = {{10, 2}, {12, 2}, {10, 4}};
  // Formatting alone: the checksum is the count of characters written.
  time_it("put_fixed alone, report widths", repeat, n, [&] {
    std::string line;
    uint64_t written = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Layout& l = layouts[i % 3];
      vz::put_fixed(line, v[i], l.w, l.d);
      if (i % 20 == 19) {
        written += line.size();
        line.clear();
      }
    }
    return written + line.size();
  });
  // A report line of 20 fields, built, read and dropped as the reports do.
  time_it("put_fixed and checksum, report", repeat, n, [&] {
    std::string line;
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
      const Layout& l = layouts[i % 3];
      vz::put_fixed(line, v[i], l.w, l.d);
      if (i % 20 == 19) {
        h = fnv(h, line);
        line.clear();
      }
    }
    return fnv(h, line);
  });
  // Fields appended to a line that has its room already: no allocation is the aim.
  {
    std::string line;
    line.reserve(4096);
    const std::size_t before = g_allocations;
    for (std::size_t i = 0; i < n; ++i) {
      const Layout& l = layouts[i % 3];
      vz::put_fixed(line, v[i], l.w, l.d);
      if (i % 20 == 19) line.clear();
    }
    std::printf("%-34s %zu for %zu fields\n", "heap allocations, report widths", g_allocations - before, n);
  }
  // The exact-expansion path: ten decimals, or magnitudes beyond 2^52 / 10^d.
  const std::size_t slow = n / 10;
  time_it("put_fixed, exact expansion path", repeat, slow, [&] {
    std::string line;
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < slow; ++i) {
      line.clear();
      if (i % 2) vz::put_fixed(line, v[i], 24, 10);
      else vz::put_fixed(line, v[i] * 1.0e14f, 30, 2);
      h = fnv(h, line);
    }
    return h;
  });
  const std::size_t con = n / 10;
  time_it("free_real (console reals)", repeat, con, [&] {
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < con; ++i) h = fnv(h, vz::free_real(i % 7 ? v[i] : v[i] * 1.0e-3f));
    return h;
  });
  return 0;
}
