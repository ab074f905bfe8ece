#pragma once
// Fixed-layout output fields: integers, fixed-point reals and text, each
// appended to a line in a field of given width; stars when it cannot fit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

// v in a field of w, with at least min_digits digits (zeros in front); a zero
// with min_digits 0 is all blanks.
void put_int(std::string& out, int64_t v, int w, int min_digits = 1);
// v rounded to d decimals, ties away from zero, from the exact value of the
// float; d from 0 to kMaxDecimals (any other count gives stars).
void put_fixed(std::string& out, float v, int w, int d);
// Right-justified in w, or cut to its first w characters.
void put_text(std::string& out, std::string_view s, int w);
// A character value of n characters: cut, or padded with blanks on the right.
void put_value_text(std::string& out, std::string_view s, std::size_t n);
// "mm/dd", each with its leading zero.
void put_month_day(std::string& out, int32_t month, int32_t day);
// put_int and put_fixed into a string of their own.
std::string fmt_int(int64_t v, int w, int min_digits = 1);
std::string fmt_fixed(float v, int w, int d);
// An integer in as many characters as it needs.
std::string int_text(int64_t v);

// Right-justified in w, or w stars when longer.
void put_right(std::string& out, std::string_view s, int w);

// First line of every report: note (up to its last non-blank), blank,
// version progver as F3.1, level proglev (a date, YYYYMMDD) as I9.
std::string report_header(std::string_view note, float progver, int32_t proglev);

// ---- fixed digits: the one rounding and layout of fixed-point numbers -------
// The fixed digits of a number rounded to d decimals are its integer part (at
// least one digit, no other leading zeros) followed by exactly d fraction
// digits, with no sign and no point: 2.675 to 2 decimals is "268", 0.05 is "005".

// The most decimals put_fixed writes: every float's exact expansion has at most
// 149 fraction digits, so more only adds zeros.
inline constexpr int kMaxDecimals = 160;

// Rounds the number 0.D1D2D3... x 10^point, D the given digits, to `decimals`
// fraction digits, ties away from zero, writing its fixed digits to out and
// returning how many. point may be zero or negative (a number below 0.1); when
// it is positive the first digit is not zero. out holds at least
// max(point, 0) + decimals + 2 characters.
std::size_t round_decimal_digits(std::string_view digits, int point, int decimals, char* out);

// Appends fixed digits with d decimals in a field of w: right-justified, a minus
// sign when negative unless the digits are all zero; when the field is one
// short, the leading zero of 0.xx is dropped; otherwise stars.
void put_fixed_digits(std::string& out, bool negative, std::string_view digits, int d, int w);

}  // namespace vz
