#include "model/calmet/source.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "core/missing.h"
#include "core/settings.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/calmet/hour_scan.h"
#include "model/calmet/records.h"
#include "model/grid.h"
#include "model/met_fields.h"

namespace vz {

namespace {

class CalmetSource final : public ModelSource {
 public:
  bool open(const std::string& path) { return f_.open(path); }

  std::string_view format() const override { return "CALMET"; }
  const std::string& name() const override { return f_.name(); }

  Domain set_up_grid(Console& con) override {
    const GridSetup grid = grid_calmet(f_);
    report_grid(con, grid);
    return grid.domain;
  }

  void begin_hours(Console& con, Warnings& warnings, const General& general, Domain& domain,
                   MetFields& met, std::vector<SamplePoint> points) override;
  const ModelHour* next_hour(Console& con) override;
  ListedStations listed_stations() const override { return listed_; }

 private:
  CalmetFile f_;
  Domain* domain_ = nullptr;  // the run's grid
  MetFields* met_ = nullptr;  // the current hour's fields, the run's
  std::vector<SamplePoint> points_;
  bool lcalgrd_ = false;  // the hours carry face winds and temperatures
  int threads_ = 1;       // threads for reading the hours
  bool level1_only_ = true;  // every point at level 1 or off the grid's levels
  bool first_hour_ = true;
  std::vector<CalmetFile::Mark> marks_;  // the first hour's records, for the scan
  std::unique_ptr<HourScan> scan_;       // the later hours read side by side
  int64_t scanned_ = 0;  // hours taken from the scan
  int64_t taken_ = -1;   // the scan's hour handed out last, not yet released
  ModelHour hour_;       // the hour the hourly reader read, at the points
  SurfaceFields surface_;  // its TEMPK and RHO, when the surface pressure is asked for
  ListedStations listed_;  // the header's surface stations
};

void CalmetSource::begin_hours(Console& con, Warnings& warnings, const General& g,
                               Domain& domain, MetFields& met, std::vector<SamplePoint> points) {
  domain_ = &domain;
  met_ = &met;
  // A file without hours has nothing for the fields to hold: the first file
  // that has one creates them, after its first hour has shown that it holds
  // the grid's values (and only its header is read otherwise).
  if (!met.sized_for(domain.nx, domain.ny, domain.nz) && first_hour_holds_grid(con, domain, f_))
    alloc_met(met, domain.nx, domain.ny, domain.nz);
  readcalhdr(con, domain, f_, lcalgrd_, &listed_);
  check_time_zone(warnings, f_, g.itzon);

  // Only the levels of the points are read.
  met.levels_in_use.assign(std::size_t(std::max(domain.nz, 0)), false);
  for (const SamplePoint& p : points)
    if (p.level >= 1 && p.level <= domain.nz) met.levels_in_use[std::size_t(p.level - 1)] = true;
  // After the first hour the others are read side by side when every point
  // lies at level 1 (or outside the grid's levels) and there are threads.
  threads_ = reading_threads();
  for (const SamplePoint& p : points)
    if (p.level >= 1 && p.level <= domain.nz && p.level != 1) level1_only_ = false;
  points_ = std::move(points);
}

const ModelHour* CalmetSource::next_hour(Console& con) {
  if (scan_ && taken_ >= 0) scan_->done(taken_);
  taken_ = -1;
  if (scan_) {
    const SampledHour& h = scan_->hour(scanned_);
    if (h.kind == SampledHour::Kind::end_of_file) return nullptr;
    if (h.kind == SampledHour::Kind::values) {
      taken_ = scanned_++;  // released when the next hour is asked for
      return &h.hour;
    }
    // The hourly reader takes over where the hour starts, and meets what differs.
    f_.seek(scan_->offset_of(scanned_));
    scan_.reset();
  }
  // The scan knows the older layout's hours only: files of the newer one
  // (other time words, winds-only hours, RMM and IPCODE by their labels) are
  // read hour by hour.
  const Domain& d = *domain_;
  MetFields& m = *met_;
  const bool trace =
      first_hour_ && threads_ > 1 && level1_only_ && !f_.layout().newer && !f_.winds_only();
  if (trace) f_.trace(&marks_);
  bool lcaleof = false;  // readcalmet found the end of the data
  int32_t calyr = 0, calday = 0, calhr = 0;  // year, day of the year and hour of the hour read
  readcalmet(con, d, m, f_, calyr, calday, calhr, lcaleof, lcalgrd_,
             surface_pressure_ ? &surface_ : nullptr);
  f_.trace(nullptr);
  if (lcaleof) return nullptr;
  if (trace)
    scan_ = HourScan::start(f_, marks_, f_.offset(), d.nx, d.ny, d.nz, lcalgrd_, points_,
                            threads_, surface_pressure_);
  first_hour_ = false;

  hour_.stamp = calyr * 100000 + calday * 100 + calhr;
  const std::size_t n = points_.size();
  hour_.u.assign(n, kMissing);
  hour_.v.assign(n, kMissing);
  hour_.t.assign(n, kMissing);
  hour_.q.assign(n, kMissing);
  for (std::size_t i = 0; i < n; ++i) {
    const SamplePoint& p = points_[i];
    const int kk = p.level;
    if (kk < 1 || kk > d.nz) continue;
    hour_.u[i] = interp(p.ric, p.rjc, d.nx, d.ny, m.uwind.column(1, kk));
    hour_.v[i] = interp(p.ric, p.rjc, d.nx, d.ny, m.vwind.column(1, kk));
    hour_.t[i] = interp(p.ric, p.rjc, d.nx, d.ny, m.tempk.column(1, kk));
    hour_.q[i] = interp(p.ric, p.rjc, d.nx, d.ny, m.wvap.column(1, kk));
  }
  hour_.surface_hpa.clear();
  if (surface_pressure_) {
    hour_.surface_hpa.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      hour_.surface_hpa[i] =
          surface_pressure_at(points_[i], d.nx, d.ny, surface_.tempk.data(), surface_.rho.data());
  }
  return &hour_;
}

}  // namespace

std::unique_ptr<ModelSource> open_calmet_source(const std::string& path) {
  auto source = std::make_unique<CalmetSource>();
  if (source->open(path)) return source;
  const int reason = errno;  // kept past the clean-up
  source.reset();
  errno = reason;
  return nullptr;
}

}  // namespace vz
