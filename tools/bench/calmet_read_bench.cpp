// calmet_read_bench: how fast CALMET hours are read, against `cat` of the same
// file (both from the page cache: the file is read once before timing).
//
//   calmet_read_bench [FILE] [hours=744] [nx=100] [ny=100] [nz=10] [repeat=3] [keep=0]
//                     [dataver=2.0]
//
// Writes a month-long file (744 hours by default, face winds and temperatures
// included) to FILE (default calmet_bench.dat in the current directory), then
// reports the best of `repeat` runs of: cat FILE > /dev/null; the header and
// hourly readers alone; the whole sampling at 50 sites. The ratio is the
// reader's time over cat's time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "calmet_writer/calmet_writer.h"
#include "core/array.h"
#include "core/console.h"
#include "core/failure.h"
#include "core/free_reader.h"
#include "core/format.h"
#include "core/warnings.h"
#include "core/missing.h"
#include "core/settings.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/domain.h"
#include "model/met_fields.h"
#include "model/calmet/records.h"
#include "model/model_source.h"
#include "model/sampling.h"
#include "stats/store.h"

namespace {

// Writes a synthetic CALMET file, then times three ways of going through it: cat, the header and
// hourly readers alone, and the full sampling at 50 sites. The file is written and closed first,
// and one untimed cat brings it into the page cache, so the timed passes compare processing rather
// than disk speed. Each repeat runs the three passes in turn with fresh model arrays and a fresh
// store, and the shortest time of each is kept. Console text and warnings go to a stream buffer
// that drops them, which keeps terminal output out of the timings.
struct Discard : std::streambuf {
  // Returning the character itself signals success to the stream; an end-of-file value here would
  // set its error state.
  int overflow(int c) override { return c; }
  // Claims all n characters as written, so the stream stays good and goes on formatting as it
  // would for a real console.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so a change of the system time during a run cannot distort an
// interval.
double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string line(std::string_view label, float v, int d) {
  std::string s(label);
  vz::put_fixed(s, v, 12, d);
  return s;
}

bool arg_int(std::string_view arg, std::string_view key, int32_t& v) {
  // The length test comes before the index, so a bare key such as "nx" is refused without reading
  // past its end.
  if (arg.substr(0, key.size()) != key || arg.size() <= key.size() || arg[key.size()] != '=')
    return false;
  // A value that does not parse also returns false, so main falls through to its '=' test and
  // reports the argument as bad.
  vz::FreeReader r(arg.substr(key.size() + 1));
  return r.read(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = "calmet_bench.dat";
  int32_t hours = 744, nx = 100, ny = 100, nz = 10, repeat = 3, keep = 0;
  std::string dataver = "2.0";  // 2.1: the newer layout
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg(argv[a]);
    if (arg_int(arg, "hours", hours) || arg_int(arg, "nx", nx) || arg_int(arg, "ny", ny) ||
        arg_int(arg, "nz", nz) || arg_int(arg, "repeat", repeat) || arg_int(arg, "keep", keep))
      continue;
    if (arg.substr(0, 8) == "dataver=") {
      dataver = std::string(arg.substr(8));
      continue;
    }
    // Whatever still holds '=' here matched no key or had an unreadable value. It follows that a
    // file name containing '=' cannot be given.
    if (arg.find('=') != std::string_view::npos) {
      std::cerr << "calmet_read_bench: unknown or bad argument: " << arg << '\n';
      return 2;
    }
    path = std::string(arg);
  }
  // The sizes become array lengths and the times become divisors below, so zero and negative
  // values stop here, before a file is created.
  if (hours < 1 || nx < 1 || ny < 1 || nz < 1 || repeat < 1) {
    std::cerr << "calmet_read_bench: hours, nx, ny, nz and repeat must be positive\n";
    return 2;
  }

  // The file: a month of hours from 1 January 2005, 00 local time.
  namespace cw = vz::calmet_writer;
  cw::Header h;
  h.nx = nx;
  h.ny = ny;
  h.nz = nz;
  h.comments = {"calmet_read_bench"};
  h.dataver = dataver;
  {
    // The inner block ends the writer's life before the file is read back.
    cw::Writer w;
    if (!w.open(path)) {
      std::cerr << "calmet_read_bench: cannot create " << path << '\n';
      return 1;
    }
    w.header(h);
    // Cells of a three-dimensional field: 100 x 100 x 10 gives 100,000 values, while the humidity
    // below has one level, 10,000 values.
    const std::size_t n = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    cw::Hour hr;
    hr.u.assign(n, 3.0f);
    hr.v.assign(n, -1.0f);
    hr.t.assign(n, 275.0f);
    hr.irh.assign(std::size_t(nx) * std::size_t(ny), 70);
    // Year, day of the year and hour packed as YYYYJJJHH: 2005, day 001, hour 00.
    hr.stamp = 200500100;
    int32_t last = hr.stamp;
    for (int32_t i = 0; i < hours; ++i) {
      w.hour(hr);
      last = hr.stamp;
      hr.stamp = cw::next_hour(hr.stamp);
    }
    if (!w.close()) {
      std::cerr << "calmet_read_bench: write failed: " << path << '\n';
      return 1;
    }
    (void)last;
  }
  // The size comes from the writer's own record sizes and the same header h, in 64 bits because a
  // long run on a large grid can pass 2 GB.
  const int64_t size = int64_t(cw::header_size(h)) + int64_t(hours) * int64_t(cw::hour_size(h));
  const std::string cat = "cat '" + path + "' > /dev/null";
  if (std::system(cat.c_str()) != 0) {  // into the page cache
    std::cerr << "calmet_read_bench: cat failed\n";
    return 1;
  }

  Discard sink;
  std::ostream quiet(&sink);
  // Starts far above a real time, so the first repeat always replaces it.
  double best_cat = 1e30, best_read = 1e30, best_sample = 1e30;
  int32_t nread = 0;
  try {
    for (int r = 0; r < repeat; ++r) {
      // This interval includes starting a shell and cat, which weighs more when the file is small.
      auto t0 = Clock::now();
      if (std::system(cat.c_str()) != 0) return 1;
      best_cat = std::min(best_cat, seconds_since(t0));

      vz::Console con(quiet);
      vz::Domain domain;
      vz::MetFields met;
      vz::alloc_met(met, nx, ny, nz);
      domain.nx = nx;
      domain.ny = ny;
      domain.nz = nz;
      // The clock restarts after the arrays are allocated, so the read time covers opening, header
      // and hours but not the allocation.
      t0 = Clock::now();
      vz::CalmetFile f;
      if (!f.open(path)) vz::fail_io(path, "open");
      bool lcalgrd = false, eof = false;
      int32_t yr = 0, day = 0, hr = 0;
      vz::readcalhdr(con, domain, f, lcalgrd);
      nread = 0;
      for (;;) {
        vz::readcalmet(con, domain, met, f, yr, day, hr, eof, lcalgrd);
        // The end is seen only by a read that finds no further hour, so the test comes before the
        // count.
        if (eof) break;
        ++nread;
      }
      best_read = std::min(best_read, seconds_since(t0));

      // The whole sampling, as a run does it, at 50 sites spread over the grid.
      const int nsite = 50;
      vz::General general;
      general.ibegday = 1;
      // The period is fixed at 1 January 00 to 31 January 23, 31 x 24 = 744 hours, whatever hours=
      // says; the store below is sized for the same 31 days.
      general.ibegdat = 200500100;
      general.ienddat = 200503123;
      general.nday = 31;
      general.nsite = nsite;
      vz::StatFields stat;
      vz::alloc_stat(stat, nsite, 24, 31, vz::kMissing);
      vz::Array1<float> ri, rj, rk;
      ri.resize(nsite, 0.0f);
      rj.resize(nsite, 0.0f);
      rk.resize(nsite, 1.0f);
      for (int n = 1; n <= nsite; ++n) {
        // Ten columns by n % 10 and rows by n / 10, starting 2 cells in. With nx = 100 the columns
        // are 9.6 apart, from 2.0 to 88.4; with ny = 100 the rows are 19.2 apart, and site 50
        // alone lands on the last, 98.0.
        ri(n) = 2.0f + float(n % 10) * float(nx - 4) / 10.0f;
        rj(n) = 2.0f + float(n / 10) * float(ny - 4) / 5.0f;
      }
      // Opening the source is timed as part of the sampling; the store and the site positions are
      // already set up.
      t0 = Clock::now();
      const std::unique_ptr<vz::ModelSource> source = vz::open_model_source(path);
      if (!source) vz::fail_io(path, "open");
      vz::Warnings warnings(quiet);
      vz::getcalmet(con, warnings, domain, met, general, stat, {ri, rj, rk}, *source);
      best_sample = std::min(best_sample, seconds_since(t0));
    }
  } catch (const vz::Failure& s) {
    std::cerr << "calmet_read_bench: " << s.message() << '\n';
    return 1;
  }
  if (!keep) std::remove(path.c_str());

  // Megabytes of 10^6 bytes, not 2^20.
  const float mb = float(double(size) / 1.0e6);
  std::string s = "CALMET read benchmark: grid";
  vz::put_int(s, nx, 5);
  vz::put_int(s, ny, 5);
  vz::put_int(s, nz, 5);
  s += ", hours";
  vz::put_int(s, nread, 6);
  std::cout << s << '\n';
  std::cout << line("  file size, MB:              ", mb, 1) << '\n';
  std::cout << line("  cat > /dev/null, s:         ", float(best_cat), 3) << '\n';
  std::cout << line("  header + hourly reads, s:   ", float(best_read), 3) << '\n';
  std::cout << line("  sampling at 50 sites, s:    ", float(best_sample), 3) << '\n';
  std::cout << line("  cat, MB/s:                  ", float(mb / best_cat), 0) << '\n';
  std::cout << line("  hourly reads, MB/s:         ", float(mb / best_read), 0) << '\n';
  std::cout << line("  hourly reads, hours/s:      ", float(nread / best_read), 0) << '\n';
  // Above 1 the reader is slower than cat: 0.30 s against 0.10 s prints 3.00.
  std::cout << line("  read time / cat time:       ", float(best_read / best_cat), 2) << '\n';
  std::cout << line("  sampling time / cat time:   ", float(best_sample / best_cat), 2) << '\n';
  return 0;
}
