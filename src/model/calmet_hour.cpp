/*
 * Reads one hour's group of records straight into the model arrays, converts the bytes in place
 * and checks labels and time words as it goes. Control follows the file's order: for each level U,
 * V and, with lcalgrd, WFACE; then temperatures by level; then the kTwoD records. The stamp of the
 * latest U record is the reference the others must match. A failed U read counts as the end of the
 * data, while a failure in a later record ends the run.
 */
#include "model/calmet_hour.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/run.h"
#include "core/failure.h"
#include "model/calmet_layout.h"
#include "model/records.h"
#include "stats/store.h"
#include "core/console.h"

namespace vz {

namespace {

// The two-dimensional records after the winds and temperatures, in file order.
struct TwoD {
  const char* label;
  const char* message;
};
constexpr TwoD kTwoD[] = {
    {"IPGT    ", "Times in PGT of CALMET do not agree "},
    {"USTAR   ", "Times in USTAR portion of CALMET do not agree "},
    {"ZI      ", "Times in Mixing Height portion of CALMET do not agree "},
    {"EL      ", "Times in Monin-Obukhov portion of CALMET do not agree "},
    {"WSTAR   ", "Times in Wstar portion of CALMET do not agree "},
    {"RMM     ", "Times in precip. data portion of CALMET do not agree "},
    {"TEMPK   ", "Times in NOOBS T portion of CALMET do not agree "},
    {"RHO     ", "Times in NOOBS RHO portion of CALMET do not agree "},
    {"QSW     ", "Times in NOOBS QSW portion of CALMET do not agree "},
    {"IRH     ", "Times in NOOBS IRH portion of CALMET do not agree "},
    {"IPCODE  ", "Times in IPCODE portion of CALMET do not agree "},
};
// Index of the IRH row in kTwoD, counted from 0. It is the one row whose values are kept, so it
// must move whenever a row is added or removed above it.
constexpr int kIrh = 9;

// Label and time words at the front of every hourly record.
struct Head {
  unsigned char b[8 + 4 * kMaxTimeWords];
  const char* label() const { return reinterpret_cast<const char*>(b); }
};

int32_t head_stamp(const CalmetLayout& l, const Head& h) {
  // Zeroed so that a layout with fewer than kMaxTimeWords words passes no stray values to stamp.
  // The words start at byte 8, right after the label.
  int32_t w[kMaxTimeWords] = {};
  for (int i = 0; i < l.time_words; ++i) w[i] = le_i32(h.b + 8 + 4 * i);
  return l.stamp(w);
}

// The diagnostic is built only on the way out, so a good read allocates nothing.
[[noreturn]] void fail_record(const CalmetFile& f, CalmetFile::Status st, const char* want) {
  std::string what = "the CALMET record ";
  what.append(want, 8);
  fail_read(f, st, what);
}

void ok_or_fail(const CalmetFile& f, CalmetFile::Status st, const char* want) {
  if (st != CalmetFile::Status::ok) fail_record(f, st, want);
}

[[noreturn]] void stamps_disagree(Run& run, const char* message,
                                  std::initializer_list<Item> stamps) {
  run.con.write({message});
  run.con.write(stamps);
  stop_plain();
}

bool sized_for(const Array3<float>& a, int nx, int ny, int nz) {
  return a.size1() == nx && a.size2() == ny && a.size3() == nz;
}

}  // namespace

void readcalmet(Run& run, CalmetFile& f, int32_t& calyr, int32_t& calday, int32_t& calhr,
                bool& lcaleof, bool lcalgrd, int32_t /*npsta*/, int32_t /*nssta*/) {
  const int nx = run.domain.nx, ny = run.domain.ny, nz = run.domain.nz;
  MetFields& m = run.met;
  if (nx <= 0 || ny <= 0 || nz <= 0)
    refuse("CALMET grid with a size of 0 or less in file: " + f.name());
  // The reads below place nx * ny floats from column(1, k) on through a raw pointer, so the arrays
  // must match the grid before the first record is taken.
  if (!sized_for(m.uwind, nx, ny, nz) || !sized_for(m.vwind, nx, ny, nz) ||
      !sized_for(m.tempk, nx, ny, nz) || !sized_for(m.wvap, nx, ny, nz))
    refuse("Model fields not created for the grid of CALMET file: " + f.name());

  const CalmetLayout& l = f.layout();
  const std::size_t nxy = std::size_t(nx) * std::size_t(ny);
  const std::size_t bytes = nxy * 4;
  const std::size_t head = 8 + 4 * std::size_t(l.time_words);
  Head h;
  char want[8];
  int32_t ndathr = 0, ndathr2 = 0, ndathr3 = 0;

  for (int k = 1; k <= nz; ++k) {
    float* u = m.uwind.column(1, k);
    level_label(want, "U-LEV", k);
    // Every status but ok ends the data here, at whichever level it occurs. Levels already read
    // stay overwritten in met, so the caller must test lcaleof before using the hour. The flag is
    // not cleared on success.
    if (f.read({{h.b, head}, {u, bytes}}) != CalmetFile::Status::ok) {
      lcaleof = true;  // end of the data: the partial hour is dropped
      return;
    }
    from_little_endian32(u, nxy);
    check_label(run, h.label(), {want, 8});
    ndathr = head_stamp(l, h);

    float* v = m.vwind.column(1, k);
    // The two labels differ in their first letter alone: "U-LEV  3" becomes "V-LEV  3".
    want[0] = 'V';
    ok_or_fail(f, f.read({{h.b, head}, {v, bytes}}), want);
    from_little_endian32(v, nxy);
    check_label(run, h.label(), {want, 8});
    ndathr2 = head_stamp(l, h);

    if (lcalgrd) {
      level_label(want, "WFACE", k);
      // Takes just the label and time words: the face winds are not stored, but their record must
      // be passed in order and its stamp compared.
      ok_or_fail(f, f.read(h.b, head), want);
      check_label(run, h.label(), {want, 8});
      ndathr3 = head_stamp(l, h);
    }
    // ndathr3 is still 0 when there are no WFACE records, so it takes part only under lcalgrd.
    if (ndathr2 != ndathr || (lcalgrd && ndathr3 != ndathr)) {
      if (lcalgrd)
        stamps_disagree(run, "Times in wind portion of CALMET do not agree ",
                        {ndathr, ndathr2, ndathr3});
      stamps_disagree(run, "Times in wind portion of CALMET do not agree ", {ndathr, ndathr2});
    }
  }

  // Integer division splits YYYYJJJHH: 202403215 gives year 2024, then 2024032 % 1000 = day 32,
  // then hour 15.
  calyr = ndathr / 100000;
  calday = (ndathr / 100) % 1000;
  calhr = ndathr % 100;

  if (lcalgrd) {
    for (int k = 1; k <= nz; ++k) {
      float* t = m.tempk.column(1, k);
      level_label(want, "T-LEV", k);
      ok_or_fail(f, f.read({{h.b, head}, {t, bytes}}), want);
      from_little_endian32(t, nxy);
      check_label(run, h.label(), {want, 8});
      ndathr2 = head_stamp(l, h);
      if (ndathr2 != ndathr)
        stamps_disagree(run, "Times in temperature of CALMET do not agree ",
                        {ndathr, ndathr2, ndathr3});
    }
  } else {
    // No record carries temperatures: the model temperature is missing, not
    // left over from an earlier file.
    std::fill(m.tempk.data(), m.tempk.data() + nxy * std::size_t(nz), kMissing);
  }

  for (int r = 0; r < int(std::size(kTwoD)); ++r) {
    const TwoD& rec = kTwoD[r];
    if (r == kIrh) {
      float* w = m.wvap.column(1, 1);
      ok_or_fail(f, f.read({{h.b, head}, {w, bytes}}), rec.label);
      from_little_endian32(w, nxy);
      // The record holds integers; they become floats where they landed.
      for (std::size_t i = 0; i < nxy; ++i) {
        // The memcpy reads the integer's bits without breaking the aliasing rules, and the result
        // goes back to the same slot, so no second buffer is needed: integer 75 becomes 75.0f.
        // Only level 1 of wvap is filled.
        int32_t iv;
        std::memcpy(&iv, w + i, 4);
        w[i] = float(iv);
      }
    } else {
      ok_or_fail(f, f.read(h.b, head), rec.label);
    }
    check_label(run, h.label(), {rec.label, 8});
    ndathr2 = head_stamp(l, h);
    if (ndathr2 != ndathr) stamps_disagree(run, rec.message, {ndathr, ndathr2});
  }
}

}  // namespace vz
