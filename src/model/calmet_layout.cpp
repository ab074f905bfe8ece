/*
 * Turns the raw bytes of CALMET header records into values by walking a table of fields, and
 * builds and checks the labels of the records that follow. The dataset record must be read first,
 * because it fixes the layout that read_grid_record then asks the file for. The same table serves
 * twice: a field's role picks the GridRecord member it fills, and its type picks how it is echoed.
 * The caller's raw buffer links the two passes and must outlive the echo items.
 */
#include "model/calmet_layout.h"

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "model/records.h"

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

int32_t stamp_v20(const int32_t* words) { return words[0]; }

// One time word follows each label, and stamp_v20 returns it unchanged. The 148 bytes end with
// tlat2, at offset 144 and 4 wide; the field count follows the table by itself.
constexpr CalmetLayout kLayoutV20{
    148, kGridV20, sizeof(kGridV20) / sizeof(kGridV20[0]), 1, &stamp_v20,
};

// Callers supply raw buffers of kMaxGridBytes, so a layout with a longer record would be read past
// their end.
static_assert(148 <= kMaxGridBytes);

}  // namespace

const CalmetLayout& calmet_layout_v20() { return kLayoutV20; }

const CalmetLayout& calmet_layout_for(std::string_view /*dataver*/) { return kLayoutV20; }

void read_dataset_record(CalmetFile& f) {
  unsigned char rec[kDatasetBytes];
  read_or_fail(f, rec, kDatasetBytes, "the CALMET dataset record");
  // The version text is the 16 bytes from offset 16, blank padding included and without a
  // terminator, hence the explicit length.
  const std::string_view dataver(reinterpret_cast<const char*>(rec) + 16, 16);
  f.set_layout(calmet_layout_for(dataver));
}

GridRecord read_grid_record(CalmetFile& f, unsigned char* raw) {
  const CalmetLayout& l = f.layout();
  read_or_fail(f, raw, l.grid_bytes, "the CALMET grid record");
  GridRecord g;
  // Fields with no role are passed over here and matter only to the echo. A member that no field
  // of the layout names keeps its default from GridRecord.
  for (std::size_t n = 0; n < l.ngrid_fields; ++n) {
    const GridField& fd = l.grid_fields[n];
    const unsigned char* p = raw + fd.offset;
    switch (fd.role) {
      case R::none: break;
      case R::nx: g.nx = le_i32(p); break;
      case R::ny: g.ny = le_i32(p); break;
      case R::nz: g.nz = le_i32(p); break;
      case R::dgrid: g.dgrid = le_f32(p); break;
      case R::xorg: g.xorg = le_f32(p); break;
      case R::yorg: g.yorg = le_f32(p); break;
      case R::nssta: g.nssta = le_i32(p); break;
      case R::nusta: g.nusta = le_i32(p); break;
      case R::npsta: g.npsta = le_i32(p); break;
      // Only the lowest bit decides, so both 1 and -1 read as true, while 0 and 2 read as false.
      // The echo applies the same test.
      case R::lcalgrd: g.lcalgrd = (le_i32(p) & 1) != 0; break;
      case R::pmapm: std::memcpy(g.pmapm.data(), p, 8); break;
      case R::datumm: std::memcpy(g.datumm.data(), p, 8); break;
      // Copied as characters, although the table types this field f32 for the echo: the same four
      // bytes serve as text here and as a number there.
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
        // A view, not a copy: the item is valid only as long as raw is, and the width bounds it
        // because the record holds no terminator.
        items.emplace_back(std::string_view(reinterpret_cast<const char*>(p), fd.width));
        break;
    }
  }
  return items;
}

void check_label(Console& con, const char* got, std::string_view want) {
  // The length test comes first, so memcmp does not read past a short want; a want of any other
  // length counts as a mismatch. The comparison includes the blanks.
  if (want.size() == 8 && std::memcmp(got, want.data(), 8) == 0) return;
  con.write({"CALMET file out of sync.  Read ", std::string_view(got, 8), " expecting ", want});
  stop_plain();
}

// Fills all 8 bytes and adds no terminator, so out must be used with an explicit length. Level 5
// of "T-LEV" gives "T-LEV  5" and level 12 gives "T-LEV 12"; name5 must hold at least 5
// characters.
void level_label(char out[8], std::string_view name5, int k) {
  std::memcpy(out, name5.data(), 5);
  const std::string digits = fmt_int(k, 3);  // short: no allocation
  std::memcpy(out + 5, digits.data(), 3);
}

}  // namespace vz
