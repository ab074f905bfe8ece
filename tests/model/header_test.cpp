// Header reader and grid set-up, on files from the writer (edited where a fault
// is wanted).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "model/calmet_header.h"
#include "model/records.h"
#include "model_util.h"

namespace {

namespace cw = vz::calmet_writer;
using mtest::Outcome;

// A 3 x 2 x 2 grid keeps the arrays small. LaterFileWithOtherGridIsRefused relies on these sizes:
// it gives its run the same grid, so a change here must be made there too.
cw::Header small_header() {
  cw::Header h;
  h.nx = 3;
  h.ny = 2;
  h.nz = 2;
  h.comments = {"first comment", "second comment"};
  return h;
}

// Labels are compared as 8 bytes with blank padding. The name must not exceed 8 characters: the
// unsigned subtraction would wrap to a huge count and the string constructor would throw.
std::string pad8(const std::string& s) { return s + std::string(8 - s.size(), ' '); }

// Runs readcalhdr on a file; the console and outcome come back.
struct HeaderRead {
  Outcome outcome;
  std::string console;
  bool lcalgrd = false;
  // Starting values that no test writes as a station count, so a count the reader did not set
  // shows up in a comparison.
  int32_t npsta = -99, nssta = -99;
  std::string next_label;  // label of the record after the header
};
// With shared given, the header is read into a run that already has its grid and the console
// returned holds everything that run has printed so far; otherwise each call starts from a fresh
// run.
HeaderRead read_header(const std::string& path, mtest::TestRun* shared = nullptr) {
  mtest::TestRun local;
  mtest::TestRun& t = shared ? *shared : local;
  HeaderRead r;
  vz::CalmetFile f;
  EXPECT_TRUE(f.open(path));
  // The results are filled through references, so what was read before a stop is still returned.
  // Only a vz::Failure counts as a stop; other exceptions end the test.
  r.outcome = mtest::run_stage([&] {
    vz::readcalhdr(t.run, f, r.lcalgrd, r.npsta, r.nssta);
    // Reading one record further shows where the header reader left the file. In a file without
    // hours this read finds nothing and next_label stays empty, which is not a stop.
    char label[8];
    if (f.read(label, 8) == vz::CalmetFile::Status::ok) r.next_label.assign(label, 8);
  });
  r.console = t.console();
  return r;
}

// Both labels go in as they stand, so the caller pads them to 8 characters first.
std::string out_of_sync(const std::string& read, const std::string& want) {
  return " CALMET file out of sync.  Read " + read + " expecting " + want + "\n";
}

TEST(Header, LabelOrderForEveryStationCombination) {
  mtest::Scratch dir;
  const std::string path = dir.file("h.dat");
  // The negative counts stand for files whose count is below zero: they announce no station
  // records, just as zero does, yet come back from the reader unchanged.
  for (int32_t ns : {0, 2, -1})
    for (int32_t nu : {0, 1, -4})
      for (int32_t np : {0, 3}) {
        cw::Header h = small_header();
        h.nssta = ns;
        h.nusta = nu;
        h.npsta = np;
        // The labels in the order the reader must expect them. With counts 2, 0, 3, for example:
        // XSSTA, YSSTA, XPSTA, YPSTA, Z0, ILANDU, ELEV, XLAI, NEARS. NEARS depends on the surface
        // stations alone.
        std::vector<std::string> want;
        if (ns > 0) want.insert(want.end(), {"XSSTA", "YSSTA"});
        if (nu > 0) want.insert(want.end(), {"XUSTA", "YUSTA"});
        if (np > 0) want.insert(want.end(), {"XPSTA", "YPSTA"});
        want.insert(want.end(), {"Z0", "ILANDU", "ELEV", "XLAI"});
        if (ns > 0) want.push_back("NEARS");
        const std::string tag = std::to_string(ns) + "," + std::to_string(nu) + "," +
                                std::to_string(np);

        // One hour is written so that a record follows the header; its label, U-LEV  1, proves
        // that the reader took neither one record too few nor one too many.
        mtest::write_calmet(path, h, mtest::hours_at({200501000}));
        HeaderRead good = read_header(path);
        EXPECT_FALSE(good.outcome.stopped) << tag;
        EXPECT_EQ(good.console, "") << tag;
        EXPECT_EQ(good.nssta, ns) << tag;
        EXPECT_EQ(good.npsta, np) << tag;
        EXPECT_EQ(good.next_label, "U-LEV  1") << tag;

        // Each label in turn replaced: the mismatch names exactly that label.
        for (const std::string& lab : want) {
          cw::Options opt;
          opt.edit = [&](cw::Record& r) {
            // Labelled records carry their padded label as name, hence pad8; records without a
            // label, such as GRID, have a plain name and are never matched here.
            if (r.name == pad8(lab)) cw::set_label(r, "BADLABEL");
          };
          mtest::write_calmet(path, h, {}, opt);
          HeaderRead bad = read_header(path);
          EXPECT_TRUE(bad.outcome.stopped) << tag << " " << lab;
          EXPECT_EQ(bad.outcome.status, vz::kExitFailure) << tag << " " << lab;
          // A label mismatch explains itself on the console and leaves the failure's message
          // empty, unlike a failed read, which names the file in its message.
          EXPECT_EQ(bad.outcome.message, "") << tag << " " << lab;
          EXPECT_EQ(bad.console, out_of_sync("BADLABEL", pad8(lab))) << tag << " " << lab;
        }
      }
}

TEST(Header, LabelFaults) {
  mtest::Scratch dir;
  const std::string path = dir.file("h.dat");
  struct Case {
    const char* what;
    int32_t nssta;
    cw::Edit edit;
    std::string console;
  };
  // The length is given because a string built from the literal alone would end at the first NUL,
  // after five characters.
  const std::string nul_label("XSSTA\0\0\0", 8);
  const std::vector<Case> cases = {
      {"NUL padding is not blank padding", 1,
       [&](cw::Record& r) {
         // The label is the first 8 bytes of the payload, so overwriting them leaves the record's
         // length and data as they were.
         if (r.name == "XSSTA   ") std::memcpy(r.payload.data(), nul_label.data(), 8);
       },
       out_of_sync(nul_label, "XSSTA   ")},
      {"a record out of order", 0,
       [](cw::Record& r) {
         // With Z0 missing, the reader meets the next record, ILANDU, where it wants Z0; the
         // message therefore names the record found and not the one lost.
         if (r.name == "Z0      ") r.drop = true;
       },
       out_of_sync("ILANDU  ", "Z0      ")},
      {"station records the counts do not announce", 1,
       [](cw::Record& r) {
         // Byte 56 of the grid record holds the surface station count. Setting it to 0 while the
         // station records stay in the file makes the reader expect Z0 where XSSTA stands.
         if (r.name == "GRID") cw::set_i32(r, 56, 0);
       },
       out_of_sync("XSSTA   ", "Z0      ")},
      {"labels compared in full", 0,
       [](cw::Record& r) {
         // Only the eighth character differs, so a comparison that stopped at the name or at the
         // first blank would let this pass.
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
  mtest::Scratch dir;
  const std::string path = dir.file("h.dat");
  // -1 has every bit set and 3 is binary 11, so both are true; 2 is binary 10 and is false
  // although it is not zero. A plain test against zero would get 2 wrong.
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
  mtest::Scratch dir;
  const std::string path = dir.file("h.dat");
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
         // The reader takes 148 bytes of the grid record; 28 more are added and must be skipped,
         // not taken for the start of the next record.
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

TEST(Header, ShortRecordsAreFailedReads) {
  mtest::Scratch dir;
  const std::string path = dir.file("h.dat");
  struct Case {
    const char* name;
    std::size_t keep;
  };
  // Bytes kept of each record. GRID is one byte short of the 148 taken and XSSTA one short of its
  // label; ELEV keeps its label but no data, Z0 ends inside the word after its label, and NEARS is
  // empty.
  const Case cases[] = {{"DATASET", 95}, {"NCOM", 3},     {"GRID", 147},    {"XSSTA   ", 7},
                        {"Z0      ", 11}, {"ELEV    ", 8}, {"NEARS   ", 0}};
  for (const Case& c : cases) {
    cw::Header h = small_header();
    h.nssta = 1;
    cw::Options opt;
    opt.edit = [&](cw::Record& r) {
      if (r.name == c.name) cw::cut(r, c.keep);
    };
    mtest::write_calmet(path, h, {}, opt);
    HeaderRead r = read_header(path);
    EXPECT_TRUE(r.outcome.stopped) << c.name;
    EXPECT_EQ(r.outcome.status, vz::kExitReadError) << c.name;
    EXPECT_NE(r.outcome.message.find(path), std::string::npos) << c.name;
    // The console stays empty: a record too short for its label is a failed read and must not be
    // reported as out of sync.
    EXPECT_EQ(r.console, "") << c.name;
  }
}

// A file cut at the start of, inside the length word of, or inside every
// header record: a failed read each time, never a crash.
TEST(Header, TruncationAtEveryRecord) {
  mtest::Scratch dir;
  const std::string full = dir.file("full.dat"), path = dir.file("cut.dat");
  cw::Header h = small_header();
  h.nssta = 2;
  h.nusta = 1;
  h.npsta = 1;
  mtest::write_calmet(full, h, {});
  const auto bytes = mtest::read_bytes(full);
  const auto recs = mtest::layout_of(h, {});
  // The offsets come from writing the same header a second time. Each record is its payload plus
  // two 4-byte length words; if the last one did not end at the file's size, the cuts below would
  // fall in the wrong places.
  ASSERT_EQ(recs.back().offset + recs.back().payload + 8, bytes.size());
  for (const auto& rec : recs) {
    // For a record at offset 0 with 100 bytes of payload the cuts are at 0, 2, 54 and 106: before
    // it, inside the leading length word, in the middle of the payload and inside the trailing
    // length word.
    for (std::size_t at : {rec.offset, rec.offset + 2, rec.offset + 4 + rec.payload / 2,
                           rec.offset + 4 + rec.payload + 2}) {
      mtest::write_bytes(path, std::vector<unsigned char>(bytes.begin(),
                                                          bytes.begin() + std::ptrdiff_t(at)));
      HeaderRead r = read_header(path);
      EXPECT_TRUE(r.outcome.stopped) << rec.name << " at " << at;
      EXPECT_EQ(r.outcome.status, vz::kExitReadError) << rec.name << " at " << at;
    }
  }
  // The uncut file reads to its end, so the stops above come from the cuts and not from the header
  // itself.
  HeaderRead whole = read_header(full);
  EXPECT_FALSE(whole.outcome.stopped);
}

TEST(Header, UnusableGridSizes) {
  mtest::Scratch dir;
  const std::string path = dir.file("h.dat");
  struct Case {
    int32_t nx, ny, nz;
  };
  // Besides zero and negative sizes, two products beyond a 32-bit int: 100000 x 100000 is too
  // large already as nx * ny, while 2000 x 2000 = 4000000 fits and only the factor nz = 1000 takes
  // it to 4000000000.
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
    // The record itself reads well, so the sizes are refused with kExitFailure and not with the
    // status of a failed read.
    EXPECT_EQ(r.outcome.status, vz::kExitFailure);
    EXPECT_NE(r.outcome.message.find(path), std::string::npos);
  }
}

TEST(Header, LaterFileWithOtherGridIsRefused) {
  mtest::Scratch dir;
  const std::string first = dir.file("first.dat"), other = dir.file("other.dat");
  mtest::write_calmet(first, small_header(), {});
  cw::Header h = small_header();
  h.ny = 5;
  mtest::write_calmet(other, h, {});

  mtest::TestRun t;
  // Setting the grid beforehand makes both reads those of a later file, whose header must agree
  // with the run's domain.
  t.grid(3, 2, 2);
  HeaderRead same = read_header(first, &t);
  EXPECT_FALSE(same.outcome.stopped);
  HeaderRead bad = read_header(other, &t);
  EXPECT_TRUE(bad.outcome.stopped);
  EXPECT_EQ(bad.outcome.status, vz::kExitFailure);
  EXPECT_NE(bad.outcome.message.find(other), std::string::npos);
  // The refused file's ny of 5 must not have reached the domain, whose fields were created for 2
  // rows.
  EXPECT_EQ(t.run.domain.ny, 2);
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

struct GridRun {
  Outcome outcome;
  std::string console;
};
// Both reads use the same open file. If grid_calmet stops, the second read is not reached and the
// outcome is that of the grid set-up.
GridRun set_up(mtest::TestRun& t, const std::string& path) {
  GridRun g;
  vz::CalmetFile f;
  EXPECT_TRUE(f.open(path));
  g.outcome = mtest::run_stage([&] {
    vz::grid_calmet(t.run, f);
    // The file is back at its start: the full header reads again.
    bool lcalgrd;
    int32_t npsta, nssta;
    vz::readcalhdr(t.run, f, lcalgrd, npsta, nssta);
  });
  g.console = t.console();
  return g;
}

// The north-east corner is the last grid point, nx - 1 and ny - 1 spacings from the first: -200 +
// 99 * 4 = 196 and -160 + 79 * 4 = 156.
const char* const kExampleLines =
    "         NX,NY,NZ:       100        80        10\n"
    "               DX:        4.\n"
    "    SW x/y corner:    -200.0    -160.0\n"
    "    NE x/y corner:     196.0     156.0\n";

TEST(Grid, ExampleReportAndDomain) {
  mtest::Scratch dir;
  const std::string path = dir.file("g.dat");
  const cw::Header h = example_header();
  mtest::write_calmet(path, h, {});
  mtest::TestRun t;
  t.run.general.ninsite = 3;  // stations by name: no box
  // A marker: with stations chosen by name the index box must be left alone, which the last check
  // of this test confirms.
  t.run.general.ibeg = -7;
  GridRun g = set_up(t, path);
  ASSERT_FALSE(g.outcome.stopped) << g.outcome.message;

  float utm;
  // The four characters of utmhem are echoed as if they were a float, so the expected value is
  // made from the same bytes.
  std::memcpy(&utm, h.utmhem.data(), 4);
  const std::string echo = vz::free_form(
      {h.ibyr, h.ibmo, h.ibdy, h.ibhr, h.ibtzm, h.irlg, h.irtype, 100, 80, 10, 4000.0f,
       -200000.0f, -160000.0f, h.iwfcod, h.nssta, h.nusta, h.npsta, h.nowsta, h.nlu, h.iwat1,
       h.iwat2, vz::Item::logical(true), "LCC     ", "WGS-84  ", "10-10-2002  ", 0.0f, 0.0f, utm,
       h.iutmznm, 40.0f, -97.0f, 33.0f, 45.0f});
  // The whole console is compared, which also shows that neither a projection warning nor an index
  // box was printed.
  EXPECT_EQ(g.console, " VORN domain Definition Record \n" + echo + "\n" +
                           " Grid parameters for the input CALMET domain\n" + kExampleLines);

  const vz::Domain& d = t.run.domain;
  EXPECT_EQ(d.nx, 100);
  EXPECT_EQ(d.ny, 80);
  EXPECT_EQ(d.nz, 10);
  EXPECT_EQ(d.deltax, 4000.0f * 0.001f);
  // Written as the product the set-up forms: in float, -200000 * 0.001f rounds to a neighbour of
  // -200, so comparing with -200.0f would fail.
  EXPECT_EQ(d.x0mm5, -200000.0f * 0.001f);
  EXPECT_EQ(d.y0mm5, -160000.0f * 0.001f);
  EXPECT_EQ(d.xfmm5, d.x0mm5 + 99.0f * d.deltax);
  EXPECT_EQ(d.yfmm5, d.y0mm5 + 79.0f * d.deltax);
  EXPECT_EQ(d.clat, 40.0f);
  EXPECT_EQ(d.clon, -97.0f);
  EXPECT_EQ(d.tlat1, 33.0f);
  EXPECT_EQ(d.tlat2, 45.0f);
  EXPECT_NEAR(d.cone_factor, 0.630478f, 3e-6f);
  EXPECT_EQ(t.run.general.ibeg, -7);
}

TEST(Grid, IndexBox) {
  mtest::Scratch dir;
  const std::string path = dir.file("g.dat");
  mtest::write_calmet(path, example_header(), {});
  struct Case {
    int32_t ninsite;
    float xbeg, xend, ybeg, yend;
    int32_t ibeg, iend, jbeg, jend;
  };
  // A box edge becomes its distance from the origin in spacings, rounded, plus 1: -190 gives 10 /
  // 4 = 2.5, so 3 + 1 = 4, and -205.6 gives -1.4, so -1 + 1 = 0. Indices are neither held to the
  // grid (126 of 100 columns) nor put in order (41 to 1).
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 100, 1, 80},                         // whole grid
      {-1, -200.0f, 196.0f, -160.0f, 156.0f, 1, 100, 1, 80},  // its corners
      {-1, -190.0f, -180.0f, -150.0f, 0.0f, 4, 6, 4, 41},     // 2.5 spacings round up
      {-1, -205.6f, 300.0f, 0.0f, -160.0f, 0, 126, 41, 1},    // west of, beyond, reversed
  };
  for (const Case& c : cases) {
    mtest::TestRun t;
    t.run.general.ninsite = c.ninsite;
    t.run.general.xbeg = c.xbeg;
    t.run.general.xend = c.xend;
    t.run.general.ybeg = c.ybeg;
    t.run.general.yend = c.yend;
    GridRun g = set_up(t, path);
    ASSERT_FALSE(g.outcome.stopped);
    const vz::General& gen = t.run.general;
    EXPECT_EQ(gen.ibeg, c.ibeg) << c.xbeg;
    EXPECT_EQ(gen.iend, c.iend) << c.xend;
    EXPECT_EQ(gen.jbeg, c.jbeg) << c.ybeg;
    EXPECT_EQ(gen.jend, c.jend) << c.yend;
    const std::string box = std::string(kExampleLines) + "\n" +
                            " Observation data will be extracted for the following\n"
                            " grid point coordinate box:\n" +
                            vz::free_form({"I-index range: ", c.ibeg, c.iend}) +
                            vz::free_form({"J-index range: ", c.jbeg, c.jend});
    // Only the end of the console is compared, as the echo comes first. The min keeps the start
    // from wrapping below zero when the console is shorter than the box text; the comparison then
    // simply fails.
    EXPECT_EQ(g.console.substr(g.console.size() - std::min(g.console.size(), box.size())), box);
  }
}

// Exact halves (origin 0, spacing exactly 4 km) round away from zero on both
// sides: 2.5 -> 3, -2.5 -> -3, 0.5 -> 1, -0.5 -> -1, each plus 1.
TEST(Grid, IndexBoxHalvesRoundAwayFromZero) {
  mtest::Scratch dir;
  const std::string path = dir.file("g.dat");
  cw::Header h = example_header();
  h.xorgr = 0.0f;
  h.yorgr = 0.0f;
  mtest::write_calmet(path, h, {});
  mtest::TestRun t;
  vz::General& gen = t.run.general;
  gen.ninsite = -1;
  gen.xbeg = 10.0f;
  gen.xend = -10.0f;
  gen.ybeg = 2.0f;
  gen.yend = -2.0f;
  ASSERT_FALSE(set_up(t, path).outcome.stopped);
  // The test means something only if these hold exactly: with a rounded spacing or origin the
  // quotients would no longer be halves.
  ASSERT_EQ(t.run.domain.deltax, 4.0f);
  ASSERT_EQ(t.run.domain.x0mm5, 0.0f);
  // Rounding halves to even would give 3, -1, 1 and 1 here, and adding 0.5 and rounding down would
  // give 4, -1, 2 and 1.
  EXPECT_EQ(gen.ibeg, 4);
  EXPECT_EQ(gen.iend, -2);
  EXPECT_EQ(gen.jbeg, 2);
  EXPECT_EQ(gen.jend, 0);
}

TEST(Grid, ProjectionCodeCheck) {
  mtest::Scratch dir;
  const std::string path = dir.file("g.dat");
  const std::string warning =
      " This program only supports CALMET files with \n"
      " a LCC (Lambert Conformal) projection \n";
  // The first three characters decide, with case and position counting: LCC-2 passes, while lcc
  // and a code with a leading blank bring the warning.
  for (auto [code, warns] : std::vector<std::pair<std::string, bool>>{
           {"LCC", false}, {"LCCABCDE", false}, {"LCC-2", false}, {"lcc", true},
           {"UTM", true}, {" LCC", true}}) {
    cw::Header h = example_header();
    h.pmapm = code;
    mtest::write_calmet(path, h, {});
    mtest::TestRun t;
    t.run.general.ninsite = 1;
    GridRun g = set_up(t, path);
    ASSERT_FALSE(g.outcome.stopped);
    const std::string line2 = " The input file has a " + pad8(code) + " projection \n";
    const std::size_t at = g.console.find(warning);
    EXPECT_EQ(at != std::string::npos, warns) << code;
    if (warns) {
      // The line with the file's own code, all 8 characters of it, must follow directly after the
      // warning.
      EXPECT_EQ(g.console.substr(at + warning.size(), line2.size()), line2) << code;
    }
    EXPECT_EQ(t.run.domain.nx, 100) << code;  // treated as Lambert conformal all the same
  }
}

TEST(Grid, SingleColumnAndShortComment) {
  mtest::Scratch dir;
  const std::string path = dir.file("g.dat");
  cw::Header h = example_header();
  h.nx = 1;
  mtest::write_calmet(path, h, {});
  mtest::TestRun t;
  t.run.general.ninsite = 1;
  ASSERT_FALSE(set_up(t, path).outcome.stopped);
  // With one column the last grid point is the first: 0 spacings are added to the origin.
  EXPECT_EQ(t.run.domain.xfmm5, t.run.domain.x0mm5);

  // The grid set-up reads 132 bytes of every comment; readcalhdr only skips them.
  cw::Options opt;
  // 131 bytes is one short of what the grid set-up takes of a comment.
  opt.edit = [](cw::Record& r) {
    if (r.name == "COMMENT") cw::cut(r, 131);
  };
  mtest::write_calmet(path, example_header(), {}, opt);
  mtest::TestRun t2;
  GridRun g = set_up(t2, path);
  EXPECT_TRUE(g.outcome.stopped);
  EXPECT_EQ(g.outcome.status, vz::kExitReadError);
  // The same file passes the header reader alone, so the stop above came from the grid set-up.
  EXPECT_EQ(read_header(path).outcome.stopped, false);
}

TEST(Grid, UnusableSizesStopAfterTheEcho) {
  mtest::Scratch dir;
  const std::string path = dir.file("g.dat");
  cw::Header h = example_header();
  h.nz = 0;
  mtest::write_calmet(path, h, {});
  mtest::TestRun t;
  GridRun g = set_up(t, path);
  EXPECT_TRUE(g.outcome.stopped);
  EXPECT_EQ(g.outcome.status, vz::kExitFailure);
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // console begins with the echo's heading: the record is shown before its sizes are refused.
  EXPECT_EQ(g.console.rfind(" VORN domain Definition Record \n", 0), 0u);
}

}  // namespace
