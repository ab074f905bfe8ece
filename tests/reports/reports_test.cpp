#include "reports/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/output_file.h"
#include "app/run.h"
#include "core/failure.h"
#include "stats/store.h"

namespace vz {
namespace {

constexpr const char* kNote = "July 2008 test";
constexpr const char* kHeader = "July 2008 test 1.1 20100226";

// A run of nsite stations and nday days starting on day of the year ibegday
// of 2008, with a freshly created store.
Run make_run(int nsite, int nday, int ibegday = 183) {
  Run run;
  run.general.iyear = 2008;
  run.general.ibegday = ibegday;
  run.general.nday = nday;
  run.general.nsite = nsite;
  run.general.mxhr = 24;
  alloc_stat(run.stat, nsite, 24, nday, -999.0f);
  run.sites.namsit.resize(nsite, std::string(15, ' '));
  run.sites.ylonlist.resize(nsite, 0.0f);
  run.sites.xlatlist.resize(nsite, 0.0f);
  return run;
}

struct Reports {
  std::string hourly, daily, station;
};

Reports write(const Run& run) {
  StringSink h, d, s;
  wrtfils(run, h, d, s, std::string(kNote) + std::string(46, ' '), kProgver, kProglev);
  return {h.text, d.text, s.text};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    EXPECT_NE(e, std::string::npos) << "text does not end with a line feed";
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int k = 0; k < n; ++k) r += s;
  return r;
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// A whole number v as a fixed-point real of width w with 2 decimals.
std::string f2(int v, int w) {
  std::string t = std::to_string(v) + ".00";
  return std::string(std::size_t(w) - t.size(), ' ') + t;
}

std::vector<Array2<float>*> hourly_arrays(StatFields& st) {
  return {&st.smobs,  &st.smprd,  &st.sbias,  &st.srmse, &st.srmses, &st.srmseu,
          &st.sioa,   &st.dmobs,  &st.dmprd,  &st.dbias, &st.tmobs,  &st.tmprd,
          &st.tbias,  &st.trmse,  &st.trmses, &st.trmseu, &st.tioa,  &st.qmobs,
          &st.qmprd,  &st.qbias,  &st.qrmse,  &st.qrmses, &st.qrmseu, &st.qioa};
}

std::vector<Array1<float>*> daily_arrays(StatFields& st) {
  return {&st.smobsd,  &st.smprdd, &st.sbiasd, &st.serrd,   &st.srmsed,  &st.srmsesd,
          &st.srmseud, &st.sioad,  &st.dmobsd, &st.dmprdd,  &st.dbiasd,  &st.derrd,
          &st.tmobsd,  &st.tmprdd, &st.tbiasd, &st.terrd,   &st.trmsed,  &st.trmsesd,
          &st.trmseud, &st.tioad,  &st.qmobsd, &st.qmprdd,  &st.qbiasd,  &st.qerrd,
          &st.qrmsed,  &st.qrmsesd, &st.qrmseud, &st.qioad};
}

std::vector<Array2<float>*> station_arrays(StatFields& st) {
  return {&st.smobsds,  &st.smprdds, &st.sbiasds, &st.serrds,   &st.srmseds,  &st.srmsesds,
          &st.srmseuds, &st.sioads,  &st.dmobsds, &st.dmprdds,  &st.dbiasds,  &st.derrds,
          &st.tmobsds,  &st.tmprdds, &st.tbiasds, &st.terrds,   &st.trmseds,  &st.trmsesds,
          &st.trmseuds, &st.tioads,  &st.qmobsds, &st.qmprdds,  &st.qbiasds,  &st.qerrds,
          &st.qrmseds,  &st.qrmsesds, &st.qrmseuds, &st.qioads};
}

void fill_station(Run& run, float v) {
  for (Array2<float>* a : station_arrays(run.stat))
    for (int i = 1; i <= run.general.nday; ++i)
      for (int n = 1; n <= run.general.nsite; ++n) (*a)(n, i) = v;
}

// ---- hourly statistics report ---------------------------------------------

TEST(HourlyReport, HeadingsAndOneLineExactly) {
  vz::Run run = make_run(1, 1, 185);
  run.stat.idatime(24, 1) = 200818523;
  for (Array2<float>* a : hourly_arrays(run.stat)) (*a)(24, 1) = 1.5f;

  const std::string m7 =
      "Mean Obs  ,Mean Prd  ,Bias      ,RMSE      ,Sys RMSE  ,Unsys RMSE,IOA       ,";
  const std::string m3 = "Mean Obs  ,Mean Prd  ,Bias      ,";
  const std::string l2 = " mo/dy,hr," + repeat("Wind Spd  ,", 7) + repeat("Wind Dir  ,", 3) +
                         repeat("Temprtr   ,", 7) + repeat("Humidity  ,", 7);
  const std::string l3 = "      ,  ," + m7 + m3 + m7 + m7;
  const std::string l4 = "      ,  ," + repeat("(m/s)     ,", 6) + "          ," +
                         repeat("(deg)     ,", 3) + repeat("(K)       ,", 6) + "          ," +
                         repeat("(pcnt)    ,", 6) + "          ";
  ASSERT_EQ(l2.size(), 274u);
  ASSERT_EQ(l3.size(), 274u);
  ASSERT_EQ(l4.size(), 273u);
  const std::string data = " 07/03,23" + repeat(",        1.50", 24);
  ASSERT_EQ(data.size(), 321u);

  EXPECT_EQ(write(run).hourly,
            std::string(kHeader) + "\n" + l2 + "\n" + l3 + "\n" + l4 + "\n" + data + "\n");
}

TEST(HourlyReport, OnlyStampedHoursInTimeOrderWithTheirValues) {
  // Day 1 from hour 6 on, day 2 not supplied at all, day 3 hour 0 only.
  vz::Run run = make_run(1, 3, 1);
  for (int j = 7; j <= 24; ++j) run.stat.idatime(j, 1) = 200800100 + (j - 1);
  run.stat.idatime(1, 3) = 200800300;
  run.stat.sbias(7, 1) = -999.0f;
  run.stat.srmse(7, 1) = 1.0e12f;
  run.stat.qioa(7, 1) = std::numeric_limits<float>::quiet_NaN();
  run.stat.tmobs(1, 3) = 2.675f;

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
  struct CountingSink : TextSink {
    void write(std::string_view t) override {
      text.append(t);
      ++writes;
    }
    std::string text;
    int writes = 0;
  };
  vz::Run run = make_run(1, 366, 1);
  for (int i = 1; i <= 366; ++i)
    for (int j = 1; j <= 24; ++j) run.stat.idatime(j, i) = 200800000 + i * 100 + (j - 1);
  CountingSink h;
  StringSink d, s;
  wrtfils(run, h, d, s, kNote, kProgver, kProglev);
  std::vector<std::string> l = lines_of(h.text);
  ASSERT_EQ(l.size(), 4u + 366u * 24u);
  EXPECT_GT(h.writes, 1);  // not held in one piece
  EXPECT_EQ(l[4].substr(0, 9), " 01/01,00");
  EXPECT_EQ(l[4 + 59 * 24].substr(0, 9), " 02/29,00");
  EXPECT_EQ(l.back().substr(0, 9), " 12/31,23");
  for (std::size_t k = 4; k < l.size(); ++k) ASSERT_EQ(l[k].size(), 321u) << k;
}

// ---- daily summary report -------------------------------------------------

TEST(DailySummary, TwoDayExample) {
  vz::Run run = make_run(1, 2, 183);
  run.stat.idatime(1, 1) = 200818300;
  run.stat.idatime(1, 2) = 200818400;
  run.stat.smobsd(1) = 1.0f;
  run.stat.smobsd(2) = 1.0f;
  run.stat.qerrd(1) = 3.0f;
  run.stat.qerrd(2) = 4.0f;

  std::vector<std::string> l = lines_of(write(run).daily);
  ASSERT_EQ(l.size(), 1u + 1u + 28u);
  EXPECT_EQ(l[0], kHeader);
  EXPECT_EQ(l[1], std::string(22, ' ') + ", ,  ,    07/01 ,    07/02 ,    ");
  EXPECT_EQ(l[2], " Wind Spd,   Mean OBS,(m/s)," + repeat("      1.00,", 3));
  EXPECT_EQ(l[17], " Temprtr ,  Gross Error,(K)," + repeat("      0.00,", 3));
  // The one 28-character label fills its field without a leading blank.
  EXPECT_EQ(l[25], "Humdity ,Gross Error,(pcnt),      3.00,      4.00,      3.50,");
  EXPECT_EQ(l[29], " Humdity ,       IOA,      ," + repeat("      0.00,", 3));
}

// Day i holds the value i in every row, so the order of the values shows.
TEST(DailySummary, WrapsAtThirtyTwoValuesPerLine) {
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
    vz::Run run = make_run(1, c.nday, 1);
    for (Array1<float>* a : daily_arrays(run.stat))
      for (int i = 1; i <= c.nday; ++i) (*a)(i) = float(i);

    std::vector<std::string> l = lines_of(write(run).daily);
    const std::size_t ndate = c.date_cells.size(), nrow = c.row_values.size();
    ASSERT_EQ(l.size(), 1 + ndate + 28 * nrow);

    std::string expect_dates;
    int day = 1;
    for (std::size_t k = 0; k < ndate; ++k) {
      std::string line = k == 0 ? std::string(22, ' ') + ", , " : "";
      for (int n = 0; n < c.date_cells[k]; ++n, ++day) {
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
      int v = 1;
      for (std::size_t k = 0; k < nrow; ++k) {
        const std::string& line = l[1 + ndate + std::size_t(r) * nrow + k];
        std::string expect;
        for (int n = 0; n < c.row_values[k]; ++n)
          expect += v <= c.nday ? f2(v++, 10) + "," : mean;
        ASSERT_EQ(line.substr(k == 0 ? 28 : 0), expect) << "row " << r + 1 << " line " << k;
        if (k == 0) {
          EXPECT_EQ(line.size(), 28u + 11u * std::size_t(c.row_values[0]));
        }
      }
    }
  }
}

TEST(DailySummary, RowMeanLeavesOutMissingDays) {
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
  };
  for (const Case& c : cases) {
    vz::Run run = make_run(1, int(c.days.size()), 1);
    for (std::size_t i = 0; i < c.days.size(); ++i) run.stat.tbiasd(int(i) + 1) = c.days[i];
    std::vector<std::string> l = lines_of(write(run).daily);
    const std::string& row = l[2 + 14];  // row 15: temperature bias
    ASSERT_EQ(row.substr(0, 28), " Temprtr ,         Bias,(K),");
    EXPECT_EQ(row.substr(28 + 11 * c.days.size()), c.mean) << row;
    if (c.days[0] == -999.0f) {
      EXPECT_EQ(row.substr(28, 11), "   -999.00,");
    }
  }
}

TEST(DailySummary, DayDatesComeFromStampsOrFromThePeriod) {
  // Day 1 is stamped (with a stamp of another date, which wins), day 2 is
  // not, day 3 is stamped on its own date; the period crosses into March.
  vz::Run run = make_run(1, 3, 59);  // Feb 28, 2008
  run.stat.idatime(5, 1) = 200819004;
  run.stat.idatime(1, 3) = 200806100;
  std::vector<std::string> l = lines_of(write(run).daily);
  EXPECT_EQ(l[1], std::string(22, ' ') + ", ,  ,    07/08 ,    02/29 ,    03/01 ,    ");

  // The station report carries the same dates.
  fill_station(run, 1.0f);
  std::vector<std::string> s = lines_of(write(run).station);
  ASSERT_EQ(s.size(), 3u + 3u * 28u);
  EXPECT_EQ(s[3].substr(0, 7), " 07/08,");
  EXPECT_EQ(s[3 + 28].substr(0, 7), " 02/29,");
  EXPECT_EQ(s[3 + 56].substr(0, 7), " 03/01,");
}

// ---- daily station report ---------------------------------------------------

TEST(StationReport, HeadingsAndExampleLine) {
  vz::Run run = make_run(25, 3, 183);
  run.stat.idatime(1, 3) = 200818500;
  fill_station(run, -999.0f);
  run.sites.namsit(1) = "BOS            ";
  run.sites.ylonlist(1) = -70.5f;
  run.sites.xlatlist(1) = 42.25f;
  run.stat.smobsds(1, 3) = 3.25f;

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
    vz::Run run = make_run(1, 1, 1);
    fill_station(run, -999.0f);
    run.stat.tioads(1, 1) = c.v;
    std::vector<std::string> l = lines_of(write(run).station);
    if (!c.written) {
      EXPECT_EQ(l.size(), 3u) << c.v;
      continue;
    }
    ASSERT_EQ(l.size(), 4u) << c.v;
    EXPECT_EQ(l[3].substr(45), std::string("Temprtr ,        IOA,      ,") + c.written);
  }
}

TEST(StationReport, OneLinePerPresentStatisticInTableOrder) {
  // Station 1 has temperature only on day 1 and nothing on day 2; station 2
  // has everything on day 2.
  vz::Run run = make_run(2, 2, 183);
  fill_station(run, -999.0f);
  run.sites.namsit(1) = "A";  // a shorter stored name is still a 15-character field
  run.sites.namsit(2) = "SECOND-STATION1";
  run.sites.ylonlist(2) = -100000.0f;
  std::vector<Array2<float>*> a = station_arrays(run.stat);
  for (int k = 12; k < 20; ++k) (*a[std::size_t(k)])(1, 1) = float(k + 1);
  for (int k = 0; k < 28; ++k) (*a[std::size_t(k)])(2, 2) = float(k + 1);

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
  vz::Run run = make_run(1, 1, 1);
  StringSink h, d, s;
  wrtfils(run, h, d, s, std::string(60, ' '), kProgver, kProglev);
  for (const std::string* t : {&h.text, &d.text, &s.text})
    EXPECT_EQ(t->substr(0, t->find('\n')), " 1.1 20100226");
}

TEST(Reports, StoreOfOtherSizesStopsInsteadOfReadingPastIt) {
  vz::Run run = make_run(2, 3, 1);
  run.general.nday = 4;
  StringSink h, d, s;
  EXPECT_THROW(wrtfils(run, h, d, s, kNote, kProgver, kProglev), Failure);
  run.general.nday = 3;
  run.sites.namsit.resize(1, "");
  EXPECT_THROW(wrtfils(run, h, d, s, kNote, kProgver, kProglev), Failure);
}

}  // namespace
}  // namespace vz
