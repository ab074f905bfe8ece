/*
 * Builds CALMET records in memory and writes them as length-framed, little-endian binary.
 * header(), hour() and record() fill the shared buffer rec_ and hand it to emit(), which runs the
 * caller's edit and frames the result; raw() goes straight to put(), past both. header() keeps a
 * copy of its Header, and hour() takes the layout, grid and optional records from that copy, so it
 * comes first. A failed write is remembered until the next open() and reported by close(). The
 * size functions repeat the record arithmetic of header() and hour() and must change with them.
 */
#include "calmet_writer/calmet_writer.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/calendar.h"
#include "core/format.h"

namespace vz::calmet_writer {

namespace {

void append_u32(std::vector<unsigned char>& b, uint32_t w) {
  b.push_back(static_cast<unsigned char>(w));
  b.push_back(static_cast<unsigned char>(w >> 8));
  b.push_back(static_cast<unsigned char>(w >> 16));
  b.push_back(static_cast<unsigned char>(w >> 24));
}
void append_i32(std::vector<unsigned char>& b, int32_t v) { append_u32(b, uint32_t(v)); }
void append_f32(std::vector<unsigned char>& b, float v) {
  uint32_t w;
  std::memcpy(&w, &v, 4);
  append_u32(b, w);
}
void append_text(std::vector<unsigned char>& b, std::string_view s, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? s[i] : ' ');
}
// Arrays of 32-bit values, written in little-endian order whatever the host.
void append_words(std::vector<unsigned char>& b, const void* v, std::size_t n) {
  const std::size_t at = b.size();
  b.resize(at + 4 * n);
  unsigned char* p = b.data() + at;
  // An empty grid can pass a null pointer from an empty vector, and memcpy must not be given one
  // even for zero bytes.
  if (n > 0) std::memcpy(p, v, 4 * n);
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < n; ++i) {
      std::swap(p[4 * i], p[4 * i + 3]);
      std::swap(p[4 * i + 1], p[4 * i + 2]);
    }
  }
}

// A five-character name and a number three columns wide fill the eight-byte label exactly.
std::string level_label(std::string_view name5, int k) {
  std::string s(name5);
  s += vz::fmt_int(k, 3);
  return s;
}

}  // namespace

void set_label(Record& r, std::string_view label) {
  if (r.payload.size() < 8) r.payload.resize(8, ' ');
  for (std::size_t i = 0; i < 8; ++i) r.payload[i] = i < label.size() ? label[i] : ' ';
}

// Offsets count from the start of the payload, label included: in an hourly record the stamp is at
// 8 and value i at 12 + 4 * i in the older layout, 24 + 4 * i in the newer. A payload that is too
// short grows with zero bytes.
void set_i32(Record& r, std::size_t offset, int32_t v) {
  if (r.payload.size() < offset + 4) r.payload.resize(offset + 4, 0);
  const uint32_t w = uint32_t(v);
  for (int i = 0; i < 4; ++i) r.payload[offset + i] = static_cast<unsigned char>(w >> (8 * i));
}

void set_f32(Record& r, std::size_t offset, float v) {
  int32_t w;
  std::memcpy(&w, &v, 4);
  set_i32(r, offset, w);
}

void cut(Record& r, std::size_t bytes) {
  if (r.payload.size() > bytes) r.payload.resize(bytes);
}

Writer::Writer(Options opt) : opt_(std::move(opt)) {}

// The result of close() is lost here, so a caller who needs to know about failed writes calls
// close() itself.
Writer::~Writer() { close(); }

bool Writer::open(const std::string& path) {
  close();
  failed_ = false;
  written_ = 0;
  f_ = std::fopen(path.c_str(), "wb");
  // f_ stays null after a failed open, so later writes set failed_ and close() returns false.
  if (f_ == nullptr) return false;
  // setvbuf has to come before the first write to the stream.
  std::setvbuf(f_, nullptr, _IOFBF, std::size_t(1) << 20);
  return true;
}

bool Writer::close() {
  if (f_ == nullptr) return !failed_;
  // fclose flushes what is still buffered, so a full disk may show up only at this point.
  if (std::fclose(f_) != 0) failed_ = true;
  f_ = nullptr;
  return !failed_;
}

void Writer::put(const void* p, std::size_t n) {
  if (n == 0) return;
  if (f_ == nullptr || std::fwrite(p, 1, n, f_) != n) failed_ = true;
  // Counts the bytes asked for, also when the write failed.
  written_ += int64_t(n);
}

void Writer::raw(const void* bytes, std::size_t n) { put(bytes, n); }

void Writer::emit(Record& r) {
  // The edit runs before the size is taken, so the length words fit the edited payload.
  if (opt_.edit) opt_.edit(r);
  if (r.drop) return;
  const std::size_t total = r.payload.size();
  const std::size_t seg = opt_.segment == 0 ? std::max<std::size_t>(total, 1) : opt_.segment;
  std::size_t at = 0;
  // With 100 bytes and segment 40 this writes 40, 40 and 20 bytes; the first two length words are
  // 0x80000028, the top bit meaning that more follows, and the last is 20. The test at the end
  // lets an empty payload still write one frame of two zero words.
  do {
    const std::size_t n = std::min(seg, total - at);
    const bool more = at + n < total;
    const uint32_t word = uint32_t(n) | (more ? 0x80000000u : 0u);
    unsigned char w[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                          static_cast<unsigned char>(word >> 16),
                          static_cast<unsigned char>(word >> 24)};
    put(w, 4);
    put(r.payload.data() + at, n);
    put(w, 4);
    at += n;
  } while (at < total);
}

void Writer::record(std::string_view name, const void* payload, std::size_t n) {
  rec_.name.assign(name);
  rec_.drop = false;
  rec_.payload.assign(static_cast<const unsigned char*>(payload),
                      static_cast<const unsigned char*>(payload) + n);
  emit(rec_);
}

void Writer::labelled(std::string_view label, const int32_t* words, const void* data,
                      std::size_t n) {
  rec_.name.assign(label);
  // Edits see the padded name, so "ZI" arrives with six blanks after it, while DATASET, NCOM,
  // COMMENT, GRID and ZFACE arrive without padding.
  if (rec_.name.size() < 8) rec_.name.resize(8, ' ');
  rec_.drop = false;
  rec_.payload.clear();
  append_text(rec_.payload, label, 8);
  for (int i = 0, nw = h_.newer_layout() ? 4 : 1; i < nw; ++i) append_i32(rec_.payload, words[i]);
  append_words(rec_.payload, data, n);
  emit(rec_);
}

void Writer::labelled_header(std::string_view label, const void* data, std::size_t n) {
  static constexpr int32_t kNoTimes[4] = {0, 0, 0, 0};
  labelled(label, kNoTimes, data, n);
}

void Writer::header(const Header& h) {
  // Must come before the labelled records, because labelled() reads the layout from h_.
  h_ = h;
  auto& b = rec_.payload;
  auto start = [&](const char* name) {
    rec_.name = name;
    // rec_ is reused, so a drop set by an edit on the last record has to be cleared.
    rec_.drop = false;
    b.clear();
  };

  start("DATASET");
  append_text(b, h.dataset, 16);
  append_text(b, h.dataver, 16);
  append_text(b, h.datamod, 64);
  emit(rec_);

  start("NCOM");
  append_i32(b, int32_t(h.comments.size()));
  emit(rec_);

  for (const std::string& c : h.comments) {
    start("COMMENT");
    append_text(b, c, h.comment_bytes);
    emit(rec_);
  }

  const bool newer = h.newer_layout();
  start("GRID");
  // The two branches give 68 and 40 bytes; the common fields after them add 108, for 176 and 148
  // in all.
  if (newer) {
    for (int32_t v : {h.ibyr, h.ibmo, h.ibdy, h.ibhr, h.ibsec, h.ieyr, h.iemo, h.iedy, h.iehr,
                      h.iesec})
      append_i32(b, v);
    append_text(b, h.axtz, 8);
    for (int32_t v : {h.irlg, h.irtype, h.nx, h.ny, h.nz}) append_i32(b, v);
  } else {
    for (int32_t v : {h.ibyr, h.ibmo, h.ibdy, h.ibhr, h.ibtzm, h.irlg, h.irtype, h.nx, h.ny, h.nz})
      append_i32(b, v);
  }
  append_f32(b, h.dgrid);
  append_f32(b, h.xorgr);
  append_f32(b, h.yorgr);
  for (int32_t v : {h.iwfcod, h.nssta, h.nusta, h.npsta, h.nowsta, h.nlu, h.iwat1, h.iwat2,
                    h.lcalgrd})
    append_i32(b, v);
  append_text(b, h.pmapm, 8);
  append_text(b, h.datumm, 8);
  append_text(b, h.datenm, 12);
  append_f32(b, h.feastm);
  append_f32(b, h.fnorthm);
  // utmhem has no terminating zero, so its length is given.
  append_text(b, std::string_view(h.utmhem.data(), 4), 4);
  append_i32(b, h.iutmznm);
  append_f32(b, h.clat);
  append_f32(b, h.clon);
  append_f32(b, h.tlat1);
  append_f32(b, h.tlat2);
  emit(rec_);

  start("ZFACE");
  if (newer) {
    append_text(b, "ZFACE", 8);
    for (int i = 0; i < 4; ++i) append_i32(b, 0);
  }
  const std::size_t nfaces = h.nz < 0 ? 0 : std::size_t(h.nz) + 1;
  // Missing heights are filled by index: zface {0, 10} with nz = 3 gives 0, 10, 40, 60.
  for (std::size_t k = 0; k < nfaces; ++k)
    append_f32(b, k < h.zface.size() ? h.zface[k] : 20.0f * float(k));
  emit(rec_);

  const std::size_t nxy = h.nx > 0 && h.ny > 0 ? std::size_t(h.nx) * std::size_t(h.ny) : 0;
  const std::size_t most = std::max<std::size_t>(
      {nxy, std::size_t(std::max(h.nssta, 0)), std::size_t(std::max(h.nusta, 0)),
       std::size_t(std::max(h.npsta, 0))});
  // One zero buffer serves every placeholder array, so it must hold the longest one. It is sized
  // before z is taken, since assign may move the storage.
  if (zeros_.size() < 4 * most) zeros_.assign(4 * most, 0);
  const void* z = zeros_.data();
  if (h.nssta > 0) {
    for (const auto& [label, given] : {std::pair{"XSSTA", &h.xssta}, std::pair{"YSSTA", &h.yssta}}) {
      std::vector<float> positions(std::size_t(h.nssta), 0.0f);
      std::copy_n(given->begin(), std::min(given->size(), positions.size()), positions.begin());
      labelled_header(label, positions.data(), positions.size());
    }
  }
  if (h.nusta > 0) {
    labelled_header("XUSTA", z, std::size_t(h.nusta));
    labelled_header("YUSTA", z, std::size_t(h.nusta));
  }
  if (h.npsta > 0) {
    labelled_header("XPSTA", z, std::size_t(h.npsta));
    labelled_header("YPSTA", z, std::size_t(h.npsta));
  }
  labelled_header("Z0", z, nxy);
  labelled_header("ILANDU", z, nxy);
  labelled_header("ELEV", z, nxy);
  labelled_header("XLAI", z, nxy);
  if (h.nssta > 0) labelled_header("NEARS", z, nxy);
}

void Writer::hour(const Hour& hr) {
  const Header& h = h_;
  const std::size_t nxy = h.nx > 0 && h.ny > 0 ? std::size_t(h.nx) * std::size_t(h.ny) : 0;
  const int nz = std::max(h.nz, 0);
  if (zeros_.size() < 4 * nxy) zeros_.assign(4 * nxy, 0);
  // All-zero bytes are 0 both as int32 and as float, so this buffer also stands in for integer
  // records.
  const auto* zero = reinterpret_cast<const float*>(zeros_.data());
  auto level = [&](const std::vector<float>& f, int k) {
    // Level k needs nxy * k values. With nxy = 80, a field of 100 values supplies level 1, and
    // level 2 is written as zeros.
    return f.size() >= nxy * std::size_t(k) ? f.data() + nxy * std::size_t(k - 1) : zero;
  };
  // The older layout writes only the first word: the stamp.
  int32_t w[4] = {hr.stamp, 0, 0, 0};
  if (h.newer_layout()) {
    // Without explicit times, stamp 200501000 (day 10, hour 0) gives begin 200500923 and end
    // 200501000.
    const Times t = hr.times ? *hr.times : Times{previous_hour(hr.stamp), 0, hr.stamp, 0};
    w[0] = t.begin;
    w[1] = t.begin_sec;
    w[2] = t.end;
    w[3] = t.end_sec;
  }
  for (int k = 1; k <= nz; ++k) {
    labelled(level_label("U-LEV", k), w, level(hr.u, k), nxy);
    labelled(level_label("V-LEV", k), w, level(hr.v, k), nxy);
    if (h.has_temperatures()) labelled(level_label("WFACE", k), w, zero, nxy);
  }
  // WFACE has already been written above if lcalgrd asks for it, even in a winds-only hour;
  // hour_size() counts it the same way.
  if (h.winds_only()) return;
  if (h.has_temperatures())
    for (int k = 1; k <= nz; ++k) labelled(level_label("T-LEV", k), w, level(hr.t, k), nxy);
  for (const char* l : {"IPGT", "USTAR", "ZI", "EL", "WSTAR"}) labelled(l, w, zero, nxy);
  if (h.rmm) labelled("RMM", w, zero, nxy);
  labelled("TEMPK", w, level(hr.tempk, 1), nxy);
  labelled("RHO", w, level(hr.rho, 1), nxy);
  labelled("QSW", w, zero, nxy);
  labelled("IRH", w, hr.irh.size() >= nxy ? static_cast<const void*>(hr.irh.data()) : zero, nxy);
  if (h.ipcode) labelled("IPCODE", w, zero, nxy);
}

// Close the Writer first, or bytes still in its buffer reach the file after the cut.
bool cut_file(const std::string& path, std::uintmax_t bytes) {
  std::error_code ec;
  std::filesystem::resize_file(path, bytes, ec);
  return !ec;
}

int32_t next_hour(int32_t stamp) {
  int32_t year = stamp / 100000, day = (stamp / 100) % 1000, hour = stamp % 100;
  // 200436623 becomes 200500100: hour 24 wraps to 0, and day 367 passes the end of leap year 2004.
  if (++hour > 23) {
    hour = 0;
    if (++day > vz::days_in_year(year)) {
      day = 1;
      ++year;
    }
  }
  return year * 100000 + day * 100 + hour;
}

int32_t previous_hour(int32_t stamp) {
  int32_t year = stamp / 100000, day = (stamp / 100) % 1000, hour = stamp % 100;
  if (--hour < 0) {
    hour = 23;
    if (--day < 1) {
      // The year steps back first, so that the day becomes the last one of the earlier year:
      // 200500100 gives 200436623.
      --year;
      day = vz::days_in_year(year);
    }
  }
  return year * 100000 + day * 100 + hour;
}

void set_run_end(Header& h) {
  int32_t stamp = vz::make_stamp(h.ibyr, vz::juldate(h.ibyr, h.ibmo * 100 + h.ibdy), h.ibhr);
  // Stepping by the hour leaves day and year carries to next_hour(). From 1 January 2005 hour 0,
  // 24 steps end on 2 January hour 0; irlg of zero or less leaves the end at the begin.
  for (int32_t n = 0; n < h.irlg; ++n) stamp = next_hour(stamp);
  h.ieyr = vz::stamp_year(stamp);
  const int32_t monthday = vz::caldate(h.ieyr, vz::stamp_day(stamp));
  h.iemo = monthday / 100;
  h.iedy = monthday % 100;
  h.iehr = vz::stamp_hour(stamp);
  h.iesec = h.ibsec;
}

void set_run_period(Header& h, int32_t first_stamp, int32_t steps) {
  // For first stamp 200501000 the newer layout begins at day 9, hour 23, the older at day 10, hour
  // 0. Changing dataver afterwards would leave the begin an hour off.
  const int32_t begin = h.newer_layout() ? previous_hour(first_stamp) : first_stamp;
  h.ibyr = vz::stamp_year(begin);
  const int32_t monthday = vz::caldate(h.ibyr, vz::stamp_day(begin));
  h.ibmo = monthday / 100;
  h.ibdy = monthday % 100;
  h.ibhr = vz::stamp_hour(begin);
  h.ibsec = 0;
  h.irlg = steps;
  set_run_end(h);
}

bool Header::newer_layout() const {
  // Trailing blanks are ignored, so "2.1  " matches, but "2.10" does not.
  std::string_view v(dataver);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v == "2.1";
}

void Header::set_utm(int32_t zone, char hemisphere) {
  pmapm = "UTM";
  iutmznm = zone;
  utmhem = {{hemisphere == 'S' ? 'S' : 'N', ' ', ' ', ' '}};
}

std::size_t header_size(const Header& h) {
  const std::size_t nxy = h.nx > 0 && h.ny > 0 ? std::size_t(h.nx) * std::size_t(h.ny) : 0;
  const bool newer = h.newer_layout();
  const std::size_t head = newer ? 24 : 12;  // label and the words after it
  auto lab = [head](std::size_t n) { return framed_size(head + 4 * n); };
  const std::size_t faces = 4 * (std::size_t(std::max(h.nz, 0)) + 1);
  // The default header (4 x 4 x 2, older layout, no comments or stations) gives 104 + 12 + 156 +
  // 20 + 4 * 84 = 628 bytes.
  std::size_t s = framed_size(96) + framed_size(4) + h.comments.size() * framed_size(h.comment_bytes) +
                  framed_size(newer ? 176 : 148) + framed_size(newer ? head + faces : faces);
  if (h.nssta > 0) s += 2 * lab(std::size_t(h.nssta)) + lab(nxy);
  if (h.nusta > 0) s += 2 * lab(std::size_t(h.nusta));
  if (h.npsta > 0) s += 2 * lab(std::size_t(h.npsta));
  return s + 4 * lab(nxy);
}

std::size_t hour_size(const Header& h) {
  const std::size_t nxy = h.nx > 0 && h.ny > 0 ? std::size_t(h.nx) * std::size_t(h.ny) : 0;
  const std::size_t one = framed_size((h.newer_layout() ? 24 : 12) + 4 * nxy);
  const std::size_t nz = std::size_t(std::max(h.nz, 0));
  const std::size_t winds = one * (2 * nz + (h.has_temperatures() ? nz : 0));
  if (h.winds_only()) return winds;
  // The 9 are IPGT, USTAR, ZI, EL, WSTAR, TEMPK, RHO, QSW and IRH. The default header gives 6 + 13
  // records of 84 bytes, 1596 in all.
  return winds + one * ((h.has_temperatures() ? nz : 0) + 9 + (h.rmm ? 1 : 0) + (h.ipcode ? 1 : 0));
}

}  // namespace vz::calmet_writer
