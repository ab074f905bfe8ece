/*
 * Checks the bounds on observed values and the warnings about suspect input: values out of range,
 * a time zone that does not fit the station longitudes, sites without model values and listed
 * stations without observations. The warning tests fill small tables by hand, let the code write
 * to a Warnings object over a string stream, and compare the text. Sites, hours and days count
 * from 1, and a value left at kMissing counts as absent.
 */
#include "obs/plausibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/missing.h"
#include "test_support.h"

namespace {

using vz::BoundsTally;
using vz::Observed;
using vztest::lines_of;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Plausibility, BoundsIncludeTheirEdges) {
  struct Row {
    Observed q;
    float inside_low, inside_high, below, above;
  } rows[] = {
      {Observed::speed, 0.0f, 75.0f, -0.01f, 75.01f},
      {Observed::direction, 0.0f, 360.0f, -0.5f, 360.5f},
      {Observed::temperature, 183.0f, 333.0f, 182.9f, 333.1f},
      {Observed::humidity, 0.0f, 105.0f, -0.1f, 105.1f},
  };
  for (const Row& r : rows) {
    const int q = int(r.q);
    EXPECT_FALSE(BoundsTally::outside(r.q, r.inside_low)) << q;
    EXPECT_FALSE(BoundsTally::outside(r.q, r.inside_high)) << q;
    EXPECT_TRUE(BoundsTally::outside(r.q, r.below)) << q;
    EXPECT_TRUE(BoundsTally::outside(r.q, r.above)) << q;
    // NaN compares false with both edges, so a test written as below or above would let it
    // through; it has to count as outside.
    EXPECT_TRUE(BoundsTally::outside(r.q, kNaN)) << q;
  }
}

// Two named sites for the warnings.
vz::SiteFields two_sites() {
  vz::SiteFields s;
  s.namsit.resize(2, std::string(15, ' '));
  // Names are held padded with blanks to 15 characters; the warnings print them without the
  // padding.
  s.namsit(1) = vz::fixed_text("BOS", 15);
  s.namsit(2) = vz::fixed_text("ORD", 15);
  return s;
}

TEST(Plausibility, BoundsTallyCountsPerSiteAndQuantityInTheOrderFound) {
  BoundsTally tally;
  int asked = 0;
  // The place is handed over as a callable, so its text is built only when it is needed, and asked
  // counts those calls. The inner lambda takes text by value because the outer call has returned
  // before the tally runs it.
  auto when = [&asked](const char* text) {
    return [&asked, text] {
      ++asked;
      return std::string(text);
    };
  };
  tally.check(2, Observed::temperature, 338.15f, when("line 1"));
  tally.check(1, Observed::temperature, 300.0f, when("line 2"));  // inside: not counted
  tally.check(1, Observed::humidity, 288.0f, when("line 3"));
  tally.check(2, Observed::temperature, 340.0f, when("line 4"));
  tally.check(2, Observed::humidity, -5.0f, when("line 5"));
  EXPECT_EQ(asked, 3);  // once for each site and quantity

  std::ostringstream err;
  vz::Warnings w(err);
  tally.report(two_sites(), w, "check it");
  EXPECT_EQ(lines_of(err.str()),
            (std::vector<std::string>{
                "VUZAduda: warning: station ORD: 2 temperature values outside 183-333 K (-90 to "
                "+60 C), the first 338.15 K at line 1; check it",
                "VUZAduda: warning: station BOS: 1 relative humidity value outside 0-105 %, the "
                "first 288.0 % at line 3; check it",
                "VUZAduda: warning: station ORD: 1 relative humidity value outside 0-105 %, the "
                "first -5.0 % at line 5; check it"}));
  EXPECT_EQ(w.count(vz::kWarnBounds), 3);
}

TEST(Plausibility, TimeZoneAgainstTheStationsMedianLongitude) {
  // The stations' zone is their median longitude over 15, rounded: -71 / 15 = -4.73 gives -5. A
  // given zone 3 hours away is reported, one 2 hours away is not. In the row with 150 the mean
  // would be 2.3, hence zone 0, five hours from the given -5, and would warn wrongly.
  struct Row {
    std::vector<float> lons;
    int itzon;
    const char* warning;  // nullptr: none
  } rows[] = {
      {{-71.0f}, -5, nullptr},
      {{-71.0f}, 5, "the control file gives the time zone 5, but the stations lie around "
                    "longitude -71.0 (their median), in time zone -5"},
      {{-71.0f}, 0, "gives the time zone 0"},
      {{-71.0f}, -2, "gives the time zone -2"},  // 3 hours apart
      {{-71.0f}, -3, nullptr},                   // 2 hours apart
      // The median, not the mean: one station far away does not count.
      {{-71.0f, -72.0f, 150.0f}, -5, nullptr},
      // An even count takes the middle two: -82.5 / 15 = -5.5 rounds to -6.
      {{-80.0f, -85.0f}, -3, "longitude -82.5 (their median), in time zone -6"},
      {{-80.0f, -85.0f}, -2, "in time zone -6"},
      {{10.0f, 12.0f, 14.0f}, 1, nullptr},
      {{10.0f, 12.0f, 14.0f}, -2, "gives the time zone -2, but the stations lie around "
                                  "longitude 12.0 (their median), in time zone 1"},
      {{}, 9, nullptr},  // no station
  };
  for (const Row& r : rows) {
    vz::General g;
    g.itzon = r.itzon;
    g.nsite = int(r.lons.size());
    vz::SiteFields s;
    s.ylonlist.resize(g.nsite, 0.0f);
    for (int k = 1; k <= g.nsite; ++k) s.ylonlist(k) = r.lons[std::size_t(k - 1)];
    std::ostringstream err;
    vz::Warnings w(err);
    vz::warn_time_zone(g, s, w);
    if (r.warning == nullptr) {
      EXPECT_EQ(err.str(), "") << r.itzon;
    } else {
      // The row's text is only a part of the line, so the number of lines is checked apart from
      // it.
      EXPECT_EQ(lines_of(err.str()).size(), 1u) << err.str();
      EXPECT_NE(err.str().find(r.warning), std::string::npos) << err.str();
      EXPECT_NE(err.str().find("zones west of UTC are negative"), std::string::npos);
    }
  }
}

// Two listed sites, BOS and ORD, near the grid's west edge, over one day with
// every value missing until a test sets it.
struct Store {
  vz::General general;
  vz::SiteFields sites = two_sites();
  vz::StatFields stat;
  // Both sites stand at column 1.2, west of column 1.5 where the model values begin. An ninsite of
  // 2 marks them as listed; a test sets it to 0 for a run without a list.
  Store() {
    general.nsite = 2;
    general.ninsite = 2;
    general.nday = 1;
    vz::alloc_stat(stat, 2, 24, 1, vz::kMissing);
    sites.ri.resize(2, 1.2f);
    sites.rj.resize(2, 7.5f);
  }
};

TEST(Plausibility, SitesWithObservationsButNoModelValue) {
  Store s;
  // BOS: three observed hours (one by its humidity only), no prediction.
  s.stat.tobs(1, 1, 1) = 290.0f;
  s.stat.tobs(1, 2, 1) = 291.0f;
  // A humidity alone makes hour 5 an observed hour, so BOS has three: 1, 2 and 5.
  s.stat.qobs(1, 5, 1) = 50.0f;
  // ORD: observed and predicted at different hours: it has model values.
  s.stat.uobs(2, 3, 1) = 1.0f;
  // One predicted value at one hour is enough to keep ORD out of the warning, though no
  // observation shares that hour.
  s.stat.vprd(2, 20, 1) = 1.0f;
  std::ostringstream err;
  vz::Warnings w(err);
  // With 10 columns and 12 rows the model values end half a cell inside the last ones, at 9.5 and
  // 11.5.
  vz::warn_sites_without_predictions(s.general, s.sites, s.stat, 10, 12, w);
  EXPECT_EQ(err.str(),
            "VUZAduda: warning: station BOS at grid position 1.20, 7.50 has no model value at any "
            "hour of the period: 3 observed hours are left without a prediction (model values "
            "exist from column 1.5 to 9.5 and row 1.5 to 11.5); its observations still enter the "
            "observed means\n");

  // Without observations there is nothing to say.
  Store empty;
  std::ostringstream none;
  vz::Warnings w2(none);
  vz::warn_sites_without_predictions(empty.general, empty.sites, empty.stat, 10, 12, w2);
  EXPECT_EQ(none.str(), "");
}

TEST(Plausibility, ListedSitesWithoutAnyObservedValue) {
  for (bool listed : {true, false}) {
    Store s;
    s.general.ninsite = listed ? 2 : 0;
    s.stat.uobs(1, 4, 1) = 1.0f;  // BOS has a value, ORD none
    std::ostringstream err;
    vz::Warnings w(err);
    vz::warn_listed_without_observations(s.general, s.sites, s.stat, w);
    EXPECT_EQ(err.str(), listed ? "VUZAduda: warning: the listed station ORD has no observed value "
                                  "in the period\n"
                                : "")
        << listed;
  }
  // A fresh Store holds only missing values. Site 3 lies past its two sites and must give false
  // rather than read beyond the array.
  EXPECT_FALSE(vz::has_observation(Store().stat, 1));
  EXPECT_FALSE(vz::has_observation(Store().stat, 3));  // no such site
}

TEST(Plausibility, TextsOfTimesAndNumbers) {
  EXPECT_EQ(vz::utc_text(2008, 7, 2, 1430), "2008/07/02 14:30 UTC");
  EXPECT_EQ(vz::utc_text(2008, 12, 31, 0), "2008/12/31 00:00 UTC");
  // -97.25 is exact in binary, so this is a true tie: it must round away from zero, where rounding
  // to even would give -97.2.
  EXPECT_EQ(vz::number_text(-97.25f, 1), "-97.3");
  EXPECT_EQ(vz::number_text(1.2f, 2), "1.20");
}

}  // namespace
