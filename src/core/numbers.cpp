#include "core/numbers.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace vz {

bool parse_int(std::string_view t, int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return false;
    v = v * 10 + (t[i] - '0');
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// A real: [sign] digits [. digits] [(E|e|D|d)[sign]digits | sign digits].
// Without a point the last `implied` digits are decimals.
bool parse_real(std::string_view t, int implied, float& out) {
  // The common free-form forms ("-12.5", "3", "1.5e3") read as they stand;
  // a leading plus, D or sign-only exponents and implied decimals take the
  // general path below, which reads to the same float.
  if (implied <= 0 && !t.empty()) {
    std::size_t k = t[0] == '-' ? 1 : 0;
    if (k < t.size() && (is_digit(t[k]) || t[k] == '.')) {
      float v;
      auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
        out = v;
        return true;
      }
    }
  }
  char buf[96];
  std::size_t n = 0, i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::size_t mant_beg = i;
  std::size_t ndig = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      ++ndig;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (ndig == 0) return false;
  std::string_view mant = t.substr(mant_beg, i - mant_beg);
  int32_t expo = 0;
  if (i < t.size()) {
    char c = t[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    std::string_view e = t.substr(i);
    if (!parse_int(e, expo)) return false;
  }
  if (mant.size() + 24 > sizeof buf) return false;
  if (neg) buf[n++] = '-';
  if (point || implied <= 0) {
    std::memcpy(buf + n, mant.data(), mant.size());
    n += mant.size();
  } else {
    // Insert the implied point, with leading zeros when there are too few digits.
    std::size_t nd = mant.size();
    std::size_t d = static_cast<std::size_t>(implied);
    if (nd <= d) {
      buf[n++] = '0';
      buf[n++] = '.';
      for (std::size_t k = nd; k < d; ++k) buf[n++] = '0';
      std::memcpy(buf + n, mant.data(), nd);
      n += nd;
    } else {
      std::memcpy(buf + n, mant.data(), nd - d);
      n += nd - d;
      buf[n++] = '.';
      std::memcpy(buf + n, mant.data() + nd - d, d);
      n += d;
    }
  }
  if (expo != 0) {
    buf[n++] = 'e';
    auto r = std::to_chars(buf + n, buf + sizeof buf, expo);
    n = static_cast<std::size_t>(r.ptr - buf);
  }
  float v = 0.0f;
  auto r = std::from_chars(buf, buf + n, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives an infinity, underflow zero. The decimal exponent of the
    // leading digit tells which, however far out of range the text is.
    int64_t before = 0, lead = -1, k = 0;
    bool seen_point = false;
    for (char c : mant) {
      if (c == '.') {
        seen_point = true;
        continue;
      }
      if (!seen_point) ++before;
      if (lead < 0 && c != '0') lead = k;
      ++k;
    }
    if (!point && implied > 0) before -= implied;
    const bool huge = lead >= 0 && before - lead + int64_t(expo) > 0;
    v = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    if (neg) v = -v;
  }
  // Nothing else can fail: the text was checked above and rebuilt in the
  // form from_chars reads.
  out = v;
  return true;
}

}  // namespace vz
