// The MA1 group of ISD records: found after ADD among other groups, its
// values in hPa, missing at 99999 or a failed quality code, and each way it
// can be malformed.
#include "obs/isd_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/format.h"
#include "core/missing.h"
#include "obs_fixture.h"

namespace {

using vz::IsdMa1;
using vz::kMissing;

// A mandatory part of 105 characters (its content is not read here).
const std::string kMandatory(105, '9');

TEST(IsdMa1Group, ReadAmongOtherGroupsOrMissing) {
  struct Row {
    const char* label;
    std::string after;  // what follows the mandatory part
    IsdMa1::Read read;
    float altimeter, station;
    bool station_failed;
  } rows[] = {
      {"no additional data", "", IsdMa1::Read::absent, kMissing, kMissing, false},
      {"additional data without MA1", "ADDGF108991081999999999999999999", IsdMa1::Read::absent,
       kMissing, kMissing, false},
      {"MA1 first", "ADDMA1101591098761", IsdMa1::Read::ok, 1015.9f, 987.6f, false},
      {"MA1 after another group", "ADDGF108991081999999999999999999MA1101325100005",
       IsdMa1::Read::ok, 1013.2f, 1000.0f, false},
      {"missing values", "ADDMA1999999999999", IsdMa1::Read::ok, kMissing, kMissing, false},
      {"station pressure failed its check", "ADDMA1101591098763", IsdMa1::Read::ok, 1015.9f,
       kMissing, true},
      {"altimeter failed its check", "ADDMA1101592098761", IsdMa1::Read::ok, kMissing, 987.6f,
       false},
      {"MA1 in the remarks only", "ADDGF108991081999999999999999999REMMA1 remark",
       IsdMa1::Read::absent, kMissing, kMissing, false},
      {"no ADD", "MA1101591098761", IsdMa1::Read::absent, kMissing, kMissing, false},
  };
  for (const Row& r : rows) {
    const IsdMa1 m = vz::read_isd_ma1(kMandatory + r.after);
    EXPECT_EQ(m.read, r.read) << r.label;
    EXPECT_EQ(m.altimeter_hpa, r.altimeter) << r.label;
    EXPECT_EQ(m.station_hpa, r.station) << r.label;
    EXPECT_EQ(m.station_failed, r.station_failed) << r.label;
  }
}

TEST(IsdMa1Group, MalformedGroupNamesItsField) {
  struct Row {
    const char* group;
    int field;
    const char* why;
  } rows[] = {
      {"MA11015910987", 0, "the group ends before its 12 characters"},
      {"MA11015 1098761", 1, "not a number"},
      {"MA110159 098761", 2, "not a quality code"},
      {"MA11015910-8761", 3, "not a number"},
      {"MA110159REMMA1101591098761", 0, "the group ends before its 12 characters"},
      {"MA110159109876 ", 4, "not a quality code"},
  };
  for (const Row& r : rows) {
    const IsdMa1 m = vz::read_isd_ma1(kMandatory + "ADD" + r.group);
    EXPECT_EQ(m.read, IsdMa1::Read::malformed) << r.group;
    EXPECT_EQ(m.field, r.field) << r.group;
    EXPECT_STREQ(m.why, r.why) << r.group;
  }
}

}  // namespace

// ---- the dew point and the station pressure, for the mixing ratio ----
namespace {

using obstest::Input;
using obstest::Records;
using IsdReaders = obstest::InScratch;

// One ISD report of station 725030-14732 at 40 N 97 W on 1 July 2008:
// temperature and dew point in C x 10 (+9999 missing) with their quality
// codes, then ADD and the MA1 group (station pressure hPa x 10, 99999 missing).
struct IsdReport {
  int hhmm;
  int temperature;
  int dew_point;
  char dew_point_q;
  const char* station_pressure;  // 5 digits
  char pressure_q;
};

std::string isd_record(const IsdReport& r) {
  const auto tenths = [](int v) {
    return (v < 0 ? "-" : "+") + vz::fmt_int(v < 0 ? -v : v, 4, 4);
  };
  std::string l = "0042" "725030" "14732" "20080701" + vz::fmt_int(r.hhmm, 4, 4) + "4" +
                  "+40000" "-097000" "FM-15" "+0250" "KXYZ " "V020" "9999" "9" "9999" "9" +
                  "22000" "1" "9" "N" "016093" "1" "9" "9" + tenths(r.temperature) + "1" +
                  tenths(r.dew_point) + r.dew_point_q + "10132" "1";
  EXPECT_EQ(l.size(), 105u);
  return l + "ADD" "MA1" "10159" "1" + r.station_pressure + r.pressure_q + "\n";
}

// Local time is UTC - 5: UTC 15 is hour index 11 of day 1. The dew point and
// the pressure come each from its nearest report that has one, not the
// temperature's; a failed quality code leaves the value out.
TEST_F(IsdReaders, IsdDewPointAndStationPressure) {
  const IsdReport reports[] = {
      {1450, 200, 9999, '1', "99999", '1'},  // the temperature alone, 10 before
      {1505, 9999, 90, '3', "09880", '3'},   // nearest, both failed
      {1515, 9999, 80, '1', "99999", '1'},   // the dew point, 15 after
      {1520, 9999, 9999, '1', "09876", '1'},  // the station pressure, 20 after
      {1525, 9999, 70, '1', "09850", '1'},   // further than both
  };
  std::string text;
  for (const IsdReport& r : reports) text += isd_record(r);
  Records t;
  t.stat.mixing_ratio = true;
  Input in("isd.txt", text);
  vz::readisd(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, {&in.tf});
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.stat.tobs(1, 11, 1), 20.0f + 273.15f);
  EXPECT_EQ(t.stat.dobs(1, 11, 1), 8.0f);
  EXPECT_EQ(t.stat.pobs(1, 11, 1), 987.6f);
  EXPECT_TRUE(obstest::contains(t.warned(), "left out: dew point 1, station pressure 1\n"))
      << t.warned();
}

// ISD-Lite: the dew point in C x 10; its sea-level pressure is no station pressure.
TEST_F(IsdReaders, IsdLiteDewPointWithoutStationPressure) {
  Records t;
  t.stat.mixing_ratio = true;
  Input list("isd-history.csv", "\"USAF\",\"WBAN\",\"LAT\",\"LON\"\n"
                                "\"725030\",\"14732\",\"+40.000\",\"-097.000\"\n");
  Input in("725030-14732-2008",
           "2008 07 01 15   200   125 10132   270    30\n"
           "2008 07 01 16   210 -9999 10130   270    30\n");
  vz::readisdlite(t.con, t.warnings, t.general, t.domain, t.sites, t.stat, list.tf, {&in.tf});
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.stat.dobs(1, 11, 1), 12.5f);
  EXPECT_EQ(t.stat.dobs(1, 12, 1), vz::kMissing);
  EXPECT_EQ(t.stat.pobs(1, 11, 1), vz::kMissing);
  EXPECT_EQ(t.stat.tobs(1, 12, 1), 21.0f + 273.15f);
}

}  // namespace
