#include "model/calmet/hour.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "model/calmet/header.h"
#include "model/calmet/hour_group.h"
#include "model/calmet/layout.h"
#include "model/domain.h"
#include "model/grid.h"
#include "model/met_fields.h"
#include "model/model_source.h"
#include "model/calmet/records.h"
#include "stats/mixing_ratio.h"

namespace vz {

namespace {

// The diagnostic is built only on the way out, so a good read allocates nothing.
[[noreturn]] void fail_record(const CalmetFile& f, CalmetFile::Status st, const char* want) {
  std::string what = "the CALMET record ";
  what.append(want, 8);
  fail_read(f, st, what);
}

// The message, then the times compared: the older layout's stamps, or the
// newer layout's four time words of each record.
[[noreturn]] void stamps_disagree(Console& con, const CalmetFile& f, const char* message,
                                  std::initializer_list<const RecordTime*> times) {
  const CalmetLayout& l = f.layout();
  con.write({message});
  std::vector<Item> items;
  std::string compared;
  for (const RecordTime* t : times) {
    compared += compared.empty() ? "" : " against";
    for (int i = 0; i < l.time_words; ++i) {
      items.emplace_back(t->words[i]);
      compared += " " + int_text(t->words[i]);
    }
  }
  con.write(items);
  stop_plain("the CALMET file " + f.name() + " is out of sync: the records of one hour before "
             "byte " + int_text(f.offset()) + " give different times (" + compared.substr(1) +
             "); check that the file is whole and of the layout of dataset version " +
             std::string(l.dataver));
}

// Where a refused hour was found: " (record U-LEV  1, times ...) in file: name".
std::string record_place(const CalmetFile& f, const RecordTime& t, const char* label) {
  std::string where = " (record ";
  where.append(label, 8);
  where += ", times";
  for (int32_t w : t.words) where += " " + int_text(w);
  where += ") in file: " + f.name();
  return where;
}

// A newer-layout hour must name real dates and last one hour: the
// observations it is paired with are hourly.
void check_hourly(const CalmetFile& f, const RecordTime& t, const char* label) {
  if (!t.dated)
    refuse("CALMET hour whose times are not dates of years 0-9999 with hours 0-23 (or 24 at 0 "
           "seconds) and 0-3600 seconds" + record_place(f, t, label));
  if (t.end - t.begin != 3600)
    refuse("CALMET step of " + int_text(t.end - t.begin) +
           " seconds, not one hour: only hourly model output can be paired with hourly"
           " observations" + record_place(f, t, label));
}

bool sized_for(const Array3<float>& a, int nx, int ny, int nz) {
  return a.size1() == nx && a.size2() == ny && a.size3() == nz;
}

// The records of one hour's group. Each starts with a label and the layout's
// time words; a field record then holds nx * ny values, read straight into
// one level of a field.
class GroupReader {
 public:
  GroupReader(Console& con, CalmetFile& f, std::size_t cells)
      : con_(con), f_(f), layout_(f.layout()), cells_(cells),
        head_bytes_(8 + 4 * std::size_t(layout_.time_words)) {}

  // Reads the next record, its values (when values is not null) into values.
  // A field record of a level nobody samples (unused) must hold its values
  // all the same; they are passed unread.
  CalmetFile::Status fetch(float* values, bool unused = false) {
    if (values == nullptr && !unused) return f_.read(head_, head_bytes_);
    return f_.read({{head_, head_bytes_}, {values, cells_ * 4}});
  }

  // The record just fetched: its values into host order (and, for a record of
  // integers, into floats where they landed), its label checked; its time.
  RecordTime accept(const char* want, float* values, bool integers) {
    if (values != nullptr) {
      from_little_endian32(values, cells_);
      if (integers) {
        for (std::size_t i = 0; i < cells_; ++i) {
          int32_t iv;
          std::memcpy(&iv, values + i, 4);
          values[i] = float(iv);
        }
      }
    }
    check_label(con_, f_, reinterpret_cast<const char*>(head_), {want, 8});
    int32_t words[kMaxTimeWords] = {};
    for (int i = 0; i < layout_.time_words; ++i) words[i] = le_i32(head_ + 8 + 4 * i);
    return layout_.time(words);
  }

  // A record that must be there: any failed read ends the run.
  RecordTime read(const char* want, float* values, bool integers = false, bool unused = false) {
    const CalmetFile::Status st = fetch(values, unused);
    if (st != CalmetFile::Status::ok) fail_record(f_, st, want);
    return accept(want, values, integers);
  }

  // The next record carries the label (it stays unread).
  bool next_is(const char* label) {
    char got[8];
    return f_.peek(got, 8) == CalmetFile::Status::ok && std::memcmp(got, label, 8) == 0;
  }

 private:
  Console& con_;
  CalmetFile& f_;
  const CalmetLayout& layout_;
  std::size_t cells_;       // values of one level, nx * ny
  std::size_t head_bytes_;  // label and time words
  unsigned char head_[8 + 4 * kMaxTimeWords];
};

}  // namespace

void readcalmet(Console& con, const Domain& domain, MetFields& m, CalmetFile& f, int32_t& calyr,
                int32_t& calday, int32_t& calhr, bool& lcaleof, bool lcalgrd,
                SurfaceFields* surface) {
  const int nx = domain.nx, ny = domain.ny, nz = domain.nz;
  if (nx <= 0 || ny <= 0 || nz <= 0)
    refuse("CALMET grid with a size of 0 or less in file: " + f.name());
  if (!sized_for(m.uwind, nx, ny, nz) || !sized_for(m.vwind, nx, ny, nz) ||
      !sized_for(m.tempk, nx, ny, nz) || !sized_for(m.wvap, nx, ny, nz)) {
    // The fields come with the first hour that fits them (first_hour_holds_grid):
    // a file without an hour needs none.
    unsigned char none = 0;
    if (f.peek(&none, 0) != CalmetFile::Status::ok) {
      lcaleof = true;
      return;
    }
    refuse("Model fields not created for the grid of CALMET file: " + f.name());
  }

  const std::size_t nxy = std::size_t(nx) * std::size_t(ny);
  const CalmetLayout& l = f.layout();
  GroupReader group(con, f, nxy);
  char want[8];
  RecordTime ndathr;   // time of the level's U record; the hour's time after the last level
  RecordTime ndathr2;  // time of the record compared with it
  RecordTime ndathr3;  // time of the level's face-wind record (lcalgrd only)

  for (int k = 1; k <= nz; ++k) {
    const bool fill = m.fills_level(k);
    float* u = fill ? m.uwind.column(1, k) : nullptr;
    level_label(want, kUWindLabel, k);
    if (group.fetch(u, !fill) != CalmetFile::Status::ok) {
      lcaleof = true;  // end of the data: the partial hour is dropped
      return;
    }
    ndathr = group.accept(want, u, false);
    if (l.newer) check_hourly(f, ndathr, want);

    level_label(want, kVWindLabel, k);
    ndathr2 = group.read(want, fill ? m.vwind.column(1, k) : nullptr, false, !fill);

    if (lcalgrd) {
      level_label(want, kFaceWindLabel, k);
      ndathr3 = group.read(want, nullptr);
    }
    if (!ndathr2.same_as(ndathr) || (lcalgrd && !ndathr3.same_as(ndathr))) {
      if (lcalgrd)
        stamps_disagree(con, f, "Times in wind portion of CALMET do not agree ",
                        {&ndathr, &ndathr2, &ndathr3});
      stamps_disagree(con, f, "Times in wind portion of CALMET do not agree ",
                      {&ndathr, &ndathr2});
    }
  }

  calyr = ndathr.stamp / 100000;
  calday = (ndathr.stamp / 100) % 1000;
  calhr = ndathr.stamp % 100;

  if (f.winds_only()) {
    // A winds-only file (newer layout, irtype 0) has no temperature or
    // humidity records: both are missing, not left over from an earlier file.
    std::fill(m.tempk.data(), m.tempk.data() + nxy * std::size_t(nz), kMissing);
    std::fill(m.wvap.data(), m.wvap.data() + nxy, kMissing);
    if (surface != nullptr) {
      surface->tempk.assign(nxy, kMissing);
      surface->rho.assign(nxy, kMissing);
    }
    return;
  }
  if (surface != nullptr) {
    surface->tempk.resize(nxy);
    surface->rho.resize(nxy);
  }

  if (lcalgrd) {
    for (int k = 1; k <= nz; ++k) {
      level_label(want, kTemperatureLabel, k);
      const bool fill = m.fills_level(k);
      ndathr2 = group.read(want, fill ? m.tempk.column(1, k) : nullptr, false, !fill);
      if (!ndathr2.same_as(ndathr))
        stamps_disagree(con, f, "Times in temperature of CALMET do not agree ",
                        {&ndathr, &ndathr2, &ndathr3});
    }
  } else {
    // No record carries temperatures: the model temperature is missing, not
    // left over from an earlier file.
    std::fill(m.tempk.data(), m.tempk.data() + nxy * std::size_t(nz), kMissing);
  }

  for (const SurfaceRecord& rec : kSurfaceRecords) {
    // Newer files differ on whether RMM and IPCODE are written.
    if (l.newer && rec.optional && !group.next_is(rec.label)) continue;
    // The humidity record holds integers; the others are read for their
    // stamps, but for TEMPK and RHO when the surface pressure is asked for.
    float* values = rec.humidity ? m.wvap.column(1, 1) : nullptr;
    if (surface != nullptr && rec.pressure != PressurePart::none)
      values = rec.pressure == PressurePart::temperature ? surface->tempk.data()
                                                         : surface->rho.data();
    ndathr2 = group.read(rec.label, values, rec.humidity);
    if (!ndathr2.same_as(ndathr)) stamps_disagree(con, f, rec.message, {&ndathr, &ndathr2});
  }
}

float surface_pressure_at(const SamplePoint& p, int nx, int ny, const float* tempk,
                          const float* rho) {
  if (p.level != 1) return kMissing;
  const float t = interp(p.ric, p.rjc, nx, ny, tempk);
  const float r = interp(p.ric, p.rjc, nx, ny, rho);
  if (t == kMissing || r == kMissing) return kMissing;
  return float(model_surface_pressure(double(r), double(t)));
}

bool first_hour_holds_grid(Console& con, Domain& domain, CalmetFile& f) {
  bool lcalgrd = false;
  f.rewind();
  readcalhdr(con, domain, f, lcalgrd);
  const int64_t hours_bytes = f.size() - f.offset();  // what the file holds after its header
  int64_t payload = 0;
  const CalmetFile::Status st = f.skip(&payload);
  f.rewind();
  if (st != CalmetFile::Status::ok) return false;
  const int64_t head = 8 + 4 * int64_t(f.layout().time_words);
  const int64_t cells = int64_t(domain.nx) * int64_t(domain.ny);
  const int64_t needed = head + 4 * cells;
  const std::string declared = "CALMET file " + f.name() + " declares a grid of NX, NY, NZ = " +
                               int_text(domain.nx) + ", " + int_text(domain.ny) +
                               ", " + int_text(domain.nz) + ", but ";
  if (payload < needed)
    refuse(declared + "its first hourly record holds " + int_text(payload) +
           " bytes, fewer than the " + int_text(needed) +
           " of a label, a stamp and NX x NY values");
  // Each level's U and V records, with their length words, at the least.
  const int64_t winds = 2 * int64_t(domain.nz) * (needed + 8);
  if (hours_bytes < winds)
    refuse(declared + "it holds " + int_text(hours_bytes) +
           " bytes after its header, fewer than the " + int_text(winds) +
           " of one hour's U and V records");
  return true;
}

}  // namespace vz
