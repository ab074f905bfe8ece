// Hourly record groups: values, end of data, failed reads, labels and stamps,
// in the older layout and in the newer (dataset version 2.1).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "core/console.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/calmet/records.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;

// Writes small CALMET files with known values and stamps, damages some of them, and reads them
// back to check fields, dates, exit statuses and printed text. marked_hours builds the hours, an
// edit or a byte cut alters the file, and read_hours collects what the reading gave. The header
// must be read before the hours, since it yields the face-wind flag that readcalmet takes. Tests
// of the newer layout reuse these helpers with four time words per record instead of one, and the
// last test checks the first hour before fields exist. The grid sides differ, so swapped i and j
// cannot go unnoticed.
constexpr int NX = 3, NY = 4;

// With lcalgrd 1 the hour gains a WFACE record after the U and V of each level, and one T-LEV
// record per level after the last level. With 0 it holds U and V of each level and then the
// two-dimensional records.
cw::Header header(int nz, int32_t lcalgrd) {
  cw::Header h;
  h.nx = NX;
  h.ny = NY;
  h.nz = nz;
  h.lcalgrd = lcalgrd;
  h.nssta = 1;
  return h;
}

// The digits spell the cell: i 2, j 3, level 2 of hour 0 gives 200 + 30 + 2 = 232, and hour 1
// gives 232.5. Such halves are exact in a float, so the tests can compare with plain equality
// instead of a tolerance.
float uval(int i, int j, int k, int hour) { return float(100 * k + 10 * j + i) + 0.5f * float(hour); }
// The opposite sign tells V from U at the same cell, so a swap of the two records would show.
float vval(int i, int j, int k, int hour) { return -uval(i, j, k, hour); }
// A quarter of the U value keeps the sum exact in a float: 232 becomes 250 + 58 = 308.
float tval(int i, int j, int k, int hour) { return 250.0f + uval(i, j, k, hour) * 0.25f; }
// Humidity is an integer in the file and a float in the field, and it has no level: i 2, j 3 of
// hour 0 gives 32.
int32_t rhval(int i, int j, int hour) { return 10 * j + i + hour; }

// Hours whose every value tells where it came from.
std::vector<cw::Hour> marked_hours(int nz, const std::vector<int32_t>& stamps) {
  std::vector<cw::Hour> out;
  for (std::size_t n = 0; n < stamps.size(); ++n) {
    cw::Hour hr;
    hr.stamp = stamps[n];
    // The push order is part of the contract: i runs fastest, then j, then k. Values pushed in
    // another order would land in other cells than the ones uval, vval and tval name.
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= NY; ++j)
        for (int i = 1; i <= NX; ++i) {
          hr.u.push_back(uval(i, j, k, int(n)));
          hr.v.push_back(vval(i, j, k, int(n)));
          hr.t.push_back(tval(i, j, k, int(n)));
        }
    // One level only, NX x NY values, whatever nz is.
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) hr.irh.push_back(rhval(i, j, int(n)));
    out.push_back(hr);
  }
  return out;
}

// Filled in place while the file is read, so the hours that came before a stop are still counted
// in it.
struct HourReads {
  vztest::Stopped outcome;
  std::string console;
  std::vector<int32_t> dates;  // year*100000 + day*100 + hour of each hour read
  // Stays false when the reading stops on a failure or when the limit of hours is reached first.
  bool eof = false;
};

// readcalhdr, then readcalmet until the end of the data (or `most` hours).
HourReads read_hours(mtest::ModelRun& t, const std::string& path, int most = 100,
                     const std::function<void(int)>& after_hour = nullptr) {
  HourReads r;
  vz::CalmetFile f;
  EXPECT_TRUE(f.open(path));
  // A stop inside the reader ends this lambda and comes back as the outcome. The lambda works on r
  // by reference, which keeps the dates gathered up to then.
  r.outcome = vztest::capture_failure([&] {
    bool lcalgrd = false;
    // The header has to come first: it leaves the file at the first hour and sets lcalgrd, which
    // decides whether readcalmet expects face winds and temperatures.
    vz::readcalhdr(t.con, t.domain, f, lcalgrd);
    for (int n = 0; n < most; ++n) {
      // No date can give -5, so an untouched output is recognisable after the call.
      int32_t yr = -5, day = -5, hr = -5;
      vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, r.eof, lcalgrd);
      if (r.eof) {
        EXPECT_EQ(yr, -5);  // left alone at the end of the data
        EXPECT_EQ(day, -5);
        EXPECT_EQ(hr, -5);
        break;
      }
      // Puts the three parts back into the form of a file stamp: year 2005, day 191, hour 14 gives
      // 200519114.
      r.dates.push_back(yr * 100000 + day * 100 + hr);
      // Runs while the fields still hold hour n, counted from 0, because the next readcalmet reads
      // into the same fields.
      if (after_hour) after_hour(n);
    }
  });
  r.console = t.console();
  return r;
}

TEST(Hour, ValuesLandWhereTheyBelong) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  const int nz = 2;
  // An hourly record here has 12 + 4 * 12 = 60 bytes. Segments of 5 bytes split it into twelve
  // pieces that also cut through values, while 1000 leaves it in one piece.
  for (std::size_t seg : {std::size_t(0), std::size_t(5), std::size_t(1000)}) {
    cw::Options opt;
    opt.segment = seg;
    mtest::write_calmet(path, header(nz, 1), marked_hours(nz, {200519114, 200519115}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, nz);
    const vz::MetFields& m = t.met;
    // The check runs after each hour, as the fields keep only the latest one. An ASSERT that fails
    // in it leaves the lambda, not the test, so the remaining hours are still read.
    HourReads r = read_hours(t, path, 100, [&](int n) {
      for (int k = 1; k <= nz; ++k)
        for (int j = 1; j <= NY; ++j)
          for (int i = 1; i <= NX; ++i) {
            ASSERT_EQ(m.uwind(i, j, k), uval(i, j, k, n)) << i << j << k;
            ASSERT_EQ(m.vwind(i, j, k), vval(i, j, k, n));
            ASSERT_EQ(m.tempk(i, j, k), tval(i, j, k, n));
            ASSERT_EQ(m.wvap(i, j, 1), float(rhval(i, j, n)));
            ASSERT_EQ(m.wvap(i, j, 2), -999.0f);  // levels above 1 are never written
          }
    });
    EXPECT_FALSE(r.outcome.stopped) << r.outcome.message;
    EXPECT_TRUE(r.eof);
    EXPECT_EQ(r.dates, (std::vector<int32_t>{200519114, 200519115})) << seg;
    EXPECT_EQ(r.console, "");
  }
}

// marked_hours supplies temperatures here too, but with lcalgrd 0 they are not in the file: the
// size check counts 15 records and finds no room for them.
TEST(Hour, WithoutTemperatureRecordsTheTemperatureIsMissing) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  const cw::Header h = header(2, 0);
  mtest::write_calmet(path, h, marked_hours(2, {200501000}));
  // U1 V1 U2 V2 and the eleven two-dimensional records.
  EXPECT_EQ(cw::hour_size(h), 15 * cw::framed_size(12 + 4 * NX * NY));
  mtest::ModelRun t;
  t.grid(NX, NY, 2);
  // Filled with a plausible temperature first, so the -999 found later must have been put there by
  // the reading.
  std::fill(t.met.tempk.data(), t.met.tempk.data() + NX * NY * 2, 287.0f);
  HourReads r = read_hours(t, path);
  EXPECT_FALSE(r.outcome.stopped);
  EXPECT_EQ(r.dates.size(), 1u);
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) EXPECT_EQ(t.met.tempk(i, j, 1), -999.0f);
  // The winds are still read when temperatures are absent: 232 at this cell.
  EXPECT_EQ(t.met.uwind(2, 3, 2), uval(2, 3, 2, 0));
}

// Offset of the named record of the second hour in the file's layout.
std::size_t second_hour(const std::vector<mtest::Written>& recs, const std::string& name,
                        std::size_t hour_start) {
  // Takes the first match at or after hour_start, since the same names occur in the first hour as
  // well. Names must be given at the full eight characters, trailing blanks included.
  for (const auto& r : recs)
    if (r.offset >= hour_start && r.name == name) return r.offset;
  ADD_FAILURE() << "no record " << name;
  return 0;
}

// The rule under test: a file that ends where a U record is due, or inside one, is at the end of
// its data, at whichever level that happens. Ending at or inside a later kind of record is a
// failed read. Either way the unfinished hour yields no date.
TEST(Hour, EndOfDataAndFailedReads) {
  vztest::ScratchDir dir("model_hour");
  const std::string full = "full.dat", path = "cut.dat";
  const int nz = 2;
  const cw::Header h = header(nz, 1);
  const auto hours = marked_hours(nz, {200501000, 200501001});
  mtest::write_calmet(full, h, hours);
  const auto bytes = mtest::read_bytes(full);
  const auto recs = mtest::layout_of(h, hours);
  // h1 and h2 are the first bytes of the two hours. The assertion below ties this arithmetic to
  // the real file size, as the cut positions are built on it.
  const std::size_t h1 = cw::header_size(h), h2 = h1 + cw::hour_size(h);
  ASSERT_EQ(h2 + cw::hour_size(h), bytes.size());

  struct Case {
    std::string what;
    std::size_t cut;
    std::size_t hours;  // read before the end of the data
    bool fails;         // a failed read instead
  };
  // Cuts relative to h2 land on known parts of the first U record: 2 is within its 4-byte length
  // word, and 20 is past the length word, the label, the stamp and one value (4 + 8 + 4 + 4).
  // Cutting at the offset of a record leaves the file ending exactly before it.
  std::vector<Case> cases = {
      {"right after the header", h1, 0, false},
      {"right after a complete hour", h2, 1, false},
      {"inside the first U record", h2 + 20, 1, false},
      {"inside a U length word", h2 + 2, 1, false},
      {"between levels", second_hour(recs, "U-LEV  2", h2), 1, false},
      {"inside the U record of level 2", second_hour(recs, "U-LEV  2", h2) + 30, 1, false},
      {"after U before V", second_hour(recs, "V-LEV  1", h2), 1, true},
      {"inside V", second_hour(recs, "V-LEV  2", h2) + 15, 1, true},
      {"before the face winds", second_hour(recs, "WFACE  1", h2), 1, true},
      {"before the temperatures", second_hour(recs, "T-LEV  1", h2), 1, true},
      {"inside the temperatures", second_hour(recs, "T-LEV  2", h2) + 40, 1, true},
  };
  // Covers the eleven two-dimensional records one by one; the file ends just before the named one,
  // after a complete first hour.
  for (const char* l : {"IPGT    ", "USTAR   ", "ZI      ", "EL      ", "WSTAR   ", "RMM     ",
                        "TEMPK   ", "RHO     ", "QSW     ", "IRH     ", "IPCODE  "})
    cases.push_back({std::string("before ") + l, second_hour(recs, l, h2), 1, true});
  cases.push_back({"inside the humidity", second_hour(recs, "IRH     ", h2) + 20, 1, true});

  for (const Case& c : cases) {
    // Every case starts again from the intact bytes and keeps the first cut bytes of them.
    mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(),
                                                        bytes.begin() + std::ptrdiff_t(c.cut)));
    mtest::ModelRun t;
    t.grid(NX, NY, nz);
    HourReads r = read_hours(t, path);
    EXPECT_EQ(r.dates.size(), c.hours) << c.what;
    EXPECT_EQ(r.outcome.stopped, c.fails) << c.what;
    if (c.fails) {
      // A failed read has its own exit status, distinct from the kExitFailure that wrong labels
      // and stamps give, and its message names the file while the console stays empty.
      EXPECT_EQ(r.outcome.status, vz::kExitReadError) << c.what;
      EXPECT_NE(r.outcome.message.find(path), std::string::npos) << c.what;
    } else {
      EXPECT_TRUE(r.eof) << c.what;
    }
    EXPECT_EQ(r.console, "") << c.what;
  }
}

// The same rule with records that are too short while the file goes on behind them. A short U
// record counts as the end of the data although more records follow; in the other kinds it is a
// failed read.
TEST(Hour, ShortRecords) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  struct Case {
    const char* name;
    std::size_t keep;
    bool fails;
  };
  // A full record is 60 bytes. The lengths kept fall inside the label (4), right after it (8),
  // inside the stamp (11), right after the stamp (12), one value short (56) and one byte short
  // (59).
  const Case cases[] = {
      {"U-LEV  2", 12 + 4 * NX * NY - 1, false},  // the end of the data
      {"U-LEV  1", 4, false},
      {"V-LEV  1", 12 + 4 * NX * NY - 4, true},
      {"WFACE  2", 11, true},
      {"T-LEV  1", 12, true},
      {"USTAR   ", 8, true},
      {"IRH     ", 12 + 4 * NX * NY - 1, true},
  };
  for (const Case& c : cases) {
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name == c.name) cw::cut(r, c.keep);
    };
    mtest::write_calmet(path, header(2, 1), marked_hours(2, {200501000}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    HourReads r = read_hours(t, path);
    EXPECT_EQ(r.outcome.stopped, c.fails) << c.name;
    // The status stays at -1 when nothing stopped the reading.
    EXPECT_EQ(r.outcome.status, c.fails ? vz::kExitReadError : -1) << c.name;
    // The file holds a single hour and the damage is in it, so no date is expected even where the
    // end of the data is reported.
    EXPECT_EQ(r.dates.size(), 0u) << c.name;
    EXPECT_EQ(r.eof, !c.fails) << c.name;
  }
}

// The expected console line. Both labels must be given at eight characters, padded with blanks,
// because LabelsOutOfSync later cuts eight characters back out of this text.
std::string out_of_sync(const std::string& read, const std::string& want) {
  return " CALMET file out of sync.  Read " + read + " expecting " + want + "\n";
}

// Each case makes the records disagree with the order the header announces, by renaming or
// dropping records or by changing the header alone. The first label that differs must be reported
// with the one that was due.
TEST(Hour, LabelsOutOfSync) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  struct Case {
    const char* what;
    int nz;
    int32_t lcalgrd;
    cw::Edit edit;
    std::string console;
  };
  // The order being broken is U, V and, if announced, WFACE for each level, then the T-LEV
  // records, then the two-dimensional ones from IPGT to IPCODE.
  const std::vector<Case> cases = {
      {"levels numbered from 0", 3, 0,
       [](cw::Record& r) {
         if (r.name == "U-LEV  1") cw::set_label(r, "U-LEV  0");
       },
       out_of_sync("U-LEV  0", "U-LEV  1")},
      {"level 3 where level 2 is due", 3, 0,
       [](cw::Record& r) {
         // Leaves U1 V1 U2 V3, so the reader takes level 3 of V straight after level 2 of U.
         if (r.name == "V-LEV  2" || r.name == "U-LEV  3") r.drop = true;
       },
       out_of_sync("V-LEV  3", "V-LEV  2")},
      {"face winds in a file without them", 2, 1,
       [](cw::Record& r) {
         // Changes only the flag in the header. The hours are still written with face winds, which
         // then turn up where the reader expects the next level.
         if (r.name == "GRID") cw::set_i32(r, 84, 0);
       },
       out_of_sync("WFACE  1", "U-LEV  2")},
      {"face winds after the last level", 1, 1,
       [](cw::Record& r) {
         // A flag of 2 does not count as 1: the reader expects no face winds and goes from V of
         // the last level directly to IPGT.
         if (r.name == "GRID") cw::set_i32(r, 84, 2);
       },
       out_of_sync("WFACE  1", "IPGT    ")},
      {"temperatures in a file without them", 1, 1,
       [](cw::Record& r) {
         if (r.name == "GRID") cw::set_i32(r, 84, 0);
         // Without this drop the face winds would be the first mismatch and the temperatures would
         // not be reached.
         if (r.name == "WFACE  1") r.drop = true;
       },
       out_of_sync("T-LEV  1", "IPGT    ")},
      {"missing face winds", 2, 1,
       [](cw::Record& r) {
         if (r.name == "WFACE  2") r.drop = true;
       },
       out_of_sync("T-LEV  1", "WFACE  2")},
      {"a two-dimensional record missing", 1, 0,
       [](cw::Record& r) {
         if (r.name == "ZI      ") r.drop = true;
       },
       out_of_sync("EL      ", "ZI      ")},
      {"the last record renamed", 1, 0,
       [](cw::Record& r) {
         if (r.name == "IPCODE  ") cw::set_label(r, "IPCODEXX");
       },
       out_of_sync("IPCODEXX", "IPCODE  ")},
  };
  for (const Case& c : cases) {
    cw::Options opt;
    opt.edit = c.edit;
    mtest::write_calmet(path, header(c.nz, c.lcalgrd), marked_hours(c.nz, {200501000}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, c.nz);
    HourReads r = read_hours(t, path);
    EXPECT_TRUE(r.outcome.stopped) << c.what;
    // The reader gives up with the general failure status and an empty message; the text is on the
    // console and in the explanation.
    EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.what;
    EXPECT_EQ(r.outcome.message, "") << c.what;
    EXPECT_EQ(r.console, c.console) << c.what;
    // Standard error names the file and both labels (the console line's).
    const std::string& why = r.outcome.explanation;
    EXPECT_EQ(why.rfind("VUZAduda: the CALMET file h.dat is out of sync: the record before byte ", 0),
              0u) << why;
    // The offsets 5 and 10 are the lengths of the two search words, so each position is that of
    // the first character of a label in the expected line.
    const std::size_t read = c.console.find("Read ") + 5, want = c.console.find("expecting ") + 10;
    EXPECT_NE(why.find(" is labelled \"" + c.console.substr(read, 8) + "\" where \"" +
                       c.console.substr(want, 8) +
                       "\" belongs; check that the file is whole and of the layout of dataset "
                       "version 2.0"),
              std::string::npos)
        << c.what << ": " << why;
  }
}

TEST(Hour, StampDisagreements) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  // Two stamps one hour apart; x replaces s in a single record of each case.
  const int32_t s = 200501005, x = 200501006;
  struct Case {
    std::string record;
    int32_t lcalgrd;
    std::string message;
    std::vector<int32_t> stamps;
  };
  // The stamps are listed in the order they are printed. For winds that is U, V and then WFACE,
  // the last only when the file has face winds, so V-LEV  2 with lcalgrd 0 lists two. For
  // temperatures the record's own stamp is the middle one.
  std::vector<Case> cases = {
      {"V-LEV  1", 1, "Times in wind portion of CALMET do not agree ", {s, x, s}},
      {"WFACE  2", 1, "Times in wind portion of CALMET do not agree ", {s, s, x}},
      {"U-LEV  2", 1, "Times in wind portion of CALMET do not agree ", {x, s, s}},
      {"V-LEV  2", 0, "Times in wind portion of CALMET do not agree ", {s, x}},
      {"T-LEV  2", 1, "Times in temperature of CALMET do not agree ", {s, x, s}},
  };
  const std::pair<const char*, const char*> twod[] = {
      {"IPGT    ", "Times in PGT of CALMET do not agree "},
      {"USTAR   ", "Times in USTAR portion of CALMET do not agree "},
      {"ZI      ", "Times in Mixing Height portion of CALMET do not agree "},
      {"EL      ", "Times in Monin-Obukhov portion of CALMET do not agree "},
      {"WSTAR   ", "Times in Wstar portion of CALMET do not agree "},
      {"RMM     ", "Times in precip. data portion of CALMET do not agree "},
      {"TEMPK   ", "Times in NOOBS T portion of CALMET do not agree "},
      {"RHO     ", "Times in NOOBS RHO portion of CALMET do not agree "},
      {"QSW     ", "Times in NOOBS QSW portion of CALMET do not agree "},
      {"IRH     ", "Times in NOOBS IRH portion of CALMET do not agree "},
      {"IPCODE  ", "Times in IPCODE portion of CALMET do not agree "},
  };
  // A two-dimensional record is compared with the hour's stamp alone, so two stamps are printed:
  // the hour's first, then the record's.
  for (const auto& [label, message] : twod) cases.push_back({label, 1, message, {s, x}});

  for (const Case& c : cases) {
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      // The stamp follows the eight bytes of the label in the payload.
      if (r.name == c.record) cw::set_i32(r, 8, x);
    };
    mtest::write_calmet(path, header(2, c.lcalgrd), marked_hours(2, {s}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    HourReads r = read_hours(t, path);
    EXPECT_TRUE(r.outcome.stopped) << c.record;
    EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.record;
    std::vector<vz::Item> items;
    std::string compared;
    // Builds the printed list and the text of the explanation from the same stamps, such as
    // 200501005 against 200501006 for IPGT.
    for (int32_t stamp : c.stamps) {
      items.emplace_back(stamp);
      compared += (compared.empty() ? "" : " against ") + std::to_string(stamp);
    }
    // Two console lines are expected, the message and then the stamps, both in the form free_form
    // gives them.
    EXPECT_EQ(r.console, vz::free_form({c.message}) + vz::free_form(items)) << c.record;
    const std::string& why = r.outcome.explanation;
    EXPECT_EQ(why.rfind("VUZAduda: the CALMET file h.dat is out of sync: the records of one hour "
                        "before byte ", 0),
              0u) << why;
    EXPECT_NE(why.find(" give different times (" + compared +
                       "); check that the file is whole and of the layout of dataset version 2.0"),
              std::string::npos)
        << c.record << ": " << why;
  }
}

// Levels are each checked against their own U stamp; the hour's date and the
// later records follow the last level.
TEST(Hour, LevelsWithTheirOwnStamps) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  cw::Options opt;
  opt.edit = [](cw::Record& r) {
    // The length test must come first: substr(5) throws on a name shorter than five characters,
    // such as GRID. Temperatures are skipped because they are compared with the last level, whose
    // stamp is not changed here.
    if (r.name.size() != 8 || r.name.rfind("T-LEV", 0) == 0) return;
    if (r.name.substr(5) == "  1") cw::set_i32(r, 8, 200401523);
    if (r.name.substr(5) == "  2") cw::set_i32(r, 8, 200501000);
  };
  mtest::write_calmet(path, header(3, 1), marked_hours(3, {200501001}), opt);
  mtest::ModelRun t;
  t.grid(NX, NY, 3);
  HourReads r = read_hours(t, path);
  EXPECT_FALSE(r.outcome.stopped) << r.console;
  // Levels 1 and 2 carry 200401523 and 200501000, yet the hour is dated 200501001 as level 3 says.
  EXPECT_EQ(r.dates, std::vector<int32_t>{200501001});
}

TEST(Hour, FieldsMustBeCreatedForTheGrid) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  mtest::write_calmet(path, header(2, 1), marked_hours(2, {200501000}));
  mtest::ModelRun t;
  // Sets the domain by hand so that it can differ from the fields: two levels in the domain and in
  // the file, but fields created with one. The reading must stop on that mismatch.
  t.domain.nx = NX;
  t.domain.ny = NY;
  t.domain.nz = 2;
  vz::alloc_met(t.met, NX, NY, 1);
  HourReads r = read_hours(t, path);
  EXPECT_TRUE(r.outcome.stopped);
  EXPECT_EQ(r.outcome.status, vz::kExitFailure);
}

// ---- the newer layout (dataset version 2.1) -------------------------------

cw::Header newer(int nz, int32_t lcalgrd) {
  cw::Header h = header(nz, lcalgrd);
  // The dataset version in the header selects the layout, both for the writer and for the reader.
  // The hours are given in the same form for either.
  h.dataver = "2.1";
  return h;
}

// Every value and date of every hour, as read.
struct Snapshot {
  std::vector<int32_t> dates;
  std::vector<float> values;  // u, v, t (all levels), humidity (level 1) of each hour
  // Compares dates and values element by element, with exact floats, so one differing cell makes
  // two snapshots unequal.
  bool operator==(const Snapshot&) const = default;
};
// Reads a whole file and appends the fields after each hour, before the next hour replaces them.
// Files are thereby compared by their complete content in storage order. It also expects a regular
// end of the data, so a file that stops early fails here and not only in the comparison.
Snapshot read_all(const std::string& path, int nz, HourReads* reads = nullptr) {
  mtest::ModelRun t;
  t.grid(NX, NY, nz);
  Snapshot s;
  const vz::MetFields& m = t.met;
  HourReads r = read_hours(t, path, 100, [&](int) {
    const std::size_t n = std::size_t(NX * NY * nz);
    s.values.insert(s.values.end(), m.uwind.data(), m.uwind.data() + n);
    s.values.insert(s.values.end(), m.vwind.data(), m.vwind.data() + n);
    s.values.insert(s.values.end(), m.tempk.data(), m.tempk.data() + n);
    // Only level 1 of the humidity is taken, NX * NY values, since the reading fills no level
    // above it.
    s.values.insert(s.values.end(), m.wvap.data(), m.wvap.data() + NX * NY);
  });
  s.dates = r.dates;
  EXPECT_FALSE(r.outcome.stopped) << path << ": " << r.outcome.message << r.console;
  EXPECT_TRUE(r.eof) << path;
  if (reads) *reads = r;
  return s;
}

// The same hours in either layout read alike, whether the newer file writes
// RMM and IPCODE or not (read by their labels; the end of the file right
// after IRH ends the last hour), in segments or not.
TEST(HourNewer, SameFieldsAsTheOlderLayout) {
  vztest::ScratchDir dir("model_hour_newer");
  // The hours cross midnight, from day 191 hour 23 to day 192 hour 0, so the date taken from the
  // newer layout's end instant must carry into the next day as the older stamp does.
  const std::vector<int32_t> stamps = {200519122, 200519123, 200519200, 200519201};
  for (int32_t lcalgrd : {0, 1}) {
    const int nz = 2;
    mtest::write_calmet("old.dat", header(nz, lcalgrd), marked_hours(nz, stamps));
    // The older file is the reference; eight newer files are compared with it for each lcalgrd.
    const Snapshot want = read_all("old.dat", nz);
    ASSERT_EQ(want.dates, stamps);
    for (bool rmm : {true, false})
      for (bool ipcode : {true, false})
        for (std::size_t seg : {std::size_t(0), std::size_t(7)}) {
          // Made afresh for each combination, as the two switches decide which optional records
          // the writer puts in every hour of the file.
          cw::Header h = newer(nz, lcalgrd);
          h.rmm = rmm;
          h.ipcode = ipcode;
          cw::Options opt;
          opt.segment = seg;
          mtest::write_calmet("new.dat", h, marked_hours(nz, stamps), opt);
          EXPECT_EQ(read_all("new.dat", nz), want)
              << "lcalgrd " << lcalgrd << " rmm " << rmm << " ipcode " << ipcode << " seg " << seg;
        }
  }
}

// RMM and IPCODE hour by hour: present in one hour, absent in the next; a
// label that is neither is the next record due, and must be it.
TEST(HourNewer, RmmAndIpcodeByTheirLabels) {
  vztest::ScratchDir dir("model_hour_newer");
  const std::string path = "h.dat";
  const std::vector<int32_t> stamps = {200519114, 200519115, 200519116};
  // 15 records per hour before any are dropped.
  const std::size_t hour_records = 2 * 2 + 11;  // nz 2 without face winds
  struct Case {
    const char* what;
    // Gets the hour counted from 0, so hr != 1 drops the record everywhere but in the second hour.
    std::function<void(cw::Record&, std::size_t hour)> edit;
    std::size_t hours;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"RMM only in the second hour",
       [](cw::Record& r, std::size_t hr) { r.drop = r.name == "RMM     " && hr != 1; }, 3, ""},
      {"IPCODE only in the first hour",
       [](cw::Record& r, std::size_t hr) { r.drop = r.name == "IPCODE  " && hr != 0; }, 3, ""},
      {"both missing in the middle hour",
       [](cw::Record& r, std::size_t hr) {
         r.drop = (r.name == "RMM     " || r.name == "IPCODE  ") && hr == 1;
       },
       3, ""},
      {"something else where RMM may be",
       [](cw::Record& r, std::size_t) {
         // The reader takes a label other than RMM as the next required record, so the complaint
         // names TEMPK and not RMM.
         if (r.name == "RMM     ") cw::set_label(r, "RMMX");
       },
       0, out_of_sync("RMMX    ", "TEMPK   ")},
      {"TEMPK missing too",
       [](cw::Record& r, std::size_t) { r.drop = r.name == "RMM     " || r.name == "TEMPK   "; },
       0, out_of_sync("RHO     ", "TEMPK   ")},
      {"something else where IPCODE may be",
       [](cw::Record& r, std::size_t) {
         // IPCODE comes last, so an unknown label there ends the first hour as complete and is
         // taken for the U record of the second. That is why one hour is counted and U-LEV  1 is
         // the label expected.
         if (r.name == "IPCODE  ") cw::set_label(r, "IPCODEX");
       },
       1, out_of_sync("IPCODEX ", "U-LEV  1")},
  };
  for (const Case& c : cases) {
    std::size_t n = 0;  // records written, to know the hour of each
    const std::size_t header_records = mtest::layout_of(newer(2, 0), {}).size();
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      // The edit sees records before they are dropped, so the count advances by 15 per hour in
      // every case and the division gives the hour: the 16th record after the header has index 15
      // and belongs to hour 1.
      if (n >= header_records) c.edit(r, (n - header_records) / hour_records);
      ++n;
    };
    mtest::write_calmet(path, newer(2, 0), marked_hours(2, stamps), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    HourReads r = read_hours(t, path);
    EXPECT_EQ(r.dates.size(), c.hours) << c.what;
    EXPECT_EQ(r.console, c.console) << c.what;
    // A stop is expected exactly in the cases that expect console text.
    EXPECT_EQ(r.outcome.stopped, !c.console.empty()) << c.what;
    if (c.console.empty()) {
      EXPECT_EQ(r.dates, stamps) << c.what;
      EXPECT_TRUE(r.eof) << c.what;
    }
  }
}

// Where a newer file ends without IPCODE: right after IRH the hour is
// complete; the end of the data and failed reads otherwise as in the older
// layout (a file cut inside the next hour's first record drops that hour).
TEST(HourNewer, EndOfDataWithoutIpcode) {
  vztest::ScratchDir dir("model_hour_newer");
  const std::string full = "full.dat", path = "cut.dat";
  cw::Header h = newer(1, 0);
  // With both optional records left out, IRH is the last record of each hour and TEMPK follows
  // WSTAR directly.
  h.ipcode = false;
  h.rmm = false;
  const auto hours = marked_hours(1, {200519114, 200519115});
  mtest::write_calmet(full, h, hours);
  const auto bytes = mtest::read_bytes(full);
  const auto recs = mtest::layout_of(h, hours);
  const std::size_t h2 = cw::header_size(h) + cw::hour_size(h);
  ASSERT_EQ(h2 + cw::hour_size(h), bytes.size());
  struct Case {
    std::string what;
    std::size_t cut, hours;
    bool fails;
  };
  const std::size_t irh2 = second_hour(recs, "IRH     ", h2);
  const std::size_t wstar2 = second_hour(recs, "WSTAR   ", h2);
  // The whole file ends where IPCODE could still come, and that completes the hour. Ending after
  // WSTAR, where RMM could come, does not: TEMPK and the rest are still due, so it is a failed
  // read.
  const Case cases[] = {
      {"the whole file", bytes.size(), 2, false},
      {"inside the next hour's first length word", h2 + 3, 1, false},
      {"inside the next hour's first record", h2 + 30, 1, false},
      {"inside IRH", irh2 + 20, 1, true},
      {"right after WSTAR", second_hour(recs, "TEMPK   ", h2), 1, true},
      {"inside WSTAR", wstar2 + 10, 1, true},
  };
  for (const Case& c : cases) {
    mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(),
                                                        bytes.begin() + std::ptrdiff_t(c.cut)));
    mtest::ModelRun t;
    t.grid(NX, NY, 1);
    HourReads r = read_hours(t, path);
    EXPECT_EQ(r.dates.size(), c.hours) << c.what;
    EXPECT_EQ(r.outcome.stopped, c.fails) << c.what;
    if (c.fails) {
      EXPECT_EQ(r.outcome.status, vz::kExitReadError) << c.what;
      // Hourly reads do not name the layout: only header reads do.
      EXPECT_EQ(r.outcome.message.find("layout"), std::string::npos) << c.what;
    }
    EXPECT_EQ(r.console, "") << c.what;
  }
}

// A winds-only file (irtype 0): no temperature or humidity records, and both
// fields missing, whatever they held before; face winds still per lcalgrd.
TEST(HourNewer, WindsOnlyFile) {
  vztest::ScratchDir dir("model_hour_newer");
  const std::string path = "w.dat";
  for (int32_t lcalgrd : {0, 1}) {
    cw::Header h = newer(2, lcalgrd);
    // An irtype of 0 leaves U, V and the face winds if lcalgrd is 1, which makes 4 or 6 records an
    // hour for two levels. The size check below counts them at 24 bytes of label and time words
    // plus the values.
    h.irtype = 0;
    mtest::write_calmet(path, h, marked_hours(2, {200519114, 200519115}));
    EXPECT_EQ(mtest::read_bytes(path).size(), cw::header_size(h) + 2 * cw::hour_size(h));
    EXPECT_EQ(cw::hour_size(h), std::size_t(2 * (lcalgrd ? 3 : 2)) *
                                    cw::framed_size(24 + 4 * NX * NY));
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    // Both fields start with ordinary numbers, so -999 can only come from the reading and not from
    // an earlier state.
    std::fill(t.met.tempk.data(), t.met.tempk.data() + NX * NY * 2, 287.0f);
    std::fill(t.met.wvap.data(), t.met.wvap.data() + NX * NY * 2, 55.0f);
    const vz::MetFields& m = t.met;
    HourReads r = read_hours(t, path, 100, [&](int n) {
      for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= NY; ++j)
          for (int i = 1; i <= NX; ++i) {
            ASSERT_EQ(m.uwind(i, j, k), uval(i, j, k, n));
            ASSERT_EQ(m.vwind(i, j, k), vval(i, j, k, n));
            ASSERT_EQ(m.tempk(i, j, k), -999.0f);
          }
      for (int j = 1; j <= NY; ++j)
        for (int i = 1; i <= NX; ++i) ASSERT_EQ(m.wvap(i, j, 1), -999.0f);
    });
    EXPECT_FALSE(r.outcome.stopped) << r.outcome.message << r.console;
    EXPECT_EQ(r.dates, (std::vector<int32_t>{200519114, 200519115})) << lcalgrd;
  }
  // The older layout knows no winds-only files: irtype 0 is read as any other.
  cw::Header h = header(1, 0);
  h.irtype = 0;
  mtest::write_calmet(path, h, marked_hours(1, {200519114}));
  mtest::ModelRun t;
  t.grid(NX, NY, 1);
  HourReads r = read_hours(t, path);
  EXPECT_FALSE(r.outcome.stopped);
  // Humidity is read from the older file despite irtype 0: 32 at this cell.
  EXPECT_EQ(t.met.wvap(2, 3, 1), float(rhval(2, 3, 0)));
}

// The hour is filed under its end instant, carried into the next day and
// year; every record of the hour written the same way.
TEST(HourNewer, EndInstantGivesTheDate) {
  vztest::ScratchDir dir("model_hour_newer");
  const std::string path = "t.dat";
  struct Case {
    cw::Times times;
    int32_t date;
  };
  // Times are begin hour, begin seconds, end hour, end seconds. In the second case the end is hour
  // 23 plus 3600 seconds, hour 24 of day 191, which is filed as day 192 hour 0. In the last, day
  // 365 of 2004 runs on into day 366, while in 2005 it runs into the next year.
  const Case cases[] = {
      {{200519113, 0, 200519114, 0}, 200519114},
      {{200519122, 3600, 200519123, 3600}, 200519200},   // day end by seconds
      {{200519123, 0, 200519124, 0}, 200519200},         // day end as hour 24
      {{200536523, 0, 200536523, 3600}, 200600100},      // year end
      {{200536522, 3600, 200536524, 0}, 200600100},      // year end, mixed forms
      {{200436623, 0, 200436624, 0}, 200500100},         // leap year end
      {{200436523, 0, 200436524, 0}, 200436600},         // day 366 of a leap year
  };
  for (const Case& c : cases) {
    // The stamp 0 is only a filler; the explicit times set next are what the file gets.
    std::vector<cw::Hour> hours = marked_hours(2, {0});
    hours[0].times = c.times;
    mtest::write_calmet(path, newer(2, 1), hours);
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    HourReads r = read_hours(t, path);
    EXPECT_FALSE(r.outcome.stopped) << c.date << r.console << r.outcome.message;
    EXPECT_EQ(r.dates, std::vector<int32_t>{c.date});
  }
}

// Stamps compare both instants, each level against its own U record and the
// later records against the last level's; the same instant written two ways
// agrees. A disagreement prints the four time words of each record compared.
TEST(HourNewer, StampsCompareBothInstants) {
  vztest::ScratchDir dir("model_hour_newer");
  const std::string path = "h.dat";
  // The begin and end that the writer gives an hour stamped e: one hour earlier, with zero seconds
  // in both.
  const int32_t b = 200519113, e = 200519114;
  struct Case {
    std::string record;
    std::size_t offset;  // in the record: 8 begin, 12 begin seconds, 16 end, 20 end seconds
    int32_t value;
    std::string message;  // empty: they agree
    std::vector<vz::Item> times;
  };
  const std::string wind = "Times in wind portion of CALMET do not agree ";
  // One time word of one record is changed, and the expected list holds four words for each record
  // compared. A wind mismatch therefore prints twelve numbers, U, V and WFACE in turn, and a
  // two-dimensional one prints eight.
  const std::vector<Case> cases = {
      {"V-LEV  1", 8, b - 1, wind, {b, 0, e, 0, b - 1, 0, e, 0, b, 0, e, 0}},
      {"WFACE  2", 20, 60, wind, {b, 0, e, 0, b, 0, e, 0, b, 0, e, 60}},
      {"T-LEV  1", 12, 1, "Times in temperature of CALMET do not agree ",
       {b, 0, e, 0, b, 1, e, 0, b, 0, e, 0}},
      {"IRH     ", 16, e + 1, "Times in NOOBS IRH portion of CALMET do not agree ",
       {b, 0, e, 0, b, 0, e + 1, 0}},
      {"RMM     ", 8, b + 1, "Times in precip. data portion of CALMET do not agree ",
       {b, 0, e, 0, b + 1, 0, e, 0}},
      // Another writing of the same instant: end e - 1 with end seconds 3600.
      {"V-LEV  2", 16, e - 1, "", {}},
  };
  for (const Case& c : cases) {
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name != c.record) return;
      cw::set_i32(r, c.offset, c.value);
      // Completes the second writing of the instant: hour 13 plus 3600 seconds is hour 14. The end
      // hour alone would be one hour early and would not agree.
      if (c.message.empty() && c.offset == 16) cw::set_i32(r, 20, 3600);
    };
    mtest::write_calmet(path, newer(2, 1), marked_hours(2, {e}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    HourReads r = read_hours(t, path);
    if (c.message.empty()) {
      EXPECT_FALSE(r.outcome.stopped) << c.record << r.console;
      EXPECT_EQ(r.dates, std::vector<int32_t>{e}) << c.record;
    } else {
      EXPECT_TRUE(r.outcome.stopped) << c.record;
      EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.record;
      EXPECT_EQ(r.console, vz::free_form({c.message}) + vz::free_form(c.times)) << c.record;
    }
  }
}

// Output steps other than one hour cannot be paired with hourly observations;
// nor can times that are not dates.
TEST(HourNewer, StepsOtherThanAnHourAreRefused) {
  vztest::ScratchDir dir("model_hour_newer");
  const std::string path = "s.dat";
  struct Case {
    cw::Times times;
    const char* says;
  };
  // The step is the end instant minus the begin instant, seconds included: 13 h 1800 s to 14 h is
  // 1800 seconds. Day 0 and day 366 of 2005 are not dates. The last three are one hour long but
  // use 10800 seconds, hour 30, or hour 24 with 3600 seconds on top, and are refused as times
  // before the step could pass.
  const Case cases[] = {
      {{200519114, 0, 200519114, 1800}, "CALMET step of 1800 seconds, not one hour"},
      {{200519113, 1800, 200519114, 0}, "CALMET step of 1800 seconds, not one hour"},
      {{200519112, 0, 200519114, 0}, "CALMET step of 7200 seconds, not one hour"},
      {{200519114, 0, 200519114, 0}, "CALMET step of 0 seconds, not one hour"},
      {{200519114, 0, 200519113, 0}, "CALMET step of -3600 seconds, not one hour"},
      {{200500000, 0, 200500001, 0}, "CALMET hour whose times are not dates of years 0-9999"},
      {{200519113, 0, 200536600, 0}, "CALMET hour whose times are not dates of years 0-9999"},
      // one hour apart, but by hours and seconds that carry unseen
      {{200519110, 10800, 200519114, 0}, "CALMET hour whose times are not dates of years 0-9999"},
      {{200519130, 0, 200519131, 0}, "CALMET hour whose times are not dates of years 0-9999"},
      {{200519124, 3600, 200519125, 3600},
       "CALMET hour whose times are not dates of years 0-9999"},
  };
  for (const Case& c : cases) {
    // The first hour is regular and the second gets the times under test, which shows that the
    // refusal comes at the hour concerned and not when the file is opened.
    std::vector<cw::Hour> hours = marked_hours(1, {200519113, 0});
    hours[1].times = c.times;
    mtest::write_calmet(path, newer(1, 0), hours);
    mtest::ModelRun t;
    t.grid(NX, NY, 1);
    HourReads r = read_hours(t, path);
    EXPECT_EQ(r.dates.size(), 1u) << c.says;  // the hour before is read
    EXPECT_TRUE(r.outcome.stopped) << c.says;
    EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.says;
    EXPECT_EQ(r.outcome.message.rfind(c.says, 0), 0u) << r.outcome.message;
    // The message must name the record and the file and stay on one line, and nothing goes to the
    // console.
    EXPECT_NE(r.outcome.message.find("U-LEV  1"), std::string::npos) << r.outcome.message;
    EXPECT_NE(r.outcome.message.find(path), std::string::npos) << r.outcome.message;
    EXPECT_EQ(r.outcome.message.find('\n'), std::string::npos);
    EXPECT_EQ(r.console, "");
  }
}

}  // namespace

// Where the run-control record of a layout keeps a field.
std::size_t grid_offset(const vz::CalmetLayout& l, vz::GridRole role) {
  // Looks the offset up by role, so the same edits reach the right word in both layouts.
  for (std::size_t k = 0; k < l.ngrid_fields; ++k)
    if (l.grid_fields[k].role == role) return l.grid_fields[k].offset;
  ADD_FAILURE() << "no such field";
  return 0;
}

TEST(Hour, FirstHourMustHoldTheDeclaredGrid) {
  // The model fields are created only after this: a first U record that
  // cannot hold a level of the declared grid is refused before any memory is
  // taken for the grid, and a file without hours reads as such. In both
  // layouts, whose records carry different time words.
  vztest::ScratchDir dir("model_first_hour");
  const std::string path = "h.dat";
  for (const bool newer_layout : {false, true}) {
    const cw::Header h = newer_layout ? newer(2, 1) : header(2, 1);
    const vz::CalmetLayout& l = newer_layout ? vz::calmet_layout_v21() : vz::calmet_layout_v20();
    // Bytes of one level's payload: 8 of label, 4 per time word, 4 per value. That is 8 + 4 + 48 =
    // 60 with one time word and 8 + 16 + 48 = 72 with four.
    const std::size_t level = 8 + 4 * std::size_t(l.time_words) + 4 * std::size_t(NX * NY);
    const std::size_t nx_at = grid_offset(l, vz::GridRole::nx);
    const std::size_t ny_at = grid_offset(l, vz::GridRole::ny);
    const std::size_t nz_at = grid_offset(l, vz::GridRole::nz);
    const std::string declared = "CALMET file h.dat declares a grid of NX, NY, NZ = ";
    const std::string refused_3x4 =
        declared + "3, 4, 2, but its first hourly record holds " + std::to_string(level - 4) +
        " bytes, fewer than the " + std::to_string(level) + " of a label, a stamp and NX x NY values";
    // Drops the last value of the first U record, leaving 56 or 68 bytes.
    const cw::Edit one_value_short = [level](cw::Record& r) {
      if (r.name == "U-LEV  1") cw::cut(r, level - 4);
    };
    struct Case {
      const char* what;
      std::size_t segment;
      cw::Edit edit;
      int hours;
      std::uintmax_t cut_at;  // bytes kept of the file; 0: all
      bool holds;
      std::string message;  // the refusal; empty: none
    };
    // A first record longer than needed is accepted; only a shorter one is refused. A file with no
    // hour, or one that ends inside its first record, is not refused either: the answer is false
    // without a message.
    const std::vector<Case> cases = {
        {"a whole hour", 0, nullptr, 1, 0, true, ""},
        {"in segments of 16 bytes", 16, nullptr, 1, 0, true, ""},
        {"a first record longer than a level", 0,
         [](cw::Record& r) {
           if (r.name == "U-LEV  1") r.payload.resize(r.payload.size() + 40);
         },
         1, 0, true, ""},
        {"no hours after the header", 0, nullptr, 0, 0, false, ""},
        {"the file ends inside the first record", 0, nullptr, 1, cw::header_size(h) + 20, false,
         ""},
        {"one value short", 0, one_value_short, 1, 0, false, refused_3x4},
        {"one value short, in segments", 16, one_value_short, 1, 0, false, refused_3x4},
        {"a header declaring a far larger grid than the hours hold", 0,
         [&](cw::Record& r) {
           if (r.name != "GRID") return;
           // Only the header claims the large grid; the records keep their 3 x 4 values. One level
           // would need 12 + 4 * 11585 * 11585 = 536848912 bytes in the older layout against the
           // 60 present.
           cw::set_i32(r, nx_at, 11585);
           cw::set_i32(r, ny_at, 11585);
           cw::set_i32(r, nz_at, 1);
         },
         1, 0, false,
         declared + "11585, 11585, 1, but its first hourly record holds " +
             std::to_string(level) + " bytes, fewer than the " +
             std::to_string(level - 4 * NX * NY + 4 * 11585 * 11585) +
             " of a label, a stamp and NX x NY values"},
        // Levels cost memory too: each needs a U and a V record in the file.
        {"a header declaring far more levels than an hour holds", 0,
         [&](cw::Record& r) {
           // The first record does fit a 3 x 4 level, so this is caught by the total instead: a
           // million levels need two million U and V records of level + 8 bytes, the 8 being the
           // length words around each.
           if (r.name == "GRID") cw::set_i32(r, nz_at, 1000000);
         },
         1, 0, false,
         declared + "3, 4, 1000000, but it holds " + std::to_string(cw::hour_size(h)) +
             " bytes after its header, fewer than the " +
             std::to_string(2 * 1000000 * (level + 8)) + " of one hour's U and V records"},
        {"the file ends after the first U record", 0, nullptr, 1,
         cw::header_size(h) + level + 8, false,
         declared + "3, 4, 2, but it holds " + std::to_string(level + 8) +
             " bytes after its header, fewer than the " + std::to_string(4 * (level + 8)) +
             " of one hour's U and V records"},
    };
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (newer_layout ? " (2.1)" : " (2.0)");
      cw::Options opt;
      opt.segment = c.segment;
      opt.edit = c.edit;
      mtest::write_calmet(path, h,
                          marked_hours(2, std::vector<int32_t>(std::size_t(c.hours), 200501000)),
                          opt);
      if (c.cut_at > 0) {
        ASSERT_TRUE(cw::cut_file(path, c.cut_at)) << what;
      }
      // No grid is set up on purpose: the check has to work from the file alone, before any field
      // exists.
      mtest::ModelRun t;
      vz::CalmetFile f;
      ASSERT_TRUE(f.open(path)) << what;
      // Starts as the opposite of the expected answer, so the comparison passes only if the call
      // really returned one.
      bool holds = !c.holds;
      auto s = vztest::capture_failure([&] { holds = vz::first_hour_holds_grid(t.con, t.domain, f); });
      EXPECT_EQ(s.message, c.message) << what;
      EXPECT_EQ(s.stopped, !c.message.empty()) << what;
      if (!c.message.empty()) {
        EXPECT_EQ(s.status, vz::kExitFailure) << what;
        // After a refusal there is no answer, so the checks of the result and the file position do
        // not apply.
        continue;
      }
      EXPECT_EQ(holds, c.holds) << what;
      // The rewind matters because readcalhdr, called next, reads the header from the start of the
      // same open file.
      EXPECT_EQ(f.offset(), 0) << what << ": the file is rewound";
      EXPECT_EQ(t.met.uwind.size1(), 0) << what << ": no field is created here";
      // Only files without a usable hour go on: for them readcalmet must report the end of the
      // data although the fields have no size.
      if (holds) continue;
      // Without an hour the header is read and the end of the data found,
      // with no fields created.
      auto r = vztest::capture_failure([&] {
        bool lcalgrd = false, eof = false;
        int32_t yr = 0, day = 0, hr = 0;
        vz::readcalhdr(t.con, t.domain, f, lcalgrd);
        vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, eof, lcalgrd);
        EXPECT_TRUE(eof) << what;
      });
      EXPECT_FALSE(r.stopped) << what << ": " << r.message;
    }
  }
}
