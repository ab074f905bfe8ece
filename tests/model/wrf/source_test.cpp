// The WRF source: its recognition by the first bytes, the values at the
// points and the hours it gives, the refusals of files without what the run
// reads, and files cut short.
#include "model/wrf/source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/missing.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/met_fields.h"
#include "model/model_source.h"
#include "model/wrf/times.h"
#include "test_support.h"
#include "wrf_files.h"

namespace {

namespace ww = vz::wrf_writer;

// A run over one WRF file: its grid, then its hours at the points.
struct WrfRun {
  // The streams stand before con and warnings because members are built in declaration order and
  // those two are given them here.
  std::ostringstream out, err;
  vz::Console con{out};
  vz::Warnings warnings{err};
  vz::General general;
  vz::Domain domain;
  vz::MetFields met;
  // Declared last, so it is destroyed first, while the domain, met and streams used by the run
  // still exist.
  std::unique_ptr<vz::ModelSource> source;

  // With itzon 0 the stamps equal the UTC hours, and ibegdat 0 lies before every stamp, so no hour
  // counts as before the period. A test that wants a period sets general.ibegdat between
  // construction and open.
  explicit WrfRun(int32_t itzon = 0) {
    general.itzon = itzon;
    general.ibegdat = 0;
  }
  // Takes the steps in the order the source is used in: grid, pressure request, then hours. May be
  // called again on the same run to stand for a later model file.
  void open(const std::string& path, std::vector<vz::SamplePoint> points,
            bool surface_pressure = false) {
    source = vz::open_model_source(path);
    // Only the first file sets the grid. On a second call grid_file is already filled, so the
    // domain stays that of the first file and begin_hours gets the later file together with it.
    if (domain.grid_file.empty()) domain = source->set_up_grid(con);
    source->sample_surface_pressure(surface_pressure);
    source->begin_hours(con, warnings, general, domain, met, std::move(points));
  }
};

TEST(WrfSource, EveryNetcdfSignatureIsWrfsAndOnlyThose) {
  struct Case {
    std::string bytes;
    bool wrf;
  };
  // Lengths are given explicitly because some strings hold zero bytes, at which a plain C string
  // would end. The refused ones are an unknown version byte, signatures one byte short, and a CDF
  // signature that is not at the start of the bytes.
  const Case cases[] = {
      {std::string("CDF\x01", 4), true},      {std::string("CDF\x02", 4), true},
      {std::string("CDF\x05", 4), true},      {std::string("\x89HDF\r\n\x1a\n", 8), true},
      {std::string("CDF\x03", 4), false},     {std::string("CDF", 3), false},
      {std::string("\x89HDF\r\n\x1a", 7), false}, {std::string("\x0c\0\0\0CDF\x01", 8), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vz::netcdf_signature(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                   c.bytes.size()),
              c.wrf)
        << c.bytes.size();
}

TEST(WrfSource, AllThreeNetcdfKindsGiveTheSameValuesAtThePoints) {
  vztest::ScratchDir dir("wrf_source");
  const ww::Grid g;
  const std::vector<std::string> times = {"2008-07-01_00:00:00", "2008-07-01_01:00:00"};
  // Mass point (i, j) is sampled at cell-centre position (i, j): a point half
  // way between mass points and one on a mass point; one off the interpolation
  // range and one above the surface level.
  const std::vector<vz::SamplePoint> points = {
      {2.5f, 3.25f, 1}, {4.0f, 2.0f, 1}, {7.5f, 3.0f, 1}, {3.0f, 3.0f, 2}};
  // The positions_with_time option is varied along with the file kind, so the values at the points
  // must depend on neither.
  struct Kind {
    ww::Kind kind;
    bool positions_with_time;
  };
  for (const Kind& k : {Kind{ww::Kind::classic, true}, Kind{ww::Kind::offset64, false},
                        Kind{ww::Kind::netcdf4, true}}) {
    ww::Options o;
    o.kind = k.kind;
    o.positions_with_time = k.positions_with_time;
    wtest::write_wrf("k.nc", g, times, o);
    WrfRun run;
    run.open("k.nc", points);
    EXPECT_EQ(run.source->format(), "WRF");
    for (int n = 0; n < 2; ++n) {
      const vz::ModelHour* h = run.source->next_hour(run.con);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->stamp, 200818300 + n);
      // The fields are linear in i and j, so interpolation between mass points must give the
      // formula's own value. At (2.5, 3.25), U10 = i + n gives 2.5 + n, T2 gives 280 + 2.5 / 2 +
      // 3.25 / 4 + n, and PSFC gives 95000 + 32.5.
      EXPECT_FLOAT_EQ(h->u[0], 2.5f + float(n));
      EXPECT_FLOAT_EQ(h->v[0], 3.25f - float(n));
      EXPECT_FLOAT_EQ(h->t[0], 280.0f + 1.25f + 0.8125f + float(n));
      EXPECT_FLOAT_EQ(h->q2_kgkg[0], 0.001f * 1.25f);
      EXPECT_FLOAT_EQ(h->psfc_pa[0], 95032.5f);
      // On a mass point the humidity is that of the point's own values.
      const double rh = vz::wrf_humidity(double(0.001f * 1.4f), 95020.0, 280.0 + 2.0 + 0.5 + n);
      // Humidity is not linear in its inputs, so it is checked at point (4, 2), where no
      // interpolation comes in: Q2 = 0.001 * 1.4, PSFC = 95020, T2 = 280 + 2 + 0.5 + n.
      EXPECT_FLOAT_EQ(h->q[1], float(rh));
      // The last two points must be missing in every field, derived humidity included, while
      // keeping their places in the arrays.
      for (const std::vector<float>* v : {&h->u, &h->v, &h->t, &h->q, &h->q2_kgkg, &h->psfc_pa}) {
        EXPECT_EQ((*v)[2], vz::kMissing);
        EXPECT_EQ((*v)[3], vz::kMissing);
      }
    }
    // A null pointer marks the end of the hours, here after the file's two times.
    EXPECT_EQ(run.source->next_hour(run.con), nullptr);
  }
}

TEST(WrfSource, SurfacePressureInHectopascalsOnlyWhenAskedFor) {
  // PSFC / 100 at the points for the mixing ratio; none without the request.
  vztest::ScratchDir dir("wrf_source");
  const ww::Grid g;
  wtest::write_wrf("p.nc", g, {"2008-07-01_00:00:00"});
  const std::vector<vz::SamplePoint> points = {{2.5f, 3.25f, 1}, {7.5f, 3.0f, 1}, {3.0f, 3.0f, 2}};
  for (const bool asked : {false, true}) {
    WrfRun run;
    run.open("p.nc", points, asked);
    const vz::ModelHour* h = run.source->next_hour(run.con);
    ASSERT_NE(h, nullptr);
    if (!asked) {
      // Without the request the array has no elements at all, rather than one missing value per
      // point.
      EXPECT_TRUE(h->surface_hpa.empty());
      continue;
    }
    // One value per point, missing ones included, so that indexes agree with the points passed in.
    ASSERT_EQ(h->surface_hpa.size(), 3u);
    EXPECT_EQ(h->surface_hpa[0], 950.325f);  // 95032.5 Pa
    EXPECT_EQ(h->surface_hpa[1], vz::kMissing);  // off the interpolation range
    EXPECT_EQ(h->surface_hpa[2], vz::kMissing);  // above the surface level
  }
}

TEST(WrfSource, HoursComeInTimeOrderThoseBeforeThePeriodWithTheirStampAlone) {
  vztest::ScratchDir dir("wrf_source");
  const ww::Grid g;
  // At five hours behind UTC these become local hours 02, 00, a half hour that is skipped, and 01,
  // so file order differs from time order.
  wtest::write_wrf("o.nc", g,
                   {"2008-07-01_07:00:00", "2008-07-01_05:00:00", "2008-07-01_05:30:00",
                    "2008-07-01_06:00:00"});
  WrfRun run(-5);
  // Must be set before open, which hands general to begin_hours. The period then starts at local
  // hour 01, leaving hour 00 outside it.
  run.general.ibegdat = 200818301;
  run.open("o.nc", {{3.0f, 3.0f, 1}});
  const vz::ModelHour* h = run.source->next_hour(run.con);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->stamp, 200818300);
  EXPECT_EQ(h->u[0], vz::kMissing);  // before the period: not read
  h = run.source->next_hour(run.con);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->stamp, 200818301);
  // U10 = i + n tells which record was read: i is 3 and n is 3, because the skipped half hour
  // still takes a place in the file.
  EXPECT_FLOAT_EQ(h->u[0], 3.0f + 3.0f);  // the fourth time of the file
  h = run.source->next_hour(run.con);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->stamp, 200818302);
  EXPECT_FLOAT_EQ(h->u[0], 3.0f);  // the first
  EXPECT_EQ(run.source->next_hour(run.con), nullptr);
  EXPECT_NE(run.err.str().find("warning: WRF file o.nc has 1 output time not on a whole hour "
                               "(the first 2008-07-01_05:30:00 UTC)"),
            std::string::npos)
      << run.err.str();
}

TEST(WrfSource, EachFileWithoutWhatTheRunReadsIsRefusedNamingItAndTheVariable) {
  vztest::ScratchDir dir("wrf_source");
  const ww::Grid g;
  struct Case {
    const char* what;
    ww::Options options;
    std::vector<std::string> times;
    const char* named;
  };
  // Builds the options for a file that lacks just the named variable, so each refusal has a single
  // cause.
  const auto omit = [](const char* name) {
    ww::Options o;
    o.omit = {name};
    return o;
  };
  ww::Options date20;
  date20.date_length = 20;
  const std::vector<std::string> one = {"2008-07-01_00:00:00"};
  const Case cases[] = {
      {"no U10", omit("U10"), one, "no variable U10"},
      {"no V10", omit("V10"), one, "no variable V10"},
      {"no T2", omit("T2"), one, "no variable T2"},
      {"no Q2", omit("Q2"), one, "no variable Q2"},
      {"no PSFC", omit("PSFC"), one, "no variable PSFC"},
      {"no Times", omit("Times"), one, "no variable Times"},
      {"times of 20 characters", date20, one, "DateStrLen"},
      {"a time that is none", ww::Options(), {"2008-07-01_0x:00:00"}, "variable Times"},
      {"an hour twice", ww::Options(), {"2008-07-01_00:00:00", "2008-07-01_00:00:00"},
       "the same hour"},
  };
  for (const Case& c : cases) {
    wtest::write_wrf("bad.nc", g, c.times, c.options);
    WrfRun run;
    // The whole of open is captured, so the refusal may come from setting up the grid or from
    // beginning the hours.
    const vztest::Stopped s = vztest::capture_failure([&] { run.open("bad.nc", {{3.0f, 3.0f, 1}}); });
    // Stops the test here, since status and message mean nothing if the run did not fail.
    ASSERT_TRUE(s.stopped) << c.what;
    EXPECT_EQ(s.status, vz::kExitFailure) << c.what;
    EXPECT_NE(s.message.find("WRF file bad.nc: "), std::string::npos) << s.message;
    EXPECT_NE(s.message.find(c.named), std::string::npos) << c.what << ": " << s.message;
  }
}

TEST(WrfSource, ALaterFileOfAnotherGridIsRefusedNamingBothFiles) {
  vztest::ScratchDir dir("wrf_source");
  ww::Grid g;
  wtest::write_wrf("first.nc", g, {"2008-07-01_00:00:00"});
  struct Case {
    ww::Grid grid;
    const char* named;
  };
  // Each grid differs from the first in one respect: its size, its spacing or its orientation. The
  // message must name the attribute or dimension that differs; for turned, where two longitudes
  // change, that is STAND_LON.
  ww::Grid wider = g, finer = g, turned = g;
  wider.nx = 9;
  finer.dx = finer.dy = 3000.0f;
  turned.stand_lon = -96.0f;
  turned.cen_lon = -96.0f;
  for (const Case& c : {Case{wider, "west_east"}, Case{finer, "DX"}, Case{turned, "STAND_LON"}}) {
    wtest::write_wrf("later.nc", c.grid, {"2008-07-01_01:00:00"});
    WrfRun run;
    // Opened outside the capture, so that a failure on the first file cannot pass for the expected
    // refusal of the second.
    run.open("first.nc", {{3.0f, 3.0f, 1}});
    const vztest::Stopped s = vztest::capture_failure([&] { run.open("later.nc", {{3.0f, 3.0f, 1}}); });
    ASSERT_TRUE(s.stopped) << c.named;
    EXPECT_NE(s.message.find("WRF file later.nc: its grid is not that of the first model file "
                             "first.nc"),
              std::string::npos)
        << s.message;
    EXPECT_NE(s.message.find(c.named), std::string::npos) << s.message;
  }
}

// Every cut of a file ends in a failure naming it, never in values or a crash.
TEST(WrfSource, FilesCutShortAreRefusedNamingThemNeverACrash) {
  vztest::ScratchDir dir("wrf_source");
  const ww::Grid g;
  for (ww::Kind kind : {ww::Kind::classic, ww::Kind::netcdf4}) {
    ww::Options o;
    o.kind = kind;
    wtest::write_wrf("whole.nc", g, {"2008-07-01_00:00:00", "2008-07-01_01:00:00"}, o);
    const auto size = std::filesystem::file_size("whole.nc");
    // Stops with the read-error status count as unreadable, those with another status as refused.
    int refused = 0, unreadable = 0;
    // Cuts lie closer together near the start, where a classic file has its header: 0, 37 and so
    // on to 1184 and 1221, then every 211 bytes. The full size is never reached, so each file is
    // really short.
    for (std::uintmax_t cut = 0; cut < size; cut += (cut < 1200 ? 37 : 211)) {
      // Copied afresh for each cut, because resizing the previous, shorter cut upwards would fill
      // it with zeros instead of the file's bytes.
      std::filesystem::copy_file("whole.nc", "cut.nc",
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::resize_file("cut.nc", cut);
      // The steps are written out instead of calling WrfRun::open, because a cut file may give no
      // source, which must become a failure naming the file.
      const vztest::Stopped s = vztest::capture_failure([&] {
        WrfRun run;
        run.source = vz::open_model_source("cut.nc");
        if (!run.source) vz::fail_io("cut.nc", "cannot open");
        run.domain = run.source->set_up_grid(run.con);
        run.source->begin_hours(run.con, run.warnings, run.general, run.domain, run.met,
                                {{3.0f, 3.0f, 1}});
        // All hours are read, since a cut in the data may show only when the hour it falls in is
        // reached.
        while (run.source->next_hour(run.con) != nullptr) {
        }
      });
      // NetCDF-3 reads zeros past the end of a file: the source must see the cut itself.
      EXPECT_TRUE(s.stopped) << cut;
      // Goes on to the next cut, so one run reports every length that was wrongly accepted.
      if (!s.stopped) continue;
      EXPECT_NE(s.message.find("cut.nc"), std::string::npos) << cut << ": " << s.message;
      (s.status == vz::kExitReadError ? unreadable : refused)++;
    }
    EXPECT_GT(unreadable, 0);
    // Only classic files must show both kinds of stop; for NetCDF-4 a read error at some cut is
    // enough.
    if (kind == ww::Kind::classic) {
      EXPECT_GT(refused, 0);
    }
  }
}

}  // namespace
