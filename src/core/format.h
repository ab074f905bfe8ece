#pragma once
// Fixed-layout output fields: integers, fixed-point reals and text, each
// appended to a line in a field of given width; stars when it cannot fit.
#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

void put_int(std::string& out, int64_t v, int w, int min_digits = 1);
void put_fixed(std::string& out, float v, int w, int d);
// Right-justified in w, or cut to its first w characters.
void put_text(std::string& out, std::string_view s, int w);
std::string fmt_int(int64_t v, int w, int min_digits = 1);
std::string fmt_fixed(float v, int w, int d);
// An integer in as many characters as it needs.
std::string int_text(int64_t v);

// Right-justified in w, or w stars when longer.
void put_right(std::string& out, std::string_view s, int w);

// First line of every report: note (up to its last non-blank), blank,
// version F3.1, level I9.
std::string report_header(std::string_view note, float progver, int32_t proglev);

}  // namespace vz
