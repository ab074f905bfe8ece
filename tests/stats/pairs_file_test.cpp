/*
 * Compares the text that write_pairs puts out, character by character, with hand-written lines.
 * Output is a header line built from the note, a version number and a date, then the column
 * titles, then one fixed-width record for each station-hour that passes the filter. Each test
 * builds a run with make, fills names, hour stamps and slots, calls write, and then reads the text
 * collected in the shared sink, mostly through lines.
 */
#include "stats/pairs_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

// The last title has no padding and is one character narrower than its column, so this line is 26
// + 9 x 11 + 10 = 135 characters against 136 for a record.
const char kTitles[] =
    " mo/dy,hr,Station        ,x(Grid)   ,y(Grid)   ,U-obs(mps),V-obs(mps),U-prd(mps),"
    "V-prd(mps),T-obs(K)  ,T-prd(K)  ,RH-obs(%) ,RH-prd(%),";

class PairsFile : public ::testing::Test {
 protected:
  vztest::SmallRun run;
  StringSink sink;

  // Replaces the whole run, so names, stamps and slots must be set after this call.
  void make(int nsite, int nday) { run = vztest::small_run(nsite, nday); }
  void write(std::string_view note) {
    write_pairs(run.general, run.stat, {run.sites.namsit, run.sites.ri, run.sites.rj}, sink,
                note, 1.1f, 20100226);
  }

  void slot(int n, int h, int d, const SideValues& obs, const SideValues& prd) {
    vztest::set_slot(run.stat, n, h, d, obs, prd);
  }
  std::vector<std::string> lines() const {
    EXPECT_TRUE(!sink.text.empty() && sink.text.back() == '\n') << "no line feed at the end";
    return vztest::lines_of(sink.text);
  }
};

TEST_F(PairsFile, ExampleRecordByteForByte) {
  make(1, 3);
  run.sites.namsit(1) = "STN001         ";
  run.sites.ri(1) = 12.5f;
  run.sites.rj(1) = 40.25f;
  // 4 July 2008 is day 186; hour 13 of local time in slot 14 of day index 3.
  run.stat.idatime(14, 3) = 200818613;
  // The missing predicted humidity does not drop the record; it is printed as -999.00.
  slot(1, 14, 3, {-1.5f, 2.0f, 295.15f, 65.0f}, {-0.75f, 1.25f, 294.6f, M});
  std::string note = "July 2008 test";
  // The trailing blanks must vanish from the header, which keeps a single space before 1.1.
  note.resize(60, ' ');
  write(note);
  const auto l = lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "July 2008 test 1.1 20100226");
  EXPECT_EQ(l[1], kTitles);
  EXPECT_EQ(l[1].size(), 135u);
  EXPECT_EQ(l[2],
            " 07/04,13,STN001         ,     12.50,     40.25,     -1.50,      2.00,     -0.75,"
            "      1.25,    295.15,    294.60,     65.00,   -999.00,");
  EXPECT_EQ(l[2].size(), 136u);
}

TEST_F(PairsFile, FilterAndOrder) {
  make(3, 2);
  run.sites.namsit(1) = "A";  // shorter than 15: padded to position 25
  run.sites.namsit(2) = "BBBBBBBBBBBBBBBBBBBB";  // longer: first 15 kept
  run.sites.namsit(3) = "C              ";
  const SideValues full_obs = {1, 1, 280, 50}, full_prd = {2, 2, 281, 51};
  // Day 1 (2008 day 1), hour slot 1 stamped; slot 2 has observations only.
  run.stat.idatime(1, 1) = 200800100;
  run.stat.idatime(24, 1) = 200800123;
  run.stat.idatime(1, 2) = 200800200;
  slot(1, 1, 1, full_obs, full_prd);
  slot(2, 1, 1, {1, 1, 280, 50}, {M, M, M, M});                     // predictions missing: listed
  slot(3, 1, 1, {1, 1, 280, M}, {2, 2, 281, 51});                   // no observed humidity
  slot(1, 2, 1, full_obs, full_prd);                                // no model record
  slot(2, 24, 1, {0, 0, 280, 50}, {2, 2, 281, 51});                 // calm
  slot(3, 24, 1, {M, 1, 280, 50}, {2, 2, 281, 51});                 // no observed u
  slot(1, 24, 1, {1, M, 280, 50}, {2, 2, 281, 51});                 // no observed v
  slot(2, 1, 2, {1, 1, M, 50}, {2, 2, 281, 51});                    // no observed temperature
  // 12345678.00 needs 11 characters in a field of 10, hence ten asterisks; -0.004 rounds to 0.00
  // and must lose its minus sign.
  slot(3, 1, 2, {-0.004f, 12345678.0f, 280, 50}, {2, 2, 281, 51});  // too wide: asterisks
  write("");
  const auto l = lines();
  // Header, titles and the four of nine slots that pass, ordered by day, hour, then station.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], " 1.1 20100226");
  EXPECT_EQ(l[2].substr(0, 26), " 01/01,00,A              ,");
  EXPECT_EQ(l[3].substr(0, 26), " 01/01,00,BBBBBBBBBBBBBBB,");
  // Column 48 is 26 + 2 x 11, just past the two grid coordinates.
  EXPECT_EQ(l[3].substr(48, 44), "      1.00,      1.00,   -999.00,   -999.00,");
  EXPECT_EQ(l[4].substr(0, 26), " 01/01,23,BBBBBBBBBBBBBBB,");
  EXPECT_EQ(l[4].substr(48, 22), "      0.00,      0.00,");
  EXPECT_EQ(l[5].substr(0, 26), " 01/02,00,C              ,");
  EXPECT_EQ(l[5].substr(48, 22), "      0.00,**********,");
  for (std::size_t i = 2; i < l.size(); ++i) EXPECT_EQ(l[i].size(), 136u);
}

TEST_F(PairsFile, NothingPassesGivesTwoLines) {
  make(2, 1);
  // Every value is present, so only the unset hour stamp keeps this slot out.
  slot(1, 1, 1, {1, 1, 280, 50}, {2, 2, 281, 51});  // no model record anywhere
  write("n");
  EXPECT_EQ(sink.text, std::string("n 1.1 20100226\n") + kTitles + "\n");
}

TEST_F(PairsFile, DateFromTheStampAcrossMonths) {
  make(1, 2);
  run.sites.namsit(1) = "X              ";
  // 2007 (not a leap year) day 59 is 28 February, day 60 is 1 March.
  run.stat.idatime(24, 1) = 200705923;
  run.stat.idatime(1, 2) = 200706000;
  slot(1, 24, 1, {1, 1, 280, 50}, {1, 1, 280, 50});
  slot(1, 1, 2, {1, 1, 280, 50}, {1, 1, 280, 50});
  write("");
  const auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2].substr(0, 10), " 02/28,23,");
  EXPECT_EQ(l[3].substr(0, 10), " 03/01,00,");
}

}  // namespace
}  // namespace vz
