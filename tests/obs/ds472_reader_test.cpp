#include "obs/ds472_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "obs/sites.h"
#include "obs/station_library.h"
#include "obs_fixture.h"
#include "stats/store.h"
#include "core/fields.h"
#include "core/parallel.h"
#include "core/format.h"

namespace {

using Ds472Reader = obstest::InScratch;

using obstest::Input;
using obstest::lines;
using obstest::Records;
using vztest::capture_failure;
using vz::fixed_text;

constexpr int kWidths[38] = {2, 7, 8, 4, 3, 3, 3, 3, 3, 6, 3, 3, 3, 5, 4, 2, 3, 2, 3,
                             2, 3, 2, 3, 2, 3, 2, 3, 5, 5, 5, 5, 3, 3, 3, 3, 5, 4, 5};

struct Rep {
  int year, month, day, hour;
  const char* id;
  int t = 999, td = 999, dir = 999, spd = 999;
};

// One report in columns 1-150; the fields the reader does not use hold 7.
std::string report(const Rep& r) {
  std::string l = vz::fmt_int(r.year, 4) + vz::fmt_int(r.month, 2) + vz::fmt_int(r.day, 2) +
                  vz::fmt_int(r.hour, 2) + fixed_text(r.id, 4);
  for (int k = 1; k <= 38; ++k) {
    int v = 7;
    if (k == 5) v = r.t;
    if (k == 6) v = r.td;
    if (k == 11) v = r.dir;
    if (k == 12) v = r.spd;
    l += vz::fmt_int(v, kWidths[k - 1]);
  }
  return l + "\n";
}

// Sites of the table by hand, at the given longitudes, and the store.
void set_sites(Records& t, const std::vector<std::pair<const char*, float>>& sites) {
  const int n = int(sites.size());
  vz::alloc_site(t.sites, n);
  for (int i = 1; i <= n; ++i) {
    t.sites.namsit(i) = fixed_text(sites[std::size_t(i - 1)].first, 15);
    t.sites.ylonlist(i) = sites[std::size_t(i - 1)].second;
    t.sites.xlatlist(i) = 40.0f;
    t.sites.rk(i) = 1.0f;
  }
  t.general.nsite = n;
  vz::alloc_stat(t.stat, n, 24, t.general.nday, -999.0f);
}

// Tetens relative humidity in double precision.
double rh_percent(double tf, double tdf) {
  auto e = [](double c) { return 6.1078 * std::pow(10.0, 7.5 * c / (c + 237.5)); };
  return e((tdf - 32) * 5 / 9) * 100 / e((tf - 32) * 5 / 9);
}

TEST_F(Ds472Reader, LocalTimeTemperatureAndHumidity) {
  Records t(2008, 61, 62, -5);  // 1-2 March
  set_sites(t, {{"KBOS", -97.0f}});
  Input in("tdl.txt", report({2008, 3, 2, 3, "KBOS", 68, 50}) +
                          report({2008, 3, 2, 4, "KBOS", 70, 999}));
  t.readtdl(in.tf);
  const vz::StatFields& st = t.stat;
  // 03 UTC on 2 March is 22 local on 1 March.
  EXPECT_FLOAT_EQ(st.tobs(1, 23, 1), 293.15f);
  EXPECT_NEAR(st.qobs(1, 23, 1), rh_percent(68, 50), 1e-3);
  EXPECT_NEAR(st.qobs(1, 23, 1), 52.55, 0.01);
  EXPECT_NEAR(st.tobs(1, 24, 1), (70 - 32) * 0.5555556 + 273.15, 1e-4);
  EXPECT_EQ(st.qobs(1, 24, 1), -999.0f);
  EXPECT_EQ(st.uobs(1, 23, 1), -999.0f);  // wind 999
  EXPECT_EQ(t.console(), "");
  EXPECT_EQ(t.warned(), "");
  EXPECT_FALSE(in.tf.is_open());
}

TEST_F(Ds472Reader, ProcessingLinesOnlyAtTheFirstHour) {
  Records t(2008, 61, 62, -5);
  set_sites(t, {{"KBOS", -97.0f}, {"KORD", -88.0f}});
  Input in("tdl.txt", report({2008, 3, 1, 5, "KORD", 50}) +   // local 00, first hour
                          report({2008, 3, 1, 5, "KXXX", 50}) +  // not in the table
                          report({2008, 3, 1, 6, "KBOS", 50}) +  // local 01
                          report({2008, 3, 1, 4, "KBOS", 50}) +  // local 23 on 29 Feb
                          report({2008, 3, 1, 5, "KBOS", 50}));
  t.readtdl(in.tf);
  EXPECT_EQ(t.console(), lines({{"Processing data for ", fixed_text("KORD", 15), 2, 1, 1},
                                {"Processing data for ", fixed_text("KBOS", 15), 1, 1, 1}}));
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 2, 1), 283.15f);
}

TEST_F(Ds472Reader, Winds) {
  struct Case {
    int dir, spd;
    bool written;
    float u, v;
  };
  const Case cases[] = {
      {270, 10, true, 5.144f, 0.0f},  {90, 10, true, -5.144f, 0.0f},
      {360, 10, true, 0.0f, -5.144f}, {180, 20, true, 0.0f, 10.288f},
      {0, 10, false, 0, 0},           {270, 0, false, 0, 0},
      {361, 10, false, 0, 0},         {999, 10, false, 0, 0},
      {270, 999, false, 0, 0},
  };
  for (const Case& c : cases) {
    Records t(2008, 61, 61, 0);
    set_sites(t, {{"KBOS", -97.0f}});
    Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", 999, 999, c.dir, c.spd}));
    t.readtdl(in.tf);
    const vz::StatFields& st = t.stat;
    if (c.written) {
      EXPECT_NEAR(st.uobs(1, 13, 1), c.u, 1e-5) << c.dir << " " << c.spd;
      EXPECT_NEAR(st.vobs(1, 13, 1), c.v, 1e-5) << c.dir << " " << c.spd;
    } else {
      EXPECT_EQ(st.uobs(1, 13, 1), -999.0f) << c.dir << " " << c.spd;
      EXPECT_EQ(st.vobs(1, 13, 1), -999.0f) << c.dir << " " << c.spd;
    }
    EXPECT_EQ(st.tobs(1, 13, 1), -999.0f);
  }
}

TEST_F(Ds472Reader, WindTurnedAtTheSitesLongitude) {
  Records t(2008, 61, 61, 0);
  set_sites(t, {{"KEAS", -87.0f}});  // 10 degrees east of clon
  Input in("tdl.txt", report({2008, 3, 1, 12, "KEAS", 999, 999, 270, 10}));
  t.readtdl(in.tf);
  const double g = (270.0 - 10.0 * t.domain.cone_factor) * M_PI / 180.0;
  EXPECT_NEAR(t.stat.uobs(1, 13, 1), -std::sin(g) * 5.144, 1e-4);
  EXPECT_NEAR(t.stat.vobs(1, 13, 1), -std::cos(g) * 5.144, 1e-4);
}

// On a UTM grid the wind turns by the convergence at the site's latitude and
// longitude (reference values: the exact transverse Mercator of
// tools/reference/transverse_mercator_reference.py), in a southern zone with
// no hemisphere factor.
TEST_F(Ds472Reader, WindTurnedByTheSitesConvergenceOnUtmGrids) {
  Records t(2009, 14, 14, 0);
  t.utm_grid();
  set_sites(t, {{"SYD", 151.21f}, {"WST", 149.85f}});
  t.sites.xlatlist(1) = -33.87f;
  t.sites.xlatlist(2) = -34.10f;
  Input in("tdl.txt", report({2009, 1, 14, 12, "SYD", 999, 999, 360, 10}) +
                          report({2009, 1, 14, 12, "WST", 999, 999, 90, 10}));
  t.readtdl(in.tf);
  const double gamma[] = {0.997808841, 1.76724713};
  const double dir[] = {360.0, 90.0};
  for (int n = 1; n <= 2; ++n) {
    const double a = (dir[n - 1] - gamma[n - 1]) * M_PI / 180.0;
    EXPECT_NEAR(t.stat.uobs(n, 13, 1), -std::sin(a) * 5.144, 1e-4) << n;
    EXPECT_NEAR(t.stat.vobs(n, 13, 1), -std::cos(a) * 5.144, 1e-4) << n;
  }
}

// Stored values whose last bit depends on the order of the float operations.
// -28 F was worked out operation by operation in 32-bit floats:
// (F - 32) * 0.5555556 + 273.15 is one unit of the last place below 5 / 9 or
// the ASCII reader's 5 * 0.11111111. Winds and humidity take sine, cosine and
// powers from the platform's float functions, as the reader does; each wind
// case is one where speed * 0.5144 taken first would change the last bit, and
// the humidity cases are ones where the double result, or 100 / e(T) taken
// first, differs.
TEST_F(Ds472Reader, ConversionsInFloatOrder) {
  {
    Records t(2008, 61, 61, 0);
    set_sites(t, {{"KBOS", -97.0f}});
    Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", -28}));
    t.readtdl(in.tf);
    EXPECT_EQ(t.stat.tobs(1, 13, 1), 0x1.dfa220p+7f);
  }
  struct Wind {
    float lon;
    int dir, spd;
    float grid_dir;  // dir turned by 0.7 x the longitude difference
  };
  const Wind winds[] = {{-97.0f, 61, 7, 61.0f},
                        {-97.0f, 306, 13, 306.0f},
                        {-87.0f, 187, 7, 180.0f},  // 10 degrees east of clon
                        {-87.0f, 166, 13, 159.0f}};
  for (const Wind& c : winds) {
    Records t(2008, 61, 61, 0);
    t.domain.cone_factor = 0.7f;
    set_sites(t, {{"KBOS", c.lon}});
    Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", 999, 999, c.dir, c.spd}));
    t.readtdl(in.tf);
    const float angle = c.grid_dir / 0x1.ca5dc0p+5f;
    const float s = std::sin(angle), co = std::cos(angle), spd = float(c.spd);
    const float u = -(s * spd * 0.5144f), v = -(co * spd * 0.5144f);
    EXPECT_TRUE(u != -(s * (spd * 0.5144f)) || v != -(co * (spd * 0.5144f)))
        << "case does not tell the orders apart: " << c.dir;
    EXPECT_EQ(t.stat.uobs(1, 13, 1), u) << c.dir << " " << c.spd;
    EXPECT_EQ(t.stat.vobs(1, 13, 1), v) << c.dir << " " << c.spd;
  }
  // What each humidity case tells apart from the right result.
  enum Tells { kDouble, kDivisionFirst, kNothing };
  struct Humidity {
    int t, td;
    Tells tells;
  };
  auto e = [](float c) { return 6.1078f * std::pow(10.0f, 7.5f * c / (c + 237.5f)); };
  const Humidity humidities[] = {{90, 70, kDouble}, {100, 30, kDivisionFirst}, {68, 50, kNothing}};
  for (const Humidity& c : humidities) {
    Records t(2008, 61, 61, 0);
    set_sites(t, {{"KBOS", -97.0f}});
    Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", c.t, c.td}));
    t.readtdl(in.tf);
    const float et = e(float(c.t - 32) * 0.5555556f), ed = e(float(c.td - 32) * 0.5555556f);
    const float q = ed * 100.0f / et;
    EXPECT_EQ(t.stat.qobs(1, 13, 1), q) << c.t << " " << c.td;
    EXPECT_NEAR(q, rh_percent(c.t, c.td), 1e-4);
    if (c.tells == kDouble) {
      EXPECT_NE(q, float(rh_percent(c.t, c.td)));
    }
    if (c.tells == kDivisionFirst) {
      EXPECT_NE(q, ed * (100.0f / et));
    }
  }
}

// A record written out by hand rather than from the width table: every field
// not used starts with a sign, so a field read one column off would take a
// sign in its middle and fail.
TEST_F(Ds472Reader, HandWrittenRecordColumns) {
  const std::string line =
      "2008 3 112KBOS"                 // 1-14
      "-1-123456-1234567-123"          // tdlval 1-4, columns 15-35
      " 68 50"                         // temperature and dew point, 36-41
      "-12-12-12-12345"                // 7-10, 42-56
      "270 10"                         // direction and speed, 57-62
      "-12-1234-123-1-12-1-12-1-12-1-12-1-12-1-12"  // 13-27, 63-104
      "-1234-1234-1234-1234"           // 28-31, 105-124
      "-12-12-12-12-1234-123-1234";    // 32-38, 125-150
  ASSERT_EQ(line.size(), 150u);
  Records t(2008, 61, 61, 0);
  set_sites(t, {{"KBOS", -97.0f}});
  Input in("tdl.txt", line + "\n");
  t.readtdl(in.tf);
  const vz::StatFields& st = t.stat;
  EXPECT_EQ(t.console(), "");
  EXPECT_FLOAT_EQ(st.tobs(1, 13, 1), 293.15f);
  EXPECT_NEAR(st.qobs(1, 13, 1), rh_percent(68, 50), 1e-3);
  EXPECT_NEAR(st.uobs(1, 13, 1), 5.144f, 1e-5);
}

TEST_F(Ds472Reader, UnreadableFieldStopsWithRecordNumberAndLine) {
  struct Case {
    int column;  // where a letter goes
  };
  const Case cases[] = {{122}, {37}, {2}, {150}};
  for (const Case& c : cases) {
    Records t(2008, 61, 61, 0);
    set_sites(t, {{"KBOS", -97.0f}});
    std::string bad = report({2008, 3, 1, 12, "KBOS", 68});
    bad[std::size_t(c.column - 1)] = 'X';
    Input in("tdl.txt", report({2008, 3, 1, 11, "KBOS", 68}) + bad +
                            report({2008, 3, 1, 13, "KBOS", 68}));
    const vztest::Stopped s = capture_failure([&] { t.readtdl(in.tf); });
    EXPECT_EQ(s.status, vz::kExitFailure);
    EXPECT_EQ(s.explanation,
              "VUZAduda: record 2 of the DS472 report file tdl.txt does not read; check that its "
              "fields in columns 1-150 are numbers in their columns")
        << c.column;
    bad.pop_back();
    EXPECT_EQ(t.console(), lines({{"Error Reading DS472 File "},
                                  {" At record number ", 2},
                                  {fixed_text(bad, 512)}}))
        << c.column;
    EXPECT_FLOAT_EQ(t.stat.tobs(1, 12, 1), 293.15f);  // the report before it stays
    EXPECT_EQ(t.stat.tobs(1, 14, 1), -999.0f);
  }
  // A letter after column 150 is not read.
  Records t(2008, 61, 61, 0);
  set_sites(t, {{"KBOS", -97.0f}});
  std::string line = report({2008, 3, 1, 12, "KBOS", 68});
  line.insert(line.size() - 1, "  remarks");
  Input in("tdl.txt", line);
  t.readtdl(in.tf);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 13, 1), 293.15f);
}

// Lines are read in blocks, side by side: the console, the store and the
// record number of a stop come out in file order all the same, whatever the
// thread count.
TEST_F(Ds472Reader, BlocksOfLinesKeepTheFileOrder) {
  std::string file;
  const int kLines = 40000, kBad = 35001;  // more than two blocks; the stop in the third
  for (int i = 1; i <= kLines; ++i) {
    std::string l = report({2008, 3, 1, i % 3 == 0 ? 0 : 5, "KBOS", 40 + i % 50});
    if (i == kBad) l[40] = 'X';
    file += l;
  }
  struct Outcome {
    std::string console;
    vztest::Stopped stop;
    float t_hour0, t_hour5;
  };
  auto run = [&](const char* threads) {
    vz::ScopedWorkerThreads scoped(std::atoi(threads));
    Records t(2008, 61, 61, 0);
    set_sites(t, {{"KBOS", -97.0f}});
    Input in(std::string("tdl") + threads + ".txt", file);
    Outcome o{"", capture_failure([&] { t.readtdl(in.tf); }), 0, 0};
    o.console = t.console();
    o.t_hour0 = t.stat.tobs(1, 1, 1);
    o.t_hour5 = t.stat.tobs(1, 6, 1);
    return o;
  };
  const Outcome one = run("1"), four = run("4");
  EXPECT_EQ(one.stop.status, vz::kExitFailure);
  EXPECT_EQ(four.stop.status, one.stop.status);
  EXPECT_EQ(four.console, one.console);
  EXPECT_EQ(four.t_hour0, one.t_hour0);
  EXPECT_EQ(four.t_hour5, one.t_hour5);
  // One console line for each report at the period's first hour before the stop, then the stop.
  EXPECT_EQ(obstest::count_of(one.console, "Processing data for "), (kBad - 1) / 3);
  EXPECT_NE(one.console.find(vz::free_form({" At record number ", int32_t(kBad)})), std::string::npos);
  // The last reports before the stop are the ones kept: 34998 at hour 0, 35000 at hour 5.
  Records t(2008, 61, 61, 0);
  set_sites(t, {{"KBOS", -97.0f}});
  Input last("last.txt", report({2008, 3, 1, 0, "KBOS", 40 + 34998 % 50}) +
                             report({2008, 3, 1, 5, "KBOS", 40 + 35000 % 50}));
  t.readtdl(last.tf);
  EXPECT_EQ(one.t_hour0, t.stat.tobs(1, 1, 1));
  EXPECT_EQ(one.t_hour5, t.stat.tobs(1, 6, 1));
}

TEST_F(Ds472Reader, ShortLineReadsAsBlanks) {
  Records t(2008, 61, 61, 0);
  set_sites(t, {{"KBOS", -97.0f}});
  Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", 68, 50, 270, 10}).substr(0, 62) + "\r\n");
  t.readtdl(in.tf);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 13, 1), 293.15f);
  EXPECT_NEAR(t.stat.uobs(1, 13, 1), 5.144f, 1e-5);
}

TEST_F(Ds472Reader, OutsideThePeriodOrUnknownChangesNothing) {
  Records t(2008, 61, 61, -5);
  t.set_period(2008, 61, 6, 61, 18);
  set_sites(t, {{"KBOS", -97.0f}});
  Input in("tdl.txt", report({2008, 3, 1, 10, "KBOS", 68, 50, 270, 10}) +  // local 05
                          report({2008, 3, 2, 0, "KBOS", 68, 50, 270, 10}) +  // local 19
                          report({2008, 3, 1, 15, "KBOT", 68, 50, 270, 10}) +
                          report({2008, 3, 1, 15, "kbos", 68, 50, 270, 10}));
  t.readtdl(in.tf);
  const vz::StatFields& st = t.stat;
  for (const auto* a : {&st.uobs, &st.vobs, &st.tobs, &st.qobs})
    for (int h = 1; h <= 24; ++h) EXPECT_EQ((*a)(1, h, 1), -999.0f) << h;
}

TEST_F(Ds472Reader, LocalTimeAcrossYearEnd) {
  struct Case {
    int year, day, itzon;
    Rep rep;
    int hour;
  };
  const Case cases[] = {{2008, 366, -5, {2009, 1, 1, 3, "KBOS", 68}, 22},
                        {2007, 365, -8, {2008, 1, 1, 7, "KBOS", 68}, 23},
                        {2009, 1, 3, {2008, 12, 31, 22, "KBOS", 68}, 1},
                        {2008, 1, 5, {2007, 12, 31, 19, "KBOS", 68}, 0}};
  for (const Case& c : cases) {
    Records t(c.year, c.day, c.day, c.itzon);
    set_sites(t, {{"KBOS", -97.0f}});
    Input in("tdl.txt", report(c.rep));
    t.readtdl(in.tf);
    EXPECT_FLOAT_EQ(t.stat.tobs(1, c.hour + 1, 1), 293.15f) << c.year << " " << c.itzon;
  }
}

TEST_F(Ds472Reader, LaterFileOverwritesOnlyWhatItCarries) {
  Records t(2008, 61, 61, 0);
  set_sites(t, {{"KBOS", -97.0f}});
  Input first("tdl1.txt", report({2008, 3, 1, 12, "KBOS", 68, 50, 270, 10}));
  Input second("tdl2.txt", report({2008, 3, 1, 12, "KBOS", 77, 999, 0, 0}) +
                               report({2008, 3, 1, 13, "KBOS", 999, 999, 90, 10}));
  t.readtdl(first.tf);
  t.readtdl(second.tf);
  const vz::StatFields& st = t.stat;
  EXPECT_NEAR(st.tobs(1, 13, 1), 298.15f, 1e-4);
  EXPECT_NEAR(st.qobs(1, 13, 1), rh_percent(68, 50), 1e-3);
  EXPECT_NEAR(st.uobs(1, 13, 1), 5.144f, 1e-5);
  EXPECT_NEAR(st.uobs(1, 14, 1), -5.144f, 1e-5);
  EXPECT_EQ(st.tobs(1, 14, 1), -999.0f);
}

// With the mixing ratio's arrays (a tidy output), a report's dew point in C,
// in the float order of the humidity's: (Td - 32) x 0.5555556, 59 F giving
// 15.000001. A dew point is stored without a temperature; a later report
// without one keeps it. The layout has no station pressure: none is stored.
TEST_F(Ds472Reader, DewPointForTheMixingRatio) {
  Records t(2008, 61, 61, 0);
  t.stat.mixing_ratio = true;
  set_sites(t, {{"KBOS", -97.0f}});
  Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", 68, 59}) +
                          report({2008, 3, 1, 12, "KBOS", 70, 999}) +
                          report({2008, 3, 1, 13, "KBOS", 999, 41}) +
                          report({2008, 3, 1, 14, "KBOS", 50, 32}));
  t.readtdl(in.tf);
  const vz::StatFields& st = t.stat;
  ASSERT_TRUE(st.has_mixing_ratio());
  EXPECT_EQ(st.dobs(1, 13, 1), 0x1.e00002p+3f);
  EXPECT_NEAR(st.tobs(1, 13, 1), (70 - 32) * 0.5555556 + 273.15, 1e-4);  // replaced
  EXPECT_EQ(st.dobs(1, 14, 1), 5.0f);
  EXPECT_EQ(st.tobs(1, 14, 1), -999.0f);
  EXPECT_EQ(st.dobs(1, 15, 1), 0.0f);
  EXPECT_EQ(st.dobs(1, 16, 1), -999.0f);  // no report
  for (int h = 13; h <= 16; ++h) {
    EXPECT_EQ(st.pobs(1, h, 1), -999.0f) << h;
    EXPECT_EQ(st.wobs(1, h, 1), -999.0f) << h;
  }
  // Without the arrays the same reports store the rest as before.
  Records plain(2008, 61, 61, 0);
  set_sites(plain, {{"KBOS", -97.0f}});
  Input again("tdl2.txt", report({2008, 3, 1, 12, "KBOS", 68, 59}));
  plain.readtdl(again.tf);
  EXPECT_FALSE(plain.stat.has_mixing_ratio());
  EXPECT_NEAR(plain.stat.qobs(1, 13, 1), rh_percent(68, 59), 1e-3);
}

TEST_F(Ds472Reader, WithTheStationLibraryOnlyTheFirstOfTwinSitesIsFilled) {
  Records t(2008, 61, 61, 0);
  t.stations({"KBOS", "KBOS"});
  Input stations("stations.txt", fixed_text("KBOS", 55) + "N40.0000 W 97.0000\n");
  t.readstatlib(stations.tf);
  ASSERT_EQ(t.general.nsite, 2);
  Input in("tdl.txt", report({2008, 3, 1, 12, "KBOS", 68, 50, 270, 10}));
  t.readtdl(in.tf);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 13, 1), 293.15f);
  EXPECT_EQ(t.stat.tobs(2, 13, 1), -999.0f);
}

}  // namespace

// Values outside physical bounds after conversion, per station and variable,
// for the reports of the period at kept stations.
TEST_F(Ds472Reader, WarnsAboutValuesOutsideBounds) {
  Records t(2008, 61, 62, -5);
  set_sites(t, {{"KBOS", -97.0f}, {"KORD", -88.0f}});
  Input in("tdl.txt", report({2008, 2, 29, 12, "KBOS", 150, 50}) +       // before: not checked
                          report({2008, 3, 1, 12, "KBOS", 150, 50}) +     // 150 F
                          report({2008, 3, 1, 12, "KXXX", 150, 50}) +     // not kept
                          report({2008, 3, 1, 13, "KORD", 50, 60, 400, 150}) +  // Td > T
                          report({2008, 3, 1, 14, "KBOS", 151, 999}));
  t.readtdl(in.tf);
  const std::string hint = "; check that the fields of its records are in their columns";
  std::vector<std::string> expected = {
      "station KBOS: 2 temperature values outside 183-333 K (-90 to +60 C), the first 338.71 K "
      "at 2008/03/01 12:00 UTC, record 2 of tdl.txt" + hint,
      "station KORD: 1 wind speed value outside 0-75 m/s, the first 77.16 m/s at 2008/03/01 "
      "13:00 UTC, record 4 of tdl.txt" + hint,
      "station KORD: 1 wind direction value outside 0-360 degrees, the first 400.0 degrees at "
      "2008/03/01 13:00 UTC, record 4 of tdl.txt" + hint,
      "station KORD: 1 relative humidity value outside 0-105 %, the first 143.9 % at 2008/03/01 "
      "13:00 UTC, record 4 of tdl.txt" + hint};
  std::vector<std::string> got;
  for (const std::string& l : vztest::lines_of(t.warned())) got.push_back(l.substr(19));
  EXPECT_EQ(got, expected);
  // Stored as read: the warning changes nothing.
  EXPECT_NEAR(t.stat.qobs(2, 9, 1), rh_percent(50, 60), 0.01);  // 143.9 %
  EXPECT_NEAR(t.stat.tobs(1, 8, 1), (150 - 32) * 0.5555556 + 273.15, 1e-3);
}

TEST_F(Ds472Reader, WarnsAboutAFileWithoutReportsInThePeriod) {
  struct Row {
    std::string text;
    const char* warning;  // nullptr: none
  } rows[] = {
      {"", "the DS472 report file tdl.txt is empty"},
      {report({2008, 3, 5, 12, "KBOS", 50}),
       "the DS472 report file tdl.txt has no record inside the period (200806100 to 200806223, "
       "local standard time); its first record is at local 200806507 with the time zone -5"},
      // Reports in the period, of stations the run does not keep: no such warning.
      {report({2008, 3, 1, 12, "KXXX", 50}), nullptr},
  };
  for (const Row& r : rows) {
    Records t(2008, 61, 62, -5);
    set_sites(t, {{"KBOS", -97.0f}});
    Input in("tdl.txt", r.text);
    t.readtdl(in.tf);
    EXPECT_EQ(t.warned(), r.warning ? "VUZAduda: warning: " + std::string(r.warning) + "\n" : "")
        << r.text;
  }
}

// Files read one after another as one stream, many blocks long: a later
// report of a station-hour replaces an earlier one, record numbers and the
// warnings go file by file, and a record that does not read stops the run
// at its turn, whatever was read ahead of it.
TEST_F(Ds472Reader, FilesOfManyBlocksAppliedInFileOrder) {
  // On one thread, and with one and two threads reading the files.
  for (const int threads : {1, 2, 8}) {
    vz::ScopedWorkerThreads scoped(threads);
    Records t(2008, 61, 61, 0);
    set_sites(t, {{"KBOS", -97.0f}});
    // About 1.4 MB: more than one block. Every seventh line ends in CR LF.
    std::string first;
    const int kLines = 9000;
    for (int i = 0; i < kLines; ++i) {
      std::string line = report({2008, 3, 1, i % 24, "KBOS", 20 + i % 61});
      if (i % 7 == 0) line.insert(line.size() - 1, "\r");
      first += line;
    }
    std::string bad = report({2008, 3, 1, 9, "KBOS", 95});
    bad[39] = 'X';
    Input one("one.txt", first), empty("empty.txt", ""),
        two("two.txt", report({2008, 3, 1, 5, "KBOS", 99}) + report({2008, 3, 1, 6, "KBOS", 98}) +
                           bad + report({2008, 3, 1, 7, "KBOS", 97})),
        three("three.txt", report({2008, 3, 1, 0, "KBOS", 10}));
    const std::vector<vz::TextFile*> files = {&one.tf, &empty.tf, &two.tf, &three.tf};
    const vztest::Stopped s = capture_failure([&] {
      vz::readtdl(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, files);
    });
    EXPECT_EQ(s.status, vz::kExitFailure);
    EXPECT_EQ(s.explanation,
              "VUZAduda: record 3 of the DS472 report file two.txt does not read; check that its "
              "fields in columns 1-150 are numbers in their columns")
        << threads;

    std::string console;
    for (int i = 0; i < kLines; i += 24)
      console += lines({{"Processing data for ", fixed_text("KBOS", 15), 1, 1, 1}});
    bad.pop_back();
    console +=
        lines({{"Error Reading DS472 File "}, {" At record number ", 3}, {fixed_text(bad, 512)}});
    EXPECT_EQ(t.console(), console);
    EXPECT_EQ(t.warned(), "VUZAduda: warning: the DS472 report file empty.txt is empty\n");
    auto kelvin = [](int f) { return float(f - 32) * 0.5555556f + 273.15f; };
    for (int h = 0; h < 24; ++h) {
      int f = 20 + (kLines - 24 + h) % 61;  // the last report of the hour in the first file
      if (h == 5) f = 99;
      if (h == 6) f = 98;
      EXPECT_EQ(t.stat.tobs(1, h + 1, 1), kelvin(f)) << h << ", " << threads << " threads";
    }
    EXPECT_FALSE(one.tf.is_open());
    EXPECT_FALSE(empty.tf.is_open());
  }
}

TEST_F(Ds472Reader, FilesNamedUnopenedAreOpenedInTurn) {
  // Report files left unopened (as the control file leaves them) are opened
  // when they are read and closed after; one that has gone by its turn ends
  // the run there with the open's diagnostic, the files before it stored.
  for (const int threads : {1, 8}) {
    vz::ScopedWorkerThreads scoped(threads);
    for (const bool gone : {false, true}) {
      Records t(2008, 61, 61, 0);
      set_sites(t, {{"KBOS", -97.0f}});
      Input a("a.txt", report({2008, 3, 1, 1, "KBOS", 50})),
          b("b.txt", report({2008, 3, 1, 2, "KBOS", 60})),
          c("c.txt", report({2008, 3, 1, 3, "KBOS", 70}));
      for (Input* in : {&a, &b, &c}) in->tf.name_unopened(in->tf.name());
      if (gone) std::remove("b.txt");
      const std::vector<vz::TextFile*> files = {&a.tf, &b.tf, &c.tf};
      const vztest::Stopped s = capture_failure([&] {
        vz::readtdl(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, files);
      });
      const std::string label = std::to_string(threads) + (gone ? " threads, b gone" : " threads");
      EXPECT_EQ(s.stopped, gone) << label;
      EXPECT_EQ(t.stat.tobs(1, 2, 1), float(50 - 32) * 0.5555556f + 273.15f) << label;
      if (gone) {
        EXPECT_EQ(s.status, vz::kExitReadError) << label;
        EXPECT_EQ(s.message, "VUZAduda: cannot open input file: b.txt: No such file or directory")
            << label;
        EXPECT_EQ(t.stat.tobs(1, 3, 1), -999.0f) << label;
      } else {
        EXPECT_EQ(t.stat.tobs(1, 3, 1), float(60 - 32) * 0.5555556f + 273.15f) << label;
        EXPECT_EQ(t.stat.tobs(1, 4, 1), float(70 - 32) * 0.5555556f + 273.15f) << label;
      }
      EXPECT_EQ(t.stat.tobs(1, 4, 1) == -999.0f, gone) << label;  // nothing after it is stored
      for (Input* in : {&a, &b, &c}) EXPECT_FALSE(in->tf.is_open()) << label;
    }
  }
}
