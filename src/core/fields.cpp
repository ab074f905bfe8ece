#include "core/fields.h"

#include <algorithm>
#include <cstring>

#include "core/numbers.h"

namespace vz {

int istrln(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (s[i - 1] != ' ') return static_cast<int>(i);
  return 0;
}

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.compare(0, b.size(), b) != 0) return false;
  for (std::size_t i = b.size(); i < a.size(); ++i)
    if (a[i] != ' ') return false;
  return true;
}

std::string fixed_text(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string char_field(std::string_view line, int first, int width) {
  std::string r(static_cast<std::size_t>(width), ' ');
  std::size_t b = static_cast<std::size_t>(first - 1);
  if (b < line.size()) {
    std::size_t n = std::min<std::size_t>(width, line.size() - b);
    std::memcpy(r.data(), line.data() + b, n);
  }
  return r;
}

namespace {

// The field's characters with blanks removed.
std::size_t squeeze_field(std::string_view line, int first, int width, char* buf,
                          std::size_t cap) {
  std::size_t n = 0;
  std::size_t b = static_cast<std::size_t>(first - 1);
  std::size_t e = std::min<std::size_t>(b + static_cast<std::size_t>(width), line.size());
  for (std::size_t i = b; i < e; ++i) {
    if (line[i] == ' ') continue;
    if (n == cap) return cap + 1;
    buf[n++] = line[i];
  }
  return n;
}


// A field without its blanks; false when it is longer than the buffer. A
// field of blanks, or of a sign alone, reads as zero.
bool field_text(std::string_view line, int first, int width, char* buf, std::size_t cap,
                std::string_view& t, bool& zero) {
  std::size_t n = squeeze_field(line, first, width, buf, cap);
  if (n > cap) return false;
  t = std::string_view(buf, n);
  zero = t.empty() || t == "+" || t == "-";
  return true;
}
}  // namespace

bool read_int_field(std::string_view line, int first, int width, int32_t& out) {
  char buf[64];
  std::string_view t;
  bool zero;
  if (!field_text(line, first, width, buf, sizeof buf, t, zero)) return false;
  if (zero) {
    out = 0;
    return true;
  }
  return parse_int(t, out);
}

bool read_real_field(std::string_view line, int first, int width, int decimals, float& out) {
  char buf[80];
  std::string_view t;
  bool zero;
  if (!field_text(line, first, width, buf, sizeof buf, t, zero)) return false;
  if (zero) {
    out = 0.0f;
    return true;
  }
  return parse_real(t, decimals, out);
}

}  // namespace vz
