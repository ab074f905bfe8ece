// The work the observation formats share: the merge rules of the store
// writes, the tally and warning of a file without data, the warning about
// listed stations the input does not name, the kept local time.
#include "obs/ingest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/calendar.h"
#include "core/fields.h"
#include "obs/plausibility.h"
#include "stats/store.h"

namespace {

using vz::MergeRule;
using vz::ObsRecord;
using vz::ObsValues;

// A later record of a station-hour: TARNE's replaces all four values, the
// missing among them; DS472's only those it carries. A record outside the
// store writes nothing.
TEST(Ingest, MergeRules) {
  struct Case {
    MergeRule rule;
    uint8_t carried;
    float u, v, t, q;  // what the store holds after the second record
  };
  const Case cases[] = {
      {MergeRule::replace_all, ObsValues::kT, -999.0f, -999.0f, 280.0f, -999.0f},
      {MergeRule::carried_only, ObsValues::kT, 1.0f, 2.0f, 280.0f, 50.0f},
      {MergeRule::carried_only, ObsValues::kU | ObsValues::kV, -3.0f, -4.0f, 290.0f, 50.0f},
      {MergeRule::carried_only, 0, 1.0f, 2.0f, 290.0f, 50.0f},
  };
  for (const Case& c : cases) {
    vz::StatFields st;
    vz::alloc_stat(st, 2, 24, 3, vz::kMissing);
    ObsRecord first{2, 5, 3, {}};
    first.values = {1.0f, 2.0f, 290.0f, 50.0f, ObsValues::kAll};
    ASSERT_TRUE(vz::store_record(st, first, c.rule));
    ObsRecord later{2, 5, 3, {}};
    later.values.carried = c.carried;
    if (c.carried & ObsValues::kT) later.values.t = 280.0f;
    if (c.carried & ObsValues::kU) later.values.u = -3.0f;
    if (c.carried & ObsValues::kV) later.values.v = -4.0f;
    ASSERT_TRUE(vz::store_record(st, later, c.rule));
    EXPECT_EQ(st.uobs(2, 5, 3), c.u);
    EXPECT_EQ(st.vobs(2, 5, 3), c.v);
    EXPECT_EQ(st.tobs(2, 5, 3), c.t);
    EXPECT_EQ(st.qobs(2, 5, 3), c.q);
    EXPECT_EQ(st.tobs(1, 5, 3), vz::kMissing);  // another site untouched
  }
  vz::StatFields st;
  vz::alloc_stat(st, 2, 24, 3, vz::kMissing);
  for (const ObsRecord& outside : {ObsRecord{3, 1, 1, {}}, ObsRecord{1, 25, 1, {}},
                                   ObsRecord{1, 1, 0, {}}, ObsRecord{0, 1, 1, {}}})
    EXPECT_FALSE(vz::store_record(st, outside, MergeRule::replace_all));
}

// A file without data says why: empty, no records, or none in the period
// with its first record's local stamp; records in the period give nothing.
TEST(Ingest, NoDataWarningNamesWhy) {
  vz::General g;
  g.ibegdat = vz::make_stamp(2008, 183, 0);
  g.ienddat = vz::make_stamp(2008, 184, 23);
  g.itzon = -5;
  struct Row {
    bool empty;
    std::initializer_list<std::pair<int64_t, bool>> records;
    const char* warning;
  };
  const Row rows[] = {
      {true, {}, "the file x is empty"},
      {false, {}, "the file x has no data line"},
      {false,
       {{200818005, false}, {200818105, false}},
       "the file x has no data line inside the period (200818300 to 200818423, local standard "
       "time); its first data line is at local 200818005 with the time zone -5"},
      {false, {{200818005, false}, {200818305, true}}, nullptr},
  };
  for (const Row& r : rows) {
    std::ostringstream err;
    vz::Warnings w(err);
    vz::FileTally tally;
    for (const auto& [stamp, inside] : r.records) tally.count(stamp, inside);
    vz::warn_no_data(w, g, tally, "the file x", r.empty, "data line");
    EXPECT_EQ(err.str(), r.warning ? "VUZAduda: warning: " + std::string(r.warning) + "\n" : "");
    if (r.warning) {
      EXPECT_EQ(w.count(vz::kWarnNoData), 1);
    }
  }
}

// Each listed name the input lacks is warned about once, in list order,
// without its trailing blanks; names it holds are not.
TEST(Ingest, UnseenListedStationsOncePerName) {
  vz::General g;
  vz::SiteFields sites;
  for (const char* n : {"BOS", "JFK", "bos", "JFK", "ORD"}) sites.insite.push_back(vz::fixed_text(n, 15));
  g.ninsite = int(sites.insite.size());
  vz::NameIndex seen;
  seen.add("ORD", 1);
  seen.add("bos", 2);
  std::ostringstream err;
  vz::Warnings w(err);
  vz::warn_unseen_listed(w, g, sites, seen, "has no line in f");
  EXPECT_EQ(err.str(),
            "VUZAduda: warning: the listed station BOS has no line in f\n"
            "VUZAduda: warning: the listed station JFK has no line in f\n");
}

// The kept local time is the one worked out afresh, whatever came before.
TEST(Ingest, LocalClockAsWorkedOutAfresh) {
  vz::LocalClock clock(-5);
  const int times[][4] = {{2008, 7, 2, 3},  {2008, 7, 2, 3}, {2008, 7, 2, 4}, {2008, 1, 1, 2},
                          {2008, 1, 1, 2},  {2009, 1, 1, 2}, {2008, 12, 31, 23}, {2008, 7, 2, 3}};
  for (const auto& t : times) {
    const vz::ObsTime got = clock.at(t[0], t[1], t[2], t[3]);
    const vz::ObsTime want = vz::obs_local_time(t[0], t[1], t[2], t[3], -5);
    EXPECT_EQ(got.stamp, want.stamp) << t[0] << "/" << t[1] << "/" << t[2] << " " << t[3];
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.day, want.day);
  }
}

}  // namespace
