#pragma once
// Fixed-column text: character values and the numeric field readers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

// ---- character values ----------------------------------------------------
// Position of the last non-blank character (only code 32 is blank); 0 if none.
int istrln(std::string_view s);
// Equal when equal after padding the shorter with blanks.
bool same_text(std::string_view a, std::string_view b);
// A character value of declared length n: cut or blank-padded on the right.
std::string fixed_text(std::string_view s, std::size_t n);
// Columns first..first+width-1 (1-based) of a line; beyond its end counts as blanks.
std::string char_field(std::string_view line, int first, int width);

// ---- fixed-column numeric readers ------------------------------------------
// Columns first..first+width-1 (1-based) of a line, blanks inside the field
// ignored; a field of blanks or of a sign alone reads as zero. False (out kept)
// on a field that does not read.
bool read_int_field(std::string_view line, int first, int width, int32_t& out);
// Whether columns first..last (those the line has) hold digits and blanks
// alone: each integer field within them then reads as its digits.
bool digits_and_blanks(std::string_view line, int first, int last);
// The value read_int_field gives a field of digits and blanks alone (as
// digits_and_blanks found it; at most 9 digits).
inline int32_t plain_int_field(std::string_view line, int first, int width) {
  const std::size_t b = static_cast<std::size_t>(first - 1);
  const std::size_t e = std::min(b + static_cast<std::size_t>(width), line.size());
  int32_t v = 0;
  for (std::size_t i = b; i < e; ++i)
    if (line[i] != ' ') v = v * 10 + (line[i] - '0');
  return v;
}
// As read_int_field for a real; without a point its last `decimals` digits are
// the fraction.
bool read_real_field(std::string_view line, int first, int width, int decimals, float& out);

}  // namespace vz
