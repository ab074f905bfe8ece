#include "core/console.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "core/failure.h"
#include "core/format.h"

namespace vz {

namespace {

// Console reals are rounded from the shortest decimal text that reads back as
// the same float (so 0.05 shows as 5.0000000E-02), ties away from zero.
struct ShortestDecimal {
  char digits[16];  // significant digits, the first not zero (at most 9 for a float)
  std::size_t count;  // how many of them
  int point;          // digits before the decimal point (may be <= 0)
  std::string_view view() const { return std::string_view(digits, count); }
};

ShortestDecimal shortest_decimal(float magnitude) {
  char text[64];
  char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  const std::string_view written(text, static_cast<std::size_t>(end - text));  // d.ddde[+-]xx
  const std::size_t e_at = written.find('e');
  ShortestDecimal decimal;
  decimal.count = 0;
  for (std::size_t i = 0; i < e_at; ++i)
    if (written[i] != '.') decimal.digits[decimal.count++] = written[i];
  int exponent = 0;
  const std::size_t exponent_at = e_at + 1 + (written[e_at + 1] == '+' ? 1 : 0);
  std::from_chars(written.data() + exponent_at, written.data() + written.size(), exponent);
  decimal.point = exponent + 1;
  return decimal;
}

// Eight significant digits, one before the point: d.DDDDDDDE+XX. Outside the
// fixed-point range no float's shortest decimal rounds up to 10 at the eighth
// digit (checked over every float), so the exponent is the decimal's own; and
// it has two digits, as a float's lies between -45 and 38.
std::string real_e_form(float v) {
  const ShortestDecimal decimal = shortest_decimal(std::fabs(v));
  char mantissa[16];
  round_decimal_digits(decimal.view(), 1, 7, mantissa);
  const int exponent = decimal.point - 1;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  std::string text;
  if (std::signbit(v)) text.push_back('-');
  text.push_back(mantissa[0]);
  text.push_back('.');
  text.append(mantissa + 1, 7);
  text.push_back('E');
  text.push_back(exponent < 0 ? '-' : '+');
  text.push_back(static_cast<char>('0' + magnitude / 10));
  text.push_back(static_cast<char>('0' + magnitude % 10));
  return text;
}

}  // namespace

std::string free_real(float v) {
  std::string out;
  if (std::isnan(v) || std::isinf(v)) {
    put_right(out, std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity"), 15);
    return out;
  }
  const float magnitude = std::fabs(v);
  if (magnitude == 0.0f) {
    put_right(out, "0.000000", 11);
    out.append(4, ' ');
    return out;
  }
  if (magnitude >= 0.1f && magnitude < 1.0e7f) {
    // Eight significant digits in all: as many decimals as leave room for the
    // digits before the point once rounded.
    const ShortestDecimal decimal = shortest_decimal(magnitude);
    for (int before_point = decimal.point > 0 ? decimal.point : 0; before_point <= 7; ++before_point) {
      const int decimals = 7 - before_point;
      char digits[24];
      const std::size_t n = round_decimal_digits(decimal.view(), decimal.point, decimals, digits);
      const int integer_digits = static_cast<int>(n) - decimals;
      const int significant = integer_digits == 1 && digits[0] == '0' ? 0 : integer_digits;
      if (significant > before_point) continue;  // rounding carried into a new digit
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

// Items after the first are set apart by a blank, except a text after a text;
// a piece that would pass column 79 starts a new line (never the first piece
// of a line).
template <class Items>
std::string free_form_of(const Items& items) {
  std::string out, line;
  bool first = true;
  bool previous_was_text = false;
  auto add_piece = [&](std::string_view piece) {
    if (line.size() > 1 && line.size() + piece.size() > 79) {
      out += line;
      out.push_back('\n');
      line = " ";
    }
    line.append(piece);
  };
  for (const Item& it : items) {
    const bool is_text = it.kind == Item::Kind::text;
    const std::string text = item_text(it);
    if (first) {
      line = " " + text;
      first = false;
    } else {
      if (!(is_text && previous_was_text)) add_piece(" ");
      add_piece(text);
    }
    previous_was_text = is_text;
  }
  out += line;
  out.push_back('\n');
  return out;
}

}  // namespace

std::string free_form(std::initializer_list<Item> items) { return free_form_of(items); }
std::string free_form(const std::vector<Item>& items) { return free_form_of(items); }

namespace {
void check_written(const std::ostream& os) {
  if (!os) fail_io("standard output", "cannot write the console log");
}
}  // namespace

void Console::write(std::initializer_list<Item> items) {
  const std::string text = free_form(items);
  *os_ << text;
  check_written(*os_);
  if (copy_ != nullptr) *copy_ += text;
}
void Console::write(const std::vector<Item>& items) {
  const std::string text = free_form(items);
  *os_ << text;
  check_written(*os_);
  if (copy_ != nullptr) *copy_ += text;
}
void Console::line(std::string_view s) {
  *os_ << s;
  *os_ << '\n';
  check_written(*os_);
  if (copy_ != nullptr) {
    copy_->append(s);
    copy_->push_back('\n');
  }
}
void Console::flush() {
  os_->flush();
  check_written(*os_);
}

}  // namespace vz
