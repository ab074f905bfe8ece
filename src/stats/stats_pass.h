#pragma once
// The statistics pass: the pairs file when requested, then for every day the
// hourly family, the daily family and the daily family of every station.
#include <cstdint>
#include <string_view>

#include "core/output_file.h"

namespace vz {

struct Run;

// `pairs` receives the pairs file when `outvector` is true; the note, version
// and level only make its first line.
void stats(Run& run, bool outvector, TextSink* pairs, std::string_view note, float progver,
           int32_t proglev);

}  // namespace vz
