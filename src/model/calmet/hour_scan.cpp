/*
 * Reads the later hours of a CALMET file on several threads, finding each hour by the first hour's
 * length. start turns the first hour's marks into a list of expected records; HoursAhead then runs
 * make_hour for an hour and a thread number, and read_hour checks each record against the list and
 * samples level 1 at the points. The list, grid size and points are set before the threads begin
 * and only read afterwards, while each thread writes into its own Buffers.
 */
#include "model/calmet/hour_scan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "core/missing.h"
#include "core/parallel.h"
#include "model/calmet/hour.h"
#include "model/calmet/hour_group.h"
#include "model/calmet/layout.h"
#include "model/grid.h"

namespace vz {

namespace {
constexpr std::size_t kPageBytes = 4096;

uint32_t le_u32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
         (uint32_t(p[3]) << 24);
}

// Page-aligned memory, freed with the owner.
struct Aligned {
  unsigned char* p = nullptr;
  // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up to whole
  // pages: 5000 bytes become 8192.
  explicit Aligned(std::size_t n)
      : p(static_cast<unsigned char*>(
            std::aligned_alloc(kPageBytes, (n + kPageBytes - 1) / kPageBytes * kPageBytes))) {
    if (p == nullptr) throw std::bad_alloc();
  }
  ~Aligned() { std::free(p); }
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
};
}  // namespace

int reading_threads() { return worker_threads(); }

// One thread's memory: a page and the record for each field it keeps, placed
// at the same offset within a page as the record in the file; TEMPK's and
// RHO's only when the surface pressure is asked for.
struct HourScan::Buffers {
  // The extra page leaves room for a record to begin up to 4092 bytes into its buffer, the
  // furthest that read_hour shifts it.
  Buffers(std::size_t record_bytes, bool surface_pressure)
      : u(record_bytes + kPageBytes), v(record_bytes + kPageBytes),
        t(record_bytes + kPageBytes), q(record_bytes + kPageBytes), head(kPageBytes) {
    if (surface_pressure) {
      tempk.emplace(record_bytes + kPageBytes);
      rho.emplace(record_bytes + kPageBytes);
    }
  }
  Aligned u, v, t, q, head;
  std::optional<Aligned> tempk, rho;
};

std::unique_ptr<HourScan> HourScan::start(const CalmetFile& f,
                                          const std::vector<CalmetFile::Mark>& marks,
                                          int64_t next_offset, int nx, int ny,
                                          int nz, bool lcalgrd, std::vector<SamplePoint> points,
                                          int threads, bool surface_pressure) {
  const std::vector<GroupRecord> group = hour_group(nz, lcalgrd);
  // Marks are matched to the group by position, so the counts must be equal; with nz above 0 the
  // group is never empty, which marks.front() below relies on.
  if (threads < 2 || nx <= 0 || ny <= 0 || nz <= 0 || marks.size() != group.size()) return nullptr;
  std::unique_ptr<HourScan> s(new HourScan(f));
  s->nx_ = nx;
  s->ny_ = ny;
  s->lcalgrd_ = lcalgrd;
  s->surface_pressure_ = surface_pressure;
  s->next_offset_ = next_offset;
  // Label and time words, without the four-byte leading word before them: 12 bytes for a layout
  // with one time word.
  s->head_bytes_ = 8 + 4 * std::size_t(f.layout().time_words);
  const int64_t first = marks.front().offset;
  s->hour_bytes_ = next_offset - first;
  const std::size_t cells = std::size_t(nx) * std::size_t(ny);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const CalmetFile::Mark& m = marks[i];
    if ((m.word & 0x80000000u) != 0) return nullptr;  // continued records
    const GroupRecord& g = group[i];
    Record r{};
    r.level = g.level;
    switch (g.role) {
      case GroupRole::u: r.role = Role::u; break;
      case GroupRole::v: r.role = Role::v; break;
      case GroupRole::face: r.role = Role::face; break;
      case GroupRole::t: r.role = Role::t; break;
      case GroupRole::surface: {
        const SurfaceRecord& rec = kSurfaceRecords[g.surface];
        r.role = rec.humidity ? Role::irh : Role::plain2d;
        if (surface_pressure && rec.pressure != PressurePart::none)
          r.role = rec.pressure == PressurePart::temperature ? Role::tempk2d : Role::rho2d;
        break;
      }
    }
    r.at = m.offset - first;
    r.word = m.word;
    // Field records sampled here must hold a level's values after the head.
    const bool kept =
        r.level == 1 || r.role == Role::irh || r.role == Role::tempk2d || r.role == Role::rho2d;
    // With one time word, a 10 by 10 grid needs a leading word of at least 12 + 400 = 412.
    if (kept && r.role != Role::face && std::size_t(m.word) < s->head_bytes_ + 4 * cells)
      return nullptr;
    if (!f.read_at(r.label, 8, m.offset + 4)) return nullptr;
    s->roles_.push_back(r);
  }
  if (s->hour_bytes_ <= 0) return nullptr;
  s->points_ = std::move(points);
  s->buffers_.resize(std::size_t(threads));
  // Started last, since the threads use the members set above. The lambda holds the plain pointer,
  // which stays good when the unique_ptr passes to the caller.
  s->ahead_ = std::make_unique<HoursAhead<SampledHour>>(
      threads, 4, [p = s.get()](int64_t n, SampledHour& out, int thread) {
        return p->make_hour(n, out, thread);
      });
  return s;
}

HourScan::HourScan(const CalmetFile& f) : f_(f) {}

// Ends the HoursAhead before the other members go, as its threads work on them through make_hour.
HourScan::~HourScan() { ahead_.reset(); }

bool HourScan::make_hour(int64_t n, SampledHour& out, int thread) {
  std::unique_ptr<Buffers>& b = buffers_[std::size_t(thread)];
  if (!b)
    b = std::make_unique<Buffers>(head_bytes_ + 8 + 4 * std::size_t(nx_) * std::size_t(ny_),
                                  surface_pressure_);
  read_hour(n, *b, out);
  return out.kind == SampledHour::Kind::values;
}

void HourScan::read_hour(int64_t n, Buffers& b, SampledHour& out) const {
  const int64_t base = offset_of(n);
  const int64_t size = f_.size();
  // Irregular until every check has passed, so each early return below leaves the hour to the
  // hourly reader.
  out.kind = SampledHour::Kind::irregular;
  // Only a file that stops exactly on an hour's boundary has ended; a few bytes more make a
  // cut-short, irregular hour.
  if (base == size) {
    out.kind = SampledHour::Kind::end_of_file;
    return;
  }
  if (base + hour_bytes_ > size) return;
  const std::size_t cells = std::size_t(nx_) * std::size_t(ny_);
  const CalmetLayout& layout = f_.layout();
  RecordTime level_time;  // the time of the current level's U record
  // u, v, t, q of level 1; TEMPK and RHO when kept
  const float* fields[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (const Record& r : roles_) {
    const int64_t at = base + r.at;
    const bool surface = r.role == Role::tempk2d || r.role == Role::rho2d;
    const bool kept = (r.level == 1 && r.role != Role::face) || r.role == Role::irh || surface;
    unsigned char* p;
    if (kept) {
      Aligned& a = surface ? (r.role == Role::tempk2d ? *b.tempk : *b.rho)
                   : r.role == Role::u ? b.u : r.role == Role::v ? b.v : r.role == Role::t ? b.t : b.q;
      // Places the record at its file offset within a page, rounded down to a multiple of 4 so
      // that its values can be used as floats: offset 5002 gives 906, then 904. The head is a
      // whole number of 4-byte words, so the values stay aligned too.
      p = a.p + (std::size_t(at) % kPageBytes & ~std::size_t(3));
      if (!f_.read_at(p, 4 + head_bytes_ + 4 * cells, at)) return;
      float* values = reinterpret_cast<float*>(p + 4 + head_bytes_);
      from_little_endian32(values, cells);
      // The humidity's bits are integers, by now in the machine's byte order; memcpy takes them
      // out unchanged before each is converted in place.
      if (r.role == Role::irh) {
        for (std::size_t i = 0; i < cells; ++i) {
          int32_t iv;
          std::memcpy(&iv, values + i, 4);
          values[i] = float(iv);
        }
      }
      fields[surface ? (r.role == Role::tempk2d ? 4 : 5)
             : r.role == Role::u ? 0 : r.role == Role::v ? 1 : r.role == Role::t ? 2 : 3] = values;
    } else {
      p = b.head.p;
      if (!f_.read_at(p, 4 + head_bytes_, at)) return;
    }
    if (le_u32(p) != r.word || std::memcmp(p + 4, r.label, 8) != 0) return;
    int32_t words[kMaxTimeWords] = {};
    for (int i = 0; i < layout.time_words; ++i) words[i] = le_i32(p + 12 + 4 * i);
    const RecordTime time = layout.time(words);
    // The hourly reader's rules: a level's V and face records agree with its
    // U record; temperatures and the rest with the last level's U record.
    if (r.role == Role::u) {
      level_time = time;
    } else if (!time.same_as(level_time)) {
      return;
    }
  }
  // Files without temperature records sample a missing temperature field.
  if (!lcalgrd_) {
    // No T record is read in this case, so nothing else uses the t buffer.
    float* t = reinterpret_cast<float*>(b.t.p);
    std::fill(t, t + cells, kMissing);
    fields[2] = t;
  }
  const std::size_t npoint = points_.size();
  ModelHour& h = out.hour;
  h.u.resize(npoint);
  h.v.resize(npoint);
  h.t.resize(npoint);
  h.q.resize(npoint);
  for (std::size_t i = 0; i < npoint; ++i) {
    const SamplePoint& s = points_[i];
    float u = kMissing, v = kMissing, t = kMissing, q = kMissing;
    // Points on other levels stay missing but keep their place, so index i means the same point in
    // every vector.
    if (s.level == 1) {
      u = interp(s.ric, s.rjc, nx_, ny_, fields[0]);
      v = interp(s.ric, s.rjc, nx_, ny_, fields[1]);
      t = interp(s.ric, s.rjc, nx_, ny_, fields[2]);
      q = interp(s.ric, s.rjc, nx_, ny_, fields[3]);
    }
    h.u[i] = u;
    h.v[i] = v;
    h.t[i] = t;
    h.q[i] = q;
  }
  if (surface_pressure_) {
    h.surface_hpa.resize(npoint);
    for (std::size_t i = 0; i < npoint; ++i)
      h.surface_hpa[i] = surface_pressure_at(points_[i], nx_, ny_, fields[4], fields[5]);
  }
  h.stamp = level_time.stamp;
  out.kind = SampledHour::Kind::values;
}

}  // namespace vz
