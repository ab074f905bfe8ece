#include "obs/ds472_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "obs/local_time.h"
#include "obs/plausibility.h"
#include "obs/wind.h"

namespace vz {

namespace {

constexpr std::size_t kLineWidth = 512;
constexpr int32_t kMissingCode = 999;
constexpr int kNumValues = 38;
// Widths of tdlval(1..38), which follow the identifier from column 15 on.
constexpr int kWidths[kNumValues] = {2, 7, 8, 4, 3, 3, 3, 3, 3, 6, 3, 3, 3, 5, 4, 2, 3, 2, 3,
                                     2, 3, 2, 3, 2, 3, 2, 3, 5, 5, 5, 5, 3, 3, 3, 3, 5, 4, 5};

struct Report {
  int32_t year = 0, month = 0, day = 0, hour = 0;
  char id[4] = {' ', ' ', ' ', ' '};
  int32_t tdlval[kNumValues + 1] = {};  // the 38 values after the identifier, 1-based
  std::string_view ident() const { return std::string_view(id, 4); }
};

// Every field of columns 1-150 must read, used or not.
bool parse(std::string_view line, Report& r) {
  if (!read_int_field(line, 1, 4, r.year) || !read_int_field(line, 5, 2, r.month) ||
      !read_int_field(line, 7, 2, r.day) || !read_int_field(line, 9, 2, r.hour))
    return false;
  for (int c = 0; c < 4; ++c) r.id[c] = std::size_t(10 + c) < line.size() ? line[10 + c] : ' ';
  int col = 15;
  for (int k = 1; k <= kNumValues; ++k) {
    if (!read_int_field(line, col, kWidths[k - 1], r.tdlval[k])) return false;
    col += kWidths[k - 1];
  }
  return true;
}

float fahrenheit_to_celsius(int32_t f) { return float(f - 32) * 0.5555556f; }

// Saturation vapour pressure over water, hPa (Tetens).
float saturation_pressure(float c) {
  return 6.1078f * std::pow(10.0f, 7.5f * c / (c + 237.5f));
}

}  // namespace

void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, TextFile& reportfile) {
  const NameIndex known = index_names(sites.namsit, general.nsite);
  const float degrees_per_radian = deg_per_rad();
  long record_number = 0;
  long records_in_period = 0;
  int64_t first_stamp = 0;  // local stamp of the first record
  BoundsTally bounds;
  Report report;
  std::string_view raw;
  while (reportfile.next(raw) == TextFile::Status::ok) {
    ++record_number;
    const std::string_view line = raw.substr(0, std::min(kLineWidth, raw.size()));
    if (!parse(line, report)) {
      con.write({"Error Reading DS472 File "});
      con.write({" At record number ", int32_t(record_number)});
      con.write({fixed_text(line, kLineWidth)});
      stop_plain();
    }

    const ObsTime t =
        obs_local_time(report.year, report.month, report.day, report.hour, general.itzon);
    if (record_number == 1) first_stamp = t.stamp;
    if (t.stamp < general.ibegdat || t.stamp > general.ienddat) continue;
    ++records_in_period;
    const int site = known.find(report.ident());
    if (site == 0) continue;
    const int32_t hour_index = t.hour + 1;
    const int32_t day_index = t.day - general.ibegday + 1;
    if (t.stamp == general.ibegdat)
      con.write({"Processing data for ", fixed_text(report.ident(), 15), int32_t(site), hour_index,
                 day_index});
    if (!store_has(stat, site, hour_index, day_index)) continue;

    // Temperature and dew point in whole degrees F, wind direction in degrees
    // and speed in knots; 999 where the report lacks them.
    const int32_t temperature = report.tdlval[5], dewpoint = report.tdlval[6];
    const int32_t direction = report.tdlval[11], speed = report.tdlval[12];
    const auto when = [&] {
      return utc_text(report.year, report.month, report.day, report.hour * 100) + ", record " +
             int_text(record_number) + " of " + reportfile.name();
    };
    if (speed != kMissingCode)
      bounds.check(site, Observed::speed, float(speed) * 0.5144f, when);
    if (direction != kMissingCode) bounds.check(site, Observed::direction, float(direction), when);
    if (temperature != kMissingCode) {
      stat.tobs(site, hour_index, day_index) = fahrenheit_to_celsius(temperature) + 273.15f;
      bounds.check(site, Observed::temperature, stat.tobs(site, hour_index, day_index), when);
    }
    if (temperature != kMissingCode && dewpoint != kMissingCode) {
      const float tc = fahrenheit_to_celsius(temperature);
      const float td = fahrenheit_to_celsius(dewpoint);
      stat.qobs(site, hour_index, day_index) =
          saturation_pressure(td) * 100.0f / saturation_pressure(tc);
      bounds.check(site, Observed::humidity, stat.qobs(site, hour_index, day_index), when);
    }
    if (direction != kMissingCode && direction <= 360 && speed != kMissingCode && direction != 0 &&
        speed != 0) {
      const float knots = float(speed);
      const float angle = grid_direction(float(direction), sites.xlatlist(site),
                                         sites.ylonlist(site), domain) /
                          degrees_per_radian;
      stat.uobs(site, hour_index, day_index) = -(std::sin(angle) * knots * 0.5144f);
      stat.vobs(site, hour_index, day_index) = -(std::cos(angle) * knots * 0.5144f);
    }
  }
  bounds.report(sites, warnings, "check that the fields of its records are in their columns");
  // A file that is empty, or whose records all lie outside the period, gives
  // nothing: most often a wrong file, period or time zone.
  const std::string file = "the DS472 report file " + reportfile.name();
  if (record_number == 0)
    warnings.warn(kWarnNoData, file + " is empty");
  else if (records_in_period == 0)
    warnings.warn(kWarnNoData, file + " has no record inside the period (" +
                                   int_text(general.ibegdat) + " to " + int_text(general.ienddat) +
                                   ", local standard time); its first record is at local " +
                                   int_text(first_stamp) + " with the time zone " +
                                   int_text(general.itzon));
  reportfile.close();
}

}  // namespace vz
