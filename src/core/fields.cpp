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
  std::string value(s.substr(0, n));
  value.resize(n, ' ');
  return value;
}

std::string char_field(std::string_view line, int first, int width) {
  std::string field(static_cast<std::size_t>(width), ' ');
  const std::size_t start = static_cast<std::size_t>(first - 1);
  if (start < line.size()) {
    const std::size_t count = std::min<std::size_t>(width, line.size() - start);
    std::memcpy(field.data(), line.data() + start, count);
  }
  return field;
}

namespace {

// A field read through parse after its blanks are squeezed out, into a buffer
// of kCapacity characters: false when they do not fit. A field of blanks, or
// of a sign alone, reads as zero.
template <std::size_t kCapacity, class T, class Parse>
bool read_field(std::string_view line, int first, int width, T& out, Parse parse) {
  char squeezed[kCapacity];
  std::size_t count = 0;
  const std::size_t start = static_cast<std::size_t>(first - 1);
  const std::size_t stop = std::min<std::size_t>(start + static_cast<std::size_t>(width), line.size());
  for (std::size_t i = start; i < stop; ++i) {
    if (line[i] == ' ') continue;
    if (count == kCapacity) return false;
    squeezed[count++] = line[i];
  }
  const std::string_view text(squeezed, count);
  if (text.empty() || text == "+" || text == "-") {
    out = T(0);
    return true;
  }
  return parse(text, out);
}

}  // namespace

bool read_int_field(std::string_view line, int first, int width, int32_t& out) {
  // The common field, digits with blanks and a leading sign at most, read in
  // one sweep; anything else takes the general way below.
  {
    const std::size_t b = static_cast<std::size_t>(first - 1);
    const std::size_t e = std::min<std::size_t>(b + static_cast<std::size_t>(width), line.size());
    int64_t v = 0;
    int digits = 0;
    bool neg = false, seen = false, plain = true;
    for (std::size_t i = b; i < e && plain; ++i) {
      const char c = line[i];
      if (c == ' ') continue;
      if (!seen && (c == '+' || c == '-')) {
        neg = c == '-';
      } else if (is_digit(c) && digits < 9) {
        v = v * 10 + (c - '0');
        ++digits;
      } else {
        plain = false;
      }
      seen = true;
    }
    if (plain) {
      out = static_cast<int32_t>(neg ? -v : v);  // blanks or a sign alone read as zero
      return true;
    }
  }
  return read_field<64>(line, first, width, out, parse_int);
}

bool digits_and_blanks(std::string_view line, int first, int last) {
  const std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(first - 1), line.size());
  const std::size_t e = std::min<std::size_t>(static_cast<std::size_t>(last), line.size());
  // Without branches, so that the compiler can test many characters at once.
  unsigned other = 0;
  for (std::size_t i = b; i < e; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    other |= unsigned(c != ' ') & unsigned(static_cast<unsigned char>(c - '0') > 9);
  }
  return other == 0;
}

bool read_real_field(std::string_view line, int first, int width, int decimals, float& out) {
  return read_field<80>(line, first, width, out, [decimals](std::string_view text, float& value) {
    return parse_real(text, decimals, value);
  });
}

}  // namespace vz
