#include "core/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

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


namespace {
// Digits of |v| rounded to d decimals, ties away from zero, from the exact
// value of the float: integer part in ip, d fraction digits in fp.
// Returns false when the rounded value is zero.
const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// |v| * 10^d rounded to an integer, ties away from zero, when that is exact
// in a double (d <= 9: a float times 10^d needs at most 53 bits); false otherwise.
bool scaled_round(float v, int d, uint64_t& r) {
  if (d < 0 || d > 9) return false;
  double p = std::fabs(static_cast<double>(v)) * kPow10[d];
  if (!(p < 4503599627370496.0)) return false;  // 2^52
  double fl = std::floor(p);
  r = static_cast<uint64_t>(fl);
  if (p - fl >= 0.5) ++r;
  return true;
}

bool round_fixed(float v, int d, std::string& ip, std::string& fp) {
  double a = std::fabs(static_cast<double>(v));
  ip.clear();
  fp.clear();
  uint64_t r;
  if (scaled_round(v, d, r)) {
    uint64_t scale = static_cast<uint64_t>(kPow10[d]);
    char b[32];
    auto e = std::to_chars(b, b + sizeof b, r / scale).ptr;
    ip.assign(b, e);
    if (d > 0) {
      e = std::to_chars(b, b + sizeof b, r % scale).ptr;
      fp.assign(static_cast<std::size_t>(d) - static_cast<std::size_t>(e - b), '0');
      fp.append(b, e);
    }
    return r != 0;
  }
  // Exact decimal expansion (every float has at most 149 fraction digits).
  static thread_local char buf[512];
  std::snprintf(buf, sizeof buf, "%.160f", a);
  std::string s(buf);
  std::size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, static_cast<std::size_t>(d));
  bool up = s[dot + 1 + static_cast<std::size_t>(d)] >= '5';
  if (up) {
    int k = static_cast<int>(digits.size()) - 1;
    while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') digits[static_cast<std::size_t>(k--)] = '0';
    if (k < 0) digits.insert(digits.begin(), '1');
    else ++digits[static_cast<std::size_t>(k)];
  }
  std::size_t ni = digits.size() - static_cast<std::size_t>(d);
  ip = digits.substr(0, ni);
  std::size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  fp = digits.substr(ni);
  return digits.find_first_not_of('0') != std::string::npos;
}

}  // namespace

void put_int(std::string& out, int64_t v, int w, int min_digits) {
  char b[40];
  uint64_t a = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  char* e = std::to_chars(b, b + sizeof b, a).ptr;
  int nd = static_cast<int>(e - b);
  int m = min_digits < 0 ? 0 : min_digits;
  if (nd == 1 && b[0] == '0' && m == 0) nd = 0;  // a zero with no digits asked is blank
  int len = std::max(nd, m) + (v < 0 ? 1 : 0);
  if (len > w) {
    put_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out.push_back('-');
  out.append(static_cast<std::size_t>(std::max(0, m - nd)), '0');
  out.append(b, static_cast<std::size_t>(nd));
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
  uint64_t r;
  if (scaled_round(v, d, r)) {
    // The common case, without building intermediate strings.
    char digits[24];
    int nd = static_cast<int>(std::to_chars(digits, digits + sizeof digits, r).ptr - digits);
    const bool neg = r != 0 && std::signbit(v);
    const int lead = std::max(0, d + 1 - nd);  // zeros before the digits: 0.05 -> "005"
    const int total = nd + lead;
    int len = (neg ? 1 : 0) + total + 1;
    bool drop_zero = false;
    if (len > w) {
      // The leading zero of 0.xx is the first thing to give up.
      if (!neg && total - d == 1 && (lead > 0 || digits[0] == '0') && len - 1 <= w) {
        drop_zero = true;
        --len;
      } else {
        put_stars(out, w);
        return;
      }
    }
    char buf[48];
    int n = 0;
    if (neg) buf[n++] = '-';
    int k = 0;  // position in the zero-padded digit string
    for (; k < total - d; ++k) {
      char c = k < lead ? '0' : digits[k - lead];
      if (!(drop_zero && k == 0)) buf[n++] = c;
    }
    buf[n++] = '.';
    for (; k < total; ++k) buf[n++] = k < lead ? '0' : digits[k - lead];
    out.append(static_cast<std::size_t>(w - len), ' ');
    out.append(buf, static_cast<std::size_t>(n));
    return;
  }
  std::string ip, fp;
  bool nonzero = round_fixed(v, d, ip, fp);
  bool neg = nonzero && std::signbit(v);
  std::size_t len = (neg ? 1 : 0) + ip.size() + 1 + fp.size();
  if (static_cast<int>(len) > w) {
    // The leading zero of 0.xx is the first thing to give up.
    if (!neg && ip == "0" && static_cast<int>(len) - 1 <= w) {
      ip.clear();
      --len;
    } else {
      put_stars(out, w);
      return;
    }
  }
  out.append(static_cast<std::size_t>(w) - len, ' ');
  if (neg) out.push_back('-');
  out.append(ip);
  out.push_back('.');
  out.append(fp);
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
