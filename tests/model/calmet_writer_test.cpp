// The writer against a CALMET file built byte by byte here, and the readers on
// both, so that writer and reader cannot share one mistake unnoticed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "model/calmet_header.h"
#include "model/calmet_hour.h"
#include "model/records.h"
#include "test_support.h"

namespace {

namespace cw = vz::calmet_writer;
using Bytes = std::vector<unsigned char>;

// A little-endian record builder, independent of the writer.
struct Rec {
  // The contents alone; frame() adds the length words.
  Bytes p;
  Rec& i32(int32_t v) {
    // Low byte first, whatever the machine's own order. Through uint32_t a negative number keeps
    // its two's complement bytes: -3 becomes FD FF FF FF.
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Rec& f32(float v) {
    int32_t w;
    // Copies the bits; a conversion would turn 1.5 into the integer 1.
    std::memcpy(&w, &v, 4);
    return i32(w);
  }
  Rec& txt(const char* s, std::size_t width) {
    const std::size_t n = std::strlen(s);
    // Fills up with blanks to the width and drops what is longer.
    for (std::size_t i = 0; i < width; ++i) p.push_back(i < n ? s[i] : ' ');
    return *this;
  }
};
void frame(Bytes& file, const Rec& r) {
  // The length stands before and after the contents, so every record takes 8 bytes more: the first
  // one's 96 become 104.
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
  frame(f, Rec().txt("CALMET.DAT", 16).txt("2.0", 16).txt("hand", 64));
  frame(f, Rec().i32(0));
  frame(f, Rec()
               .i32(2005).i32(7).i32(10).i32(0).i32(5).i32(24).i32(1)
               .i32(2).i32(1).i32(1)
               .f32(4000.0f).f32(-200000.0f).f32(-160000.0f)
               .i32(1).i32(0).i32(0).i32(0).i32(0).i32(14).i32(55).i32(55)
               .i32(0)
               .txt("LCC", 8).txt("WGS-84", 8).txt("10-10-2002", 12)
               .f32(0.0f).f32(0.0f).txt("N", 4).i32(0)
               .f32(40.0f).f32(-97.0f).f32(33.0f).f32(45.0f));
  // Two face heights for one level, nz + 1.
  frame(f, Rec().f32(0.0f).f32(20.0f));
  // Label, stamp 0 and two cells. Integer and real zeros have the same bytes, so i32(0) serves for
  // both kinds of field.
  for (const char* l : {"Z0", "ILANDU", "ELEV", "XLAI"}) frame(f, Rec().txt(l, 8).i32(0).i32(0).i32(0));
  const int32_t s = 200519114;
  frame(f, Rec().txt("U-LEV  1", 8).i32(s).f32(1.5f).f32(-2.25f));
  frame(f, Rec().txt("V-LEV  1", 8).i32(s).f32(0.5f).f32(7.0f));
  // The writer must put out these records with zeros although same_hour gives no values for them.
  for (const char* l : {"IPGT", "USTAR", "ZI", "EL", "WSTAR", "RMM", "TEMPK", "RHO", "QSW"})
    frame(f, Rec().txt(l, 8).i32(s).i32(0).i32(0));
  // The negative value shows whether the integers keep their sign on the way to a float.
  frame(f, Rec().txt("IRH", 8).i32(s).i32(85).i32(-3));
  frame(f, Rec().txt("IPCODE", 8).i32(s).i32(0).i32(0));
  return f;
}

// Says the same as hand_built() in the writer's terms. The two must be changed together, or the
// byte comparison fails.
cw::Header same_header() {
  cw::Header h;
  h.dataset = "CALMET.DAT";
  h.dataver = "2.0";
  h.datamod = "hand";
  // The hand-built file has a comment count of 0 and no comment records.
  h.comments.clear();
  h.ibyr = 2005; h.ibmo = 7; h.ibdy = 10; h.ibhr = 0; h.ibtzm = 5; h.irlg = 24; h.irtype = 1;
  h.nx = 2; h.ny = 1; h.nz = 1;
  h.dgrid = 4000.0f; h.xorgr = -200000.0f; h.yorgr = -160000.0f;
  h.iwfcod = 1; h.nssta = 0; h.nusta = 0; h.npsta = 0; h.nowsta = 0; h.nlu = 14;
  h.iwat1 = 55; h.iwat2 = 55; h.lcalgrd = 0;
  h.pmapm = "LCC"; h.datumm = "WGS-84"; h.datenm = "10-10-2002";
  h.feastm = 0.0f; h.fnorthm = 0.0f; h.utmhem = {{'N', ' ', ' ', ' '}}; h.iutmznm = 0;
  h.clat = 40.0f; h.clon = -97.0f; h.tlat1 = 33.0f; h.tlat2 = 45.0f;
  h.zface = {0.0f, 20.0f};
  return h;
}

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
  mtest::ModelRun t;
  t.grid(2, 1, 1);
  vz::CalmetFile f;
  mtest::open_file(f, path);
  // The starting values differ from the expected ones, so the header reader has to set all three.
  bool lcalgrd = true;
  int32_t npsta = -1, nssta = -1;
  vz::readcalhdr(t.con, t.domain, f, lcalgrd, npsta, nssta);
  EXPECT_FALSE(lcalgrd);
  EXPECT_EQ(npsta, 0);
  EXPECT_EQ(nssta, 0);
  int32_t yr = 0, day = 0, hr = 0;
  bool eof = false;
  vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, eof, lcalgrd, npsta, nssta);
  ASSERT_FALSE(eof);
  // 200519114 taken apart: year 2005, day 191, which is 10 July, and hour 14.
  EXPECT_EQ(yr, 2005);
  EXPECT_EQ(day, 191);
  EXPECT_EQ(hr, 14);
  EXPECT_EQ(t.met.uwind(1, 1, 1), 1.5f);
  EXPECT_EQ(t.met.uwind(2, 1, 1), -2.25f);
  EXPECT_EQ(t.met.vwind(1, 1, 1), 0.5f);
  EXPECT_EQ(t.met.vwind(2, 1, 1), 7.0f);
  EXPECT_EQ(t.met.wvap(1, 1, 1), 85.0f);
  EXPECT_EQ(t.met.wvap(2, 1, 1), -3.0f);
  // Missing and not 0: the zeros of the TEMPK record do not stand in for the absent T-LEV record.
  EXPECT_EQ(t.met.tempk(1, 1, 1), -999.0f);
  // The file has one hour, so the second call must meet the end of the data.
  vz::readcalmet(t.con, t.domain, t.met, f, yr, day, hr, eof, lcalgrd, npsta, nssta);
  EXPECT_TRUE(eof);
  EXPECT_EQ(t.console(), "");
}

TEST(Writer, WritesExactlyTheHandBuiltBytes) {
  vztest::ScratchDir dir("model_writer");
  const std::string hand = "hand.dat", written = "written.dat";
  mtest::write_bytes(hand, hand_built());
  mtest::write_calmet(written, same_header(), {same_hour()});
  // Compared before reading, so a mistake that writer and readers share still shows against the
  // bytes built here.
  EXPECT_EQ(mtest::read_bytes(written), hand_built());
  check_reads(hand);
  check_reads(written);
  // The size helpers are used elsewhere to find offsets, so they are held to the hand-built size
  // too.
  EXPECT_EQ(cw::header_size(same_header()) + cw::hour_size(same_header()), hand_built().size());
}

TEST(Writer, SegmentedFileReadsTheSame) {
  vztest::ScratchDir dir("model_writer");
  // 1, 3 and 7 split four-byte words between pieces, while 12 ends the first piece of an hourly
  // record right after its stamp.
  for (std::size_t seg : {1, 3, 7, 12}) {
    const std::string path = "seg.dat";
    cw::Options opt;
    opt.segment = seg;
    mtest::write_calmet(path, same_header(), {same_hour()}, opt);
    // Each further piece brings its own length words; a file of the same size would mean that
    // nothing was split.
    EXPECT_GT(mtest::read_bytes(path).size(), hand_built().size()) << seg;
    check_reads(path);
  }
}

TEST(Writer, EditsAndCuts) {
  vztest::ScratchDir dir("model_writer");
  const std::string path = "edit.dat";
  cw::Options opt;
  opt.edit = [](cw::Record& r) {
    // The new label is shorter and must be filled up with blanks to 8 bytes.
    if (r.name == "Z0      ") cw::set_label(r, "Z1");
    if (r.name == "ILANDU  ") r.drop = true;
    if (r.name == "GRID") cw::cut(r, 100);
  };
  // No hours, so the file ends with the header's records.
  mtest::write_calmet(path, same_header(), {}, opt);
  Bytes want;
  const Bytes hand = hand_built();
  // Up to the grid record as built by hand, then the grid cut to 100 bytes ...
  const std::size_t grid_at = (96 + 8) + (4 + 8);
  // The first two records are untouched: 104 bytes and 12 make the grid record start at 116.
  want.assign(hand.begin(), hand.begin() + std::ptrdiff_t(grid_at));
  Rec len;
  len.i32(100);
  want.insert(want.end(), len.p.begin(), len.p.end());
  // Skips the old length word, then takes the first 100 bytes of the contents; the new length goes
  // on both sides.
  want.insert(want.end(), hand.begin() + std::ptrdiff_t(grid_at + 4),
              hand.begin() + std::ptrdiff_t(grid_at + 4 + 100));
  want.insert(want.end(), len.p.begin(), len.p.end());
  // ... the face heights, Z0 renamed, no ILANDU, ELEV, XLAI.
  frame(want, Rec().f32(0.0f).f32(20.0f));
  for (const char* l : {"Z1", "ELEV", "XLAI"}) frame(want, Rec().txt(l, 8).i32(0).i32(0).i32(0));
  EXPECT_EQ(mtest::read_bytes(path), want);

  ASSERT_TRUE(cw::cut_file(path, 10));
  EXPECT_EQ(mtest::read_bytes(path).size(), 10u);
}

// Hour 23 leads to hour 0 of the next day, and the year's last day to day 1 of the next year. That
// day is 365 in 2005 but 366 in the leap year 2004, so 200436523 must not yet change the year.
TEST(Writer, NextHourCarriesIntoDaysAndYears) {
  EXPECT_EQ(cw::next_hour(200519114), 200519115);
  EXPECT_EQ(cw::next_hour(200519123), 200519200);
  EXPECT_EQ(cw::next_hour(200536523), 200600100);
  EXPECT_EQ(cw::next_hour(200436523), 200436600);
  EXPECT_EQ(cw::next_hour(200436623), 200500100);
}

}  // namespace
