// The MA1 group of ISD records: found after ADD among other groups, its
// values in hPa, missing at 99999 or a failed quality code, and each way it
// can be malformed.
#include "obs/isd_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/missing.h"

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
