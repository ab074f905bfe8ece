// The CALMET source's model surface pressure from the hours' TEMPK and RHO
// records: at the points, hour after hour, through the hourly reader and the
// hours read side by side, missing where the file or the point has none, and
// not given unless asked for.
#include "model/calmet/source.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "core/console.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/calmet/hour_scan.h"
#include "model/calmet/records.h"
#include "model/met_fields.h"
#include "model/model_source.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;

constexpr int NX = 6, NY = 5, kHours = 6;

// TEMPK 290 K and RHO 1.2 kg/m3 at cell (3, 2) in the first hour, T rising
// 2 K a column eastwards and 1 K an hour, RHO 0.02 a row northwards.
float tempk_at(int i, int, int hour) { return 290.0f + 2.0f * float(i - 3) + float(hour); }
float rho_at(int, int j) { return 1.2f + 0.02f * float(j - 2); }

std::vector<cw::Hour> hours(int nz) {
  std::vector<cw::Hour> out;
  int32_t stamp = 200501000;
  for (int n = 0; n < kHours; ++n, stamp = cw::next_hour(stamp)) {
    cw::Hour hr;
    hr.stamp = stamp;
    // The 3-D temperature differs, so that a pressure from it shows.
    hr.t.assign(std::size_t(NX * NY * nz), 250.0f);
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        hr.tempk.push_back(tempk_at(i, j, n));
        hr.rho.push_back(rho_at(i, j));
      }
    out.push_back(hr);
  }
  return out;
}

cw::Header header(const char* dataver, int32_t irtype, int nz) {
  cw::Header h;
  h.nx = NX;
  h.ny = NY;
  h.nz = nz;
  h.dataver = dataver;
  h.irtype = irtype;
  cw::set_run_period(h, 200501000, kHours);
  return h;
}

// On cell (3, 2); half way to cell (4, 3); west of the interpolation range;
// on cell (3, 2) but at level 2 (above a grid of one level, which the hours
// read side by side need: they sample level 1 alone).
const std::vector<vz::SamplePoint> kPoints = {
    {3.0f, 2.0f, 1}, {3.5f, 2.5f, 1}, {0.5f, 2.0f, 1}, {3.0f, 2.0f, 2}};

// Hour n's pressures at kPoints by hand, hPa: rho * 287.04 * T / 100.
std::vector<double> expected(int n) {
  return {1.2 * 287.04 * (290.0 + n) / 100.0, 1.21 * 287.04 * (291.0 + n) / 100.0, -999.0,
          -999.0};
}

// Every hour's surface_hpa from the CALMET source on `threads` threads.
std::vector<std::vector<float>> surface_pressures(const std::string& path, int threads,
                                                  bool asked) {
  vz::ScopedWorkerThreads scoped(threads);
  std::ostringstream out, err;
  vz::Console con{out};
  vz::Warnings warnings{err};
  vz::General general;
  general.itzon = 5;
  vz::MetFields met;
  std::unique_ptr<vz::ModelSource> source = vz::open_calmet_source(path);
  EXPECT_NE(source, nullptr) << path;
  if (source == nullptr) return {};
  vz::Domain domain = source->set_up_grid(con);
  source->sample_surface_pressure(asked);
  source->begin_hours(con, warnings, general, domain, met, kPoints);
  std::vector<std::vector<float>> got;
  while (const vz::ModelHour* h = source->next_hour(con)) got.push_back(h->surface_hpa);
  return got;
}

TEST(CalmetSource, SurfacePressureFromTempkAndRhoAtThePoints) {
  vztest::ScratchDir dir("calmet_source");
  // The hand value of the brief's example, 1.2 kg/m3 at 290 K.
  EXPECT_NEAR(expected(0)[0], 998.8992, 1e-9);
  struct Case {
    const char* what;
    const char* dataver;
    int32_t irtype;
    int nz;
    int threads;
    bool values;  // false: every point missing
  };
  const Case cases[] = {
      {"older layout, hour by hour", "2.0", 1, 1, 1, true},
      {"older layout, later hours side by side", "2.0", 1, 1, 4, true},
      {"older layout, a point at level 2 of 2", "2.0", 1, 2, 1, true},
      {"newer layout", "2.1", 1, 1, 4, true},
      {"newer layout, winds only", "2.1", 0, 1, 4, false},
  };
  for (const Case& c : cases) {
    mtest::write_calmet("m.dat", header(c.dataver, c.irtype, c.nz), hours(c.nz));
    const auto got = surface_pressures("m.dat", c.threads, true);
    ASSERT_EQ(int(got.size()), kHours) << c.what;
    for (int n = 0; n < kHours; ++n) {
      ASSERT_EQ(got[std::size_t(n)].size(), kPoints.size()) << c.what << ", hour " << n;
      for (std::size_t i = 0; i < kPoints.size(); ++i) {
        const double want = c.values ? expected(n)[i] : -999.0;
        EXPECT_NEAR(got[std::size_t(n)][i], want, 2e-3) << c.what << ", hour " << n << ", point " << i;
      }
    }
  }
}

TEST(CalmetSource, NoSurfacePressureUnlessAsked) {
  vztest::ScratchDir dir("calmet_source");
  mtest::write_calmet("m.dat", header("2.0", 1, 1), hours(1));
  for (int threads : {1, 4}) {
    const auto got = surface_pressures("m.dat", threads, false);
    ASSERT_EQ(int(got.size()), kHours) << threads;
    for (const std::vector<float>& h : got) EXPECT_TRUE(h.empty()) << threads;
  }
}

// The hours after the first read side by side keep TEMPK and RHO only when
// asked: the scan itself, so that the test cannot pass through the hourly
// reader alone.
TEST(HourScan, SamplesSurfacePressureOnlyWhenAsked) {
  vztest::ScratchDir dir("calmet_source");
  mtest::write_calmet("m.dat", header("2.0", 1, 1), hours(1));
  for (bool asked : {false, true}) {
    mtest::ModelRun t;
    t.grid(NX, NY, 1);
    vz::CalmetFile f;
    mtest::open_file(f, "m.dat");
    bool lcalgrd = false;
    vz::readcalhdr(t.con, t.domain, f, lcalgrd);
    std::vector<vz::CalmetFile::Mark> marks;
    f.trace(&marks);
    int32_t yr = 0, day = 0, hr = 0;
    bool eof = false;
    vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, eof, lcalgrd);
    f.trace(nullptr);
    ASSERT_FALSE(eof);
    const std::unique_ptr<vz::HourScan> scan = vz::HourScan::start(
        f, marks, f.offset(), NX, NY, 1, lcalgrd, kPoints, 4, asked);
    ASSERT_NE(scan, nullptr);
    for (int n = 0; n < kHours - 1; ++n) {
      const vz::SampledHour& h = scan->hour(n);
      ASSERT_EQ(h.kind, vz::SampledHour::Kind::values) << n;
      if (!asked) {
        EXPECT_TRUE(h.hour.surface_hpa.empty()) << n;
      } else {
        ASSERT_EQ(h.hour.surface_hpa.size(), kPoints.size()) << n;
        for (std::size_t i = 0; i < kPoints.size(); ++i)
          EXPECT_NEAR(h.hour.surface_hpa[i], expected(n + 1)[i], 2e-3) << n << ", point " << i;
      }
      scan->done(n);
    }
    EXPECT_EQ(scan->hour(kHours - 1).kind, vz::SampledHour::Kind::end_of_file);
  }
}

}  // namespace
