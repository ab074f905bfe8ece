#include "core/numbers.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace vz {

bool parse_int(std::string_view text, int32_t& out) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size()) return false;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (!is_digit(text[at])) return false;
    value = value * 10 + (text[at] - '0');
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

namespace {
// Powers of ten that a float holds exactly.
constexpr float kExactTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// [-]digits[.digits] with at most 2^24 as its digits and at most 10
// decimals: the digits and the power of ten are then exact floats, and their
// quotient, rounded once, is the correctly rounded value of the text, as
// from_chars gives it. False for anything else.
bool exact_decimal(std::string_view t, float& out) {
  const char* p = t.data();
  const char* const end = p + t.size();
  const bool neg = p < end && *p == '-';
  if (neg) ++p;
  uint64_t digits = 0;
  int ndigits = 0, decimals = -1;
  for (; p < end; ++p) {
    const char c = *p;
    if (is_digit(c)) {
      digits = digits * 10 + uint64_t(c - '0');
      if (++ndigits > 9) return false;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (ndigits == 0 || digits > (uint64_t(1) << 24) || decimals > 10) return false;
  float v = float(digits);
  if (decimals > 0) v /= kExactTens[decimals];
  out = neg ? -v : v;
  return true;
}
}  // namespace

bool parse_real(std::string_view text, int implied, float& out) {
  if (implied <= 0 && exact_decimal(text, out)) return true;
  // The common free-form forms ("-12.5", "3", "1.5e3") read as they stand;
  // a leading plus, D or sign-only exponents and implied decimals take the
  // general path below, which reads to the same float.
  if (implied <= 0 && !text.empty()) {
    const std::size_t first = text[0] == '-' ? 1 : 0;
    if (first < text.size() && (is_digit(text[first]) || text[first] == '.')) {
      float value;
      auto read = std::from_chars(text.data(), text.data() + text.size(), value);
      if (read.ec == std::errc() && read.ptr == text.data() + text.size()) {
        out = value;
        return true;
      }
    }
  }
  // The general path: check the text, then rebuild it in the form from_chars reads.
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t mantissa_start = at;
  std::size_t digit_count = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (is_digit(text[at])) {
      ++digit_count;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digit_count == 0) return false;
  const std::string_view mantissa = text.substr(mantissa_start, at - mantissa_start);
  int32_t exponent = 0;
  if (at < text.size()) {
    const char c = text[at];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++at;
    else if (c != '+' && c != '-') return false;
    if (!parse_int(text.substr(at), exponent)) return false;
  }
  char rebuilt[96];
  if (mantissa.size() + 24 > sizeof rebuilt) return false;
  std::size_t n = 0;
  if (negative) rebuilt[n++] = '-';
  if (point || implied <= 0) {
    std::memcpy(rebuilt + n, mantissa.data(), mantissa.size());
    n += mantissa.size();
  } else {
    // Insert the implied point, with leading zeros when there are too few digits.
    const std::size_t count = mantissa.size();
    const std::size_t decimals = static_cast<std::size_t>(implied);
    if (count <= decimals) {
      rebuilt[n++] = '0';
      rebuilt[n++] = '.';
      for (std::size_t k = count; k < decimals; ++k) rebuilt[n++] = '0';
      std::memcpy(rebuilt + n, mantissa.data(), count);
      n += count;
    } else {
      std::memcpy(rebuilt + n, mantissa.data(), count - decimals);
      n += count - decimals;
      rebuilt[n++] = '.';
      std::memcpy(rebuilt + n, mantissa.data() + count - decimals, decimals);
      n += decimals;
    }
  }
  if (exponent != 0) {
    rebuilt[n++] = 'e';
    n = static_cast<std::size_t>(std::to_chars(rebuilt + n, rebuilt + sizeof rebuilt, exponent).ptr - rebuilt);
  }
  float value = 0.0f;
  if (std::from_chars(rebuilt, rebuilt + n, value).ec == std::errc::result_out_of_range) {
    // Overflow gives an infinity, underflow zero. The decimal exponent of the
    // leading digit tells which, however far out of range the text is.
    int64_t before_point = 0, leading = -1, k = 0;
    bool seen_point = false;
    for (char c : mantissa) {
      if (c == '.') {
        seen_point = true;
        continue;
      }
      if (!seen_point) ++before_point;
      if (leading < 0 && c != '0') leading = k;
      ++k;
    }
    if (!point && implied > 0) before_point -= implied;
    const bool huge = leading >= 0 && before_point - leading + int64_t(exponent) > 0;
    value = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    if (negative) value = -value;
  }
  // Nothing else can fail: the text was checked above and rebuilt in the
  // form from_chars reads.
  out = value;
  return true;
}

}  // namespace vz
