/*
 * Hands out one WRF file as a sequence of hours sampled at given points, and recognises NetCDF
 * files by their first bytes. Opening the source opens the file; begin_hours then checks the file
 * against the run's grid, looks up the variables, turns the output times into sorted hours and
 * notes which rows and cells the points need. Each next_hour call takes one of those hours, has
 * read_time load the needed rows into full-grid buffers, and interpolates from them. Without
 * begin_hours there are no hours to hand out. The buffers and the returned hour are reused from
 * call to call.
 */
#include "model/wrf/source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/missing.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/grid.h"
#include "model/wrf/grid.h"
#include "model/wrf/netcdf_file.h"
#include "model/wrf/times.h"

namespace vz {

namespace {

constexpr std::size_t kTimeLength = 19;  // "YYYY-MM-DD_HH:MM:SS"
// The largest value, so that std::min replaces it with the first real row; beside last_row_ 0 it
// also marks an empty range.
constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

class WrfSource final : public ModelSource {
 public:
  explicit WrfSource(const std::string& path) : f_(path) {}

  std::string_view format() const override { return "WRF"; }
  const std::string& name() const override { return f_.name(); }

  Domain set_up_grid(Console& con) override {
    const WrfGridSetup grid = grid_wrf(f_);
    report_wrf_grid(con, grid);
    check_wrf_placement(f_, grid.domain);
    return grid.domain;
  }

  void begin_hours(Console& con, Warnings& warnings, const General& general, Domain& domain,
                   MetFields& met, std::vector<SamplePoint> points) override;
  const ModelHour* next_hour(Console& con) override;
  bool refuses_repeated_hours() const override { return true; }

 private:
  // The fields read of one time, in rows first_row_.. of the grid.
  struct Field {
    const char* name;
    NetcdfFile::Variable var;
    std::vector<float> values;  // nx by ny, i fastest
  };
  void read_time(std::size_t index);

  NetcdfFile f_;
  int32_t nx_ = 0, ny_ = 0;
  std::vector<SamplePoint> points_;
  std::vector<WrfTime> hours_;  // whole hours in time order
  std::size_t next_ = 0;        // the next of hours_ to hand out
  int32_t first_stamp_ = 0;     // the period's first hour: earlier ones are not read
  // Rows of the grid that the points interpolate from (0-based), none when first > last.
  std::size_t first_row_ = kNoRow, last_row_ = 0;
  std::vector<std::size_t> humid_cells_;  // mass points whose humidity the points use
  Field u10_{"U10", {}, {}}, v10_{"V10", {}, {}}, t2_{"T2", {}, {}}, q2_{"Q2", {}, {}},
      psfc_{"PSFC", {}, {}};
  std::vector<float> rh_;  // humidity at humid_cells_, percent
  // next_hour returns the address of this one object, so a caller's pointer shows new values after
  // the next call that finds an hour.
  ModelHour hour_;
};

void WrfSource::begin_hours(Console&, Warnings& warnings, const General& g, Domain& domain,
                            MetFields&, std::vector<SamplePoint> points) {
  // A later file must lie on the first one's grid, placed as its own XLAT/XLONG say.
  if (domain.grid_file != f_.name()) {
    const WrfGridSetup here = grid_wrf(f_);
    // When the domain names no grid file, only the counts nx and ny and the single level are
    // compared here.
    if (!domain.grid_file.empty()) check_same_wrf_grid(f_, domain, here);
    else if (here.domain.nx != domain.nx || here.domain.ny != domain.ny || domain.nz != 1)
      f_.refuse_file("its grid of " + int_text(here.domain.nx) + " x " + int_text(here.domain.ny) +
                     " mass points is not the run's");
    check_wrf_placement(f_, here.domain);
  }
  nx_ = domain.nx;
  ny_ = domain.ny;
  first_stamp_ = g.ibegdat;

  const std::vector<std::vector<std::string_view>> surface = {{"Time", "south_north", "west_east"}};
  const std::size_t cells = std::size_t(nx_) * std::size_t(ny_);
  // Variables are looked up before any hour is read, so a missing or misshapen one is refused at
  // the start. Rows that read_time does not load keep kMissing from this fill.
  for (Field* field : {&u10_, &v10_, &t2_, &q2_, &psfc_}) {
    field->var = f_.variable(field->name, surface);
    field->values.assign(cells, kMissing);
  }
  // read_time asks for nx_ values per row from column 0, so a file of another width would give cut
  // rows or a slice past its edge.
  if (f_.dimension("west_east") != std::size_t(nx_) ||
      f_.dimension("south_north") != std::size_t(ny_))
    f_.refuse_file("its dimensions west_east and south_north are not the grid's");

  // The output times, whole hours in time order.
  const NetcdfFile::Variable times = f_.variable("Times", {{"Time", "DateStrLen"}}, true);
  if (f_.dimension("DateStrLen") != kTimeLength)
    f_.refuse_file("the dimension DateStrLen of the variable Times is " +
                   int_text(int64_t(f_.dimension("DateStrLen"))) + ", not 19");
  const std::size_t ntimes = f_.dimension("Time");
  std::string text;
  if (ntimes > 0) f_.read_text(times, {0, 0}, {ntimes, kTimeLength}, text);
  std::vector<std::string_view> texts;
  texts.reserve(ntimes);
  // The views point into text without copying, so text must outlive their use in wrf_hours; time n
  // = 2 begins at character 38.
  for (std::size_t n = 0; n < ntimes; ++n)
    texts.emplace_back(text.data() + n * kTimeLength, kTimeLength);
  WrfHours hours;
  std::string why;
  if (!wrf_hours(texts, g.itzon, hours, why)) f_.refuse_file(why);
  if (hours.skipped > 0)
    warnings.warn(kWarnWrfTimes,
                  "WRF file " + f_.name() + " has " + int_text(hours.skipped) +
                      (hours.skipped == 1 ? " output time" : " output times") +
                      " not on a whole hour (the first " + hours.first_skipped +
                      " UTC); only whole hours are used");
  hours_ = std::move(hours.hours);

  // The rows and the humidity cells the points interpolate from: the four
  // mass points around each (interp's range, one level).
  std::vector<bool> used(cells, false);
  first_row_ = kNoRow;
  last_row_ = 0;
  for (const SamplePoint& p : points) {
    // Written as a negated test so that a NaN position is dropped too; the upper bound keeps the
    // conversion to int below in range.
    if (p.level != 1 || !(p.ric >= 1.0f && p.rjc >= 1.0f && p.ric < 2.0e9f && p.rjc < 2.0e9f))
      continue;
    // Positions count from 1: ric 3.4 and rjc 5.7 give ii 3 and jj 5, hence the 0-based columns 2
    // and 3 and rows 4 and 5.
    const int ii = int(p.ric), jj = int(p.rjc);
    if (ii > nx_ - 2 || jj > ny_ - 2) continue;
    first_row_ = std::min(first_row_, std::size_t(jj - 1));
    last_row_ = std::max(last_row_, std::size_t(jj));
    for (int dj = 0; dj <= 1; ++dj)
      for (int di = 0; di <= 1; ++di)
        used[std::size_t(jj - 1 + dj) * std::size_t(nx_) + std::size_t(ii - 1 + di)] = true;
  }
  humid_cells_.clear();
  // Going through the flags lists a cell once even when several points share it.
  for (std::size_t c = 0; c < cells; ++c)
    if (used[c]) humid_cells_.push_back(c);
  // Sized as the whole grid so that interp can index it like the fields read from the file.
  rh_.assign(cells, kMissing);
  points_ = std::move(points);
}

void WrfSource::read_time(std::size_t index) {
  // True when no point can be interpolated: nothing is read and the buffers stay missing.
  if (first_row_ > last_row_) return;
  const std::size_t nx = std::size_t(nx_);
  const std::size_t rows = last_row_ - first_row_ + 1;
  // The rows land at their own place in the full grid, so interp needs no offset. With nx 10 and
  // rows 4 to 5, 20 values go in from element 40.
  for (Field* field : {&u10_, &v10_, &t2_, &q2_, &psfc_})
    f_.read_floats(field->var, {index, first_row_, 0}, {1, rows, nx},
                   field->values.data() + first_row_ * nx);
  // Needs q2_, psfc_ and t2_ of this same time, so it follows the reads. Humidity is computed at
  // the mass points and interpolated afterwards.
  for (std::size_t c : humid_cells_)
    rh_[c] = float(wrf_humidity(double(q2_.values[c]), double(psfc_.values[c]),
                                double(t2_.values[c])));
}

const ModelHour* WrfSource::next_hour(Console&) {
  if (next_ >= hours_.size()) return nullptr;
  const WrfTime& time = hours_[next_++];
  hour_.stamp = time.stamp;
  const std::size_t n = points_.size();
  // Points skipped below would otherwise keep the values of the hour before.
  for (std::vector<float>* v : {&hour_.u, &hour_.v, &hour_.t, &hour_.q, &hour_.q2_kgkg,
                                &hour_.psfc_pa})
    v->assign(n, kMissing);
  hour_.surface_hpa.assign(surface_pressure_ ? n : 0, kMissing);
  // An hour before the period is only reported by the sampling: its fields are not read.
  if (time.stamp < first_stamp_) return &hour_;
  // The index is the place along Time in the file, which differs from the place in hours_ once
  // times were skipped or sorted.
  read_time(time.index);
  for (std::size_t i = 0; i < n; ++i) {
    const SamplePoint& p = points_[i];
    if (p.level != 1) continue;
    hour_.u[i] = interp(p.ric, p.rjc, nx_, ny_, u10_.values.data());
    hour_.v[i] = interp(p.ric, p.rjc, nx_, ny_, v10_.values.data());
    hour_.t[i] = interp(p.ric, p.rjc, nx_, ny_, t2_.values.data());
    hour_.q[i] = interp(p.ric, p.rjc, nx_, ny_, rh_.data());
    hour_.q2_kgkg[i] = interp(p.ric, p.rjc, nx_, ny_, q2_.values.data());
    hour_.psfc_pa[i] = interp(p.ric, p.rjc, nx_, ny_, psfc_.values.data());
    // The missing mark is tested first, as dividing it by 100 would make it look like a pressure;
    // 101325 Pa becomes 1013.25 hPa.
    if (surface_pressure_ && hour_.psfc_pa[i] != kMissing)
      hour_.surface_hpa[i] = float(double(hour_.psfc_pa[i]) / 100.0);
  }
  return &hour_;
}

}  // namespace

// The size is tested before the bytes, so a short buffer gives false without a read past its end.
// The 8-byte signature is that of HDF5 in general, so a match does not prove that the file is
// NetCDF-4.
bool netcdf_signature(const unsigned char* b, std::size_t size) {
  static const unsigned char kHdf5[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
  if (size >= 4 && b[0] == 'C' && b[1] == 'D' && b[2] == 'F' && (b[3] == 1 || b[3] == 2 || b[3] == 5))
    return true;
  return size >= 8 && std::memcmp(b, kHdf5, 8) == 0;
}

std::unique_ptr<ModelSource> open_wrf_source(const std::string& path) {
  return std::make_unique<WrfSource>(path);
}

}  // namespace vz
