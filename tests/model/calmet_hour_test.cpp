// Hourly record groups: values, end of data, failed reads, labels and stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmet_files.h"
#include "core/console.h"
#include "model/calmet_header.h"
#include "model/calmet_hour.h"
#include "model/records.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;

// Twelve cells in unequal directions: a reader that swapped i and j would put values into the
// wrong cells. An hourly record's contents are 12 bytes of label and stamp and 4 a cell, here 12 +
// 4 * 12 = 60 bytes.
constexpr int NX = 3, NY = 4;

// With lcalgrd 1 the writer puts out WFACE and T-LEV records, with 0 it leaves them out. What is
// not set here keeps the writer's defaults.
cw::Header header(int nz, int32_t lcalgrd) {
  cw::Header h;
  h.nx = NX;
  h.ny = NY;
  h.nz = nz;
  h.lcalgrd = lcalgrd;
  h.nssta = 1;
  return h;
}

// Hundreds give the level, tens the row, units the column: cell (2, 3) at level 2 is 232 in hour 0
// and 232.5 in hour 1. Such values are exact in a float, so tests may compare with ==. From hour 2
// on they would repeat a neighbouring column's value of hour 0.
float uval(int i, int j, int k, int hour) { return float(100 * k + 10 * j + i) + 0.5f * float(hour); }
// The opposite sign shows U and V taken for each other.
float vval(int i, int j, int k, int hour) { return -uval(i, j, k, hour); }
// Steps of a quarter, and an eighth from hour to hour, stay exact in a float: 232 gives 308.
float tval(int i, int j, int k, int hour) { return 250.0f + uval(i, j, k, hour) * 0.25f; }
// A whole number without a level, as the humidity record holds integers for one level: cell (2, 3)
// in hour 1 gives 33.
int32_t rhval(int i, int j, int hour) { return 10 * j + i + hour; }

// Hours whose every value tells where it came from.
std::vector<cw::Hour> marked_hours(int nz, const std::vector<int32_t>& stamps) {
  std::vector<cw::Hour> out;
  for (std::size_t n = 0; n < stamps.size(); ++n) {
    cw::Hour hr;
    hr.stamp = stamps[n];
    // Column fastest, then row, then level: the order in which the writer takes the cells, so the
    // loops must not be swapped.
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= NY; ++j)
        for (int i = 1; i <= NX; ++i) {
          hr.u.push_back(uval(i, j, k, int(n)));
          hr.v.push_back(vval(i, j, k, int(n)));
          hr.t.push_back(tval(i, j, k, int(n)));
        }
    // Outside the level loop, since humidity has one value a column. The other two-dimensional
    // fields stay empty, and the writer still puts out their records.
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) hr.irh.push_back(rhval(i, j, int(n)));
    out.push_back(hr);
  }
  return out;
}

// What a run leaves behind. It is filled while reading, so the hours read before a stop remain in
// it.
struct HourReads {
  // Status is -1 and stopped is false when the reading came to its end without a stop.
  vztest::Stopped outcome;
  std::string console;
  std::vector<int32_t> dates;  // year*100000 + day*100 + hour of each hour read
  // Set by readcalmet at the end of the data; it stays false when a read stops the run, which
  // ShortRecords checks.
  bool eof = false;
};

// readcalhdr, then readcalmet until the end of the data (or `most` hours).
HourReads read_hours(mtest::ModelRun& t, const std::string& path, int most = 100,
                     const std::function<void(int)>& after_hour = nullptr) {
  HourReads r;
  vz::CalmetFile f;
  EXPECT_TRUE(f.open(path));
  // A stop inside the readers comes back as a value here, so the test can look at its status and
  // message. The lambda holds r by reference to keep what was read before it.
  r.outcome = vztest::capture_failure([&] {
    bool lcalgrd = false;
    int32_t npsta = 0, nssta = 0;
    vz::readcalhdr(t.con, t.domain, f, lcalgrd, npsta, nssta);
    for (int n = 0; n < most; ++n) {
      // Set afresh for each call, to a value no stamp gives, so that a write at the end of the
      // data shows.
      int32_t yr = -5, day = -5, hr = -5;
      vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, r.eof, lcalgrd, npsta, nssta);
      if (r.eof) {
        EXPECT_EQ(yr, -5);  // left alone at the end of the data
        EXPECT_EQ(day, -5);
        EXPECT_EQ(hr, -5);
        break;
      }
      // Puts the stamp together again: 2005, 191 and 14 give 200519114.
      r.dates.push_back(yr * 100000 + day * 100 + hr);
      // Must run before the next readcalmet, which writes the next hour over the same t.met.
      if (after_hour) after_hour(n);
    }
  });
  // Taken after the capture, so that it includes what was printed just before a stop.
  r.console = t.console();
  return r;
}

TEST(Hour, ValuesLandWhereTheyBelong) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  const int nz = 2;
  // The hourly records' 60 bytes lie between 5 and 1000, so the sizes cover records that must be
  // joined from pieces and records that fit in one. The values may not depend on it.
  for (std::size_t seg : {std::size_t(0), std::size_t(5), std::size_t(1000)}) {
    cw::Options opt;
    opt.segment = seg;
    mtest::write_calmet(path, header(nz, 1), marked_hours(nz, {200519114, 200519115}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, nz);
    // A reference, so that the lambda sees the hour just read and not the fields as they were
    // before the reading.
    const vz::MetFields& m = t.met;
    HourReads r = read_hours(t, path, 100, [&](int n) {
      for (int k = 1; k <= nz; ++k)
        for (int j = 1; j <= NY; ++j)
          for (int i = 1; i <= NX; ++i) {
            // A failed ASSERT leaves only the lambda: the later hours are still read and checked.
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

TEST(Hour, WithoutTemperatureRecordsTheTemperatureIsMissing) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  const cw::Header h = header(2, 0);
  mtest::write_calmet(path, h, marked_hours(2, {200501000}));
  // U1 V1 U2 V2 and the eleven two-dimensional records.
  EXPECT_EQ(cw::hour_size(h), 15 * cw::framed_size(12 + 4 * NX * NY));
  mtest::ModelRun t;
  t.grid(NX, NY, 2);
  // A value that is neither missing nor in the file: -999 afterwards can only come from the
  // reader, not from the state the fields were created in.
  std::fill(t.met.tempk.data(), t.met.tempk.data() + NX * NY * 2, 287.0f);
  HourReads r = read_hours(t, path);
  EXPECT_FALSE(r.outcome.stopped);
  EXPECT_EQ(r.dates.size(), 1u);
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) EXPECT_EQ(t.met.tempk(i, j, 1), -999.0f);
  // The second level's wind, 232, shows that the reader kept its place in the file without the
  // face winds and temperatures.
  EXPECT_EQ(t.met.uwind(2, 3, 2), uval(2, 3, 2, 0));
}

// Offset of the named record of the second hour in the file's layout.
std::size_t second_hour(const std::vector<mtest::Written>& recs, const std::string& name,
                        std::size_t hour_start) {
  // Both hours have records of the same names, so the search starts at hour_start and takes the
  // first match in file order.
  for (const auto& r : recs)
    if (r.offset >= hour_start && r.name == name) return r.offset;
  // Marks the test as failed but goes on; the caller then gets offset 0.
  ADD_FAILURE() << "no record " << name;
  return 0;
}

TEST(Hour, EndOfDataAndFailedReads) {
  vztest::ScratchDir dir("model_hour");
  const std::string full = "full.dat", path = "cut.dat";
  const int nz = 2;
  const cw::Header h = header(nz, 1);
  const auto hours = marked_hours(nz, {200501000, 200501001});
  mtest::write_calmet(full, h, hours);
  const auto bytes = mtest::read_bytes(full);
  // Offsets come from the same header and hours as the file. They hold only for an unsegmented
  // file, which the size check below confirms.
  const auto recs = mtest::layout_of(h, hours);
  // First byte of the first and of the second hour.
  const std::size_t h1 = cw::header_size(h), h2 = h1 + cw::hour_size(h);
  ASSERT_EQ(h2 + cw::hour_size(h), bytes.size());

  struct Case {
    std::string what;
    // Bytes kept from the start of the full file.
    std::size_t cut;
    std::size_t hours;  // read before the end of the data
    bool fails;         // a failed read instead
  };
  // Data that run out before or inside a U record, at level 1 or a later one, count as the end of
  // the data, and the unfinished hour is not handed on. Once a level's U has been read, its V and
  // all that follows must be there: a cut at V-LEV 1 fails, while one at U-LEV 2 ends quietly.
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
  // All eleven two-dimensional records are due after the levels, so a file that ends before one of
  // them is a failed read, even when only the last is absent.
  for (const char* l : {"IPGT    ", "USTAR   ", "ZI      ", "EL      ", "WSTAR   ", "RMM     ",
                        "TEMPK   ", "RHO     ", "QSW     ", "IRH     ", "IPCODE  "})
    cases.push_back({std::string("before ") + l, second_hour(recs, l, h2), 1, true});
  // Twenty bytes are the length word, label, stamp and one cell: the record starts well and then
  // breaks off.
  cases.push_back({"inside the humidity", second_hour(recs, "IRH     ", h2) + 20, 1, true});

  for (const Case& c : cases) {
    mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(),
                                                        bytes.begin() + std::ptrdiff_t(c.cut)));
    mtest::ModelRun t;
    t.grid(NX, NY, nz);
    HourReads r = read_hours(t, path);
    EXPECT_EQ(r.dates.size(), c.hours) << c.what;
    EXPECT_EQ(r.outcome.stopped, c.fails) << c.what;
    // A failed read has an exit status of its own, apart from the kExitFailure of wrong labels and
    // stamps, and its message names the file. Nothing goes to the console.
    if (c.fails) {
      EXPECT_EQ(r.outcome.status, vz::kExitReadError) << c.what;
      EXPECT_NE(r.outcome.message.find(path), std::string::npos) << c.what;
    } else {
      EXPECT_TRUE(r.eof) << c.what;
    }
    EXPECT_EQ(r.console, "") << c.what;
  }
}

TEST(Hour, ShortRecords) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  struct Case {
    const char* name;
    // Bytes of the record's contents that stay. The length words are written to match, so the file
    // is well formed and the record merely too short.
    std::size_t keep;
    bool fails;
  };
  // A whole record has 60 bytes. The cases lose one byte (59) or the last cell (56), or keep only
  // the label (8), the label and part of the stamp (11), or both without a cell (12). As with cut
  // files, a short U is the end of the data and a short record of another kind a failed read.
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
    EXPECT_EQ(r.outcome.status, c.fails ? vz::kExitReadError : -1) << c.name;
    // Not even the U-LEV 2 case counts an hour, though level 1 was read in full before it.
    EXPECT_EQ(r.dates.size(), 0u) << c.name;
    EXPECT_EQ(r.eof, !c.fails) << c.name;
  }
}

// The labels go in with all 8 characters, blanks included, because the reader prints them
// unshortened.
std::string out_of_sync(const std::string& read, const std::string& want) {
  return " CALMET file out of sync.  Read " + read + " expecting " + want + "\n";
}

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
  // The header tells the reader which label comes next, so each case changes either the records or
  // the header's flag and names the first label that then does not fit.
  const std::vector<Case> cases = {
      {"levels numbered from 0", 3, 0,
       [](cw::Record& r) {
         if (r.name == "U-LEV  1") cw::set_label(r, "U-LEV  0");
       },
       out_of_sync("U-LEV  0", "U-LEV  1")},
      {"level 3 where level 2 is due", 3, 0,
       [](cw::Record& r) {
         // Leaves U-LEV 1, V-LEV 1, U-LEV 2, V-LEV 3: the U of level 2 still fits, and the V after
         // it is the first to differ.
         if (r.name == "V-LEV  2" || r.name == "U-LEV  3") r.drop = true;
       },
       out_of_sync("V-LEV  3", "V-LEV  2")},
      {"face winds in a file without them", 2, 1,
       [](cw::Record& r) {
         // Byte 84 of the grid record, after 21 words of 4 bytes, holds lcalgrd. The records were
         // written for 1, so the face winds stay in the file while the reader expects the next
         // level.
         if (r.name == "GRID") cw::set_i32(r, 84, 0);
       },
       out_of_sync("WFACE  1", "U-LEV  2")},
      {"face winds after the last level", 1, 1,
       [](cw::Record& r) {
         // A flag of 2 does not announce face winds either: after the only level the reader looks
         // for IPGT.
         if (r.name == "GRID") cw::set_i32(r, 84, 2);
       },
       out_of_sync("WFACE  1", "IPGT    ")},
      {"temperatures in a file without them", 1, 1,
       [](cw::Record& r) {
         if (r.name == "GRID") cw::set_i32(r, 84, 0);
         // Without this the reader would stop at the face wind and never reach the temperatures.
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
         // The name is as long as the right one and differs only in its last two characters, so
         // the whole label must be compared.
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
    EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.what;
    // The text went to the console before the stop, so the failure itself brings no message.
    EXPECT_EQ(r.outcome.message, "") << c.what;
    EXPECT_EQ(r.console, c.console) << c.what;
  }
}

TEST(Hour, StampDisagreements) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  const int32_t s = 200501005, x = 200501006;
  struct Case {
    std::string record;
    int32_t lcalgrd;
    std::string message;
    // The stamps as printed, the U stamp first in the wind cases. Without face winds there are two
    // of them, as in the V-LEV 2 case with lcalgrd 0.
    std::vector<vz::Item> stamps;
  };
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
  // These records have one stamp each, printed after the hour's own: {s, x}.
  for (const auto& [label, message] : twod) cases.push_back({label, 1, message, {s, x}});

  for (const Case& c : cases) {
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      // The stamp follows the 8-byte label. Only one record is changed, so the disagreement can be
      // found nowhere else.
      if (r.name == c.record) cw::set_i32(r, 8, x);
    };
    mtest::write_calmet(path, header(2, c.lcalgrd), marked_hours(2, {s}), opt);
    mtest::ModelRun t;
    t.grid(NX, NY, 2);
    HourReads r = read_hours(t, path);
    EXPECT_TRUE(r.outcome.stopped) << c.record;
    EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.record;
    EXPECT_EQ(r.console, vz::free_form({c.message}) + vz::free_form(c.stamps)) << c.record;
  }
}

// Levels are each checked against their own U stamp; the hour's date and the
// later records follow the last level.
TEST(Hour, LevelsWithTheirOwnStamps) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  cw::Options opt;
  opt.edit = [](cw::Record& r) {
    // The length is tested first because substr(5) throws on a name as short as GRID. Temperatures
    // keep the hour's stamp, since they must agree with the last level.
    if (r.name.size() != 8 || r.name.rfind("T-LEV", 0) == 0) return;
    // U, V and WFACE of a level change together, so each level agrees within itself. Level 3 keeps
    // 200501001, which becomes the hour's date.
    if (r.name.substr(5) == "  1") cw::set_i32(r, 8, 200401523);
    if (r.name.substr(5) == "  2") cw::set_i32(r, 8, 200501000);
  };
  mtest::write_calmet(path, header(3, 1), marked_hours(3, {200501001}), opt);
  mtest::ModelRun t;
  t.grid(NX, NY, 3);
  HourReads r = read_hours(t, path);
  EXPECT_FALSE(r.outcome.stopped) << r.console;
  EXPECT_EQ(r.dates, std::vector<int32_t>{200501001});
}

TEST(Hour, FieldsMustBeCreatedForTheGrid) {
  vztest::ScratchDir dir("model_hour");
  const std::string path = "h.dat";
  mtest::write_calmet(path, header(2, 1), marked_hours(2, {200501000}));
  mtest::ModelRun t;
  // Set by hand, since the domain must fit the file's two levels while the fields below get only
  // one. The reader has to stop instead of writing level 2 outside them.
  t.domain.nx = NX;
  t.domain.ny = NY;
  t.domain.nz = 2;
  vz::alloc_met(t.met, NX, NY, 1);
  HourReads r = read_hours(t, path);
  EXPECT_TRUE(r.outcome.stopped);
  EXPECT_EQ(r.outcome.status, vz::kExitFailure);
}

}  // namespace
