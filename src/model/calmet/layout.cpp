/*
 * Brings the headers and record times of two CALMET layouts into one common form. Each layout is a
 * constant table of grid fields plus a function that reads its time words, so the reading code
 * serves both. read_dataset_record must run first, as it picks the layout by which
 * read_grid_record reads its bytes; grid_echo_items then takes those same bytes. Newer-layout
 * times become seconds counted from the start of year 0, and check_label stops the run at a record
 * whose label is not the expected one.
 */
#include "model/calmet/layout.h"

#include <cstring>
#include <string>

#include "core/calendar.h"
#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "model/calmet/records.h"

namespace vz {

namespace {

using T = GridField::Type;
using R = GridRole;

// Dataset version 2.0: the 148-byte grid record.
constexpr GridField kGridV20[] = {
    {T::i32, 0, 4, R::none},        // ibyr
    {T::i32, 4, 4, R::none},        // ibmo
    {T::i32, 8, 4, R::none},        // ibdy
    {T::i32, 12, 4, R::none},       // ibhr
    {T::i32, 16, 4, R::none},       // ibtzm
    {T::i32, 20, 4, R::none},       // irlg
    {T::i32, 24, 4, R::none},       // irtype
    {T::i32, 28, 4, R::nx},
    {T::i32, 32, 4, R::ny},
    {T::i32, 36, 4, R::nz},
    {T::f32, 40, 4, R::dgrid},
    {T::f32, 44, 4, R::xorg},
    {T::f32, 48, 4, R::yorg},
    {T::i32, 52, 4, R::none},       // iwfcod
    {T::i32, 56, 4, R::nssta},
    {T::i32, 60, 4, R::nusta},
    {T::i32, 64, 4, R::npsta},
    {T::i32, 68, 4, R::none},       // nowsta
    {T::i32, 72, 4, R::none},       // nlu
    {T::i32, 76, 4, R::none},       // iwat1
    {T::i32, 80, 4, R::none},       // iwat2
    {T::logical, 84, 4, R::lcalgrd},
    {T::text, 88, 8, R::pmapm},
    {T::text, 96, 8, R::datumm},
    {T::text, 104, 12, R::none},    // datenm
    {T::f32, 116, 4, R::none},      // feastm
    {T::f32, 120, 4, R::none},      // fnorthm
    {T::f32, 124, 4, R::utmhemm},   // echoed as the float its bytes form
    {T::i32, 128, 4, R::iutmznm},
    {T::f32, 132, 4, R::clat},
    {T::f32, 136, 4, R::clon},
    {T::f32, 140, 4, R::tlat1},
    {T::f32, 144, 4, R::tlat2},
};

// Dataset version 2.1: the 176-byte run-control record. From irlg on, every
// field sits 28 bytes later than in 2.0; ibtzm is gone.
constexpr GridField kGridV21[] = {
    {T::i32, 0, 4, R::none},        // ibyr
    {T::i32, 4, 4, R::none},        // ibmo
    {T::i32, 8, 4, R::none},        // ibdy
    {T::i32, 12, 4, R::none},       // ibhr
    {T::i32, 16, 4, R::none},       // ibsec
    {T::i32, 20, 4, R::none},       // ieyr
    {T::i32, 24, 4, R::none},       // iemo
    {T::i32, 28, 4, R::none},       // iedy
    {T::i32, 32, 4, R::none},       // iehr
    {T::i32, 36, 4, R::none},       // iesec
    {T::text, 40, 8, R::axtz},
    {T::i32, 48, 4, R::none},       // irlg
    {T::i32, 52, 4, R::irtype},
    {T::i32, 56, 4, R::nx},
    {T::i32, 60, 4, R::ny},
    {T::i32, 64, 4, R::nz},
    {T::f32, 68, 4, R::dgrid},
    {T::f32, 72, 4, R::xorg},
    {T::f32, 76, 4, R::yorg},
    {T::i32, 80, 4, R::none},       // iwfcod
    {T::i32, 84, 4, R::nssta},
    {T::i32, 88, 4, R::nusta},
    {T::i32, 92, 4, R::npsta},
    {T::i32, 96, 4, R::none},       // nowsta
    {T::i32, 100, 4, R::none},      // nlu
    {T::i32, 104, 4, R::none},      // iwat1
    {T::i32, 108, 4, R::none},      // iwat2
    {T::logical, 112, 4, R::lcalgrd},
    {T::text, 116, 8, R::pmapm},
    {T::text, 124, 8, R::datumm},
    {T::text, 132, 12, R::none},    // datenm
    {T::f32, 144, 4, R::none},      // feastm
    {T::f32, 148, 4, R::none},      // fnorthm
    {T::text, 152, 4, R::utmhemm},  // echoed as the text it is
    {T::i32, 156, 4, R::iutmznm},
    {T::f32, 160, 4, R::clat},
    {T::f32, 164, 4, R::clon},
    {T::f32, 168, 4, R::tlat1},
    {T::f32, 172, 4, R::tlat2},
};

// The single word serves as stamp, begin and end alike, with no check that it is a date.
RecordTime time_v20(const int32_t* words) {
  RecordTime t;
  t.stamp = words[0];
  t.begin = t.end = words[0];
  t.words[0] = words[0];
  return t;
}

// Begin date-hour, begin seconds, end date-hour, end seconds.
RecordTime time_v21(const int32_t* words) {
  RecordTime t;
  for (int i = 0; i < 4; ++i) t.words[i] = words[i];
  // The && stops at a begin time that is no date, leaving the end unread; the stamp is set only
  // when both are dates.
  t.dated = instant_of(words[0], words[1], t.begin) && instant_of(words[2], words[3], t.end);
  if (t.dated) t.stamp = stamp_of(t.end);
  return t;
}

constexpr CalmetLayout kLayoutV20{
    "2.0", false, 148, kGridV20, sizeof(kGridV20) / sizeof(kGridV20[0]), 1, &time_v20,
};
constexpr CalmetLayout kLayoutV21{
    "2.1", true, 176, kGridV21, sizeof(kGridV21) / sizeof(kGridV21[0]), 4, &time_v21,
};

static_assert(148 <= kMaxGridBytes && 176 <= kMaxGridBytes);

// Days from the start of year 0 to the start of year y (y >= 0); leap years
// are those divisible by 4, year 0 among them.
int64_t days_before(int64_t y) { return 365 * y + (y + 3) / 4; }

}  // namespace

const CalmetLayout& calmet_layout_v20() { return kLayoutV20; }

const CalmetLayout& calmet_layout_v21() { return kLayoutV21; }

// Trailing blanks go first, so that a blank-padded "2.1" still matches; any other text, an empty
// one included, gets the 2.0 layout.
const CalmetLayout& calmet_layout_for(std::string_view dataver) {
  while (!dataver.empty() && dataver.back() == ' ') dataver.remove_suffix(1);
  return dataver == "2.1" ? kLayoutV21 : kLayoutV20;
}

// Splits year, day of the year and hour written as one number: 202001512 is year 2020, day 15,
// hour 12. When a check fails it returns false with instant untouched.
bool instant_of(int32_t date_hour, int32_t seconds, int64_t& instant) {
  if (date_hour < 0) return false;
  const int32_t year = date_hour / 100000;
  const int32_t day = (date_hour / 100) % 1000;
  const int32_t hour = date_hour % 100;
  if (year > 9999 || day < 1 || day > days_in_year(year)) return false;
  // An hour of the day and the seconds into it, or the day's end written as
  // hour 24: anything else would be carried into another hour or day unseen.
  if (seconds < 0 || seconds > 3600 || hour > 24 || (hour == 24 && seconds != 0)) return false;
  // Hour 24 gives the same instant as hour 0 of the next day, and 3600 seconds into hour 12 the
  // same as hour 13. The sum needs 64 bits: year 2020 is already past 63 billion seconds.
  instant = ((days_before(year) + day - 1) * 24 + hour) * 3600 + seconds;
  return instant >= 0;
}

// The reverse of instant_of down to the hour; seconds past the hour are dropped.
int32_t stamp_of(int64_t instant) {
  const int64_t hours = instant / 3600;
  const int64_t days = hours / 24;
  // Four years hold 1461 days, which gives the year to start from; the loops end with
  // days_before(year) <= days < days_before(year + 1). For 202001512, days is 737819 and the year
  // 2020.
  int64_t year = days * 4 / 1461;
  while (year > 0 && days_before(year) > days) --year;
  while (days_before(year + 1) <= days) ++year;
  // Days of the year count from 1, hence the + 1: 737819 - 737805 + 1 is day 15.
  return make_stamp(int32_t(year), int32_t(days - days_before(year) + 1), int32_t(hours % 24));
}

std::string header_part(const CalmetFile& f, std::string_view what) {
  std::string s(what);
  s += " (layout of dataset version ";
  s += f.layout().dataver;
  s += ")";
  return s;
}

// The version text is bytes 16 to 31 of the record. A failed read here names the layout that f
// held before this call.
void read_dataset_record(CalmetFile& f) {
  unsigned char rec[kDatasetBytes];
  read_or_fail(f, rec, kDatasetBytes, header_part(f, "the CALMET dataset record"));
  const std::string_view dataver(reinterpret_cast<const char*>(rec) + 16, 16);
  f.set_layout(calmet_layout_for(dataver));
}

// raw must have room for the layout's grid_bytes and keeps the whole record for grid_echo_items. A
// role that the layout's table lacks, such as axtz in 2.0, leaves its member of g as GridRecord
// made it.
GridRecord read_grid_record(CalmetFile& f, unsigned char* raw) {
  const CalmetLayout& l = f.layout();
  read_or_fail(f, raw, l.grid_bytes, header_part(f, "the CALMET grid record"));
  GridRecord g;
  for (std::size_t n = 0; n < l.ngrid_fields; ++n) {
    const GridField& fd = l.grid_fields[n];
    const unsigned char* p = raw + fd.offset;
    switch (fd.role) {
      case R::none: break;
      case R::irtype: g.irtype = le_i32(p); break;
      case R::axtz: std::memcpy(g.axtz.data(), p, 8); break;
      case R::nx: g.nx = le_i32(p); break;
      case R::ny: g.ny = le_i32(p); break;
      case R::nz: g.nz = le_i32(p); break;
      case R::dgrid: g.dgrid = le_f32(p); break;
      case R::xorg: g.xorg = le_f32(p); break;
      case R::yorg: g.yorg = le_f32(p); break;
      case R::nssta: g.nssta = le_i32(p); break;
      case R::nusta: g.nusta = le_i32(p); break;
      case R::npsta: g.npsta = le_i32(p); break;
      // Only the lowest bit counts: 1 and -1 are true, 0 and 2 are false.
      case R::lcalgrd: g.lcalgrd = (le_i32(p) & 1) != 0; break;
      case R::pmapm: std::memcpy(g.pmapm.data(), p, 8); break;
      case R::datumm: std::memcpy(g.datumm.data(), p, 8); break;
      // Copied as four raw bytes, since one layout types this field as a float and the other as
      // text.
      case R::utmhemm: std::memcpy(g.utmhemm.data(), p, 4); break;
      case R::iutmznm: g.iutmznm = le_i32(p); break;
      case R::clat: g.clat = le_f32(p); break;
      case R::clon: g.clon = le_f32(p); break;
      case R::tlat1: g.tlat1 = le_f32(p); break;
      case R::tlat2: g.tlat2 = le_f32(p); break;
    }
  }
  return g;
}

// Takes every field in table order, those of role none too, and converts by type instead of role.
// l must be the layout that raw was read with, or the offsets fall on other fields.
std::vector<Item> grid_echo_items(const CalmetLayout& l, const unsigned char* raw) {
  std::vector<Item> items;
  items.reserve(l.ngrid_fields);
  for (std::size_t n = 0; n < l.ngrid_fields; ++n) {
    const GridField& fd = l.grid_fields[n];
    const unsigned char* p = raw + fd.offset;
    switch (fd.type) {
      case T::i32: items.emplace_back(le_i32(p)); break;
      case T::f32: items.emplace_back(le_f32(p)); break;
      case T::logical: items.push_back(Item::logical((le_i32(p) & 1) != 0)); break;
      case T::text:
        items.emplace_back(std::string_view(reinterpret_cast<const char*>(p), fd.width));
        break;
    }
  }
  return items;
}

namespace {
// Eight label bytes for a message: a byte that is no printable character as "?".
std::string label_text(const char* label) {
  // Taken by count, as nothing here relies on a closing zero. The two comparisons catch bytes
  // above 127 whether char is signed or not.
  std::string s(label, 8);
  for (char& c : s)
    if (c < ' ' || c > '~') c = '?';
  return s;
}
}  // namespace

// got must point at 8 bytes, and a want of another length never matches. The console line gets the
// label's bytes as read, the stop message gets them through label_text.
void check_label(Console& con, const CalmetFile& f, const char* got, std::string_view want) {
  if (want.size() == 8 && std::memcmp(got, want.data(), 8) == 0) return;
  con.write({"CALMET file out of sync.  Read ", std::string_view(got, 8), " expecting ", want});
  stop_plain("the CALMET file " + f.name() + " is out of sync: the record before byte " +
             int_text(f.offset()) + " is labelled \"" + label_text(got) + "\" where \"" +
             std::string(want) + "\" belongs; check that the file is whole and of the layout of "
             "dataset version " + std::string(f.layout().dataver));
}

// Fills all 8 bytes of out, five from name5 and three from the number, with no closing zero; name5
// must hold at least five characters.
void level_label(char out[8], std::string_view name5, int k) {
  std::memcpy(out, name5.data(), 5);
  const std::string digits = fmt_int(k, 3);  // short: no allocation
  std::memcpy(out + 5, digits.data(), 3);
}

}  // namespace vz
