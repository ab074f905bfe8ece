#include "obs/ascii_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "obs_fixture.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/parallel.h"
#include "core/text_file.h"
#include "core/calendar.h"
#include "core/console.h"
#include "core/numbers.h"

namespace {

using AsciiReader = obstest::InScratch;

using obstest::contains;
using obstest::count_of;
using obstest::Input;
using obstest::lines;
using obstest::Records;
using vztest::capture_failure;
using vz::fixed_text;
using vz::Item;

std::string section(const std::vector<std::string>& vars) {
  std::string s = "999999   section marker, rest ignored\n" + std::to_string(vars.size()) +
                  " variables\n";
  for (const auto& v : vars) s += v + "\n";
  return s;
}

const std::vector<std::string> kFourVars = {"WINDSPEED  knots", "WIND_DIRECTION deg",
                                            "TEMPERATURE F", "REL_HUMIDITY fraction"};

// The warning lines of a reader, without their prefix.
std::vector<std::string> lines_of_warnings(const std::string& text) {
  std::vector<std::string> v;
  for (const std::string& l : vztest::lines_of(text))
    v.push_back(l.rfind("VUZAduda: warning: ", 0) == 0 ? l.substr(19) : "unprefixed: " + l);
  return v;
}

std::string name15(const char* n) { return fixed_text(n, 15); }
std::string text20(const char* n) { return fixed_text(n, 20); }

std::string section_lines(const std::vector<std::pair<const char*, const char*>>& found,
                          int nval) {
  std::string s = lines({{}, {"New OBS file section found"}, {"Number of variables on file: ", nval}});
  for (auto& [name, units] : found)
    s += lines({{"Found Parameter: ", text20(name)}, {"          Units: ", text20(units)}});
  return s;
}

const std::string kFourVarLines =
    section_lines({{"WINDSPEED", "knots"}, {"WIND_DIRECTION", "deg"}, {"TEMPERATURE", "F"},
                   {"REL_HUMIDITY", "fraction"}},
                  4);

// Grid-relative components of a wind from `dir` degrees at longitude lon
// (double precision, for comparison within a tolerance).
void expected_uv(double speed, double dir, double lon, const vz::Domain& d, double& u, double& v) {
  double dl = lon - d.clon;
  double g = dir - dl * d.cone_factor * (d.clat >= 0 ? 1 : -1);
  if (g > 360) g -= 360;
  if (g < 0) g += 360;
  const double a = g * M_PI / 180.0;
  u = -speed * std::sin(a);
  v = -speed * std::cos(a);
}

TEST_F(AsciiReader, TwoPassesConsoleAndStore) {
  Records t;  // 2008 days 183-184, itzon -5, whole grid
  const std::string data =
      "2008 7 1 0300 BOS 40.0 -97.0 10.0 10.0 0 270.0 0 68.0 0 0.55 0\n"  // 6/30 22h: before
      "2008 7 2 1400 BOS 40.0 -97.0 10.0 10.0 0 270.0 0 68.0 0 0.55 0\n"
      "2008,7,2,1400,'ORD',41.98,-87.9,200.,4.0,0,180.0,0,50.0,0,0.80,0\n"
      "2008 7 2 1500 BOS 40.0 -97.0 10.0 -999 0 270.0 0 -999 0 -999 9\n"
      "2008 7 3 0600 BOS 40.0 -97.0 10.0 10.0 0 270.0 0 68.0 0 0.55 0\n"  // 7/3 01h: after
      "2008 7 2 1600 BOS 40.0 -97.0 10.0 10.0 0 270.0 0 50.0 0 0.55 0\n"
      "2008 7 3 0700 XXX 40.0 -97.0 10.0 10.0 0 270.0 0 68.0 0 0.55 0\n";  // after: unused
  Input in("obs.txt", section(kFourVars) + data);
  t.readasc(in.tf);

  const std::string expected =
      kFourVarLines +
      lines({{"Prefound OBS day/hour:", 184, 9, 2, 10},
             {"****PREFOUND:", 1, " ", name15("BOS")},
             {"****PREFOUND:", 2, " ", name15("ORD")},
             {"Prefound OBS day/hour:", 184, 10, 2, 11},
             {"Prefound OBS day/hour:", 184, 11, 2, 12},
             {"Station Scan found ", 2, " stations "}}) +
      kFourVarLines +
      lines({{"Found OBS day/hour:", 184, 9, 2, 10},
             {"****FOUND:", 1, " ", name15("BOS")},
             {"****FOUND:", 2, " ", name15("ORD")},
             {"Found OBS day/hour:", 184, 10, 2, 11},
             {"Found OBS day/hour:", 184, 11, 2, 12}});
  EXPECT_EQ(t.console(), expected);

  const vz::SiteFields& s = t.sites;
  const vz::StatFields& st = t.stat;
  ASSERT_EQ(t.general.nsite, 2);
  EXPECT_EQ(s.namsit(2), name15("ORD"));
  EXPECT_EQ(s.ri(1), 101.0f);
  EXPECT_EQ(s.rj(1), 101.0f);
  EXPECT_EQ(s.rk(2), 1.0f);
  EXPECT_EQ(s.xlatlist(2), 41.98f);
  EXPECT_EQ(s.ylonlist(2), -87.9f);
  EXPECT_EQ(st.uobs.size1(), 2);
  EXPECT_EQ(st.uobs.size3(), 2);

  // BOS 14 UTC = local 09: 10 knots from the west on the central meridian.
  EXPECT_NEAR(st.uobs(1, 10, 2), 5.144444f, 1e-5);
  EXPECT_NEAR(st.vobs(1, 10, 2), 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(st.tobs(1, 10, 2), 293.15f);
  EXPECT_FLOAT_EQ(st.qobs(1, 10, 2), 55.0f);
  // ORD: a south wind, turned by the grid's rotation 9.1 degrees east of clon.
  double u, v;
  expected_uv(4.0 * 0.5144444, 180.0, -87.9, t.domain, u, v);
  EXPECT_NEAR(st.uobs(2, 10, 2), u, 1e-5);
  EXPECT_NEAR(st.vobs(2, 10, 2), v, 1e-5);
  EXPECT_NEAR(st.tobs(2, 10, 2), 283.15f, 1e-4);
  EXPECT_FLOAT_EQ(st.qobs(2, 10, 2), 80.0f);
  // BOS 15 UTC: every value missing.
  for (const auto* a : {&st.uobs, &st.vobs, &st.tobs, &st.qobs}) EXPECT_EQ((*a)(1, 11, 2), -999.0f);
  // A line after the period's end is skipped; the reading goes on to the end.
  EXPECT_FLOAT_EQ(st.tobs(1, 12, 2), 283.15f);
  // Nothing before the period.
  EXPECT_EQ(st.tobs(1, 23, 1), -999.0f);
  EXPECT_EQ(t.warned(), "");
}

TEST_F(AsciiReader, FillingPassReusesTheLastCountingStamp) {
  Records t;
  Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n");
  t.readasc(in.tf);
  EXPECT_EQ(count_of(t.console(), "Prefound OBS day/hour:"), 1);
  EXPECT_EQ(count_of(t.console(), " Found OBS day/hour:"), 0);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 10, 2), 293.15f);
}

TEST_F(AsciiReader, UnitConversions) {
  enum Which { U, T, Q };
  struct Case {
    std::vector<std::string> vars;
    std::string values;
    Which which;
    float expected;
  };
  const std::vector<std::string> wind = {"WINDSPEED m/s", "WIND_DIRECTION deg"};
  const std::vector<Case> cases = {
      {{"WINDSPEED m/s", "WIND_DIRECTION deg"}, "10.0 0 270 0", U, 10.0f},
      {{"WINDSPEED knots", "WIND_DIRECTION deg"}, "10.0 0 270 0", U, 5.144444f},
      {{"WINDSPEED mph", "WIND_DIRECTION deg"}, "10.0 0 270 0", U, 4.4704f},
      {{"WINDSPEED km/hr", "WIND_DIRECTION deg"}, "10.0 0 270 0", U, 2.777778f},
      {{"WINDSPEED m/s", "WIND_DIRECTION"}, "3.0 0 270 0", U, 3.0f},  // empty units: code 2
      {{"WINDSPEED m/s", "WIND_DIRECTION deg"}, "0.0 0 123 0", U, 0.0f},
      {{"TEMPERATURE C"}, "20.0 0", T, 293.15f},
      {{"TEMPERATURE F"}, "68.0 0", T, 293.15f},
      {{"TEMPERATURE K"}, "293.15 0", T, 293.15f},
      {{"TEMPERATURE"}, "300.5 0", T, 300.5f},  // empty units: as read
      {{"TEMPERATURE F"}, "-999 0", T, -999.0f},
      {{"REL_HUMIDITY %"}, "55.0 0", Q, 55.0f},
      {{"REL_HUMIDITY fraction"}, "0.55 0", Q, 55.0f},
      {{"REL_HUMIDITY"}, "40.0 0", Q, 40.0f},
      // Recognised but never stored.
      {{"DEWPOINT C", "STN_PRES mb"}, "10.0 0 1000.0 0", Q, -999.0f},
      {{"MIX_RATIO g/kg"}, "10.0 0", Q, -999.0f},
      // Unknown names keep their place in the value list.
      {{"VISIBILITY miles", "TEMPERATURE C"}, "7.0 1 20.0 0", T, 293.15f},
  };
  for (const Case& c : cases) {
    Records t;
    Input in("obs.txt", section(c.vars) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 " + c.values + "\n");
    t.readasc(in.tf);
    const vz::StatFields& st = t.stat;
    const float got = c.which == U ? st.uobs(1, 10, 2) : c.which == T ? st.tobs(1, 10, 2)
                                                                      : st.qobs(1, 10, 2);
    EXPECT_NEAR(got, c.expected, 1e-4) << c.vars[0] << " " << c.values;
    if (c.which == U) {
      EXPECT_NEAR(st.vobs(1, 10, 2), 0.0f, 1e-5) << c.vars[0];
    }
  }
}

// Stored values whose last bit depends on the order of the float operations.
// 69 F was worked out operation by operation in 32-bit floats: (T - 32) * 5 *
// 0.11111111 + 273.15 is one unit of the last place below what
// (T - 32) * 0.5555556 or 5 / 9 give. The winds take sine and cosine from the
// platform's float functions, as the reader does, with the angle from the
// grid direction (worked out by hand) over 180 / arccos(-1); each case is one
// where converting the speed after the sine would change the last bit.
TEST_F(AsciiReader, ConversionsInFloatOrder) {
  Records t0;
  Input t_in("obs.txt", section({"TEMPERATURE F"}) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 69.0 0\n");
  t0.readasc(t_in.tf);
  EXPECT_EQ(t0.stat.tobs(1, 10, 2), 0x1.25b49ep+8f);

  struct Case {
    const char* lon;
    float knots, dir;
    float grid_dir;  // dir turned by 0.7 x the longitude difference
  };
  const Case cases[] = {{"-97.0", 7.0f, 26.0f, 26.0f},
                        {"-97.0", 13.0f, 348.0f, 348.0f},
                        {"-87.0", 13.0f, 236.0f, 229.0f},  // 10 degrees east of clon
                        {"-87.0", 13.0f, 5.0f, 358.0f},    // turned below 0 and wrapped
                        {"-107.0", 13.0f, 355.0f, 2.0f}};  // turned above 360 and wrapped
  for (const Case& c : cases) {
    Records t;
    t.domain.cone_factor = 0.7f;
    const std::string values = vz::fmt_fixed(c.knots, 5, 1) + " 0 " + vz::fmt_fixed(c.dir, 6, 1);
    Input in("obs.txt", section({"WINDSPEED knots", "WIND_DIRECTION deg"}) +
                            "2008 7 2 1400 BOS 40.0 " + c.lon + " 1.0 " + values + " 0\n");
    t.readasc(in.tf);
    const float angle = c.grid_dir / 0x1.ca5dc0p+5f;
    const float s = std::sin(angle), co = std::cos(angle);
    const float speed = c.knots * 0.5144444f;
    const float u = -speed * s, v = -speed * co;
    EXPECT_TRUE(u != -(s * c.knots * 0.5144444f) || v != -(co * c.knots * 0.5144444f))
        << "case does not tell the orders apart: " << c.dir;
    EXPECT_EQ(t.stat.uobs(1, 10, 2), u) << c.dir << " at " << c.lon;
    EXPECT_EQ(t.stat.vobs(1, 10, 2), v) << c.dir << " at " << c.lon;
  }
}

TEST_F(AsciiReader, UnitsNotAllowedStops) {
  struct Case {
    const char* line;
    const char* name;
    const char* units;
  };
  const Case cases[] = {{"WINDSPEED", "WINDSPEED", ""},
                        {"TEMPERATURE Kelvin", "TEMPERATURE", "Kelvin"},
                        {"TEMPERATURE c", "TEMPERATURE", "c"},
                        {"STN_PRES hPa", "STN_PRES", "hPa"},
                        {"REL_HUMIDITY  percent of saturation", "REL_HUMIDITY", "percent of saturati"
                                                                               "on"}};
  for (const Case& c : cases) {
    Records t;
    Input in("obs.txt", section({"TEMPERATURE C", c.line}) + "2008 7 2 1400 BOS 40 -97 1 1 0 1 0\n");
    const vztest::Stopped s = capture_failure([&] { t.readasc(in.tf); });
    EXPECT_EQ(s.status, vz::kExitFailure) << c.line;
    EXPECT_EQ(s.explanation, "VUZAduda: the units \"" + std::string(c.units).substr(0, 20) +
                                 "\" of " + c.name +
                                 " at line 4 of the observation file obs.txt are not allowed; "
                                 "check the units of the variable lines of its section")
        << c.line;
    const std::string tail = lines({{"Units not allowed"},
                                    {"Parameter: ", text20(c.name)},
                                    {"    Units: ", text20(c.units)}});
    const std::string con = t.console();
    ASSERT_GE(con.size(), tail.size());
    EXPECT_EQ(con.substr(con.size() - tail.size()), tail) << con;
    EXPECT_EQ(count_of(con, "New OBS file section found"), 1);
  }
}

TEST_F(AsciiReader, HeaderDependencyRules) {
  struct Case {
    std::vector<std::string> vars;
    std::vector<const char*> messages;
    int ws, wd, dp;  // columns left after the rules
  };
  const std::vector<Case> cases = {
      {{"TEMPERATURE C"},
       {"WINDS WILL NOT BE PROCESSED", "HUMIDITY WILL NOT BE PROCESSED"}, 0, 0, 0},
      {{"WINDSPEED m/s", "TEMPERATURE C", "REL_HUMIDITY %"},
       {"Wind speed requires direction", "WINDS WILL NOT BE PROCESSED"}, 0, 0, 0},
      {{"WIND_DIRECTION deg", "REL_HUMIDITY %"},
       {"Wind direction requires speed", "WINDS WILL NOT BE PROCESSED",
        "TEMPERATURE WILL NOT BE PROCESSED"}, 0, 0, 0},
      {{"WINDSPEED m/s", "WIND_DIRECTION deg", "TEMPERATURE C", "DEWPOINT C"},
       {"Dewpoint requires station pressure", "HUMIDITY WILL NOT BE PROCESSED"}, 1, 2, 0},
      {{"WINDSPEED m/s", "WIND_DIRECTION deg", "TEMPERATURE C", "DEWPOINT C", "STN_PRES mb"},
       {}, 1, 2, 4},
      {{"MIX_RATIO g/kg", "WIND_DIRECTION", "WINDSPEED m/s"},
       {"TEMPERATURE WILL NOT BE PROCESSED"}, 3, 2, 0},
      {{"WINDSPEED m/s", "WINDSPEED knots", "WIND_DIRECTION deg", "TEMPERATURE F",
        "REL_HUMIDITY %"},
       {}, 2, 3, 0},
  };
  for (const Case& c : cases) {
    Records t;
    std::string text = std::to_string(c.vars.size()) + "\n";
    for (const auto& v : c.vars) text += v + "\n";
    Input in("header.txt", text);
    vz::ObsSection sec;
    vz::header(t.con, in.tf, sec);
    std::string tail;
    for (const char* m : c.messages) tail += vz::free_form({m});
    const std::string con = t.console();
    EXPECT_EQ(con.substr(con.size() - tail.size()), tail) << con;
    EXPECT_EQ(count_of(con, "WILL NOT") + count_of(con, "requires"), int(c.messages.size()))
        << con;
    EXPECT_EQ(sec.nval, int(c.vars.size()));
    EXPECT_EQ(sec.ifound[vz::kWindSpeed], c.ws) << c.vars[0];
    EXPECT_EQ(sec.ifound[vz::kWindDirection], c.wd) << c.vars[0];
    EXPECT_EQ(sec.ifound[vz::kDewpoint], c.dp) << c.vars[0];
  }
  // A variable listed twice: the later column and units hold.
  Records t;
  Input in("header.txt", "3\nTEMPERATURE C\nPRECIP mm\nTEMPERATURE F\n");
  vz::ObsSection sec;
  vz::header(t.con, in.tf, sec);
  EXPECT_EQ(sec.ifound[vz::kTemperature], 3);
  EXPECT_EQ(sec.vunits[vz::kTemperature], 2);
}

TEST_F(AsciiReader, WindSpeedWithoutDirectionStoresMissingWinds) {
  Records t;
  Input in("obs.txt", section({"WINDSPEED m/s", "TEMPERATURE C"}) +
                          "2008 7 2 1400 BOS 40.0 -97.0 1.0 5.0 0 20.0 0\n");
  t.readasc(in.tf);
  EXPECT_EQ(count_of(t.console(), "Wind speed requires direction"), 2);  // once per pass
  EXPECT_EQ(t.stat.uobs(1, 10, 2), -999.0f);
  EXPECT_EQ(t.stat.vobs(1, 10, 2), -999.0f);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 10, 2), 293.15f);
}

TEST_F(AsciiReader, SecondLineOfAnHourReplacesAllFour) {
  Records t;
  Input in("obs.txt", section(kFourVars) +
                          "2008 7 2 1400 BOS 40.0 -97.0 1.0 10.0 0 270 0 68.0 0 0.5 0\n"
                          "2008 7 2 1430 BOS 40.0 -97.0 1.0 -999 0 270 0 -999 0 0.7 0\n");
  t.readasc(in.tf);
  const vz::StatFields& st = t.stat;
  EXPECT_EQ(st.uobs(1, 10, 2), -999.0f);
  EXPECT_EQ(st.vobs(1, 10, 2), -999.0f);
  EXPECT_EQ(st.tobs(1, 10, 2), -999.0f);
  EXPECT_FLOAT_EQ(st.qobs(1, 10, 2), 70.0f);
}

// The mixing ratio's values (a tidy output asked for): mixing ratio in g/kg,
// dew point in C, station pressure in hPa, worked out operation by operation
// in 32-bit floats; cases where another order or double arithmetic would
// change the last bit are given as their bits.
TEST_F(AsciiReader, MixingRatioValuesInEachUnit) {
  constexpr float M = -999.0f;
  struct Case {
    std::vector<std::string> vars;
    std::string values;
    float w, d, p;
  };
  const std::vector<Case> cases = {
      {{"MIX_RATIO g/g"}, "0.0123 0", 0x1.899998p+3f, M, M},  // 12.2999992, not 12.3
      {{"MIX_RATIO kg/kg"}, "0.0085 0", 8.5f, M, M},
      {{"MIX_RATIO g/kg"}, "9.25 0", 9.25f, M, M},
      {{"MIX_RATIO"}, "7.5 0", 7.5f, M, M},  // empty units: as read
      {{"DEWPOINT C", "STN_PRES mb"}, "10.0 0 1000.0 0", M, 10.0f, 1000.0f},
      // (69 - 32) x 5 x 0.11111111 = 20.5555553; (69 - 32) x 0.5555556 is one bit above.
      {{"DEWPOINT F", "STN_PRES mb"}, "69.0 0 1000.0 0", M, 0x1.48e38ep+4f, 1000.0f},
      // 290 - 273.15f = 16.8500061; in double it would round to 16.85.
      {{"DEWPOINT K", "STN_PRES mb"}, "290.0 0 1000.0 0", M, 0x1.0d99ap+4f, 1000.0f},
      {{"DEWPOINT", "STN_PRES"}, "12.5 0 990.0 0", M, 12.5f, 990.0f},  // empty units: as read
      // With relative humidity the dew point needs no station pressure.
      {{"DEWPOINT C", "REL_HUMIDITY %"}, "5.0 0 40.0 0", M, 5.0f, M},
      {{"STN_PRES Pa"}, "101325.0 0", M, M, 1013.25f},
      {{"STN_PRES mb"}, "1013.25 0", M, M, 1013.25f},
      // 29.92 x 33.863886 = 1013.20752 in floats; in double one bit below.
      {{"STN_PRES in"}, "29.92 0", M, M, 0x1.fa9a9p+9f},
      {{"MIX_RATIO g/g", "DEWPOINT F", "STN_PRES in"}, "-999 0 -999 0 -999 0", M, M, M},
      // No relative humidity, no station pressure: the header drops the dew point.
      {{"DEWPOINT C", "TEMPERATURE C"}, "10.0 0 20.0 0", M, M, M},
      // Unknown names keep their place in the value list.
      {{"VISIBILITY miles", "MIX_RATIO g/kg", "PRECIP mm", "STN_PRES mb"},
       "7.0 1 6.5 0 0.2 0 1001.0 0", 6.5f, M, 1001.0f},
  };
  for (const Case& c : cases) {
    Records t;
    t.stat.mixing_ratio = true;
    Input in("obs.txt", section(c.vars) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 " + c.values + "\n");
    t.readasc(in.tf);
    const vz::StatFields& st = t.stat;
    ASSERT_TRUE(st.has_mixing_ratio());
    EXPECT_EQ(st.wobs(1, 10, 2), c.w) << c.vars[0] << " " << c.values;
    EXPECT_EQ(st.dobs(1, 10, 2), c.d) << c.vars[0] << " " << c.values;
    EXPECT_EQ(st.pobs(1, 10, 2), c.p) << c.vars[0] << " " << c.values;
    EXPECT_EQ(st.wobs(1, 11, 2), M);  // the next hour has no line
  }
}

// A later line of a station-hour replaces the mixing ratio's three values as
// it does the other four, missing or not: when the lines are replayed from
// the counting pass (all plain) and when the file is read again (a line
// with commas is read in turn).
TEST_F(AsciiReader, SecondLineOfAnHourReplacesTheMixingRatiosValues) {
  for (const char sep : {' ', ','}) {
    Records t;
    t.stat.mixing_ratio = true;
    std::string second = "2008 7 2 1430 BOS 40.0 -97.0 1.0 -999 0 -999 0 29.5 0 20.0 0\n";
    std::replace(second.begin(), second.end(), ' ', sep);
    Input in("obs.txt",
             section({"MIX_RATIO g/kg", "DEWPOINT C", "STN_PRES mb", "TEMPERATURE C"}) +
                 "2008 7 2 1400 BOS 40.0 -97.0 1.0 8.0 0 10.0 0 1000.0 0 21.0 0\n" +
                 "2008 7 2 1500 BOS 40.0 -97.0 1.0 7.0 0 9.0 0 999.0 0 22.0 0\n" + second);
    t.readasc(in.tf);
    const vz::StatFields& st = t.stat;
    EXPECT_EQ(st.wobs(1, 10, 2), -999.0f) << sep;
    EXPECT_EQ(st.dobs(1, 10, 2), -999.0f) << sep;
    EXPECT_EQ(st.pobs(1, 10, 2), 29.5f) << sep;
    EXPECT_FLOAT_EQ(st.tobs(1, 10, 2), 293.15f) << sep;
    // The hour between is its own.
    EXPECT_EQ(st.wobs(1, 11, 2), 7.0f) << sep;
    EXPECT_EQ(st.dobs(1, 11, 2), 9.0f) << sep;
    EXPECT_EQ(st.pobs(1, 11, 2), 999.0f) << sep;
  }
}

// The filling pass replays the counting pass's steps while every line is
// plain: the mixing ratio's values kept beside them, over more steps than
// one chunk of them holds, each in its station-hour.
TEST_F(AsciiReader, MixingRatioValuesReplayedOverManySteps) {
  const int kHours = 24 * 100, kSites = 30;  // 72000 line steps
  std::string data = section({"MIX_RATIO g/kg", "STN_PRES mb"});
  const auto w_of = [](int h, int n) { return float(h % 97) + 0.5f * float(n % 7); };
  const auto p_of = [](int h, int n) { return float(900 + h % 113 + n); };
  for (int h = 0; h < kHours; ++h) {
    const int32_t md = vz::caldate(2008, 183 + (h + 5) / 24);
    const std::string date = "2008 " + std::to_string(md / 100) + " " + std::to_string(md % 100) +
                             " " + vz::fmt_int(((h + 5) % 24) * 100, 4, 4);
    for (int n = 1; n <= kSites; ++n)
      data += date + " S" + std::to_string(n) + " 40.0 -97.0 1.0 " + vz::fmt_fixed(w_of(h, n), 6, 1) +
              " 0 " + vz::fmt_fixed(p_of(h, n), 6, 1) + " 0\n";
  }
  Records t(2008, 183, 183 + kHours / 24 - 1, -5);
  t.stat.mixing_ratio = true;
  Input in("obs.txt", data);
  t.readasc(in.tf);
  ASSERT_EQ(t.general.nsite, kSites);
  for (int h = 0; h < kHours; ++h)
    for (int n = 1; n <= kSites; ++n) {
      ASSERT_EQ(t.stat.wobs(n, h % 24 + 1, h / 24 + 1), w_of(h, n)) << "hour " << h << " site " << n;
      ASSERT_EQ(t.stat.pobs(n, h % 24 + 1, h / 24 + 1), p_of(h, n)) << "hour " << h << " site " << n;
    }
}

// Without a tidy output the store has no mixing ratio arrays: the values
// are read past and the store is the same as before.
TEST_F(AsciiReader, WithoutTheMixingRatiosArraysNothingIsWritten) {
  const std::string text =
      section({"MIX_RATIO g/kg", "DEWPOINT C", "STN_PRES mb", "TEMPERATURE C", "REL_HUMIDITY %"}) +
      "2008 7 2 1400 BOS 40.0 -97.0 1.0 8.0 0 10.0 0 1000.0 0 21.0 0 55.0 0\n";
  Records with, without;
  with.stat.mixing_ratio = true;
  Input a("a.txt", text), b("b.txt", text);
  with.readasc(a.tf);
  without.readasc(b.tf);
  EXPECT_FALSE(without.stat.has_mixing_ratio());
  EXPECT_EQ(without.stat.wobs.size1(), 0);
  EXPECT_EQ(without.stat.dobs.size1(), 0);
  EXPECT_EQ(without.stat.pobs.size1(), 0);
  EXPECT_EQ(with.stat.dobs(1, 10, 2), 10.0f);
  EXPECT_EQ(with.console(), without.console());
  EXPECT_EQ(with.stat.tobs(1, 10, 2), without.stat.tobs(1, 10, 2));
  EXPECT_EQ(with.stat.qobs(1, 10, 2), without.stat.qobs(1, 10, 2));
}

TEST_F(AsciiReader, StationListModeTakesRequestedNamesWithoutGridTest) {
  Records t;
  t.stations({"FAR", "BOS"});
  Input in("obs.txt", section({"TEMPERATURE C"}) +
                          "2008 7 2 1400 ORD 41.98 -87.9 1.0 1.0 0\n"
                          "2008 7 2 1400 BOS 40.0 -97.0 1.0 2.0 0\n"
                          "2008 7 2 1400 FAR 10.0 20.0 1.0 3.0 0\n");
  t.readasc(in.tf);
  ASSERT_EQ(t.general.nsite, 2);
  EXPECT_EQ(t.sites.namsit(1), name15("BOS"));
  EXPECT_EQ(t.sites.namsit(2), name15("FAR"));
  EXPECT_GT(std::fabs(t.sites.ri(2) - 101.0f), 200.0f);  // far off the grid
  EXPECT_FLOAT_EQ(t.stat.tobs(2, 10, 2), 276.15f);
  EXPECT_FALSE(contains(t.console(), "ORD"));
}

TEST_F(AsciiReader, SubRegionModeTakesLinesInsideTheBox) {
  Records t;
  t.box(95, 105, 101, 110);  // the origin lies exactly on the lower j edge
  const vz::General& g = t.general;
  Input in("obs.txt", section({"TEMPERATURE C"}) +
                          "2008 7 2 1400 ORD 41.98 -87.9 1.0 1.0 0\n"
                          "2008 7 2 1400 BOS 40.0 -97.0 1.0 2.0 0\n"
                          "2008 7 2 1500 ORD 41.98 -87.9 1.0 1.0 0\n");
  t.readasc(in.tf);
  ASSERT_EQ(g.nsite, 1);
  EXPECT_EQ(t.sites.namsit(1), name15("BOS"));
  EXPECT_EQ(t.stat.tobs.size1(), 1);
}

// On a UTM grid the station is placed by its UTM position in the grid's zone
// (zone 56 south here, one station west of 150 E and so in zone 55 by its
// longitude) and its wind turned by its meridian convergence. Reference
// positions and convergences: the exact transverse Mercator of
// tools/reference/transverse_mercator_reference.py.
TEST_F(AsciiReader, UtmGridPlacesAndTurnsByConvergence) {
  Records t(2009, 14, 14, 10);
  t.utm_grid();
  Input in("obs.txt", section({"WINDSPEED m/s", "WIND_DIRECTION deg"}) +
                          "2009 1 14 0200 SYD -33.87 151.21 5.0 10.0 0 360.0 0\n"
                          "2009 1 14 0200 WST -34.10 149.85 5.0 10.0 0 90.0 0\n"
                          "2009 1 14 0200 FAR -31.0 140.0 5.0 10.0 0 90.0 0\n");
  t.readasc(in.tf);
  struct Want {
    double ri, rj, gamma, dir;
  };
  const Want want[] = {{37.109081, 18.704132, 0.997808841, 360.0},
                       {5.8478542, 11.568733, 1.76724713, 90.0}};
  ASSERT_EQ(t.general.nsite, 2);  // FAR lies off the grid
  for (int n = 1; n <= 2; ++n) {
    const Want& w = want[n - 1];
    EXPECT_NEAR(t.sites.ri(n), w.ri, 0.001) << n;
    EXPECT_NEAR(t.sites.rj(n), w.rj, 0.001) << n;
    const double a = (w.dir - w.gamma) * M_PI / 180.0;
    EXPECT_NEAR(t.stat.uobs(n, 13, 1), -10.0 * std::sin(a), 2e-5) << n;
    EXPECT_NEAR(t.stat.vobs(n, 13, 1), -10.0 * std::cos(a), 2e-5) << n;
  }
}

TEST_F(AsciiReader, NoSiteInThePeriodStops) {
  Records t;
  Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 7 5 1400 BOS 40.0 -97.0 1.0 2.0 0\n");
  const vztest::Stopped s = capture_failure([&] { t.readasc(in.tf); });
  EXPECT_EQ(s.status, vz::kExitFailure);
  EXPECT_EQ(s.explanation,
            "VUZAduda: no station of the observation file obs.txt is usable: check the station "
            "list or sub-region of the control file against its station names (they match "
            "case-sensitively) and the period");
  const std::string tail = vz::free_form({"No OBS sites found, STOPPING"});
  EXPECT_EQ(t.console().substr(t.console().size() - tail.size()), tail);
}

std::string sites_file(int nsites) {
  std::string s = section({"TEMPERATURE C"});
  for (int i = 1; i <= nsites; ++i)
    s += "2008 7 2 1400 S" + std::to_string(i) + " 40.0 -97.0 1.0 20.0 0\n";
  return s;
}

TEST_F(AsciiReader, CountingRestartsWithDoubledSiteList) {
  Records t;
  Input in("obs.txt", sites_file(3));
  t.readasc(in.tf, 2);
  const std::string head = section_lines({{"TEMPERATURE", "C"}}, 1) +
                           lines({{"WINDS WILL NOT BE PROCESSED"}, {"HUMIDITY WILL NOT BE PROCESSED"}});
  const std::string expected =
      head +
      lines({{"Prefound OBS day/hour:", 184, 9, 2, 10},
             {"****PREFOUND:", 1, " ", name15("S1")},
             {"****PREFOUND:", 2, " ", name15("S2")},
             {"Increasing internal site list sizes ", 4}}) +
      head +
      lines({{"Prefound OBS day/hour:", 184, 9, 2, 10},
             {"****PREFOUND:", 1, " ", name15("S1")},
             {"****PREFOUND:", 2, " ", name15("S2")},
             {"****PREFOUND:", 3, " ", name15("S3")},
             {"Station Scan found ", 3, " stations "}}) +
      head +
      lines({{"****FOUND:", 1, " ", name15("S1")},
             {"****FOUND:", 2, " ", name15("S2")},
             {"****FOUND:", 3, " ", name15("S3")}});
  EXPECT_EQ(t.console(), expected);
  EXPECT_EQ(t.general.nsite, 3);
  EXPECT_FLOAT_EQ(t.stat.tobs(3, 10, 2), 293.15f);

  // The default capacity holds these without a restart.
  Records d;
  Input in2("obs2.txt", sites_file(3));
  d.readasc(in2.tf);
  EXPECT_FALSE(contains(d.console(), "Increasing"));
  EXPECT_EQ(d.general.nsite, 3);
}

// Each line is read once while all are plain; a null value makes every pass
// that starts again read the file again, so that the value it keeps is the
// one of the line read just before it, in this pass or the one before.
TEST_F(AsciiReader, NullValueKeepsTheLineBeforeAcrossRestartAndPasses) {
  Records t;
  Input in("obs.txt", section({"TEMPERATURE C"}) +
                          "2008 7 2 1400 S1 40.0 -97.0 1.0,,0\n"
                          "2008 7 2 1400 S2 40.0 -97.0 1.0 25.0 0\n"
                          "2008 7 2 1400 S3 40.0 -97.0 1.0 30.0 0\n");
  t.readasc(in.tf, 2);
  EXPECT_EQ(count_of(t.console(), "Increasing internal site list sizes"), 1);
  ASSERT_EQ(t.general.nsite, 3);
  // S1's null keeps the 30 of the last line the counting pass read.
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 10, 2), 303.15f);
  EXPECT_FLOAT_EQ(t.stat.tobs(2, 10, 2), 298.15f);
  EXPECT_FLOAT_EQ(t.stat.tobs(3, 10, 2), 303.15f);

  // The same file, plain: the replayed passes store what the lines say.
  Records p;
  Input plain("obs2.txt", section({"TEMPERATURE C"}) +
                              "2008 7 2 1400 S1 40.0 -97.0 1.0 20.0 0\n"
                              "2008 7 2 1400 S2 40.0 -97.0 1.0 25.0 0\n"
                              "2008 7 2 1400 S3 40.0 -97.0 1.0 30.0 0\n");
  p.readasc(plain.tf, 2);
  EXPECT_FLOAT_EQ(p.stat.tobs(1, 10, 2), 293.15f);
  EXPECT_EQ(t.console(), p.console());
}

TEST_F(AsciiReader, SiteListBeyondItsBoundStops) {
  Records t;
  Input in("obs.txt", sites_file(50002));
  EXPECT_EQ(capture_failure([&] { t.readasc(in.tf, 50001); }).status, vz::kExitFailure);
  const std::string tail = lines({{"Increasing internal site list sizes ", 100002},
                                  {"Internal site list exceeded bounds "}});
  EXPECT_EQ(t.console().substr(t.console().size() - tail.size()), tail);
}

TEST_F(AsciiReader, HoursFromHhmm) {
  struct Case {
    const char* hhmm;
    int hour;
  };
  const Case cases[] = {{"1355", 13}, {"0", 0}, {"13", 0}, {"2359", 23}, {"0059", 0}};
  for (const Case& c : cases) {
    Records t(2008, 183, 184, 0);
    Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 7 2 " + c.hhmm +
                            " BOS 40.0 -97.0 1.0 20.0 0\n");
    t.readasc(in.tf);
    EXPECT_TRUE(contains(t.console(), vz::free_form({"Prefound OBS day/hour:", 184, c.hour, 2,
                                                     c.hour + 1})))
        << c.hhmm;
    EXPECT_FLOAT_EQ(t.stat.tobs(1, c.hour + 1, 2), 293.15f) << c.hhmm;
  }
}

// Both directions across a year end; east of UTC, hours of 24 and more go on
// into the next day.
TEST_F(AsciiReader, LocalTimeAcrossYearEnd) {
  struct Case {
    int year, day, itzon;  // period: that whole day
    const char* date;      // UTC
    int hour;              // local
  };
  const Case cases[] = {{2008, 366, -5, "2009 1 1 0300", 22},
                        {2007, 365, -5, "2008 1 1 0000", 19},
                        {2009, 1, 3, "2008 12 31 2200", 1},
                        {2008, 61, 3, "2008 2 29 2100", 0},
                        {2008, 183, 0, "2008 7 1 2300", 23}};
  for (const Case& c : cases) {
    Records t(c.year, c.day, c.day, c.itzon);
    Input in("obs.txt", section({"TEMPERATURE C"}) + std::string(c.date) +
                            " BOS 40.0 -97.0 1.0 20.0 0\n");
    t.readasc(in.tf);
    EXPECT_TRUE(contains(t.console(),
                         vz::free_form({"Prefound OBS day/hour:", c.day, c.hour, 1, c.hour + 1})))
        << c.date << "\n" << t.console();
    EXPECT_FLOAT_EQ(t.stat.tobs(1, c.hour + 1, 1), 293.15f) << c.date;
  }
}

TEST_F(AsciiReader, LineBeforeThePeriodMustStillParse) {
  Records t;
  Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 6 1 1400 BOS 40.0 -97.0 1.0 warm 0\n" +
                          "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n");
  EXPECT_EQ(capture_failure([&] { t.readasc(in.tf); }).status, vz::kExitReadError);
}

TEST_F(AsciiReader, LineAfterThePeriodMustStillParse) {
  // The file is read to its end: a bad line after the period fails the run
  // and names its line, even after lines inside the period.
  Records t;
  Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n" +
                          "2008 8 1 1400 BOS 40.0 -97.0 1.0 21.0 0\n" +
                          "2008 8 1 1500 BOS 40.0 -97.0 1.0 warm 0\n");
  const vztest::Stopped s = capture_failure([&] { t.readasc(in.tf); });
  EXPECT_EQ(s.status, vz::kExitReadError);
  EXPECT_NE(s.message.find("line 6"), std::string::npos) << s.message;
}

TEST_F(AsciiReader, ReadFailures) {
  const char* bodies[] = {
      "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0\n",  // flag missing
      "BOS 2008 7 2 1400\n",                      // first value not an integer
  };
  for (const char* body : bodies) {
    Records t;
    Input in("obs.txt", section({"TEMPERATURE C"}) + body);
    EXPECT_EQ(capture_failure([&] { t.readasc(in.tf); }).status, vz::kExitReadError) << body;
  }
  const char* headers[] = {
      "999999\n3\nTEMPERATURE C\n",  // header cut short
      "999999\nabc\nTEMPERATURE C\n",  // a count that is not a number
      "999999\n1\n\n",                 // an empty variable line
  };
  for (const char* header : headers) {
    Records t;
    Input in("obs.txt", header);
    EXPECT_EQ(capture_failure([&] { t.readasc(in.tf); }).status, vz::kExitReadError) << header;
  }
}

TEST_F(AsciiReader, SectionCountMayStandOnALaterLine) {
  // A free-form read of the count goes on past a blank line.
  Records t;
  Input in("obs.txt", "999999\n\n1\nTEMPERATURE C\n2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n");
  t.readasc(in.tf);
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.stat.tobs(1, 10, 2), 20.0f + 273.15f);
}

TEST_F(AsciiReader, DataBeforeTheFirstHeaderIsRefused) {
  Records t;
  Input in("obs.txt", "2008 7 2 1400 BOS 40.0 -97.0 1.0\n" + section({"TEMPERATURE C"}));
  EXPECT_EQ(capture_failure([&] { t.readasc(in.tf); }).status, vz::kExitFailure);
  EXPECT_EQ(t.console(), vz::free_form({"Data line before the first section header, line", 1}));
}

TEST_F(AsciiReader, ManyVariablesInOneSection) {
  std::vector<std::string> vars;
  std::string values;
  for (int i = 1; i <= 11; ++i) {
    vars.push_back("X" + std::to_string(i) + " units");
    values += std::to_string(i) + ".0 0 ";
  }
  vars.push_back("REL_HUMIDITY %");
  values += "64.5 0";
  Records t;
  Input in("obs.txt", section(vars) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 " + values + "\n");
  t.readasc(in.tf);
  EXPECT_FLOAT_EQ(t.stat.qobs(1, 10, 2), 64.5f);
}

TEST_F(AsciiReader, SectionsChangeBetweenDataLines) {
  Records t;
  Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n" +
                          section({"REL_HUMIDITY %", "TEMPERATURE K"}) +
                          "2008 7 2 1500 BOS 40.0 -97.0 1.0 33.0 0 280.0 0\n");
  t.readasc(in.tf);
  EXPECT_EQ(count_of(t.console(), "New OBS file section found"), 4);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 10, 2), 293.15f);
  EXPECT_EQ(t.stat.qobs(1, 10, 2), -999.0f);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 11, 2), 280.0f);
  EXPECT_FLOAT_EQ(t.stat.qobs(1, 11, 2), 33.0f);
}

TEST_F(AsciiReader, CrLfLineEnds) {
  std::string text = section(kFourVars) +
                     "2008 7 2 1400 BOS 40.0 -97.0 10.0 10.0 0 270.0 0 68.0 0 0.55 0\n";
  std::string crlf;
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  Records t;
  Input in("obs.txt", crlf);
  t.readasc(in.tf);
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 10, 2), 293.15f);
  EXPECT_FLOAT_EQ(t.stat.qobs(1, 10, 2), 55.0f);
}

}  // namespace

// Values outside physical bounds after conversion are warned about per
// station and variable, for the lines the reader uses; they are stored as read.
TEST_F(AsciiReader, WarnsAboutValuesOutsideBoundsOfTheLinesInUse) {
  Records t;
  t.stations({"BOS", "ORD"});
  const std::string data =
      "2008 7 1 0300 BOS 40.0 -97.0 1.0 99.0 0 0.55 0\n"   // before the period: not checked
      "2008 7 2 1400 BOS 40.0 -97.0 1.0 65.0 0 0.55 0\n"   // 65 C
      "2008 7 2 1400 LAX 34.0 -118.4 1.0 99.0 0 9.0 0\n"   // not listed: not checked
      "2008 7 2 1400 ORD 41.98 -87.9 1.0 20.0 0 1.2 0\n"   // 120 %
      "2008 7 2 1500 BOS 40.0 -97.0 1.0 70.0 0 1.06 0\n";  // 70 C, 106 %
  Input in("obs.txt", section({"TEMPERATURE C", "REL_HUMIDITY fraction"}) + data);
  t.readasc(in.tf);
  const std::string hint = "; check the order and units of the variable lines of its section";
  EXPECT_EQ(lines_of_warnings(t.warned()),
            (std::vector<std::string>{
                "station BOS: 2 temperature values outside 183-333 K (-90 to +60 C), the first "
                "338.15 K at 2008/07/02 14:00 UTC, line 6 of obs.txt" + hint,
                "station ORD: 1 relative humidity value outside 0-105 %, the first 120.0 % at "
                "2008/07/02 14:00 UTC, line 8 of obs.txt" + hint,
                "station BOS: 1 relative humidity value outside 0-105 %, the first 106.0 % at "
                "2008/07/02 15:00 UTC, line 9 of obs.txt" + hint}));
  EXPECT_FLOAT_EQ(t.stat.tobs(1, 10, 2), 338.15f);
}

// The filling pass may replay what the counting pass read (here after a
// restart of the counting pass, the header first): the warnings name each
// station's first line outside the bounds all the same, and count the rest.
TEST_F(AsciiReader, WarnsAboutValuesOutsideBoundsAfterARestart) {
  for (const char* s3 : {"2008 7 2 1400 S3 40.0 -97.0 1.0 67.0 0\n",
                         "2008,7,2,1400,S3,40.0,-97.0,1.0,67.0,0\n"}) {  // plain, and not
    Records t;
    Input in("obs.txt", section({"TEMPERATURE C"}) +
                            "2008 7 2 1400 S1 40.0 -97.0 1.0 65.0 0\n"
                            "2008 7 2 1400 S2 40.0 -97.0 1.0 66.0 0\n" +
                            s3 + "2008 7 2 1500 S1 40.0 -97.0 1.0 68.0 0\n");
    t.readasc(in.tf, 2);
    EXPECT_EQ(count_of(t.console(), "Increasing internal site list sizes"), 1);
    const std::string hint = "; check the order and units of the variable lines of its section";
    EXPECT_EQ(lines_of_warnings(t.warned()),
              (std::vector<std::string>{
                  "station S1: 2 temperature values outside 183-333 K (-90 to +60 C), the first "
                  "338.15 K at 2008/07/02 14:00 UTC, line 4 of obs.txt" + hint,
                  "station S2: 1 temperature value outside 183-333 K (-90 to +60 C), the first "
                  "339.15 K at 2008/07/02 14:00 UTC, line 5 of obs.txt" + hint,
                  "station S3: 1 temperature value outside 183-333 K (-90 to +60 C), the first "
                  "340.15 K at 2008/07/02 14:00 UTC, line 6 of obs.txt" + hint}))
        << s3;
  }
}

// A file larger than the reader's buffer is taken in blocks, each split into
// lines in pieces side by side: no line may be lost, doubled or numbered
// wrong at the edges of a block or a piece, nor at a header in mid-file or a
// line read in turn.
TEST_F(AsciiReader, LargeFileEveryLineOnceInOrder) {
  const int kHours = 24 * 100, kSites = 12;  // about 1.1 MB: more than one block
  std::string data = section({"TEMPERATURE C"});
  long line = 3;
  std::vector<std::string> text;  // the temperature as written, by hour and site
  for (int h = 0; h < kHours; ++h) {
    if (h == kHours / 2) {
      data += section({"TEMPERATURE C"});
      line += 3;
    }
    // Local day 183 hour 0 on; the file gives UTC, 5 hours later.
    const int32_t md = vz::caldate(2008, 183 + (h + 5) / 24);
    const std::string date = "2008 " + std::to_string(md / 100) + " " + std::to_string(md % 100) +
                             " " + vz::fmt_int(((h + 5) % 24) * 100, 4, 4);
    for (int n = 1; n <= kSites; ++n) {
      const std::string t = vz::fmt_fixed(float(h % 37) + 0.1f * float(n), 5, 1);
      text.push_back(t.substr(t.find_first_not_of(' ')));
      std::string l = date + " S" + std::to_string(n) + " 40.0 -97.0 1.0 " + text.back() + " 0";
      if (h == 333 && n == 2)  // read in turn
        for (char& c : l)
          if (c == ' ') c = ',';
      data += l + "\n";
      ++line;
    }
  }
  ASSERT_GT(data.size(), std::size_t(1) << 20);
  // Then a line that does not read, and a line past the length bound (met
  // by the thread that reads ahead), both after the last block.
  const std::string overlong = "2008 7 9 0000 S1 " + std::string(vz::TextFile::kMaxLine, 'x') + "\n";
  for (int bad = 0; bad < 3; ++bad) {
    if (bad == 2) {
      for (int threads : {1, 4}) {
        vz::ScopedWorkerThreads scoped(threads);
        Records t(2008, 183, 183 + kHours / 24 - 1, -5);
        Input in("obs.txt", data + overlong);
        const auto stop = capture_failure([&] { t.readasc(in.tf); });
        EXPECT_EQ(stop.status, vz::kExitReadError) << threads;
        EXPECT_EQ(stop.message, "VUZAduda: cannot read line " + std::to_string(line + 1) +
                                    " (longer than 1048576 characters): obs.txt")
            << threads;
      }
      continue;
    }
    Records t(2008, 183, 183 + kHours / 24 - 1, -5);
    Input in("obs.txt", data + (bad == 1 ? "2008 7 9 0000 S1 x\n" : ""));
    if (bad == 1) {
      const auto stop = capture_failure([&] { t.readasc(in.tf); });
      EXPECT_NE(stop.message.find("at line " + std::to_string(line + 1)), std::string::npos)
          << stop.message;
      continue;
    }
    t.readasc(in.tf);
    ASSERT_EQ(t.general.nsite, kSites);
    EXPECT_EQ(count_of(t.console(), "Found OBS day/hour:"), kHours);
    EXPECT_EQ(count_of(t.console(), "New OBS file section found"), 4);  // two headers, two passes
    for (int h = 0; h < kHours; ++h)
      for (int n = 1; n <= kSites; ++n) {
        float c = 0;
        ASSERT_TRUE(vz::parse_real(text[std::size_t(h * kSites + n - 1)], 0, c));
        ASSERT_EQ(t.stat.tobs(n, h % 24 + 1, h / 24 + 1), c + 273.15f) << "hour " << h << " site " << n;
      }
  }
}

// Hundreds of sections in a file of many blocks: the headers fall anywhere
// in a block (some with their count on a later line), and each changes how
// the lines after it read, also those read ahead; lines read in turn among
// them. The same on one thread and on several.
TEST_F(AsciiReader, ManySectionsAcrossBlocksEachReadsTheLinesAfterIt) {
  const int kHours = 24 * 60, kSites = 20, kHoursPerSection = 7;
  std::string data;
  std::vector<bool> fahrenheit(kHours);
  int sections = 0;
  for (int h = 0; h < kHours; ++h) {
    if (h % kHoursPerSection == 0) {
      const bool f = (h / kHoursPerSection) % 2 == 1;
      data += sections % 5 == 3 ? std::string("999999\n\n1\nTEMPERATURE ") + (f ? "F" : "C") + "\n"
                                : section({f ? "TEMPERATURE F" : "TEMPERATURE C"});
      ++sections;
    }
    fahrenheit[std::size_t(h)] = (h / kHoursPerSection) % 2 == 1;
    const int32_t md = vz::caldate(2008, 183 + (h + 5) / 24);
    const std::string date = "2008 " + std::to_string(md / 100) + " " + std::to_string(md % 100) +
                             " " + vz::fmt_int(((h + 5) % 24) * 100, 4, 4);
    for (int n = 1; n <= kSites; ++n) {
      std::string l = date + " S" + std::to_string(n) + " 40.0 -97.0 1.0 " +
                      std::to_string(h % 41 + n) + ".5 0";
      if ((h * kSites + n) % 997 == 0)  // read in turn
        for (char& c : l)
          if (c == ' ') c = ',';
      data += l + "\n";
    }
  }
  ASSERT_GT(data.size(), std::size_t(1) << 20);
  for (const int threads : {1, 8}) {
    vz::ScopedWorkerThreads scoped(threads);
    Records t(2008, 183, 183 + kHours / 24 - 1, -5);
    Input in("obs.txt", data);
    t.readasc(in.tf);
    ASSERT_EQ(t.general.nsite, kSites) << threads;
    EXPECT_EQ(count_of(t.console(), "New OBS file section found"), 2 * sections) << threads;
    EXPECT_EQ(count_of(t.console(), "Found OBS day/hour:"), kHours) << threads;
    for (int h = 0; h < kHours; ++h)
      for (int n = 1; n <= kSites; ++n) {
        const float v = float(h % 41 + n) + 0.5f;
        const float k = fahrenheit[std::size_t(h)] ? (v - 32.0f) * 5.0f * 0.11111111f + 273.15f
                                                   : v + 273.15f;
        ASSERT_EQ(t.stat.tobs(n, h % 24 + 1, h / 24 + 1), k)
            << "hour " << h << " site " << n << ", " << threads << " threads";
      }
  }
}

TEST_F(AsciiReader, WarnsAboutListedStationsWithoutALineInThePeriod) {
  Records t;
  t.stations({"BOS", "bos", "JFK", "bos"});
  Input in("obs.txt", section({"TEMPERATURE C"}) + "2008 7 1 0300 JFK 40.6 -73.8 1.0 20.0 0\n" +
                          "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n");
  t.readasc(in.tf);
  const std::string tail =
      " has no line in the period in obs.txt (station names match case-sensitively)";
  EXPECT_EQ(lines_of_warnings(t.warned()),
            (std::vector<std::string>{"the listed station bos" + tail,
                                      "the listed station JFK" + tail}));
}

TEST_F(AsciiReader, WarnsAboutAFileWithoutDataInThePeriod) {
  struct Row {
    std::string text;
    std::string warning;
    bool box_off_the_stations = false;  // a sub-region without the file's stations
  } rows[] = {
      {"", "the observation file obs.txt is empty"},
      {section({"TEMPERATURE C"}), "the observation file obs.txt has no data line"},
      {section({"TEMPERATURE C"}) + "2008 7 1 0300 BOS 40.0 -97.0 1.0 20.0 0\n",
       "the observation file obs.txt has no data line inside the period (200818300 to 200818423, "
       "local standard time); its first data line is at local 200818222 with the time zone -5"},
      {section({"TEMPERATURE C"}) + "2008 7 9 0300 BOS 40.0 -97.0 1.0 20.0 0\n",
       "the observation file obs.txt has no data line inside the period (200818300 to 200818423, "
       "local standard time); its first data line is at local 200819022 with the time zone -5"},
      // Lines in the period, of stations off the sub-region only: no such warning.
      {section({"TEMPERATURE C"}) + "2008 7 2 1400 BOS 40.0 -97.0 1.0 20.0 0\n", "", true},
  };
  // No case keeps a station: each stops as before, after its warning.
  for (const Row& r : rows) {
    Records t;
    if (r.box_off_the_stations) t.box(1, 2, 1, 2);
    Input in("obs.txt", r.text);
    EXPECT_EQ(capture_failure([&] { t.readasc(in.tf); }).status, vz::kExitFailure) << r.text;
    EXPECT_EQ(lines_of_warnings(t.warned()),
              r.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.warning})
        << r.text;
  }
}
