#pragma once
// Numbers from the text of one field or value: shared by the fixed-column and
// the free-form readers. Each returns false, its target kept, on text that
// does not read.
#include <cstdint>
#include <string_view>

namespace vz {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits, within 32 bits.
bool parse_int(std::string_view text, int32_t& out);

// A real: [sign] digits [. digits] [(E|e|D|d)[sign]digits | sign digits].
// Without a point the last `implied` digits are decimals. Beyond the float
// range reads as an infinity or zero.
bool parse_real(std::string_view text, int implied, float& out);

}  // namespace vz
