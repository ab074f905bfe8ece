// Ordinary mistakes a new user makes in plausible-looking input, each run
// in-process as a whole, and the warnings each must give on standard error.
// A warning changes nothing else: the runs that finished still finish, the
// ones that stopped stop as before.
//
// The case: a 10 x 10 x 1 grid of 4 km cells, south-west corner at (-20 km,
// -20 km), origin 40 N 97 W (the stations' median longitude -97 suggests the
// time zone -6, so -5 is close enough); one July day of period in local time
// (2008 7 1 0 to 23, time zone -5; some cases take three days); stations
// STA1 (40.00 N 97.00 W, grid position 6, 6) and STA2 (40.05 N 96.97 W) with
// an observation every hour. The model's fields are constant (2 m/s from the
// west, 290 K, 60 %) unless a case gives its temperature a diurnal cycle.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "core/format.h"
#include "test_support.h"

namespace cw = vz::calmet_writer;
using vztest::cline;
using vztest::lines_of;
using vztest::Outcome;
using vztest::run_program;
using vztest::ScratchDir;

namespace {

constexpr int kWidths[38] = {2, 7, 8, 4, 3, 3, 3, 3, 3, 6, 3, 3, 3, 5, 4, 2, 3, 2, 3,
                             2, 3, 2, 3, 2, 3, 2, 3, 5, 5, 5, 5, 3, 3, 3, 3, 5, 4, 5};

struct Station {
  const char* name;
  const char* lat;  // degrees north, as written
  const char* lon;  // degrees west, as written (no sign)
};

const Station kSta1{"STA1", "40.0000", "97.0000"};
const Station kSta2{"STA2", "40.0500", "96.9700"};
// Column 1.2 of the grid: inside it, but in the outer ring where nothing can
// be interpolated between cell centres.
const Station kEdge{"EDGE", "40.0000", "97.2250"};
// A degree north of the grid's centre: far outside it.
const Station kFar{"FAR1", "41.0000", "97.0000"};

// The model's temperature at a local hour with a diurnal cycle: 5 K about
// the mean, warmest at 15.
float diurnal_kelvin(float mean, int local_hour) {
  return mean + 5.0f * float(std::sin(2.0 * 3.141592653589793 * (local_hour - 9) / 24.0));
}

struct Case {
  std::string format = "TARNE";
  std::string zone_line = cline("Time zone", "-5");
  std::string stations = cline("Stations", "0");
  std::vector<Station> observed = {kSta1, kSta2};  // with observations every hour
  std::vector<Station> station_file = {kSta1, kSta2};
  // TARNE: the section's variable lines, and each data line's values in order.
  std::string variables = "WINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\nREL_HUMIDITY %\n";
  std::string values = "3.0 0 270.0 0 15.0 0 65.0 0";
  int obs_day = 1;  // July day of the first observation (UTC)
  int days = 1;     // of the period, from 7/1 local
  // The model's temperature (K) and whether it follows a diurnal cycle; the
  // TARNE temperatures then follow the same cycle in C.
  float model_t = 290.0f;
  bool diurnal = false;
  // TARNE: the times written in local time rather than UTC; the report of
  // each hour written at hh:report_minute of the hour before (0: on the hour).
  bool local_times = false;
  int report_minute = 0;
  std::vector<int> obs_hours_missing;  // local hours of every day without observations
  bool empty_observations = false;
  // DS472: inserts a blank after the identifier of every record.
  bool shifted_records = false;
  // ISD: the temperature's quality code in every record.
  char isd_temperature_quality = '1';
  std::vector<int> model_hours_missing;  // local hours of 7/1 the model file leaves out
  std::string model_dataver = "2.0";     // "2.1": the newer CALMET layout
  std::string model_zone = "UTC-0500";   // its base time zone
  bool model_listed_twice = false;       // the model file named on two lines of the control file

  // Every hour of the local days, in UTC: 05 on the first day to 04 after
  // the last; line(station, July day, UTC hour, local hour of the day).
  template <class Line>
  std::string every_hour(Line line) const {
    std::string t;
    for (int h = 5; h < 24 * days + 5; ++h) {
      bool missing = false;
      for (int m : obs_hours_missing) missing = missing || m == (h - 5) % 24;
      if (missing) continue;
      for (const Station& s : observed) t += line(s, obs_day + h / 24, h % 24, (h - 5) % 24);
    }
    return t;
  }

  std::string tarne_values(int local_hour) const {
    if (!diurnal) return values;
    return "3.0 0 270.0 0 " + vz::fmt_fixed(diurnal_kelvin(model_t, local_hour) - 273.15f, 6, 2) +
           " 0 65.0 0";
  }

  std::string tarne() const {
    if (empty_observations) return "";
    return "999999\n4\n" + variables + every_hour([&](const Station& s, int day, int hour, int local) {
             int hhmm = hour * 100;
             if (local_times) {
               hhmm = local * 100;
               day -= hour < 5 ? 1 : 0;  // the local date
             }
             if (report_minute != 0) {
               hhmm = (hour + 23) % 24 * 100 + report_minute;
               day -= hour == 0 ? 1 : 0;  // taken on the day before
             }
             return "2008 7 " + std::to_string(day) + " " + std::to_string(hhmm) + " " + s.name +
                    " " + s.lat + " -" + s.lon + " 10.0 " + tarne_values(local) + "\n";
           });
  }

  // One 150-column record: 68 F, dew point 50 F, 270 degrees at 6 knots.
  static std::string record(const Station& s, int day, int hour, bool shifted) {
    std::string l = "2008" + vz::fmt_int(7, 2, 2) + vz::fmt_int(day, 2, 2) +
                    vz::fmt_int(hour, 2, 2) + s.name + (shifted ? " " : "");
    for (int k = 1; k <= 38; ++k) {
      int v = 0;
      if (k == 5) v = 68;
      if (k == 6) v = 50;
      if (k == 11) v = 270;
      if (k == 12) v = 6;
      l += vz::fmt_int(v, kWidths[k - 1], kWidths[k - 1]);
    }
    return l.substr(0, 150) + "\n";
  }

  std::string reports() const {
    if (empty_observations) return "";
    return every_hour([&](const Station& s, int day, int hour, int) {
      return record(s, day, hour, shifted_records);
    });
  }

  // ISD: the same observations (15 C, dew point 10 C, 270 degrees at 3 m/s),
  // the station STA1 as 999991-99999.
  std::string isd_records() const {
    if (empty_observations) return "";
    const auto thousandths = [](const char* degrees, int width) {
      return vz::fmt_int(std::lround(std::stod(degrees) * 1000.0), width, width);
    };
    return every_hour([&](const Station& s, int day, int hour, int) {
      std::string l = "0000" + std::string("99999") + s.name[3] + "99999" + "200807" +
                      vz::fmt_int(day, 2, 2) + vz::fmt_int(hour * 100, 4, 4) + "4" + "+" +
                      thousandths(s.lat, 5) + "-" + thousandths(s.lon, 6) + "FM-15+0250KXYZ V020" +
                      "2701N00301" + "22000" + "19N" + "016093" + "199" + "+0150" +
                      isd_temperature_quality + "+01001" + "101321";
      return l + "\n";
    });
  }

  std::string stations_text() const {
    std::string t;
    for (const Station& s : station_file)
      t += std::string(s.name) + std::string(51, ' ') + "N" + s.lat + " W" + " " + s.lon + "\n";
    return t;
  }

  std::string control() const {
    std::string c = cline("Run note", "Mistakes") + cline("Hourly stats", "hourly.csv") +
                    cline("Daily summary", "daily.csv") + cline("Station stats", "station.csv") +
                    cline("Pairs file", "None") + cline("Obs format", format);
    if (format == "TARNE")
      c += cline("Obs file", "obs.txt");
    else if (format == "ISD")
      c += cline("ISD files", "1") + cline("ISD file", "obs.isd");
    else
      c += cline("Station file", "stations.txt") + cline("DS472 files", "1") +
           cline("DS472 file", "reports.txt");
    return c + cline("Begin", "2008 7 1 0") +
           cline("End", "2008 7 " + std::to_string(days) + " 23") + zone_line +
           stations + "model.dat\n" + (model_listed_twice ? "model.dat\n" : "");
  }

  void write(const ScratchDir& d) const {
    cw::Header h;
    h.nx = h.ny = 10;
    h.nz = 1;
    h.xorgr = h.yorgr = -20000.0f;
    h.dataver = model_dataver;
    h.axtz = model_zone;
    cw::Writer w;
    ASSERT_TRUE(w.open("model.dat"));
    w.header(h);
    for (int hour = 0; hour < 24 * days; ++hour) {
      bool missing = false;
      for (int m : model_hours_missing) missing = missing || m == hour;
      if (missing) continue;
      cw::Hour hr;
      hr.stamp = 2008 * 100000 + (183 + hour / 24) * 100 + hour % 24;
      hr.t.assign(100, diurnal ? diurnal_kelvin(model_t, hour % 24) : model_t);
      hr.u.assign(100, 2.0f);
      hr.irh.assign(100, 60);
      w.hour(hr);
    }
    ASSERT_TRUE(w.close());
    d.write("obs.txt", tarne());
    d.write("reports.txt", reports());
    d.write("obs.isd", isd_records());
    d.write("stations.txt", stations_text());
    d.write("run.inp", control());
  }
};

const std::string kPrefix = "VUZAduda: warning: ";

// Whether the line holds the pieces of the pattern between its '*'s, in order.
bool holds(const std::string& line, const std::string& pattern) {
  std::size_t at = 0, from = 0;
  for (;;) {
    const std::size_t star = pattern.find('*', from);
    const std::string piece = pattern.substr(from, star == std::string::npos ? star : star - from);
    at = line.find(piece, at);
    if (at == std::string::npos) return false;
    at += piece.size();
    if (star == std::string::npos) return true;
    from = star + 1;
  }
}

}  // namespace

TEST(Mistakes, EachGivesItsWarningsAndNothingElseChanges) {
  struct Row {
    const char* label;
    std::function<void(Case&)> make;
    // What each warning line holds, in order ('*' stands for any text).
    std::vector<std::string> warnings;
    int status = 0;
  } rows[] = {
      {"nothing wrong", [](Case&) {}, {}},
      {"nothing wrong, DS472", [](Case& c) { c.format = "DS472"; }, {}},
      {"time zone written outside columns 21-30",
       [](Case& c) { c.zone_line = std::string(30, ' ') + "-5\n"; },
       {"the time zone field (columns 21-30 of line 10 of run.inp) is blank and reads as 0 (UTC)",
        "the control file gives the time zone 0, but the stations lie around longitude -97.0 "
        "(their median), in time zone -6; the time zone is the hours added to UTC, so zones west "
        "of UTC are negative"}},
      {"+5 written for EST", [](Case& c) { c.zone_line = cline("Time zone", "5"); },
       {"the control file gives the time zone 5, but the stations lie around longitude -97.0 "
        "(their median), in time zone -6"}},
      {"TEMPERATURE and REL_HUMIDITY lines swapped",
       [](Case& c) {
         c.variables = "WINDSPEED m/s\nWIND_DIRECTION deg\nREL_HUMIDITY %\nTEMPERATURE C\n";
       },
       {"station STA1: 24 temperature values outside 183-333 K (-90 to +60 C), the first 338.15 K "
        "at 2008/07/01 05:00 UTC, line 7 of obs.txt; check the order and units of the variable "
        "lines of its section",
        "station STA2: 24 temperature values outside 183-333 K",
        "the mean observed temperature over the 48 pairs, 338.15 K, is 48.15 K above the mean "
        "predicted one, 290.00 K: the temperature unit or the column may be wrong (F read as C stays inside the bounds in "
        "cold weather); check the unit and the column of the observed temperatures"}},
      {"wind speed in km/hr declared as m/s, directions in tenths of degrees",
       [](Case& c) { c.values = "100.0 0 2700.0 0 15.0 0 65.0 0"; },
       {"station STA1: 24 wind speed values outside 0-75 m/s, the first 100.00 m/s",
        "station STA1: 24 wind direction values outside 0-360 degrees, the first 2700.0 degrees",
        "station STA2: 24 wind speed values", "station STA2: 24 wind direction values",
        "the mean observed wind speed over the 48 pairs, 100.00 m/s, is 50.00 times the mean "
        "predicted one, 2.00 m/s: the speed unit may be wrong"}},
      {"DS472 records shifted by one column",
       [](Case& c) {
         c.format = "DS472";
         c.shifted_records = true;
       },
       {"station STA1: 24 relative humidity values outside 0-105 %, the first * % at "
        "2008/07/01 05:00 UTC, record 1 of reports.txt; check that the fields of its records are "
        "in their columns",
        "station STA2: 24 relative humidity values outside 0-105 %",
        "the mean observed temperature over the 48 pairs, 258.71 K, is 31.29 K below the mean "
        "predicted one, 290.00 K: the temperature unit or the column may be wrong"}},
      {"listed station not in the observations",
       [](Case& c) {
         c.stations = cline("Stations", "2") + cline("Station", "STA1") + cline("Station", "sta2");
       },
       {"the listed station sta2 has no line in the period in obs.txt (station names match "
        "case-sensitively)"}},
      {"listed station not in the DS472 station file",
       [](Case& c) {
         c.format = "DS472";
         c.stations = cline("Stations", "2") + cline("Station", "STA1") + cline("Station", "STA3");
       },
       {"the listed station STA3 is not in the station file stations.txt"}},
      {"listed station without DS472 reports",
       [](Case& c) {
         c.format = "DS472";
         c.observed = {kSta1};
         c.stations = cline("Stations", "2") + cline("Station", "STA1") + cline("Station", "STA2");
       },
       {"the listed station STA2 has no observed value in the period"}},
      {"station in the outer ring of the grid",
       [](Case& c) { c.observed = {kSta1, kEdge}; },
       {"station EDGE at grid position 1.2*, 6.0* has no model value at any hour of the period: "
        "24 observed hours are left without a prediction (model values exist from column 1.5 to "
        "9.5 and row 1.5 to 9.5); its observations still enter the observed means"}},
      {"nothing wrong, ISD", [](Case& c) { c.format = "ISD"; }, {}},
      {"ISD temperatures that failed a check",
       [](Case& c) {
         c.format = "ISD";
         c.isd_temperature_quality = '3';
       },
       {"the ISD observation file obs.isd has values that failed a quality check, left out: "
        "temperature 48"}},
      {"empty observation file", [](Case& c) { c.empty_observations = true; },
       {"the observation file obs.txt is empty"}, 1},
      {"observation file of another week", [](Case& c) { c.obs_day = 5; },
       {"the observation file obs.txt has no data line inside the period (200818300 to "
        "200818323, local standard time); its first data line is at local 200818700 with the "
        "time zone -5"},
       1},
      {"empty DS472 report file",
       [](Case& c) {
         c.format = "DS472";
         c.empty_observations = true;
       },
       {"the DS472 report file reports.txt is empty"}},
      {"DS472 report file of another day",
       [](Case& c) {
         c.format = "DS472";
         c.obs_day = 3;
       },
       {"the DS472 report file reports.txt has no record inside the period (200818300 to "
        "200818323, local standard time); its first record is at local 200818500"}},
      {"newer model file, the right time zone", [](Case& c) { c.model_dataver = "2.1"; }, {}},
      {"newer model file of another time zone",
       [](Case& c) {
         c.model_dataver = "2.1";
         c.model_zone = "UTC+0500";
       },
       {"CALMET file model.dat states the time zone \"UTC+0500\", the control file the time zone "
        "-5; the model hours are taken as the control file's local time"}},
      {"model file listed twice", [](Case& c) { c.model_listed_twice = true; },
       {"the model files model.dat and model.dat both give 24 hours of the period (200818300 to "
        "200818323, local standard time); the values of model.dat are used"}},
      {"model file without some hours",
       [](Case& c) { c.model_hours_missing = {5, 6, 7, 8, 9, 10, 11}; },
       {"7 hours of the period are in no model file: 200818305, 200818306, 200818307, 200818308, "
        "200818309, ... (local standard time, YYYYJJJHH)"}},
      {"nothing wrong, three days of a diurnal cycle",
       [](Case& c) {
         c.days = 3;
         c.diurnal = true;
       },
       {}},
      {"observation times written in local time",
       [](Case& c) {
         c.days = 3;
         c.diurnal = true;
         c.local_times = true;
       },
       {"the observed diurnal temperature cycle runs 5 hours ahead of the predicted one "
        "(hour-of-day means over the period: correlation 1.00 at that lag, 0.26 at lag 0); check that the observation times are in UTC, and the control file's time zone and its "
        "sign (zones west of UTC are negative, -5 EST)"}},
      {"observation times in local time, two days only",
       [](Case& c) {
         c.days = 2;
         c.diurnal = true;
         c.local_times = true;
       },
       {}},
      {"+5 written for EST, three days of a diurnal cycle",
       [](Case& c) {
         c.days = 3;
         c.diurnal = true;
         c.zone_line = cline("Time zone", "5");
       },
       {"the control file gives the time zone 5, but the stations lie around longitude -97.0",
        "the observed diurnal temperature cycle runs 10 hours behind the predicted one "
        "(hour-of-day means over the period: correlation 1.00 at that lag, -0.87 at lag 0); check that the observation times are in UTC, and the control file's time zone and its "
        "sign (zones west of UTC are negative, -5 EST)"}},
      {"wind speed in knots declared as m/s",
       [](Case& c) { c.values = "3.89 0 270.0 0 15.0 0 65.0 0"; },
       {"the mean observed wind speed over the 48 pairs, 3.89 m/s, is 1.95 times the mean "
        "predicted one, 2.00 m/s: the speed unit may be wrong (knots read as m/s give about 1.94, "
        "m/s read as knots about 0.51); check the unit of the observed speeds"}},
      {"temperature in F declared as C, in cold weather",
       [](Case& c) {
         c.model_t = 268.15f;
         c.values = "3.0 0 270.0 0 23.0 0 65.0 0";
       },
       {"the mean observed temperature over the 48 pairs, 296.15 K, is 28.00 K above the mean "
        "predicted one, 268.15 K: the temperature unit or the column may be wrong (F read as C stays inside the bounds in "
        "cold weather); check the unit and the column of the observed temperatures"}},
      {"listed station outside the grid",
       [](Case& c) {
         c.observed = {kFar};
         c.stations = cline("Stations", "1") + cline("Station", "FAR1");
       },
       {"station FAR1 at grid position 6.00, 33.65 has no model value at any hour of the period: "
        "24 observed hours are left without a prediction (model values exist from column 1.5 to "
        "9.5 and row 1.5 to 9.5); its observations still enter the observed means",
        "no observation is paired with a model value (24 observed station-hours): no station has "
        "a model value at any hour: the stations lie outside the grid or in its outer ring; check "
        "the station list, the stations' longitudes (degrees east) and the grid"}},
      {"observations only in hours the model file leaves out",
       [](Case& c) {
         for (int h = 1; h <= 22; ++h) c.model_hours_missing.push_back(h);
         c.obs_hours_missing = {0, 23};
       },
       {"22 hours of the period are in no model file: 200818301, 200818302, 200818303, "
        "200818304, 200818305, ... (local standard time, YYYYJJJHH)",
        "no observation is paired with a model value (44 observed station-hours): none of the "
        "observed hours is in a model file: check the period, the time zone and the model files"}},
      {"TARNE reports written at hh:55 of the hour before",
       [](Case& c) { c.report_minute = 55; },
       {"46 of the 46 data lines of the period in obs.txt carry minutes of 30 or more (the first "
        "at 0555); a line at hh:mm is filed under hour hh, but hourly reports taken at hh:5x are "
        "usually meant for hour hh+1: write their times as (hh+1)00"}},
  };
  for (const Row& r : rows) {
    ScratchDir d("mistakes");
    Case c;
    r.make(c);
    c.write(d);
    const Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, r.status) << r.label << ": " << o.message;
    if (r.status == 0) {
      EXPECT_EQ(o.message, vz::kFinishedNormally) << r.label;
    }
    const std::vector<std::string> lines = lines_of(o.warnings);
    EXPECT_EQ(lines.size(), r.warnings.size()) << r.label << ":\n" << o.warnings;
    if (lines.size() != r.warnings.size()) continue;  // the other rows are checked all the same
    for (std::size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].rfind(kPrefix, 0), 0u) << r.label << ": " << lines[k];
      EXPECT_TRUE(holds(lines[k], r.warnings[k]))
          << r.label << ":\n  " << lines[k] << "\nshould hold\n  " << r.warnings[k];
    }
  }
}

#ifdef VZ_DEMO
// The demo and the generated cases give no warning of any kind, whatever
// their length: the model's warming turns around after five weeks, so that a
// long case stays inside the bounds (0.8 K a day for 120 days went past
// 333 K), and the observations keep the model's diurnal cycle, speeds and
// temperatures.
TEST(Mistakes, DemoAndGeneratedCasesOfAnyLengthGiveNoWarning) {
  for (const char* days : {"", "--days 36 --grid 8 8 1", "--days 120 --grid 8 8 1"}) {
    ScratchDir d("mistakes_demo");
    const vztest::ExeResult gen = vztest::run_exe(VZ_DEMO, std::string(". ") + days);
    ASSERT_EQ(gen.status, 0) << gen.err;
    std::vector<std::string> controls;
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().extension() == ".inp") controls.push_back(e.path().filename().string());
    ASSERT_GE(controls.size(), 5u) << days;  // TARNE (both layouts), DS472, CSV, ASOS at least
    for (const std::string& control : controls) {
      const vztest::ExeResult run = vztest::run_vuzaduda(control);
      EXPECT_EQ(run.status, 0) << "vz_demo . " << days << ", " << control << ": " << run.err;
      EXPECT_EQ(run.err, std::string(vz::kFinishedNormally) + "\n")
          << "vz_demo . " << days << ", " << control;
    }
  }
}
#endif
