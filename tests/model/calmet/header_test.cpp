// Header reader and grid set-up, on files from the writer (edited where a fault
// is wanted).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/calmet/header.h"
#include "model/grid.h"
#include "model/calmet/records.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;
using vztest::Stopped;

cw::Header small_header() {
  cw::Header h;
  h.nx = 3;
  h.ny = 2;
  h.nz = 2;
  h.comments = {"first comment", "second comment"};
  return h;
}

std::string pad8(const std::string& s) { return s + std::string(8 - s.size(), ' '); }

// Runs readcalhdr on a file; the console and outcome come back.
struct HeaderRead {
  Stopped outcome;
  std::string console;
  bool lcalgrd = false;
  std::string next_label;  // label of the record after the header
};
HeaderRead read_header(const std::string& path, mtest::ModelRun* shared = nullptr) {
  mtest::ModelRun local;
  mtest::ModelRun& t = shared ? *shared : local;
  HeaderRead r;
  vz::CalmetFile f;
  EXPECT_TRUE(f.open(path));
  r.outcome = vztest::capture_failure([&] {
    vz::readcalhdr(t.con, t.domain, f, r.lcalgrd);
    char label[8];
    if (f.read(label, 8) == vz::CalmetFile::Status::ok) r.next_label.assign(label, 8);
  });
  r.console = t.console();
  return r;
}

// Opens a file and reads its header, for tests that look at the file after
// it; gives the header's lcalgrd.
bool open_past_header(const std::string& path, mtest::ModelRun& t, vz::CalmetFile& f) {
  mtest::open_file(f, path);
  bool lcalgrd = false;
  vz::readcalhdr(t.con, t.domain, f, lcalgrd);
  return lcalgrd;
}

std::string out_of_sync(const std::string& read, const std::string& want) {
  return " CALMET file out of sync.  Read " + read + " expecting " + want + "\n";
}

// In both layouts: the newer one keeps the counts at other offsets and puts
// four words after each label instead of one.
TEST(Header, LabelOrderForEveryStationCombination) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  for (const char* dataver : {"2.0", "2.1"})
  for (int32_t ns : {0, 2, -1})
    for (int32_t nu : {0, 1, -4})
      for (int32_t np : {0, 3}) {
        cw::Header h = small_header();
        h.dataver = dataver;
        h.nssta = ns;
        h.nusta = nu;
        h.npsta = np;
        std::vector<std::string> want;
        if (ns > 0) want.insert(want.end(), {"XSSTA", "YSSTA"});
        if (nu > 0) want.insert(want.end(), {"XUSTA", "YUSTA"});
        if (np > 0) want.insert(want.end(), {"XPSTA", "YPSTA"});
        want.insert(want.end(), {"Z0", "ILANDU", "ELEV", "XLAI"});
        if (ns > 0) want.push_back("NEARS");
        const std::string tag = std::string(dataver) + ": " + std::to_string(ns) + "," +
                                std::to_string(nu) + "," + std::to_string(np);

        mtest::write_calmet(path, h, mtest::hours_at({200501000}));
        HeaderRead good = read_header(path);
        EXPECT_FALSE(good.outcome.stopped) << tag;
        EXPECT_EQ(good.console, "") << tag;
        // The station records are passed: the hours begin next.
        EXPECT_EQ(good.next_label, "U-LEV  1") << tag;

        // Each label in turn replaced: the mismatch names exactly that label.
        for (const std::string& lab : want) {
          cw::Options opt;
          opt.edit = [&](cw::Record& r) {
            if (r.name == pad8(lab)) cw::set_label(r, "BADLABEL");
          };
          mtest::write_calmet(path, h, {}, opt);
          HeaderRead bad = read_header(path);
          EXPECT_TRUE(bad.outcome.stopped) << tag << " " << lab;
          EXPECT_EQ(bad.outcome.status, vz::kExitFailure) << tag << " " << lab;
          EXPECT_EQ(bad.outcome.message, "") << tag << " " << lab;
          EXPECT_EQ(bad.console, out_of_sync("BADLABEL", pad8(lab))) << tag << " " << lab;
        }
      }
}

TEST(Header, LabelFaults) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  struct Case {
    const char* what;
    int32_t nssta;
    cw::Edit edit;
    std::string console;
  };
  const std::string nul_label("XSSTA\0\0\0", 8);
  const std::vector<Case> cases = {
      {"NUL padding is not blank padding", 1,
       [&](cw::Record& r) {
         if (r.name == "XSSTA   ") std::memcpy(r.payload.data(), nul_label.data(), 8);
       },
       out_of_sync(nul_label, "XSSTA   ")},
      {"a record out of order", 0,
       [](cw::Record& r) {
         if (r.name == "Z0      ") r.drop = true;
       },
       out_of_sync("ILANDU  ", "Z0      ")},
      {"station records the counts do not announce", 1,
       [](cw::Record& r) {
         if (r.name == "GRID") cw::set_i32(r, 56, 0);
       },
       out_of_sync("XSSTA   ", "Z0      ")},
      {"labels compared in full", 0,
       [](cw::Record& r) {
         if (r.name == "XLAI    ") cw::set_label(r, "XLAI   x");
       },
       out_of_sync("XLAI   x", "XLAI    ")},
  };
  for (const Case& c : cases) {
    cw::Header h = small_header();
    h.nssta = c.nssta;
    cw::Options opt;
    opt.edit = c.edit;
    mtest::write_calmet(path, h, {}, opt);
    HeaderRead r = read_header(path);
    EXPECT_TRUE(r.outcome.stopped) << c.what;
    EXPECT_EQ(r.outcome.status, vz::kExitFailure) << c.what;
    EXPECT_EQ(r.console, c.console) << c.what;
  }
}

TEST(Header, LcalgrdIsTheLowestBit) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  for (auto [word, want] : std::vector<std::pair<int32_t, bool>>{
           {1, true}, {-1, true}, {0, false}, {2, false}, {3, true}}) {
    cw::Header h = small_header();
    h.lcalgrd = word;
    mtest::write_calmet(path, h, {});
    HeaderRead r = read_header(path);
    EXPECT_FALSE(r.outcome.stopped) << word;
    EXPECT_EQ(r.lcalgrd, want) << word;
  }
}

// Records longer than taken, an empty record after the grid record, any count
// of comments of any length: all read without complaint.
TEST(Header, SurplusAndEmptyRecordsPass) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  struct Case {
    const char* what;
    std::vector<std::string> comments;
    cw::Edit edit;
  };
  const std::vector<Case> cases = {
      {"no comments", {}, nullptr},
      {"three comments", {"a", "b", "c"}, nullptr},
      {"short comment", {"a"},
       [](cw::Record& r) {
         if (r.name == "COMMENT") cw::cut(r, 5);
       }},
      {"long grid record", {"a"},
       [](cw::Record& r) {
         if (r.name == "GRID") r.payload.resize(148 + 28, 7);
       }},
      {"empty record after the grid", {"a"},
       [](cw::Record& r) {
         if (r.name == "ZFACE") r.payload.clear();
       }},
  };
  for (const Case& c : cases) {
    cw::Header h = small_header();
    h.nssta = 1;
    h.comments = c.comments;
    cw::Options opt;
    opt.edit = c.edit;
    mtest::write_calmet(path, h, mtest::hours_at({200501000}), opt);
    HeaderRead r = read_header(path);
    EXPECT_FALSE(r.outcome.stopped) << c.what << ": " << r.outcome.message;
    EXPECT_EQ(r.next_label, "U-LEV  1") << c.what;
  }
}

// The diagnostic names the layout the header was read by.
TEST(Header, ShortRecordsAreFailedReads) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  struct Case {
    const char* dataver;
    const char* name;
    std::size_t keep;
  };
  const Case cases[] = {{"2.0", "DATASET", 95}, {"2.0", "NCOM", 3},      {"2.0", "GRID", 147},
                        {"2.0", "XSSTA   ", 7}, {"2.0", "Z0      ", 11}, {"2.0", "ELEV    ", 8},
                        {"2.0", "NEARS   ", 0}, {"2.1", "GRID", 175},    {"2.1", "GRID", 148},
                        {"2.1", "NCOM", 0},     {"2.1", "Z0      ", 11}, {"2.1", "NEARS   ", 7}};
  for (const Case& c : cases) {
    cw::Header h = small_header();
    h.dataver = c.dataver;
    h.nssta = 1;
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name == c.name) cw::cut(r, c.keep);
    };
    mtest::write_calmet(path, h, {}, opt);
    HeaderRead r = read_header(path);
    const std::string what = std::string(c.dataver) + " " + c.name;
    EXPECT_TRUE(r.outcome.stopped) << what;
    EXPECT_EQ(r.outcome.status, vz::kExitReadError) << what;
    EXPECT_NE(r.outcome.message.find(path), std::string::npos) << what;
    // The dataset record itself is read before any layout is known: the older one is assumed.
    const std::string layout = std::string("(layout of dataset version ") +
                               (std::string(c.name) == "DATASET" ? "2.0" : c.dataver) + ")";
    EXPECT_NE(r.outcome.message.find(layout), std::string::npos) << r.outcome.message;
    EXPECT_EQ(r.outcome.message.find('\n'), std::string::npos) << what;
    EXPECT_EQ(r.console, "") << what;
  }
  // The whole message, once.
  cw::Header h = small_header();
  h.dataver = "2.1";
  cw::Options opt;
  opt.edit = [](cw::Record& r) {
    if (r.name == "GRID") cw::cut(r, 148);
  };
  mtest::write_calmet(path, h, {}, opt);
  EXPECT_EQ(read_header(path).outcome.message,
            "VUZAduda: read of the CALMET grid record (layout of dataset version 2.1) failed "
            "(record shorter than the fields read): h.dat");
}

// The surface stations' positions come back as written, in both layouts; a
// list record too short for its values gives no list and reads on as before.
TEST(Header, ListedSurfaceStations) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  for (const char* dataver : {"2.0", "2.1"}) {
    cw::Header h = small_header();
    h.dataver = dataver;
    h.nssta = 3;
    h.xssta = {-12.5f, 0.0f, 450000.0f};
    h.yssta = {7.25f, 1.0f, 4400000.0f};
    mtest::write_calmet(path, h, {});
    mtest::ModelRun t;
    vz::CalmetFile f;
    mtest::open_file(f, path);
    bool lcalgrd = false;
    vz::ListedStations listed;
    vz::readcalhdr(t.con, t.domain, f, lcalgrd, &listed);
    EXPECT_EQ(listed.x, h.xssta) << dataver;
    EXPECT_EQ(listed.y, h.yssta) << dataver;
    char label[8];
    // Every header record taken, as without the list: the file (with no hours) ends there.
    EXPECT_EQ(f.read(label, 8), vz::CalmetFile::Status::end_of_file) << dataver;

    // YSSTA cut after two values: no list, and the header reads as before.
    cw::Options opt;
    const std::size_t head = std::string(dataver) == "2.0" ? 12 : 24;
    opt.edit = [&](cw::Record& r) {
      if (r.name == "YSSTA   ") cw::cut(r, head + 8);
    };
    mtest::write_calmet(path, h, {}, opt);
    vz::CalmetFile g;
    mtest::open_file(g, path);
    mtest::ModelRun u;
    vz::readcalhdr(u.con, u.domain, g, lcalgrd, &listed);
    EXPECT_TRUE(listed.x.empty() && listed.y.empty()) << dataver;
  }
  // No stations: no list.
  mtest::write_calmet(path, small_header(), {});
  mtest::ModelRun t;
  vz::CalmetFile f;
  mtest::open_file(f, path);
  bool lcalgrd = false;
  vz::ListedStations listed{{1.0f}, {2.0f}};
  vz::readcalhdr(t.con, t.domain, f, lcalgrd, &listed);
  EXPECT_TRUE(listed.x.empty());
}

// What the header tells the hourly reader and the time-zone check.
TEST(Header, FactsForTheHours) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  struct Case {
    const char* dataver;
    int32_t irtype;
    const char* axtz;
    bool winds_only;
    const char* zone;
  };
  const Case cases[] = {
      {"2.1", 1, "UTC-0500", false, "UTC-0500"}, {"2.1", 0, "UTC+0100", true, "UTC+0100"},
      {"2.1", 0, "UTC 0930", true, "UTC 0930"},  {"2.1", 2, "", false, ""},
      {"2.0", 0, "UTC-0500", false, ""},
  };
  for (const Case& c : cases) {
    cw::Header h = small_header();
    h.dataver = c.dataver;
    h.irtype = c.irtype;
    h.axtz = c.axtz;
    mtest::write_calmet(path, h, {});
    mtest::ModelRun t;
    vz::CalmetFile f;
    const bool lcalgrd = open_past_header(path, t, f);
    EXPECT_EQ(f.winds_only(), c.winds_only) << c.dataver << " " << c.irtype;
    EXPECT_EQ(f.time_zone(), c.zone) << c.dataver << " " << c.axtz;
    EXPECT_TRUE(lcalgrd);
  }
}

// A file cut at the start of, inside the length word of, or inside every
// header record: a failed read each time, never a crash.
TEST(Header, TruncationAtEveryRecord) {
  vztest::ScratchDir dir("model_header");
  const std::string full = "full.dat", path = "cut.dat";
  cw::Header h = small_header();
  h.nssta = 2;
  h.nusta = 1;
  h.npsta = 1;
  mtest::write_calmet(full, h, {});
  const auto bytes = mtest::read_bytes(full);
  const auto recs = mtest::layout_of(h, {});
  ASSERT_EQ(recs.back().offset + recs.back().payload + 8, bytes.size());
  for (const auto& rec : recs) {
    for (std::size_t at : {rec.offset, rec.offset + 2, rec.offset + 4 + rec.payload / 2,
                           rec.offset + 4 + rec.payload + 2}) {
      mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(),
                                                          bytes.begin() + std::ptrdiff_t(at)));
      HeaderRead r = read_header(path);
      EXPECT_TRUE(r.outcome.stopped) << rec.name << " at " << at;
      EXPECT_EQ(r.outcome.status, vz::kExitReadError) << rec.name << " at " << at;
    }
  }
  HeaderRead whole = read_header(full);
  EXPECT_FALSE(whole.outcome.stopped);
}

TEST(Header, UnusableGridSizes) {
  vztest::ScratchDir dir("model_header");
  const std::string path = "h.dat";
  struct Case {
    int32_t nx, ny, nz;
  };
  for (const Case& c : {Case{0, 2, 2}, Case{3, -1, 2}, Case{3, 2, 0}, Case{100000, 100000, 1},
                        Case{2000, 2000, 1000}}) {
    // Sizes put into the grid record only: the arrays stay small.
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name != "GRID") return;
      cw::set_i32(r, 28, c.nx);
      cw::set_i32(r, 32, c.ny);
      cw::set_i32(r, 36, c.nz);
    };
    mtest::write_calmet(path, small_header(), {}, opt);
    HeaderRead r = read_header(path);
    EXPECT_TRUE(r.outcome.stopped) << c.nx << " " << c.ny << " " << c.nz;
    EXPECT_EQ(r.outcome.status, vz::kExitFailure);
    EXPECT_NE(r.outcome.message.find(path), std::string::npos);
  }
}

TEST(Header, LaterFileWithOtherGridIsRefused) {
  vztest::ScratchDir dir("model_header");
  const std::string first = "first.dat", other = "other.dat";
  mtest::write_calmet(first, small_header(), {});
  cw::Header h = small_header();
  h.ny = 5;
  mtest::write_calmet(other, h, {});

  mtest::ModelRun t;
  t.grid(3, 2, 2);
  HeaderRead same = read_header(first, &t);
  EXPECT_FALSE(same.outcome.stopped);
  HeaderRead bad = read_header(other, &t);
  EXPECT_TRUE(bad.outcome.stopped);
  EXPECT_EQ(bad.outcome.status, vz::kExitFailure);
  EXPECT_NE(bad.outcome.message.find(other), std::string::npos);
  EXPECT_EQ(t.domain.ny, 2);
}

// ---- grid set-up -------------------------------------------------------

cw::Header example_header() {
  cw::Header h;
  h.nx = 100;
  h.ny = 80;
  h.nz = 10;
  h.dgrid = 4000.0f;
  h.xorgr = -200000.0f;
  h.yorgr = -160000.0f;
  h.comments = {"example"};
  return h;
}

// The set-up as the run does it: grid_calmet, report_grid, the station box
// with its lines and settings; then the file is read again from its start by
// readcalhdr.
struct GridRun {
  Stopped outcome;
  std::string console;
  vz::GridSetup grid;
  vz::StationBox box;
  vz::General general;  // the selection settings after the set-up
};
GridRun set_up(const std::string& path, const vz::General& general) {
  GridRun g;
  g.general = general;
  mtest::ModelRun t;
  vz::CalmetFile f;
  EXPECT_TRUE(f.open(path));
  g.outcome = vztest::capture_failure([&] {
    g.grid = vz::grid_calmet(f);
    vz::report_grid(t.con, g.grid);
    g.box = vz::station_box(g.general, g.grid.domain);
    vz::report_station_box(t.con, g.box);
    vz::set_station_box(g.general, g.box);
    // The file is back at its start: the full header reads again.
    t.domain = g.grid.domain;
    bool lcalgrd;
    vz::readcalhdr(t.con, t.domain, f, lcalgrd);
  });
  g.console = t.console();
  return g;
}

vz::General selection(int32_t ninsite) {
  vz::General g;
  g.ninsite = ninsite;
  return g;
}

// The console echo of an example header's grid record (face winds on, the
// writer's datum, date and projection angles).
std::string example_echo(const cw::Header& h) {
  float utm;
  std::memcpy(&utm, h.utmhem.data(), 4);
  return vz::free_form({h.ibyr, h.ibmo, h.ibdy, h.ibhr, h.ibtzm, h.irlg, h.irtype, h.nx, h.ny,
                        h.nz, h.dgrid, h.xorgr, h.yorgr, h.iwfcod, h.nssta, h.nusta, h.npsta,
                        h.nowsta, h.nlu, h.iwat1, h.iwat2, vz::Item::logical(true), pad8(h.pmapm),
                        "WGS-84  ", "10-10-2002  ", 0.0f, 0.0f, utm, h.iutmznm, 40.0f, -97.0f,
                        33.0f, 45.0f});
}

const char* const kExampleLines =
    "         NX,NY,NZ:       100        80        10\n"
    "               DX:        4.\n"
    "    SW x/y corner:    -200.0    -160.0\n"
    "    NE x/y corner:     196.0     156.0\n";

TEST(Grid, ExampleReportAndDomain) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  const cw::Header h = example_header();
  mtest::write_calmet(path, h, {});
  vz::General gen = selection(3);  // stations by name: no box
  gen.ibeg = -7;
  gen.xbeg = 5.0f;
  GridRun g = set_up(path, gen);
  ASSERT_FALSE(g.outcome.stopped) << g.outcome.message;

  EXPECT_EQ(g.console, " VORN domain Definition Record \n" + example_echo(h) + "\n" +
                           " Grid parameters for the input CALMET domain\n" + kExampleLines);

  const vz::Domain& d = g.grid.domain;
  EXPECT_EQ(d.nx, 100);
  EXPECT_EQ(d.ny, 80);
  EXPECT_EQ(d.nz, 10);
  EXPECT_EQ(d.deltax, 4000.0f * 0.001f);
  EXPECT_EQ(d.x0mm5, -200000.0f * 0.001f);
  EXPECT_EQ(d.y0mm5, -160000.0f * 0.001f);
  EXPECT_EQ(d.xfmm5, d.x0mm5 + 99.0f * d.deltax);
  EXPECT_EQ(d.yfmm5, d.y0mm5 + 79.0f * d.deltax);
  EXPECT_EQ(d.clat, 40.0f);
  EXPECT_EQ(d.clon, -97.0f);
  EXPECT_EQ(d.tlat1, 33.0f);
  EXPECT_EQ(d.tlat2, 45.0f);
  EXPECT_NEAR(d.cone_factor, 0.630478f, 3e-6f);
  EXPECT_FALSE(g.box.indexed);
  EXPECT_FALSE(g.box.whole_grid);
  // A station list keeps its settings as they were.
  EXPECT_EQ(g.general.ninsite, 3);
  EXPECT_EQ(g.general.ibeg, -7);
  EXPECT_EQ(g.general.xbeg, 5.0f);
}

// A newer file's run-control record is echoed field by field in its own
// order (begin and end with seconds, the time-zone text, no ibtzm; the UTM
// hemisphere as its text); the grid it describes reports as in the older.
TEST(Grid, NewerRecordEchoedInItsOwnOrder) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  cw::Header h = example_header();
  h.dataver = "2.1";
  h.ibyr = 2008; h.ibmo = 6; h.ibdy = 30; h.ibhr = 21; h.ibsec = 0;
  h.ieyr = 2008; h.iemo = 7; h.iedy = 3; h.iehr = 0; h.iesec = 0;
  h.axtz = "UTC-0500";
  h.irlg = 51;
  h.nssta = 12;
  h.nusta = 1;
  h.utmhem = {{'S', ' ', ' ', ' '}};
  h.iutmznm = 17;
  h.feastm = 500.0f;
  mtest::write_calmet(path, h, {});
  GridRun g = set_up(path, selection(3));
  ASSERT_FALSE(g.outcome.stopped) << g.outcome.message;
  const std::string echo = vz::free_form(
      {2008, 6, 30, 21, 0, 2008, 7, 3, 0, 0, "UTC-0500", 51, 1, 100, 80, 10, 4000.0f,
       -200000.0f, -160000.0f, 1, 12, 1, 0, 0, 14, 55, 55, vz::Item::logical(true), "LCC     ",
       "WGS-84  ", "10-10-2002  ", 500.0f, 0.0f, "S   ", 17, 40.0f, -97.0f, 33.0f, 45.0f});
  EXPECT_EQ(g.console, " VORN domain Definition Record \n" + echo + "\n" +
                           " Grid parameters for the input CALMET domain\n" + kExampleLines);

  // The same grid in the older layout gives the same domain.
  cw::Header older = h;
  older.dataver = "2.0";
  mtest::write_calmet(path, older, {});
  GridRun o = set_up(path, selection(3));
  const vz::Domain &a = g.grid.domain, &b = o.grid.domain;
  EXPECT_TRUE(a == b);  // field by field: the record has padding bytes
}

// ---- the time zone of a newer file --------------------------------------

TEST(TimeZone, TextOfTheZone) {
  struct Case {
    const char* text;
    bool ok;
    int32_t minutes;
  };
  const Case cases[] = {
      {"UTC-0500", true, -300}, {"UTC+0100", true, 60},  {"UTC 0100", true, 60},
      {"UTC+0000", true, 0},    {"UTC-0930", true, -570}, {"UTC+1245", true, 765},
      {"UTC-05", false, 0},     {"UTC-0560", false, 0},  {"GMT-0500", false, 0},
      {"UTC*0500", false, 0},   {"UTC-05:0", false, 0},  {"", false, 0},
  };
  for (const Case& c : cases) {
    int32_t m = -1;
    EXPECT_EQ(vz::zone_minutes(c.text, m), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(m, c.minutes) << c.text;
    }
  }
}

// One warning naming both zones when they differ; none when they agree or
// for an older file (which states no zone). Nothing else changes.
TEST(TimeZone, WarningWhenTheFileZoneDiffers) {
  vztest::ScratchDir dir("model_timezone");
  const std::string path = "z.dat";
  struct Case {
    const char* dataver;
    const char* axtz;
    int32_t itzon;
    bool warns;
  };
  const Case cases[] = {
      {"2.1", "UTC-0500", -5, false}, {"2.1", "UTC-0600", -5, true},
      {"2.1", "UTC+0100", 1, false},  {"2.1", "UTC 0100", 1, false},
      {"2.1", "UTC+0100", -1, true},  {"2.1", "UTC-0530", -5, true},
      {"2.1", "", 0, true},           {"2.1", "EST", -5, true},
      {"2.0", "UTC-0800", -5, false},
  };
  for (const Case& c : cases) {
    cw::Header h = small_header();
    h.dataver = c.dataver;
    h.axtz = c.axtz;
    mtest::write_calmet(path, h, {});
    mtest::ModelRun t;
    vz::CalmetFile f;
    open_past_header(path, t, f);
    std::ostringstream err;
    vz::Warnings w(err);
    vz::check_time_zone(w, f, c.itzon);
    const std::string what = std::string(c.dataver) + " '" + c.axtz + "' " + std::to_string(c.itzon);
    EXPECT_EQ(w.count(vz::kWarnModelTimeZone), c.warns ? 1 : 0) << what;
    const std::vector<std::string> lines = vztest::lines_of(err.str());
    ASSERT_EQ(lines.size(), c.warns ? 1u : 0u) << what;
    if (c.warns) {
      EXPECT_EQ(lines[0].rfind("VUZAduda: warning: ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
      if (*c.axtz) {
        EXPECT_NE(lines[0].find(c.axtz), std::string::npos) << lines[0];
      }
      EXPECT_NE(lines[0].find("time zone " + std::to_string(c.itzon)), std::string::npos)
          << lines[0];
    }
    EXPECT_EQ(t.console(), "") << what;
  }
  // The whole line, once.
  cw::Header h = small_header();
  h.dataver = "2.1";
  h.axtz = "UTC-0600";
  mtest::write_calmet(path, h, {});
  vz::CalmetFile f;
  mtest::ModelRun t;
  open_past_header(path, t, f);
  std::ostringstream err;
  vz::Warnings w(err);
  vz::check_time_zone(w, f, -5);
  EXPECT_EQ(err.str(),
            "VUZAduda: warning: CALMET file z.dat states the time zone \"UTC-0600\", the control "
            "file the time zone -5; the model hours are taken as the control file's local time\n");
}

// The index box of a whole-grid and of a sub-region run, with its lines; a
// whole-grid run then becomes a sub-region run over the grid's corners.
TEST(Grid, StationBox) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  mtest::write_calmet(path, example_header(), {});
  struct Case {
    int32_t ninsite;
    float xbeg, xend, ybeg, yend;
    int32_t ibeg, iend, jbeg, jend;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 100, 1, 80},                         // whole grid
      {-1, -200.0f, 196.0f, -160.0f, 156.0f, 1, 100, 1, 80},  // its corners
      {-1, -190.0f, -180.0f, -150.0f, 0.0f, 4, 6, 4, 41},     // 2.5 spacings round up
      {-1, -205.6f, 300.0f, 0.0f, -160.0f, 0, 126, 41, 1},    // west of, beyond, reversed
  };
  for (const Case& c : cases) {
    vz::General gen = selection(c.ninsite);
    gen.xbeg = c.xbeg;
    gen.xend = c.xend;
    gen.ybeg = c.ybeg;
    gen.yend = c.yend;
    GridRun g = set_up(path, gen);
    ASSERT_FALSE(g.outcome.stopped);
    const vz::General& after = g.general;
    EXPECT_EQ(after.ibeg, c.ibeg) << c.xbeg;
    EXPECT_EQ(after.iend, c.iend) << c.xend;
    EXPECT_EQ(after.jbeg, c.jbeg) << c.ybeg;
    EXPECT_EQ(after.jend, c.jend) << c.yend;
    std::string box = std::string(kExampleLines) + "\n" +
                      " Observation data will be extracted for the following\n"
                      " grid point coordinate box:\n" +
                      vz::free_form({"I-index range: ", c.ibeg, c.iend}) +
                      vz::free_form({"J-index range: ", c.jbeg, c.jend});
    const bool whole = c.ninsite == 0;
    const vz::Domain& d = g.grid.domain;
    if (whole) {
      box += vz::free_form({"X coordinate range:", d.x0mm5, d.xfmm5}) +
             vz::free_form({"Y coordinate range:", d.y0mm5, d.yfmm5});
    }
    EXPECT_EQ(g.console.substr(g.console.size() - std::min(g.console.size(), box.size())), box)
        << c.ninsite;
    EXPECT_EQ(g.box.whole_grid, whole);
    // Only the whole-grid run changes its km box: to the grid's corners. The
    // selection mode stays as the control file gave it.
    EXPECT_EQ(after.ninsite, c.ninsite) << c.ninsite;
    EXPECT_EQ(after.xbeg, whole ? d.x0mm5 : c.xbeg);
    EXPECT_EQ(after.xend, whole ? d.xfmm5 : c.xend);
    EXPECT_EQ(after.ybeg, whole ? d.y0mm5 : c.ybeg);
    EXPECT_EQ(after.yend, whole ? d.yfmm5 : c.yend);
  }
}

// Exact halves (origin 0, spacing exactly 4 km) round away from zero on both
// sides: 2.5 -> 3, -2.5 -> -3, 0.5 -> 1, -0.5 -> -1, each plus 1.
TEST(Grid, IndexBoxHalvesRoundAwayFromZero) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  cw::Header h = example_header();
  h.xorgr = 0.0f;
  h.yorgr = 0.0f;
  mtest::write_calmet(path, h, {});
  vz::General gen = selection(-1);
  gen.xbeg = 10.0f;
  gen.xend = -10.0f;
  gen.ybeg = 2.0f;
  gen.yend = -2.0f;
  GridRun g = set_up(path, gen);
  ASSERT_FALSE(g.outcome.stopped);
  ASSERT_EQ(g.grid.domain.deltax, 4.0f);
  ASSERT_EQ(g.grid.domain.x0mm5, 0.0f);
  EXPECT_EQ(g.general.ibeg, 4);
  EXPECT_EQ(g.general.iend, -2);
  EXPECT_EQ(g.general.jbeg, 2);
  EXPECT_EQ(g.general.jend, 0);
}

TEST(Grid, ProjectionCodeCheck) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  const std::string warning =
      " This program only supports CALMET files with \n"
      " a LCC (Lambert Conformal) projection \n";
  struct Code {
    std::string code;
    bool warns, utm;
  };
  for (auto [code, warns, utm] : std::vector<Code>{{"LCC", false, false},
                                                   {"LCCABCDE", false, false},
                                                   {"LCC-2", false, false},
                                                   {"lcc", true, false},
                                                   {"UTM", false, true},
                                                   {"UTM83", false, true},
                                                   {"utm", true, false},
                                                   {" UTM", true, false},
                                                   {"TTM", true, false},
                                                   {" LCC", true, false}}) {
    cw::Header h = example_header();
    h.pmapm = code;
    h.iutmznm = 17;  // read only for a UTM code
    mtest::write_calmet(path, h, {});
    GridRun g = set_up(path, selection(1));
    ASSERT_FALSE(g.outcome.stopped);
    const std::string line2 = " The input file has a " + pad8(code) + " projection \n";
    const std::size_t at = g.console.find(warning);
    EXPECT_EQ(at != std::string::npos, warns) << code;
    if (warns) {
      EXPECT_EQ(g.console.substr(at + warning.size(), line2.size()), line2) << code;
      // Between the echo and the grid lines.
      EXPECT_EQ(g.console.substr(at + warning.size() + line2.size(), 2), "\n ") << code;
    }
    EXPECT_EQ(g.grid.domain.nx, 100) << code;
    // Anything but UTM is treated as Lambert conformal all the same.
    EXPECT_EQ(g.grid.domain.projection == vz::MapProjection::utm, utm) << code;
    EXPECT_EQ(g.console.find("UTM zone") != std::string::npos, utm) << code;
  }
}

// A UTM grid: no projection warning, one line with the zone, hemisphere and
// datum after the grid lines; the domain keeps the zone, the hemisphere and
// the origin in metres as the file gives it (false origins included).
TEST(Grid, UtmZoneHemisphereAndDatum) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  cw::Header h = example_header();
  h.pmapm = "UTM";
  h.datumm = "NAD83";
  h.utmhem = {{'S', ' ', ' ', ' '}};
  h.iutmznm = 56;
  h.xorgr = 190000.0f;
  h.yorgr = 6180000.0f;
  mtest::write_calmet(path, h, {});
  GridRun g = set_up(path, selection(1));
  ASSERT_FALSE(g.outcome.stopped) << g.outcome.message;
  EXPECT_EQ(g.console.find("This program only supports"), std::string::npos);
  const std::string grid_lines =
      " Grid parameters for the input CALMET domain\n"
      "         NX,NY,NZ:       100        80        10\n"
      "               DX:        4.\n"
      "    SW x/y corner:     190.0    6180.0\n"
      "    NE x/y corner:     586.0    6496.0\n"
      "    UTM zone, N/S:        56         S  datum NAD83\n";
  EXPECT_NE(g.console.find("\n" + grid_lines), std::string::npos) << g.console;
  const vz::Domain& d = g.grid.domain;
  EXPECT_EQ(d.projection, vz::MapProjection::utm);
  EXPECT_EQ(d.utm_zone, 56);
  EXPECT_TRUE(d.utm_south);
  EXPECT_EQ(d.x0_m, 190000.0f);
  EXPECT_EQ(d.y0_m, 6180000.0f);
  EXPECT_EQ(d.spacing_m, 4000.0f);

  h.utmhem = {{'N', ' ', ' ', ' '}};
  h.iutmznm = 1;
  h.datumm = "";
  mtest::write_calmet(path, h, {});
  g = set_up(path, selection(1));
  ASSERT_FALSE(g.outcome.stopped) << g.outcome.message;
  EXPECT_NE(g.console.find("    UTM zone, N/S:         1         N  datum \n"), std::string::npos);
  EXPECT_FALSE(g.grid.domain.utm_south);
}

// A zone UTM does not have, or a hemisphere other than N or S, is refused
// after the echo of the grid record.
TEST(Grid, UtmZoneAndHemisphereRefused) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  struct Case {
    int32_t zone;
    std::array<char, 4> hemisphere;
    std::string console, message;
  };
  const auto zone_line = [](int32_t zone) {
    return vz::free_form({"CALMET UTM zone must be 1 to 60; zone:", zone});
  };
  const std::string bad_zone = "CALMET UTM grid with a zone outside 1 to 60 in file: g.dat";
  const std::string bad_hemisphere =
      "CALMET UTM grid with a hemisphere other than N or S in file: g.dat";
  const Case cases[] = {
      {0, {{'N', ' ', ' ', ' '}}, zone_line(0), bad_zone},
      {61, {{'S', ' ', ' ', ' '}}, zone_line(61), bad_zone},
      {-17, {{'S', ' ', ' ', ' '}}, zone_line(-17), bad_zone},
      {17, {{'X', ' ', ' ', ' '}}, " CALMET UTM hemisphere must be N or S; hemisphere: X   \n",
       bad_hemisphere},
      {17, {{'s', ' ', ' ', ' '}}, " CALMET UTM hemisphere must be N or S; hemisphere: s   \n",
       bad_hemisphere},
      {17, {{' ', 'N', ' ', ' '}}, " CALMET UTM hemisphere must be N or S; hemisphere:  N  \n",
       bad_hemisphere},
  };
  for (const Case& c : cases) {
    cw::Header h = example_header();
    h.pmapm = "UTM";
    h.iutmznm = c.zone;
    h.utmhem = c.hemisphere;
    mtest::write_calmet(path, h, {});
    GridRun g = set_up(path, selection(1));
    ASSERT_TRUE(g.outcome.stopped) << c.zone;
    EXPECT_EQ(g.outcome.status, 1);
    EXPECT_EQ(g.outcome.message, c.message);
    const std::string echo = " VORN domain Definition Record \n";
    ASSERT_EQ(g.console.substr(0, echo.size()), echo);
    EXPECT_EQ(g.console.substr(g.console.size() - std::min(g.console.size(), c.console.size())),
              c.console)
        << g.console;
  }
}

TEST(Grid, SingleColumnAndShortComment) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  cw::Header h = example_header();
  h.nx = 1;
  mtest::write_calmet(path, h, {});
  GridRun one = set_up(path, selection(1));
  ASSERT_FALSE(one.outcome.stopped);
  EXPECT_EQ(one.grid.domain.xfmm5, one.grid.domain.x0mm5);

  // Comment texts are not used: records shorter than the model's 132 bytes
  // (some writers make them so), empty ones included, pass both readers.
  for (std::size_t keep : {131, 1, 0}) {
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name == "COMMENT") cw::cut(r, keep);
    };
    mtest::write_calmet(path, example_header(), {}, opt);
    GridRun g = set_up(path, selection(0));
    EXPECT_FALSE(g.outcome.stopped) << keep << ": " << g.outcome.message;
    EXPECT_EQ(g.grid.domain.nx, 100) << keep;
    EXPECT_EQ(read_header(path).outcome.stopped, false) << keep;
  }
}

// Sizes that cannot be used are refused once the grid record has been echoed,
// before any other line of the set-up.
TEST(Grid, UnusableSizesStopAfterTheEcho) {
  vztest::ScratchDir dir("model_grid");
  const std::string path = "g.dat";
  struct Case {
    int32_t nx, ny, nz;
    const char* line;
  };
  const Case cases[] = {
      {100, 80, 0, "CALMET grid sizes must be positive; NX,NY,NZ:"},
      {-2147483647 - 1, 80, 10, "CALMET grid sizes must be positive; NX,NY,NZ:"},
      {100000, 100000, 1, "CALMET grid too large; NX,NY,NZ:"},
      {2000, 2000, 1000, "CALMET grid too large; NX,NY,NZ:"},
  };
  for (const Case& c : cases) {
    cw::Header h = example_header();
    h.pmapm = "UTM";  // its warning would follow the sizes: it must not appear
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name != "GRID") return;
      cw::set_i32(r, 28, c.nx);
      cw::set_i32(r, 32, c.ny);
      cw::set_i32(r, 36, c.nz);
    };
    mtest::write_calmet(path, h, {}, opt);
    GridRun g = set_up(path, selection(0));
    EXPECT_TRUE(g.outcome.stopped) << c.nx;
    EXPECT_EQ(g.outcome.status, vz::kExitFailure) << c.nx;
    EXPECT_NE(g.outcome.message.find(path), std::string::npos) << c.nx;
    cw::Header echoed = h;  // what the edited grid record holds
    echoed.nx = c.nx;
    echoed.ny = c.ny;
    echoed.nz = c.nz;
    EXPECT_EQ(g.console, " VORN domain Definition Record \n" + example_echo(echoed) +
                             vz::free_form({c.line, c.nx, c.ny, c.nz}))
        << c.nx;
  }
}

}  // namespace
