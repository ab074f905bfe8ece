/*
 * Checks the exact text of the hourly, daily and station reports that wrtfils writes: headings,
 * column widths, row order, dates, rounding and the treatment of missing values. A test builds a
 * run with small_run, sets stamps and statistics in its store, writes it through write_to or write
 * into text sinks, and compares lines by index and character offset. The sinks receive the three
 * reports in the fixed order hourly, daily, station. Where fill_station is used to blank or fill
 * the station records, it has to run before single values are set, since it overwrites whole
 * records. The last tests cover a blank note and a store whose sizes disagree with the run.
 */
#include "reports/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/output_file.h"
#include "stats/store.h"
#include "test_support.h"

namespace vz {
namespace {

constexpr const char* kNote = "July 2008 test";
// The first line of all three reports: the note without its trailing blanks, then version and
// level. It repeats kNote, kVersion and kLevel as text, so a change to one of those must be made
// here too.
constexpr const char* kHeader = "July 2008 test 1.1 20100226";

constexpr float kVersion = 1.1f;
constexpr int32_t kLevel = 20100226;

using vztest::SmallRun;
using vztest::small_run;

struct Reports {
  std::string hourly, daily, station;
};

void write_to(const SmallRun& run, TextSink& h, TextSink& d, TextSink& s,
              std::string_view note = kNote) {
  wrtfils(run.general, run.stat, run.sites, h, d, s, note, kVersion, kLevel);
}

Reports write(const SmallRun& run) {
  StringSink h, d, s;
  // Pads the 14-character note with 46 blanks to 60, so that comparisons with kHeader also prove
  // that trailing blanks are cut before the version is appended.
  write_to(run, h, d, s, std::string(kNote) + std::string(46, ' '));
  return {h.text, d.text, s.text};
}

// The lines of a report, which must end with a line feed.
std::vector<std::string> lines_of(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "text does not end with a line feed";
  // The qualified name matters: this function has the same name and parameter, so an unqualified
  // call would not reach the shared helper.
  return vztest::lines_of(text);
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int k = 0; k < n; ++k) r += s;
  return r;
}

// Meant for 0 to 99, the month and day parts of a date: 7 gives "07", 12 gives "12".
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// A whole number v as a fixed-point real of width w with 2 decimals.
std::string f2(int v, int w) {
  std::string t = std::to_string(v) + ".00";
  // The text must fit in w characters. If it were longer, the unsigned subtraction would wrap to a
  // huge blank count. For example f2(7, 10) is six blanks and "7.00".
  return std::string(std::size_t(w) - t.size(), ' ') + t;
}

// Sets every statistic of each station and day to v. With -999 the station report has no data
// lines at all, so a test can then set single values and see just those appear.
void fill_station(SmallRun& run, float v) {
  for (int i = 1; i <= run.general.nday; ++i)
    for (int n = 1; n <= run.general.nsite; ++n)
      run.stat.station(n, i) = vztest::every_statistic(v);
}

// ---- hourly statistics report ---------------------------------------------

TEST(HourlyReport, HeadingsAndOneLineExactly) {
  SmallRun run = small_run(1, 1, 185);
  // A stamp is year * 100000 + day of year * 100 + hour. Hours are stored from index 1, so slot 24
  // holds hour 23, and day 185 of the leap year 2008 is July 3.
  run.stat.idatime(24, 1) = 200818523;
  run.stat.hourly(24, 1) = vztest::every_statistic(1.5f);

  const std::string m7 =
      "Mean Obs  ,Mean Prd  ,Bias      ,RMSE      ,Sys RMSE  ,Unsys RMSE,IOA       ,";
  const std::string m3 = "Mean Obs  ,Mean Prd  ,Bias      ,";
  // The 24 columns are 7 for speed, 3 for direction, 7 for temperature and 7 for humidity. Ten
  // leading characters plus 24 cells of 11 make 274; the units line has no comma after its last
  // cell, hence 273.
  const std::string l2 = " mo/dy,hr," + repeat("Wind Spd  ,", 7) + repeat("Wind Dir  ,", 3) +
                         repeat("Temprtr   ,", 7) + repeat("Humidity  ,", 7);
  const std::string l3 = "      ,  ," + m7 + m3 + m7 + m7;
  const std::string l4 = "      ,  ," + repeat("(m/s)     ,", 6) + "          ," +
                         repeat("(deg)     ,", 3) + repeat("(K)       ,", 6) + "          ," +
                         repeat("(pcnt)    ,", 6) + "          ";
  ASSERT_EQ(l2.size(), 274u);
  ASSERT_EQ(l3.size(), 274u);
  ASSERT_EQ(l4.size(), 273u);
  // Nine characters of date and hour, then 24 cells of a comma and a 12-character number: 9 + 24 *
  // 13 = 321. Data cells are wider than heading cells, so the two do not line up.
  const std::string data = " 07/03,23" + repeat(",        1.50", 24);
  ASSERT_EQ(data.size(), 321u);

  EXPECT_EQ(write(run).hourly,
            std::string(kHeader) + "\n" + l2 + "\n" + l3 + "\n" + l4 + "\n" + data + "\n");
}

TEST(HourlyReport, OnlyStampedHoursInTimeOrderWithTheirValues) {
  // Day 1 from hour 6 on, day 2 not supplied at all, day 3 hour 0 only.
  SmallRun run = small_run(1, 3, 1);
  // Slots 7 to 24 get hours 6 to 23, which gives 18 lines. Slots without a stamp must give no
  // line, even though the store has records for them.
  for (int j = 7; j <= 24; ++j) run.stat.idatime(j, 1) = 200800100 + (j - 1);
  run.stat.idatime(1, 3) = 200800300;
  run.stat.hourly(7, 1).s.bias = -999.0f;
  // With two decimals this needs more than the 12 characters of the field, so the field is
  // expected to be filled with asterisks.
  run.stat.hourly(7, 1).s.rmse = 1.0e12f;
  run.stat.hourly(7, 1).q.ioa = std::numeric_limits<float>::quiet_NaN();
  // The float nearest 2.675 lies slightly below it, so two decimals give 2.67 and not 2.68.
  run.stat.hourly(1, 3).t.mobs = 2.675f;

  std::vector<std::string> l = lines_of(write(run).hourly);
  ASSERT_EQ(l.size(), 4u + 18u + 1u);
  for (std::size_t k = 4; k < l.size(); ++k) EXPECT_EQ(l[k].size(), 321u) << k;
  EXPECT_EQ(l[4].substr(0, 9), " 01/01,06");
  EXPECT_EQ(l[21].substr(0, 9), " 01/01,23");
  EXPECT_EQ(l[22].substr(0, 9), " 01/03,00");
  // Columns in order: smobs (missing mean), smprd (missing mean), sbias, srmse.
  EXPECT_EQ(l[4].substr(9, 4 * 13),
            ",     -999.00,     -999.00,     -999.00,************");
  EXPECT_EQ(l[4].substr(9 + 23 * 13), ",         NaN");
  // tmobs is column 11.
  EXPECT_EQ(l[22].substr(9 + 10 * 13, 13), ",        2.67");
}

TEST(HourlyReport, YearOfHoursArrivesWholeThroughChunkedWrites) {
  // Keeps the text like a plain string sink but also counts the calls, so the test can tell a
  // report delivered in pieces from one built whole in memory.
  struct CountingSink : TextSink {
    void write(std::string_view t) override {
      text.append(t);
      ++writes;
    }
    std::string text;
    int writes = 0;
  };
  SmallRun run = small_run(1, 366, 1);
  for (int i = 1; i <= 366; ++i)
    for (int j = 1; j <= 24; ++j) run.stat.idatime(j, i) = 200800000 + i * 100 + (j - 1);
  CountingSink h;
  StringSink d, s;
  write_to(run, h, d, s);
  std::vector<std::string> l = lines_of(h.text);
  ASSERT_EQ(l.size(), 4u + 366u * 24u);
  EXPECT_GT(h.writes, 1);  // not held in one piece
  EXPECT_EQ(l[4].substr(0, 9), " 01/01,00");
  // Four heading lines and 59 full days of 24 lines come before day 60, which is February 29 in
  // 2008.
  EXPECT_EQ(l[4 + 59 * 24].substr(0, 9), " 02/29,00");
  EXPECT_EQ(l.back().substr(0, 9), " 12/31,23");
  for (std::size_t k = 4; k < l.size(); ++k) ASSERT_EQ(l[k].size(), 321u) << k;
}

// ---- daily summary report -------------------------------------------------

TEST(DailySummary, TwoDayExample) {
  SmallRun run = small_run(1, 2, 183);
  run.stat.idatime(1, 1) = 200818300;
  run.stat.idatime(1, 2) = 200818400;
  run.stat.daily(1).s.mobs = 1.0f;
  run.stat.daily(2).s.mobs = 1.0f;
  run.stat.daily(1).q.err = 3.0f;
  run.stat.daily(2).q.err = 4.0f;

  std::vector<std::string> l = lines_of(write(run).daily);
  // One header line, one date line and 28 rows: 8 for speed, 4 for direction, 8 for temperature
  // and 8 for humidity. Row r, counted from 1, is l[1 + r], so l[17] is row 16, the fourth
  // temperature row.
  ASSERT_EQ(l.size(), 1u + 1u + 28u);
  EXPECT_EQ(l[0], kHeader);
  // The date line ends with an empty cell because the rows carry one value more than there are
  // days: the mean over the days.
  EXPECT_EQ(l[1], std::string(22, ' ') + ", ,  ,    07/01 ,    07/02 ,    ");
  EXPECT_EQ(l[2], " Wind Spd,   Mean OBS,(m/s)," + repeat("      1.00,", 3));
  EXPECT_EQ(l[17], " Temprtr ,  Gross Error,(K)," + repeat("      0.00,", 3));
  // The one 28-character label fills its field without a leading blank.
  EXPECT_EQ(l[25], "Humdity ,Gross Error,(pcnt),      3.00,      4.00,      3.50,");
  EXPECT_EQ(l[29], " Humdity ,       IOA,      ," + repeat("      0.00,", 3));
}

// Day i holds the value i in every row, so the order of the values shows.
TEST(DailySummary, WrapsAtThirtyTwoValuesPerLine) {
  // A row holds nday values and then their mean, 32 to a line. So 31 days fit on one line with the
  // mean, while 32 days push the mean alone onto a second line. The date line gets its empty mean
  // cell unless its last line already has 32 dates. The mean of 1..nday is (nday + 1) / 2, so 40
  // days give 20.50, kept as 2050 to stay in whole numbers.
  struct Case {
    int nday;
    std::vector<int> date_cells;  // date cells on each date line
    bool trailing;                // the date line ends with " ,    "
    std::vector<int> row_values;  // values on each line of a row
    int mean;                     // row mean of 1..nday, times 100
  };
  const Case cases[] = {
      {1, {1}, true, {2}, 100},
      {31, {31}, true, {32}, 1600},
      {32, {32}, false, {32, 1}, 1650},
      {40, {32, 8}, true, {32, 9}, 2050},
      {64, {32, 32}, false, {32, 32, 1}, 3250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("nday = " + std::to_string(c.nday));
    SmallRun run = small_run(1, c.nday, 1);
    for (int i = 1; i <= c.nday; ++i) run.stat.daily(i) = vztest::every_statistic(float(i));

    std::vector<std::string> l = lines_of(write(run).daily);
    const std::size_t ndate = c.date_cells.size(), nrow = c.row_values.size();
    ASSERT_EQ(l.size(), 1 + ndate + 28 * nrow);

    std::string expect_dates;
    int day = 1;
    for (std::size_t k = 0; k < ndate; ++k) {
      std::string line = k == 0 ? std::string(22, ' ') + ", , " : "";
      for (int n = 0; n < c.date_cells[k]; ++n, ++day) {
        // caldate gives month * 100 + day: day 40 of 2008 is 209, written as 02/09. The day
        // counter runs on across wrapped lines.
        int md = caldate(2008, day);
        line += " ,    " + two(md / 100) + "/" + two(md % 100);
      }
      if (k + 1 == ndate && c.trailing) line += " ,    ";
      EXPECT_EQ(l[1 + k], line);
    }

    std::string mean = std::to_string(c.mean / 100) + "." +
                       (c.mean % 100 < 10 ? "0" : "") + std::to_string(c.mean % 100);
    mean = std::string(10 - mean.size(), ' ') + mean + ",";
    for (int r = 0; r < 28; ++r) {
      // Runs on over all lines of one row. Once it passes nday, the next cell must be the mean.
      int v = 1;
      for (std::size_t k = 0; k < nrow; ++k) {
        // Skips the header, the date lines and the rows before r, each of nrow lines. With 40
        // days, the second line of the first row is l[1 + 2 + 0 + 1] = l[4].
        const std::string& line = l[1 + ndate + std::size_t(r) * nrow + k];
        std::string expect;
        for (int n = 0; n < c.row_values[k]; ++n)
          expect += v <= c.nday ? f2(v++, 10) + "," : mean;
        // The 28-character label stands on a row's first line alone; continuation lines begin
        // directly with values.
        ASSERT_EQ(line.substr(k == 0 ? 28 : 0), expect) << "row " << r + 1 << " line " << k;
        if (k == 0) {
          EXPECT_EQ(line.size(), 28u + 11u * std::size_t(c.row_values[0]));
        }
      }
    }
  }
}

TEST(DailySummary, RowMeanLeavesOutMissingDays) {
  // A row mean is taken over the days that hold neither -999 nor NaN: 1, 2, -999, 4 gives 7 / 3 =
  // 2.33. With no day left, the mean is itself -999.
  struct Case {
    std::vector<float> days;
    const char* mean;
  };
  const Case cases[] = {
      {{2.0f, -999.0f}, "      2.00,"},
      {{-999.0f, -999.0f}, "   -999.00,"},
      {{1.0f, 2.0f, -999.0f, 4.0f}, "      2.33,"},
      {{-999.0f, 0.25f}, "      0.25,"},
      {{-999.0001f, 1.0f}, "   -499.00,"},  // only the exact missing code is left out
      {{std::numeric_limits<float>::quiet_NaN(), 3.0f}, "      3.00,"},
      // summed in double: (2^24 + 4) / 5; a float sum loses every 1 (3355443.25)
      {{16777216.0f, 1.0f, 1.0f, 1.0f, 1.0f}, "3355444.00,"},
  };
  for (const Case& c : cases) {
    SmallRun run = small_run(1, int(c.days.size()), 1);
    for (std::size_t i = 0; i < c.days.size(); ++i) run.stat.daily(int(i) + 1).t.bias = c.days[i];
    std::vector<std::string> l = lines_of(write(run).daily);
    const std::string& row = l[2 + 14];  // row 15: temperature bias
    ASSERT_EQ(row.substr(0, 28), " Temprtr ,         Bias,(K),");
    // After the label and 11 characters per day, the rest of the line must be the mean cell and
    // nothing else.
    EXPECT_EQ(row.substr(28 + 11 * c.days.size()), c.mean) << row;
    // A missing day is left out of the mean but is still printed in its own column.
    if (c.days[0] == -999.0f) {
      EXPECT_EQ(row.substr(28, 11), "   -999.00,");
    }
  }
}

TEST(DailySummary, DayDatesComeFromStampsOrFromThePeriod) {
  // Day 1 is stamped (with a stamp of another date, which wins), day 2 is
  // not, day 3 is stamped on its own date; the period crosses into March.
  SmallRun run = small_run(1, 3, 59);  // Feb 28, 2008
  // Day 190 is July 8. The stamp sits in slot 5 with the other hours unstamped, so the date must
  // be found from a later hour than the first.
  run.stat.idatime(5, 1) = 200819004;
  run.stat.idatime(1, 3) = 200806100;
  std::vector<std::string> l = lines_of(write(run).daily);
  // Day 2 has no stamp, so its date is counted from the start of the period: day 59 + 1 = 60,
  // February 29.
  EXPECT_EQ(l[1], std::string(22, ' ') + ", ,  ,    07/08 ,    02/29 ,    03/01 ,    ");

  // The station report carries the same dates.
  fill_station(run, 1.0f);
  std::vector<std::string> s = lines_of(write(run).station);
  ASSERT_EQ(s.size(), 3u + 3u * 28u);
  EXPECT_EQ(s[3].substr(0, 7), " 07/08,");
  // Each station-day with everything present takes 28 lines after the three heading lines, so day
  // 2 starts at 3 + 28.
  EXPECT_EQ(s[3 + 28].substr(0, 7), " 02/29,");
  EXPECT_EQ(s[3 + 56].substr(0, 7), " 03/01,");
}

// ---- daily station report ---------------------------------------------------

TEST(StationReport, HeadingsAndExampleLine) {
  SmallRun run = small_run(25, 3, 183);
  run.stat.idatime(1, 3) = 200818500;
  fill_station(run, -999.0f);
  run.sites.namsit(1) = "BOS            ";
  run.sites.ylonlist(1) = -70.5f;
  run.sites.xlatlist(1) = 42.25f;
  // The one value that is not -999 among 25 stations and 3 days, so exactly one data line follows
  // the three heading lines.
  run.stat.station(1, 3).s.mobs = 3.25f;

  std::vector<std::string> l = lines_of(write(run).station);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], kHeader);
  EXPECT_EQ(l[1], "    Num Days =     3   Num Sites =    25");
  EXPECT_EQ(l[2],
            " mo/dy,Station        ,lon. (deg),lat. (deg),Variabl,Metric     ,Unit  ,Value ");
  EXPECT_EQ(l[3], " 07/03,BOS            ,  -70.5000,   42.2500,Wind Spd,   Mean OBS,(m/s) ,    3.2500");
  EXPECT_EQ(l[3].size(), 83u);
}

TEST(StationReport, LeavesOutMissingAndNotANumber) {
  // A value is left out only if it is exactly -999 or NaN; zero is a real value and is written. A
  // tiny negative value prints as zero without a minus sign, and 123456.0000 needs 11 characters
  // in a field of 10, so it becomes asterisks.
  struct Case {
    float v;
    const char* written;  // nullptr: no line
  };
  const Case cases[] = {
      {-999.0f, nullptr},
      {std::numeric_limits<float>::quiet_NaN(), nullptr},
      {-999.0001f, " -999.0001"},
      {0.0f, "    0.0000"},
      {-0.00001f, "    0.0000"},
      {123456.0f, "**********"},
  };
  for (const Case& c : cases) {
    SmallRun run = small_run(1, 1, 1);
    fill_station(run, -999.0f);
    run.stat.station(1, 1).t.ioa = c.v;
    std::vector<std::string> l = lines_of(write(run).station);
    if (!c.written) {
      EXPECT_EQ(l.size(), 3u) << c.v;
      continue;
    }
    ASSERT_EQ(l.size(), 4u) << c.v;
    // Date, station, longitude and latitude take 7 + 16 + 11 + 11 = 45 characters, so the
    // comparison starts at the variable name.
    EXPECT_EQ(l[3].substr(45), std::string("Temprtr ,        IOA,      ,") + c.written);
  }
}

TEST(StationReport, OneLinePerPresentStatisticInTableOrder) {
  // Station 1 has temperature only on day 1 and nothing on day 2; station 2
  // has everything on day 2.
  SmallRun run = small_run(2, 2, 183);
  fill_station(run, -999.0f);
  run.sites.namsit(1) = "A";  // a shorter stored name is still a 15-character field
  run.sites.namsit(2) = "SECOND-STATION1";
  // Written as -100000.0000 this would take 12 characters, so the 10-character longitude field is
  // expected to overflow to asterisks.
  run.sites.ylonlist(2) = -100000.0f;
  // Row k of the report holds k + 1: speed, direction (no RMSE or IOA rows),
  // temperature, humidity, each in metric order.
  const Metric metrics[8] = {&QuantityStats::mobs, &QuantityStats::mprd, &QuantityStats::bias,
                             &QuantityStats::err,  &QuantityStats::rmse, &QuantityStats::rmses,
                             &QuantityStats::rmseu, &QuantityStats::ioa};
  int k = 0;
  for (Quantity q : {&PoolStats::s, &PoolStats::d, &PoolStats::t, &PoolStats::q}) {
    // Direction stops after the first four metrics, so the order of the metrics array matters. k
    // counts on across quantities, which gives temperature the rows 12 to 19 and the values 13 to
    // 20.
    for (int m = 0; m < (q == &PoolStats::d ? 4 : 8); ++m, ++k) {
      if (q == &PoolStats::t) run.stat.station(1, 1).*q.*metrics[m] = float(k + 1);
      run.stat.station(2, 2).*q.*metrics[m] = float(k + 1);
    }
  }
  ASSERT_EQ(k, 28);
  // A direction RMSE in the record has no row to go to.
  run.stat.station(2, 2).d.rmse = 99.0f;

  // Indexed by the same k as the values stored above, so label k must be followed by k + 1. A
  // swapped row or metric therefore shows up as a wrong number.
  const char* labels[28] = {
      "Wind Spd,   Mean OBS,(m/s) ,", "Wind Spd,   Mean PRD,(m/s) ,",
      "Wind Spd,       Bias,(m/s) ,", "Wind Spd,Gross Error,(m/s) ,",
      "Wind Spd,       RMSE,(m/s) ,", "Wind Spd,   Sys RMSE,(m/s) ,",
      "Wind Spd, Unsys RMSE,(m/s) ,", "Wind Spd,        IOA,      ,",
      "Wind Dir,   Mean OBS,(deg) ,", "Wind Dir,   Mean PRD,(deg) ,",
      "Wind Dir,       Bias,(deg) ,", "Wind Dir,Gross Error,(deg) ,",
      "Temprtr ,   Mean OBS,(K)   ,", "Temprtr ,   Mean PRD,(K)   ,",
      "Temprtr ,       Bias,(K)   ,", "Temprtr ,Gross Error,(K)   ,",
      "Temprtr ,       RMSE,(K)   ,", "Temprtr ,   Sys RMSE,(K)   ,",
      "Temprtr , Unsys RMSE,(K)   ,", "Temprtr ,        IOA,      ,",
      "Humdity ,   Mean OBS,(pcnt),", "Humdity ,   Mean PRD,(pcnt),",
      "Humdity ,       Bias,(pcnt),", "Humdity ,Gross Error,(pcnt),",
      "Humdity ,       RMSE,(pcnt),", "Humdity ,   Sys RMSE,(pcnt),",
      "Humdity , Unsys RMSE,(pcnt),", "Humdity ,        IOA,      ,"};
  auto value = [](int v) {
    std::string t = std::to_string(v) + ".0000";
    return std::string(10 - t.size(), ' ') + t;
  };
  // Lines come day by day: first the eight temperature rows of station 1 on day 1, then all 28
  // rows of station 2 on day 2. The other two station-days are entirely missing and add nothing.
  std::vector<std::string> expect;
  for (int k = 12; k < 20; ++k)
    expect.push_back(" 07/01,A              ,    0.0000,    0.0000," + std::string(labels[k]) +
                     value(k + 1));
  for (int k = 0; k < 28; ++k)
    expect.push_back(" 07/02,SECOND-STATION1,**********,    0.0000," + std::string(labels[k]) +
                     value(k + 1));

  std::vector<std::string> l = lines_of(write(run).station);
  ASSERT_EQ(l.size(), 3u + expect.size());
  for (std::size_t k = 0; k < expect.size(); ++k) {
    EXPECT_EQ(l[3 + k], expect[k]);
    EXPECT_EQ(l[3 + k].size(), 83u);
  }
}

TEST(Reports, AllBlankNoteGivesHeaderWithLeadingBlank) {
  SmallRun run = small_run(1, 1, 1);
  StringSink h, d, s;
  write_to(run, h, d, s, std::string(60, ' '));
  // The blank between note and version stays even when the trimmed note is empty, in all three
  // reports alike.
  for (const std::string* t : {&h.text, &d.text, &s.text})
    EXPECT_EQ(t->substr(0, t->find('\n')), " 1.1 20100226");
}

TEST(Reports, StoreOfOtherSizesStopsInsteadOfReadingPastIt) {
  struct Case {
    const char* what;
    // Changes one size of a fresh run of 2 sites and 3 days, so that each case fails on that
    // mismatch alone. The lambdas capture nothing and so convert to this plain function pointer.
    void (*spoil)(SmallRun&);
  };
  const Case cases[] = {
      {"more days", [](SmallRun& r) { r.general.nday = 4; }},
      {"more sites", [](SmallRun& r) { r.general.nsite = 3; }},
      {"fewer hours", [](SmallRun& r) { r.general.mxhr = 23; }},
      {"short name table", [](SmallRun& r) { r.sites.namsit.resize(1, ""); }},
      {"short longitudes", [](SmallRun& r) { r.sites.ylonlist.resize(1, 0.0f); }},
      {"short latitudes", [](SmallRun& r) { r.sites.xlatlist.resize(1, 0.0f); }},
      {"daily records", [](SmallRun& r) { r.stat.daily.resize(2, PoolStats{}); }},
      {"station records", [](SmallRun& r) { r.stat.station.resize(1, 3, PoolStats{}); }},
  };
  for (const Case& c : cases) {
    SmallRun run = small_run(2, 3, 1);
    c.spoil(run);
    StringSink h, d, s;
    const vztest::Stopped stop = vztest::capture_failure([&] { write_to(run, h, d, s); });
    EXPECT_TRUE(stop.stopped) << c.what;
    EXPECT_EQ(stop.message,
              "Reports: the statistics store does not match the run's days and sites")
        << c.what;
    // Sizes have to be checked before the first write: a refused run must leave none of the three
    // reports begun.
    EXPECT_TRUE(h.text.empty() && d.text.empty() && s.text.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vz
