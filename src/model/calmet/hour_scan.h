#pragma once
// The hours after a CALMET file's first, read side by side. The first hour,
// read by the hourly reader, shows the shape every later hour then has: the
// same records at the same offsets from the hour's start. Each later hour is
// checked as the hourly reader checks it (every leading word, label and
// stamp); one that differs in any way, or is cut short, is marked irregular
// and left to the hourly reader, which then meets the difference and reports
// it as it always did. Only level 1 is sampled here, and only files of the
// older layout are read so (the caller sees to it). TEMPK and RHO are kept
// and sampled only when the model's surface pressure is asked for.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/calmet/records.h"
#include "model/hours_ahead.h"
#include "model/model_source.h"

namespace vz {

// One hour as the scan read it.
struct SampledHour {
  enum class Kind { values, end_of_file, irregular };
  Kind kind = Kind::irregular;
  // values: the model values at the points, stamped with the stamp of the
  // hour's last level's U record.
  ModelHour hour;
};

// Threads for reading model hours: worker_threads() of core/parallel.h.
int reading_threads();

class HourScan {
 public:
  // Starts reading the hours after the first, which ended at next_offset,
  // its records' marks in first_marks (from CalmetFile::trace). Null when
  // the first hour's shape does not allow it (continued records, a record
  // count other than hour_group's) or there are fewer than two threads. Each
  // thread's failure is carried to the taker (HoursAhead). With
  // surface_pressure each hour gives ModelHour::surface_hpa too.
  static std::unique_ptr<HourScan> start(const CalmetFile& f,
                                         const std::vector<CalmetFile::Mark>& first_marks,
                                         int64_t next_offset, int nx, int ny,
                                         int nz, bool lcalgrd, std::vector<SamplePoint> points,
                                         int threads, bool surface_pressure = false);
  ~HourScan();
  HourScan(const HourScan&) = delete;
  HourScan& operator=(const HourScan&) = delete;

  // Hour n after the first (0-based), once read; valid until done(n). A
  // failure on the thread that read it (memory that could not be had) is
  // raised here, at its turn.
  const SampledHour& hour(int64_t n) { return ahead_->item(n); }
  void done(int64_t n) { ahead_->done(n); }
  // Where hour n starts, for the hourly reader to take over there.
  int64_t offset_of(int64_t n) const { return next_offset_ + n * hour_bytes_; }

 private:
  // tempk2d and rho2d: TEMPK and RHO when the surface pressure is asked
  // for (plain2d otherwise).
  enum class Role : uint8_t { u, v, face, t, plain2d, irh, tempk2d, rho2d };
  struct Record {
    Role role;
    int level;      // 1..nz for u, v, face, t
    int64_t at;     // offset of the leading word from the hour's start
    uint32_t word;  // the leading word every hour must have
    unsigned char label[8];
  };
  struct Buffers;

  explicit HourScan(const CalmetFile& f);
  // Reads hour n on thread `thread` of the scan; false when no hour of the
  // scan follows it.
  bool make_hour(int64_t n, SampledHour& out, int thread);
  void read_hour(int64_t n, Buffers& b, SampledHour& out) const;

  const CalmetFile& f_;
  std::vector<Record> roles_;
  int64_t next_offset_ = 0, hour_bytes_ = 0;
  int nx_ = 0, ny_ = 0;
  std::size_t head_bytes_ = 0;
  bool lcalgrd_ = false;
  bool surface_pressure_ = false;  // TEMPK and RHO kept, surface_hpa given
  std::vector<SamplePoint> points_;  // sampled when at level 1
  std::vector<std::unique_ptr<Buffers>> buffers_;  // each thread's, made on it
  std::unique_ptr<HoursAhead<SampledHour>> ahead_;  // last: its threads use the members above
};

}  // namespace vz
