#include "obs/ds472_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/parallel.h"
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

namespace {

// What one report line leaves for the store, worked out apart from the
// others: lines are read side by side, and their results applied in file
// order.
struct LineResult {
  enum class Kind : uint8_t { unread, outside, unknown_site, used } kind = Kind::outside;
  bool first_hour = false;  // the period's first hour: the console says so
  bool has_t = false, has_q = false, has_wind = false;
  char id[4] = {' ', ' ', ' ', ' '};  // the station identifier, for the console
  int32_t year = 0, month = 0, day = 0, hour = 0;  // as the report gives them (UTC)
  int32_t speed = 0, direction = 0;                // knots and degrees, 999 missing
  int32_t site = 0, hour_index = 0, day_index = 0;
  int64_t stamp = 0;  // local time
  float t = 0, q = 0, u = 0, v = 0;
};

LineResult read_line(std::string_view line, const General& general, const Domain& domain,
                     const SiteFields& sites, const NameIndex& known, float degrees_per_radian) {
  LineResult r;
  Report report;
  if (!parse(line, report)) {
    r.kind = LineResult::Kind::unread;
    return r;
  }
  const ObsTime t =
      obs_local_time(report.year, report.month, report.day, report.hour, general.itzon);
  r.stamp = t.stamp;
  if (t.stamp < general.ibegdat || t.stamp > general.ienddat) return r;
  const int site = known.find(report.ident());
  r.kind = LineResult::Kind::unknown_site;
  if (site == 0) return r;
  r.kind = LineResult::Kind::used;
  std::copy(report.id, report.id + 4, r.id);
  r.year = report.year;
  r.month = report.month;
  r.day = report.day;
  r.hour = report.hour;
  r.site = site;
  r.hour_index = t.hour + 1;
  r.day_index = t.day - general.ibegday + 1;
  r.first_hour = t.stamp == general.ibegdat;

  // Temperature and dew point in whole degrees F, wind direction in degrees
  // and speed in knots; 999 where the report lacks them.
  const int32_t temperature = report.tdlval[5], dewpoint = report.tdlval[6];
  const int32_t direction = report.tdlval[11], speed = report.tdlval[12];
  r.speed = speed;
  r.direction = direction;
  if (temperature != kMissingCode) {
    r.has_t = true;
    r.t = fahrenheit_to_celsius(temperature) + 273.15f;
  }
  if (temperature != kMissingCode && dewpoint != kMissingCode) {
    const float tc = fahrenheit_to_celsius(temperature);
    const float td = fahrenheit_to_celsius(dewpoint);
    r.has_q = true;
    r.q = saturation_pressure(td) * 100.0f / saturation_pressure(tc);
  }
  if (direction != kMissingCode && direction <= 360 && speed != kMissingCode && direction != 0 &&
      speed != 0) {
    const float knots = float(speed);
    const float angle =
        grid_direction(float(direction), sites.xlatlist(site), sites.ylonlist(site), domain) / degrees_per_radian;
    r.has_wind = true;
    r.u = -(std::sin(angle) * knots * 0.5144f);
    r.v = -(std::cos(angle) * knots * 0.5144f);
  }
  return r;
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
  // The lines the file's buffer holds, each cut to its first kLineWidth
  // characters, are read side by side, then applied in order.
  std::vector<std::string_view> lines;
  std::vector<LineResult> results;
  for (;;) {
    lines.clear();
    std::string_view chunk;
    long count = 0;
    if (reportfile.next_lines(chunk, count)) {
      for (std::size_t at = 0; at < chunk.size();) {
        const std::size_t nl = chunk.find('\n', at);
        std::size_t len = nl - at;
        if (len > 0 && chunk[nl - 1] == '\r') --len;
        lines.push_back(chunk.substr(at, std::min(kLineWidth, len)));
        at = nl + 1;
      }
    } else {
      std::string_view raw;
      if (reportfile.next(raw) != TextFile::Status::ok) break;
      lines.push_back(raw.substr(0, std::min(kLineWidth, raw.size())));
    }
    results.assign(lines.size(), LineResult{});
    parallel_for(lines.size(), 1024, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i)
        results[i] = read_line(lines[i], general, domain, sites, known, degrees_per_radian);
    });

    for (std::size_t i = 0; i < results.size(); ++i) {
      const LineResult& r = results[i];
      ++record_number;
      if (r.kind == LineResult::Kind::unread) {
        con.write({"Error Reading DS472 File "});
        con.write({" At record number ", int32_t(record_number)});
        con.write({fixed_text(lines[i], kLineWidth)});
        stop_plain();
      }
      if (record_number == 1) first_stamp = r.stamp;
      if (r.kind == LineResult::Kind::outside) continue;
      ++records_in_period;
      if (r.kind != LineResult::Kind::used) continue;
      if (r.first_hour)
        con.write({"Processing data for ", fixed_text(std::string_view(r.id, 4), 15), r.site,
                   r.hour_index, r.day_index});
      if (!store_has(stat, r.site, r.hour_index, r.day_index)) continue;

      const auto when = [&] {
        return utc_text(r.year, r.month, r.day, r.hour * 100) + ", record " +
               int_text(record_number) + " of " + reportfile.name();
      };
      if (r.speed != kMissingCode)
        bounds.check(r.site, Observed::speed, float(r.speed) * 0.5144f, when);
      if (r.direction != kMissingCode)
        bounds.check(r.site, Observed::direction, float(r.direction), when);
      if (r.has_t) {
        stat.tobs(r.site, r.hour_index, r.day_index) = r.t;
        bounds.check(r.site, Observed::temperature, r.t, when);
      }
      if (r.has_q) {
        stat.qobs(r.site, r.hour_index, r.day_index) = r.q;
        bounds.check(r.site, Observed::humidity, r.q, when);
      }
      if (r.has_wind) {
        stat.uobs(r.site, r.hour_index, r.day_index) = r.u;
        stat.vobs(r.site, r.hour_index, r.day_index) = r.v;
      }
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
