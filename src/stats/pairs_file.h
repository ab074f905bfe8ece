#pragma once
// The optional listing of every observed/predicted pair.
#include <cstdint>
#include <string_view>

#include "core/output_file.h"

namespace vz {

struct Run;

// Header line, column titles, then one record per (day, hour, station) slot
// with all four observations and a model record.
void write_pairs(const Run& run, TextSink& out, std::string_view note, float progver,
                 int32_t proglev);

}  // namespace vz
