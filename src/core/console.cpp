#include "core/console.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "core/format.h"

namespace vz {

namespace {

// Console reals are rounded from the shortest decimal text that reads back as
// the same float (so 0.05 shows as 5.0000000E-02), ties away from zero.
struct ShortestDecimal {
  char digits[16];  // significant digits, the first not zero (at most 9 for a float)
  std::size_t count;
  int point;        // digits before the decimal point (may be <= 0)
  std::string_view view() const { return std::string_view(digits, count); }
};

ShortestDecimal shortest_decimal(float a) {
  char buf[64];
  char* e = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
  std::string_view t(buf, static_cast<std::size_t>(e - buf));
  std::size_t epos = t.find('e');
  ShortestDecimal d;
  d.count = 0;
  for (std::size_t i = 0; i < epos; ++i)
    if (t[i] != '.') d.digits[d.count++] = t[i];
  int expo = 0;
  std::from_chars(t.data() + epos + 1 + (t[epos + 1] == '+' ? 1 : 0), t.data() + t.size(), expo);
  d.point = expo + 1;
  return d;
}

// Eight significant digits, one before the point: d.DDDDDDDE+XX. Outside the
// fixed-point range no float's shortest decimal rounds up to 10 at the eighth
// digit (checked over every float), so the exponent is the decimal's own; and
// it has two digits, as a float's lies between -45 and 38.
std::string real_e_form(float v) {
  ShortestDecimal d = shortest_decimal(std::fabs(v));
  char mantissa[16];
  round_decimal_digits(d.view(), 1, 7, mantissa);
  int expo = d.point - 1;
  std::string r;
  if (std::signbit(v)) r.push_back('-');
  r.push_back(mantissa[0]);
  r.push_back('.');
  r.append(mantissa + 1, 7);
  r.push_back('E');
  r.push_back(expo < 0 ? '-' : '+');
  int ae = expo < 0 ? -expo : expo;
  r.push_back(static_cast<char>('0' + ae / 10));
  r.push_back(static_cast<char>('0' + ae % 10));
  return r;
}

}  // namespace

std::string free_real(float v) {
  std::string out;
  if (std::isnan(v) || std::isinf(v)) {
    put_right(out, std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity"), 15);
    return out;
  }
  float a = std::fabs(v);
  if (a == 0.0f) {
    put_right(out, "0.000000", 11);
    out.append(4, ' ');
    return out;
  }
  if (a >= 0.1f && a < 1.0e7f) {
    // Eight significant digits where they fit: the most decimals for which the
    // rounded value keeps its digits before the point within k.
    ShortestDecimal d = shortest_decimal(a);
    for (int k = d.point > 0 ? d.point : 0; k <= 7; ++k) {
      const int decimals = 7 - k;
      char digits[24];
      const std::size_t n = round_decimal_digits(d.view(), d.point, decimals, digits);
      const int int_len = static_cast<int>(n) - decimals;
      const int have = int_len == 1 && digits[0] == '0' ? 0 : int_len;
      if (have > k) continue;  // rounding carried into a new digit
      put_fixed_digits(out, std::signbit(v), std::string_view(digits, n), decimals, 11);
      out.append(4, ' ');
      return out;
    }
  }
  put_right(out, real_e_form(v), 15);
  return out;
}

namespace {

std::string item_text(const Item& it) {
  if (it.kind == Item::Kind::text) return std::string(it.text);
  if (it.kind == Item::Kind::integer) return fmt_int(it.i, 12);
  if (it.kind == Item::Kind::real) return free_real(it.r);
  return it.b ? "T" : "F";  // logical
}

template <class Items>
std::string free_form_of(const Items& items) {
  std::string out, line;
  bool first = true;
  bool prev_text = false;
  auto add_piece = [&](std::string_view piece) {
    if (line.size() > 1 && line.size() + piece.size() > 79) {
      out += line;
      out.push_back('\n');
      line = " ";
    }
    line.append(piece);
  };
  for (const Item& it : items) {
    bool is_text = it.kind == Item::Kind::text;
    std::string t = item_text(it);
    if (first) {
      line = " " + t;
      first = false;
    } else {
      if (!(is_text && prev_text)) add_piece(" ");
      add_piece(t);
    }
    prev_text = is_text;
  }
  out += line;
  out.push_back('\n');
  return out;
}

}  // namespace

std::string free_form(std::initializer_list<Item> items) { return free_form_of(items); }
std::string free_form(const std::vector<Item>& items) { return free_form_of(items); }

void Console::write(std::initializer_list<Item> items) { *os_ << free_form(items); }
void Console::write(const std::vector<Item>& items) { *os_ << free_form(items); }
void Console::line(std::string_view s) {
  *os_ << s;
  *os_ << '\n';
}
void Console::flush() { os_->flush(); }

}  // namespace vz
