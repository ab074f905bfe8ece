#pragma once
// The missing value, defined once for every store, series and report.
#include <cstdint>

namespace vz {

// A value that is not there: observed, predicted or a statistic that could not
// be computed.
inline constexpr float kMissing = -999.0f;
// An hour-stamp table slot that no model hour filled.
inline constexpr int32_t kMissingStamp = -999;

}  // namespace vz
