// ISD fixed-width records through the whole program: the same observations
// as ISD and as TARNE give the same reports; the quality codes, calm and
// variable winds; each record that does not read.
//
// The case: a 10 x 10 x 1 grid of 4 km cells, south-west corner at (-20 km,
// -20 km), origin 40 N 97 W; one July day of period in local time (2008 7 1
// 0 to 23, time zone -5); stations 725030-14732 (40.000 N 97.000 W) and
// 725040-94789 (40.050 N 96.970 W).

#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "core/format.h"
#include "core/tidy_text.h"
#include "obs/humidity.h"
#include "test_support.h"

namespace cw = vz::calmet_writer;
using vztest::cline;
using vztest::lines_of;
using vztest::Outcome;
using vztest::run_program;
using vztest::ScratchDir;
using vztest::slurp;

namespace {

struct Station {
  const char* usaf;
  const char* wban;
  const char* lat;  // ISD: thousandths of a degree, signed
  const char* lon;
  const char* tarne_lat;  // TARNE: degrees
  const char* tarne_lon;
};

const Station kStations[2] = {{"725030", "14732", "+40000", "-097000", "40.000", "-97.000"},
                              {"725040", "94789", "+40050", "-096970", "40.050", "-96.970"}};

// One report as read: raw ISD fields (tenths, 999 / 9999 / +9999 missing).
struct Report {
  int day = 1, hhmm = 0;
  int direction = 270;
  char direction_q = '1', type = 'N';
  int speed = 30;  // m/s x 10
  char speed_q = '1';
  int temperature = 150;  // C x 10
  char temperature_q = '1';
  int dew_point = 80;
  char dew_point_q = '1';
};

std::string signed_field(int v, int width) {
  return (v < 0 ? "-" : "+") + vz::fmt_int(v < 0 ? -v : v, width - 1, width - 1);
}

// The mandatory part (105 columns), then ADD, an MA1 group and a group of another tag.
std::string isd_record(const Station& s, const Report& r) {
  std::string l = "0042" + std::string(s.usaf) + s.wban + "200807" + vz::fmt_int(r.day, 2, 2) +
                  vz::fmt_int(r.hhmm, 4, 4) + "4" + s.lat + s.lon + "FM-15" + "+0250" + "KXYZ " +
                  "V020" + vz::fmt_int(r.direction, 3, 3) + r.direction_q + r.type +
                  vz::fmt_int(r.speed, 4, 4) + r.speed_q + "22000" + "1" + "9" + "N" + "016093" +
                  "1" + "9" + "9" + signed_field(r.temperature, 5) + r.temperature_q +
                  signed_field(r.dew_point, 5) + r.dew_point_q + "10132" + "1";
  EXPECT_EQ(l.size(), 105u);
  return l + "ADD" + "MA1101591098761" + "GF108991081999999999999999999" + "\n";
}

// The TARNE line of the same report: what the ISD reader must make of it.
std::string tarne_line(const Station& s, const Report& r) {
  const auto value = [](std::string text, bool missing) { return (missing ? "-999" : text) + " 0 "; };
  const bool calm = r.type == 'C' || r.speed == 0;
  const bool speed_missing = r.speed == 9999 || r.speed_q == '2';
  const bool direction_missing =
      !calm && (r.direction == 999 || r.type == 'V' || r.direction_q == '3');
  const bool t_missing = r.temperature == 9999 || r.temperature_q == '7';
  const bool td_missing = r.dew_point == 9999 || r.dew_point_q == '6';
  std::string humidity = "-999";
  if (!t_missing && !td_missing) {
    humidity.clear();
    vz::put_shortest(humidity,
                     vz::dewpoint_humidity(float(r.temperature) / 10.0f, float(r.dew_point) / 10.0f));
  }
  const auto tenths = [](int v) { return vz::fmt_fixed(float(v) / 10.0f, 7, 1); };
  const int hour = r.hhmm / 100 + (r.hhmm % 100 >= 30 ? 1 : 0);
  return "2008 7 " + std::to_string(r.day + hour / 24) + " " + std::to_string(hour % 24 * 100) +
         " " + s.usaf + "-" + s.wban + " " + s.tarne_lat + " " + s.tarne_lon + " 250.0 " +
         value(calm ? "0.0" : tenths(r.speed), speed_missing && !calm) +
         // A calm without a direction: one whose sine and cosine are negative, so that
         // u and v are +0 as the ISD reader stores them.
         value(std::to_string(r.direction == 999 ? 225 : r.direction),
               direction_missing || (speed_missing && !calm)) +
         value(tenths(r.temperature), t_missing) + value(humidity, humidity == "-999") + "\n";
}

void write_model() {
  cw::Header h;
  h.nx = h.ny = 10;
  h.nz = 1;
  h.xorgr = h.yorgr = -20000.0f;
  cw::Writer w;
  ASSERT_TRUE(w.open("model.dat"));
  w.header(h);
  for (int hour = 0; hour < 24; ++hour) {
    cw::Hour hr;
    hr.stamp = 2008 * 100000 + 183 * 100 + hour;
    hr.t.assign(100, 290.0f);
    hr.u.assign(100, 2.0f);
    hr.irh.assign(100, 60);
    w.hour(hr);
  }
  ASSERT_TRUE(w.close());
}

std::string control(const std::string& format_lines, const std::string& prefix) {
  return cline("Run note", "ISD against TARNE") + cline("Hourly stats", prefix + "hourly.csv") +
         cline("Daily summary", prefix + "daily.csv") +
         cline("Station stats", prefix + "station.csv") + cline("Pairs file", prefix + "pairs.txt") +
         format_lines + cline("Begin", "2008 7 1 0") + cline("End", "2008 7 1 23") +
         cline("Time zone", "-5") + cline("Stations", "0") + "model.dat\n";
}

std::string isd_control(const std::vector<std::string>& files, const std::string& prefix = "isd_") {
  std::string lines = cline("Obs format", "ISD") + cline("ISD files", std::to_string(files.size()));
  for (const std::string& f : files) lines += cline("ISD file", f);
  return control(lines, prefix);
}

// Every hour of the local day (05 UTC to 04 the next day), each station's
// report at hh:51 for the next hour with values that change by the hour.
std::vector<Report> day_of_reports(int station) {
  std::vector<Report> out;
  for (int h = 5; h < 29; ++h) {
    Report r;
    const int filed = h;  // the hour the report serves
    r.day = 1 + (filed - 1) / 24;
    r.hhmm = ((filed - 1) % 24) * 100 + 51;
    r.direction = 20 + 10 * (h - 5) + 5 * station;
    r.speed = 15 + h + station;
    r.temperature = 150 + 3 * h - 7 * station;
    r.dew_point = 80 + h + station;
    out.push_back(r);
  }
  return out;
}

}  // namespace

// The same observations as ISD and as TARNE: identical reports. The ISD file
// holds besides calms (type C; a speed of 0), a variable wind, values whose
// quality codes fail, missing values, a summary of the day and a farther
// report that the nearer ones of the same hour outweigh.
TEST(IsdRecords, GiveTheReportsOfTheSameObservationsAsTarne) {
  ScratchDir d("isd");
  write_model();
  std::vector<Report> reports[2] = {day_of_reports(0), day_of_reports(1)};
  reports[0][2].type = 'C', reports[0][2].direction = 999, reports[0][2].speed = 9999;
  reports[0][3].speed = 0;  // a calm whatever the direction says
  reports[0][4].type = 'V', reports[0][4].direction = 180;  // the direction is not kept
  reports[0][5].speed_q = '2';
  reports[0][6].direction_q = '3';
  reports[0][7].temperature_q = '7';
  reports[1][8].dew_point_q = '6';
  reports[1][9].temperature = 9999;
  reports[1][10].direction = 999;
  reports[1][11].speed = 9999;
  reports[1][12].dew_point = 9999;
  std::string isd, tarne = "999999\n4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\nREL_HUMIDITY %\n";
  for (int s = 0; s < 2; ++s) {
    for (const Report& r : reports[s]) {
      isd += isd_record(kStations[s], r);
      tarne += tarne_line(kStations[s], r);
    }
  }
  // Out of order, and a report 20 minutes from its hour that the one at 9 minutes outweighs.
  Report far = reports[0][1];
  far.hhmm = 620, far.temperature = 333, far.speed = 99;
  isd = isd_record(kStations[0], far) + isd;
  Report day_summary = reports[1][0];
  day_summary.temperature = 333;
  std::string summary = isd_record(kStations[1], day_summary);
  summary.replace(41, 5, "SOD  ");
  isd += summary;
  d.write("obs.isd", isd);
  d.write("obs.txt", tarne);
  d.write("isd.inp", isd_control({"obs.isd"}));
  d.write("tarne.inp", control(cline("Obs format", "TARNE") + cline("Obs file", "obs.txt"), "tarne_"));

  const Outcome t = run_program({"tarne.inp", "--csv", "tarne_stats.csv"});
  ASSERT_EQ(t.status, 0) << t.message << t.warnings;
  const Outcome i = run_program({"isd.inp", "--csv", "isd_stats.csv"});
  ASSERT_EQ(i.status, 0) << i.message << i.warnings;
  EXPECT_NE(i.console.find("Station Scan found "), std::string::npos) << i.console;
  // The ISD records carry a dew point and a station pressure the TARNE file
  // has not: the statistics CSV files agree but for the mixing ratio's rows.
  const auto without_mixing_ratio = [](const std::string& text) {
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t end = std::min(text.find('\n', from), text.size() - 1) + 1;
      const std::string line = text.substr(from, end - from);
      if (line.find(",mixing_ratio,") == std::string::npos) out += line;
      from = end;
    }
    return out;
  };
  for (const char* report : {"hourly.csv", "daily.csv", "station.csv", "pairs.txt", "stats.csv"}) {
    const std::string a = without_mixing_ratio(slurp(std::string("tarne_") + report));
    EXPECT_FALSE(a.empty()) << report;
    EXPECT_EQ(without_mixing_ratio(slurp(std::string("isd_") + report)), a) << report;
  }
  // One line for the file, by quantity, for the values the quality codes left
  // out; then the tidy output's line on the model's input stations.
  EXPECT_EQ(i.warnings,
            "VUZAduda: warning: the ISD observation file obs.isd has values that failed a quality "
            "check, left out: wind speed 1, wind direction 1, temperature 1, dew point 1\n"
            "VUZAduda: the model file lists no surface station: no station is an input or "
            "independent one\n");
}

// A record that does not read ends the run naming the file, the line and the field.
TEST(IsdRecords, ARecordThatDoesNotReadIsRefused) {
  struct Row {
    const char* label;
    std::function<void(std::string&)> spoil;  // the second record, without its line end
    std::string message;
  } rows[] = {
      {"cut short", [](std::string& l) { l.resize(92); },
       "field temperature quality (column 93): the record ends before it"},
      {"a letter in the date", [](std::string& l) { l[18] = 'x'; },
       "field date (columns 16-23): not a number"},
      {"the 31st of June", [](std::string& l) { l.replace(19, 4, "0631"); },
       "field date (columns 16-23): not a valid date"},
      {"minute 60", [](std::string& l) { l.replace(23, 4, "0560"); },
       "field time (columns 24-27): not a valid time"},
      {"latitude blank", [](std::string& l) { l.replace(28, 6, "      "); },
       "field latitude (columns 29-34): not a number"},
      {"latitude missing", [](std::string& l) { l.replace(28, 6, "+99999"); },
       "field latitude (columns 29-34): missing"},
      {"longitude missing", [](std::string& l) { l.replace(34, 7, "+999999"); },
       "field longitude (columns 35-41): missing"},
      {"a blank quality code", [](std::string& l) { l[63] = ' '; },
       "field wind direction quality (column 64): not a quality code"},
      {"speed with a sign inside", [](std::string& l) { l.replace(65, 4, "0-30"); },
       "field wind speed (columns 66-69): not a number"},
      {"dew point without digits", [](std::string& l) { l.replace(93, 5, "+    "); },
       "field dew point (columns 94-98): not a number"},
      // The MA1 group begins at column 109, after the mandatory part and ADD.
      {"MA1 station pressure with a letter", [](std::string& l) { l[119] = 'x'; },
       "field MA1 station pressure: not a number"},
      {"MA1 with a blank quality code", [](std::string& l) { l[116] = ' '; },
       "field MA1 altimeter setting quality: not a quality code"},
      {"MA1 cut short", [](std::string& l) { l.resize(115); },
       "field MA1 group (after ADD): the group ends before its 12 characters"},
  };
  for (const Row& r : rows) {
    ScratchDir d("isd_refused");
    write_model();
    const std::vector<Report> reports = day_of_reports(0);
    std::string second = isd_record(kStations[0], reports[1]);
    second.pop_back();
    r.spoil(second);
    d.write("obs.isd", isd_record(kStations[0], reports[0]) + second + "\n");
    d.write("isd.inp", isd_control({"obs.isd"}));
    const Outcome o = run_program({"isd.inp"});
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_EQ(o.message, "the ISD observation file obs.isd, line 2, " + r.message) << r.label;
  }
}

// The files go through one pipeline: a record that does not read in a later
// file is named by that file and its own line number.
TEST(IsdRecords, ALaterFileNamesItsOwnLine) {
  ScratchDir d("isd_later");
  write_model();
  std::string first, second;
  for (const Report& r : day_of_reports(0)) first += isd_record(kStations[0], r);
  const std::vector<Report> reports = day_of_reports(1);
  second = isd_record(kStations[1], reports[0]) + isd_record(kStations[1], reports[1]);
  second += isd_record(kStations[1], reports[2]).substr(0, 50) + "\n";
  d.write("a.isd", first);
  d.write("b.isd", second);
  d.write("isd.inp", isd_control({"a.isd", "b.isd"}));
  const Outcome o = run_program({"isd.inp"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.message,
            "the ISD observation file b.isd, line 3, field wind direction (columns 61-63): the record "
            "ends before it");
}

// Files of no use to the run say so; stations are numbered over the files in order.
TEST(IsdRecords, FilesAreTakenInTheirOrder) {
  ScratchDir d("isd_files");
  write_model();
  std::string first, second;
  for (const Report& r : day_of_reports(1)) first += isd_record(kStations[1], r);
  for (const Report& r : day_of_reports(0)) second += isd_record(kStations[0], r);
  Report late;
  late.day = 20;
  d.write("a.isd", first);
  d.write("b.isd", second);
  d.write("empty.isd", "");
  d.write("late.isd", isd_record(kStations[0], late));
  d.write("isd.inp", isd_control({"a.isd", "empty.isd", "late.isd", "b.isd"}));
  const Outcome o = run_program({"isd.inp"});
  ASSERT_EQ(o.status, 0) << o.message;
  const std::vector<std::string> warnings = lines_of(o.warnings);
  ASSERT_EQ(warnings.size(), 2u) << o.warnings;
  EXPECT_EQ(warnings[0], "VUZAduda: warning: the ISD observation file empty.isd is empty");
  EXPECT_EQ(warnings[1].rfind("VUZAduda: warning: the ISD observation file late.isd has no "
                              "record inside the period", 0),
            0u)
      << warnings[1];
  const std::string stations = slurp("isd_station.csv");
  const std::size_t a = stations.find("725040-94789"), b = stations.find("725030-14732");
  ASSERT_NE(a, std::string::npos) << stations;
  ASSERT_NE(b, std::string::npos) << stations;
  EXPECT_LT(a, b);
}

namespace {

const char* const kHistoryHeader =
    "\"USAF\",\"WBAN\",\"STATION NAME\",\"CTRY\",\"STATE\",\"ICAO\",\"LAT\",\"LON\",\"ELEV(M)\","
    "\"BEGIN\",\"END\"\n";

// isd-history.csv with both stations, and one of no known position.
std::string station_list() {
  return std::string(kHistoryHeader) +
         "\"725030\",\"14732\",\"PRAIRIE FIELD, NORTH\",\"US\",\"KS\",\"KXYZ\",\"+40.000\","
         "\"-097.000\",\"+0250.0\",\"19730101\",\"20250824\"\n"
         "\"999999\",\"00001\",\"NOWHERE\",\"US\",\"\",\"\",\"\",\"\",\"\",\"20000101\","
         "\"20001231\"\n"
         "\"725040\",\"94789\",\"PRAIRIE FIELD, SOUTH\",\"US\",\"KS\",\"KXYW\",\"+40.050\","
         "\"-096.970\",\"+0250.0\",\"19730101\",\"20250824\"\n";
}

// An ISD-Lite line of a report at a full hour (-9999 missing).
std::string lite_line(const Report& r) {
  const auto field = [](int v) { return " " + vz::fmt_int(v == 9999 || v == 999 ? -9999 : v, 5); };
  return vz::fmt_int(2008, 4) + " 07 " + vz::fmt_int(r.day, 2, 2) + " " +
         vz::fmt_int(r.hhmm / 100, 2, 2) + field(r.temperature) + field(r.dew_point) +
         field(10132) + field(r.direction) + field(r.speed) + field(4) + field(0) + field(-9999) +
         "\n";
}

std::string lite_control(const std::vector<std::string>& files) {
  std::string lines = cline("Obs format", "ISDLT") + cline("Station list", "isd-history.csv") +
                      cline("ISD-Lite files", std::to_string(files.size()));
  for (const std::string& f : files) lines += cline("ISD-Lite file", f);
  return control(lines, "lite_");
}

// The reports of a station at the full hours of the local day.
std::vector<Report> full_hours(int station) {
  std::vector<Report> out = day_of_reports(station);
  for (Report& r : out) {
    r.hhmm += 49;
    if (r.hhmm >= 2400) r.hhmm -= 2400, ++r.day;
  }
  return out;
}

}  // namespace

// The same observations as ISD-Lite and as TARNE: identical reports; calms,
// missing values, the positions from the station list.
TEST(IsdLiteFiles, GiveTheReportsOfTheSameObservationsAsTarne) {
  ScratchDir d("isdlite");
  write_model();
  std::vector<Report> reports[2] = {full_hours(0), full_hours(1)};
  reports[0][2].direction = 0, reports[0][2].speed = 0;  // a calm
  reports[0][3].speed = 0;
  reports[0][4].direction = 999;
  reports[1][5].speed = 9999;
  reports[1][6].temperature = 9999;
  reports[1][7].dew_point = 9999;
  std::string tarne = "999999\n4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\nREL_HUMIDITY %\n";
  const char* names[2] = {"725030-14732-2008", "725040-94789-2008"};
  for (int s = 0; s < 2; ++s) {
    std::string lite;
    for (const Report& r : reports[s]) {
      lite += lite_line(r);
      tarne += tarne_line(kStations[s], r);
    }
    d.write(names[s], lite);
  }
  d.write("isd-history.csv", station_list());
  d.write("obs.txt", tarne);
  d.write("lite.inp", lite_control({names[0], names[1]}));
  d.write("tarne.inp", control(cline("Obs format", "TARNE") + cline("Obs file", "obs.txt"), "tarne_"));
  const Outcome t = run_program({"tarne.inp"});
  ASSERT_EQ(t.status, 0) << t.message << t.warnings;
  const Outcome l = run_program({"lite.inp"});
  ASSERT_EQ(l.status, 0) << l.message << l.warnings;
  EXPECT_EQ(l.warnings, "");
  for (const char* report : {"hourly.csv", "daily.csv", "station.csv", "pairs.txt"}) {
    const std::string a = slurp(std::string("tarne_") + report);
    EXPECT_FALSE(a.empty()) << report;
    EXPECT_EQ(slurp(std::string("lite_") + report), a) << report;
  }
}

// What does not read ends the run naming the file, the line and the field.
TEST(IsdLiteFiles, WhatDoesNotReadIsRefused) {
  const std::string good = lite_line(full_hours(0)[0]);
  struct Row {
    const char* label;
    std::string file = "725030-14732-2008";
    std::string second;  // the second line of the file
    std::string list = station_list();
    std::string message;
  } rows[] = {
      {"a letter", "725030-14732-2008", "2008 07 01 06   2x0   100 10132   200    30     4\n",
       station_list(),
       "the ISD-Lite observation file 725030-14732-2008, line 2, field temperature (field 5): not "
       "a whole number"},
      {"cut short", "725030-14732-2008", "2008 07 01 06   250   100\n", station_list(),
       "the ISD-Lite observation file 725030-14732-2008, line 2, field sea-level pressure (field "
       "7): missing (the line ends before it)"},
      {"hour 24", "725030-14732-2008", "2008 07 01 24   250   100 10132   200    30     4\n",
       station_list(),
       "the ISD-Lite observation file 725030-14732-2008, line 2, field hour (field 4): not an "
       "hour of the day (0-23)"},
      {"the 31st of June", "725030-14732-2008", "2008 06 31 05   250   100 10132   200    30\n",
       station_list(),
       "the ISD-Lite observation file 725030-14732-2008, line 2, field day (field 3): not a "
       "valid date"},
      {"a name without the station", "station.txt", good, station_list(),
       "the ISD-Lite observation file station.txt: its name does not start with the station's "
       "USAF-WBAN (as 725030-14732-2008)"},
      {"a station not in the list", "725099-14732-2008", good, station_list(),
       "the ISD-Lite observation file 725099-14732-2008: its station 725099-14732 has no "
       "position in the station list isd-history.csv"},
      {"a station without a position", "999999-00001-2000", good, station_list(),
       "the ISD-Lite observation file 999999-00001-2000: its station 999999-00001 has no "
       "position in the station list isd-history.csv"},
      {"a list without longitudes", "725030-14732-2008", good,
       "\"USAF\",\"WBAN\",\"STATION NAME\",\"LAT\"\n",
       "the ISD station list isd-history.csv, line 1: no column LON"},
      {"a latitude that is no number", "725030-14732-2008", good,
       std::string(kHistoryHeader) +
           "\"725030\",\"14732\",\"X\",\"US\",\"KS\",\"KXYZ\",\"N40\",\"-097.000\",\"\",\"\",\"\"\n",
       "the ISD station list isd-history.csv, line 2, field LAT: not a number"},
  };
  for (const Row& r : rows) {
    ScratchDir d("isdlite_refused");
    write_model();
    d.write(r.file, good + r.second);
    d.write("isd-history.csv", r.list);
    d.write("lite.inp", lite_control({r.file}));
    const Outcome o = run_program({"lite.inp"});
    EXPECT_EQ(o.status, 1) << r.label;
    EXPECT_EQ(o.message, r.message) << r.label;
  }
}
