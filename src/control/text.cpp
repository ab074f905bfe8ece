/*
 * Turns text into numbers and numbers into text for fixed-column and free-form records, and reads
 * lines from files. Numbers from columns and from FreeReader's tokens go through the same
 * parse_int and parse_real. The numeric formatters append to the caller's string and fill a column
 * with asterisks when a value does not fit, and the console lines are built on them. TextFile
 * hands out views into its own buffers, so a line must be used or copied before the next read,
 * rewind or close.
 */
#include "control/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

#include "control/stop.h"

namespace vz {

// ---- character values ----------------------------------------------------

int istrln(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (s[i - 1] != ' ') return static_cast<int>(i);
  return 0;
}

// Compares as if the shorter text were padded with blanks: "ISD" equals "ISD  " but not "ISDLT",
// and an empty text equals a blank one.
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

// Columns count from 1. The result has the full width even when the line ends inside the field or
// before it; the absent columns are blank.
std::string char_field(std::string_view line, int first, int width) {
  std::string r(static_cast<std::size_t>(width), ' ');
  std::size_t b = static_cast<std::size_t>(first - 1);
  if (b < line.size()) {
    std::size_t n = std::min<std::size_t>(width, line.size() - b);
    std::memcpy(r.data(), line.data() + b, n);
  }
  return r;
}

// ---- numbers from text ---------------------------------------------------

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits, within 32 bits.
bool parse_int(std::string_view t, int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return false;
    v = v * 10 + (t[i] - '0');
    // Leaving as soon as the limit is passed keeps v from overflowing 64 bits, however many digits
    // follow. The limit is one above the largest int32_t so that -2147483648 can be read; the
    // check after the sign refuses the positive 2147483648.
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
    // Asking for a digit or a point here keeps from_chars from accepting words such as "inf" and
    // "nan". A text it reads only in part, or finds out of range, falls through to the general
    // path.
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
    // The exponent letter may be absent when a sign takes its place: "1.5-3" reads as 0.0015, and
    // "2D2" as 200. A letter with no digits after it is refused.
    char c = t[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    std::string_view e = t.substr(i);
    if (e.empty() || !parse_int(e, expo)) return false;
    if (e[0] != '+' && e[0] != '-' && !is_digit(e[0])) return false;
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
    // With three implied decimals, "12" becomes 0.012 (one zero is put in) and "12345" becomes
    // 12.345. The mantissa holds digits alone here, since a written point takes the other branch.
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
    // from_chars leaves v unset by range errors, so the result is chosen here. before - lead +
    // expo places the first nonzero digit relative to the point: "0.001e60" has before 1 and lead
    // 3, so 1 - 3 + 60 = 58 and the result is infinity; with e-60 the sum is -62 and the result
    // zero. A mantissa of zeros keeps lead at -1 and gives zero.
    const bool huge = lead >= 0 && before - lead + int64_t(expo) > 0;
    v = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    if (neg) v = -v;
  } else if (r.ec != std::errc() || r.ptr != buf + n) {
    return false;
  }
  out = v;
  return true;
}

// The field's characters with blanks removed.
std::size_t squeeze_field(std::string_view line, int first, int width, char* buf,
                          std::size_t cap) {
  std::size_t n = 0;
  std::size_t b = static_cast<std::size_t>(first - 1);
  std::size_t e = std::min<std::size_t>(b + static_cast<std::size_t>(width), line.size());
  for (std::size_t i = b; i < e; ++i) {
    if (line[i] == ' ') continue;
    // A count above cap tells field_text that the field did not fit. Only nonblank characters
    // count towards it, and blanks inside a number vanish too, so "1 2" reads as 12.
    if (n == cap) return cap + 1;
    buf[n++] = line[i];
  }
  return n;
}

}  // namespace

namespace {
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

// The decimals count applies only to a field written without a point: with 2, "1234" reads as
// 12.34 while "12.5" stays 12.5. When the field is refused, out keeps its former value.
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

// ---- free-form reader ----------------------------------------------------

FreeReader::FreeReader(std::string_view text) : text_(text) {}

FreeReader::FreeReader(std::string_view text, NextLine next_line, void* ctx)
    : text_(text), next_line_(next_line), ctx_(ctx) {}

// Moves on to the next line from the callback, or reports the end when there is no callback or it
// has no more lines. A list of values can thus run over several lines.
bool FreeReader::refill() {
  if (!next_line_) return false;
  std::string_view line;
  if (!next_line_(ctx_, line)) return false;
  text_ = line;
  pos_ = 0;
  started_ = false;
  return true;
}

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A slash ends an unquoted word as well as the whole list, so a path with slashes has to be quoted
// to be read in one piece.
bool ends_word(char c) { return is_blank(c) || c == ',' || c == '/'; }
}  // namespace

// Gives the next item of the list: "3*1.5,,7/" yields 1.5 three times, a null, 7, and then a slash
// on each further call. Tok::end stands for failure in general: no more text, a repeat count that
// is zero or too large, or a string left open.
FreeReader::Tok FreeReader::next(std::string_view& value) {
  if (slashed_) return Tok::slash;
  // Pending repeats are served before any text is looked at or refilled. That order matters
  // because repeat_value_ is only a view, into text_ or quoted_, and both must stay unchanged
  // until the last repeat.
  if (repeat_left_ > 0) {
    --repeat_left_;
    value = repeat_value_;
    quoted_tok_ = repeat_quoted_;
    return repeat_null_ ? Tok::null : Tok::value;
  }
  for (;;) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size()) break;
    if (!refill()) return Tok::end;
  }
  char c = text_[pos_];
  // A value takes its following comma with it, so a comma met at this point has no value ahead of
  // it and counts as a null.
  if (c == ',') {
    ++pos_;
    started_ = true;
    return Tok::null;
  }
  if (c == '/') {
    slashed_ = true;
    return Tok::slash;
  }
  started_ = true;
  // Repeat count r* ahead of a value or of a null.
  std::size_t p = pos_;
  while (p < text_.size() && is_digit(text_[p])) ++p;
  int repeat = 0;
  // p looks ahead while pos_ stays at the first digit, so a plain number without an asterisk is
  // still read whole below.
  if (p > pos_ && p < text_.size() && text_[p] == '*') {
    int32_t r = 0;
    if (!parse_int(text_.substr(pos_, p - pos_), r) || r <= 0) return Tok::end;
    repeat = r;
    pos_ = p + 1;
  }
  Tok kind = Tok::value;
  quoted_tok_ = false;
  if (repeat > 0 && (pos_ >= text_.size() || ends_word(text_[pos_]))) {
    kind = Tok::null;
    value = {};
  } else if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
    char q = text_[pos_++];
    quoted_.clear();
    for (;;) {
      if (pos_ >= text_.size()) return Tok::end;  // an unclosed string does not read
      if (text_[pos_] == q) {
        // A doubled quote inside the string stands for one quote character: 'it''s' gives it's.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == q) {
          quoted_.push_back(q);
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      quoted_.push_back(text_[pos_++]);
    }
    value = quoted_;
    quoted_tok_ = true;
  } else {
    std::size_t b = pos_;
    while (pos_ < text_.size() && !ends_word(text_[pos_])) ++pos_;
    value = text_.substr(b, pos_ - b);
  }
  // The value's own separator: blanks and at most one comma.
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  // Taking one comma here makes "1,2" two values; in "1,,2" the second comma stays behind and
  // reads as a null on the next call.
  if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
  if (repeat > 1) {
    repeat_left_ = repeat - 1;
    repeat_null_ = kind == Tok::null;
    repeat_value_ = value;
    repeat_quoted_ = quoted_tok_;
  }
  return kind;
}

// A null or a slash succeeds without touching v, so whatever the caller put there beforehand acts
// as the default. A quoted number is refused.
bool FreeReader::read(int32_t& v) {
  std::string_view t;
  switch (next(t)) {
    case Tok::value: return !quoted_tok_ && parse_int(t, v);
    case Tok::null:
    case Tok::slash: return true;
    case Tok::end: return false;
  }
  return false;
}

bool FreeReader::read(float& v) {
  std::string_view t;
  switch (next(t)) {
    case Tok::value: {
      float r;
      if (quoted_tok_) return false;
      if (!parse_real(t, 0, r)) return false;
      v = r;
      return true;
    }
    case Tok::null:
    case Tok::slash: return true;
    case Tok::end: return false;
  }
  return false;
}

// Quoted and unquoted words are both accepted, then cut or padded with blanks to len characters; a
// null or a slash leaves v as it was, at its former length.
bool FreeReader::read_text(std::string& v, std::size_t len) {
  std::string_view t;
  switch (next(t)) {
    case Tok::value: v = fixed_text(t, len); return true;
    case Tok::null:
    case Tok::slash: return true;
    case Tok::end: return false;
  }
  return false;
}

// ---- fixed-layout formatters ---------------------------------------------

namespace {

void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w < 0 ? 0 : w), '*'); }

// Text wider than the column becomes w asterisks, so the columns after it keep their place.
void put_right(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    put_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}

// Digits of |v| rounded to d decimals, ties away from zero, from the exact
// value of the float: integer part in ip, d fraction digits in fp.
// Returns false when the rounded value is zero.
const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// |v| * 10^d rounded to an integer, ties away from zero, when that is exact
// in a double (d <= 9: a float times 10^d needs at most 53 bits); false otherwise.
bool scaled_round(float v, int d, uint64_t& r) {
  if (d < 0 || d > 9) return false;
  double p = std::fabs(static_cast<double>(v)) * kPow10[d];
  // Below this limit a double still has room for a half, so the tie test further down is exact.
  // Written as a negated comparison, the test also turns away NaN and infinity.
  if (!(p < 4503599627370496.0)) return false;  // 2^52
  double fl = std::floor(p);
  // 0.125 with two decimals gives p = 12.5, floor 12 and a remainder of 0.5, so r becomes 13, read
  // as 0.13.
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
      // to_chars drops leading zeros, which the fraction needs: r = 1205 with two decimals leaves
      // 5, padded to "05" for 12.05.
      e = std::to_chars(b, b + sizeof b, r % scale).ptr;
      fp.assign(static_cast<std::size_t>(d) - static_cast<std::size_t>(e - b), '0');
      fp.append(b, e);
    }
    return r != 0;
  }
  // Exact decimal expansion (every float has at most 149 fraction digits).
  static thread_local char buf[512];
  // The expansion of any float ends within these 160 decimals, so the digits are exact and the
  // first one cut off is enough to decide the rounding.
  std::snprintf(buf, sizeof buf, "%.160f", a);
  std::string s(buf);
  std::size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, static_cast<std::size_t>(d));
  bool up = s[dot + 1 + static_cast<std::size_t>(d)] >= '5';
  if (up) {
    // Carries through trailing nines: 9.96 to one decimal has the digits "99" and a next digit 6,
    // which turns them into "00" and puts a 1 in front. "100" then splits into 10 and 0, because
    // the last d digits are the fraction.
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
  // The magnitude is taken in unsigned arithmetic because the most negative int64_t has no
  // positive counterpart in its own type.
  uint64_t a = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  char* e = std::to_chars(b, b + sizeof b, a).ptr;
  int nd = static_cast<int>(e - b);
  int m = min_digits < 0 ? 0 : min_digits;
  if (nd == 1 && b[0] == '0' && m == 0) nd = 0;  // a zero with no digits asked is blank
  // The width has to hold the sign and the padding zeros too: -7 with two digits asked needs three
  // columns for "-07", and in two columns gives "**".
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
    // The sign follows the rounded value, not v alone: -0.004 with two decimals has r = 0 and
    // prints as 0.00 without a minus.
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
  // Reached when d lies outside 0 to 9 or the scaled value is 2^52 or more, as for 1e12 with four
  // decimals. NaN and the infinities have returned above.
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

// Short text is set to the right, and long text keeps its first w characters instead of turning
// into asterisks: "ABC" gives "  ABC" in five columns and "AB" in two.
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

std::string fmt_fixed(float v, int w, int d) {
  std::string s;
  put_fixed(s, v, w, d);
  return s;
}

// ---- free-form console lines ---------------------------------------------

namespace {

// Console reals are rounded from the shortest decimal text that reads back as
// the same float (so 0.05 shows as 5.0000000E-02), ties away from zero.
struct Decimal {
  std::string digits;  // significant digits, the first not zero
  int point;           // digits before the decimal point (may be <= 0)
};

// 250 gives the digits "25" with point 3, and 0.05 gives "5" with point -1. The argument must be
// finite and not negative, as its callers see to, since a sign would land among the digits.
Decimal shortest_decimal(float a) {
  char buf[64];
  char* e = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
  std::string_view t(buf, static_cast<std::size_t>(e - buf));
  std::size_t epos = t.find('e');
  Decimal d;
  for (std::size_t i = 0; i < epos; ++i)
    if (t[i] != '.') d.digits.push_back(t[i]);
  int expo = 0;
  // from_chars does not accept a plus sign, so it is stepped over; a minus is read as part of the
  // exponent.
  std::from_chars(t.data() + epos + 1 + (t[epos + 1] == '+' ? 1 : 0), t.data() + t.size(), expo);
  d.point = expo + 1;
  return d;
}

// The value rounded to `decimals` fraction digits, as one digit string.
std::string round_decimal(const Decimal& v, int decimals) {
  int len = static_cast<int>(v.digits.size());
  // A shift of zero or more counts zeros to append, a negative one digits to cut. For 250 (digits
  // "25", point 3) and one decimal it is 3 - 2 + 1 = 2, giving "2500", read as 250.0. For 0.96
  // (digits "96", point 0) it is -1: the 6 is cut and carries the 9 over to "10", read as 1.0.
  int shift = v.point - len + decimals;
  std::string r;
  if (shift >= 0) {
    r = v.digits + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    int cut = len + shift;
    // The first digit lies beyond the one that decides the rounding, so the result is zero: 0.004
    // to one decimal. With cut at 0 the first digit itself decides, and 0.06 rounds up to 0.1.
    if (cut < 0) return std::string(static_cast<std::size_t>(decimals + 1), '0');
    r = cut == 0 ? std::string("0") : v.digits.substr(0, static_cast<std::size_t>(cut));
    if (v.digits[static_cast<std::size_t>(cut)] >= '5') {
      int k = static_cast<int>(r.size()) - 1;
      while (k >= 0 && r[static_cast<std::size_t>(k)] == '9') r[static_cast<std::size_t>(k--)] = '0';
      if (k < 0) r.insert(r.begin(), '1');
      else ++r[static_cast<std::size_t>(k)];
    }
  }
  // Leading zeros guarantee at least one digit ahead of the point, which free_real relies on when
  // it splits the string.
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
  // A carry through eight nines gives nine digits, a 1 and eight zeros; the last zero is dropped
  // and the exponent raised to make up for it.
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

// The text is 15 characters wide in each form, so numbers line up in the log. From 0.1 up to 1e7
// it shows seven digits in 11 columns with four blanks behind, as 12.5 gives "12.50000"; values
// outside that range take the exponent form.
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
    // k is the number of digits granted to the integer part, and the remaining 7 - k go to the
    // fraction. If rounding adds an integer digit, the next pass rounds afresh from the unrounded
    // digits with one decimal fewer; when k passes 7 the exponent form is used.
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
    // Pieces are not split: one that would pass column 79 starts a new line. The size test keeps a
    // piece longer than a whole line from leaving an empty line ahead of itself when only the
    // leading blank has been written.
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
      // Neighbouring texts are joined directly, so a blank wanted between them must be part of one
      // of them; numbers and logicals are set off by a blank.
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

// The note loses its trailing blanks: "Run" with 1.1 and 20100226 gives "Run 1.1 20100226", where
// the second gap comes from the nine-column level.
std::string report_header(std::string_view note, float progver, int32_t proglev) {
  std::string s(note.substr(0, static_cast<std::size_t>(istrln(note))));
  s.push_back(' ');
  put_fixed(s, progver, 3, 1);
  put_int(s, proglev, 9);
  return s;
}

// ---- text files ----------------------------------------------------------

namespace {
constexpr std::size_t kBufSize = 1 << 20;
// Longer lines keep their first part; no reader looks that far.
constexpr std::size_t kMaxLine = 1 << 20;
}  // namespace

TextFile::~TextFile() { close(); }

bool TextFile::open(const std::string& path) {
  close();
  name_ = path;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return false;
  // The buffer comes with the first read: a run may hold many files open
  // (one a day of reports) before it reads any of them.
  beg_ = end_ = 0;
  eof_ = err_ = false;
  lineno_ = 0;
  return true;
}

void TextFile::open_or_fail(const std::string& path) {
  if (!open(path)) fail_io(path, "cannot open input file");
}

void TextFile::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() need not do. The empty
  // buffer also tells next() to allocate again after a reopen.
  std::vector<char>().swap(buf_);
  std::string().swap(carry_);
  beg_ = end_ = 0;
}

// Moves the unread bytes to the front of the buffer and reads more behind them, doubling the
// buffer when it is full. Both steps can move the data, so pointers and views into it are void
// afterwards. False means that nothing was added; err_ tells a read error from the end of the
// file.
bool TextFile::fill() {
  if (eof_ || err_ || !f_) return false;
  if (beg_ > 0) {
    std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
    end_ -= beg_;
    beg_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  end_ += got;
  if (got == 0) {
    if (std::ferror(f_)) err_ = true;
    else eof_ = true;
    return false;
  }
  return true;
}

TextFile::Status TextFile::next(std::string_view& line) {
  if (!f_) return Status::error;
  if (buf_.empty()) buf_.resize(kBufSize);
  // scan marks how far the search for a line feed has got, so that bytes already searched are not
  // gone over again after a refill.
  std::size_t scan = beg_;
  for (;;) {
    const char* b = buf_.data();
    const void* nl = std::memchr(b + scan, '\n', end_ - scan);
    if (nl) {
      std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
      std::size_t len = pos - beg_;
      // Drops the carriage return of a line ended by CR LF, so both kinds of file read alike.
      if (len > 0 && b[pos - 1] == '\r') --len;
      line = std::string_view(b + beg_, std::min(len, kMaxLine));
      beg_ = pos + 1;
      ++lineno_;
      return Status::ok;
    }
    scan = end_;
    if (end_ - beg_ > kMaxLine) {
      // Keep the head of an overlong line and drop what follows up to its end.
      carry_.assign(b + beg_, kMaxLine);
      for (;;) {
        // The buffer is emptied before each refill, so the rest of the line passes through without
        // making it grow; the head is kept apart in carry_. If the file ends before a line feed,
        // the head is still returned as a line.
        beg_ = end_ = 0;
        if (!fill()) break;
        const void* p = std::memchr(buf_.data(), '\n', end_);
        if (p) {
          beg_ = static_cast<std::size_t>(static_cast<const char*>(p) - buf_.data()) + 1;
          break;
        }
      }
      if (err_) return Status::error;
      ++lineno_;
      line = carry_;
      return Status::ok;
    }
    // Kept as a distance from beg_, because fill() may move the unread bytes and so shift the
    // absolute position.
    std::size_t keep = scan - beg_;
    if (!fill()) {
      if (err_) return Status::error;
      // Bytes left without a final line feed still count as a line, while a file that ends in a
      // line feed gives no extra empty one.
      if (end_ > beg_) {
        std::size_t len = end_ - beg_;
        if (buf_[beg_ + len - 1] == '\r') --len;
        line = std::string_view(buf_.data() + beg_, len);
        beg_ = end_;
        ++lineno_;
        return Status::ok;
      }
      return Status::eof;
    }
    scan = beg_ + keep;
  }
}

// For a line that has to be there: both the end of the file and a read error end the run through
// fail_io, with `what` saying what was expected.
std::string_view TextFile::require(std::string_view what) {
  std::string_view line;
  Status s = next(line);
  if (s != Status::ok) {
    std::string op = s == Status::eof ? "unexpected end of file, expected " : "cannot read ";
    op += what;
    fail_io(name_, op);
  }
  return line;
}

void TextFile::rewind() {
  if (!f_) return;
  // Readers go over their file twice: a pipe cannot be read again.
  if (std::fseek(f_, 0L, SEEK_SET) != 0)
    fail_io(name_, "cannot read the file a second time (it must be a regular file)");
  // Seeking clears the end-of-file mark but not an error mark, so clearerr is needed as well. The
  // positions are reset with it; otherwise bytes buffered before the seek would be read first.
  std::clearerr(f_);
  beg_ = end_ = 0;
  eof_ = err_ = false;
  lineno_ = 0;
}

}  // namespace vz
