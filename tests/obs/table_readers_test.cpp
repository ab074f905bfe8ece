#include "obs/table_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/missing.h"
#include "obs/humidity.h"
#include "obs/row_reports.h"
#include "obs/tarne_section.h"
#include "obs_fixture.h"

namespace {

using TableReaders = obstest::InScratch;
using obstest::contains;
using obstest::Input;
using obstest::Records;
using vztest::capture_failure;

const std::string kHeader =
    "station,time,latitude,longitude,wind_speed[m/s],wind_direction[deg],temperature[C],"
    "relative_humidity[%]\n";

void read_csv(Records& t, const std::string& text, const std::string& name = "obs.csv") {
  Input in(name, text);
  vz::readcsvobs(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, {&in.tf});
}

TEST(CsvFields, SplitAsRfc4180) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,,d", {"a", "b", "", "d"}},
      {"\"KORD\",\"2008-07-01 05:00\",41.98", {"KORD", "2008-07-01 05:00", "41.98"}},
      {"\"a,b\",\"say \"\"hi\"\"\",c", {"a,b", "say \"hi\"", "c"}},
      {",", {"", ""}},
  };
  std::vector<std::string_view> fields;
  std::string scratch;
  for (const Case& c : cases) {
    ASSERT_TRUE(vz::split_csv(c.line, ',', fields, scratch)) << c.line;
    ASSERT_EQ(fields.size(), c.fields.size()) << c.line;
    for (std::size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(fields[k], c.fields[k]) << c.line;
  }
  EXPECT_FALSE(vz::split_csv("a,\"open", ',', fields, scratch));
}

// Local time is UTC - 5: UTC 15 of 07/01 is local 10, hour index 11 of day 1.
TEST_F(TableReaders, EachQuantityFromTheReportNearestTheHour) {
  Records t;
  read_csv(t, kHeader +
                  "A,2008-07-01T14:40Z,40,-97,3,90,20,50\n"   // 20 minutes before 15
                  "A,2008-07-01T15:10Z,40,-97,,,21,\n"        // 10 after: its temperature wins
                  "A,2008-07-01T15:20Z,40,-97,,,,70\n"        // 20 after: a tie, the earlier stays
                  "A,2008-07-01T15:30Z,40,-97,,,30,\n"        // 30 after: filed under 16
                  "A,2008-07-01T14:29Z,40,-97,,,40,\n"        // filed under 14
                  "B,2008-07-01T15:00Z,40.1,-97,0,,25,80\n"   // a calm without a direction
                  "A,2008-07-01T14:55Z,40,-97,,,,60\n");      // 5 before, later in the file
  ASSERT_EQ(t.general.nsite, 2);
  EXPECT_EQ(t.sites.namsit(1), vz::fixed_text("A", 15));
  EXPECT_EQ(t.sites.namsit(2), vz::fixed_text("B", 15));
  EXPECT_EQ(t.stat.tobs(1, 11, 1), 21.0f + 273.15f);
  EXPECT_EQ(t.stat.qobs(1, 11, 1), 60.0f);
  EXPECT_NEAR(t.stat.uobs(1, 11, 1), -3.0f, 1e-5f);  // at the grid's central meridian
  EXPECT_NEAR(t.stat.vobs(1, 11, 1), 0.0f, 1e-5f);
  EXPECT_EQ(t.stat.tobs(1, 12, 1), 30.0f + 273.15f);
  EXPECT_EQ(t.stat.uobs(1, 12, 1), vz::kMissing);
  EXPECT_EQ(t.stat.tobs(1, 10, 1), 40.0f + 273.15f);
  EXPECT_EQ(t.stat.uobs(2, 11, 1), 0.0f);
  EXPECT_EQ(t.stat.vobs(2, 11, 1), 0.0f);
  EXPECT_EQ(t.warned(), "");
}

// Many stations, met again hour after hour: numbered in order of first
// appearance, each hour's values its own. The names share their first eight
// characters or differ only past the fifteenth (cut off: the same station).
TEST_F(TableReaders, ManyStationsInterleavedByHour) {
  Records t;
  const int kStations = 300;
  const auto name = [](int k) { return "STATIONNAME" + std::to_string(1000 + k); };
  std::string text = kHeader;
  for (int hour = 15; hour <= 17; ++hour)
    for (int k = kStations - 1; k >= 0; --k) {
      // The last hour's rows name each station with a tail past 15 characters.
      const std::string id = name(k) + (hour == 17 ? "XYZ" : "");
      text += id + ",2008-07-01T" + std::to_string(hour) + ":00Z,40,-97,,," +
              std::to_string(k % 50) + "." + std::to_string(hour - 15) + ",\n";
    }
  read_csv(t, text);
  ASSERT_EQ(t.general.nsite, kStations);
  for (int k = 0; k < kStations; ++k) {
    const int site = kStations - k;  // the file names them from the last
    ASSERT_EQ(t.sites.namsit(site), vz::fixed_text(name(k), 15)) << k;
    for (int hour = 15; hour <= 17; ++hour)
      EXPECT_EQ(t.stat.tobs(site, hour - 4, 1),
                std::stof(std::to_string(k % 50) + "." + std::to_string(hour - 15)) + 273.15f)
          << k << " " << hour;
  }
}

// The taker looks a row's station up by the one after the station of the
// row before when it can: hours in the same order, reversed, in swapped
// pairs, and a station first seen in the middle of a later hour.
TEST_F(TableReaders, StationsInAnotherOrderEachHour) {
  Records t;
  const int kStations = 40;
  const auto name = [](int k) { return "S" + std::to_string(100 + k); };
  const auto row = [&](int k, int hour) {
    return name(k) + ",2008-07-01T" + std::to_string(hour) + ":00Z,40,-97,,," +
           std::to_string(k) + "." + std::to_string(hour - 14) + ",\n";
  };
  std::string text = kHeader;
  for (int k = 0; k < kStations; ++k) text += row(k, 15);
  for (int k = kStations - 1; k >= 0; --k) text += row(k, 16);
  for (int k = 0; k < kStations; k += 2) {
    text += row(k + 1, 17) + row(k, 17);
    if (k == kStations / 2) text += row(kStations, 17);  // first seen here
  }
  text += row(0, 18) + row(1, 18) + row(kStations, 18) + row(2, 18);
  read_csv(t, text);
  ASSERT_EQ(t.general.nsite, kStations + 1);
  for (int k = 0; k <= kStations; ++k) {
    ASSERT_EQ(t.sites.namsit(k + 1), vz::fixed_text(name(k), 15)) << k;
    for (int hour = 15; hour <= 18; ++hour) {
      const bool has = (k < kStations || hour >= 17) && (hour < 18 || k <= 2 || k == kStations);
      const float want = std::stof(std::to_string(k) + "." + std::to_string(hour - 14)) + 273.15f;
      if (has) EXPECT_EQ(t.stat.tobs(k + 1, hour - 4, 1), want) << k << " " << hour;
      else EXPECT_EQ(t.stat.tobs(k + 1, hour - 4, 1), vz::kMissing) << k << " " << hour;
    }
  }
}

TEST_F(TableReaders, HoursCarryIntoTheNextDayAndYear) {
  Records t(2009, 1, 1, 0);
  read_csv(t, kHeader +
                  "A,2008-12-31T23:29Z,40,-97,,,10,\n"      // 2008/366 23: outside
                  "A,2008-12-31T23:45Z,40,-97,,,11,\n"      // 2009/1 00
                  "A,2009-01-01T00:40+01:00,40,-97,,,12,\n"  // 23:40 UTC: 2009/1 00, further
                  "A,2009-01-01T23:31Z,40,-97,,,13,\n");    // 2009/2 00: outside
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.stat.tobs(1, 1, 1), 11.0f + 273.15f);
  for (int h = 2; h <= 24; ++h) EXPECT_EQ(t.stat.tobs(1, h, 1), vz::kMissing) << h;
}

TEST_F(TableReaders, WindsCalmsAndDewPoints) {
  Records t;
  read_csv(t,
           "time,station,longitude,latitude,wind_speed[knots],wind_direction[deg],"
           "temperature[F],dew_point[F],notes\n"
           "2008-07-01T15:00Z,A,-97,40,10,NA,68,50,x\n"      // a speed without a direction
           "2008-07-01T16:00Z,A,-97,40,0,270,68,,\n"         // calm with a direction
           "2008-07-01T17:00Z,A,-97,40,10,180,NaN,50,\n");   // a dew point without temperature
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.stat.uobs(1, 11, 1), vz::kMissing);
  EXPECT_EQ(t.stat.tobs(1, 11, 1), vz::temperature_k(68.0f, 2));
  EXPECT_EQ(t.stat.qobs(1, 11, 1),
            vz::dewpoint_humidity(vz::temperature_c(68.0f, 2), vz::temperature_c(50.0f, 2)));
  EXPECT_EQ(t.stat.uobs(1, 12, 1), 0.0f);
  EXPECT_EQ(t.stat.vobs(1, 12, 1), 0.0f);
  EXPECT_NEAR(t.stat.vobs(1, 13, 1), 10.0f * 0.5144444f, 1e-5f);
  EXPECT_EQ(t.stat.qobs(1, 13, 1), vz::kMissing);
}

TEST_F(TableReaders, StationsByListOrBox) {
  // Listed: kept wherever it lies (far off the grid too); the others not.
  Records listed;
  listed.stations({"FAR", "A"});
  read_csv(listed, kHeader +
                       "B,2008-07-01T15:00Z,40,-97,1,90,20,50\n"
                       "FAR,2008-07-01T15:00Z,60,-97,1,90,20,50\n"
                       "A,2008-07-01T15:00Z,40,-97,1,90,20,50\n");
  ASSERT_EQ(listed.general.nsite, 2);
  EXPECT_EQ(listed.sites.namsit(1), vz::fixed_text("FAR", 15));
  // A box: the station outside it is left out.
  Records boxed;
  boxed.box(1, 100, 1, 201);  // the west half
  read_csv(boxed, kHeader +
                      "E,2008-07-01T15:00Z,40,-96,1,90,20,50\n"
                      "W,2008-07-01T15:00Z,40,-98,1,90,20,50\n");
  ASSERT_EQ(boxed.general.nsite, 1);
  EXPECT_EQ(boxed.sites.namsit(1), vz::fixed_text("W", 15));
}

TEST_F(TableReaders, AsosDownload) {
  Records t;
  Input in("asos.csv",
           "station,valid,lon,lat,tmpf,dwpf,relh,drct,sknt,p01i,alti\n"
           "KXYZ,2008-07-01 14:51,-97.0000,40.0000,68.00,50.00,52.36,90.00,10.00,T,29.92\n"
           "KXYZ,2008-07-01 15:51,-97.0000,40.0000,70.00,50.00,M,0.00,0.00,0.00,29.92\n"
           "KXYZ,2008-07-01 16:51,-97.0000,40.0000,M,M,M,M,M,M,M\n");
  vz::readasos(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, {&in.tf});
  ASSERT_EQ(t.general.nsite, 1);
  // 14:51 serves UTC 15, local 10.
  EXPECT_EQ(t.stat.tobs(1, 11, 1), vz::temperature_k(68.0f, 2));
  EXPECT_EQ(t.stat.qobs(1, 11, 1), 52.36f);
  EXPECT_NEAR(t.stat.uobs(1, 11, 1), -10.0f * 0.5144444f, 1e-5f);
  EXPECT_EQ(t.stat.qobs(1, 12, 1),
            vz::dewpoint_humidity(vz::temperature_c(70.0f, 2), vz::temperature_c(50.0f, 2)));
  EXPECT_EQ(t.stat.uobs(1, 12, 1), 0.0f);  // calm
  EXPECT_EQ(t.stat.tobs(1, 13, 1), vz::kMissing);
  EXPECT_EQ(t.stat.uobs(1, 13, 1), vz::kMissing);
}

TEST_F(TableReaders, WarningsOfTheOtherFormats) {
  Records t;
  t.stations({"A", "GONE"});
  Input a("a.csv", kHeader + "A,2008-07-01T15:00Z,40,-97,1,90,80,50\n");
  Input b("b.csv", kHeader + "A,2008-08-01T15:00Z,40,-97,1,90,20,50\n");
  Input c("c.csv", "");
  vz::readcsvobs(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, {&a.tf, &b.tf, &c.tf});
  const std::string w = t.warned();
  EXPECT_TRUE(contains(w, "the CSV observation file b.csv has no record inside the period")) << w;
  EXPECT_TRUE(contains(w, "the CSV observation file c.csv is empty")) << w;
  EXPECT_TRUE(contains(w, "the listed station GONE has no record in the period")) << w;
  EXPECT_TRUE(contains(w, "line 2 of a.csv")) << w;  // 80 C lies outside the bounds
}

TEST_F(TableReaders, RefusalsNameTheFileTheLineAndTheField) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"station,time,latitude,longitude,temperature\n",
       "line 1: the column temperature has no unit in brackets (one of C, F, K)"},
      {"station,time,latitude,longitude,wind_speed[kt]\n",
       "line 1: the column wind_speed[kt] has a unit other than m/s, knots, mph, km/hr"},
      {"station,time,latitude,temperature[C]\n", "line 1: no column longitude"},
      {kHeader + "A,2008-07-01T15:00Z,40,-97,1,90,20,50\nA,2008-07-01T15:00,40,-97,1,90,20,50\n",
       "line 3, field time: a time without an offset from UTC"},
      {kHeader + "A,2008-07-01T15:00Z,forty,-97,1,90,20,50\n", "line 2, field latitude: not a number"},
      {kHeader + "A,2008-07-01T15:00Z,40,-97,1,90,20,fifty\n",
       "line 2, field relative_humidity[%]: not a number"},
      {kHeader + "\nA,2008-07-01T15:00Z,40,-97,1,90\n",
       "line 3, field temperature[C]: missing (the row has fewer fields than the header)"},
      {kHeader + "A,2008-07-01T15:00Z,,-97,1,90,20,50\n", "line 2, field latitude: missing"},
  };
  for (const Case& c : cases) {
    Records t;
    const vztest::Stopped s = capture_failure([&] { read_csv(t, c.text, "bad.csv"); });
    EXPECT_TRUE(s.stopped) << c.message;
    EXPECT_EQ(s.status, 1) << c.message;
    EXPECT_EQ(s.message.rfind("the CSV observation file bad.csv, ", 0), 0u) << s.message;
    EXPECT_TRUE(contains(s.message, c.message)) << s.message;
  }
}

}  // namespace

namespace {

const std::string kGhcnhHeader =
    "STATION_ID|Year|Month|Day|Hour|Minute|Latitude|Longitude|temperature|"
    "temperature_Quality_Code|dew_point_temperature|dew_point_temperature_Quality_Code\n";

void read_psv(Records& t, const std::string& text) {
  Input in("obs.psv", text);
  vz::readghcnh(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, {&in.tf});
}

// A value is kept with an empty quality code or one of 0, 1, 4, 5, 9.
TEST_F(TableReaders, GhcnhQualityCodes) {
  struct Case {
    const char* code;
    bool kept;
  } cases[] = {{"", true},  {"0", true},  {"1", true},  {"4", true},  {"5", true},
               {"9", true}, {"2", false}, {"3", false}, {"6", false}, {"7", false},
               {"L", false}};
  std::string text = kGhcnhHeader;
  int hour = 0;
  for (const Case& c : cases)
    text += "USW00012345|2008|7|1|" + std::to_string(hour++) + "|0|40|-97|20.0|" + c.code +
            "|10.0|" + c.code + "\n";
  Records t;
  read_psv(t, text);
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.sites.namsit(1), vz::fixed_text("USW00012345", 15));
  for (int k = 0; k < int(std::size(cases)); ++k) {
    // UTC k is local k - 5: those before local 0 lie before the period.
    if (k < 5) continue;
    const float kelvin = t.stat.tobs(1, k - 5 + 1, 1);
    EXPECT_EQ(kelvin != vz::kMissing, cases[k].kept) << cases[k].code;
    // The humidity needs both; a failed dew point leaves it missing.
    EXPECT_EQ(t.stat.qobs(1, k - 5 + 1, 1) != vz::kMissing, cases[k].kept) << cases[k].code;
  }
  EXPECT_TRUE(contains(t.warned(), "the GHCNh observation file obs.psv has values that failed a "
                                   "quality check, left out: temperature 5, dew point 5\n"))
      << t.warned();
}

TEST_F(TableReaders, GhcnhRefusals) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"Station_ID|Year|Month|Day|Hour|Latitude|Longitude\n", "line 1: no column minute"},
      {kGhcnhHeader + "X|2008|7|1|15|61|40|-97|20||10|\n", "line 2, field Minute: not a minute 0-59"},
      {kGhcnhHeader + "X|2008|2|30|15|0|40|-97|20||10|\n", "line 2, field Day: not a valid date"},
      {kGhcnhHeader + "X|2008|7|1|15|0|40|-97|warm||10|\n",
       "line 2, field temperature: not a number"},
  };
  for (const Case& c : cases) {
    Records t;
    const vztest::Stopped s = capture_failure([&] { read_psv(t, c.text); });
    EXPECT_EQ(s.status, 1) << c.message;
    EXPECT_TRUE(contains(s.message, "the GHCNh observation file obs.psv, ")) << s.message;
    EXPECT_TRUE(contains(s.message, c.message)) << s.message;
  }
}

}  // namespace

// ---- the dew point and the station pressure, for the mixing ratio ----
namespace {

// The dew point and the station pressure stored for the mixing ratio of
// station 1 at hour index h of day 1; both missing without the arrays.
struct Mixing {
  float dew, pressure;
};
Mixing mixing_at(const Records& t, int h) {
  return {t.stat.dobs(1, h, 1), t.stat.pobs(1, h, 1)};
}

// Each its own nearest report, apart from the temperature: UTC 15 is hour 11.
TEST_F(TableReaders, DewPointAndPressureEachFromTheirNearestReport) {
  const std::string text =
      "station,time,latitude,longitude,temperature[C],dew_point[C],station_pressure[hPa]\n"
      "A,2008-07-01T15:00Z,40,-97,20,,\n"         // the temperature alone
      "A,2008-07-01T15:20Z,40,-97,,,1001.5\n"     // 20 after
      "A,2008-07-01T14:40Z,40,-97,,,1002.5\n"     // 20 before, later in the file: a tie, not taken
      "A,2008-07-01T14:50Z,40,-97,,12.5,\n"       // 10 before
      "A,2008-07-01T15:25Z,40,-97,,11.5,1003.5\n"  // further than both
      "A,2008-07-01T16:00Z,40,-97,21,,\n";        // hour 12: neither
  Records t;
  t.stat.mixing_ratio = true;
  read_csv(t, text);
  ASSERT_TRUE(t.stat.has_mixing_ratio());
  EXPECT_EQ(t.stat.tobs(1, 11, 1), 20.0f + 273.15f);
  EXPECT_EQ(mixing_at(t, 11).dew, 12.5f);
  EXPECT_EQ(mixing_at(t, 11).pressure, 1001.5f);
  EXPECT_EQ(mixing_at(t, 12).dew, vz::kMissing);
  EXPECT_EQ(mixing_at(t, 12).pressure, vz::kMissing);
  // The humidity comes from the dew point of the temperature's own report alone.
  EXPECT_EQ(t.stat.qobs(1, 11, 1), vz::kMissing);

  // Without the arrays the same file reads to the same values, and none of these.
  Records plain;
  read_csv(plain, text);
  EXPECT_FALSE(plain.stat.has_mixing_ratio());
  EXPECT_EQ(plain.stat.tobs(1, 11, 1), t.stat.tobs(1, 11, 1));
  EXPECT_EQ(plain.stat.tobs(1, 12, 1), t.stat.tobs(1, 12, 1));
}

// The CSV's units, in C and hPa by float operations.
TEST_F(TableReaders, DewPointAndPressureUnits) {
  struct Case {
    const char* dew_unit;
    const char* dew;
    float dew_c;
    const char* pressure_unit;
    const char* pressure;
    float hpa;
  } cases[] = {
      {"C", "10.5", 10.5f, "hPa", "1001.5", 1001.5f},
      {"F", "50", (50.0f - 32.0f) * 5.0f * 0.11111111f, "mb", "999.0", 999.0f},
      {"K", "283.65", 283.65f - 273.15f, "Pa", "100150", 100150.0f * 0.01f},
      {"C", "NA", vz::kMissing, "inHg", "29.92", 29.92f * 33.863886f},
  };
  for (const Case& c : cases) {
    Records t;
    t.stat.mixing_ratio = true;
    read_csv(t, std::string("station,time,latitude,longitude,dew_point[") + c.dew_unit +
                    "],station_pressure[" + c.pressure_unit + "]\nA,2008-07-01T15:00Z,40,-97," +
                    c.dew + "," + c.pressure + "\n");
    EXPECT_EQ(mixing_at(t, 11).dew, c.dew_c) << c.dew_unit;
    EXPECT_EQ(mixing_at(t, 11).pressure, c.hpa) << c.pressure_unit;
  }
  // 29.92 inHg is the standard atmosphere's 1013.2 hPa.
  EXPECT_NEAR(29.92f * 33.863886f, 1013.21f, 0.01f);
}

// ASOS gives a dew point in F and no station pressure.
TEST_F(TableReaders, AsosDewPoint) {
  Records t;
  t.stat.mixing_ratio = true;
  Input in("asos.csv",
           "station,valid,lon,lat,tmpf,dwpf,relh,drct,sknt,p01i,alti\n"
           "KXYZ,2008-07-01 14:51,-97.0000,40.0000,68.00,M,M,M,M,M,29.92\n"
           "KXYZ,2008-07-01 14:58,-97.0000,40.0000,M,50.00,M,M,M,M,29.92\n");
  vz::readasos(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, {&in.tf});
  EXPECT_EQ(t.stat.tobs(1, 11, 1), vz::temperature_k(68.0f, 2));
  EXPECT_EQ(mixing_at(t, 11).dew, vz::temperature_c(50.0f, 2));
  EXPECT_EQ(mixing_at(t, 11).pressure, vz::kMissing);
}

// GHCNh: a value whose quality code failed is left out, and the next
// nearest report that has one serves.
TEST_F(TableReaders, GhcnhDewPointAndPressureByTheirQualityCodes) {
  Records t;
  t.stat.mixing_ratio = true;
  read_psv(t,
           "Station_ID|Year|Month|Day|Hour|Minute|Latitude|Longitude|temperature|"
           "dew_point_temperature|dew_point_temperature_Quality_Code|station_level_pressure|"
           "station_level_pressure_Quality_Code\n"
           "X|2008|7|1|15|0|40|-97|20.0|10.0|2|1000.0|7\n"
           "X|2008|7|1|15|10|40|-97||11.0|1||\n"
           "X|2008|7|1|15|20|40|-97||||990.5|5\n");
  EXPECT_EQ(t.stat.tobs(1, 11, 1), 20.0f + 273.15f);
  EXPECT_EQ(mixing_at(t, 11).dew, 11.0f);
  EXPECT_EQ(mixing_at(t, 11).pressure, 990.5f);
  EXPECT_TRUE(contains(t.warned(), "left out: dew point 1, station pressure 1\n")) << t.warned();
}

}  // namespace
