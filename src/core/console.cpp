#include "core/console.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "core/format.h"

namespace vz {

namespace {

// Console reals are rounded from the shortest decimal text that reads back as
// the same float (so 0.05 shows as 5.0000000E-02), ties away from zero.
struct Decimal {
  std::string digits;  // significant digits, the first not zero
  int point;           // digits before the decimal point (may be <= 0)
};

Decimal shortest_decimal(float a) {
  char buf[64];
  char* e = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
  std::string_view t(buf, static_cast<std::size_t>(e - buf));
  std::size_t epos = t.find('e');
  Decimal d;
  for (std::size_t i = 0; i < epos; ++i)
    if (t[i] != '.') d.digits.push_back(t[i]);
  int expo = 0;
  std::from_chars(t.data() + epos + 1 + (t[epos + 1] == '+' ? 1 : 0), t.data() + t.size(), expo);
  d.point = expo + 1;
  return d;
}

// The value rounded to `decimals` fraction digits, as one digit string.
std::string round_decimal(const Decimal& v, int decimals) {
  int len = static_cast<int>(v.digits.size());
  int shift = v.point - len + decimals;
  std::string r;
  if (shift >= 0) {
    r = v.digits + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    int cut = len + shift;
    if (cut < 0) return std::string(static_cast<std::size_t>(decimals + 1), '0');
    r = cut == 0 ? std::string("0") : v.digits.substr(0, static_cast<std::size_t>(cut));
    if (v.digits[static_cast<std::size_t>(cut)] >= '5') {
      int k = static_cast<int>(r.size()) - 1;
      while (k >= 0 && r[static_cast<std::size_t>(k)] == '9') r[static_cast<std::size_t>(k--)] = '0';
      if (k < 0) r.insert(r.begin(), '1');
      else ++r[static_cast<std::size_t>(k)];
    }
  }
  if (static_cast<int>(r.size()) < decimals + 1)
    r.insert(0, static_cast<std::size_t>(decimals + 1) - r.size(), '0');
  return r;
}

std::string real_e_form(float v) {
  Decimal d = shortest_decimal(std::fabs(v));
  // Eight significant digits: one before the point, seven after.
  Decimal m{d.digits, 1};
  std::string r8 = round_decimal(m, 7);
  int expo = d.point - 1;
  if (r8.size() > 8) {
    r8.resize(8);
    ++expo;
  }
  std::string r;
  if (std::signbit(v)) r.push_back('-');
  r.push_back(r8[0]);
  r.push_back('.');
  r.append(r8, 1, 7);
  r.push_back('E');
  r.push_back(expo < 0 ? '-' : '+');
  int ae = expo < 0 ? -expo : expo;
  if (ae >= 100) r.push_back(static_cast<char>('0' + ae / 100));
  r.push_back(static_cast<char>('0' + (ae / 10) % 10));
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
    Decimal d = shortest_decimal(a);
    for (int k = d.point > 0 ? d.point : 0; k <= 7; ++k) {
      int decimals = 7 - k;
      std::string r = round_decimal(d, decimals);
      std::string ip = r.substr(0, r.size() - static_cast<std::size_t>(decimals));
      int have = ip == "0" ? 0 : static_cast<int>(ip.size());
      if (have > k) continue;  // rounding carried into a new digit
      std::string t;
      if (std::signbit(v)) t.push_back('-');
      t += ip;
      t.push_back('.');
      t.append(r, ip.size(), std::string::npos);
      put_right(out, t, 11);
      out.append(4, ' ');
      return out;
    }
  }
  put_right(out, real_e_form(v), 15);
  return out;
}

namespace {

std::string item_text(const Item& it) {
  switch (it.kind) {
    case Item::Kind::text: return std::string(it.text);
    case Item::Kind::integer: return fmt_int(it.i, 12);
    case Item::Kind::real: return free_real(it.r);
    case Item::Kind::logical: return it.b ? "T" : "F";
  }
  return {};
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
