#include "reports/pairs_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

TEST(PairsInput, FilesThatAreNotPairsOrRowsThatDoNotReadAreRefusedNamingFileAndLine) {
  vztest::ScratchDir dir("combine_bad");
  const std::string header =
      "time,station,obs_temperature,prd_temperature,obs_relative_humidity,"
      "prd_relative_humidity,obs_u,obs_v,prd_u,prd_v\n";
  const std::string good = "2008-07-01T00:00-05:00,A,290,291,50,55,1,2,3,4\n";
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
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.text);
    const vztest::Stopped s =
        vztest::capture_failure([&] { read_pairs_files({{"x", c.name}}); });
    ASSERT_TRUE(s.stopped) << c.name;
    EXPECT_EQ(s.status, 1) << c.name;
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
  const PairedSet<float> want{1, 2, 290.15f, 50, 3, 4, M, 55};
  for (std::size_t k = 0; k < kPairedArrays; ++k) EXPECT_EQ(runs[0].values[k][0], want[k]) << k;
  // A file that cannot be opened is a read failure.
  const vztest::Stopped missing =
      vztest::capture_failure([] { read_pairs_files({{"x", "none.csv"}}); });
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.message.find("none.csv"), std::string::npos);
}

TEST(PairsInput, HourIndexCountsEveryHourOfTheToolsCalendar) {
  const struct {
    int32_t year, day, hour;
  } cases[] = {{0, 1, 0}, {1, 1, 0}, {1999, 365, 23}, {2000, 366, 23}, {2008, 183, 5},
               {2100, 366, 12}, {9999, 365, 23}};
  int64_t previous = -1;
  for (const auto& c : cases) {
    const int64_t i = hour_index(c.year, c.day, c.hour);
    EXPECT_GT(i, previous);
    previous = i;
    int32_t y, d, h;
    index_hour(i, y, d, h);
    EXPECT_EQ(y * 100000 + d * 100 + h, c.year * 100000 + c.day * 100 + c.hour);
  }
  // 31 December of a leap year runs on into 1 January.
  EXPECT_EQ(hour_index(2009, 1, 0) - hour_index(2008, 366, 23), 1);
  EXPECT_EQ(hour_index(2101, 1, 0) - hour_index(2100, 366, 23), 1);  // no century rule
}

}  // namespace
}  // namespace vz
