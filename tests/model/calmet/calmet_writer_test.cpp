// The writer against a CALMET file built byte by byte here, and the readers on
// both, so that writer and reader cannot share one mistake unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/calmet/records.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;
using Bytes = std::vector<unsigned char>;

// A little-endian record builder, independent of the writer.
struct Rec {
  // The payload alone; frame adds the length words around it.
  Bytes p;
  // Lowest byte first, whatever the host's order. The cast to unsigned makes the shift well
  // defined for negative values: -3 gives FD FF FF FF.
  Rec& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * i)));
    return *this;
  }
  // Passes on the bit pattern, not the rounded value: 1.5f is 3FC00000 and is stored as 00 00 C0
  // 3F.
  Rec& f32(float v) {
    int32_t w;
    std::memcpy(&w, &v, 4);
    return i32(w);
  }
  // Pads with blanks up to width and cuts longer text, with no terminating zero: "Z0" in 8 bytes
  // is Z0 and six blanks.
  Rec& txt(const char* s, std::size_t width) {
    const std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < width; ++i) p.push_back(i < n ? s[i] : ' ');
    return *this;
  }
};
// A Fortran unformatted record: the payload between two equal length words. The words count the
// payload only, so each record takes 8 bytes more than its length says; a single integer takes 12.
void frame(Bytes& file, const Rec& r) {
  Rec len;
  len.i32(int32_t(r.p.size()));
  file.insert(file.end(), len.p.begin(), len.p.end());
  file.insert(file.end(), r.p.begin(), r.p.end());
  file.insert(file.end(), len.p.begin(), len.p.end());
}

// nx = 2, ny = 1, nz = 1, no stations, no comments, no face winds or
// temperatures, one hour 200519114.
Bytes hand_built() {
  Bytes f;
  // 16 + 16 + 64 = 96 bytes of payload. EditsAndCuts and UtmHeaderFields count on this size to
  // find the grid record.
  frame(f, Rec().txt("CALMET.DAT", 16).txt("2.0", 16).txt("hand", 64));
  // The number of comment records that follow, here none.
  frame(f, Rec().i32(0));
  // The grid record, 148 bytes. The origin starts at byte 44, the projection code at 88, the
  // hemisphere at 124 and the zone at 128, the offsets UtmHeaderFields uses.
  frame(f, Rec()
               .i32(2005).i32(7).i32(10).i32(0).i32(5).i32(24).i32(1)
               .i32(2).i32(1).i32(1)
               .f32(4000.0f).f32(-200000.0f).f32(-160000.0f)
               .i32(1).i32(0).i32(0).i32(0).i32(0).i32(14).i32(55).i32(55)
               .i32(0)
               .txt("LCC", 8).txt("WGS-84", 8).txt("10-10-2002", 12)
               .f32(0.0f).f32(0.0f).txt("N", 4).i32(0)
               .f32(40.0f).f32(-97.0f).f32(33.0f).f32(45.0f));
  // The nz + 1 = 2 face heights, which carry no label in this layout.
  frame(f, Rec().f32(0.0f).f32(20.0f));
  // Label, one time word and two cells: 20 bytes. A zero has the same four bytes as integer or
  // real, so one loop serves both kinds of field.
  for (const char* l : {"Z0", "ILANDU", "ELEV", "XLAI"}) frame(f, Rec().txt(l, 8).i32(0).i32(0).i32(0));
  // Year 2005, day of the year 191 (10 July), hour 14.
  const int32_t s = 200519114;
  frame(f, Rec().txt("U-LEV  1", 8).i32(s).f32(1.5f).f32(-2.25f));
  frame(f, Rec().txt("V-LEV  1", 8).i32(s).f32(0.5f).f32(7.0f));
  for (const char* l : {"IPGT", "USTAR", "ZI", "EL", "WSTAR", "RMM", "TEMPK", "RHO", "QSW"})
    frame(f, Rec().txt(l, 8).i32(s).i32(0).i32(0));
  // Integers, one of them negative, so that check_reads can see the sign survive the conversion to
  // real.
  frame(f, Rec().txt("IRH", 8).i32(s).i32(85).i32(-3));
  frame(f, Rec().txt("IPCODE", 8).i32(s).i32(0).i32(0));
  return f;
}

// The same values as in hand_built, given through the writer's own header. The two must be changed
// together, or the byte comparison fails.
cw::Header same_header() {
  cw::Header h;
  h.dataset = "CALMET.DAT";
  h.dataver = "2.0";
  h.datamod = "hand";
  h.comments.clear();
  h.ibyr = 2005; h.ibmo = 7; h.ibdy = 10; h.ibhr = 0; h.ibtzm = 5; h.irlg = 24; h.irtype = 1;
  h.nx = 2; h.ny = 1; h.nz = 1;
  h.dgrid = 4000.0f; h.xorgr = -200000.0f; h.yorgr = -160000.0f;
  h.iwfcod = 1; h.nssta = 0; h.nusta = 0; h.npsta = 0; h.nowsta = 0; h.nlu = 14;
  h.iwat1 = 55; h.iwat2 = 55; h.lcalgrd = 0;
  h.pmapm = "LCC"; h.datumm = "WGS-84"; h.datenm = "10-10-2002";
  h.feastm = 0.0f; h.fnorthm = 0.0f; h.utmhem = {{'N', ' ', ' ', ' '}}; h.iutmznm = 0;
  h.clat = 40.0f; h.clon = -97.0f; h.tlat1 = 33.0f; h.tlat2 = 45.0f;
  // One more height than there are layers: nz + 1 values.
  h.zface = {0.0f, 20.0f};
  return h;
}

// Only the values that differ from zero in hand_built are set. The other fields stay at their
// defaults, which the comparison expects to be written as zeros.
cw::Hour same_hour() {
  cw::Hour hr;
  hr.stamp = 200519114;
  hr.u = {1.5f, -2.25f};
  hr.v = {0.5f, 7.0f};
  hr.irh = {85, -3};
  return hr;
}

// Reads the one-hour file and checks every value the readers hand on.
void check_reads(const std::string& path) {
  // The fields must exist for 2 x 1 x 1 cells before the hour is read into them.
  mtest::ModelRun t;
  t.grid(2, 1, 1);
  vz::CalmetFile f;
  mtest::open_file(f, path);
  // Starts as true so that the check after the header read shows it was set from the file's 0.
  bool lcalgrd = true;
  vz::readcalhdr(t.con, t.domain, f, lcalgrd);
  EXPECT_FALSE(lcalgrd);
  int32_t yr = 0, day = 0, hr = 0;
  bool eof = false;
  vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, eof, lcalgrd);
  ASSERT_FALSE(eof);
  EXPECT_EQ(yr, 2005);
  EXPECT_EQ(day, 191);
  EXPECT_EQ(hr, 14);
  // Indices count from 1, the x index first, so (2, 1, 1) is the second value of the record.
  EXPECT_EQ(t.met.uwind(1, 1, 1), 1.5f);
  EXPECT_EQ(t.met.uwind(2, 1, 1), -2.25f);
  EXPECT_EQ(t.met.vwind(1, 1, 1), 0.5f);
  EXPECT_EQ(t.met.vwind(2, 1, 1), 7.0f);
  // The integer humidities arrive as reals, the negative one unchanged.
  EXPECT_EQ(t.met.wvap(1, 1, 1), 85.0f);
  EXPECT_EQ(t.met.wvap(2, 1, 1), -3.0f);
  // The file has no T-LEV records, so the temperature of the layer is expected to be -999 and not
  // the 0 of the TEMPK record.
  EXPECT_EQ(t.met.tempk(1, 1, 1), -999.0f);
  // Reading past the only hour must report the end of the file, not fail, and must leave the
  // console empty.
  vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, eof, lcalgrd);
  EXPECT_TRUE(eof);
  EXPECT_EQ(t.console(), "");
}

TEST(Writer, WritesExactlyTheHandBuiltBytes) {
  vztest::ScratchDir dir("model_writer");
  const std::string hand = "hand.dat", written = "written.dat";
  mtest::write_bytes(hand, hand_built());
  mtest::write_calmet(written, same_header(), {same_hour()});
  EXPECT_EQ(mtest::read_bytes(written), hand_built());
  check_reads(hand);
  check_reads(written);
  // The announced sizes include the length words. By hand: the header is 104 + 12 + 156 + 16 + 4 *
  // 28 = 400 bytes, the hour 13 * 28 = 364, together 764.
  EXPECT_EQ(cw::header_size(same_header()) + cw::hour_size(same_header()), hand_built().size());
}

TEST(Writer, SegmentedFileReadsTheSame) {
  vztest::ScratchDir dir("model_writer");
  for (std::size_t seg : {1, 3, 7, 12}) {
    const std::string path = "seg.dat";
    cw::Options opt;
    opt.segment = seg;
    mtest::write_calmet(path, same_header(), {same_hour()}, opt);
    // Shows that the setting took effect: without segments the file would have exactly the
    // hand-built size.
    EXPECT_GT(mtest::read_bytes(path).size(), hand_built().size()) << seg;
    check_reads(path);
  }
}

TEST(Writer, EditsAndCuts) {
  vztest::ScratchDir dir("model_writer");
  const std::string path = "edit.dat";
  cw::Options opt;
  // Called with each record before it is written. Records that carry a label are named by it,
  // blanks included, while the grid record has no label and goes by a plain name.
  opt.edit = [](cw::Record& r) {
    if (r.name == "Z0      ") cw::set_label(r, "Z1");
    if (r.name == "ILANDU  ") r.drop = true;
    if (r.name == "GRID") cw::cut(r, 100);
  };
  mtest::write_calmet(path, same_header(), {}, opt);
  Bytes want;
  const Bytes hand = hand_built();
  // Up to the grid record as built by hand, then the grid cut to 100 bytes ...
  const std::size_t grid_at = (96 + 8) + (4 + 8);
  want.assign(hand.begin(), hand.begin() + std::ptrdiff_t(grid_at));
  Rec len;
  len.i32(100);
  want.insert(want.end(), len.p.begin(), len.p.end());
  // Skips the old length word, which says 148, and takes the first 100 bytes of the payload. Both
  // length words around them say 100, so the cut record is still well formed.
  want.insert(want.end(), hand.begin() + std::ptrdiff_t(grid_at + 4),
              hand.begin() + std::ptrdiff_t(grid_at + 4 + 100));
  want.insert(want.end(), len.p.begin(), len.p.end());
  // ... the face heights, Z0 renamed, no ILANDU, ELEV, XLAI.
  frame(want, Rec().f32(0.0f).f32(20.0f));
  for (const char* l : {"Z1", "ELEV", "XLAI"}) frame(want, Rec().txt(l, 8).i32(0).i32(0).i32(0));
  EXPECT_EQ(mtest::read_bytes(path), want);

  // Ten bytes end inside the first record: its length word and six characters of the dataset name.
  ASSERT_TRUE(cw::cut_file(path, 10));
  EXPECT_EQ(mtest::read_bytes(path).size(), 10u);
}

// ---- the newer layout (dataset version 2.1) -----------------------------

// nx = 2, ny = 1, nz = 1, one comment of 40 bytes, no stations, no face winds
// or temperatures, one hour ending at 200519114.
Bytes hand_built_v21() {
  Bytes f;
  frame(f, Rec().txt("CALMET.DAT", 16).txt("2.1", 16).txt("hand", 64));
  frame(f, Rec().i32(1));
  frame(f, Rec().txt("a short comment", 40));
  // The grid record of this layout, 176 bytes. Begin and end are full dates with seconds, and the
  // time zone is text instead of a number, which moves everything from the grid size on by 28
  // bytes.
  frame(f, Rec()
               .i32(2005).i32(7).i32(10).i32(0).i32(0)    // begin, seconds
               .i32(2005).i32(7).i32(11).i32(0).i32(0)    // end, seconds
               .txt("UTC-0500", 8)
               .i32(24).i32(1)
               .i32(2).i32(1).i32(1)
               .f32(4000.0f).f32(-200000.0f).f32(-160000.0f)
               .i32(1).i32(0).i32(0).i32(0).i32(0).i32(14).i32(55).i32(55)
               .i32(0)
               .txt("LCC", 8).txt("WGS-84", 8).txt("10-10-2002", 12)
               .f32(0.0f).f32(0.0f).txt("N", 4).i32(0)
               .f32(40.0f).f32(-97.0f).f32(33.0f).f32(45.0f));
  // Here the heights have a label and four time words, all zero, like the other fixed fields: 8 +
  // 16 + 8 = 32 bytes.
  frame(f, Rec().txt("ZFACE", 8).i32(0).i32(0).i32(0).i32(0).f32(0.0f).f32(20.0f));
  for (const char* l : {"Z0", "ILANDU", "ELEV", "XLAI"})
    frame(f, Rec().txt(l, 8).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0));
  // Appends the four time words after the label: begin stamp and seconds, then end stamp and
  // seconds. The hour stamped 14 in the older layout is 13 to 14 here.
  auto times = [](Rec r) { return r.i32(200519113).i32(0).i32(200519114).i32(0); };
  frame(f, times(Rec().txt("U-LEV  1", 8)).f32(1.5f).f32(-2.25f));
  frame(f, times(Rec().txt("V-LEV  1", 8)).f32(0.5f).f32(7.0f));
  for (const char* l : {"IPGT", "USTAR", "ZI", "EL", "WSTAR", "RMM", "TEMPK", "RHO", "QSW"})
    frame(f, times(Rec().txt(l, 8)).i32(0).i32(0));
  frame(f, times(Rec().txt("IRH", 8)).i32(85).i32(-3));
  frame(f, times(Rec().txt("IPCODE", 8)).i32(0).i32(0));
  return f;
}

// Changes only what the layout adds to same_header. The run end is worked out last, from the begin
// date and run length already set there.
cw::Header same_header_v21() {
  cw::Header h = same_header();
  h.dataver = "2.1";
  h.comments = {"a short comment"};
  h.comment_bytes = 40;
  h.axtz = "UTC-0500";
  cw::set_run_end(h);  // 24 hours after 07/10 00: 07/11 00
  return h;
}

TEST(WriterNewer, WritesExactlyTheHandBuiltBytes) {
  vztest::ScratchDir dir("model_writer");
  const std::string written = "written.dat";
  mtest::write_calmet(written, same_header_v21(), {same_hour()});
  EXPECT_EQ(mtest::read_bytes(written), hand_built_v21());
  EXPECT_EQ(cw::header_size(same_header_v21()) + cw::hour_size(same_header_v21()),
            hand_built_v21().size());
}

// Which records an hour holds, by label, for the header's choices; and the
// sizes the writer announces agree with what it writes.
TEST(WriterNewer, RecordsOfAnHour) {
  struct Case {
    const char* what;
    // Applied after the settings common to all cases, so it can override them.
    std::function<void(cw::Header&)> set;
    std::vector<std::string> labels;  // of one hour
  };
  // In file order and padded to 8 characters, as the names are compared exactly.
  const std::vector<std::string> two_d = {"IPGT    ", "USTAR   ", "ZI      ", "EL      ",
                                          "WSTAR   ", "RMM     ", "TEMPK   ", "RHO     ",
                                          "QSW     ", "IRH     ", "IPCODE  "};
  // Takes copies, so the shared lists stay as they are and calls can be nested.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Keeps the order of two_d. The search compares by text, since one side is a std::string.
  auto without = [&](std::initializer_list<const char*> gone) {
    std::vector<std::string> v;
    for (const std::string& l : two_d)
      if (std::find(gone.begin(), gone.end(), l) == gone.end()) v.push_back(l);
    return v;
  };
  const std::vector<std::string> winds = {"U-LEV  1", "V-LEV  1", "U-LEV  2", "V-LEV  2"};
  // The face wind follows U and V of its own layer; it does not come after all the layers.
  const std::vector<std::string> face_winds = {"U-LEV  1", "V-LEV  1", "WFACE  1",
                                               "U-LEV  2", "V-LEV  2", "WFACE  2"};
  // The case that sets nothing relies on the header's defaults: face winds, temperatures, RMM and
  // IPCODE all present. With irtype 0 the temperatures and two-dimensional fields go, but the face
  // winds still follow lcalgrd.
  const std::vector<Case> cases = {
      {"full run, no face winds", [](cw::Header& h) { h.lcalgrd = 0; }, with(winds, two_d)},
      {"face winds and temperatures", [](cw::Header&) {},
       with(with(face_winds, {"T-LEV  1", "T-LEV  2"}), two_d)},
      {"no RMM", [](cw::Header& h) { h.lcalgrd = 0; h.rmm = false; },
       with(winds, without({"RMM     "}))},
      {"no IPCODE", [](cw::Header& h) { h.lcalgrd = 0; h.ipcode = false; },
       with(winds, without({"IPCODE  "}))},
      {"neither", [](cw::Header& h) { h.lcalgrd = 0; h.rmm = h.ipcode = false; },
       with(winds, without({"RMM     ", "IPCODE  "}))},
      {"winds only", [](cw::Header& h) { h.irtype = 0; h.lcalgrd = 0; }, winds},
      {"winds only with face winds", [](cw::Header& h) { h.irtype = 0; }, face_winds},
  };
  for (const Case& c : cases) {
    cw::Header h;
    h.nz = 2;
    h.dataver = "2.1";
    h.nssta = 2;
    h.npsta = 1;
    h.comments = {"one", "two"};
    h.comment_bytes = 10;
    c.set(h);
    const std::vector<mtest::Written> recs = mtest::layout_of(h, mtest::hours_at({200519114}));
    ASSERT_GE(recs.size(), c.labels.size()) << c.what;
    // There is only one hour, so its records are the last ones of the file.
    const std::size_t first = recs.size() - c.labels.size();
    for (std::size_t n = 0; n < c.labels.size(); ++n) {
      EXPECT_EQ(recs[first + n].name, c.labels[n]) << c.what << " record " << n;
      // 8 bytes of label and 16 of time words, then the 16 cells of the default grid at 4 bytes
      // each: 88.
      EXPECT_EQ(recs[first + n].payload, 24u + 4u * 16u) << c.what << " record " << n;
    }
    EXPECT_EQ(recs[first - 1].name, "NEARS   ") << c.what;  // the header ends just before
    // The end of the file: the last record's payload and its two length words, counted from its
    // offset.
    const std::size_t end = recs.back().offset + recs.back().payload + 8;
    EXPECT_EQ(cw::header_size(h) + cw::hour_size(h), end) << c.what;
    EXPECT_EQ(cw::header_size(h), recs[first].offset) << c.what;
  }
}

// The older layout leaves out RMM and IPCODE on request too, writes comment
// records of the size asked for, and knows no winds-only files.
TEST(Writer, OlderLayoutChoices) {
  cw::Header h;
  h.lcalgrd = 0;
  h.nz = 1;
  // Has no effect in this layout: the two-dimensional fields are still expected in the list below.
  h.irtype = 0;
  h.rmm = false;
  h.ipcode = false;
  h.comments = {"x", "y"};
  h.comment_bytes = 20;
  const std::vector<mtest::Written> recs = mtest::layout_of(h, mtest::hours_at({200519114}));
  std::vector<std::string> hour_labels;
  for (const mtest::Written& r : recs) {
    if (r.name == "COMMENT") {
      EXPECT_EQ(r.payload, 20u);
    } else if (r.name == "GRID") {
      EXPECT_EQ(r.payload, 148u);
    } else if (r.name == "ZFACE") {
      // One layer has two faces, 4 bytes each, without label or time words.
      EXPECT_EQ(r.payload, 8u);
    }
    // A record starting at or after the end of the header belongs to the hour.
    if (r.offset >= cw::header_size(h)) {
      hour_labels.push_back(r.name);
      // One time word here instead of four: 8 + 4 + 64 = 76 bytes.
      EXPECT_EQ(r.payload, 12u + 4u * 16u) << r.name;
    }
  }
  const std::vector<std::string> want = {"U-LEV  1", "V-LEV  1", "IPGT    ", "USTAR   ",
                                         "ZI      ", "EL      ", "WSTAR   ", "TEMPK   ",
                                         "RHO     ", "QSW     ", "IRH     "};
  EXPECT_EQ(hour_labels, want);
  EXPECT_EQ(cw::header_size(h) + cw::hour_size(h),
            recs.back().offset + recs.back().payload + 8);
}

// The four time words: by default the hour ending at the stamp; explicit
// times are written as given, into every record of the hour.
TEST(WriterNewer, TimeWords) {
  vztest::ScratchDir dir("model_writer");
  const std::string path = "t.dat";
  cw::Header h;
  h.dataver = "2.1";
  struct Case {
    int32_t stamp;
    std::optional<cw::Times> times;
    cw::Times want;
  };
  // The default begin is one hour back, across midnight and the new year: 200600100 begins at
  // 200536523, as 2005 has 365 days. In the last two rows the stamp disagrees with the explicit
  // times or is 0, and must not show in the file.
  const Case cases[] = {
      {200519114, std::nullopt, {200519113, 0, 200519114, 0}},
      {200519100, std::nullopt, {200519023, 0, 200519100, 0}},
      {200600100, std::nullopt, {200536523, 0, 200600100, 0}},
      {200500000, cw::Times{200536423, 0, 200536423, 3600}, {200536423, 0, 200536423, 3600}},
      {0, cw::Times{200519114, 0, 200519114, 1800}, {200519114, 0, 200519114, 1800}},
  };
  for (const Case& c : cases) {
    std::vector<cw::Hour> hours = mtest::hours_at({c.stamp});
    hours[0].times = c.times;
    mtest::write_calmet(path, h, hours);
    const Bytes b = mtest::read_bytes(path);
    std::size_t records = 0;
    // Lays the same header and hours out again to learn where each record starts; the offsets hold
    // for the bytes in b because both use the default options.
    for (const mtest::Written& r : mtest::layout_of(h, hours)) {
      if (r.offset < cw::header_size(h)) continue;
      ++records;
      // Past the leading length word and the 8 bytes of the label.
      const std::size_t at = r.offset + 4 + 8;
      int32_t w[4];
      std::memcpy(w, b.data() + at, 16);
      EXPECT_EQ(w[0], c.want.begin) << c.stamp << " " << r.name;
      EXPECT_EQ(w[1], c.want.begin_sec) << c.stamp << " " << r.name;
      EXPECT_EQ(w[2], c.want.end) << c.stamp << " " << r.name;
      EXPECT_EQ(w[3], c.want.end_sec) << c.stamp << " " << r.name;
    }
    // 19 records for two layers. Without this count the loop could pass having checked nothing.
    EXPECT_EQ(records, 3u * 2u + 2u + 11u) << c.stamp;  // U V WFACE, T-LEV, two-dimensional
  }
}

// A UTM grid: projection code, zone and hemisphere where each layout keeps
// them, the origin in metres as given.
TEST(Writer, UtmHeaderFields) {
  vztest::ScratchDir dir("model_writer");
  const std::string path = "u.dat";
  struct Case {
    const char* dataver;
    // Offsets within the payload of the grid record. Each one in the newer layout is 28 higher: 4
    // bytes of begin seconds, 20 of end date and 8 of time zone text, less the 4 of the old zone
    // number.
    std::size_t grid_bytes, xorg, pmapm, utmhem, zone;
  };
  const Case cases[] = {{"2.0", 148, 44, 88, 124, 128}, {"2.1", 176, 72, 116, 152, 156}};
  for (const Case& c : cases) {
    for (char hem : {'N', 'S'}) {
      cw::Header h;
      h.dataver = c.dataver;
      // Without comment records the grid record starts at a fixed place.
      h.comments.clear();
      h.set_utm(33, hem);
      h.xorgr = 350000.0f;
      h.yorgr = 5400000.0f;
      mtest::write_calmet(path, h, {});
      const Bytes b = mtest::read_bytes(path);
      const std::size_t grid = (96 + 8) + (4 + 8) + 4;  // payload of the grid record
      int32_t len;
      // The length word stands just before the payload.
      std::memcpy(&len, b.data() + grid - 4, 4);
      EXPECT_EQ(std::size_t(len), c.grid_bytes) << c.dataver;
      auto text = [&](std::size_t at, std::size_t n) {
        return std::string(reinterpret_cast<const char*>(b.data() + grid + at), n);
      };
      float x, y;
      int32_t zone;
      std::memcpy(&x, b.data() + grid + c.xorg, 4);
      std::memcpy(&y, b.data() + grid + c.xorg + 4, 4);
      std::memcpy(&zone, b.data() + grid + c.zone, 4);
      EXPECT_EQ(x, 350000.0f) << c.dataver;
      EXPECT_EQ(y, 5400000.0f) << c.dataver;
      EXPECT_EQ(text(c.pmapm, 8), "UTM     ") << c.dataver;
      EXPECT_EQ(text(c.utmhem, 4), std::string(1, hem) + "   ") << c.dataver << hem;
      EXPECT_EQ(zone, 33) << c.dataver;
    }
  }
}

TEST(Writer, LayoutFollowsTheVersionText) {
  struct Case {
    const char* dataver;
    bool newer;
  };
  // Trailing blanks do not matter, leading ones do. The version is matched as text: "2.10" equals
  // 2.1 as a number but still means the older layout.
  const Case cases[] = {{"2.1", true},  {"2.1   ", true}, {"2.0", false},
                        {"2.10", false}, {" 2.1", false}, {"", false}};
  for (const Case& c : cases) {
    cw::Header h;
    h.dataver = c.dataver;
    EXPECT_EQ(h.newer_layout(), c.newer) << "'" << c.dataver << "'";
  }
}

TEST(Writer, PreviousHourAndRunEnd) {
  // Each pair is checked in both directions. Hours run from 0 to 23 and days from 1, and 2004 is a
  // leap year, so the hour before 200500100 is on day 366.
  const int32_t pairs[][2] = {{200519114, 200519113}, {200519200, 200519123},
                              {200600100, 200536523}, {200500100, 200436623}};
  for (const auto& p : pairs) {
    EXPECT_EQ(cw::previous_hour(p[0]), p[1]) << p[0];
    EXPECT_EQ(cw::next_hour(p[1]), p[0]) << p[1];
  }
  cw::Header h;
  // Three hours from 22 h on 31 December: 23, 0 and then 1 h on 1 January, so hour, day, month and
  // year all carry.
  h.ibyr = 2004; h.ibmo = 12; h.ibdy = 31; h.ibhr = 22; h.ibsec = 0; h.irlg = 3;
  cw::set_run_end(h);
  EXPECT_EQ(h.ieyr, 2005);
  EXPECT_EQ(h.iemo, 1);
  EXPECT_EQ(h.iedy, 1);
  EXPECT_EQ(h.iehr, 1);
  EXPECT_EQ(h.iesec, 0);
}

TEST(Writer, NextHourCarriesIntoDaysAndYears) {
  EXPECT_EQ(cw::next_hour(200519114), 200519115);
  EXPECT_EQ(cw::next_hour(200519123), 200519200);
  EXPECT_EQ(cw::next_hour(200536523), 200600100);
  // Day 365 is not the last one in 2004: the next hour is on day 366, and only after that does the
  // year change.
  EXPECT_EQ(cw::next_hour(200436523), 200436600);
  EXPECT_EQ(cw::next_hour(200436623), 200500100);
}

}  // namespace
