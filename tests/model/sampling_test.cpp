// Sampling the model at the sites: interpolation, the period filter, the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calmet/calmet_files.h"
#include "core/array.h"
#include "core/console.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/calmet/header.h"
#include "model/calmet/records.h"
#include "model/model_source.h"
#include "model/sampling.h"
#include "stats/store.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;
using vztest::Stopped;

// ---- getcalmet ------------------------------------------------------------

constexpr int NX = 10, NY = 12, NZ = 2;

// The value is built from cell, level and hour, so the value of a neighbouring cell, another level
// or the next hour differs. Cell (3, 4) of level 1 at hour 12 gives 3 + 400 + 10000 + 0.25 * 12 =
// 10406. Quarters of this size are exact in a float, so the tests can compare with EXPECT_EQ. The
// day is not part of the value; the stored stamp tells days apart.
float uval(int i, int j, int k, int32_t stamp) {
  return float(i + 100 * j + 10000 * k) + 0.25f * float(stamp % 100);
}
// The opposite sign makes a mix-up of U and V show at once.
float vval(int i, int j, int k, int32_t stamp) { return -uval(i, j, k, stamp); }
// Half of uval keeps the steps at eighths, still exact: cell (3, 4), level 1, hour 0 gives 200 +
// 10403 / 2 = 5401.5.
float tval(int i, int j, int k, int32_t stamp) { return 200.0f + uval(i, j, k, stamp) * 0.5f; }
// Humidity has no level term because an hour holds one layer of it. Cell (3, 4) at hour 12 gives 3
// + 40 + 12 = 55.
int32_t rhval(int i, int j, int32_t stamp) { return i + 10 * j + stamp % 100; }

// The nx given here must be the one given to marked(), or the field sizes do not fit the header.
cw::Header header(int32_t lcalgrd = 1, int nx = NX) {
  cw::Header h;
  h.nx = nx;
  h.ny = NY;
  h.nz = NZ;
  h.lcalgrd = lcalgrd;
  return h;
}

// The shift goes into U, V and T but not into the humidity, so two files with the same stamp can
// be told apart by their winds and temperatures.
cw::Hour marked(int32_t stamp, int nx = NX, float shift = 0.0f) {
  cw::Hour hr;
  hr.stamp = stamp;
  // Column runs fastest, then row, then level; each vector ends with nx * NY * NZ values, 240 for
  // the usual grid.
  for (int k = 1; k <= NZ; ++k)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= nx; ++i) {
        hr.u.push_back(uval(i, j, k, stamp) + shift);
        hr.v.push_back(vval(i, j, k, stamp) + shift);
        hr.t.push_back(tval(i, j, k, stamp) + shift);
      }
  // One layer in the same column-first order, nx * NY values.
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= nx; ++i) hr.irh.push_back(rhval(i, j, stamp));
  return hr;
}

// next_hour carries the stamp over the end of a day, which adding 1 would not do: 74 hours from
// 200500900 run over days 9, 10 and 11 and end at 200501201.
std::vector<cw::Hour> hours_from(int32_t first, int count) {
  std::vector<cw::Hour> v;
  int32_t s = first;
  for (int n = 0; n < count; ++n, s = cw::next_hour(s)) v.push_back(marked(s));
  return v;
}

// Grid positions, not cell numbers: the centre of cell (i, j) lies at (i + 0.5, j + 0.5).
struct Site {
  float ri, rj;
};

// A run over a period, with its sites, store and model fields.
struct SampleRun : mtest::ModelRun {
  std::ostringstream errors;              // the warnings' stream
  // Bound to the stream above, which therefore has to be declared, and so constructed, first.
  vz::Warnings warnings{errors};
  vz::General general;
  vz::StatFields stat;
  vz::Array1<float> ri, rj, rk;  // site positions: column, row, level
  SampleRun(int32_t ibegdat, int32_t ienddat, int32_t ibegday, int nday,
            const std::vector<Site>& sites) {
    vz::General& g = general;
    g.ibegdat = ibegdat;
    g.ienddat = ienddat;
    g.ibegday = ibegday;
    g.nday = nday;
    g.nsite = int(sites.size());
    // Every hour of the period starts as missing, so an entry still at -999 after a run was either
    // not stored or stored as missing.
    vz::alloc_stat(stat, g.nsite, 24, nday, vz::kMissing);
    ri.resize(g.nsite, 0.0f);
    rj.resize(g.nsite, 0.0f);
    // All sites sit on level 1, which is why the expected values below use k = 1.
    rk.resize(g.nsite, 1.0f);
    // The model arrays count from 1, the vector of sites from 0.
    for (int n = 1; n <= g.nsite; ++n) {
      ri(n) = sites[std::size_t(n - 1)].ri;
      rj(n) = sites[std::size_t(n - 1)].rj;
    }
    grid(NX, NY, NZ);
  }
  // May be called several times on one run: the store and the console carry over from file to
  // file, which the tests of a second file rely on.
  Stopped sample(const std::string& path) {
    const std::unique_ptr<vz::ModelSource> source = vz::open_model_source(path);
    EXPECT_TRUE(source != nullptr) << path;
    // A null source is reported as a stop, so the caller's own check fails instead of the sampling
    // using a null pointer.
    if (source == nullptr) return Stopped{true, -1, "cannot open " + path, ""};
    // A stop inside getcalmet comes back as a value with its status and message, and what was
    // stored before it can still be examined.
    return vztest::capture_failure(
        [&] { vz::getcalmet(con, warnings, domain, met, general, stat, {ri, rj, rk}, *source); });
  }
};

// Centre of cell (3, 4); a quarter of the way from (5, 7) to (6, 7); west of
// the usable grid; between the last two centres of a row.
const std::vector<Site> kSites = {{3.5f, 4.5f}, {5.75f, 7.5f}, {1.2f, 5.5f}, {9.6f, 5.5f}};

TEST(Getcalmet, PeriodFilterAndStore) {
  vztest::ScratchDir dir("model_sampling");
  const std::string path = "m.dat";
  // Hours 200500900 .. 200501200, then one more hour cut short: it must not be
  // read, the hour 200501200 already ends the file's processing.
  const auto hours = hours_from(200500900, 74);
  mtest::write_calmet(path, header(), hours);
  const auto bytes = mtest::read_bytes(path);
  // The cut falls in the last hour, 200501201, so reading on past 200501200 would meet a broken
  // hour.
  mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end() - 100));

  // Stamps are year, day of year and hour: the period runs from day 10 hour 0 to day 11 hour 23 of
  // 2005, two days counted from day 10.
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  Stopped o = t.sample(path);
  ASSERT_FALSE(o.stopped) << o.message;

  std::string want;
  // The 24 hours of day 9 are skipped one by one, each with its own line.
  for (int32_t s = 200500900; s <= 200500923; ++s)
    want += vz::free_form({"Met date ", s, " Before proc. date ", int32_t(200501000)});
  // The line gives day and hour as stamped, then the store's indices, which count from 1: day 11
  // hour 0 is printed as 11, 0, 2, 1.
  for (int32_t day = 10; day <= 11; ++day)
    for (int32_t hr = 0; hr < 24; ++hr)
      want += vz::free_form({"Found CALMET day/hour:", day, hr, day - 9, hr + 1});
  // The whole console is compared, so a line about the hour after the period would fail here too.
  EXPECT_EQ(t.console(), want);

  const vz::StatFields& st = t.stat;
  for (int32_t id = 1; id <= 2; ++id)
    for (int32_t ih = 1; ih <= 24; ++ih) {
      // The stamp from the indices: id 2, ih 24 gives 200500000 + 1100 + 23 = 200501123.
      const int32_t s = 200500000 + (9 + id) * 100 + ih - 1;
      ASSERT_EQ(st.idatime(ih, id), s);
      // The first site is on a cell centre, so its value is that cell's own, with no rounding to
      // allow for.
      EXPECT_EQ(st.uprd(1, ih, id), uval(3, 4, 1, s));
      EXPECT_EQ(st.vprd(1, ih, id), vval(3, 4, 1, s));
      EXPECT_EQ(st.tprd(1, ih, id), tval(3, 4, 1, s));
      EXPECT_EQ(st.qprd(1, ih, id), float(rhval(3, 4, s)));
      // Column 5.75 is 0.25 past the centre of cell 5, and row 7.5 is the centre of row 7, so two
      // cells matter. At hour 0 they hold 10705 and 10706, giving 10705.25.
      const float a57 = uval(5, 7, 1, s), a67 = uval(6, 7, 1, s);
      EXPECT_EQ(st.uprd(2, ih, id), a57 + (a67 - a57) * 0.25f);
      // Sites without usable cells around them get the missing value in all four fields, while the
      // hour's stamp is stored as usual.
      for (int n = 3; n <= 4; ++n) {
        EXPECT_EQ(st.uprd(n, ih, id), -999.0f);
        EXPECT_EQ(st.vprd(n, ih, id), -999.0f);
        EXPECT_EQ(st.tprd(n, ih, id), -999.0f);
        EXPECT_EQ(st.qprd(n, ih, id), -999.0f);
      }
    }
}

TEST(Getcalmet, FileAfterThePeriodStoresNothing) {
  vztest::ScratchDir dir("model_sampling");
  const std::string path = "m.dat";
  // The first hour is already past the end of the period, 200501123.
  mtest::write_calmet(path, header(), hours_from(200501200, 3));
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  ASSERT_FALSE(t.sample(path).stopped);
  // An hour after the period prints nothing, unlike one before it, which gets a "Met date" line.
  EXPECT_EQ(t.console(), "");
  for (int id = 1; id <= 2; ++id)
    for (int ih = 1; ih <= 24; ++ih) EXPECT_EQ(t.stat.idatime(ih, id), -999);
}

TEST(Getcalmet, LaterFileOverwrites) {
  vztest::ScratchDir dir("model_sampling");
  const std::string a = "a.dat", b = "b.dat";
  mtest::write_calmet(a, header(), hours_from(200501000, 3));
  // One hour only, the second of the first file, with 0.5 added so that the two sources can be
  // told apart.
  mtest::write_calmet(b, header(), {marked(200501001, NX, 0.5f)});
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  ASSERT_FALSE(t.sample(a).stopped);
  ASSERT_FALSE(t.sample(b).stopped);
  const vz::StatFields& st = t.stat;
  // Hour 1 of the day is stored at index 2.
  EXPECT_EQ(st.idatime(2, 1), 200501001);
  EXPECT_EQ(st.uprd(1, 2, 1), uval(3, 4, 1, 200501001) + 0.5f);
  EXPECT_EQ(st.tprd(1, 2, 1), tval(3, 4, 1, 200501001) + 0.5f);
  // The hours on either side are absent from the second file and keep the first file's values.
  EXPECT_EQ(st.uprd(1, 1, 1), uval(3, 4, 1, 200501000));
  EXPECT_EQ(st.uprd(1, 3, 1), uval(3, 4, 1, 200501002));
}

TEST(Getcalmet, StampGoesToItsDayAndHourWhateverTheTimeZone) {
  vztest::ScratchDir dir("model_sampling");
  const std::string path = "m.dat";
  mtest::write_calmet(path, header(), {marked(200501012)});
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  // If the zone were applied to the stamp, hour 12 would land seven places away from index 13.
  t.general.itzon = -7;
  ASSERT_FALSE(t.sample(path).stopped);
  EXPECT_EQ(t.console(), vz::free_form({"Found CALMET day/hour:", int32_t(10), int32_t(12),
                                        int32_t(1), int32_t(13)}));
  EXPECT_EQ(t.stat.idatime(13, 1), 200501012);
  EXPECT_EQ(t.stat.qprd(1, 13, 1), float(rhval(3, 4, 200501012)));
}

TEST(Getcalmet, HourOutsideTheDayIsRefused) {
  vztest::ScratchDir dir("model_sampling");
  const std::string path = "m.dat";
  // Hours of a day run from 0 to 23. The good hour 23 comes first, to show that the stop does not
  // undo what was stored before it.
  mtest::write_calmet(path, header(), {marked(200501023), marked(200501024)});
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  Stopped o = t.sample(path);
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.status, vz::kExitFailure);
  // The message has to give both the refused stamp and the file, so that the user can find the
  // hour.
  EXPECT_NE(o.message.find("200501024"), std::string::npos) << o.message;
  EXPECT_NE(o.message.find(path), std::string::npos) << o.message;
  EXPECT_EQ(t.stat.idatime(24, 1), 200501023);
}

TEST(Getcalmet, FileWithoutTemperaturesGivesMissingTemperatures) {
  vztest::ScratchDir dir("model_sampling");
  const std::string with = "t.dat", without = "n.dat";
  mtest::write_calmet(with, header(1), {marked(200501000)});
  // marked() still supplies temperatures; it is the header's zero flag that makes this a file
  // without them.
  mtest::write_calmet(without, header(0), {marked(200501001)});
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  // The file with temperatures goes first, so that values left over from it in the run's fields
  // would show up in the second hour.
  ASSERT_FALSE(t.sample(with).stopped);
  ASSERT_FALSE(t.sample(without).stopped);
  EXPECT_EQ(t.stat.tprd(1, 1, 1), tval(3, 4, 1, 200501000));
  // Missing, not the first hour's temperature, while the winds of the same hour are sampled
  // normally.
  EXPECT_EQ(t.stat.tprd(1, 2, 1), -999.0f);
  EXPECT_EQ(t.stat.uprd(1, 2, 1), uval(3, 4, 1, 200501001));
}

TEST(Getcalmet, LaterFileWithOtherGridIsRefused) {
  vztest::ScratchDir dir("model_sampling");
  const std::string a = "a.dat", b = "b.dat";
  mtest::write_calmet(a, header(), {marked(200501000)});
  // Header and hour both have 11 columns, so the file is consistent in itself and differs only
  // from the grid of the run.
  mtest::write_calmet(b, header(1, NX + 1), {marked(200501001, NX + 1)});
  SampleRun t(200501000, 200501123, 10, 2, kSites);
  ASSERT_FALSE(t.sample(a).stopped);
  Stopped o = t.sample(b);
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.status, vz::kExitFailure);
  EXPECT_NE(o.message.find(b), std::string::npos);
  // The refusal comes before anything of the second file reaches the store.
  EXPECT_EQ(t.stat.idatime(2, 1), -999);
}

// ---- hours read side by side ---------------------------------------------

// Everything a sampling run leaves: the console, how it ended, the store.
struct Outcome {
  std::string console;
  Stopped stop;
  // For each hour the stamp, then U, V, T and humidity site by site: 17 values for four sites, 816
  // for the two days.
  std::vector<float> store;
};

Outcome sample_with_threads(const std::string& path, const char* threads) {
  vz::set_worker_threads_for_test(std::atoi(threads));
  // The period starts at the files' first hour and spans 48 hours, so all 40 hours written by the
  // callers fall inside it.
  SampleRun t(200500900, 200501023, 9, 2, kSites);
  Outcome o;
  o.stop = t.sample(path);
  // Put back before returning, so the count does not carry over into later tests. A stopped run
  // gets here as well, since sample() returns the stop as a value.
  vz::set_worker_threads_for_test(0);
  o.console = t.console();
  const vz::StatFields& st = t.stat;
  for (int d = 1; d <= 2; ++d)
    for (int h = 1; h <= 24; ++h) {
      o.store.push_back(float(st.idatime(h, d)));
      for (int n = 1; n <= int(kSites.size()); ++n)
        for (const auto* a : {&st.uprd, &st.vprd, &st.tprd, &st.qprd}) o.store.push_back((*a)(n, h, d));
    }
  return o;
}

// An edit of the record labelled `label` in the hour stamped `stamp`.
cw::Options edit_at(int32_t stamp, const char* label, std::function<void(cw::Record&)> change) {
  cw::Options opt;
  // Captures by copy, because the edit runs later, when the arguments of this function are gone.
  // The label is kept as a pointer, so it must be a string that outlives the options, such as a
  // literal.
  opt.edit = [=](cw::Record& r) {
    // The label matches as a prefix of the record's name. Records with fewer than 12 bytes cannot
    // hold the 8-byte label and the 4-byte stamp and are left alone.
    if (r.payload.size() < 12 || r.name.compare(0, std::string(label).size(), label) != 0) return;
    int32_t s;
    // Copied out byte by byte, since the payload gives no promise of alignment for an int32_t.
    std::memcpy(&s, r.payload.data() + 8, 4);
    if (s == stamp) change(r);
  };
  return opt;
}

// After the first hour the others may be read on several threads, each
// checked as the hourly reader checks it; any hour that differs is left to
// that reader. Whatever the file, the run must end exactly as on one thread.
TEST(Getcalmet, HoursReadSideBySideEndAsOnOneThread) {
  vztest::ScratchDir dir("model_sampling");
  const auto hours = hours_from(200500900, 40);  // day 9 hour 0 to day 10 hour 15
  // The names count hours from 1: h7 is the seventh hour, stamped hour 6.
  const int32_t h7 = 200500906, h12 = 200500911, h20 = 200500919;
  // Both runs of a case are compared with each other in full; the expected stop is an extra check
  // on the one-thread run.
  struct Case {
    const char* what;
    cw::Options opt;
    long cut_bytes;  // bytes cut from the end of the file
    int stops;       // 1 the run stops, 0 it does not, -1 either
  };
  cw::Options segmented;
  segmented.segment = 200;
  // The order matters: the check of the number of hours below picks the regular and the segmented
  // case by index. The cut of five hours less 10 bytes leaves 35 whole hours and the first 10
  // bytes of the next.
  const std::vector<Case> cases = {
      {"regular", cw::Options(), 0, 0},
      {"a label out of sync", edit_at(h7, "V-LEV  1", [](cw::Record& r) { cw::set_label(r, "V-LEV  9"); }), 0, 1},
      {"a face wind of another hour", edit_at(h7, "WFACE  2", [](cw::Record& r) { cw::set_i32(r, 8, 200500999); }), 0, 1},
      {"a last record of another hour", edit_at(h12, "IPCODE", [](cw::Record& r) { cw::set_i32(r, 8, 200500999); }), 0, 1},
      {"a level's U and V of another hour", edit_at(h12, "U-LEV  2", [](cw::Record& r) { cw::set_i32(r, 8, 200501100); }), 0, 1},
      {"a shorter record: the hours move", edit_at(h7, "ZI", [](cw::Record& r) { cw::cut(r, 40); }), 0, 0},
      {"a field record too short for its values", edit_at(h20, "U-LEV  2", [](cw::Record& r) { cw::cut(r, 100); }), 0, 0},
      {"the humidity of another hour", edit_at(h20, "IRH", [](cw::Record& r) { cw::set_i32(r, 8, 200500100); }), 0, 1},
      {"cut inside an hour", cw::Options(), 3001, -1},
      {"cut inside the first record of an hour", cw::Options(), long(cw::hour_size(header())) * 5 - 10, 0},
      {"records in segments", segmented, 0, 0},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const std::string path = "m" + std::to_string(c) + ".dat";
    mtest::write_calmet(path, header(), hours, cases[c].opt);
    const long cut = cases[c].cut_bytes;
    if (cut > 0) {
      const auto bytes = mtest::read_bytes(path);
      mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end() - cut));
    }
    // The run on one thread is the reference, and both runs read the same file.
    const Outcome one = sample_with_threads(path, "1");
    const Outcome four = sample_with_threads(path, "4");
    EXPECT_EQ(four.console, one.console) << cases[c].what;
    EXPECT_EQ(four.stop.stopped, one.stop.stopped) << cases[c].what;
    EXPECT_EQ(four.stop.status, one.stop.status) << cases[c].what;
    EXPECT_EQ(four.stop.message, one.stop.message) << cases[c].what;
    EXPECT_EQ(four.store, one.store) << cases[c].what;
    // With -1 the ending is left open, but the two runs must still agree on it.
    if (cases[c].stops >= 0) {
      EXPECT_EQ(one.stop.stopped, cases[c].stops == 1) << cases[c].what;
    }
    // Each hour found prints one slash, so counting slashes counts hours.
    const auto found = std::count(one.console.begin(), one.console.end(), '/');  // "day/hour"
    // Indices of the regular and the segmented case; they must follow any change in the order of
    // the table.
    if (c == 0 || c == 10) {
      EXPECT_EQ(found, 40) << cases[c].what;
    }
  }
}

// Files of the newer layout are read hour by hour whatever the threads (their
// hours may lack RMM or IPCODE, or hold winds only); the older layout without
// RMM or IPCODE stops at its first hour. Each ends as on one thread.
TEST(Getcalmet, NewerLayoutsAndMissingRecordsEndAsOnOneThread) {
  vztest::ScratchDir dir("model_sampling");
  const auto hours = hours_from(200500900, 40);
  struct Case {
    const char* what;
    const char* dataver;
    int32_t irtype;
    bool rmm, ipcode;
    bool stops;
    bool long_hour = false;  // every record of one later hour ends 30 minutes late
  };
  const Case cases[] = {
      {"newer", "2.1", 1, true, true, false},
      {"newer without RMM", "2.1", 1, false, true, false},
      {"newer without IPCODE", "2.1", 1, true, false, false},
      {"newer, winds only", "2.1", 0, true, true, false},
      {"older without IPCODE", "2.0", 1, true, false, true},
      {"newer, a later hour of 90 minutes", "2.1", 1, true, true, true, true},
  };
  for (const Case& c : cases) {
    cw::Header h = header();
    h.dataver = c.dataver;
    h.irtype = c.irtype;
    h.rmm = c.rmm;
    h.ipcode = c.ipcode;
    cw::Options opt;
    // The other cases are written without an edit.
    if (c.long_hour)
      opt.edit = [](cw::Record& r) {
        int32_t end_hour = 0;  // the end date-hour after the label and the begin time
        // The payload holds an 8-byte label, then begin date-hour, begin seconds, end date-hour
        // and end seconds at offsets 8, 12, 16 and 20; hence the 24 bytes needed before reading.
        if (r.payload.size() >= 24) std::memcpy(&end_hour, r.payload.data() + 16, 4);
        // 1800 seconds after hour 11 moves the end to 11:30. The change goes into every record
        // with that end, so the records of the hour still agree with each other.
        if (end_hour == 200500911) cw::set_i32(r, 20, 1800);
      };
    mtest::write_calmet("n.dat", h, hours, opt);
    const Outcome one = sample_with_threads("n.dat", "1");
    const Outcome four = sample_with_threads("n.dat", "4");
    EXPECT_EQ(one.stop.stopped, c.stops) << c.what << ": " << one.stop.message;
    EXPECT_EQ(four.console, one.console) << c.what;
    EXPECT_EQ(four.stop.stopped, one.stop.stopped) << c.what;
    EXPECT_EQ(four.stop.message, one.stop.message) << c.what;
    EXPECT_EQ(four.store, one.store) << c.what;
    if (!c.stops) {
      // A lower bound on the hours found, so that two runs that agree because both found next to
      // nothing do not pass.
      EXPECT_GE(std::count(one.console.begin(), one.console.end(), '/'), 39) << c.what;
    }
  }
}

// A newer file is sampled as an older one with the same fields; its time
// zone, when not the control file's, gives one warning per file and changes
// nothing else (a winds-only file: missing temperature and humidity).
TEST(Getcalmet, NewerFileSamplesAlikeAndWarnsOfAnotherTimeZone) {
  vztest::ScratchDir dir("model_sampling");
  const std::string old_file = "o.dat", new_file = "n.dat";
  const auto hours = hours_from(200501000, 5);
  mtest::write_calmet(old_file, header(), hours);
  cw::Header h = header();
  h.dataver = "2.1";
  // Matches an itzon of -7 and differs from -5, the two values tried below.
  h.axtz = "UTC-0700";
  mtest::write_calmet(new_file, h, hours);

  // The older file's run is the reference for both the console and the store.
  SampleRun a(200501000, 200501123, 10, 2, kSites);
  ASSERT_FALSE(a.sample(old_file).stopped);
  for (int32_t itzon : {-7, -5}) {
    SampleRun b(200501000, 200501123, 10, 2, kSites);
    b.general.itzon = itzon;
    ASSERT_FALSE(b.sample(new_file).stopped);
    ASSERT_FALSE(b.sample(new_file).stopped);  // once per file read
    // Two readings print the reference's lines twice; the time zone warning goes to the other
    // stream and must not appear here.
    EXPECT_EQ(b.console(), a.console() + a.console());
    EXPECT_EQ(b.warnings.count(vz::kWarnModelTimeZone), itzon == -7 ? 0 : 2) << itzon;
    // One line for each warning, so the same file read twice warns twice.
    EXPECT_EQ(vztest::lines_of(b.errors.str()).size(), itzon == -7 ? 0u : 2u) << itzon;
    for (int ih = 1; ih <= 5; ++ih) {
      EXPECT_EQ(b.stat.idatime(ih, 1), a.stat.idatime(ih, 1));
      for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(b.stat.uprd(n, ih, 1), a.stat.uprd(n, ih, 1));
        EXPECT_EQ(b.stat.vprd(n, ih, 1), a.stat.vprd(n, ih, 1));
        EXPECT_EQ(b.stat.tprd(n, ih, 1), a.stat.tprd(n, ih, 1));
        EXPECT_EQ(b.stat.qprd(n, ih, 1), a.stat.qprd(n, ih, 1));
      }
    }
  }
  // Winds only.
  h.irtype = 0;
  // Agrees with the itzon set below, so that this part tests the lacking fields without a warning.
  h.axtz = "UTC-0500";
  mtest::write_calmet(new_file, h, hours);
  SampleRun w(200501000, 200501123, 10, 2, kSites);
  w.general.itzon = -5;
  ASSERT_FALSE(w.sample(new_file).stopped);
  EXPECT_EQ(w.errors.str(), "");
  // The winds are those of the older file, so the lack of temperature and humidity does not
  // disturb them.
  EXPECT_EQ(w.stat.uprd(1, 3, 1), a.stat.uprd(1, 3, 1));
  EXPECT_EQ(w.stat.tprd(1, 3, 1), -999.0f);
  EXPECT_EQ(w.stat.qprd(1, 3, 1), -999.0f);
}

}  // namespace
