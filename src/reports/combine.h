#pragma once
// The statistics of combine: the pairs of earlier runs pooled by label and
// evaluated with the run's own kernels and pool evaluation, over the whole of
// each label's rows, each station, each local month, hour of the day and day.
// With two labels or more, once on the common sample (the station-hours whose
// pair of a variable every label has) and once on each label's own pairs.
#include <optional>
#include <string>
#include <vector>

#include "reports/pairs_input.h"
#include "stats/bootstrap.h"
#include "stats/period_stats.h"
#include "stats/tidy_pool.h"

namespace vz {

// The choices a run's tidy outputs take too, for every label: --calm and
// --bootstrap (app/command_line.h).
struct CombineChoices {
  // Observed speeds (from the stored u and v) below it have no observed
  // direction, in every pool, as a run's --calm gives its pools.
  std::optional<float> calm;
  // Resamples of each label's days (0: none) for the intervals of its
  // period, role and station-period groups, as a run's --bootstrap.
  int resamples = 0;
};

// The statistics of one pool of a label.
struct CombinedGroup {
  // period, period-input, period-independent, station-period, month,
  // hour-of-day, day
  const char* scope;
  std::string station;  // station-period: the station's name; else empty
  std::string start, end;  // local times of the first and last hour (tidy_text)
  int64_t first_hour = 0;  // hour_index of start
  TidyPool stats;
  // station-period: the station's role in the pairs CSV; the role scopes' own
  StationRole role = StationRole::none;
  std::string start_utc, end_utc;  // start and end in UTC without an offset (put_utc_hour)
  // With --bootstrap: the intervals of a period, role or station-period
  // group (every one missing for a station without a pair, as in a run).
  std::optional<PoolIntervals> intervals;
};

// What a Taylor diagram shows of one variable: the standard deviations of the
// observed and the predicted values over the pairs, and their correlation
// (population moments in double; missing without two pairs or a spread).
struct TaylorPoint {
  double sd_obs = 0.0, sd_prd = 0.0, correlation = 0.0;
  int64_t pairs = 0;
  bool valid() const { return pairs >= 2 && sd_obs > 0.0 && sd_prd > 0.0; }
};

// Every group of one label on one sample, in the order of the CSV: period,
// the stations (in the runs' station order), months, hours of the day, days.
struct CombinedLabel {
  std::string label;
  bool common = false;  // on the common sample (else the label's own pairs)
  std::vector<CombinedGroup> groups;
  // For the page only: every hour with rows when the label spans at most
  // kHourlyDaysAtMost days (its time series), and a Taylor point per variable
  // of kTidyVariables (none for the wind direction).
  std::vector<CombinedGroup> hours;
  std::vector<TaylorPoint> taylor;
};

// Beyond this many days the page's time series show the daily means.
inline constexpr int64_t kHourlyDaysAtMost = 62;

// The station-hours of a variable's pairs, as combine pools them: the wind's
// speed and direction come from the four components together.
struct SampleGroup {
  const char* name;
  // Columns of PairsRun::column: paired arrays (stats/store.h order), the mixing ratio's.
  std::vector<std::size_t> arrays;
};
const std::vector<SampleGroup>& sample_groups();

// The common sample of several labels: each run's values with a pair left
// out (its observed and predicted values missing) where another label lacks
// that station-hour's pair of the variable. Stations match by name, hours in
// UTC.
std::vector<PairsRun> common_sample(const std::vector<PairsRun>& runs);

// The groups of one label's rows. With resamples, the label's days are its
// local days from its first row's to its last row's, those without a row
// too: the days of a run whose period begins and ends with an observation.
CombinedLabel evaluate_label(const PairsRun& run, bool common,
                             const CombineChoices& choices = {});

// Every label's groups: one block for one label, the common block and then
// the own block for several. The common sample is made before the calms
// leave the direction statistics: a calm still counts as the wind's pair.
std::vector<CombinedLabel> combine_runs(const std::vector<PairsRun>& runs,
                                        const CombineChoices& choices = {});

// Memory per row that reading and evaluating take, for weigh_pairs (with
// --bootstrap the rows copied out by day and by station too).
PairsRowBytes combine_bytes_per_row(bool several_labels, bool bootstrap = false);

}  // namespace vz
