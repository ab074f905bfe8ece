#pragma once
// The three reports of a run: hourly statistics, daily summary, daily station report.
#include <cstdint>
#include <string_view>

namespace vz {

struct Run;
class TextSink;

// Writes the hourly report, then the daily summary, then the daily station
// report, each opened by the report header line. Reads the run, changes nothing.
void wrtfils(const Run& run, TextSink& hourly, TextSink& daily, TextSink& station,
             std::string_view note, float progver, int32_t proglev);

}  // namespace vz
