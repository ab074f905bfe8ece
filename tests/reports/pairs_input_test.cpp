/*
 * Checks that labelled pairs CSV files are read into runs, that the memory they need is worked
 * out, and that hours are numbered on the tool's calendar. The file tests write small CSV files
 * through a scratch directory object, hand the reader a list of label and path, and then look
 * either at the captured failure or at the columns of the resulting run. Files given under one
 * label end up in one run, so what one file's header has affects the rows of the others. That rule
 * is checked twice, once in the values read and once in the bytes counted.
 */
#include "reports/pairs_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vz {
namespace {

// The value expected wherever a field is empty or a file lacks the column.
constexpr float M = -999.0f;

// The table of refused files comes first. After it come files that must read, whose values are
// compared, and last a path that does not open.
TEST(PairsInput, FilesThatAreNotPairsOrRowsThatDoNotReadAreRefusedNamingFileAndLine) {
  vztest::ScratchDir dir("combine_bad");
  const std::string header =
      "time,station,obs_temperature,prd_temperature,obs_relative_humidity,"
      "prd_relative_humidity,obs_u,obs_v,prd_u,prd_v\n";
  const std::string good = "2008-07-01T00:00-05:00,A,290,291,50,55,1,2,3,4\n";
  // With the mixing ratio's columns, as the pairs CSV has them since.
  const std::string mixing_header =
      "time,station,obs_temperature,prd_temperature,obs_relative_humidity,"
      "prd_relative_humidity,obs_mixing_ratio,prd_mixing_ratio,obs_u,obs_v,prd_u,prd_v\n";
  // The message is a fragment looked for anywhere in the failure's text, so a case need not spell
  // out the whole of it.
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"stats.csv", "scope,station,start,end\nperiod,,x,y\n",
       "stats.csv is not a pairs CSV file of this tool (written by --pairs-csv): its header "
       "(line 1) lacks the columns time, obs_u, obs_v, obs_temperature"},
      {"old.csv", "time,station,obs_temperature,prd_temperature,obs_relative_humidity,"
                  "prd_relative_humidity\n",
       "lacks the columns obs_u, obs_v, prd_u, prd_v"},
      {"empty.csv", "", "empty.csv is empty"},
      {"number.csv", header + good + "2008-07-01T01:00-05:00,A,29x,291,50,55,1,2,3,4\n",
       "number.csv line 3: the row does not read: the obs_temperature \"29x\" is not a number"},
      {"fields.csv", header + good + "2008-07-01T01:00-05:00,A,290\n",
       "fields.csv line 3: the row does not read: 3 fields where the header has 10"},
      {"time.csv", header + "2008-07-01 00:00,A,290,291,50,55,1,2,3,4\n",
       "time.csv line 2: the row does not read: the time \"2008-07-01 00:00\""},
      {"quote.csv", header + "2008-07-01T00:00-05:00,\"A,290,291,50,55,1,2,3,4\n",
       "quote.csv line 2: the row does not read: a quoted field does not close"},
      {"zone.csv", header + good + "2008-07-01T01:00+01:00,A,290,291,50,55,1,2,3,4\n",
       "zone.csv line 3: its time is at UTC+1, the label x's rows before it at UTC-5"},
      {"nan.csv", header + "2008-07-01T00:00-05:00,A,nan,291,50,55,1,2,3,4\n",
       "nan.csv line 2: the row does not read: the obs_temperature \"nan\" is not a number"},
      {"mixing.csv",
       mixing_header + "2008-07-01T00:00-05:00,A,290,291,50,55,9.5,,1,2,3,4\n" +
           "2008-07-01T01:00-05:00,A,290,291,50,55,9.5,1O.2,1,2,3,4\n",
       "mixing.csv line 3: the row does not read: the prd_mixing_ratio \"1O.2\" is not a number"},
      {"infinite.csv", mixing_header + "2008-07-01T00:00-05:00,A,290,291,50,55,inf,9,1,2,3,4\n",
       "infinite.csv line 2: the row does not read: the obs_mixing_ratio \"inf\" is not a number"},
      {"half.csv",
       "time,station,obs_temperature,prd_temperature,obs_relative_humidity,"
       "prd_relative_humidity,prd_mixing_ratio,obs_u,obs_v,prd_u,prd_v\n",
       "half.csv line 1: the header has the column prd_mixing_ratio without obs_mixing_ratio"},
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.text);
    // The failure is captured with its status and message, so one refused file does not end the
    // loop.
    const vztest::Stopped s =
        vztest::capture_failure([&] { read_pairs_files({{"x", c.name}}); });
    // An assertion, not an expectation: status and message mean nothing if the read went through.
    ASSERT_TRUE(s.stopped) << c.name;
    EXPECT_EQ(s.status, 1) << c.name;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(s.message.rfind("VUZAduda: combine: ", 0), 0u) << s.message;
    EXPECT_NE(s.message.find(c.message), std::string::npos) << s.message;
  }
  // Columns in another order, more of them, a quoted station: read by name.
  dir.write("other.csv",
            "prd_v,extra,obs_u,time,obs_v,station,prd_u,obs_temperature,prd_temperature,"
            "obs_relative_humidity,prd_relative_humidity\n"
            "4,zz,1,2008-07-01T00:00-05:00,2,\"A,\"\"B\"\"\",3,290.15,,50,55\n");
  const std::vector<PairsRun> runs = read_pairs_files({{"x", "other.csv"}});
  ASSERT_EQ(runs[0].rows(), 1u);
  EXPECT_EQ(runs[0].stations[0], "A,\"B\"");
  // In the order of the paired arrays: observed u, v, temperature, humidity, then the same four
  // predicted. The row's empty prd_temperature gives the M in seventh place.
  const PairedSet<float> want{1, 2, 290.15f, 50, 3, 4, M, 55};
  for (std::size_t k = 0; k < kPairedArrays; ++k) EXPECT_EQ(runs[0].values[k][0], want[k]) << k;
  EXPECT_FALSE(runs[0].has_mixing_ratio());  // a file without its columns
  EXPECT_TRUE(runs[0].column(kMixingObs).empty());
  // The mixing ratio read by name too, exactly, an empty field missing; the
  // rows of a file without its columns missing under the same label.
  dir.write("mixing.csv", "prd_mixing_ratio,station,time,obs_mixing_ratio,prd_v,obs_u,prd_u,"
                          "obs_v,obs_temperature,prd_temperature,obs_relative_humidity,"
                          "prd_relative_humidity\n"
                          ",A,2008-07-01T01:00-05:00,12.345678,4,1,3,2,290,291,50,55\n"
                          "0.1,A,2008-07-01T02:00-05:00,,4,1,3,2,290,291,50,55\n");
  // Both orders matter: with other.csv first, its row needs missing mixing ratios before any file
  // has shown the columns; with it last, the columns exist and must still grow by one row.
  for (const auto& order : {std::vector<PairsFileArg>{{"x", "other.csv"}, {"x", "mixing.csv"}},
                            std::vector<PairsFileArg>{{"x", "mixing.csv"}, {"x", "other.csv"}}}) {
    const std::vector<PairsRun> mixed = read_pairs_files(order);
    ASSERT_EQ(mixed[0].rows(), 3u);
    ASSERT_TRUE(mixed[0].has_mixing_ratio());
    // Rows stay in the order of the files, not of their times: other.csv's 00:00 row comes last
    // when its file does. Its M therefore leads or ends both expected columns.
    const bool old_first = order[0].path == "other.csv";
    const std::vector<float> obs = old_first ? std::vector<float>{M, 12.345678f, M}
                                             : std::vector<float>{12.345678f, M, M};
    const std::vector<float> prd = old_first ? std::vector<float>{M, M, 0.1f}
                                             : std::vector<float>{M, 0.1f, M};
    EXPECT_EQ(mixed[0].column(kMixingObs), obs) << order[0].path;
    EXPECT_EQ(mixed[0].column(kMixingPrd), prd) << order[0].path;
    // Index of the first row from mixing.csv, since other.csv's own predicted temperature is
    // missing.
    EXPECT_EQ(mixed[0].column(kTprd)[old_first ? 1 : 0], 291.0f);
  }
  // A file that cannot be opened is a read failure.
  const vztest::Stopped missing =
      vztest::capture_failure([] { read_pairs_files({{"x", "none.csv"}}); });
  // Not the status 1 of a file that opens but has bad content.
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.message.find("none.csv"), std::string::npos);
}

// The memory weighed: every line at the row's bytes, and the mixing
// ratio's more for every line of a label that some file gives its columns.
TEST(PairsInput, TheNeedCountsTheMixingRatioOnlyForTheLabelsThatHaveIt) {
  vztest::ScratchDir dir("combine_need");
  const std::string old_header = "time,station,obs_u\n", new_header =
      "time,station,obs_u,obs_mixing_ratio,prd_mixing_ratio\n";
  const std::string row = "2008-07-01T00:00-05:00,A,1\n";
  dir.write("old.csv", old_header + row + row);               // 3 lines
  dir.write("new.csv", new_header + row + row + row + row);   // 5 lines
  dir.write("empty.csv", "");
  // 100 bytes for a line, 7 more with the mixing ratio. The header counts as a line: new.csv alone
  // is 5 * 100 + 5 * 7 = 535. In the last case label a has 5 + 3 lines, b has 3 + 0, so 11 * 100 +
  // 8 * 7 = 1156.
  const PairsRowBytes bytes{100, 7};
  const struct {
    std::vector<PairsFileArg> files;
    int64_t lines, need;
  } cases[] = {
      {{{"a", "old.csv"}}, 3, 300},
      {{{"a", "new.csv"}}, 5, 535},
      {{{"a", "old.csv"}, {"a", "new.csv"}}, 8, 856},  // the old file's rows carry it too
      {{{"a", "old.csv"}, {"b", "new.csv"}}, 8, 835},
      {{{"a", "new.csv"}, {"b", "old.csv"}, {"b", "empty.csv"}, {"a", "old.csv"}}, 11, 1156},
  };
  for (const auto& c : cases) {
    // No case expects -1, so a call that leaves the count unset fails.
    int64_t lines = -1;
    EXPECT_EQ(pairs_need(c.files, bytes, &lines), c.need) << c.files.size() << " " << c.need;
    EXPECT_EQ(lines, c.lines) << c.need;
  }
  // Nothing is refused that the machine holds.
  EXPECT_FALSE(vztest::capture_failure([&] {
                 // The need here is just 535 bytes.
                 weigh_pairs({{"a", "new.csv"}}, bytes);
               }).stopped);
}

TEST(PairsInput, HourIndexCountsEveryHourOfTheToolsCalendar) {
  const struct {
    int32_t year, day, hour;
  } cases[] = {{0, 1, 0}, {1, 1, 0}, {1999, 365, 23}, {2000, 366, 23}, {2008, 183, 5},
               {2100, 366, 12}, {9999, 365, 23}};
  // The cases must stay in rising order of time, as each index has to exceed the one before.
  // Starting at -1 lets year 0 have index 0 but nothing negative.
  int64_t previous = -1;
  for (const auto& c : cases) {
    const int64_t i = hour_index(c.year, c.day, c.hour);
    EXPECT_GT(i, previous);
    previous = i;
    int32_t y, d, h;
    index_hour(i, y, d, h);
    // Packs the three numbers into one for a single comparison: 2008, day 183, hour 5 gives
    // 200818305. Days up to 366 and hours up to 23 do not run into each other, and year 9999 still
    // fits 32 bits.
    EXPECT_EQ(y * 100000 + d * 100 + h, c.year * 100000 + c.day * 100 + c.hour);
  }
  // 31 December of a leap year runs on into 1 January.
  EXPECT_EQ(hour_index(2009, 1, 0) - hour_index(2008, 366, 23), 1);
  EXPECT_EQ(hour_index(2101, 1, 0) - hour_index(2100, 366, 23), 1);  // no century rule
}

}  // namespace
}  // namespace vz
