// bootstrap_bench: how long the bootstrap intervals (--bootstrap) and the calm
// threshold (--calm) take on a store the size of a year of 2,000 stations.
//
//   bootstrap_bench [stations=2000] [days=365] [resamples=1000] [repeat=3] [threads=0]
//
// Fills a store with made-up hourly values (daily weather shared by the
// stations, a diurnal cycle, noise, a few missing values; the mixing ratio
// too, as with a tidy output), runs the statistics
// pass with the period pools as a run with --csv does, then prints the best of
// `repeat` runs of each: the statistics pass (for scale), the calm threshold
// over every pool, the bootstrap of the period and station-period pools.
// threads=0 uses the machine's (at most 8, as a run does).
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/array.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/numbers.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/tidy_text.h"
#include "stats/bootstrap.h"
#include "stats/calm.h"
#include "stats/period_stats.h"
#include "stats/stats_pass.h"
#include "stats/store.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool arg_int(std::string_view arg, std::string_view key, int32_t& v) {
  if (arg.substr(0, key.size()) != key || arg.size() <= key.size() || arg[key.size()] != '=')
    return false;
  return vz::parse_int(arg.substr(key.size() + 1), v);
}

// A number from -1 to 1 from the generator.
float unit(vz::SplitMix64& gen) {
  return static_cast<float>(double(gen.next() >> 11) * 0x1.0p-53 * 2.0 - 1.0);
}

void fill(vz::StatFields& st, int nsite, int nday) {
  vz::SplitMix64 gen(2008);
  std::vector<float> day_warmth(std::size_t(nday) + 1), day_wind(std::size_t(nday) + 1);
  for (int d = 1; d <= nday; ++d) {
    day_warmth[std::size_t(d)] = 5.0f * unit(gen);
    day_wind[std::size_t(d)] = 2.0f * unit(gen);
  }
  for (int d = 1; d <= nday; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= nsite; ++n) {
        const float cycle = 4.0f * float(std::sin(double(h - 9) * 3.14159265 / 12.0));
        const float t = 288.0f + day_warmth[std::size_t(d)] + cycle + 1.5f * unit(gen);
        const float u = 2.0f + day_wind[std::size_t(d)] + 2.0f * unit(gen);
        const float v = 1.0f * unit(gen) - 0.5f;
        const float q = 65.0f + 20.0f * unit(gen);
        vz::SideValues obs{u, v, t, q};
        vz::SideValues prd{u + 0.3f + 0.8f * unit(gen), v + 0.8f * unit(gen),
                           t - 0.4f + 1.2f * unit(gen), q + 2.0f + 6.0f * unit(gen)};
        // About one value in fifty missing on each side.
        if (unit(gen) > 0.96f) obs[2] = vz::kMissing;
        if (unit(gen) > 0.96f) prd = {vz::kMissing, vz::kMissing, vz::kMissing, vz::kMissing};
        vz::set_observed(st, n, h, d, obs);
        vz::set_predicted(st, n, h, d, prd);
        // The mixing ratio, g/kg, as a run with a tidy output has it.
        const float w = 10.0f + 0.2f * (t - 288.0f) + 1.5f * unit(gen);
        st.wobs(n, h, d) = obs[2] == vz::kMissing ? vz::kMissing : w;
        st.wprd(n, h, d) = prd[2] == vz::kMissing ? vz::kMissing : w - 0.3f + 1.0f * unit(gen);
      }
}

}  // namespace

int main(int argc, char** argv) {
  int32_t nsite = 2000, nday = 365, resamples = 1000, repeat = 3, threads = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (!arg_int(a, "stations", nsite) && !arg_int(a, "days", nday) &&
        !arg_int(a, "resamples", resamples) && !arg_int(a, "repeat", repeat) &&
        !arg_int(a, "threads", threads)) {
      std::cerr << "bootstrap_bench: unknown argument " << a << "\n";
      return 2;
    }
  }
  if (threads > 0) vz::set_worker_threads_for_test(threads);
  vz::General g;
  g.iyear = 2008;
  g.ibegday = 1;
  g.nsite = nsite;
  g.nday = nday;
  g.mxhr = 24;
  vz::StatFields st;
  st.period_pools = true;
  st.mixing_ratio = true;
  vz::alloc_stat(st, nsite, 24, nday, vz::kMissing);
  fill(st, nsite, nday);
  vz::Array1<std::string> names(nsite, std::string(15, ' '));
  vz::Array1<float> ri(nsite, 0.0f), rj(nsite, 0.0f);

  double pass = 1e30, calm = 1e30, boot = 1e30;
  vz::PeriodStats period;
  for (int r = 0; r < repeat; ++r) {
    period = vz::PeriodStats{};
    Clock::time_point t0 = Clock::now();
    vz::stats(g, st, {names, ri, rj}, false, nullptr, "bench", 1.1f, 20100226, &period);
    pass = std::min(pass, seconds_since(t0));
    t0 = Clock::now();
    vz::leave_out_calms(g, st, period, 1.0f);
    calm = std::min(calm, seconds_since(t0));
    t0 = Clock::now();
    vz::bootstrap_periods(g, st, resamples, 1.0f, period);
    boot = std::min(boot, seconds_since(t0));
  }
  std::cout << "stations " + vz::int_text(nsite) + ", days " + vz::int_text(nday) +
                   ", resamples " + vz::int_text(resamples) + ", threads " +
                   vz::int_text(vz::worker_threads()) + ", cores " +
                   vz::int_text(std::thread::hardware_concurrency()) + " (best of " +
                   vz::int_text(repeat) + ")\n";
  auto figure = [](const char* what, double s) {
    std::string line(what);
    vz::put_fixed(line, float(s), 10, 3);
    std::cout << line << " s\n";
  };
  figure("statistics pass with the period pools", pass);
  figure("calm threshold over every pool       ", calm);
  figure("bootstrap of period and stations     ", boot);
  // A figure to see the intervals are real: the period temperature bias.
  const vz::Interval& i = period.period_intervals.t.bias;
  std::string line = "period temperature bias ";
  vz::put_shortest(line, period.period.t.bias);
  line += " in [";
  vz::put_shortest(line, i.low);
  line += ", ";
  vz::put_shortest(line, i.high);
  std::cout << line << "]\n";
  return 0;
}
