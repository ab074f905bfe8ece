#include "core/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/fields.h"

namespace vz {

namespace {

void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w < 0 ? 0 : w), '*'); }

}  // namespace

void put_right(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    put_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}

std::size_t round_decimal_digits(std::string_view digits, int point, int decimals, char* out) {
  const int len = static_cast<int>(digits.size());
  const int keep = point + decimals;  // digits up to the last decimal kept
  std::size_t n = 0;
  if (keep > 0) {
    const int copied = std::min(keep, len);
    std::memcpy(out, digits.data(), static_cast<std::size_t>(copied));
    n = static_cast<std::size_t>(copied);
    if (keep > len) {
      std::memset(out + n, '0', static_cast<std::size_t>(keep - len));
      n = static_cast<std::size_t>(keep);
    }
  }
  // The first dropped digit tells: 5 or more is at least half a unit, and a
  // tie goes away from zero.
  if (keep >= 0 && keep < len && digits[static_cast<std::size_t>(keep)] >= '5') {
    std::size_t k = n;
    while (k > 0 && out[k - 1] == '9') out[--k] = '0';
    if (k > 0) {
      ++out[k - 1];
    } else {
      std::memmove(out + 1, out, n);
      out[0] = '1';
      ++n;
    }
  }
  // At least one digit before the point.
  const std::size_t least = static_cast<std::size_t>(decimals) + 1;
  if (n < least) {
    std::memmove(out + (least - n), out, n);
    std::memset(out, '0', least - n);
    n = least;
  }
  return n;
}

void put_fixed_digits(std::string& out, bool negative, std::string_view digits, int d, int w) {
  const bool minus = negative && digits.find_first_not_of('0') != std::string_view::npos;
  const int integer_digits = static_cast<int>(digits.size()) - d;
  int len = (minus ? 1 : 0) + static_cast<int>(digits.size()) + 1;
  int skip = 0;  // 1 when the leading zero of 0.xx is dropped
  if (len > w) {
    // The leading zero of 0.xx is the first thing to give up.
    if (!minus && integer_digits == 1 && digits[0] == '0' && len - 1 <= w) {
      skip = 1;
      --len;
    } else {
      put_stars(out, w);
      return;
    }
  }
  // The whole field in one step: blanks, then the number over its right end.
  const std::size_t field_start = out.size();
  out.resize(field_start + static_cast<std::size_t>(w), ' ');
  char* at = out.data() + field_start + (w - len);
  if (minus) *at++ = '-';
  std::memcpy(at, digits.data() + skip, static_cast<std::size_t>(integer_digits - skip));
  at += integer_digits - skip;
  *at++ = '.';
  std::memcpy(at, digits.data() + integer_digits, static_cast<std::size_t>(d));
}

namespace {

// Powers of ten that a double holds exactly, for the fast path.
const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Room for the fixed digits of any float (39 integer digits, kMaxDecimals
// decimals, a carry) and for its exact expansion: on the stack, as every
// field needs it.
struct FixedDigitsBuffer {
  char digits[39 + kMaxDecimals + 8];
  char expansion[200];  // "%.149f" of the largest float: 39 + 1 + 149 characters
};

// The fixed digits of |v| rounded to d decimals (0 <= d <= kMaxDecimals), ties
// away from zero, from the exact value of the float.
std::string_view fixed_digits(float v, int d, FixedDigitsBuffer& buffer) {
  const double magnitude = std::fabs(static_cast<double>(v));
  if (d <= 9) {
    // The common case: magnitude * 10^d is exact in a double (a float's 24
    // bits times 5^d fit in 53) and, below 2^52, so is its rounding to an integer.
    const double scaled = magnitude * kPow10[d];
    if (scaled < 4503599627370496.0) {
      const double whole = std::floor(scaled);
      uint64_t rounded = static_cast<uint64_t>(whole);
      if (scaled - whole >= 0.5) ++rounded;
      // Written after room for the zeros that bring it to d + 1 digits.
      char* first = buffer.digits + 10;
      char* last = std::to_chars(first, buffer.digits + sizeof buffer.digits, rounded).ptr;
      while (last - first < d + 1) *--first = '0';
      return std::string_view(first, static_cast<std::size_t>(last - first));
    }
  }
  // The exact decimal expansion: no float has more than 149 fraction digits.
  char* text = buffer.expansion;
  const int dot = std::snprintf(text, sizeof buffer.expansion, "%.149f", magnitude) - 150;
  std::string_view expanded(text + 2, 149);  // below 1: the fraction digits alone
  int point = 0;
  if (text[0] != '0') {
    std::memmove(text + 1, text, static_cast<std::size_t>(dot));  // the integer digits over the dot
    expanded = std::string_view(text + 1, static_cast<std::size_t>(dot) + 149);
    point = dot;
  }
  return std::string_view(buffer.digits, round_decimal_digits(expanded, point, d, buffer.digits));
}

}  // namespace

void put_int(std::string& out, int64_t v, int w, int min_digits) {
  char digits[40];
  const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  const int least = min_digits < 0 ? 0 : min_digits;
  if (count == 1 && digits[0] == '0' && least == 0) count = 0;  // a zero with no digits asked is blank
  const int len = std::max(count, least) + (v < 0 ? 1 : 0);
  if (len > w) {
    put_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out.push_back('-');
  out.append(static_cast<std::size_t>(std::max(0, least - count)), '0');
  out.append(digits, static_cast<std::size_t>(count));
}

void put_fixed(std::string& out, float v, int w, int d) {
  if (std::isnan(v)) {
    put_right(out, "NaN", w);
    return;
  }
  if (std::isinf(v)) {
    put_right(out, v < 0 ? "-Inf" : "Inf", w);
    return;
  }
  if (d < 0 || d > kMaxDecimals) {
    put_stars(out, w);
    return;
  }
  FixedDigitsBuffer buffer;
  put_fixed_digits(out, std::signbit(v), fixed_digits(v, d, buffer), d, w);
}

void put_text(std::string& out, std::string_view s, int w) {
  if (w < 0) w = 0;
  if (static_cast<int>(s.size()) >= w) {
    out.append(s.substr(0, static_cast<std::size_t>(w)));
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s);
  }
}

void put_value_text(std::string& out, std::string_view s, std::size_t n) {
  const std::size_t kept = s.size() < n ? s.size() : n;
  out.append(s.substr(0, kept));
  out.append(n - kept, ' ');
}

void put_month_day(std::string& out, int32_t month, int32_t day) {
  put_int(out, month, 2, 2);
  out.push_back('/');
  put_int(out, day, 2, 2);
}

std::string fmt_int(int64_t v, int w, int min_digits) {
  std::string s;
  put_int(s, v, w, min_digits);
  return s;
}

std::string int_text(int64_t v) {
  std::string s;
  char b[24];
  const uint64_t a = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  char* e = std::to_chars(b, b + sizeof b, a).ptr;
  if (v < 0) s.push_back('-');
  s.append(b, e);
  return s;
}

std::string fmt_fixed(float v, int w, int d) {
  std::string s;
  put_fixed(s, v, w, d);
  return s;
}

std::string report_header(std::string_view note, float progver, int32_t proglev) {
  std::string s(note.substr(0, static_cast<std::size_t>(istrln(note))));
  s.push_back(' ');
  put_fixed(s, progver, 3, 1);
  put_int(s, proglev, 9);
  return s;
}

}  // namespace vz
