// The run driver: the model file loop, the first file's grid and
// observations, the coverage checks and the end of a run, each on a small
// generated case run in-process.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "test_support.h"

namespace cw = vz::calmet_writer;
using vztest::cline;
using vztest::Outcome;
using vztest::run_program;
using vztest::ScratchDir;

namespace {

// An integer item of a console line: right-justified in 12 columns.
std::string i12(long v) {
  std::string s = std::to_string(v);
  return std::string(12 - s.size(), ' ') + s;
}

int32_t stamp(int day, int hour) { return 2008 * 100000 + day * 100 + hour; }

// Every hour from (day1, hour1) to (day2, hour2), 2008.
std::vector<int32_t> hours(int day1, int hour1, int day2, int hour2) {
  std::vector<int32_t> v;
  for (int32_t s = stamp(day1, hour1); s <= stamp(day2, hour2); s = cw::next_hour(s)) v.push_back(s);
  return v;
}

struct Model {
  std::string name;
  std::vector<int32_t> stamps;
  int nx = 4, ny = 4, nz = 1;
  float temperature = 290.0f;  // every cell, every hour: tells the files apart in the pairs file
  std::function<void(cw::Header&)> edit = nullptr;  // changes to the writer's header, when set
};

// A small run: the default writer grid (4 x 4 cells of 4 km, corner at
// -8 km, -8 km, origin 40 N 97 W), one station STA1 at the origin (grid
// position 3, 3), TARNE observations every hour of the period in UTC with
// time zone 0.
struct Case {
  std::string format = "TARNE";
  std::string begin = "2008 7 1 0", end = "2008 7 1 23";
  std::string stations = cline("Stations", "0");
  std::string pairs = "pairs.csv";
  std::string hourly = "hourly.csv", daily = "daily.csv", station = "station.csv";
  std::vector<Model> models = {{"m1.dat", hours(183, 0, 183, 23)}};
  std::string model_list;  // empty: the models' names, one a line
  bool list_models = true;
  int first_day = 183, last_day = 183;  // days with observations
  std::string ds472_stations = "AAAA" + std::string(51, ' ') + "N40.0000 W 97.0000\n";
  float xorgr = -8000.0f, yorgr = -8000.0f;

  std::string tarne_obs() const {
    std::string t = "999999\n4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\nREL_HUMIDITY %\n";
    for (int day = first_day; day <= last_day; ++day)
      for (int h = 0; h < 24; ++h)
        t += "2008 7 " + std::to_string(day - 182) + " " + std::to_string(h * 100) +
             " STA1 40.0 -97.0 10.0 3.0 0 270.0 0 15.0 0 50.0 0\n";
    return t;
  }

  std::string control() const {
    std::string c = cline("Run note", "Driver test") + cline("Hourly stats", hourly) +
                    cline("Daily summary", daily) + cline("Station stats", station) +
                    cline("Pairs file", pairs) + cline("Obs format", format);
    if (format == "TARNE") {
      c += cline("Obs file", "obs.txt");
    } else {
      c += cline("Station file", "stations.txt") + cline("DS472 files", "1") +
           cline("DS472 file", "reports.txt");
    }
    c += cline("Begin", begin) + cline("End", end) + cline("Time zone", "0") + stations;
    if (!model_list.empty()) return c + model_list;
    if (list_models)
      for (const Model& m : models) c += m.name + "\n";
    return c;
  }

  void write_model(const Model& m) const {
    cw::Header h;
    h.nx = m.nx;
    h.ny = m.ny;
    h.nz = m.nz;
    h.xorgr = xorgr;
    h.yorgr = yorgr;
    if (m.edit) m.edit(h);
    cw::Writer w;
    ASSERT_TRUE(w.open(m.name));
    w.header(h);
    for (int32_t s : m.stamps) {
      cw::Hour hr;
      hr.stamp = s;
      hr.t.assign(std::size_t(m.nx * m.ny * m.nz), m.temperature);
      w.hour(hr);
    }
    ASSERT_TRUE(w.close());
  }

  // Writes the inputs and, when asked, earlier reports that a failed run must
  // leave alone.
  void write(ScratchDir& d, bool earlier_reports = true) const {
    for (const Model& m : models) write_model(m);
    d.write("obs.txt", tarne_obs());
    d.write("stations.txt", ds472_stations);
    d.write("reports.txt", "");
    d.write("run.inp", control());
    if (earlier_reports)
      for (const std::string& r : outputs()) d.write(r, "earlier report\n");
  }

  std::vector<std::string> outputs() const {
    std::vector<std::string> v{hourly, daily, station};
    if (pairs != "None") v.push_back(pairs);
    return v;
  }
};

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The separating blank before the file name still fits on the first line;
// the 256-character name goes on the next.
const std::string kOpened = " Opened CALMET file:" + std::string(" ") + i12(20) + " \n";

// A failed run: the earlier reports as they were, and nothing new in the folder.
void expect_untouched(const ScratchDir& d, const Case& c, const std::vector<std::string>& before,
                      const std::string& label) {
  EXPECT_EQ(d.files(), before) << label << ": files added or removed";
  for (const std::string& r : c.outputs())
    EXPECT_EQ(d.read(r), "earlier report\n") << label << ": " << r;
}

// The lines of a data report after its headings.
std::vector<std::string> data_lines(const std::string& text, std::size_t headings) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    v.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  v.erase(v.begin(), v.begin() + std::min(headings, v.size()));
  return v;
}

}  // namespace

TEST(Driver, ModelFileThatCannotBeOpenedIsAReadFailure) {
  struct Row {
    const char* label;
    std::string list;       // the model file lines of the control file
    std::string diagnostic;  // must appear in the one-line diagnostic
  } rows[] = {
      {"first file absent", "absent.dat\n",
       "cannot open CALMET file: absent.dat: " + std::string(std::strerror(ENOENT))},
      {"later file absent", "m1.dat\nabsent.dat\n",
       "cannot open CALMET file: absent.dat: " + std::string(std::strerror(ENOENT))},
      {"a folder", "m1.dat\nadir\n",
       "cannot open CALMET file: adir: " + std::string(std::strerror(EISDIR))},
      {"empty line after the last file", "m1.dat\n\n", "CALMET file"},
      {"line of blanks", "m1.dat\n      \n", "CALMET file"},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_open");
    Case c;
    c.model_list = r.list;
    c.write(d);
    std::filesystem::create_directory("adir");
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 127) << r.label;
    EXPECT_NE(o.message.find(r.diagnostic), std::string::npos) << r.label << ": " << o.message;
    EXPECT_EQ(o.message.find('\n'), std::string::npos) << r.label;
    expect_untouched(d, c, before, r.label);
  }
}

TEST(Driver, NoStationKeptStopsAfterTheGrid) {
  struct Row {
    const char* label;
    std::string format, stations;
    std::string tail;     // the console must end with this
    const char* message;  // stop message
    std::string explanation;  // the stop's line for standard error
  } rows[] = {
      // Station library: the requested name is not in the station file.
      {"DS472 list", "DS472", cline("Stations", "1") + cline("Station", "BBBB"),
       " Station Scan found " + std::string(" ") + i12(0) + "  stations \n"
       " Error no valid stations on list or in region \n"
       " Check subregion definition or station list\n",
       "  445",
       "VUZAduda: no station of the observations is kept: check the station list of run.inp "
       "against the stations of the observation files and the grid of m1.dat"},
      // Station library: a sub-region far from the grid.
      {"DS472 sub-region", "DS472",
       cline("Stations", "-1") + cline("X range", "500 600") + cline("Y range", "500 600"),
       " Error no valid stations on list or in region \n"
       " Check subregion definition or station list\n",
       "  445",
       "VUZAduda: no station of the observations is kept: check the sub-region of run.inp "
       "against the stations of the observation files and the grid of m1.dat"},
      // The ASCII reader stops by itself when its scan finds no site, before
      // the driver's own check.
      {"TARNE list", "TARNE", cline("Stations", "1") + cline("Station", "NOSUCH"),
       " No OBS sites found, STOPPING\n", "",
       "VUZAduda: no station of the observation file obs.txt is usable: check the station list "
       "or sub-region of the control file against its station names (they match "
       "case-sensitively) and the period"},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_nosite");
    Case c;
    c.format = r.format;
    c.stations = r.stations;
    c.write(d);
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_EQ(o.message, r.message) << r.label;
    EXPECT_EQ(o.explanation, r.explanation) << r.label;
    ASSERT_GE(o.console.size(), r.tail.size()) << r.label;
    EXPECT_EQ(o.console.substr(o.console.size() - r.tail.size()), r.tail) << r.label << "\n"
                                                                           << o.console;
    const std::size_t grid = o.console.find(" Grid parameters for the input CALMET domain\n");
    EXPECT_NE(grid, std::string::npos) << r.label;
    EXPECT_LT(grid, o.console.size() - r.tail.size()) << r.label;
    EXPECT_EQ(count(o.console, kOpened), 1) << r.label;
    expect_untouched(d, c, before, r.label);
  }
}

TEST(Driver, PeriodNotCoveredListsEveryHourStamp) {
  // Two days, 07/01 0 to 07/02 23; the model hours leave out the first hour,
  // the last hour or both.
  struct Row {
    const char* label;
    std::vector<int32_t> stamps;
    const char* requested;
    int32_t stamp;
    const char* message;
    std::string explanation;  // the stop's line for standard error
  } rows[] = {
      {"files start one hour late", hours(183, 1, 184, 23),
       "Requested begin time (Local,YYYYJJJHH) ", 200818300, " 4478",
       "VUZAduda: no model file gives the period's first hour, 2008/07/01 00:00 local standard "
       "time (200818300); the model files give 47 of its 48 hours, from 2008/07/01 01:00 to "
       "2008/07/02 23:00: check the period and the CALMET files listed in run.inp"},
      {"files end one hour early", hours(183, 0, 184, 22),
       "Requested ending time (Local,YYYYJJJHH) ", 200818423, " 4479",
       "VUZAduda: no model file gives the period's last hour, 2008/07/02 23:00 local standard "
       "time (200818423); the model files give 47 of its 48 hours, from 2008/07/01 00:00 to "
       "2008/07/02 22:00: check the period and the CALMET files listed in run.inp"},
      {"both ends missing: the begin is reported", hours(183, 1, 184, 22),
       "Requested begin time (Local,YYYYJJJHH) ", 200818300, " 4478",
       "VUZAduda: no model file gives the period's first hour, 2008/07/01 00:00 local standard "
       "time (200818300); the model files give 46 of its 48 hours, from 2008/07/01 01:00 to "
       "2008/07/02 22:00: check the period and the CALMET files listed in run.inp"},
      {"no hour of the period", hours(185, 0, 185, 23),
       "Requested begin time (Local,YYYYJJJHH) ", 200818300, " 4478",
       "VUZAduda: no model file gives the period's first hour, 2008/07/01 00:00 local standard "
       "time (200818300); the model files give none of its 48 hours: check the period and the "
       "CALMET files listed in run.inp"},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_cover");
    Case c;
    c.end = "2008 7 2 23";
    c.last_day = 184;
    c.models = {{"m1.dat", r.stamps}};
    c.write(d);
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_EQ(o.message, r.message) << r.label;
    EXPECT_EQ(o.explanation, r.explanation) << r.label;

    std::string listing = " CALMET input files does not cover requested time period \n " +
                          std::string(r.requested) + " " + i12(r.stamp) + "\n" +
                          " Time in CALMET files (Local) \n";
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 24; ++j) {
        const int32_t s = stamp(182 + i, j - 1);
        const bool present = std::find(r.stamps.begin(), r.stamps.end(), s) != r.stamps.end();
        listing += " " + i12(i) + " " + i12(j) + " " + i12(present ? s : -999) + "\n";
      }
    ASSERT_GE(o.console.size(), listing.size()) << r.label;
    EXPECT_EQ(o.console.substr(o.console.size() - listing.size()), listing) << r.label;
    expect_untouched(d, c, before, r.label);
  }
}

TEST(Driver, ControlFileWithoutModelFiles) {
  ScratchDir d("drv_nomodel");
  Case c;
  c.list_models = false;
  c.write(d);
  const std::vector<std::string> before = d.files();
  Outcome o = run_program({"run.inp"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.message, " 4478");
  EXPECT_EQ(o.explanation,
            "VUZAduda: no CALMET file is listed after the station lines of the control file "
            "run.inp (it ends at line 11); list the model files there");
  // The last console line says that no model file was listed; nothing of the
  // observations was read.
  const std::string last = o.console.substr(o.console.rfind('\n', o.console.size() - 2) + 1);
  EXPECT_NE(last.find("No CALMET file is listed"), std::string::npos) << last;
  EXPECT_EQ(o.console.find("Opened CALMET file:"), std::string::npos);
  EXPECT_EQ(o.console.find("OBS"), std::string::npos);
  expect_untouched(d, c, before, "no model file");
}

TEST(Driver, OutputNamingAModelFileIsRefused) {
  struct Row {
    const char* label;
    std::string Case::*field;
    std::string name;
  } rows[] = {
      {"hourly report", &Case::hourly, "m1.dat"},
      {"daily summary, other spelling", &Case::daily, "./m1.dat"},
      {"station report", &Case::station, "m1.dat"},
      {"pairs file", &Case::pairs, "m1.dat"},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_outmodel");
    Case c;
    c.*r.field = r.name;
    c.write(d, false);
    const std::string model = d.read("m1.dat");
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_NE(o.message.find("m1.dat"), std::string::npos) << r.label << ": " << o.message;
    EXPECT_EQ(d.read("m1.dat"), model) << r.label;
    EXPECT_EQ(d.files(), before) << r.label;
    EXPECT_EQ(o.console.find("Grid parameters"), std::string::npos) << r.label;
  }
}

TEST(Driver, ModelFilesThatCompleteTheRun) {
  struct Row {
    const char* label;
    std::string end;
    int last_day;
    std::vector<Model> models;
    int opened;                       // "Opened CALMET file:" lines
    int found;                        // "Found CALMET day/hour:" lines (hours sampled)
    std::vector<std::string> hours;   // " mo/dy,hr" of the hourly report lines, in order
    std::vector<std::string> t_prd;   // predicted temperature column of the pairs file
  };
  auto day_hours = [](const std::string& date, int from, int to) {
    std::vector<std::string> v;
    for (int h = from; h <= to; ++h) v.push_back(" " + date + "," + (h < 10 ? "0" : "") + std::to_string(h));
    return v;
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto repeat = [](const std::string& s, int n) { return std::vector<std::string>(std::size_t(n), s); };
  const std::vector<Row> rows = {
      {"one file for the whole period", "2008 7 1 23", 183,
       {{"m1.dat", hours(183, 0, 183, 23)}}, 1, 24, day_hours("07/01", 0, 23), repeat("    290.00", 24)},
      // The second file starts at the first file's last hour and replaces it.
      {"second file starts where the first ends", "2008 7 1 23", 183,
       {{"m1.dat", hours(183, 0, 183, 12), 4, 4, 1, 280.0f},
        {"m2.dat", hours(183, 12, 183, 23), 4, 4, 1, 290.0f}},
       2, 25, day_hours("07/01", 0, 23), join(repeat("    280.00", 12), repeat("    290.00", 12))},
      {"third file only after the period", "2008 7 1 23", 183,
       {{"m1.dat", hours(183, 0, 183, 11), 4, 4, 1, 280.0f},
        {"m2.dat", hours(183, 12, 183, 23), 4, 4, 1, 290.0f},
        {"m3.dat", hours(184, 0, 184, 5), 4, 4, 1, 300.0f}},
       3, 24, day_hours("07/01", 0, 23), join(repeat("    280.00", 12), repeat("    290.00", 12))},
      {"a day missing in the middle", "2008 7 3 23", 185,
       {{"m1.dat", hours(183, 0, 183, 23)}, {"m3.dat", hours(185, 0, 185, 23)}}, 2, 48,
       join(day_hours("07/01", 0, 23), day_hours("07/03", 0, 23)), repeat("    290.00", 48)},
      // The model fields come with the second file, the first to hold an hour.
      {"a first file without hours", "2008 7 1 23", 183,
       {{"m0.dat", {}}, {"m1.dat", hours(183, 0, 183, 23)}}, 2, 24, day_hours("07/01", 0, 23),
       repeat("    290.00", 24)},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_ok");
    Case c;
    c.end = r.end;
    c.last_day = r.last_day;
    c.models = r.models;
    c.write(d);
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 0) << r.label << ": " << o.message;
    EXPECT_EQ(o.message, "VUZADUDA finished normally") << r.label;
    EXPECT_EQ(count(o.console, kOpened), r.opened) << r.label;
    // The grid and the observations are read once, with the first file.
    EXPECT_EQ(count(o.console, " Grid parameters for the input CALMET domain\n"), 1) << r.label;
    EXPECT_EQ(count(o.console, " Station Scan found "), 1) << r.label;
    EXPECT_EQ(count(o.console, " Found CALMET day/hour:"), r.found) << r.label;

    std::vector<std::string> hourly = data_lines(d.read("hourly.csv"), 4);
    ASSERT_EQ(hourly.size(), r.hours.size()) << r.label;
    for (std::size_t k = 0; k < hourly.size(); ++k) EXPECT_EQ(hourly[k].substr(0, 9), r.hours[k]) << r.label;
    std::vector<std::string> pairs = data_lines(d.read("pairs.csv"), 2);
    ASSERT_EQ(pairs.size(), r.t_prd.size()) << r.label;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      EXPECT_EQ(pairs[k].substr(0, 9), r.hours[k]) << r.label;
      EXPECT_EQ(pairs[k].substr(103, 10), r.t_prd[k]) << r.label << " " << pairs[k];
    }
    // A complete run replaces the earlier reports and leaves nothing else behind.
    for (const std::string& f : c.outputs()) EXPECT_NE(d.read(f), "earlier report\n") << r.label << f;
    std::vector<std::string> expected{"daily.csv", "hourly.csv", "obs.txt", "pairs.csv",
                                      "reports.txt", "run.inp", "station.csv", "stations.txt"};
    for (const Model& m : r.models) expected.push_back(m.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(d.files(), expected) << r.label;
  }
}

TEST(Driver, LaterModelFileWithOtherGridSizesIsRefused) {
  struct Row {
    const char* label;
    int nx, ny, nz;
  } rows[] = {{"nx", 5, 4, 1}, {"ny", 4, 5, 1}, {"nz", 4, 4, 2}};
  for (const Row& r : rows) {
    ScratchDir d("drv_grid");
    Case c;
    c.models = {{"m1.dat", hours(183, 0, 183, 11)}, {"m2.dat", hours(183, 12, 183, 23), r.nx, r.ny, r.nz}};
    c.write(d);
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_NE(o.message.find("m2.dat"), std::string::npos) << r.label << ": " << o.message;
    EXPECT_EQ(count(o.console, kOpened), 2) << r.label;
    // Nothing of the second file was sampled.
    EXPECT_EQ(count(o.console, " Found CALMET day/hour:"), 12) << r.label;
    expect_untouched(d, c, before, r.label);
  }
}

TEST(Driver, LaterModelFileOnAnotherGridIsRefusedNamingBothFilesAndTheField) {
  using Edit = std::function<void(cw::Header&)>;
  const Edit utm = [](cw::Header& h) {
    // Zone 14 around the station at 40 N, 97 W (about 671 km east, 4429 km north).
    h.pmapm = "UTM";
    h.iutmznm = 14;
    h.dgrid = 40000.0f;
    h.xorgr = 600000.0f;
    h.yorgr = 4350000.0f;
  };
  struct Row {
    Edit first, second;
    const char* says;  // the end of the refusal
  } rows[] = {
      {nullptr, [](cw::Header& h) { h.dgrid = 3000.0f; },
       "grid spacing (DGRID) is 3000 m, the first file's 4000 m"},
      {nullptr, [](cw::Header& h) { h.xorgr = -7000.0f; },
       "x origin (XORIGR) is -7000 m, the first file's -8000 m"},
      {nullptr, [](cw::Header& h) { h.yorgr = -8000.5f; },
       "y origin (YORIGR) is -8000.5 m, the first file's -8000 m"},
      {nullptr, [](cw::Header& h) { h.clat = 41.0f; },
       "latitude of the projection origin (RNLAT0) is 41 degrees, the first file's 40 degrees"},
      {nullptr, [](cw::Header& h) { h.clon = -96.5f; },
       "longitude of the projection origin (RELON0) is -96.5 degrees, the first file's -97 "
       "degrees"},
      {nullptr, [](cw::Header& h) { h.tlat1 = 30.0f; },
       "first true latitude (XLAT1) is 30 degrees, the first file's 33 degrees"},
      {nullptr, [](cw::Header& h) { h.tlat2 = 60.0f; },
       "second true latitude (XLAT2) is 60 degrees, the first file's 45 degrees"},
      {nullptr, utm, "map projection (PMAP) is UTM, the first file's Lambert conformal"},
      {utm, [&](cw::Header& h) { utm(h); h.iutmznm = 15; },
       "UTM zone (IUTMZN) is 15, the first file's 14"},
      {utm, [&](cw::Header& h) { utm(h); h.utmhem = {'S', ' ', ' ', ' '}; },
       "UTM hemisphere (UTMHEM) is S, the first file's N"},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_other_grid");
    Case c;
    c.models = {{"m1.dat", hours(183, 0, 183, 11)}, {"m2.dat", hours(183, 12, 183, 23)}};
    c.models[0].edit = r.first;
    c.models[1].edit = r.second;
    c.write(d);
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 1) << r.says;
    EXPECT_EQ(o.message, std::string("CALMET file m2.dat places stations on another grid than "
                                     "the first model file m1.dat: its ") + r.says);
    EXPECT_EQ(count(o.console, " Found CALMET day/hour:"), 12) << r.says;
    expect_untouched(d, c, before, r.says);
  }
  // The same grid written twice is taken; a UTM grid alike in both files too.
  for (const Edit& e : {Edit(), utm}) {
    ScratchDir d("drv_same_grid");
    Case c;
    c.models = {{"m1.dat", hours(183, 0, 183, 11)}, {"m2.dat", hours(183, 12, 183, 23)}};
    c.models[0].edit = c.models[1].edit = e;
    c.write(d);
    Outcome o = run_program({"run.inp"});
    EXPECT_EQ(o.status, 0) << o.message;
    EXPECT_EQ(count(o.console, " Found CALMET day/hour:"), 24);
  }
}

TEST(Driver, WholeDomainTakesTheGridCornersAsItsRange) {
  // 5 x 4 cells of 4 km with the south-west corner at (-16 km, -8 km): the
  // north-east corner as printed is (-16 + 4 * 4, -8 + 3 * 4) = (0, 4).
  ScratchDir d("drv_whole");
  Case c;
  c.xorgr = -16000.0f;
  c.models = {{"m1.dat", hours(183, 0, 183, 23), 5, 4, 1}};
  c.write(d);
  Outcome o = run_program({"run.inp"});
  EXPECT_EQ(o.status, 0) << o.message;
  const std::string ranges =
      " X coordinate range:   -16.00000        0.000000    \n"
      " Y coordinate range:   -8.000000        4.000000    \n";
  const std::size_t at = o.console.find(ranges);
  ASSERT_NE(at, std::string::npos) << o.console;
  // After the first file's grid and index box, before the observations.
  EXPECT_LT(o.console.find(kOpened), at);
  EXPECT_LT(o.console.find(" J-index range: "), at);
  EXPECT_GT(o.console.find(" Station Scan found "), at);
  EXPECT_EQ(count(o.console, " X coordinate range:"), 1);
}

TEST(Driver, RunEndedByASignalLeavesNoTemporaryFiles) {
  // The program itself, its console into a pipe that nobody reads (as with
  // "| head" once head has gone): the first console write ends the run by
  // SIGPIPE after the reports were begun. The earlier reports stay as they
  // were and no temporary file is left beside them.
  ScratchDir d("drv_signal");
  Case c;
  c.write(d);
  const std::vector<std::string> before = d.files();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int p[2];
    if (pipe(p) != 0) _exit(100);
    close(p[0]);
    dup2(p[1], 1);
    std::signal(SIGPIPE, SIG_DFL);
    execl(VZ_EXE, "VUZAduda", "run.inp", static_cast<char*>(nullptr));
    _exit(101);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  expect_untouched(d, c, before, "ended by SIGPIPE");
}

// The model file's surface stations, in km or in m, make STA1 (at the
// origin) an input station or an independent one in the tidy outputs alone.
TEST(Driver, ListedSurfaceStationsGiveRolesInKmOrInMetres) {
  struct Listing {
    const char* what;
    std::vector<float> x, y;
    const char* note;
    const char* role;
  } listings[] = {
      {"km, one beside STA1", {0.5f, -5.0f}, {0.5f, -5.0f},
       "VUZAduda: the model file lists 2 surface stations (positions in km): 1 of the stations "
       "are input stations, 0 independent\n",
       "input"},
      {"m, one beside STA1", {-5000.0f, 500.0f}, {-5000.0f, 500.0f},
       "VUZAduda: the model file lists 2 surface stations (positions in m): 1 of the stations "
       "are input stations, 0 independent\n",
       "input"},
      {"km, none beside STA1", {-5.0f}, {5.0f},
       "VUZAduda: the model file lists 1 surface stations (positions in km): 0 of the stations "
       "are input stations, 1 independent\n",
       "independent"},
      {"inside in neither", {90000.0f}, {90000.0f},
       "VUZAduda: the model file lists 1 surface stations, inside the grid neither in km nor in "
       "m: no station is an input or independent one\n",
       ""},
  };
  for (const Listing& l : listings) {
    ScratchDir d("drv_roles");
    Case c;
    c.models[0].edit = [&](cw::Header& h) {
      h.nssta = int32_t(l.x.size());
      h.xssta = l.x;
      h.yssta = l.y;
    };
    c.write(d);
    const Outcome plain = run_program({"run.inp"});
    ASSERT_EQ(plain.status, 0) << plain.message;
    // Without a tidy output, no line: standard error has only the time-zone warning.
    EXPECT_EQ(plain.warnings.find("surface station"), std::string::npos) << l.what;
    const Outcome o = run_program({"run.inp", "--pairs-csv", "matched.csv", "--csv", "s.csv"});
    ASSERT_EQ(o.status, 0) << o.message;
    EXPECT_EQ(o.console, plain.console) << l.what;
    EXPECT_EQ(o.warnings, plain.warnings + l.note) << l.what;
    const std::vector<std::string> lines = vztest::lines_of(d.read("matched.csv"));
    ASSERT_EQ(lines.size(), 25u) << l.what;
    EXPECT_EQ(lines[1].substr(0, lines[1].find(",40")),
              std::string("2008-07-01T00:00+00:00,2008-07-01 00:00:00,STA1,") + l.role)
        << l.what;
    const std::string stats = d.read("s.csv");
    const bool roles = l.role[0] != '\0';
    EXPECT_EQ(stats.find("\nperiod-input,,input,") != std::string::npos, roles) << l.what;
    EXPECT_EQ(stats.find("\nperiod-independent,,independent,") != std::string::npos, roles)
        << l.what;
  }
}

TEST(Driver, OptionOutputsAreWrittenWithTheReportsAndChangeNothingElse) {
  // The same run with and without --csv, --pairs-csv and --html: the
  // reports, the console and the end are the same; the three files come
  // with them and nothing else is left behind.
  ScratchDir plain_dir("drv_plain");
  Case c;
  c.write(plain_dir);
  const Outcome plain = run_program({"run.inp"});
  ASSERT_EQ(plain.status, 0) << plain.message;
  std::vector<std::string> reports;
  for (const std::string& r : c.outputs()) reports.push_back(plain_dir.read(r));

  ScratchDir d("drv_options");
  c.write(d);
  const Outcome o =
      run_program({"--csv", "stats.csv", "run.inp", "--pairs-csv=matched.csv", "--html", "page.html"});
  ASSERT_EQ(o.status, 0) << o.message;
  EXPECT_EQ(o.console, plain.console);
  EXPECT_EQ(o.message, plain.message);
  // Standard error adds the one line on the model's input stations.
  EXPECT_EQ(o.warnings, plain.warnings + "VUZAduda: the model file lists no surface station: no "
                                         "station is an input or independent one\n");
  for (std::size_t k = 0; k < reports.size(); ++k)
    EXPECT_EQ(d.read(c.outputs()[k]), reports[k]) << c.outputs()[k];
  // One station, 24 hours with model values: 24 hours, 1 day, 1 station-day,
  // the period and 1 station over it, five variables and the wind vector
  // each, after the header.
  EXPECT_EQ(vztest::lines_of(d.read("stats.csv")).size(), 1u + 6u * (24 + 1 + 1 + 1 + 1));
  EXPECT_EQ(vztest::lines_of(d.read("matched.csv")).size(), 1u + 24u);
  EXPECT_EQ(d.read("page.html").rfind("<!DOCTYPE html>", 0), 0u);
  std::vector<std::string> expected{"daily.csv",  "hourly.csv", "m1.dat",      "matched.csv",
                                    "obs.txt",    "page.html",  "pairs.csv",   "reports.txt",
                                    "run.inp",    "station.csv", "stations.txt", "stats.csv"};
  EXPECT_EQ(d.files(), expected);
}

TEST(Driver, OptionOutputThatNamesAnotherFileIsRefused) {
  struct Row {
    const char* label;
    std::vector<std::string> args;
    const char* named;  // the file the refusal names
  } rows[] = {
      {"the control file", {"run.inp", "--csv", "run.inp"}, "control file"},
      {"a report", {"run.inp", "--html", "./hourly.csv"}, "hourly stats file"},
      {"the pairs file", {"run.inp", "--pairs-csv", "pairs.csv"}, "obs/model vector file"},
      {"the observations", {"run.inp", "--csv", "obs.txt"}, "ASCII observation file"},
      {"another option's file", {"run.inp", "--csv", "x.csv", "--html", "x.csv"},
       "statistics CSV file (--csv)"},
      // The model files come later in the control file: checked as they are opened.
      {"a model file", {"run.inp", "--pairs-csv", "m1.dat"}, "pairs CSV file (--pairs-csv)"},
  };
  for (const Row& r : rows) {
    ScratchDir d("drv_optdistinct");
    Case c;
    c.write(d);
    const std::string model = d.read("m1.dat");
    const std::vector<std::string> before = d.files();
    const Outcome o = run_program(r.args);
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_NE(o.message.find(r.named), std::string::npos) << r.label << ": " << o.message;
    EXPECT_NE(o.message.find("refusing to overwrite it"), std::string::npos) << o.message;
    expect_untouched(d, c, before, r.label);
    EXPECT_EQ(d.read("run.inp"), c.control()) << r.label;
    EXPECT_EQ(d.read("obs.txt"), c.tarne_obs()) << r.label;
    EXPECT_EQ(d.read("m1.dat"), model) << r.label;
  }
}

TEST(Driver, FailedRunWritesNoneOfTheOptionOutputs) {
  // The model file misses the last hour of the period: stop 4479.
  ScratchDir d("drv_optfail");
  Case c;
  c.models = {{"m1.dat", hours(183, 0, 183, 22)}};
  c.write(d);
  d.write("stats.csv", "earlier\n");
  const std::vector<std::string> before = d.files();
  const Outcome o = run_program({"run.inp", "--csv", "stats.csv", "--html", "page.html"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.message, " 4479");
  EXPECT_EQ(d.files(), before);
  EXPECT_EQ(d.read("stats.csv"), "earlier\n");
}

// ---- how a run ends: all reports or none, the console, signals, limits -------

namespace {

// One DS472 report of station AAAA (at the grid's centre): 2008-07-01 12 UTC,
// 77 F, dew point 60 F, wind from 270 degrees at 10 knots.
std::string ds472_record() {
  std::string r = "2008070112AAAA";
  r.resize(35, ' ');
  r += " 77 60";
  r.resize(56, ' ');
  r += "270 10";
  r.resize(150, ' ');
  return r + "\n";
}

// Earlier reports for the case's regular report files only: a device named
// as a report is neither written nor read here.
void write_earlier_reports(const ScratchDir& d, const Case& c) {
  for (const std::string& r : c.outputs())
    if (r.rfind("/dev/", 0) != 0) d.write(r, "earlier report\n");
}

void expect_earlier_reports(const ScratchDir& d, const Case& c, const std::string& label) {
  for (const std::string& r : c.outputs())
    if (r.rfind("/dev/", 0) != 0) {
      EXPECT_EQ(d.read(r), "earlier report\n") << label << ": " << r;
    }
}

// The last line a run wrote to standard error: its end (warnings may come before).
std::string last_line(const std::string& err) {
  const std::vector<std::string> lines = vztest::lines_of(err);
  return lines.empty() ? std::string() : lines.back();
}

// A DS472 case whose report file is a pipe without a writer yet: the run
// waits in opening it when it reads the reports, with its temporary report
// files created.
void write_waiting_case(ScratchDir& d, Case& c) {
  c.format = "DS472";
  c.write(d);
  std::filesystem::remove("reports.txt");
  ASSERT_EQ(::mkfifo("reports.txt", 0600), 0);
}

}  // namespace

TEST(Driver, ReportsAreReplacedAllOrNone) {
  // Any report that cannot be completed leaves every report as it was, also
  // the ones before it in the order they are written; the files of the
  // command-line options go with them (the fifth: --html on the full device).
  const char* const kFull = "/dev/full";
  for (int failing = 0; failing < 5; ++failing) {
    ScratchDir d("drv_all");
    Case c;
    std::string* names[] = {&c.hourly, &c.daily, &c.station, &c.pairs};
    if (failing < 4) *names[failing] = kFull;
    c.write(d, false);
    write_earlier_reports(d, c);
    d.write("stats.csv", "earlier report\n");
    const std::vector<std::string> before = d.files();
    Outcome o = run_program({"run.inp", "--csv", "stats.csv", "--html",
                             failing < 4 ? "page.html" : kFull});
    EXPECT_EQ(o.status, 127) << failing;
    EXPECT_EQ(o.message,
              "VUZAduda: cannot write output file: /dev/full: " + std::string(strerror(ENOSPC)))
        << failing;
    EXPECT_EQ(d.read("stats.csv"), "earlier report\n") << failing;
    EXPECT_EQ(d.files(), before) << failing;
    expect_earlier_reports(d, c, "report " + std::to_string(failing) + " on /dev/full");
  }
}

TEST(Driver, ConsoleThatCannotBeWrittenFailsTheRun) {
  // In the program: standard output on a full device.
  {
    ScratchDir d("drv_con_full");
    Case c;
    c.write(d);
    const std::vector<std::string> before = d.files();
    vztest::ChildSetup run;
    run.args = {"run.inp"};
    run.out = "/dev/full";
    vztest::ChildEnd e = vztest::run_child(run);
    EXPECT_EQ(e.status, 127) << "signal " << e.signal;
    EXPECT_EQ(last_line(e.err), "VUZAduda: cannot write the console log: standard output");
    EXPECT_EQ(d.files(), before);
    expect_untouched(d, c, before, "console on /dev/full");
  }
  // In-process: a console that takes some of the log and then fails, as an
  // I/O error in the middle does.
  for (std::size_t room : {std::size_t{0}, std::size_t{300}, std::size_t{2000}}) {
    ScratchDir d("drv_con_cut");
    Case c;
    c.write(d);
    const std::vector<std::string> before = d.files();
    vztest::FullDevice device(room);
    std::ostream console(&device);
    const char* argv[] = {"VUZAduda", "run.inp"};
    std::ostringstream errors;
    vztest::Stopped s =
        vztest::capture_failure([&] { vz::run_vuzaduda(console, errors, 2, argv); });
    EXPECT_TRUE(s.stopped) << room;
    EXPECT_EQ(s.status, 127) << room;
    EXPECT_EQ(s.message, "VUZAduda: cannot write the console log: standard output") << room;
    EXPECT_EQ(device.taken.size(), room);
    EXPECT_EQ(d.files(), before) << room;
    expect_untouched(d, c, before, "console cut after " + std::to_string(room));
  }
}

TEST(Driver, EveryEndingSignalRemovesTheTemporaryFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
                  SIGPROF}) {
    ScratchDir d("drv_sig");
    Case c;
    write_waiting_case(d, c);
    const std::vector<std::string> before = d.files();
    vztest::ChildSetup run;
    run.args = {"run.inp"};
    const pid_t pid = vztest::start_program(run);
    ASSERT_TRUE(vztest::wait_until([&] { return vztest::count_temporaries(d.files()) == 4; }, 30))
        << strsignal(sig);
    ::kill(pid, sig);
    vztest::ChildEnd e = vztest::finish_program(pid, run, 30);
    EXPECT_EQ(e.signal, sig) << strsignal(sig) << ": exit status " << e.status;
    EXPECT_EQ(d.files(), before) << strsignal(sig);
    expect_untouched(d, c, before, strsignal(sig));
  }
}

TEST(Driver, SignalsIgnoredAtStartStayIgnoredAndADs472PipeIsRead) {
  // As under nohup: a hang-up, and an interrupt ignored by the caller, do not
  // end the run; its DS472 report file is a pipe, written only afterwards.
  ScratchDir d("drv_nohup");
  Case c;
  write_waiting_case(d, c);
  vztest::ChildSetup run;
  run.args = {"run.inp"};
  run.ignored = {SIGHUP, SIGINT};
  const pid_t pid = vztest::start_program(run);
  ASSERT_TRUE(vztest::wait_until([&] { return vztest::count_temporaries(d.files()) == 4; }, 30));
  ::kill(pid, SIGHUP);
  ::kill(pid, SIGINT);
  {
    std::ofstream pipe("reports.txt", std::ios::binary);
    pipe << ds472_record();
  }
  vztest::ChildEnd e = vztest::finish_program(pid, run, 30);
  EXPECT_EQ(e.signal, 0) << strsignal(e.signal);
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(last_line(e.err), "VUZADUDA finished normally");
  std::vector<std::string> pairs = data_lines(d.read("pairs.csv"), 2);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].substr(0, 25), " 07/01,12,AAAA           ");
  EXPECT_EQ(vztest::count_temporaries(d.files()), 0);
}

TEST(Driver, ManyDs472FilesWithFewFilesOpen) {
  // 1,100 report files under a limit of 64 open files: each is checked while
  // the control file is read, but opened only when it is read. A missing one
  // is still refused while the control file is read, with the open's message.
  constexpr int kFiles = 1100;
  const auto report_name = [](int k) {
    std::string n = std::to_string(k);
    return "r" + std::string(4 - n.size(), '0') + n + ".txt";
  };
  struct Row {
    const char* label;
    int missing;  // the file not written, -1 none
  } rows[] = {{"every file there", -1}, {"one missing", 700}};
  for (const Row& r : rows) {
    ScratchDir d("drv_many472");
    Case c;
    c.format = "DS472";
    c.write(d);
    std::string list = cline("DS472 files", std::to_string(kFiles));
    for (int k = 0; k < kFiles; ++k) {
      list += cline("DS472 file", report_name(k));
      if (k == r.missing) continue;
      std::string record = ds472_record();
      const std::string hour = std::to_string(100 + k % 24).substr(1);
      record.replace(8, 2, hour);
      d.write(report_name(k), record);
    }
    std::string ctl = c.control();
    const std::string one = cline("DS472 files", "1") + cline("DS472 file", "reports.txt");
    ctl.replace(ctl.find(one), one.size(), list);
    d.write("run.inp", ctl);
    const std::vector<std::string> before = d.files();
    const vztest::Stopped s = vztest::capture_failure_with_limit(RLIMIT_NOFILE, 64, [] {
      std::ostringstream console, errors;
      const char* argv[] = {"VUZAduda", "run.inp"};
      vz::run_vuzaduda(console, errors, 2, argv);
    });
    if (r.missing < 0) {
      EXPECT_FALSE(s.stopped) << r.label << ": " << s.message;
      // Every hour of the day, from the files in turn.
      const std::vector<std::string> pairs = data_lines(d.read("pairs.csv"), 2);
      ASSERT_EQ(pairs.size(), 24u) << r.label;
      EXPECT_EQ(pairs[0].substr(0, 25), " 07/01,00,AAAA           ");
      EXPECT_EQ(pairs[23].substr(0, 25), " 07/01,23,AAAA           ");
    } else {
      EXPECT_TRUE(s.stopped) << r.label;
      EXPECT_EQ(s.status, 127) << r.label;
      EXPECT_EQ(s.message, "VUZAduda: cannot open input file: " + report_name(r.missing) + ": " +
                               std::string(strerror(ENOENT)))
          << r.label;
      EXPECT_EQ(d.files(), before) << r.label;
    }
  }
}

TEST(Driver, ManyRowFilesWithFewFilesOpen) {
  // 200 CSV files (as ISD-Lite gives one per station) under a limit of 64
  // open files: each is opened when the reading gets to it.
  constexpr int kFiles = 200;
  ScratchDir d("drv_many_rows");
  Case c;
  c.write(d);
  std::string list = cline("CSV files", std::to_string(kFiles));
  for (int k = 0; k < kFiles; ++k) {
    const std::string name = "t" + std::to_string(1000 + k) + ".csv";
    list += cline("CSV file", name);
    const std::string hour = std::to_string(100 + k % 24).substr(1);
    d.write(name,
            "station,time,latitude,longitude,wind_speed[m/s],wind_direction[deg],temperature[C],"
            "relative_humidity[%]\n"
            "STA1,2008-07-01T" + hour + ":00Z,40.0,-97.0,3,270,15,50\n");
  }
  std::string ctl = c.control();
  ctl.replace(ctl.find(cline("Obs format", "TARNE")), cline("Obs format", "TARNE").size(),
              cline("Obs format", "CSV"));
  const std::string one = cline("Obs file", "obs.txt");
  ctl.replace(ctl.find(one), one.size(), list);
  d.write("run.inp", ctl);
  const vztest::Stopped s = vztest::capture_failure_with_limit(RLIMIT_NOFILE, 64, [] {
    std::ostringstream console, errors;
    const char* argv[] = {"VUZAduda", "run.inp"};
    vz::run_vuzaduda(console, errors, 2, argv);
  });
  EXPECT_FALSE(s.stopped) << s.message;
  // Every hour of the day, from the files in turn.
  EXPECT_EQ(data_lines(d.read("pairs.csv"), 2).size(), 24u);
}

TEST(Driver, FileSizeLimitIsAWriteFailure) {
  // Under "ulimit -f" a report that would pass the limit fails the run with a
  // message, instead of SIGXFSZ ending it silently with its files left.
  ScratchDir d("drv_fsize");
  Case c;
  c.write(d);
  const std::vector<std::string> before = d.files();
  vztest::ChildSetup run;
  run.args = {"run.inp"};
  run.file_size_limit = 2048;
  vztest::ChildEnd e = vztest::run_child(run);
  EXPECT_EQ(e.signal, 0) << strsignal(e.signal);
  EXPECT_EQ(e.status, 127);
  EXPECT_EQ(last_line(e.err),
            "VUZAduda: cannot write output file beyond the file size limit (ulimit -f): "
            "hourly.csv: " + std::string(strerror(EFBIG)));
  EXPECT_EQ(d.files(), before);
  expect_untouched(d, c, before, "file size limit");
}

TEST(Driver, TidyOutputsMadeSideBySideFailInTheirWritingOrder) {
  // The three tidy outputs are made side by side; the one whose failure is
  // raised is the first of them in the order statistics CSV, pairs CSV, page
  // that fails, whichever failed first in time, and nothing is left behind.
  // Here the pairs CSV is small enough to pass the limit, the others not.
  ScratchDir d("drv_tidy_fail");
  Case c;
  c.write(d);
  const Outcome o =
      run_program({"run.inp", "--csv", "stats.csv", "--pairs-csv", "matched.csv", "--html",
                   "page.html"});
  ASSERT_EQ(o.status, 0) << o.message;
  std::size_t reports = 0;
  for (const std::string& name : c.outputs()) reports = std::max(reports, d.read(name).size());
  const std::size_t stats = d.read("stats.csv").size(), pairs = d.read("matched.csv").size();
  const std::size_t page = d.read("page.html").size();
  // A limit the reports and the pairs CSV pass, the statistics CSV and the page not.
  const std::size_t limit = std::max(reports, pairs) + 1;
  ASSERT_LT(limit, std::min(stats, page));
  const std::vector<std::string> before = d.files();
  struct Row {
    std::vector<std::string> args;
    const char* named;
  } rows[] = {
      {{"--csv", "stats.csv", "--pairs-csv", "matched.csv", "--html", "page.html"}, "stats.csv"},
      {{"--html", "page.html", "--pairs-csv", "matched.csv"}, "page.html"},
      {{"--html", "page.html", "--csv", "stats.csv"}, "stats.csv"},
  };
  for (const Row& r : rows) {
    for (int round = 0; round < 3; ++round) {
      vztest::ChildSetup run;
      run.args = {"run.inp"};
      run.args.insert(run.args.end(), r.args.begin(), r.args.end());
      run.file_size_limit = long(limit);
      const vztest::ChildEnd e = vztest::run_child(run);
      EXPECT_EQ(e.signal, 0) << strsignal(e.signal);
      EXPECT_EQ(e.status, 127);
      EXPECT_EQ(last_line(e.err),
                "VUZAduda: cannot write output file beyond the file size limit (ulimit -f): " +
                    std::string(r.named) + ": " + std::string(strerror(EFBIG)));
      EXPECT_EQ(d.files(), before);
    }
  }
}

TEST(Driver, EndlessInputIsRefused) {
  // A file that never ends a line is refused at its first line, not read for ever.
  struct Row {
    const char* label;
    bool as_control_file;
  } rows[] = {{"control file", true}, {"DS472 report file", false}};
  for (const Row& r : rows) {
    ScratchDir d("drv_zero");
    Case c;
    c.format = "DS472";
    c.write(d);
    std::string ctl = c.control();
    ctl.replace(ctl.find("reports.txt"), 11, "/dev/zero");
    d.write("run.inp", ctl);
    const std::vector<std::string> before = d.files();
    vztest::ChildSetup run;
    run.args = {r.as_control_file ? "/dev/zero" : "run.inp"};
    vztest::ChildEnd e = vztest::run_child(run, 30);
    EXPECT_FALSE(e.hung) << r.label;
    EXPECT_EQ(e.status, 127) << r.label;
    EXPECT_EQ(last_line(e.err),
              "VUZAduda: cannot read line 1 (longer than 1048576 characters): /dev/zero")
        << r.label;
    EXPECT_EQ(d.files(), before) << r.label;
    expect_untouched(d, c, before, r.label);
  }
}

TEST(Driver, GridTheHoursDoNotHoldIsRefusedBeforeTheModelFields) {
  // A small file whose header declares 11585 x 11585 cells: refused at its
  // first hour, before fields of 2 GB are created for it. Run with an
  // address-space limit of 1 GB more than the test uses, so that taking the
  // memory first could not go unnoticed.
  ScratchDir d("drv_grid");
  Case c;
  c.write(d);
  cw::Options opt;
  opt.edit = [](cw::Record& r) {
    if (r.name != "GRID") return;
    cw::set_i32(r, 28, 11585);
    cw::set_i32(r, 32, 11585);
  };
  cw::Writer w(opt);
  ASSERT_TRUE(w.open("m1.dat"));
  cw::Header h;
  h.nz = 1;
  w.header(h);
  for (int32_t s : c.models[0].stamps) {
    cw::Hour hr;
    hr.stamp = s;
    w.hour(hr);
  }
  ASSERT_TRUE(w.close());
  const std::vector<std::string> before = d.files();
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  const rlim_t in_use = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
  auto s = vztest::capture_failure_with_limit(RLIMIT_AS, in_use + (rlim_t(1) << 30), [] {
    std::ostringstream console, errors;
    const char* argv[] = {"VUZAduda", "run.inp"};
    vz::run_vuzaduda(console, errors, 2, argv);
  });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.message,
            "CALMET file m1.dat declares a grid of NX, NY, NZ = 11585, 11585, 1, but its first "
            "hourly record holds 76 bytes, fewer than the 536848912 of a label, a stamp and NX x "
            "NY values");
  expect_untouched(d, c, before, "grid not held");
}

TEST(Driver, ARunTooLargeWithItsPeriodPoolsIsRefusedRightAfterTheStationCount) {
  // A small file of 1000 stations, one line each, over a year: with --csv the
  // store, its statistics and the period pools need about 0.64 GB. Under an
  // address-space limit of 450 MB more than the test uses, the run is refused
  // as soon as the counting pass has the station count, before any station is
  // entered or any observation stored.
  ScratchDir d("drv_weigh");
  Case c;
  c.begin = "2008 1 1 0";
  c.end = "2008 12 31 23";
  c.write(d);
  std::string obs = "999999\n1\nTEMPERATURE C\n";
  for (int n = 1; n <= 1000; ++n)
    obs += "2008 7 1 0000 S" + std::to_string(n) + " 40.0 -97.0 10.0 15.0 0\n";
  d.write("obs.txt", obs);
  const std::vector<std::string> before = d.files();
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  const rlim_t in_use = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
  auto s = vztest::capture_failure_with_limit(RLIMIT_AS, in_use + (rlim_t(450) << 20), [] {
    std::ofstream console("console.txt");
    std::ostringstream errors;
    const char* argv[] = {"VUZAduda", "run.inp", "--csv", "stats.csv"};
    vz::run_vuzaduda(console, errors, 4, argv);
  });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.status, 1);
  const std::string need = "This run needs ";
  EXPECT_EQ(s.message.substr(0, need.size()), need) << s.message;
  EXPECT_NE(s.message.find(" MB of memory for 1000 stations x 24 hours x 366 days (the paired "
                           "values 282 MB, the statistics "),
            std::string::npos)
      << s.message;
  // Five arrays of 1000 x 24 x 366 floats: 175.7 MB for the mixing ratio.
  EXPECT_NE(s.message.find(", the period pools of --csv and --html 293 MB, the mixing ratio of the "
                           "tidy outputs 176 MB), more than the address space left under the "
                           "limit in force (ulimit -v): "),
            std::string::npos)
      << s.message;
  const std::string console = d.read("console.txt");
  EXPECT_NE(console.find("Station Scan found "), std::string::npos) << console;
  EXPECT_EQ(console.find("****FOUND:"), std::string::npos) << console;
  std::filesystem::remove(d.path() / "console.txt");
  expect_untouched(d, c, before, "too large");
}
