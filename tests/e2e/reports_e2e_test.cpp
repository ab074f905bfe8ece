// Whole runs of the built program on two small cases, one per observation
// format, with every report compared byte for byte against files worked out
// by hand (tests/e2e/data/expected/). How the values arise is set out below;
// a float32 recalculation confirmed the digits, including which values lie
// near a rounding boundary (none do, apart from the exact ties noted).
//
// ---- The model file (written by write_model below) --------------------------
// A 6 x 6 x 1 grid of 40 km cells (LCC, origin 40 N 97 W, true latitudes 33
// and 45), south-west corner at (-80 km, -80 km). The fields depend on the
// row j (and u also on the column i):
//   u(i,j) = b(j) + 2 (i - 2)     b = 1, 1, 3, -5, -5, -5 for j = 1..6
//   v(i,j) = 0 for j <= 3,  3 for j >= 4
//   T(i,j) = t(j) + (hour - 10) + 2 (day index - 1)   t = 290, 290, 292, 294, 294, 294
//   RH(i,j) = 60, 60, 70, 80, 80, 80 (IRH record, percent)
// Hours 183/10, 11, 12 and 184/10, 12 are inside the period; 183/09 (before)
// and 184/13 (after) carry u = v = 99, T = 999, RH = 99, which would show in
// every report if they were sampled. Hour 184/11 is absent: a gap.
//
// ---- Stations (all on the 97 W meridian, so no wind rotation) ---------------
//   ORGN 40.00 N: the projection origin, x = y = 0, ri = rj = (0 + 80)/40 + 1 = 3.00
//   NRTH 40.72 N: y = 79.63 km, rj = 79.63/40 + 3 = 4.99
//   SOTH 39.60 N: y = -44.23 km, rj = 1.89
//   FARX 45.00 N: y = 554 km, rj = 16.85: outside the grid, never kept
// Sampling at the cell-centre position (ri - 0.5, rj - 0.5) = (2.5, rj - 0.5):
// columns 2 and 3, each weighted 0.5.
//   ORGN rows 2,3 (weights 0.5): u = (1+3+3+5)/4 = 3, v = 0, T = (290+292)/2 = 291, RH = 65
//   NRTH rows 4,5 (equal rows):  u = (-5-3)/2 = -4, v = 3, T = 294, RH = 80
//   SOTH rows 1,2 (equal rows):  u = (1+3)/2 = 2,   v = 0, T = 290, RH = 60
// (T plus the hour and day terms.) Model speed and direction: ORGN 3 m/s from
// 270; NRTH sqrt(16+9) = 5 m/s from 90 - atan(3/-4) = 126.87; SOTH 2 m/s from 270.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include <filesystem>

#include "calmet_writer/calmet_writer.h"
#include "test_support.h"

namespace cw = vz::calmet_writer;
using vztest::expect_same_file;
using vztest::fixture;
using vztest::run_vuzaduda;

namespace {

constexpr int kN = 6;

// The station count line: a text, an integer in 12 columns, a text.
const std::string kThreeStations =
    std::string(" Station Scan found ") + " " + std::string(11, ' ') + "3" + " " + " stations \n";

// An hour of the model file; `spoiled` fills every field with values that
// must never reach a report.
cw::Hour model_hour(int32_t stamp, int hour, int day_index, bool spoiled) {
  static const float b[kN] = {1, 1, 3, -5, -5, -5};
  static const float t[kN] = {290, 290, 292, 294, 294, 294};
  static const int32_t rh[kN] = {60, 60, 70, 80, 80, 80};
  cw::Hour h;
  h.stamp = stamp;
  for (int j = 1; j <= kN; ++j)
    for (int i = 1; i <= kN; ++i) {
      h.u.push_back(spoiled ? 99.0f : b[j - 1] + 2.0f * float(i - 2));
      h.v.push_back(spoiled ? 99.0f : (j <= 3 ? 0.0f : 3.0f));
      h.t.push_back(spoiled ? 999.0f
                            : t[j - 1] + float(hour - 10) + 2.0f * float(day_index - 1));
      h.irh.push_back(spoiled ? 99 : rh[j - 1]);
    }
  return h;
}

// The model file in the older layout, or (newer) in the newer one as a model
// run without precipitation stations may write it: no RMM or IPCODE records,
// one hour's end written as the hour before plus 3600 seconds; edit changes
// the newer file's header or hours.
void write_model(const std::string& path, bool newer = false,
                 const std::function<void(cw::Header&, std::vector<cw::Hour>&)>& edit = nullptr) {
  cw::Header hd;
  hd.nx = hd.ny = kN;
  hd.nz = 1;
  hd.dgrid = 40000.0f;
  hd.xorgr = hd.yorgr = -80000.0f;
  std::vector<cw::Hour> hours;
  hours.push_back(model_hour(200818309, 9, 0, true));
  for (int hr : {10, 11, 12}) hours.push_back(model_hour(200818300 + hr, hr, 1, false));
  for (int hr : {10, 12}) hours.push_back(model_hour(200818400 + hr, hr, 2, false));
  hours.push_back(model_hour(200818413, 13, 2, true));
  if (newer) {
    hd.dataver = "2.1";
    hd.axtz = "UTC-0500";
    hd.rmm = hd.ipcode = false;
    cw::set_run_period(hd, 200818309, 29);
    hours[4].times = cw::Times{200818409, 0, 200818409, 3600};
    if (edit) edit(hd, hours);
  }
  cw::Writer w;
  ASSERT_TRUE(w.open(path));
  w.header(hd);
  for (const cw::Hour& h : hours) w.hour(h);
  ASSERT_TRUE(w.close());
}

}  // namespace

// ---- TARNE case (data/tarne.inp, data/tarne_obs.txt) ------------------------
// Period 2008-07-01 10 to 2008-07-02 12 local, time zone -5 (UTC 15 = local
// 10), whole domain. Observed (both days; first section m/s, deg, C, %; the
// second section lists the same variables in another order):
//   ORGN 4, 5, 6 m/s from 270 at hours 10, 11, 12 -> u = 4, 5, 6, v ~ 0
//   NRTH 5 m/s from 135 -> u = -3.54, v = 3.54
//   SOTH 2 m/s from 180 -> u ~ 0, v = 2
//   temperature = model - 1 K on day 1, model - 2 K on day 2 (16.85 C + 273.15 = 290 K exactly)
//   RH: ORGN 60, 65, 70; NRTH 90 (missing at 07/01 11); SOTH 55
// Lines that must not count: ORGN at local 09 (before the period), FARX
// (outside the grid), and two ORGN lines after the period (local 13 and 14),
// which are read to the end of the file and skipped.
//
// Pairs file: one line per station and model hour with all four
// observations: 07/01 10 (3), 11 (2: NRTH has no humidity), 12 (3), 07/02 10
// (3), 12 (3; 07/02 11 has no model hour). 14 lines.
//
// Hourly report, 07/01 10 worked through (station order ORGN, NRTH, SOTH):
//   speed obs (4, 5, 2), prd (3, 5, 2): means 11/3 = 3.67 and 10/3 = 3.33,
//     bias -1/3 = -0.33. Regression of prd on obs: b = (13/3)/(42/9) = 0.9286,
//     a = -0.0714, z = (3.643, 4.571, 1.786): sys RMSE
//     sqrt((0.1276 + 0.1837 + 0.0459)/3) = 0.35, unsys
//     sqrt((0.4133 + 0.1837 + 0.0459)/3) = 0.46, RMSE sqrt(1/3) = 0.58.
//     IOA: sum (|P - 3.667| + |O - 3.667|)^2 = 1 + 7.111 + 11.111 = 19.22,
//     1 - 3 (1/3) / 19.22 = 0.95.
//   direction: vector mean of obs u = (4 - 3.5355 + 0)/3 = 0.1548,
//     v = (0 + 3.5355 + 2)/3 = 1.8452 -> 270 - atan(11.92) = 184.80; model
//     (1/3, 1) -> 270 - atan(3) = 198.43; bias mean of (0, 126.87 - 135,
//     270 - 180) = 81.87/3 = 27.29.
//   temperature obs (290, 293, 289), prd = obs + 1: means 290.67 / 291.67,
//     bias 1, RMSE = sys 1.00, unsys 0.00; IOA with mean 290.667:
//     1 + 5.667^2 + 2.333^2 = 38.56, 1 - 3/38.56 = 0.92.
//   humidity obs (60, 90, 55), prd (65, 80, 60): means 68.33 both, bias 0,
//     RMSE sqrt((25 + 100 + 25)/3) = 7.07; regression b = 391.7/716.7 =
//     0.5465, z = (63.78, 80.17, 61.05): sys sqrt((14.3 + 96.6 + 36.6)/3) =
//     7.01, unsys sqrt((1.49 + 0.03 + 1.10)/3) = 0.93; IOA 1 - 150/1716.7 = 0.91.
//   07/01 11: speed obs (5, 5, 2), the same predictions; humidity only two
//   pairs: means (65+55)/2 = 60 and (65+60)/2 = 62.5, bias 2.5, RMSE and IOA
//   -999.00. 07/01 12 and 07/02 follow the same pattern (07/02: bias 2).
//
// Daily summary: day 1 has 9 samples (8 with humidity), day 2 has 6 pairs,
// while the 3 observations at 07/02 11 enter the observed means only:
//   speed day 1: obs (4+5+2+5+5+2+6+5+2)/9 = 4.00, prd 30/9 = 3.33, bias -0.67
//   temperature: obs 2625/9 = 291.67 (day 1), day 2 obs 2634/9 = 292.67 with
//     the unpaired hour, prd 1768/6 = 294.67; bias 1.00 / 2.00
//   humidity day 1: obs 540/8 = 67.50, prd 535/8 = 66.875 -> 66.88 (an exact
//     tie, rounded away from zero), bias -5/8 = -0.625 -> -0.63, gross error
//     45/8 = 5.625 -> 5.63; day 2 obs 630/9 = 70.00, prd 410/6 = 68.33
//   last column: mean of the two days (for example (1 + 2)/2 = 1.50).
//
// Daily station report (rows without a value left out):
//   ORGN day 1: speed obs 4, 5, 6 vs 3: mean 5, bias -2, regression flat
//     (b = 0, z = 3): sys = RMSE = sqrt((1+4+9)/3) = 2.1602, unsys 0,
//     IOA 1 - 14/22 = 0.3636; temperature prd = obs + 1: RMSE 1, IOA
//     1 - 3/11 = 0.7273; humidity obs 60, 65, 70 vs 65: gross error 10/3 =
//     3.3333, RMSE sqrt(50/3) = 4.0825, IOA 1 - 50/50 = 0.0000.
//   NRTH day 1: observed speed constant -> no speed RMSE or IOA; humidity
//     two pairs -> only means, bias and gross error (90, 80, -10, 10).
//   SOTH day 1: speed and humidity constant -> no RMSE or IOA for them;
//     direction obs 180, prd 270, bias 90.
//   Day 2: two paired hours per station -> no RMSE or IOA rows at all; the
//     observed means include the unpaired hour 11 (ORGN temperature obs
//     (291+292+293)/3 = 292, prd (293+295)/2 = 294, bias 2).
TEST(EndToEnd, TarneCaseReportsMatchHandValues) {
  vztest::ScratchDir d("e2e_tarne");
  fixture("tarne.inp");
  fixture("tarne_obs.txt");
  write_model("e2e_model.dat");
  vztest::ExeResult r = run_vuzaduda("tarne.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  // The model file has five of the period's 27 hours: a warning, and the
  // reports as before.
  EXPECT_EQ(r.err,
            "VUZAduda: warning: 22 hours of the period are in no model file: 200818313, "
            "200818314, 200818315, 200818316, 200818317, ... (local standard time, YYYYJJJHH)\n"
            "VUZADUDA finished normally\n");
  // FARX never enters the site table.
  EXPECT_EQ(r.out.find("FARX"), std::string::npos);
  EXPECT_NE(r.out.find(kThreeStations), std::string::npos);
  expect_same_file("tarne_pairs.csv", "tarne_pairs.csv");
  expect_same_file("tarne_hourly.csv", "tarne_hourly.csv");
  expect_same_file("tarne_daily.csv", "tarne_daily.csv");
  expect_same_file("tarne_station.csv", "tarne_station.csv");
}

// ---- DS472 case (data/ds472.inp, ds472_stations.txt, ds472_reports.txt) ----
// Period 2008-07-01 10 to 12 local, time zone -5, stations by name: ORGN,
// NRTH, SOTH and FARX (off the grid: reported and left out). The station
// file also holds ZZZZ, whose reports are skipped. Reports (UTC 15-17):
//   ORGN 68 F / dew point 50 F, 270 deg at 8, 10, 12 kn
//   NRTH 64 / 64 F, 90 deg 10 kn, calm (000 000) at 16 UTC -> no wind that hour
//   SOTH 59 / 50 F, 180 deg 4 kn; a later report for 17 UTC (out of time
//     order) with 999 temperature and dew point and 270 deg 8 kn replaces only
//     SOTH's wind at hour 12
//   ORGN at 14 and 18 UTC lies outside the period.
// Conversions: (68 - 32) 0.5555556 + 273.15 = 293.15 K, 64 F = 290.93 K,
// 59 F = 288.15 K; RH = 100 e(Td)/e(T) with e(x) = 6.1078 10^(7.5x/(x+237.5)):
// 68/50 F: 100 e(10)/e(20) = 100 (12.272/23.357) = 52.54; 64/64: 100;
// 59/50: 100 e(10)/e(15) = 100 (12.272/17.039) = 72.03. Wind: u = -(sin(dir)
// kn 0.5144): 8 kn from 270 -> u = 4.1152; 10 kn from 90 -> u = -5.144; 4 kn
// from 180 -> v = 2.0576.
//
// Pairs: hours 10 and 12 with 3 stations, hour 11 with 2 (NRTH has no wind).
// Hourly 07/01 10: speed obs (4.115, 5.144, 2.058), prd (3, 5, 2): means
// 11.317/3 = 3.77 and 3.33, bias -0.44; direction vector mean of obs
// (-0.343, 0.686) -> 90 - atan(-2) = 153.43, model 198.43 as in the TARNE
// case, bias mean of (0, 126.87 - 90, 270 - 180) = 42.29. Hour 11: two speed
// pairs -> RMSE and IOA -999.00; hour 12: SOTH now 4.1152 from 270.
// Temperature and humidity observations are the same each hour, so their
// hourly observed means are the same (290.74 K, 74.86 %) while the model
// temperature rises by 1 K an hour.
// Daily station report: temperature and humidity observations constant at
// every station -> no RMSE or IOA rows for them; NRTH speed constant -> none
// for speed either. ORGN speed obs 4.1152, 5.144, 6.1728 vs 3: mean 5.144,
// bias -2.144, RMSE = sys sqrt((1.1152^2 + 2.144^2 + 3.1728^2)/3) = 2.3027,
// unsys 0. SOTH direction: obs 180, 180, 270 -> vector mean of (0, 2.058),
// (0, 2.058), (4.115, 0) = 270 - atan(1) = 225; bias (90 + 90 + 0)/3 = 60.
TEST(EndToEnd, Ds472CaseReportsMatchHandValues) {
  vztest::ScratchDir d("e2e_ds472");
  fixture("ds472.inp");
  fixture("ds472_stations.txt");
  fixture("ds472_reports.txt");
  write_model("e2e_model.dat");
  vztest::ExeResult r = run_vuzaduda("ds472.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "VUZADUDA finished normally\n");
  EXPECT_NE(r.out.find(" User specified station FARX"), std::string::npos);
  EXPECT_NE(r.out.find(kThreeStations), std::string::npos);
  expect_same_file("ds472_pairs.csv", "ds472_pairs.csv");
  expect_same_file("ds472_hourly.csv", "ds472_hourly.csv");
  expect_same_file("ds472_daily.csv", "ds472_daily.csv");
  expect_same_file("ds472_station.csv", "ds472_station.csv");
}

// The same model fields in the newer layout give byte-identical reports; a
// time zone in the file other than the control file's adds one warning and
// changes nothing else; a step shorter than an hour is refused.
TEST(EndToEnd, NewerLayoutGivesTheSameReports) {
  vztest::ScratchDir d("e2e_newer");
  fixture("tarne.inp");
  fixture("tarne_obs.txt");
  write_model("e2e_model.dat");
  const vztest::ExeResult older = run_vuzaduda("tarne.inp");
  ASSERT_EQ(older.status, 0) << older.err;

  write_model("e2e_model.dat", true);
  vztest::ExeResult r = run_vuzaduda("tarne.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, older.err);  // the same warnings and end
  EXPECT_NE(r.out.find(kThreeStations), std::string::npos);
  for (const char* f : {"tarne_pairs.csv", "tarne_hourly.csv", "tarne_daily.csv",
                        "tarne_station.csv"})
    expect_same_file(f, f);

  write_model("e2e_model.dat", true,
              [](cw::Header& h, std::vector<cw::Hour>&) { h.axtz = "UTC-0600"; });
  vztest::ExeResult z = run_vuzaduda("tarne.inp");
  EXPECT_EQ(z.status, 0) << z.err;
  // The console differs only by the zone in the grid record's echo.
  std::string console = z.out;
  const std::size_t at = console.find("UTC-0600");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(console.replace(at, 8, "UTC-0500"), r.out);
  // One warning more, first: it is raised when the file's header is read.
  const std::vector<std::string> err = vztest::lines_of(z.err), before = vztest::lines_of(r.err);
  ASSERT_EQ(err.size(), before.size() + 1) << z.err;
  EXPECT_EQ(err[0],
            "VUZAduda: warning: CALMET file e2e_model.dat states the time zone \"UTC-0600\", the "
            "control file the time zone -5; the model hours are taken as the control file's "
            "local time");
  EXPECT_EQ(std::vector<std::string>(err.begin() + 1, err.end()), before);
  for (const char* f : {"tarne_pairs.csv", "tarne_hourly.csv", "tarne_daily.csv",
                        "tarne_station.csv"})
    expect_same_file(f, f);

  write_model("e2e_model.dat", true, [](cw::Header&, std::vector<cw::Hour>& hours) {
    hours[2].times = cw::Times{200818310, 1800, 200818311, 0};
  });
  std::filesystem::remove("tarne_hourly.csv");
  vztest::ExeResult s = run_vuzaduda("tarne.inp");
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.err.rfind("CALMET step of 1800 seconds, not one hour", 0), 0u) << s.err;
  EXPECT_EQ(vztest::lines_of(s.err).size(), 1u) << s.err;
  EXPECT_FALSE(std::filesystem::exists("tarne_hourly.csv"));
}

// ---- The row formats against TARNE ------------------------------------------
namespace {

// A control file of the small cases: the TARNE case's, with line 6 on given.
std::string row_control(const std::string& format_lines, const std::string& prefix = "tarne") {
  return "Run note            E2E TARNE case\n"
         "Hourly stats        " + prefix + "_hourly.csv\n"
         "Daily summary       " + prefix + "_daily.csv\n"
         "Station stats       " + prefix + "_station.csv\n"
         "Pairs file          " + prefix + "_pairs.csv\n" + format_lines +
         "Begin (local)       2008 7 1 10\n"
         "End (local)         2008 7 2 12\n"
         "Time zone           -5\n"
         "Stations            0\n"
         "e2e_model.dat\n";
}

void write_gzip(const std::string& path, const std::string& text) {
  gzFile g = gzopen(path.c_str(), "wb");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(gzwrite(g, text.data(), unsigned(text.size())), int(text.size()));
  ASSERT_EQ(gzclose(g), Z_OK);
}

}  // namespace

// The TARNE case's observations as two CSV tables (the second in another
// column order, compressed), with reports that the nearest-report rule must
// pass over: the same reports as the TARNE run, to the byte.
TEST(EndToEnd, CsvTablesGiveTheTarneReports) {
  vztest::ScratchDir d("e2e_csv");
  write_model("e2e_model.dat");
  d.write("csv1.csv",
          "station,time,latitude,longitude,elevation,wind_speed[m/s],wind_direction[deg],"
          "temperature[C],relative_humidity[%]\n"
          "ORGN,2008-07-01T14:00Z,40.0000,-97.0000,100.0,9.0,90.0,40.00,10.0\n"
          "ORGN,2008-07-01T15:00Z,40.0000,-97.0000,100.0,4.0,270.0,16.85,60.0\n"
          "NRTH,2008-07-01 10:00:00-05:00,40.7200,-97.0000,200.0,5.0,135.0,19.85,90.0\n"
          "SOTH,2008-07-01T15:00+00:00,39.6000,-97.0000,300.0,2.0,180.0,15.85,55.0\n"
          "FARX,2008-07-01T15:00Z,45.0000,-97.0000,400.0,1.0,90.0,10.00,50.0\n"
          // 20 minutes from 16 UTC, before the report on the hour: passed over.
          "ORGN,2008-07-01T16:20Z,40.0000,-97.0000,100.0,9.0,90.0,99.00,10.0\n"
          "ORGN,2008-07-01T16:00Z,40.0000,-97.0000,100.0,5.0,270.0,17.85,65.0\n"
          "NRTH,2008-07-01T16:00Z,40.7200,-97.0000,200.0,5.0,135.0,20.85,NA\n"
          "SOTH,2008-07-01T16:00Z,39.6000,-97.0000,300.0,2.0,180.0,16.85,55.0\n"
          "FARX,2008-07-01T16:00Z,45.0000,-97.0000,400.0,1.0,90.0,10.00,50.0\n"
          "ORGN,2008-07-01T17:00Z,40.0000,-97.0000,100.0,6.0,270.0,18.85,70.0\n"
          "NRTH,2008-07-01T17:00Z,40.7200,-97.0000,200.0,5.0,135.0,21.85,90.0\n"
          "SOTH,2008-07-01T17:00Z,39.6000,-97.0000,300.0,2.0,180.0,17.85,55.0\n"
          "FARX,2008-07-01T17:00Z,45.0000,-97.0000,400.0,1.0,90.0,10.00,50.0\n"
          // Filed under 17 UTC, 20 minutes off: passed over.
          "NRTH,2008-07-01T16:40Z,40.7200,-97.0000,200.0,9.0,90.0,30.00,33.0\n");
  write_gzip("csv2.csv.gz",
             "latitude,longitude,station,time,temperature[C],relative_humidity[%],"
             "wind_direction[deg],wind_speed[m/s]\n"
             "40.0000,-97.0000,ORGN,2008-07-02T15:00Z,17.85,60.0,270.0,4.0\n"
             "40.7200,-97.0000,NRTH,2008-07-02T15:00Z,20.85,90.0,135.0,5.0\n"
             "39.6000,-97.0000,SOTH,2008-07-02T15:00Z,16.85,55.0,180.0,2.0\n"
             "40.0000,-97.0000,ORGN,2008-07-02T16:00Z,18.85,65.0,270.0,5.0\n"
             "40.7200,-97.0000,NRTH,2008-07-02T16:00Z,21.85,90.0,135.0,5.0\n"
             "39.6000,-97.0000,SOTH,2008-07-02T16:00Z,17.85,55.0,180.0,2.0\n"
             "40.0000,-97.0000,ORGN,2008-07-02T17:00Z,19.85,70.0,270.0,6.0\n"
             "40.7200,-97.0000,NRTH,2008-07-02T17:00Z,22.85,90.0,135.0,5.0\n"
             "39.6000,-97.0000,SOTH,2008-07-02T17:00Z,18.85,55.0,180.0,2.0\n"
             "40.0000,-97.0000,ORGN,2008-07-02T18:00Z,30.00,10.0,90.0,9.0\n"
             "40.0000,-97.0000,ORGN,2008-07-02T19:00Z,30.00,10.0,90.0,9.0\n");
  d.write("csv.inp", row_control("Obs format          CSV\n"
                                 "Number of files         2\n"
                                 "CSV file            csv1.csv\n"
                                 "CSV file            csv2.csv.gz\n"));
  vztest::ExeResult r = run_vuzaduda("csv.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(kThreeStations), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FARX"), std::string::npos);
  expect_same_file("tarne_pairs.csv", "tarne_pairs.csv");
  expect_same_file("tarne_hourly.csv", "tarne_hourly.csv");
  expect_same_file("tarne_daily.csv", "tarne_daily.csv");
  expect_same_file("tarne_station.csv", "tarne_station.csv");
}

// ASOS rows (the hourly METAR at hh:51 serving hour hh+1, in F and knots, a
// calm as drct 0 with sknt 0) against a TARNE file of the same values in the
// same units at the full hours: the same reports.
TEST(EndToEnd, AsosDownloadGivesTheReportsOfTarne) {
  vztest::ScratchDir d("e2e_asos");
  write_model("e2e_model.dat");
  struct Row {
    const char* station;
    const char* lat;
    int day, hour;  // UTC, the full hour it serves
    const char *tmpf, *relh, *drct, *sknt;
  };
  const Row rows[] = {
      {"ORGN", "40.0000", 1, 15, "62.33", "60.00", "270.00", "8.00"},
      {"NRTH", "40.7200", 1, 15, "67.73", "90.00", "130.00", "10.00"},
      {"SOTH", "39.6000", 1, 15, "60.53", "55.00", "0.00", "0.00"},
      {"ORGN", "40.0000", 1, 16, "64.13", "M", "270.00", "10.00"},
      {"NRTH", "40.7200", 1, 16, "M", "88.50", "140.00", "9.00"},
      {"SOTH", "39.6000", 1, 16, "62.33", "55.00", "190.00", "4.00"},
      {"ORGN", "40.0000", 1, 17, "65.93", "70.00", "260.00", "12.00"},
      {"NRTH", "40.7200", 1, 17, "71.33", "91.00", "M", "M"},
      {"SOTH", "39.6000", 1, 17, "64.13", "56.00", "180.00", "4.00"},
      {"ORGN", "40.0000", 2, 15, "64.13", "60.00", "270.00", "8.00"},
      {"NRTH", "40.7200", 2, 15, "69.53", "90.00", "135.00", "10.00"},
      {"SOTH", "39.6000", 2, 15, "62.33", "55.00", "180.00", "4.00"},
      {"ORGN", "40.0000", 2, 17, "67.73", "70.00", "270.00", "12.00"},
      {"NRTH", "40.7200", 2, 17, "73.13", "90.00", "135.00", "10.00"},
      {"SOTH", "39.6000", 2, 17, "65.93", "55.00", "180.00", "4.00"},
  };
  std::string asos = "station,valid,lon,lat,tmpf,dwpf,relh,drct,sknt,p01i\n";
  std::string tarne =
      "999999 ASOS values\n4\nWINDSPEED knots\nWIND_DIRECTION deg\nTEMPERATURE F\n"
      "REL_HUMIDITY %\n";
  const auto tarne_value = [](const char* v) { return std::string(v) == "M" ? "-999" : v; };
  for (const Row& w : rows) {
    const std::string hour_before = (w.hour - 1 < 10 ? "0" : "") + std::to_string(w.hour - 1);
    asos += std::string(w.station) + ",2008-07-0" + std::to_string(w.day) + " " + hour_before +
            ":51,-97.0000," + w.lat + "," + w.tmpf + ",M," + w.relh + "," + w.drct + "," +
            w.sknt + ",T\n";
    tarne += "2008 7 " + std::to_string(w.day) + " " + std::to_string(w.hour) + "00 " +
             w.station + " " + w.lat + " -97.0000 100.0 " + tarne_value(w.sknt) + " 0 " +
             tarne_value(w.drct) + " 0 " + tarne_value(w.tmpf) + " 0 " + tarne_value(w.relh) +
             " 0\n";
  }
  d.write("asos.csv", asos);
  d.write("tarne_asos.txt", tarne);
  d.write("asos.inp", row_control("Obs format          ASOS\n"
                                  "Number of files         1\n"
                                  "ASOS file           asos.csv\n",
                                  "asos"));
  d.write("tarne.inp", row_control("Obs format          TARNE\n"
                                   "Obs file            tarne_asos.txt\n"));
  const vztest::ExeResult a = run_vuzaduda("asos.inp");
  EXPECT_EQ(a.status, 0) << a.err;
  const vztest::ExeResult t = run_vuzaduda("tarne.inp");
  EXPECT_EQ(t.status, 0) << t.err;
  for (const char* report : {"hourly", "daily", "station", "pairs"}) {
    const std::string from_asos = vztest::slurp(std::string("asos_") + report + ".csv");
    EXPECT_FALSE(from_asos.empty()) << report;
    EXPECT_EQ(from_asos, vztest::slurp(std::string("tarne_") + report + ".csv")) << report;
  }
}

// A corrupt or cut-off .gz fails the run naming the file, for TARNE as for the rest.
TEST(EndToEnd, CutOffGzipInputEndsTheRun) {
  vztest::ScratchDir d("e2e_gzip");
  write_model("e2e_model.dat");
  std::string text = vztest::slurp(std::filesystem::path(VZ_TEST_DATA) / "tarne_obs.txt");
  write_gzip("whole.txt.gz", text);
  const std::string whole = vztest::slurp("whole.txt.gz");
  d.write("cut.txt.gz", whole.substr(0, whole.size() - 12));
  d.write("gz.inp", row_control("Obs format          TARNE\n"
                                "Obs file            whole.txt.gz\n"));
  d.write("cut.inp", row_control("Obs format          TARNE\n"
                                 "Obs file            cut.txt.gz\n", "cut"));
  const vztest::ExeResult r = run_vuzaduda("gz.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  expect_same_file("tarne_hourly.csv", "tarne_hourly.csv");
  expect_same_file("tarne_station.csv", "tarne_station.csv");
  const vztest::ExeResult c = run_vuzaduda("cut.inp");
  EXPECT_EQ(c.status, 127);
  EXPECT_EQ(c.err, "VUZAduda: cannot read the compressed file (unexpected end of file): cut.txt.gz\n");
  EXPECT_FALSE(std::filesystem::exists("cut_hourly.csv"));
}

// The TARNE case's observations as a GHCNh table: its missing humidity given
// with a failed quality code, a report 20 minutes off each hour (without a
// humidity: it would fill the missing one) that the nearest-report rule
// passes over: the TARNE reports, and one warning.
TEST(EndToEnd, GhcnhTableGivesTheTarneReports) {
  vztest::ScratchDir d("e2e_ghcnh");
  write_model("e2e_model.dat");
  std::istringstream tarne(vztest::slurp(std::filesystem::path(VZ_TEST_DATA) / "tarne_obs.txt"));
  std::string psv =
      "Station_ID|Station_name|Year|Month|Day|Hour|Minute|Latitude|Longitude|Elevation|"
      "temperature|temperature_Quality_Code|wind_speed|wind_speed_Quality_Code|"
      "WIND_DIRECTION|wind_direction_Quality_Code|relative_humidity|"
      "relative_humidity_Quality_Code\n";
  std::string line;
  int section = 0;
  while (std::getline(tarne, line)) {
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string w; in >> w;) t.push_back(w);
    if (t[0] == "999999") ++section;
    if (t.size() != 16) continue;
    // Speed, direction, temperature, humidity, in each section's order.
    const std::string v[4] = {section == 1 ? t[8] : t[14], section == 1 ? t[10] : t[12],
                              section == 1 ? t[12] : t[8], section == 1 ? t[14] : t[10]};
    const std::string hour = t[3].substr(0, t[3].size() - 2);
    const std::string where = "|" + t[5] + "|" + t[6] + "|" + t[7] + "|";
    const std::string rh = v[3] == "-999" ? "33.0|3" : v[3] + "|4";  // 3: a failed check
    psv += t[4] + "|A STATION|" + t[0] + "|" + t[1] + "|" + t[2] + "|" + hour + "|0" + where +
           v[2] + "|5|" + v[0] + "|1|" + v[1] + "||" + rh + "\n";
    psv += t[4] + "|A STATION|" + t[0] + "|" + t[1] + "|" + t[2] + "|" + hour + "|20" + where +
           "35.0|9|15.0||10.0|0||\n";
  }
  d.write("obs.psv", psv);
  d.write("ghcnh.inp", row_control("Obs format          GHCNH\n"
                                   "Number of files         1\n"
                                   "GHCNh file          obs.psv\n"));
  vztest::ExeResult r = run_vuzaduda("ghcnh.inp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("VUZAduda: warning: the GHCNh observation file obs.psv has values that "
                       "failed a quality check, left out: relative humidity 1\n"),
            std::string::npos)
      << r.err;
  expect_same_file("tarne_pairs.csv", "tarne_pairs.csv");
  expect_same_file("tarne_hourly.csv", "tarne_hourly.csv");
  expect_same_file("tarne_daily.csv", "tarne_daily.csv");
  expect_same_file("tarne_station.csv", "tarne_station.csv");
}
