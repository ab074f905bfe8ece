#pragma once
// A calm threshold for the tidy outputs (--calm SPEED): an observed wind
// below it has no direction worth comparing, so its pair leaves the wind
// direction statistics. The three reports and the control file's pairs file
// keep every pair: only the statistics of the tidy outputs change.
#include "core/settings.h"
#include "stats/period_stats.h"
#include "stats/pool.h"
#include "stats/store.h"

namespace vz {

// An observed speed (m/s, as uv2spdr gives it) that counts as calm below the
// threshold; a missing speed is no calm.
inline bool is_calm(float observed_speed, float calm) {
  return observed_speed != kMissing && observed_speed < calm;
}

// The series the direction of a pool needs without its calms, reused from
// pool to pool.
struct CalmWork {
  std::vector<float> uobs, vobs, obs_dir, prd_dir;
};

// The wind direction statistics of p (its u and v series alone are read)
// with the samples whose observed speed is below calm left out of all of
// them: the vector means, bias, gross error and both counts. Worked out with
// evaluate_pool's kernels in its order, so that with no calm in the pool they
// are evaluate_pool's own.
QuantityStats direction_without_calms(const Pool& p, float calm, CalmWork& work);

// Replaces the wind direction statistics of every pool of the store (hourly,
// daily, station-day) and of the period pools by those without calms. The
// reports must have been written: they keep the calms.
void leave_out_calms(const General& general, StatFields& st, PeriodStats& period, float calm);

}  // namespace vz
